/*
 * Searches the trip's speeds for sudden changes and appends one event per hit. RecalcAccDec passes
 * the joined day pages and the thresholds to FindAccDec, then turns each entry into an event with
 * a date, place data and speed lists; in recalculation mode it also raises the header's counts. A
 * standard exception ends in an error message and false, with the counts and hits added until then
 * left in place.
 */
#include "trip/RecalcAccDec.h"

#include "shared/DaySeries.h"
#include "trip/TripStatistics.h"

#include <QStringList>
#include <limits>
#include <stdexcept>

namespace {
QString joinNumbers(const std::vector<int32_t>& values) {
    QStringList parts;
    parts.reserve(qsizetype(values.size()));
    for (int32_t v : values) parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// Throws rather than go past 32767; RecalcAccDec catches and reports it.
void count16(qint16& field) {
    if (field == std::numeric_limits<qint16>::max()) throw std::overflow_error("Overflow");
    ++field;
}
}  // namespace

bool RecalcAccDec(GeneralData& header, const OpDataPageArray& pages, EventDataArray& hits,
                  const PreferenceConfig& settings, qint16 mode) {
    const bool recalc = mode == kAccDecRecalcMode;
    if (recalc && header.MileageFlg == 1) return true;
    try {
        // Card data: the import counts the recorder's own events 65/66 before adding the hits of
        // the speed search, so the recalculated counts start from the same events.
        if (recalc && (header.flgOrvane == 0 || header.flgOrvane == 1))
            for (size_t i = 1; i < hits.size(); ++i) {
                if (hits[i].EventNo == 65) count16(header.Acceleration);
                else if (hits[i].EventNo == 66) count16(header.Deceleration);
            }
        const TripSeries series = TripPageSeries(pages);
        AccDecSettings as;
        as.DeadZone = settings.DeadZone;
        as.Limit = settings.SpeedLimit;
        as.UnitTime = settings.UnitTime;
        as.Gps = IsGpsLoggerData(header);
        as.MaxValidDirection = 9999;   // above it (and below 0): the track clean-up's marks
        const AccDecResult r = FindAccDec(series.Pages, as);
        // Hits count from 1, so an empty list first gets its element 0.
        if (hits.empty()) hits.resize(1);
        hits.reserve(hits.size() + r.Entries.size());
        for (const AccDecHit& h : r.Entries) {
            // h.Page counts from 0, while pages is used from index 1.
            const OpDataPage& pg = pages[size_t(h.Page) + 1];
            EventData e;
            // Second 1 is the page start itself, hence the subtraction.
            e.Date = pg.PageStart.addSecs(h.Second - 1);
            e.CurrentDist = h.CurrentDist;
            e.PlaceID = h.PlaceID;
            e.OperationID = h.OperationID;
            e.SpeedList = joinNumbers(h.RefSpeeds);
            e.DiffList = joinNumbers(h.Changes);
            if (as.Gps) {
                e.EventNo = h.EventNo;
                e.DriverID = header.Drivers[0].DriverID;
                // A position array may be too short for this second; the event then keeps its
                // default coordinate.
                if (size_t(h.Second) < pg.Latitude.size()) e.Latitude = pg.Latitude[size_t(h.Second)];
                if (size_t(h.Second) < pg.Longitude.size()) e.Longitude = pg.Longitude[size_t(h.Second)];
            }
            // Tests h.EventNo because e.EventNo is set for GPS data alone. A hit other than 65
            // counts as a deceleration.
            if (recalc) count16(h.EventNo == 65 ? header.Acceleration : header.Deceleration);
            hits.push_back(std::move(e));
        }
        // A trip with neither events nor hits has nothing to store and still succeeds.
        return true;
    } catch (const std::exception& e) {
        ShowRecalcError(recalc ? QStringLiteral("データ再計算エラー") : QStringLiteral("データ取得エラー"),
                        recalc ? QStringLiteral("急加速・急減速再計算エラー：")
                               : QStringLiteral("急加速・急減速リスト取得エラー："),
                        e);
        return false;
    }
}
