#pragma once
// The chart view of the main window: the day page drawn on GraphPlane, the readouts at the
// cursor, the section captions, the time scales and the day pages, over the chart's drawing
// classes (src/chart) and the plain classes beside it. The compact view and the start-up steps
// are the base view's.
#include "mainwindow/ChartDayPage.h"
#include "mainwindow/ChartViewBase.h"

#include <memory>

class GraphPlaneWidget;
class QAction;

struct AccelerationBars;
class ChartTripView : public ChartViewBase {
public:
    explicit ChartTripView(MainScreen& screen);

    void ClearTripView() override;
    void LoadDayPage(bool firstLoad, bool resetScale) override;
    void RedrawChart() override;
    void ApplyChartColors() override;
    void LayoutSpeedScale() override;
    void PointerMove(int second) override;
    void SetCursorLine(double x, bool visible) override;

    // The section marking of the keys S, E and Esc.
    void StartSection(qint32 second);
    void EndSection(qint32 second);
    void ClearSelection();
    void ShowSectionStatistics();
    // The readouts and the map trace for a cursor second (after the cursor line moved).
    void ShowCursorReadouts(qint32 second);

    GraphPlaneWidget* Plane() const { return plane_; }

private:
    void setText(const QString& name, const QString& text);
    // The acceleration and deceleration bars and figures, each figure red or in the text colour.
    void showAccDecBars(const AccelerationBars& bars);
    bool checked(const QString& name) const;
    void applyMenuStates();

    GraphPlaneWidget* plane_ = nullptr;
    ChartMenuStates menus_;
    bool selectionOpen_ = false;   // SelRect's Tag "On"
    double selectionLeft_ = 0;
};

// Makes the main window use this chart view.
void InstallChartTripView();
