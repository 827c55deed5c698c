#pragma once
// The route map's fixed tables and the arithmetic of its chart strip: the 17 map scales with
// their pan distances, web-map zooms and arrow lengths, the ten time scales, the strip's
// user-scale x for a second, and where the strip window may stand on the trip's days.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <array>

struct MapScaleEntry {
    const char* Caption;
    int PanMetres;   // Shift+arrow distance
    int WebZoom;     // zoom level of the web map
};
inline constexpr int kMapScaleCount = 17;
inline constexpr int kMapScaleOpening = 10;   // "1/12500"
const std::array<MapScaleEntry, kMapScaleCount>& MapScaleTable();
QString MapScaleCaption(int index);
// "縮尺[1/1280万]" for index 0, "縮尺[" caption "]" for the others.
QString MapScaleStatusText(int index);
// Metres of one Shift+arrow step; indices outside 0..15 move 8 m.
int PanDistance(int index);
// Zoom of the web map for a scale; -1 outside the table.
int WebZoomOf(int index);
// The vehicle arrow's length in metres; any index beyond the table gives 6, an unreadable
// scale (negative) 40.
int ArrowLengthFor(int index);

struct TimeScaleEntry {
    const char* Caption;
    int Span;   // seconds across the strip
};
inline constexpr int kTimeScaleEntries = 10;
const std::array<TimeScaleEntry, kTimeScaleEntries>& MapTimeScaleTable();
// "グラフ [ 24時間 ]".
QString TimeScaleStatusText(int index);

// The strip's plot area runs from x 3000 to 89400 of a 90400-unit wide user scale.
inline constexpr int kStripLeft = 3000;
inline constexpr int kStripWidth = 90400;
inline constexpr int kStripRightMargin = 1000;
// Units per second for a span: 86400 / span rounded (1 at 24 hours, 1440 at one minute).
int UnitsPerSecond(int span);
// Seconds after the strip's left edge at x (the x and the unit count taken as whole numbers,
// the division dropping the fraction).
qint64 StripSecondsAt(double x, int span);
double StripXOf(qint64 secondsAfterLeft, int span);

// The centre of a strip window of `span` seconds around `centre`: cut to whole seconds and
// rounded to the minute (:30 up), then moved so that the window neither starts before the
// first day's midnight nor ends after the last day's end.
QDateTime ClampChartCenter(const QDateTime& centre, int span, const QDateTime& tripStart, const QDateTime& tripEnd);

// A stored colour (red + 256 green + 65536 blue, or a system colour with the top bit set).
QColor MapColorFromStored(qint32 stored);
