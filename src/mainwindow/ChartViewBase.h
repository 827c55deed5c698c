#pragma once
// The base of the main window's chart view: it keeps the chart's time coordinates (scale,
// scroll bar, cursor second, day page) and labels so that the frame's members behave, and
// draws nothing; the drawn view builds on it.
#include "chart/ChartTimeScale.h"
#include "core/ChartViewInterface.h"

#include <QString>
#include <array>

class MainScreen;

class ChartViewBase : public ChartView {
public:
    explicit ChartViewBase(MainScreen& screen);

    void ClearTripView() override;
    void LoadDayPage(bool firstLoad, bool resetScale) override;
    void RedrawChart() override;
    void ApplyChartColors() override;
    void LayoutSpeedScale() override;
    void LoadTenkoQuestions() override;
    void EnsureBbTemplate() override;
    void TimeScaleClick(int index) override;
    void PointerMove(int second) override;
    void ScrollChanged(int value) override;
    void MovePage(int index) override;
    double ScaleLeft() const override { return scale_.state().ScaleLeft; }
    void SetCursorLine(double x, bool visible) override;
    double CursorSecond() const override { return cursorSecond_; }
    void ToggleCompactView() override;
    void ShowCompactWindows(bool show) override;
    void RecolorCompactWindows() override;

    bool CursorVisible() const { return cursorVisible_; }
    const ChartTimeScale& Scale() const { return scale_; }

protected:
    // The five time labels under the chart, from the scale; their texts.
    std::array<QString, 5> ShowTimeLabels();

    MainScreen& screen_;
    ChartTimeScale scale_;
    double cursorSecond_ = 0;

private:
    bool cursorVisible_ = false;
};
