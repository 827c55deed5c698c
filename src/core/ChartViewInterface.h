#pragma once
// The chart share of the main window: the trip view and its day pages, the drawing, the time
// scales, the pointer and scroll bar, the compact view and the two database steps of start-up.
// The main window's frame (start-up, appliers, public members, layout, shutdown) calls it only
// through this interface, so that the frame can be built and tested with a stand-in.
// Every member traps its own errors.

class ChartView {
public:
    virtual ~ChartView() = default;

    // ---- Trip view ----------------------------------------------------------------------
    // Empties the loaded trip and every trip display of the window and its companions.
    virtual void ClearTripView() = 0;
    // Shows day page CurrentPage: labels, PageStartSecond; with firstLoad the trip header,
    // with resetScale finally the 24-hour scale.
    virtual void LoadDayPage(bool firstLoad, bool resetScale) = 0;
    // Draws the shown page for the current scale; nothing without an open trip.
    virtual void RedrawChart() = 0;

    // ---- Start-up -----------------------------------------------------------------------
    virtual void ApplyChartColors() = 0;
    // Places the speed scale labels and grid lines for the speed bands in force.
    virtual void LayoutSpeedScale() = 0;
    // Reads the roll-call questions into TenkoQuestions() (only with the roll-call tables).
    virtual void LoadTenkoQuestions() = 0;
    // GPS-logger model: the business-motorcycle template and the ranking's default template.
    virtual void EnsureBbTemplate() = 0;

    // ---- Time scale, pointer, scroll bar, pages -------------------------------------------
    // The time-scale menu entry `index` (0 = 24 hours .. 9 = 1 minute); nothing without a trip.
    virtual void TimeScaleClick(int index) = 0;
    // The pointer at `second` of the day with no button held: cursor, readouts, map trace.
    virtual void PointerMove(int second) = 0;
    // The scroll bar's value changed (its "OFF" tag already tested by the caller).
    virtual void ScrollChanged(int value) = 0;
    // Previous (0) or next (1) day page.
    virtual void MovePage(int index) = 0;
    // First visible second of the chart picture.
    virtual double ScaleLeft() const = 0;
    // Shows the cursor line at second x, or hides it (it then keeps its place).
    virtual void SetCursorLine(double x, bool visible) = 0;
    // The cursor line's second (its X1).
    virtual double CursorSecond() const = 0;

    // ---- Compact view -------------------------------------------------------------------
    // Switches between the normal and the compact view.
    virtual void ToggleCompactView() = 0;
    // Hides (minimised main window) or shows again the compact view's satellite windows.
    virtual void ShowCompactWindows(bool show) = 0;
    // Recolours the compact view's readout and section windows that are loaded.
    virtual void RecolorCompactWindows() = 0;
};
