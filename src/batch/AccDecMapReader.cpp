#include "batch/AccDecMapReader.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/MainScreenInterface.h"
#include "core/RouteMapInterface.h"
#include "core/ValueConverters.h"
#include "core/WindowRegistry.h"
#include "core/clsAlarmLong.h"
#include "trip/DayPages.h"
#include "trip/RecalcAccDec.h"
#include "trip/TripStatistics.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace AccDecMap {

namespace {

const QString kNameSeparator = QStringLiteral("、");

bool Cancelled(const clsAlarmLong* progValue)
{
    return progValue && progValue->CancelRequested();
}

void Report(clsAlarmLong* channel, qint32 value)
{
    if (channel)
        channel->setCurrentValue(value);
}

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
    if (c.BelongID == 0 && c.DriverID == 0)
        return {};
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
    if (c.BelongID != 0) {
        q.Sql += QStringLiteral(" AND B.ID=?");
        q.Params << c.BelongID;
    }
    if (c.DriverID != 0) {
        q.Sql += QStringLiteral(" AND D.ID=?");
        q.Params << c.DriverID;
    }
    q.Sql += QStringLiteral(" AND DOF.GeneralID IN (") + tripIds + QStringLiteral(") ORDER BY DOF.GeneralID, DOF.ID");
    q.Params += tripParams;
    return q;
}

struct TripNames {
    QStringList Drivers;
    QStringList Belongs;
};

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
        if (!belong.isEmpty() && !n.Belongs.contains(belong))
            n.Belongs << belong;
        if (Cancelled(progValue))
            return true;
    }
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    return true;
}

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
                dir = qint16(heading + 10000);
            } else if (dir >= 3600) {
                dir = qint16(heading == 0 ? -3600 : -heading);
            } else {
                dir = qint16(heading);
            }
        }
    }
}

// Logger trips: the speed and heading series of every page, then the position of each event
// found, read from its own second.
bool SearchLoggerTrip(DbConnection& db, GeneralData& header, const PreferenceConfig& settings,
                      EventDataArray& events, QString& error)
{
    DbReader r = db.query(QStringLiteral("SELECT Page, RecDate, RecStart, RecEnd, Speed, Direction FROM OpData"
                                         " WITH (READPAST) WHERE GeneralID=? ORDER BY Page"),
                          {header.ID});
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    OpDataPageArray pages(1);
    std::vector<qint32> pageNumbers(1);
    while (r.next()) {
        const QVariant speed = r.value(4);
        const QVariant direction = r.value(5);
        if (speed.isNull() || direction.isNull()) {
            error = QStringLiteral("Null の使い方が不正です。(%1 ページ %2)")
                        .arg(speed.isNull() ? QStringLiteral("Speed") : QStringLiteral("Direction"))
                        .arg(ToLong(r.value(0)));
            return false;
        }
        const QByteArray speedBytes = speed.toByteArray();
        const QByteArray directionBytes = direction.toByteArray();
        OpDataPage page;
        const QDate day = NzDate(r.value(1)).date();
        page.PageStart = QDateTime(day, NzDate(r.value(2)).time());
        page.PageEnd = QDateTime(day, NzDate(r.value(3)).time());
        page.Speed.assign(size_t(speedBytes.size()) + 1, 0);
        CopyByteSamples(page.Speed, speedBytes);
        const size_t headings = size_t(directionBytes.size() / 2) + 1;
        page.Direction.assign(headings, 0);
        ConvertWordSamples(header, page.Direction, directionBytes, false);
        pages.push_back(std::move(page));
        pageNumbers.push_back(ToLong(r.value(0)));
    }
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    r.close();

    MarkLoggerHeadings(pages);
    EventDataArray found(1);
    if (!RecalcAccDec(header, pages, found, settings, kAccDecRecalcMode)) {
        error = QStringLiteral("急加速・急減速の再計算ができません。");
        return false;
    }
    // The events found, each with its page and sample number.
    struct Found {
        size_t Event = 0;
        size_t Page = 0;
        qint64 Second = 0;
    };
    std::vector<Found> hits;
    for (size_t i = 1; i < found.size(); ++i) {
        if (found[i].EventNo != 65 && found[i].EventNo != 66)
            continue;
        Found f{i, 0, 0};
        for (size_t p = 1; p < pages.size(); ++p) {
            const qint64 second = pages[p].PageStart.secsTo(found[i].Date) + 1;
            if (second >= 1 && second <= Ubound(pages[p].Speed)) {
                f.Page = p;
                f.Second = second;
                break;
            }
        }
        hits.push_back(f);
    }
    // Their positions: one statement per page, four bytes of each column per event.
    for (size_t first = 0; first < hits.size();) {
        size_t last = first;
        while (last + 1 < hits.size() && hits[last + 1].Page == hits[first].Page)
            ++last;
        if (hits[first].Page > 0) {
            QString columns;
            QVariantList params;
            for (size_t h = first; h <= last; ++h) {
                if (!columns.isEmpty())
                    columns += QLatin1Char(',');
                columns += QStringLiteral("SUBSTRING(Latitude, ?, 4), SUBSTRING(Longitude, ?, 4)");
                const qint32 offset = qint32(4 * hits[h].Second - 3);
                params << offset << offset;
            }
            params << header.ID << pageNumbers[hits[first].Page];
            DbReader at = db.query(QStringLiteral("SELECT ") + columns
                                       + QStringLiteral(" FROM OpData WITH (READPAST) WHERE GeneralID=? AND Page=?"),
                                   params);
            if (!at.ok()) {
                error = at.error();
                return false;
            }
            if (at.next()) {
                for (size_t h = first; h <= last; ++h) {
                    const int column = int(2 * (h - first));
                    std::vector<qint32> lat(2, 0), lon(2, 0);
                    ConvertLongSamples(header, lat, at.value(column).toByteArray());
                    ConvertLongSamples(header, lon, at.value(column + 1).toByteArray());
                    found[hits[h].Event].Latitude = lat[1];
                    found[hits[h].Event].Longitude = lon[1];
                }
            }
        }
        first = last + 1;
    }
    for (const Found& f : hits)
        events.push_back(found[f.Event]);
    return true;
}

QString ReadFailureText(const QString& why)
{
    return QStringLiteral("ReadAccDecData でエラーが発生しました") + QLatin1Char('\n') + why;
}

} // namespace

QString KindText(qint32 change)
{
    return change >= 0 ? QStringLiteral("急加速") : QStringLiteral("急減速");
}

QString SpeedText(qint32 start, qint32 change)
{
    return QString::number(start) + QStringLiteral("km/h → ") + QString::number(qint64(start) + change)
        + QStringLiteral("km/h");
}

AccDecQuery BuildAccDecQuery(const BatchCondition& c)
{
    AccDecQuery q;
    q.TimeReading = c.ShowTimes == 1;
    QVariantList params{c.FromDate, c.ToDate};
    if (q.TimeReading) {
        const QString where = QStringLiteral(" FROM General AS G WITH (READPAST)"
                                             " WHERE G.StartTime BETWEEN ? AND ?"
                                             " AND (G.Acceleration <> 0 OR G.Deceleration <> 0) AND G.REC_DelFlag=0")
            + AdmittedTrip(c, QStringLiteral("G.ID"), params);
        q.Rows.Sql = QStringLiteral("SELECT G.ID AS GeneralID, G.flgOrvane AS flgOrvane, G.LockFlag AS LockFlag") + where
            + QStringLiteral(" ORDER BY G.ID");
        q.Rows.Params = params;
        q.Drivers = DriversOf(c, QStringLiteral("SELECT G.ID") + where, params);
    } else {
        const QString where = QStringLiteral(" FROM EventLog AS E WITH (READPAST)"
                                             " INNER JOIN General AS G WITH (READPAST) ON G.ID=E.GeneralID"
                                             " WHERE E.Date BETWEEN ? AND ? AND (E.EventNo = 65 OR E.EventNo = 66)"
                                             " AND E.REC_DelFlag=0 AND G.REC_DelFlag=0")
            + AdmittedTrip(c, QStringLiteral("E.GeneralID"), params);
        q.Rows.Sql = QStringLiteral("SELECT E.GeneralID AS GeneralID, E.Date AS DriveDate, E.Latitude AS Latitude,"
                                    " E.Longitude AS Longitude, E.CurrentDist AS CurrentDist, E.OperationID AS OperationID")
            + where + QStringLiteral(" ORDER BY E.GeneralID, E.Date, E.SeqNo");
        q.Rows.Params = params;
        q.Drivers = DriversOf(c, QStringLiteral("SELECT E.GeneralID") + where, params);
    }
    return q;
}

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
        if (IsGpsLoggerData(header)) {
            if (SearchLoggerTrip(db, header, settings, events, why))
                return true;
        } else {
            DbReader r = db.query(QStringLiteral("SELECT Date, EventNo, Latitude, Longitude, CurrentDist, OperationID"
                                                 " FROM EventLog WITH (READPAST) WHERE GeneralID=?"
                                                 " AND (EventNo = 65 OR EventNo = 66) AND REC_DelFlag=0 ORDER BY SeqNo"),
                                  {generalId});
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
            why = r.error();
        }
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    events.assign(1, EventData());
    if (error)
        *error = why;
    return false;
}

ReadResult ReadAccDecData(const AccDecQuery& query, clsAlarmLong* progMax, clsAlarmLong* progValue,
                          std::vector<AccDecMapEvent>& points)
{
    points.assign(1, AccDecMapEvent());
    QCoreApplication::processEvents();
    DbConnection& db = TheDb();
    QString why;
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

        Report(progMax, qint32(std::min<qsizetype>(rows.size(), std::numeric_limits<qint32>::max())));
        const PreferenceConfig settings = TheConfig().PreferenceConfig;
        const TripNames none;
        EventDataArray events;
        for (const QVariantList& row : std::as_const(rows)) {
            const qint32 id = ToLong(row.value(0));
            const auto n = names.constFind(id);
            const TripNames& tripNames = n == names.cend() ? none : *n;
            if (query.TimeReading) {
                if (!ReadTripAccDec(db, id, ToLong(row.value(1)), ToLong(row.value(2)), settings, events, &why))
                    return failed();
                // A trip the search finds nothing in gives no point.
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
            Report(progValue, 1);
            if (Cancelled(progValue))
                return cancelled();
        }
        QCoreApplication::processEvents();
        if (Cancelled(progValue))
            return cancelled();
        return ReadResult::Ok;
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        return failed();
    }
}

int MapAddressMode()
{
    if (QWidget* map = RouteMapWindow()) {
        // The open map's address display, as the main window's map menu marks it.
        if (MainScreenInterface* main = TheMainScreen()) {
            if (QWidget* window = main->Window()) {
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
    AccDecMapEvents().assign(1, AccDecMapEvent());
    std::vector<AccDecMapEvent> points;
    if (ReadAccDecData(BuildAccDecQuery(condition), progMax, progValue, points) != ReadResult::Ok) {
        config.AccDecMapMode = false;
        return false;
    }
    AccDecMapEvents() = std::move(points);

    // Only now, with the points read, does the main window give up its trip.
    const int addressMode = MapAddressMode();
    MainScreenInterface* main = TheMainScreen();
    if (main)
        main->Clear();
    ClearOpData(TheTrip());

    if (QWidget* map = RouteMapWindow()) {
        if (RouteMapInterface* routeMap = AsRouteMap(map))
            routeMap->SetNonFadeFlg(true);
        WindowRegistry::Unregister(RouteMapFormName());
        map->close();
        map->deleteLater();
        QCoreApplication::processEvents();
    }
    config.AccDecMapMode = true;
    if (closeDialog)
        closeDialog();
    if (main)
        main->menGPS_Click(addressMode);
    return true;
}

} // namespace AccDecMap
