/*
 * Draws the speed samples of a recording, one per second, and saves the pictures under a file
 * prefix. CoachGraph fits the time span into a single picture with the actual and the ideal speed.
 * SpeedPageGraph walks the samples with a stride, saves a picture whenever the clock reaches the
 * end of a page and carries the trace on to the next. Both draw the frame first, join neighbouring
 * samples through frame_ and clear the surface on the way out. They return the number of pictures,
 * or 0 for unusable input or a failed save. DrawCoachGraph and DrawSpeedGraph wrap a caller's
 * QImage and run them.
 */
#include "reports/daily/ReportSpeedGraphs.h"

#include "reports/daily/ReportRunState.h"

#include <algorithm>

#include <cmath>

namespace DailyReport {

namespace {

// y grows downwards, so this is where speed 0 lies: CoachGraph::Y(0) is 320 - 20 = 300.
constexpr double kCoachZeroLine = 300;
// Speed 0 of the page graph. The plot reaches up to y = 20, which is 140 km/h at one unit per
// km/h, or 60 km/h on the bike scale.
constexpr double kSpeedZeroLine = 160;
// The bike scale: 7/3 as a single-precision constant, not the exact ratio.
constexpr double kBikeUnitsPerKmh = 2.3333335;

QDateTime TruncatedToHour(const QDateTime& t)
{
    // Keeps the time spec of the start, so that the seconds counted between the two are real
    // elapsed seconds.
    return QDateTime(t.date(), QTime(t.time().hour(), 0, 0), t.timeSpec());
}

}  // namespace

// Rounds up to full tens: 95 and 100 both give 10 steps. A maximum of 0 gives 0 steps, which draw
// refuses because the scale divides by them.
int CoachGraph::Steps(double maxSpeed) { return static_cast<int>(std::ceil(maxSpeed / 10.0)); }

double CoachGraph::X(int sample, int spanMinutes)
{
    // The span is stretched over 86400 units whatever its length: one sample takes 1 unit for 1440
    // minutes and 24 units for 60. Sample 1 sits 60 samples' width right of the left edge.
    const double u = 86400.0 / (spanMinutes * 60.0);
    return kGraphLeft + 60 * u + (sample - 1) * u;
}

// The top step always lies at y = 20. With 10 steps a km/h is 2.8 units, so 50 km/h is at 160 and
// 100 km/h at 20.
double CoachGraph::Y(double speed, int steps) { return 320 - speed * (28.0 / steps) - 20; }

void CoachGraph::drawFrame(int steps)
{
    GraphGridLayout layout;
    layout.lines = steps;
    // One grid line per 10 km/h. The 280 units must agree with the 28 / steps in Y, or the trace
    // would no longer match the numbers.
    layout.gap = 280.0 / steps;
    layout.numberLabel = [steps](int i) { return steps * 10 - (i - 1) * 10; };
    layout.unitFontPoints = 9;
    layout.numberFontPoints = 11;
    layout.labelColour = Qt::black;
    frame_.drawGrid(layout);
    frame_.surface().line(kGraphLeft, 0, kGraphLeft, kCoachZeroLine, Qt::black);
    frame_.drawBox(kCoachZeroLine);
}

int CoachGraph::draw(const QString& prefix, const ReportSampleSet& set, int spanMinutes, double maxSpeed,
                     int tickMinutes)
{
    const GraphSamples s = SamplesOf(set);
    ReportGraphSurface& surface = frame_.surface();
    const std::size_t count = s.Speed.size();
    const int steps = Steps(maxSpeed);
    // Direction and IdealSpeed are read with the index of Speed, so shorter ones would be read
    // past their end. Unusable input still clears the surface.
    if (count == 0 || spanMinutes <= 0 || steps <= 0 || s.Direction.size() < count ||
        s.IdealSpeed.size() < count || !set.RecStart.isValid()) {
        surface.clear();
        return 0;
    }
    const QColor actualColour(255, 0, 0);
    const QColor idealColour(0, 128, 0);
    drawFrame(steps);

    // X and Y with their divisions done once: a week's trace is hundreds of thousands of points.
    const double unit = 86400.0 / (spanMinutes * 60.0);
    // These two factors and the lambdas below repeat X and Y, so a change to either formula has to
    // be made in both places.
    const double perKmh = 28.0 / steps;
    const auto x = [unit](int sample) { return kGraphLeft + 60 * unit + (sample - 1) * unit; };
    const auto y = [perKmh](double speed) { return 320 - speed * perKmh - 20; };
    qint16 previousDirection = s.Direction[0];
    double previousSpeed = 0;
    double previousX = x(1);
    double previousActual = y(s.Speed[0]);
    double previousIdeal = y(s.IdealSpeed[0]);
    bool drawn = false;
    // Number of the next tick. It starts at 1, so the start of the trip itself gets none.
    int label = 1;
    const qint64 tickSeconds = static_cast<qint64>(tickMinutes) * 60;
    // Past this x no line, tick or label touches the picture (a trip longer than the span).
    const double beyond = kGraphUserWidth * (1 + 200.0 / std::max(1, surface.image().width()));
    for (std::size_t k = 1; k < count; ++k) {
        // k counts from 0, while x() and the tick test expect sample numbers from 1.
        const int i = static_cast<int>(k) + 1;
        const double at = x(i);
        if (drawn && previousX > beyond)
            break;
        const double actual = y(s.Speed[k]);
        const double ideal = y(s.IdealSpeed[k]);
        const qint16 direction = s.Direction[k];
        const bool standing = s.Speed[k] == 0 && previousSpeed == 0;
        // The ideal line is drawn only where the actual segment was, so both traces break at the
        // same places.
        if (frame_.join(previousX, previousActual, previousDirection, at, actual, direction, kCoachZeroLine,
                        actualColour, 1, standing)) {
            drawn = true;
            frame_.join(previousX, previousIdeal, previousDirection, at, ideal, direction, kCoachZeroLine,
                        idealColour, 1, standing);
        }
        // Sample i is (i - 1) s after the start.
        if (tickSeconds > 0 && static_cast<qint64>(i - 1) == label * tickSeconds) {
            // Samples come one second at a time, so the equality test cannot step over a tick:
            // with 30 minutes the first falls on sample 1801. A tick interval of 0 or less draws
            // none.
            surface.line(at, 0, at, kCoachZeroLine, Qt::black, true);
            const QString text = set.RecStart.addSecs(i - 1).toString(QStringLiteral("hh:mm"));
            surface.text(at - surface.textWidth(text, 11) / 2, 302, text, 11, Qt::black);
            ++label;
        }
        // Moves on even when join drew nothing, so the next segment starts here and does not
        // bridge the gap.
        previousDirection = direction;
        previousSpeed = s.Speed[k];
        previousX = at;
        previousActual = actual;
        previousIdeal = ideal;
    }
    int files = 0;
    // A trace without a single joined segment is not saved and counts as 0 pictures.
    if (drawn && frame_.savePicture(prefix, 1))
        files = 1;
    surface.clear();
    return files;
}

SpeedGraphStyle SpeedGraphStyle::FromProgram()
{
    // Takes the program-wide settings once, so that SpeedPageGraph works only from the style it is
    // given.
    SpeedGraphStyle style;
    style.BikeSheetMarker = TheReportRun().BikeSheetMarker;
    style.LineColour = ReportSpeedLineColour();
    return style;
}

int SpeedPageGraph::MinorLines(int pageHours)
{
    // Lines inside an hour, not counting the hour line: 11 give 5-minute steps, then 5, 3, 2 and 1
    // give 10, 15, 20 and 30 minutes.
    if (pageHours <= 2)
        return 11;
    if (pageHours <= 4)
        return 5;
    if (pageHours <= 6)
        return 3;
    if (pageHours <= 8)
        return 2;
    if (pageHours <= 12)
        return 1;
    return 0;
}

int SpeedPageGraph::Stride(int pageHours)
{
    // Seconds from one plotted sample to the next; longer pages are drawn with fewer points. The
    // largest value, 60, is far below the shortest page of 3600 seconds, so one step in draw
    // cannot skip a page.
    if (pageHours <= 2)
        return 1;
    if (pageHours <= 4)
        return 5;
    if (pageHours <= 6)
        return 10;
    if (pageHours <= 12)
        return 30;
    return 60;
}

double SpeedPageGraph::y(double speed) const
{
    // 60 km/h on the bike scale is 140 units, the same height as 140 km/h on the normal one.
    return kSpeedZeroLine - speed * (style_.BikeSheetMarker ? kBikeUnitsPerKmh : 1.0);
}

void SpeedPageGraph::drawFrame(int pageHours, int hourWidth, const QDateTime& pageStart)
{
    GraphGridLayout layout;
    // Line gap and numbers must follow the scale in y(): 10 km/h is 140 / 6 units for bikes, 20
    // km/h is 20 units otherwise.
    if (style_.BikeSheetMarker) {
        layout.lines = 6;
        layout.gap = 140.0 / 6;
        layout.numberLabel = [](int i) { return 60 - (i - 1) * 10; };
    } else {
        layout.lines = 7;
        layout.gap = 20;
        layout.numberLabel = [](int i) { return 140 - (i - 1) * 20; };
    }
    layout.unitFontPoints = 7;
    layout.numberFontPoints = 8;
    layout.labelColour = style_.LineColour;
    frame_.drawGrid(layout);

    ReportGraphSurface& surface = frame_.surface();
    const int minor = MinorLines(pageHours);
    // Integer division, so the remainder falls behind the last line: a width of 100 with 11 lines
    // gives a spacing of 8 and a last gap of 12.
    const int spacing = hourWidth / (minor + 1);
    int hour = pageStart.time().hour();
    for (int j = 1; j <= pageHours; ++j) {
        const double x = kGraphLeft + static_cast<double>(j - 1) * hourWidth;
        surface.line(x, 0, x, kSpeedZeroLine, Qt::black, j >= 2);
        const QString text = QString::number(hour);
        surface.text(x + (hourWidth - surface.textWidth(text, 8)) / 2, 20 - surface.textHeight(8), text, 8,
                     Qt::black);
        for (int m = 1; m <= minor; ++m)
            surface.line(x + m * spacing, 20, x + m * spacing, kSpeedZeroLine, Qt::black, true);
        // Wraps from 23 to 0 for pages that run past midnight.
        hour = (hour + 1) % 24;
    }
    frame_.drawBox(0.995 * kSpeedZeroLine);
}

int SpeedPageGraph::draw(const QString& prefix, const ReportSampleSet& set, int pageHours)
{
    const GraphSamples s = SamplesOf(set);
    ReportGraphSurface& surface = frame_.surface();
    const std::size_t count = s.Speed.size();
    if (count == 0 || pageHours < 1 || pageHours > 24 || s.Direction.size() < count ||
        !set.RecStart.isValid()) {
        surface.clear();
        return 0;
    }
    const int hourWidth = HourWidth(pageHours);
    const double u = UnitsPerSecond(pageHours);
    const int b = Stride(pageHours);
    const qint64 pageSeconds = static_cast<qint64>(pageHours) * 3600;
    // Pages begin on a full hour. A recording from 09:20 with 2-hour pages gets 09:00 to 11:00
    // first, and its trace starts 1200 seconds into the page.
    QDateTime pageStart = TruncatedToHour(set.RecStart);
    QDateTime pageEnd = pageStart.addSecs(pageSeconds);
    // The sample clock runs as an offset from RecStart in seconds: a date-time per sample costs
    // a local-time conversion each, and the page end is a fixed instant to compare with.
    const qint64 startMs = set.RecStart.toMSecsSinceEpoch();
    qint64 pageEndMs = pageEnd.toMSecsSinceEpoch();
    qint64 elapsed = 0;

    double x = kGraphLeft + pageStart.secsTo(set.RecStart) * u;
    double previousX = x;
    double previousY = y(s.Speed[0]);
    qint16 previousDirection = s.Direction[0];
    drawFrame(pageHours, hourWidth, set.RecStart);
    int files = 0;
    bool drawn = false;
    // idx is a sample number from 1. The first pass draws nothing and only advances the clock,
    // since a segment needs two points.
    for (std::size_t idx = 1; idx <= count; idx += b) {
        if (idx > 1) {
            const double yNow = y(s.Speed[idx - 1]);
            const qint16 direction = s.Direction[idx - 1];
            if (frame_.join(previousX, previousY, previousDirection, x, yNow, direction, kSpeedZeroLine,
                            style_.LineColour))
                drawn = true;
            previousX = x;
            previousY = yNow;
            previousDirection = direction;
        }
        // From here on `elapsed` is the offset of the next sample to plot, not of the one just
        // drawn.
        elapsed += b;
        if (startMs + elapsed * 1000 >= pageEndMs) {
            // Close the page with the sample at its end, drawn straight down at the last x.
            const std::size_t d = std::min<std::size_t>(static_cast<std::size_t>(set.RecStart.secsTo(pageEnd)) + 1, count);
            // d is the sample number at the page end: with a start at 09:20 and an end at 11:00 it
            // is 6000 + 1. It is limited to count for a recording that stops before that moment.
            const double yEnd = y(s.Speed[d - 1]);
            frame_.join(previousX, previousY, previousDirection, previousX, yEnd, s.Direction[d - 1],
                        kSpeedZeroLine, style_.LineColour);
            previousDirection = s.Direction[d - 1];
            // A full page takes a number whether or not a segment was drawn on it, so the file
            // numbers follow the clock.
            ++files;
            // A failed save ends the run with 0, even if earlier pages were saved.
            if (!frame_.savePicture(prefix, files)) {
                surface.clear();
                return 0;
            }
            pageStart = pageStart.addSecs(pageSeconds);
            pageEnd = pageEnd.addSecs(pageSeconds);
            pageEndMs = pageEnd.toMSecsSinceEpoch();
            drawFrame(pageHours, hourWidth, pageStart);
            // The new page continues from the left edge at the speed that closed the old one.
            previousX = kGraphLeft;
            previousY = yEnd;
            // Recomputed from the clock because a stride can overshoot the page end: a next sample
            // 40 seconds past it belongs 40 * u from the left edge.
            x = kGraphLeft + pageStart.secsTo(set.RecStart.addSecs(elapsed)) * u;
            // A recording that ends together with its page therefore adds no extra picture after
            // the loop.
            drawn = false;
        } else {
            x += b * u;
        }
    }
    // Saves the last page, which the clock did not complete, if it has a trace.
    if (drawn) {
        ++files;
        if (!frame_.savePicture(prefix, files))
            files = 0;
    }
    surface.clear();
    return files;
}

int DrawCoachGraph(QImage& surface, const QString& prefix, const ReportSampleSet& set, int spanMinutes,
                   double maxSpeed, int tickMinutes)
{
    // Declared before the drawing surface, so it stays in force for the save and is released last.
    const GraphWriteScope writes;
    ReportGraphSurface drawing(surface, kCoachGraphUserHeight);
    return CoachGraph(drawing).draw(prefix, set, spanMinutes, maxSpeed, tickMinutes);
}

int DrawSpeedGraph(QImage& surface, const QString& prefix, const ReportSampleSet& set, int pageHours)
{
    const GraphWriteScope writes;
    // The user height belongs to the graph type: the coordinates in SpeedPageGraph are meant for
    // this one, those in CoachGraph for the other.
    ReportGraphSurface drawing(surface, kSpeedGraphUserHeight);
    return SpeedPageGraph(drawing, SpeedGraphStyle::FromProgram()).draw(prefix, set, pageHours);
}

}  // namespace DailyReport
