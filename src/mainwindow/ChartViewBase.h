#pragma once
// The base of the main window's chart view: it keeps the chart's time coordinates (scale,
// scroll bar, cursor second, day page) and labels so that the frame's members behave, and
// draws nothing; the drawn view builds on it.
#include "core/ChartViewInterface.h"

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
    double ScaleLeft() const override { return scaleLeft_; }
    void SetCursorLine(double x, bool visible) override;
    double CursorSecond() const override { return cursorSecond_; }
    void ToggleCompactView() override;
    void ShowCompactWindows(bool show) override;
    void RecolorCompactWindows() override;

    bool CursorVisible() const { return cursorVisible_; }

protected:
    MainScreen& screen_;

private:
    double scaleLeft_ = 0;
    double cursorSecond_ = 0;
    bool cursorVisible_ = false;
};
