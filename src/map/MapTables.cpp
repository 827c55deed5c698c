/*
 * Holds the map's scale tables and the conversions built on them. A scale or time-span index is
 * the shared key: each lookup checks it and answers an index outside its range with a fixed
 * fallback. The strip functions share one units-per-second figure, so turning a second into x and
 * back agrees. The chart centre and stored colours are converted without any state.
 */
#include "map/MapTables.h"

#include "trip/TripData.h"

#include <cmath>

const std::array<MapScaleEntry, kMapScaleCount>& MapScaleTable()
{
    static const std::array<MapScaleEntry, kMapScaleCount> table = {{
        {"1/1280万(日本地図)", 102400, 5}, {"1/640万", 51200, 6}, {"1/320万", 25600, 7},
        {"1/160万", 12800, 8},           {"1/80万", 6400, 9},    {"1/40万", 3200, 10},
        {"1/20万", 1600, 11},            {"1/10万", 800, 12},    {"1/5万", 400, 13},
        {"1/25000", 200, 14},            {"1/12500", 100, 15},   {"1/6200", 50, 16},
        {"1/3000", 24, 17},              {"1/2500", 20, 17},     {"1/2000", 16, 18},
        {"1/1500", 12, 18},              {"1/1000", 8, 20},
    }};
    return table;
}

QString MapScaleCaption(int index)
{
    if (index < 0 || index >= kMapScaleCount)
        return QString();
    return QString::fromUtf8(MapScaleTable()[size_t(index)].Caption);
}

// Index 0 has its own text because its table caption carries an addition in brackets. An index
// outside the table gives empty square brackets.
QString MapScaleStatusText(int index)
{
    if (index == 0)
        return QStringLiteral("縮尺[1/1280万]");
    return QStringLiteral("縮尺[") + MapScaleCaption(index) + QStringLiteral("]");
}

int PanDistance(int index)
{
    // Index 16 also takes this path, and its table entry is 8 as well, so the result is the same.
    if (index < 0 || index > 15)
        return 8;
    return MapScaleTable()[size_t(index)].PanMetres;
}

int WebZoomOf(int index)
{
    if (index < 0 || index >= kMapScaleCount)
        return -1;
    return MapScaleTable()[size_t(index)].WebZoom;
}

int ArrowLengthFor(int index)
{
    // There are 16 lengths for 17 scales; the last scale, 1/1000, gets the 6 returned below.
    static const std::array<int, 16> lengths = {30000, 20480, 10240, 5120, 5120, 2560, 1280, 640,
                                                320,   160,   80,    40,   19,   16,   13,   10};
    if (index < 0)
        return 40;
    if (index >= int(lengths.size()))
        return 6;
    return lengths[size_t(index)];
}

const std::array<TimeScaleEntry, kTimeScaleEntries>& MapTimeScaleTable()
{
    static const std::array<TimeScaleEntry, kTimeScaleEntries> table = {{
        {"24時間", 86400}, {"12時間", 43200}, {"8時間", 28800}, {"4時間", 14400}, {"2時間", 7200},
        {"1時間", 3600},   {"30分", 1800},    {"10分", 600},    {"5分", 300},     {"1分", 60},
    }};
    return table;
}

QString TimeScaleStatusText(int index)
{
    if (index < 0 || index >= kTimeScaleEntries)
        return QString();
    return QStringLiteral("グラフ [ ") + QString::fromUtf8(MapTimeScaleTable()[size_t(index)].Caption) + QStringLiteral(" ]");
}

int UnitsPerSecond(int span)
{
    // A span of zero or less yields 1, which avoids a division by zero here and in StripSecondsAt.
    // Eight hours, 28800 seconds, gives 3.
    if (span <= 0)
        return 1;
    return int(std::nearbyint(86400.0 / span));
}

qint64 StripSecondsAt(double x, int span)
{
    // At 3 units per second x = 3300.4 becomes (3300 - 3000) / 3 = 100. Left of the plot the
    // result is negative or, within one second's width, 0.
    return (qint64(std::nearbyint(x)) - kStripLeft) / UnitsPerSecond(span);
}

double StripXOf(qint64 secondsAfterLeft, int span)
{
    return kStripLeft + double(UnitsPerSecond(span)) * double(secondsAfterLeft);
}

// Example: for a one-day trip, a 24-hour span and a centre of 10:20:30, rounding gives 10:21. The
// window would start the day before, so the centre moves to 12:00. An end exactly at midnight
// counts as the next day, but the second correction then arrives at the same centre. That
// correction runs last, so the trip's end wins if both apply.
QDateTime ClampChartCenter(const QDateTime& centre, int span, const QDateTime& tripStart, const QDateTime& tripEnd)
{
    QDateTime c = centre;
    c.setTime(QTime(c.time().hour(), c.time().minute(), c.time().second()));
    const int sec = c.time().second();
    c = c.addSecs(-sec);
    if (sec >= 30)
        c = c.addSecs(60);
    const qint64 half = span / 2;
    if (c.addSecs(-half).date() < tripStart.date())
        c = QDateTime(tripStart.date(), QTime(0, 0)).addSecs(half);
    if (c.addSecs(half).date() > tripEnd.date())
        c = QDateTime(tripEnd.date().addDays(1), QTime(0, 0)).addSecs(-half);
    return c;
}

QColor MapColorFromStored(qint32 stored)
{
    // Unsigned, so the top-bit test and the shifts do not meet a sign. Without the top bit red is
    // the lowest byte: 65535 gives 255, 255, 0.
    const quint32 v = quint32(stored);
    if (v & 0x80000000u) {
        switch (v & 0xFF) {
        case 5: return QColor(255, 255, 255);
        case 8:
        case 18: return QColor(0, 0, 0);
        default: return QColor(192, 192, 192);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
