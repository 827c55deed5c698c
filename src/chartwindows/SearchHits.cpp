/*
 * Collects the points of a trip that match search criteria by appending them to a hit array whose
 * element 0 is a placeholder. The deviation and stop scans walk their input from index 1 and test
 * the start second before they build a hit, while the acceleration search lets RecalcAccDec fill
 * the array and filters it afterwards. Two parsers turn box text into numbers, or into nothing
 * when it does not fit. Hits already in the array are not cleared, so a fresh list needs an empty
 * array.
 */
#include "chartwindows/SearchHits.h"

#include "trip/RecalcAccDec.h"
#include "trip/TripStatistics.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace {

// Milliseconds are dropped: 08:30:15 gives 28800 + 1800 + 15 = 30615.
qint32 SecondOfDay(const QDateTime& t)
{
    const QTime time = t.time();
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

// True when `t` lies on the trip's first calendar day before the start second.
bool BeforeStart(const QDateTime& t, const QDate& firstDay, SearchStartSecond start)
{
    // Without a start second this is false, so nothing is skipped. The comparison is strict: with
    // a start of 28800, 07:59:59 is skipped and 08:00:00 is kept.
    return start && t.date() == firstDay && SecondOfDay(t) < *start;
}

QDate FirstDay(const GeneralData& header, const OpDataPageArray& pages)
{
    // Page 0 is a placeholder, so only a size above 1 means there is a real first page; otherwise
    // the header's start decides the day.
    if (pages.size() > 1)
        return pages[1].PageStart.date();
    return header.StartTime.date();
}

} // namespace

std::optional<qint32> ParseStartTimeOfDay(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The pattern lets through two-digit values up to 99, so the ranges are tested here. "8:05"
    // becomes 28800 + 300 = 29100, and "24:00" is refused.
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + mi * 60 + s;
}

std::optional<qint32> CriteriaBoxValue(const QString& text)
{
    // Anchored at the start only, so text after the number is ignored: "12km" reads as 12.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const double v = m.captured(0).trimmed().toDouble();
    // The bound keeps the rounded value within qint32 before the cast.
    if (std::fabs(v) > 1e9)
        return std::nullopt;
    return qint32(std::nearbyint(v));
}

bool FindDeviations(const GeneralData& header, const OpDataPageArray& pages, EventDataArray& hits,
                    const PreferenceConfig& criteria, SearchStartSecond start)
{
    try {
        if (hits.empty())
            hits.resize(1);
        const qint32 kind = header.flgOrvane;
        const bool logger = kind >= 100;
        const bool verification = kind == 90;
        const QDate firstDay = FirstDay(header, pages);
        for (size_t i = 1; i < pages.size(); ++i) {
            const OpDataPage& pg = pages[i];
            for (size_t j = 1; j < pg.Speed.size(); ++j) {
                if (!verification) {
                    // The heading of the second (logger) or of the sample covering it (card).
                    const size_t k = logger ? j : (j - 1) / 10 + 1;
                    // A heading beyond 3599 in magnitude marks a second without a fix. On card
                    // data, seconds 1 to 10 share sample 1 and second 11 moves to sample 2. A
                    // second with no heading entry is still searched.
                    if (k < pg.Direction.size() && std::abs(int(pg.Direction[k])) > 3599)
                        continue;
                }
                const int speed = pg.Speed[j];
                if (speed < criteria.DeadZone)
                    continue;
                // Sample 1 lies exactly at PageStart, hence the offset of j - 1 seconds.
                const QDateTime t = pg.PageStart.addSecs(qint64(j) - 1);
                if (i == 1 && BeforeStart(t, firstDay, start))
                    continue;
                const double ideal = j < pg.IdealSpeed.size() ? pg.IdealSpeed[j] : 0.0;
                // Half-way deviations go to the even neighbour.
                const double d = std::nearbyint(std::fabs(double(speed) - ideal));
                // The rounded deviation is what meets the limit: speed 60 against ideal 47.5
                // differs by 12.5, which rounds to 12 and passes a limit of 12 but not 13.
                if (d < criteria.SpeedLimit)
                    continue;
                EventData hit;
                hit.Date = t;
                hit.CurrentDist = speed;
                hit.OperationID = qint32(d);
                hits.push_back(std::move(hit));
            }
        }
        return true;
    } catch (const std::exception& e) {
        ShowRecalcError(QStringLiteral("データ取得エラー"), QStringLiteral("乖離幅リスト取得エラー："), e);
        return false;
    }
}

bool FindTemporaryStops(const GeneralData& header, const EventDataArray& events, EventDataArray& hits,
                        TemporaryStopKind kind, SearchStartSecond start)
{
    try {
        if (hits.empty())
            hits.resize(1);
        // Each flag is off only when the opposite kind alone is wanted, so Both leaves the two of
        // them on.
        const bool ok = kind != TemporaryStopKind::NgOnly;
        const bool ng = kind != TemporaryStopKind::OkOnly;
        const QDate firstDay = header.StartTime.date();
        for (size_t i = 1; i < events.size(); ++i) {
            const EventData& e = events[i];
            if (!((e.EventNo == 107 && ok) || (e.EventNo == 108 && ng)))
                continue;
            if (BeforeStart(e.Date, firstDay, start))
                continue;
            EventData hit;
            hit.Date = e.Date;
            hit.EventNo = e.EventNo;
            hits.push_back(std::move(hit));
        }
        return true;
    } catch (const std::exception& e) {
        ShowRecalcError(QStringLiteral("データ取得エラー"), QStringLiteral("一時停止リスト取得エラー："), e);
        return false;
    }
}

bool FindAccDecHits(const GeneralData& header, const OpDataPageArray& pages, EventDataArray& hits,
                    const PreferenceConfig& criteria, SearchStartSecond start)
{
    GeneralData copy = header;   // the list mode changes nothing, the header stays untouched anyway
    if (hits.empty())
        hits.resize(1);
    // On failure the array is returned as RecalcAccDec left it, without the start filter.
    if (!RecalcAccDec(copy, pages, hits, criteria, kAccDecListMode))
        return false;
    if (start) {
        const QDate firstDay = FirstDay(header, pages);
        // The kept list gets its own empty element 0. A hit is judged by its beginning: one dated
        // 08:00:05 with PlaceID 10 began at 07:59:55 and is dropped for a start of 28800.
        EventDataArray kept(1);
        kept.reserve(hits.size());
        for (size_t i = 1; i < hits.size(); ++i)
            if (!BeforeStart(hits[i].Date.addSecs(-hits[i].PlaceID), firstDay, start))
                kept.push_back(std::move(hits[i]));
        hits = std::move(kept);
    }
    return true;
}
