/*
 * Turns a row of a fixed span table into the numbers the chart needs to show part of a day.
 * select() builds a complete new state from the span and the cursor second, scrollTo() then moves
 * only the scroll value and the left edge inside that span, and geometry() copies the state out
 * with the page's own start and height.
 */
#include "chart/ChartTimeScale.h"

#include "core/ValueConverters.h"

#include <cmath>

const std::array<TimeScaleRow, kTimeScaleCount>& TimeScaleTable()
{
    static const std::array<TimeScaleRow, kTimeScaleCount> table = {{
        {"24時間", 86400},
        {"12時間", 43200},
        {"8時間", 28800},
        {"4時間", 14400},
        {"2時間", 7200},
        {"1時間", 3600},
        {"30分", 1800},
        {"10分", 600},
        {"5分", 300},
        {"1分", 60},
    }};
    return table;
}

qint32 SampleStepOf(qint32 span)
{
    return span < 1440 ? 1 : span / 1440;
}

double RightMarginOf(qint32 span)
{
    // The margin keeps the same share of the width at each scale: a span of 3600 gives 150 / 24 =
    // 6.25 seconds.
    return 150.0 / (86400.0 / double(span));
}

QString TimeScaleLabel(qint32 span)
{
    qint32 n = span / 60;
    QString unit = QStringLiteral("Minute");
    if (n >= 60) {
        n /= 60;
        unit = QStringLiteral("Hour");
    }
    return QString::number(n) + QLatin1Char(' ') + unit + (n > 1 ? QStringLiteral("s") : QString());
}

double ScaleLeftFor(qint32 span, qint32 cursorSecond)
{
    if (span >= 86400)
        return 0;
    // With span 3600 and the cursor at 43215 this is 41415, 15 seconds past a minute, so the
    // result is 41400.
    const double c = RoundHalfEven(double(cursorSecond) - double(span) / 2.0);
    if (c < 0)
        return 0;
    if (c > 86400 - span)
        return 86400 - span;
    // A seconds part of 30 or more rounds up.
    return std::floor((c + 30.0) / 60.0) * 60.0;
}

bool ChartTimeScale::select(int index, qint32 cursorSecond)
{
    if (index < 0 || index >= kTimeScaleCount)
        return false;
    const qint32 span = TimeScaleTable()[size_t(index)].Span;
    ChartScaleState s;
    s.Index = index;
    s.VisibleSpan = span;
    s.SampleStep = SampleStepOf(span);
    s.Label = TimeScaleLabel(span);
    s.ScaleLeft = ScaleLeftFor(span, cursorSecond);
    s.ScaleWidth = span + RightMarginOf(span);
    s.ScrollEnabled = span != 86400;
    s.ScrollLargeChange = span / 60;
    // Minutes left outside the view, 1380 at one hour. The full day uses 1 so that scrollTo() has
    // a divisor.
    s.ScrollMax = span == 86400 ? 1 : (86400 - span) / 60;
    s.ScrollValue = int(RoundHalfEven(s.ScaleLeft / 60.0));
    state_ = s;
    return true;
}

ChartGeometry ChartTimeScale::geometry(qint32 pageStartSecond, double heightFactor) const
{
    ChartGeometry g;
    g.ScaleLeft = state_.ScaleLeft;
    g.ScaleWidth = state_.ScaleWidth;
    g.VisibleSpan = state_.VisibleSpan;
    g.SampleStep = state_.SampleStep;
    g.PageStartSecond = pageStartSecond;
    g.HeightFactor = heightFactor;
    return g;
}

void ChartTimeScale::scrollTo(int value)
{
    if (state_.ScrollMax <= 0)
        return;
    state_.ScrollValue = value;
    // Value 690 of 1380 at one hour gives 0.5 x 82800 = 41400.
    state_.ScaleLeft = double(value) / double(state_.ScrollMax) * double(86400 - state_.VisibleSpan);
}

qint32 ChartTimeScale::CentreSecond(const QString& timeLeftText, qint32 span)
{
    const int h = timeLeftText.mid(0, 2).toInt();
    const int m = timeLeftText.mid(3, 2).toInt();
    const int s = timeLeftText.mid(6, 2).toInt();
    return qint32(RoundHalfEven(h * 3600.0 + m * 60.0 + s + span / 2.0));
}
