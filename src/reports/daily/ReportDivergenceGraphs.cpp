/*
 * Draws one picture per divergence episode: a grid with clock labels, the ideal and actual speed
 * lines, and a marker at the peak. DrawDivergenceGraphs sets up the surface and the first file
 * number, and DivergenceGraph::draw then goes through the episodes, calling drawFrame before the
 * lines because both share one surface and one vertical scale. Sample numbers count from 1 at
 * RecStart, one per second, and are turned into positions on the time axis by UnitsPerSecond. File
 * numbers run on from picture to picture, and a failed save ends the drawing with 0.
 */
#include "reports/daily/ReportDivergenceGraphs.h"

#include "reports/daily/ReportRunState.h"

#include <algorithm>

namespace DailyReport {

namespace {

// Equals Y(0, peak) for either scale, so the grid's base and the data lines agree.
constexpr double kZeroLine = 160;
const QColor kIdealColour(255, 0, 0);
const QColor kActualColour(0, 128, 0);
const QColor kPeakColour(255, 0, 0);
constexpr double kLabelPoints = 8;

QDateTime WholeSecond(const QDateTime& t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second()), t.timeSpec());
}

}  // namespace

double DivergenceGraph::Y(double speed, int peakSpeed)
{
    // Both factors spread the full scale over 140 units: 140 km/h at 1.0, or 80 km/h at 1.75.
    // Speed 80 is drawn at y 20 when the peak is 80, but at y 80 when the peak is 100.
    const double v = peakSpeed > 80 ? 1.0 : 1.75;
    return 180 - speed * v - 20;
}

void DivergenceGraph::drawFrame(const QDateTime& windowStart, int peakSpeed)
{
    GraphGridLayout layout;
    // This limit must stay the same as the one in Y, or the labels would no longer fit the lines.
    // Seven gaps of 20 and eight gaps of 17.5 both make 140 units; the labels fall from 140 to 20
    // or from 80 to 10.
    if (peakSpeed > 80) {
        layout.lines = 7;
        layout.gap = 20;
        layout.numberLabel = [](int i) { return 140 - (i - 1) * 20; };
    } else {
        layout.lines = 8;
        layout.gap = 140.0 / 8;
        layout.numberLabel = [](int i) { return 80 - (i - 1) * 10; };
    }
    layout.unitFontPoints = 7;
    layout.numberFontPoints = 8;
    layout.labelColour = labelColour_;
    frame_.drawGrid(layout);

    ReportGraphSurface& surface = frame_.surface();
    // One step covers LabelStepSeconds of data: 10 s at 1440 units make 14400 for one minute, 60 s
    // at 288 units make 17280 for five.
    const int spacing = Spacing(scale_);
    QDateTime clock = windowStart;
    for (int j = 1; j <= TimeLines(scale_); ++j) {
        const double x = kGraphLeft + static_cast<double>(j - 1) * spacing;
        surface.line(x, 0, x, kZeroLine, Qt::black, j >= 2);
        const QString text = QStringLiteral(" ") + clock.toString(QStringLiteral("hh:mm:ss"));
        // Half the text width is taken off to centre the clock label on its line.
        surface.text(x - surface.textWidth(text, kLabelPoints) / 2, 164, text, kLabelPoints, Qt::black);
        const double half = x + spacing / 2;
        surface.line(half, 20, half, kZeroLine, Qt::black, true);
        clock = clock.addSecs(LabelStepSeconds(scale_));
    }
    frame_.drawBox(kZeroLine);
}

int DivergenceGraph::draw(const QString& prefix, const ReportSampleSet& set, int firstFile)
{
    const GraphSamples s = SamplesOf(set);
    ReportGraphSurface& surface = frame_.surface();
    const qint64 count = static_cast<qint64>(s.Speed.size());
    // Episodes must hold the placeholder plus EpisodeCount entries, and direction and ideal speed
    // must reach as far as the speeds, because the loops below index them without further checks.
    if (set.EpisodeCount < 1 || scale_ < 1 || static_cast<qint64>(set.Episodes.size()) <= set.EpisodeCount ||
        static_cast<qint64>(s.Direction.size()) < count || static_cast<qint64>(s.IdealSpeed.size()) < count ||
        !set.RecStart.isValid()) {
        surface.clear();
        return 0;
    }
    const double u = UnitsPerSecond(scale_);
    const qint64 endOffset = set.RecStart.secsTo(set.RecEnd);
    // RecEnd may lie past the last sample. With 90 samples and an end 100 s after the start, the
    // closing sample is 90, not 101.
    const qint64 endIndex = std::clamp<qint64>(endOffset + 1, 1, count);
    // Holds the number of the last file saved, so it starts one below the first.
    int files = firstFile - 1;
    bool drawn = false;

    for (int e = 1; e <= set.EpisodeCount; ++e) {
        const DivergenceEpisode& episode = set.Episodes[static_cast<std::size_t>(e)];
        const QDateTime windowStart = WholeSecond(episode.GraphStart);
        const qint64 first = set.RecStart.secsTo(windowStart) + 1;
        // A window start outside the samples gives up the whole set, not just this episode.
        if (first < 1 || first > count) {
            surface.clear();
            return 0;
        }
        const int peak = episode.PeakSpeed;
        // The peak is matched to the second; compared as seconds from the trip's start.
        const qint64 peakOffset = set.RecStart.secsTo(WholeSecond(episode.PeakTime));
        drawFrame(windowStart, peak);

        auto at = [&](qint64 index) { return static_cast<std::size_t>(index - 1); };
        // The first sample is the starting point of both lines; the first join goes from it to the
        // next sample.
        qint16 previousDirection = s.Direction[at(first)];
        double previousX = kGraphLeft;
        double previousActual = Y(s.Speed[at(first)], peak);
        double previousIdeal = Y(s.IdealSpeed[at(first)], peak);
        drawn = false;
        // Draws one sample at x: ideal line, the peak marker, actual line.
        auto drawSample = [&](qint64 index, double x, qint64 offset, bool mark) {
            const qint16 direction = s.Direction[at(index)];
            const double ideal = Y(s.IdealSpeed[at(index)], peak);
            const double actual = Y(s.Speed[at(index)], peak);
            // The result of the ideal line's join decides whether a picture left over after the
            // loop is worth saving.
            if (frame_.join(previousX, previousIdeal, previousDirection, x, ideal, direction, -1, kIdealColour, 2))
                drawn = true;
            // The closing step passes the same offset again with mark false, so the marker is not
            // drawn twice.
            if (mark && offset == peakOffset) {
                surface.line(x, 20, x, kZeroLine, kPeakColour, false, 2);
                const QString text = set.RecStart.addSecs(offset).toString(QStringLiteral("hh:mm:ss")) +
                                     QStringLiteral(" (") +
                                     QString::number(episode.PeakDiff) + QStringLiteral(")");
                surface.text(x + 100, 12, text, kLabelPoints, kPeakColour);
            }
            frame_.join(previousX, previousActual, previousDirection, x, actual, direction, -1, kActualColour, 2);
            previousDirection = direction;
            previousX = x;
            previousIdeal = ideal;
            previousActual = actual;
        };

        bool closed = false;
        // The loop runs on to the trip's end, not to the window's, and reaching endOffset is what
        // saves the picture.
        for (qint64 idx = first + 1; idx <= count; ++idx) {
            const qint64 offset = idx - 1;  // the sample's clock, in seconds from RecStart
            const double x = kGraphLeft + static_cast<double>(idx - first) * u;
            drawSample(idx, x, offset, true);
            if (offset >= endOffset) {
                // The trip's last sample closes the picture one step further right.
                drawSample(endIndex, x + u, offset, false);
                ++files;
                if (!frame_.savePicture(prefix, files)) {
                    surface.clear();
                    return 0;
                }
                closed = true;
                break;
            }
        }
        // Samples ended before the trip's end time: the picture is complete as it stands.
        if (!closed && e < set.EpisodeCount) {
            ++files;
            if (!frame_.savePicture(prefix, files)) {
                surface.clear();
                return 0;
            }
            drawn = false;
        } else if (closed) {
            drawn = false;
        }
    }
    if (drawn) {
        ++files;
        if (!frame_.savePicture(prefix, files))
            files = 0;
    }
    surface.clear();
    return files;
}

int DrawDivergenceGraphs(QImage& surface, const QString& prefix, const ReportSampleSet& set, int scaleMinutes)
{
    const GraphWriteScope writes;
    ReportGraphSurface drawing(surface, kDivergenceGraphUserHeight);
    // With GraphChoice 3 and three episodes the files are numbered 2 to 4, and 4 is returned.
    const int firstFile = TheReportRun().IdealSpeedReport.GraphChoice == 3 ? 2 : 1;
    return DivergenceGraph(drawing, scaleMinutes, ReportSpeedLineColour()).draw(prefix, set, firstFile);
}

}  // namespace DailyReport
