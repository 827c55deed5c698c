#pragma once
// The rows of one trip that the import server registered, read back, and the figures those rows
// imply second by second, for the tests that import cards over TCP and check that every figure
// of the trip (speed bands and distances by road, rest and stop times, tolls and costs) is the
// one its registered rows give.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "server/readers/ServerTrip.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <vector>

struct RegisteredEvent {
    QDateTime Date;
    int EventNo = 0;
    int DriverID = 0;
    int PlaceID = 0;
    int OperationID = 0;
    bool operator==(const RegisteredEvent&) const = default;
};

struct RegisteredPage {
    int Page = 0;
    QDateTime Start;
    QByteArray Speed;
    int DrvTime = 0;
    int Waiting = 0;
    int IdlingTime = 0;
};

struct RegisteredTrip {
    int Id = 0;
    QDateTime Start;
    QDateTime End;
    qint64 DrvTime = 0;
    qint64 Waiting = 0;
    qint64 IdlingTime = 0;
    double Idling = 0;          // idling rate, %
    double LowDist = 0;
    double HighDist = 0;
    qint64 LowBands = 0;        // seconds of the ordinary-road speed bands
    qint64 HighBands = 0;       // seconds of the expressway speed bands
    qint64 Rest = 0;            // RecessTime of the first driver
    std::vector<RegisteredPage> Pages;
    std::vector<RegisteredEvent> Events;   // EventLog in SeqNo order
    qint64 RollCalls = 0;       // TenkoLog rows
    // Toll figures: the passages with a toll in EventLog, and every table that sums them.
    qint64 TollRows = 0;
    qint64 TollSum = 0;
    qint64 TruckCostSum = 0;
    qint64 HighwayCredit = 0;
    qint64 MonthCostSum = 0;    // TruckCostJisseki.Cost2 of the vehicle, every month
    qint64 GeneralCost2 = 0;

    static QDateTime Wall(const QVariant& v)
    {
        const QDateTime t = v.toDateTime();
        return WallTime(t.date(), t.time());
    }
    static qint64 Hms(const QVariant& v)
    {
        const QStringList p = NzText(v).split(u':');
        return p.value(0).toLongLong() * 3600 + p.value(1).toLongLong() * 60 + p.value(2).toLongLong();
    }
    static qint64 One(DbConnection& db, const QString& sql, const QVariantList& args)
    {
        DbReader r = db.query(sql, args);
        return r.next() ? qint64(NzNumber(r.value(0))) : -1;
    }

    static RegisteredTrip Read(DbConnection& db, int id)
    {
        RegisteredTrip t;
        t.Id = id;
        DbReader g = db.query(QStringLiteral("SELECT StartTime, EndTime, DrvTime, Waiting, IdlingTime, Idling, LowDist, "
                                             "HighDist FROM General WHERE ID=?"),
                              {id});
        if (!g.next())
            return t;
        t.Start = Wall(g.value(0));
        t.End = Wall(g.value(1));
        t.DrvTime = Hms(g.value(2));
        t.Waiting = Hms(g.value(3));
        t.IdlingTime = Hms(g.value(4));
        t.Idling = NzNumber(g.value(5));
        t.LowDist = NzNumber(g.value(6));
        t.HighDist = NzNumber(g.value(7));
        QStringList low, high;
        for (int k = 10; k <= 100; k += 10)
            low << QStringLiteral("Low%1").arg(k);
        for (int k = 10; k <= 140; k += 10)
            high << QStringLiteral("High%1").arg(k);
        t.LowBands = One(db, QStringLiteral("SELECT ") + low.join(u'+') +
                                 QStringLiteral("+Low100Over FROM CruisingSpeed WHERE GeneralID=?"), {id});
        t.HighBands = One(db, QStringLiteral("SELECT ") + high.join(u'+') +
                                  QStringLiteral("+High140Over FROM CruisingSpeed WHERE GeneralID=?"), {id});
        t.Rest = One(db, QStringLiteral("SELECT RecessTime FROM DriversTime WHERE GeneralID=? AND DriverID=201"), {id});
        DbReader p = db.query(QStringLiteral("SELECT o.Page, o.RecStart, o.Speed, s.DrvTime, s.Waiting, s.IdlingTime "
                                             "FROM OpData o JOIN OpDataSub s ON s.GeneralID=o.GeneralID AND s.Page=o.Page "
                                             "WHERE o.GeneralID=? ORDER BY o.Page"),
                              {id});
        while (p.next())
            t.Pages.push_back({p.value(0).toInt(), Wall(p.value(1)), p.value(2).toByteArray(), p.value(3).toInt(),
                               p.value(4).toInt(), p.value(5).toInt()});
        DbReader e = db.query(QStringLiteral("SELECT Date, EventNo, DriverID, PlaceID, OperationID FROM EventLog "
                                             "WHERE GeneralID=? ORDER BY SeqNo"),
                              {id});
        while (e.next())
            t.Events.push_back({Wall(e.value(0)), e.value(1).toInt(), e.value(2).toInt(), e.value(3).toInt(),
                                e.value(4).toInt()});
        t.RollCalls = One(db, QStringLiteral("SELECT COUNT(*) FROM TenkoLog WHERE GeneralID=?"), {id});
        for (const RegisteredEvent& ev : t.Events)
            if (ev.EventNo == 62 && ev.OperationID != 0) {
                ++t.TollRows;
                t.TollSum += ev.OperationID;
            }
        t.TruckCostSum = One(db, QStringLiteral("SELECT COALESCE(SUM(Kingaku), 0) FROM TruckCost WHERE GeneralID=?"), {id});
        t.HighwayCredit = One(db, QStringLiteral("SELECT HighwayCredit FROM TruckExpDetails WHERE ID=?"), {id});
        t.MonthCostSum = One(db, QStringLiteral("SELECT COALESCE(SUM(Cost2), 0) FROM TruckCostJisseki WHERE VehicleID=101"), {});
        t.GeneralCost2 = One(db, QStringLiteral("SELECT COALESCE(SUM(Cost2), 0) FROM GeneralCost WHERE GeneralID=?"), {id});
        return t;
    }

    // The registered events the recorder wrote (not those the statistics derive from the speeds).
    std::vector<RegisteredEvent> CardEvents() const
    {
        std::vector<RegisteredEvent> out;
        for (const RegisteredEvent& e : Events)
            if (e.EventNo != 40 && e.EventNo != 41 && e.EventNo != 73 && e.EventNo != 74)
                out.push_back(e);
        return out;
    }

    // Calls f(time, speed, state) for every registered second, with the state that the events
    // `on` and `off` set (on from the event's own second, as the recorder's state strips hold it).
    void EachSecond(int on, int off, const std::function<void(const QDateTime&, int, bool)>& f) const
    {
        std::vector<RegisteredEvent> changes;
        for (const RegisteredEvent& e : Events)
            if (e.EventNo == on || e.EventNo == off)
                changes.push_back(e);
        std::stable_sort(changes.begin(), changes.end(),
                         [](const RegisteredEvent& a, const RegisteredEvent& b) { return a.Date < b.Date; });
        size_t k = 0;
        bool state = false;
        for (const RegisteredPage& pg : Pages)
            for (qsizetype i = 0; i < pg.Speed.size(); ++i) {
                const QDateTime t = pg.Start.addSecs(i);
                while (k < changes.size() && changes[k].Date <= t)
                    state = changes[k++].EventNo == on;
                f(t, uint8_t(pg.Speed[i]), state);
            }
    }

    // The speed-band seconds (speeds of 3 km/h and more) and the km driven, on the expressway
    // (high) or off it, as the registered speeds and expressway events give them.
    qint64 BandSeconds(bool high) const
    {
        qint64 n = 0;
        EachSecond(24, 25, [&](const QDateTime&, int v, bool on) { n += v >= 3 && on == high; });
        return n;
    }
    double Km(bool high) const
    {
        double km = 0;
        EachSecond(24, 25, [&](const QDateTime&, int v, bool on) { km += on == high ? v / 3600.0 : 0; });
        return km;
    }
    // Seconds of rest (event 7 to event 8) that `recorded` says have a record.
    qint64 RestSeconds(const std::function<bool(const QDateTime&)>& recorded) const
    {
        qint64 n = 0;
        EachSecond(7, 8, [&](const QDateTime& t, int, bool on) { n += on && recorded(t); });
        return n;
    }
};
