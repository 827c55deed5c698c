/*
 * Gathers the hard accelerations and brakings (events 65 and 66) of a period and shows them as
 * points on the route map. RunAccDecMap has the statements built, has them read into points, and
 * only then clears the main window's trip and opens the map. The points come either straight from
 * the event log or, in the time reading, from a search of each trip, where logger trips are
 * recalculated from their stored speed and heading series in batches. The finished points are
 * shared through AccDecMapEvents. Event, page and point arrays count from one, with an unused
 * element 0.
 */
#include "batch/AccDecMapReader.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/MainScreenInterface.h"
#include "coregui/RouteMapInterface.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "core/clsAlarmLong.h"
#include "trip/DayPages.h"
#include "trip/RecalcAccDec.h"
#include "trip/TripStatistics.h"

#include <QAction>
#include <QCoreApplication>
#include <QtEndian>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace AccDecMap {

namespace {

const QString kNameSeparator = QStringLiteral("、");

// Without a channel there is nobody to cancel, so the answer is false.
bool Cancelled(const clsAlarmLong* progValue)
{
    return progValue && progValue->CancelRequested();
}

void Report(clsAlarmLong* channel, qint32 value)
{
    if (channel)
        channel->setCurrentValue(value);
}

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and throws outside the 32-bit range.
// Callers rely on an outer try block, as in ReadTripAccDec and ReadAccDecData, to turn the
// exception into an error text.
qint32 ToLong(const QVariant& value)
{
    const double n = std::round(NzNumber(value));
    if (n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
        throw std::overflow_error("オーバーフローしました。");
    return static_cast<qint32>(n);
}

// " AND EXISTS (…)": the trip has a live driver link the office and driver filters admit; empty
// without a filter, so trips without drivers stay in.
QString AdmittedTrip(const BatchCondition& c, const QString& tripColumn, QVariantList& params)
{
    // An ID of 0 means that filter is off.
    if (c.BelongID == 0 && c.DriverID == 0)
        return {};
    // READPAST skips rows locked by others instead of waiting for them. The parameters are
    // appended in the order of their question marks, so the caller's list must already hold those
    // for the text before this clause.
    QString sql = QStringLiteral(" AND EXISTS (SELECT * FROM DriversOfOp AS FDOF WITH (READPAST)"
                                 " INNER JOIN Drivers AS FD ON FD.ID=FDOF.DriverID"
                                 " LEFT JOIN Belongs AS FB ON FB.ID=FD.BelongID"
                                 " WHERE FDOF.GeneralID=")
        + tripColumn + QStringLiteral(" AND FDOF.Rec_DelFlag=0");
    if (c.BelongID != 0) {
        sql += QStringLiteral(" AND FB.ID=?");
        params << c.BelongID;
    }
    if (c.DriverID != 0) {
        sql += QStringLiteral(" AND FD.ID=?");
        params << c.DriverID;
    }
    return sql + QLatin1Char(')');
}

// The admitted drivers of the trips `tripIds` selects (its parameters first).
ListQuery DriversOf(const BatchCondition& c, const QString& tripIds, const QVariantList& tripParams)
{
    ListQuery q;
    q.Sql = QStringLiteral("SELECT DOF.GeneralID AS GeneralID, D.Name AS DriverName, B.Name AS BelongName"
                           " FROM DriversOfOp AS DOF WITH (READPAST)"
                           " INNER JOIN Drivers AS D ON D.ID=DOF.DriverID"
                           " LEFT JOIN Belongs AS B ON B.ID=D.BelongID"
                           " WHERE DOF.Rec_DelFlag=0");
    // The outer join keeps drivers without an office, but this condition drops them as soon as an
    // office is asked for.
    if (c.BelongID != 0) {
        q.Sql += QStringLiteral(" AND B.ID=?");
        q.Params << c.BelongID;
    }
    if (c.DriverID != 0) {
        q.Sql += QStringLiteral(" AND D.ID=?");
        q.Params << c.DriverID;
    }
    // The trip subquery stands last in the text, so its parameters follow the office and driver
    // ones. With only an office filter the order is office, from date, to date, office, the last
    // one belonging to the subquery's own filter.
    q.Sql += QStringLiteral(" AND DOF.GeneralID IN (") + tripIds + QStringLiteral(") ORDER BY DOF.GeneralID, DOF.ID");
    q.Params += tripParams;
    return q;
}

// The names shown for one trip: one Drivers entry per driver link, and each office name once.
struct TripNames {
    QStringList Drivers;
    QStringList Belongs;
};

// Returns true when cancelled as well, with names only partly filled, so the caller has to test
// for cancellation before using them.
bool ReadNames(DbConnection& db, const ListQuery& query, QHash<qint32, TripNames>& names, const clsAlarmLong* progValue,
               QString& error)
{
    DbReader r = db.query(query.Sql, query.Params);
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    while (r.next()) {
        TripNames& n = names[ToLong(r.value(0))];
        n.Drivers << NzText(r.value(1));
        const QString belong = NzText(r.value(2));
        // Two drivers of the same office show that office once.
        if (!belong.isEmpty() && !n.Belongs.contains(belong))
            n.Belongs << belong;
        if (Cancelled(progValue))
            return true;
    }
    // The loop ends both at the last row and on a failed read; only this second check tells them
    // apart.
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    return true;
}

// For these events the start speed is kept in CurrentDist and the signed speed change in
// OperationID; callers pass them as start and change.
AccDecMapEvent MakePoint(qint32 generalId, const TripNames& names, const QString& dateText, qint32 start,
                         qint32 change, qint32 latitude, qint32 longitude)
{
    AccDecMapEvent e;
    e.GeneralID = generalId;
    e.BelongName = names.Belongs.join(kNameSeparator);
    e.DriverName = names.Drivers.join(kNameSeparator);
    e.OpDate = dateText;
    e.Kind = KindText(change);
    e.Speed = SpeedText(start, change);
    e.Latitude = latitude;
    e.Longitude = longitude;
    return e;
}

// The heading marks the track clean-up gives a logger track read without its positions: every
// second after the first takes the first second's heading, plus 10000 where the logger had none
// (9999), negated (-3600 for 0) where the heading was out of range. Only whether a heading lies
// in 0..9999 matters to the search, and for headings the logger records (0..3599 or 9999) that
// is the same with or without the positions; the per-second distances the clean-up would work
// out are what made the search slow.
void MarkLoggerHeadings(OpDataPageArray& pages)
{
    // Declared outside the page loop, so the first second of the first page that has any sets the
    // heading for the whole trip, not for its own page only.
    bool first = true;
    qint32 heading = 0;
    for (size_t p = 1; p < pages.size(); ++p) {
        OpDataPage& page = pages[p];
        const qsizetype n = Ubound(page.Direction);
        for (qsizetype k = 1; k <= n; ++k) {
            qint16& dir = page.Direction[size_t(k)];
            if (first) {
                heading = dir;
                first = false;
            } else if (dir == 9999) {
                // This test has to come before the range test, which 9999 would also pass. With a
                // first heading of 900, a later 9999 becomes 10900, 3700 becomes -900 and 1200
                // becomes 900.
                dir = qint16(heading + 10000);
            } else if (dir >= 3600) {
                // Negating 0 would give 0, which looks like a valid heading, so -3600 takes its
                // place.
                dir = qint16(heading == 0 ? -3600 : -heading);
            } else {
                dir = qint16(heading);
            }
        }
    }
}

// Trips whose series one statement reads: most round trips are spared, while the series one
// statement holds (the driver keeps a whole result) stay a few megabytes for day-long trips.
constexpr int kTripsPerRead = 32;
// Event positions one statement reads.
constexpr int kPositionsPerRead = 128;

// "?,?,…" with `count` copies of `marker`.
QString Markers(int count, const QString& marker)
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << marker;
    return all.join(QLatin1Char(','));
}

// The values with their last `group` repeated up to `count`, so one prepared statement serves
// every batch; a repeated trip or position is read the same again.
QVariantList Padded(QVariantList values, qsizetype group, qsizetype count)
{
    // With group 1, the trips 7 and 9 become 7 followed by thirty-one 9s for a count of 32. A
    // group of 4 keeps the values of one position together. The count should be a multiple of the
    // group, as whole groups are added; an empty list stays empty, because the loop needs at least
    // one group.
    const QVariantList last = values.mid(values.size() - group);
    while (values.size() >= group && values.size() < count)
        values += last;
    return values;
}

// The first four-byte sample of `bytes` in the trip's stored layout; 0 when there is none.
qint32 LongSample(const GeneralData& header, const QByteArray& bytes)
{
    // Also covers a position column that is shorter than the second asked for.
    if (bytes.size() < 4)
        return 0;
    // The byte order depends on the layout: the bytes 00 00 01 00 are 256 in the older one and
    // 65536 in the other.
    return IsOlderLayout(header) ? qFromBigEndian<qint32>(bytes.constData()) : qFromLittleEndian<qint32>(bytes.constData());
}

// One trip as the time reading searches it: its header, for logger trips the speed and heading
// series of every page with the pages' numbers, and what the search found.
struct TripSearch {
    GeneralData Header;
    OpDataPageArray Pages = OpDataPageArray(1);
    // Starts with one unused element like Pages, so PageNumbers[p] is always the number of
    // Pages[p]. The two must grow together.
    std::vector<qint32> PageNumbers = std::vector<qint32>(1);
    EventDataArray Found = EventDataArray(1);
    std::vector<size_t> Hits;   // the events 65 and 66 of Found, in order
};

// An event found in a logger trip, to be given the position of its second.
struct Hit {
    // Trip and Event are indexes, into the batch's trips and into that trip's Found.
    size_t Trip = 0;
    size_t Event = 0;
    qint32 Page = 0;   // the page's number
    // Counted from one within the page.
    qint64 Second = 0;
};

// The statements of a reading, each prepared once and run for trip after trip.
class TripSearcher {
public:
    // The marker counts are fixed here: 32 trip IDs for the series, and 128 groups of four, 512
    // values in all, for the positions. Shorter lists must go through Padded before they are run.
    // The casts give the markers in the VALUES list a type, and K carries each position's place in
    // the batch back with its row.
    TripSearcher(DbConnection& db, const PreferenceConfig& settings)
        : settings_(settings),
          series_(db.prepare(QStringLiteral("SELECT GeneralID, Page, RecDate, RecStart, RecEnd, Speed, Direction"
                                            " FROM OpData WITH (READPAST) WHERE GeneralID IN (")
                             + Markers(kTripsPerRead, QStringLiteral("?")) + QStringLiteral(") ORDER BY GeneralID, Page"))),
          positions_(db.prepare(
              QStringLiteral("SELECT V.K, SUBSTRING(O.Latitude, V.Pos, 4), SUBSTRING(O.Longitude, V.Pos, 4) FROM (VALUES ")
              + Markers(kPositionsPerRead, QStringLiteral("(CAST(? AS int), CAST(? AS int), CAST(? AS int), CAST(? AS int))"))
              + QStringLiteral(") AS V (K, GeneralID, Page, Pos)"
                               " INNER JOIN OpData AS O WITH (READPAST) ON O.GeneralID=V.GeneralID AND O.Page=V.Page"))),
          recorded_(db.prepare(QStringLiteral("SELECT Date, EventNo, Latitude, Longitude, CurrentDist, OperationID"
                                              " FROM EventLog WITH (READPAST) WHERE GeneralID=?"
                                              " AND (EventNo = 65 OR EventNo = 66) AND REC_DelFlag=0 ORDER BY SeqNo")))
    {
    }

    // Searches the trips (at most kTripsPerRead); events[k] receives trip k's events (element 0
    // empty). False on a database failure or an unreadable series (reason in error).
    bool Search(const std::vector<GeneralData>& headers, std::vector<EventDataArray>& events, QString& error)
    {
        std::vector<TripSearch> trips(headers.size());
        QHash<qint32, size_t> loggerTrips;
        QVariantList ids;
        for (size_t k = 0; k < headers.size(); ++k) {
            trips[k].Header = headers[k];
            if (IsGpsLoggerData(headers[k])) {
                // The series rows arrive ordered by trip ID, not in the order of headers, so this
                // maps each ID back to its slot.
                loggerTrips.insert(headers[k].ID, k);
                ids << headers[k].ID;
            }
        }
        // A batch of recorder trips alone skips the series statement, and Padded never gets an
        // empty list.
        if (!ids.isEmpty() && !ReadSeries(Padded(ids, 1, kTripsPerRead), loggerTrips, trips, error))
            return false;
        std::vector<Hit> hits;
        events.assign(headers.size(), EventDataArray(1));
        // Recorder trips are complete after this loop. Logger trips have only their events and a
        // list of positions still to be fetched, collected across the whole batch so that few
        // statements are needed.
        for (size_t k = 0; k < trips.size(); ++k) {
            if (!IsGpsLoggerData(trips[k].Header)) {
                if (!ReadRecorded(trips[k].Header.ID, events[k], error))
                    return false;
            } else if (!SearchSeries(k, trips[k], hits, error)) {
                return false;
            }
        }
        // 300 hits are read as 128, 128 and 44.
        for (size_t first = 0; first < hits.size(); first += kPositionsPerRead)
            if (!ReadPositions(hits, first, std::min(hits.size(), first + kPositionsPerRead), trips, error))
                return false;
        // The events are copied, so this has to wait until ReadPositions has put the positions
        // into Found.
        for (size_t k = 0; k < trips.size(); ++k)
            for (const size_t e : trips[k].Hits)
                events[k].push_back(trips[k].Found[e]);
        return true;
    }

private:
    // The speed and heading series of the logger trips, every page, in trip and page order.
    bool ReadSeries(const QVariantList& ids, const QHash<qint32, size_t>& loggerTrips, std::vector<TripSearch>& trips,
                    QString& error)
    {
        DbReader r = series_.query(ids);
        if (!r.ok()) {
            error = r.error();
            return false;
        }
        while (r.next()) {
            // Rows of a trip that was not asked for are passed over.
            const auto at = loggerTrips.constFind(ToLong(r.value(0)));
            if (at == loggerTrips.cend())
                continue;
            TripSearch& trip = trips[*at];
            const QVariant speed = r.value(5);
            const QVariant direction = r.value(6);
            // A missing series fails the whole batch, not just its trip; the message names the
            // column and the page.
            if (speed.isNull() || direction.isNull()) {
                error = QStringLiteral("Null の使い方が不正です。(%1 ページ %2)")
                            .arg(speed.isNull() ? QStringLiteral("Speed") : QStringLiteral("Direction"))
                            .arg(ToLong(r.value(1)));
                return false;
            }
            const QByteArray speedBytes = speed.toByteArray();
            const QByteArray directionBytes = direction.toByteArray();
            OpDataPage page;
            // The day comes from RecDate and only the times of day from RecStart and RecEnd.
            const QDate day = NzDate(r.value(2)).date();
            page.PageStart = QDateTime(day, NzDate(r.value(3)).time());
            page.PageEnd = QDateTime(day, NzDate(r.value(4)).time());
            // One element more than there are samples, as they count from one: 60 speed bytes need
            // 61 elements. Headings take two bytes each, so 120 bytes also need 61.
            page.Speed.assign(size_t(speedBytes.size()) + 1, 0);
            CopyByteSamples(page.Speed, speedBytes);
            page.Direction.assign(size_t(directionBytes.size() / 2) + 1, 0);
            ConvertWordSamples(trip.Header, page.Direction, directionBytes, false);
            trip.Pages.push_back(std::move(page));
            trip.PageNumbers.push_back(ToLong(r.value(1)));
        }
        if (!r.ok()) {
            error = r.error();
            return false;
        }
        return true;
    }

    // A logger trip searched again over its series; its events 65 and 66 each with the page and
    // second whose position it takes.
    bool SearchSeries(size_t k, TripSearch& trip, std::vector<Hit>& hits, QString& error)
    {
        // Must run before the recalculation, which is given the marked headings.
        MarkLoggerHeadings(trip.Pages);
        if (!RecalcAccDec(trip.Header, trip.Pages, trip.Found, settings_, kAccDecRecalcMode)) {
            error = QStringLiteral("急加速・急減速の再計算ができません。");
            return false;
        }
        for (size_t i = 1; i < trip.Found.size(); ++i) {
            if (trip.Found[i].EventNo != 65 && trip.Found[i].EventNo != 66)
                continue;
            // Recorded before a page is looked for, so an event whose second lies in no page is
            // still returned, just without a position read for it.
            trip.Hits.push_back(i);
            for (size_t p = 1; p < trip.Pages.size(); ++p) {
                // The first second of a page is 1: on a page starting at 08:00:00 an event at
                // 08:00:05 has second 6. The first page whose series reaches that second is taken,
                // and an event before the page's start gives a value below 1.
                const qint64 second = trip.Pages[p].PageStart.secsTo(trip.Found[i].Date) + 1;
                if (second >= 1 && second <= Ubound(trip.Pages[p].Speed)) {
                    hits.push_back({k, i, trip.PageNumbers[p], second});
                    break;
                }
            }
        }
        // The series are done with; only the events stay until their positions are read.
        trip.Pages = OpDataPageArray(1);
        return true;
    }

    // The positions of hits [first, last): four bytes of each column at the event's second.
    bool ReadPositions(const std::vector<Hit>& hits, size_t first, size_t last, std::vector<TripSearch>& trips,
                       QString& error)
    {
        QVariantList values;
        // SUBSTRING counts bytes from one and a position takes four, so second 6 starts at byte
        // 21. The first value numbers the hit within this batch, because the join returns its rows
        // in no fixed order.
        for (size_t h = first; h < last; ++h)
            values << qint32(h - first) << trips[hits[h].Trip].Header.ID << hits[h].Page << qint32(4 * hits[h].Second - 3);
        DbReader r = positions_.query(Padded(values, 4, 4 * kPositionsPerRead));
        if (!r.ok()) {
            error = r.error();
            return false;
        }
        while (r.next()) {
            const qint32 k = ToLong(r.value(0));
            // Guards the index into hits, since it comes back from the database.
            if (k < 0 || size_t(k) >= last - first)
                continue;
            const Hit& hit = hits[first + size_t(k)];
            TripSearch& trip = trips[hit.Trip];
            trip.Found[hit.Event].Latitude = LongSample(trip.Header, r.value(1).toByteArray());
            trip.Found[hit.Event].Longitude = LongSample(trip.Header, r.value(2).toByteArray());
        }
        if (!r.ok()) {
            error = r.error();
            return false;
        }
        return true;
    }

    // A recorder trip: its recorder's own events.
    bool ReadRecorded(qint32 generalId, EventDataArray& events, QString& error)
    {
        // Recorder events already carry their positions, so they go straight into the result,
        // after the empty element 0 the caller has put there.
        DbReader r = recorded_.query({generalId});
        // A failed statement skips the loop and a failed read ends it; the check below then tells
        // failure from a normal end.
        while (r.ok() && r.next()) {
            EventData e;
            e.Date = NzDate(r.value(0));
            e.EventNo = ToLong(r.value(1));
            e.Latitude = ToLong(r.value(2));
            e.Longitude = ToLong(r.value(3));
            e.CurrentDist = ToLong(r.value(4));
            e.OperationID = ToLong(r.value(5));
            events.push_back(e);
        }
        if (r.ok())
            return true;
        error = r.error();
        return false;
    }

    // Held by value, so a running search keeps the settings it started with.
    PreferenceConfig settings_;
    DbPrepared series_;
    DbPrepared positions_;
    DbPrepared recorded_;
};

QString ReadFailureText(const QString& why)
{
    return QStringLiteral("ReadAccDecData でエラーが発生しました") + QLatin1Char('\n') + why;
}

} // namespace

// A change of 0 counts as an acceleration.
QString KindText(qint32 change)
{
    return change >= 0 ? QStringLiteral("急加速") : QStringLiteral("急減速");
}

// A start of 40 with a change of -15 reads "40km/h → 25km/h". The sum is made in 64 bits so that
// extreme values cannot overflow.
QString SpeedText(qint32 start, qint32 change)
{
    return QString::number(start) + QStringLiteral("km/h → ") + QString::number(qint64(start) + change)
        + QStringLiteral("km/h");
}

// The two readings differ in more than detail. The time reading returns one row per trip and picks
// trips by their start time, while the other returns one row per event and picks by the event's
// date. A trip begun before the period can thus have points only in the second.
AccDecQuery BuildAccDecQuery(const BatchCondition& c)
{
    AccDecQuery q;
    q.TimeReading = c.ShowTimes == 1;
    // The dates come first because their markers do. AdmittedTrip appends its own while the
    // condition is built, so params must not be copied before that.
    QVariantList params{c.FromDate, c.ToDate};
    if (q.TimeReading) {
        const QString where = QStringLiteral(" FROM General AS G WITH (READPAST)"
                                             " WHERE G.StartTime BETWEEN ? AND ?"
                                             " AND (G.Acceleration <> 0 OR G.Deceleration <> 0) AND G.REC_DelFlag=0")
            + AdmittedTrip(c, QStringLiteral("G.ID"), params);
        // ReadAccDecData reads these columns by place: 0 trip, 1 data kind, 2 lock flag.
        q.Rows.Sql = QStringLiteral("SELECT G.ID AS GeneralID, G.flgOrvane AS flgOrvane, G.LockFlag AS LockFlag") + where
            + QStringLiteral(" ORDER BY G.ID");
        q.Rows.Params = params;
        // The same condition selects the trips here, so the names cover the trips of the rows.
        q.Drivers = DriversOf(c, QStringLiteral("SELECT G.ID") + where, params);
    } else {
        const QString where = QStringLiteral(" FROM EventLog AS E WITH (READPAST)"
                                             " INNER JOIN General AS G WITH (READPAST) ON G.ID=E.GeneralID"
                                             " WHERE E.Date BETWEEN ? AND ? AND (E.EventNo = 65 OR E.EventNo = 66)"
                                             " AND E.REC_DelFlag=0 AND G.REC_DelFlag=0")
            + AdmittedTrip(c, QStringLiteral("E.GeneralID"), params);
        // Also read by place: 0 trip, 1 date, 2 and 3 position, 4 start speed, 5 speed change.
        q.Rows.Sql = QStringLiteral("SELECT E.GeneralID AS GeneralID, E.Date AS DriveDate, E.Latitude AS Latitude,"
                                    " E.Longitude AS Longitude, E.CurrentDist AS CurrentDist, E.OperationID AS OperationID")
            + where + QStringLiteral(" ORDER BY E.GeneralID, E.Date, E.SeqNo");
        q.Rows.Params = params;
        q.Drivers = DriversOf(c, QStringLiteral("SELECT E.GeneralID") + where, params);
    }
    return q;
}

// Runs one trip through the same search as the batch reading, so both find the same events. On
// failure events holds only its empty element 0, and the reason is handed over if error is given.
bool ReadTripAccDec(DbConnection& db, qint32 generalId, qint32 dataKind, qint32 lockFlag,
                    const PreferenceConfig& settings, EventDataArray& events, QString* error)
{
    events.assign(1, EventData());
    QString why;
    try {
        GeneralData header;
        header.ID = generalId;
        header.flgOrvane = dataKind;
        header.LockFlag = lockFlag;
        TripSearcher searcher(db, settings);
        std::vector<EventDataArray> found;
        if (searcher.Search({header}, found, why)) {
            // Search sizes its result to the headers it gets, so with one header found[0] exists.
            events = std::move(found[0]);
            return true;
        }
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    events.assign(1, EventData());
    if (error)
        *error = why;
    return false;
}

// Fills points only on Ok; on the other results just the empty element 0 is left. Failure and an
// empty result show their own message here, so the caller need not.
ReadResult ReadAccDecData(const AccDecQuery& query, clsAlarmLong* progMax, clsAlarmLong* progValue,
                          std::vector<AccDecMapEvent>& points)
{
    points.assign(1, AccDecMapEvent());
    QCoreApplication::processEvents();
    DbConnection& db = TheDb();
    QString why;
    // Captures why by reference, so the reason has to be set before this is called.
    const auto failed = [&] {
        points.assign(1, AccDecMapEvent());
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(), ReadFailureText(why));
        return ReadResult::Failed;
    };
    const auto cancelled = [&] {
        points.assign(1, AccDecMapEvent());
        return ReadResult::Cancelled;
    };
    try {
        if (Cancelled(progValue))
            return cancelled();
        // The whole result first: its row count is the progress maximum.
        QList<QVariantList> rows;
        {
            // The inner block ends this reader before the next statement is run on the same
            // connection.
            DbReader r = db.query(query.Rows.Sql, query.Rows.Params);
            if (!r.ok()) {
                why = r.error();
                return failed();
            }
            const int columns = r.columnCount();
            while (r.next()) {
                QVariantList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row << r.value(c);
                rows << row;
                if (Cancelled(progValue))
                    return cancelled();
            }
            if (!r.ok()) {
                why = r.error();
                return failed();
            }
        }
        QCoreApplication::processEvents();
        if (Cancelled(progValue))
            return cancelled();
        if (rows.isEmpty()) {
            Dialogs().message(DialogIcon::Information, QStringLiteral("No Data"), QStringLiteral("該当データがありません。"));
            return ReadResult::NoData;
        }
        QHash<qint32, TripNames> names;
        if (!ReadNames(db, query.Drivers, names, progValue, why))
            return failed();
        if (Cancelled(progValue))
            return cancelled();

        // The row count is limited to what the 32-bit channel can take.
        Report(progMax, qint32(std::min<qsizetype>(rows.size(), std::numeric_limits<qint32>::max())));
        // Used for a trip without an entry in names; its points get empty driver and office texts.
        const TripNames none;
        // The time reading searches the trips a batch at a time, each batch's series read by one statement.
        std::optional<TripSearcher> searcher;
        // Created only for the time reading, so the other one never prepares the search
        // statements. It lives through all batches and its statements are reused.
        if (query.TimeReading)
            searcher.emplace(db, TheConfig().PreferenceConfig);
        std::vector<EventDataArray> found;
        for (qsizetype first = 0; first < rows.size();) {
            // 70 trips are taken as 0 to 31, 32 to 63 and 64 to 69. The event log reading goes row
            // by row, since its rows need no search.
            const qsizetype last = query.TimeReading ? std::min<qsizetype>(rows.size(), first + kTripsPerRead) : first + 1;
            if (searcher) {
                std::vector<GeneralData> headers;
                for (qsizetype k = first; k < last; ++k) {
                    GeneralData h;
                    h.ID = ToLong(rows[k].value(0));
                    h.flgOrvane = ToLong(rows[k].value(1));
                    h.LockFlag = ToLong(rows[k].value(2));
                    headers.push_back(h);
                }
                if (!searcher->Search(headers, found, why))
                    return failed();
            }
            for (qsizetype k = first; k < last; ++k) {
                const QVariantList& row = rows[k];
                const qint32 id = ToLong(row.value(0));
                const auto n = names.constFind(id);
                const TripNames& tripNames = n == names.cend() ? none : *n;
                if (searcher) {
                    // A trip the search finds nothing in gives no point.
                    const EventDataArray& events = found[size_t(k - first)];
                    // Starts at 1 to leave out the empty first element.
                    for (size_t i = 1; i < events.size(); ++i) {
                        const EventData& e = events[i];
                        points.push_back(MakePoint(id, tripNames, e.Date.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                                                   e.CurrentDist, e.OperationID, e.Latitude, e.Longitude));
                    }
                } else {
                    points.push_back(MakePoint(id, tripNames, NzDate(row.value(1)).toString(QStringLiteral("yyyy/MM/dd")),
                                               ToLong(row.value(4)), ToLong(row.value(5)), ToLong(row.value(2)),
                                               ToLong(row.value(3))));
                }
                // Reported once per row, even for a trip without points, to match the row count
                // given as the maximum.
                Report(progValue, 1);
                if (Cancelled(progValue))
                    return cancelled();
            }
            first = last;
        }
        QCoreApplication::processEvents();
        if (Cancelled(progValue))
            return cancelled();
        return ReadResult::Ok;
    } catch (const std::exception& e) {
        // Among others, a number too large for ToLong ends up here.
        why = QString::fromUtf8(e.what());
        return failed();
    }
}

// Gives 1 when addresses are to be shown and 0 when not. An open map decides first, through the
// main window's menu or else through its own; the stored setting counts only when neither can be
// asked.
int MapAddressMode()
{
    if (QWidget* map = RouteMapWindow()) {
        // The open map's address display, as the main window's map menu marks it.
        if (MainScreenInterface* main = TheMainScreen()) {
            if (QWidget* window = main->Window()) {
                // This entry stands for the display without addresses, so a check mark on it means
                // 0.
                if (auto* without = window->findChild<QAction*>(QStringLiteral("menGps_0")))
                    return without->isChecked() ? 0 : 1;
            }
        }
        if (auto* address = map->findChild<QAction*>(QStringLiteral("mnuViewAddress")))
            return address->isChecked() ? 1 : 0;
    }
    return TheConfig().DispAddress == 0 ? 0 : 1;
}

bool RunAccDecMap(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue,
                  const std::function<void()>& closeDialog)
{
    GlobalConfig& config = TheConfig();
    // Emptied before the reading, so a failed or cancelled run leaves no points of an earlier one
    // behind.
    AccDecMapEvents().assign(1, AccDecMapEvent());
    std::vector<AccDecMapEvent> points;
    // Anything but Ok ends here, with the main window's trip and an open map left as they were.
    if (ReadAccDecData(BuildAccDecQuery(condition), progMax, progValue, points) != ReadResult::Ok) {
        config.AccDecMapMode = false;
        return false;
    }
    AccDecMapEvents() = std::move(points);

    // Only now, with the points read, does the main window give up its trip.
    const int addressMode = MapAddressMode();
    // The address mode had to be read before this, as it is taken from the open map and the main
    // window's menu, and the map is closed below.
    MainScreenInterface* main = TheMainScreen();
    if (main)
        main->Clear();
    ClearOpData(TheTrip());

    if (QWidget* map = RouteMapWindow()) {
        if (RouteMapInterface* routeMap = AsRouteMap(map))
            routeMap->SetNonFadeFlg(true);
        WindowRegistry::Unregister(RouteMapFormName());
        map->close();
        // Deletion is left to the event loop, so calls still running in the window can return
        // first.
        map->deleteLater();
        QCoreApplication::processEvents();
    }
    // Set before the map is opened below, so the mode is already on when menGPS_Click runs.
    config.AccDecMapMode = true;
    if (closeDialog)
        closeDialog();
    // Without a main window no map is opened, yet the points are stored and the result is still
    // true.
    if (main)
        main->menGPS_Click(addressMode);
    return true;
}

} // namespace AccDecMap
