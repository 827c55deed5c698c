/*
 * Finds the recorded position for a second of the trip and derives what is shown there: arrow
 * heading and tail, readout texts and the list of seconds to mark. MarkerPositionIndex links
 * seconds to positions for the mark lists, and LoggerSampleWithoutFix decides whether
 * MarkerReadouts shows the recorded speed or 0. The functions keep no state between calls; pages,
 * seconds and positions count from 1.
 */
#include "map/TruckMarker.h"

#include "trip/PointReadout.h"

#include <cmath>

qsizetype MarkerPositionIndex(const GeneralData& header, const OpDataPage& page, qsizetype second)
{
    // Seconds 1 to 9 use entry 1, 10 to 19 entry 2. A page without positions gives 0, which
    // TruckMarksFor rejects.
    if (header.flgOrvane == 0 || header.flgOrvane == 1)
        return std::min<qsizetype>(second / 10 + 1, Ubound(page.Latitude));
    return second;
}

MarkerHeading MarkerHeadingOf(qint16 direction)
{
    int h = direction;
    // 10900 becomes -900: not valid, yet the bearing still comes out as 90 degrees.
    if (h > 9999)
        h = 10000 - h;
    MarkerHeading heading;
    heading.Valid = h >= 0 && h <= 3599;
    heading.Bearing10 = std::abs(h);
    return heading;
}

std::pair<int, int> ArrowTailOffsets(int bearing10, int length)
{
    const double theta = bearing10 / 10.0 * 3.14159265358979 / 180.0;
    // The tail lies opposite the heading: bearing 900 with length 100 gives -100 east and 0 north.
    return {int(std::nearbyint(-length * std::sin(theta))), int(std::nearbyint(-length * std::cos(theta)))};
}

bool LoggerSampleWithoutFix(const GeneralData& header, const OpDataPage& page, qsizetype second)
{
    if (header.flgOrvane < 100 || second < 1 || second > Ubound(page.Direction))
        return false;
    const qint16 d = page.Direction[size_t(second)];
    return d < 0 || d >= 10000;
}

MarkerPointTexts MarkerReadouts(const TripRecords& trip, qsizetype page, qsizetype sample, qint32 ecoLimit)
{
    MarkerPointTexts texts;
    if (trip.General.ID <= 0 || page < 1 || page > Ubound(trip.OpDataPages))
        return texts;
    const OpDataPage& pg = trip.OpDataPages[size_t(page)];
    if (sample < 1 || sample > Ubound(pg.Speed))
        return texts;
    // Sample 1 is the page's start itself, hence the minus 1.
    const QDateTime t = pg.PageStart.addSecs(sample - 1);
    texts.Day = t.toString(QStringLiteral("yyyy/MM/dd"));
    texts.Time = t.toString(QStringLiteral("HH:mm:ss"));
    texts.Speed = LoggerSampleWithoutFix(trip.General, pg, sample) ? QStringLiteral("0")
                                                                   : QString::number(pg.Speed[size_t(sample)]);
    // The chart's own wave value, so that map and chart agree at every second.
    texts.Wave = CalcPointWave(trip.General, trip.OpDataPages, page, sample, ecoLimit);
    return texts;
}

std::vector<TruckMark> TruckMarksFor(const TripRecords& trip, qsizetype sample, qsizetype page, bool locus,
                                     int locusSpan)
{
    std::vector<TruckMark> marks;
    if (trip.General.ID <= 0)
        return marks;
    const qsizetype lastPage = Ubound(trip.OpDataPages);
    qsizetype fromPage = 1, toPage = lastPage;
    if (sample != 0) {
        fromPage = toPage = page == 0 ? trip.General.CurrentPage : page;
        if (fromPage < 1 || fromPage > lastPage)
            return marks;
    }
    // Counts seconds since the last mark; starting from -1, the first second gets 0 and passes the
    // span test.
    qint64 c = -1;
    bool haveLast = false;
    qint32 lastLat = 0, lastLon = 0;
    for (qsizetype p = fromPage; p <= toPage; ++p) {
        const OpDataPage& pg = trip.OpDataPages[size_t(p)];
        const qsizetype first = sample == 0 ? 1 : sample;
        const qsizetype last = sample == 0 ? Ubound(pg.Speed) : sample;
        for (qsizetype j = first; j <= last; ++j) {
            const qsizetype e = MarkerPositionIndex(trip.General, pg, j);
            if (e < 1 || e > Ubound(pg.Latitude) || e > Ubound(pg.Longitude))
                return marks;   // out of range: nothing more is drawn
            ++c;
            const qint32 lat = pg.Latitude[size_t(e)], lon = pg.Longitude[size_t(e)];
            // Seconds skipped here still count in c. With a span of 60, a mark at second 1 and an
            // unchanged position at 61, the next chance is 121, not 62.
            if (sample == 0 && !(p == 1 && j == 1) && haveLast && lat == lastLat && lon == lastLon)
                continue;
            if (locus && locusSpan > 0 && c % locusSpan > 0)
                continue;
            marks.push_back({p, j, e});
            haveLast = true;
            lastLat = lat, lastLon = lon;
            c = 0;
        }
    }
    return marks;
}

TruckMark LastTruckMark(const TripRecords& trip)
{
    const qsizetype p = Ubound(trip.OpDataPages);
    if (trip.General.ID <= 0 || p < 1)
        return {};
    const OpDataPage& pg = trip.OpDataPages[size_t(p)];
    // Just the last page is looked at; one without seconds gives Page 0 whatever earlier pages
    // hold.
    const qsizetype j = Ubound(pg.Speed);
    if (j < 1)
        return {};
    return {p, j, MarkerPositionIndex(trip.General, pg, j)};
}
