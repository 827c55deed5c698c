#pragma once
// The chart's ten time scales and what choosing one computes: visible span, right margin,
// drawing step, first visible second (centred on the cursor), scroll bar and scale label.
// A plain class: the main window copies its state into the plane, the scroll bar and the menu.
#include "chart/ChartMapping.h"

#include <QString>
#include <array>

struct TimeScaleRow {
    const char* MenuCaption;   // UTF-8
    qint32 Span;               // seconds across the chart
};

constexpr int kTimeScaleCount = 10;
const std::array<TimeScaleRow, kTimeScaleCount>& TimeScaleTable();

// 1 below 1440 seconds of span, otherwise the whole part of span / 1440.
qint32 SampleStepOf(qint32 span);
// 150 seconds at 24 hours, shrinking in proportion to the span.
double RightMarginOf(qint32 span);
// "24 Hours", "1 Hour", "30 Minutes", "1 Minute".
QString TimeScaleLabel(qint32 span);
// First visible second for the span, centred on the cursor and rounded to the minute; 0 at
// 24 hours, kept within 0 .. 86400 - span.
double ScaleLeftFor(qint32 span, qint32 cursorSecond);

struct ChartScaleState {
    int Index = 0;                  // checked entry
    qint32 VisibleSpan = 86400;
    qint32 SampleStep = 60;
    double ScaleLeft = 0;
    double ScaleWidth = 86400 + 150;
    QString Label = QStringLiteral("24 Hours");
    bool ScrollEnabled = false;
    int ScrollMax = 1;
    int ScrollLargeChange = 1440;
    int ScrollValue = 0;
};

class ChartTimeScale {
public:
    // Applies scale `index` around the cursor second. An index outside the table changes
    // nothing and gives false.
    bool select(int index, qint32 cursorSecond);
    // The scroll bar moved to `value` (minutes): ScaleLeft = value / Max x (86400 - span).
    void scrollTo(int value);
    // Back to the state without a trip (24 hours).
    void reset() { state_ = ChartScaleState(); }

    const ChartScaleState& state() const { return state_; }
    // The plane's coordinates under this scale for a day page whose first sample is at
    // pageStartSecond, drawn heightFactor high; the draw window is the trip's to set
    // (SetDrawWindow).
    ChartGeometry geometry(qint32 pageStartSecond, double heightFactor = 1) const;

    // The centre of the visible range as a second of the day, from the left time label's
    // text (as the map window is told it): hh x 3600 + mm x 60 + ss + span / 2, rounded.
    static qint32 CentreSecond(const QString& timeLeftText, qint32 span);

private:
    ChartScaleState state_;
};
