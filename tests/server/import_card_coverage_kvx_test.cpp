// What each channel of a card covers, through the real import server over TCP with the rows
// read back: the recorder switched off on a sound card is standing with the engine off (work
// times are wall time between their events, standing time is the span less the driving), and a
// hole (a file cut, missing, or records absent) is unknown in its own channel alone: no fuel or
// distance crosses it, the event file's hole ends only the event states, and a record after a
// hole covers no second before it.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/DemoData.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "RegisteredTrip.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The figures of one registered trip that the coverage decides.
struct Figures {
    int Id = 0;
    QDateTime Start, End;
    qint64 DrvTime = 0, Waiting = 0, IdlingTime = 0;
    double Idling = 0, Distance = 0, AccFlow = 0, Mileage = 0, EmptyLoadDist = 0, LowAccFlow = 0;
    // DriversTime of driver 201.
    qint64 Total = 0, Work = 0, Drive = 0, Operate = 0, Cargo = 0, Ferry = 0, Recess = 0, Others = 0, Maint = 0;
    std::vector<double> PageFuel;
    std::vector<QByteArray> PageSpeed;
    std::vector<QDateTime> PageStart;
    double SpeedKm = 0;   // what the registered speeds drive
};

Figures Read(DbConnection& db, int id)
{
    Figures f;
    f.Id = id;
    DbReader g = db.query(QStringLiteral("SELECT StartTime, EndTime, DrvTime, Waiting, IdlingTime, Idling, Distance, AccFlow, "
                                         "Mileage, EmptyLoadDist, LowAccFlow FROM General WHERE ID=?"),
                          {id});
    if (!g.next())
        return f;
    f.Start = RegisteredTrip::Wall(g.value(0));
    f.End = RegisteredTrip::Wall(g.value(1));
    f.DrvTime = RegisteredTrip::Hms(g.value(2));
    f.Waiting = RegisteredTrip::Hms(g.value(3));
    f.IdlingTime = RegisteredTrip::Hms(g.value(4));
    f.Idling = NzNumber(g.value(5));
    f.Distance = NzNumber(g.value(6));
    f.AccFlow = NzNumber(g.value(7));
    f.Mileage = NzNumber(g.value(8));
    f.EmptyLoadDist = NzNumber(g.value(9));
    f.LowAccFlow = NzNumber(g.value(10));
    DbReader d = db.query(QStringLiteral("SELECT TotalOpTime, WorkTime, DriveTime, OperateTime, WaitingTime, FerryTime, "
                                         "RecessTime, OthersTime, MaintTime FROM DriversTime WHERE GeneralID=? AND DriverID=201"),
                          {id});
    if (d.next()) {
        qint64* fields[] = {&f.Total, &f.Work, &f.Drive, &f.Operate, &f.Cargo, &f.Ferry, &f.Recess, &f.Others, &f.Maint};
        for (int k = 0; k < 9; ++k)
            *fields[k] = d.value(k).toLongLong();
    }
    DbReader p = db.query(QStringLiteral("SELECT o.RecStart, o.Speed, s.AccFlow FROM OpData o JOIN OpDataSub s ON "
                                         "s.GeneralID=o.GeneralID AND s.Page=o.Page WHERE o.GeneralID=? ORDER BY o.Page"),
                          {id});
    while (p.next()) {
        f.PageStart.push_back(RegisteredTrip::Wall(p.value(0)));
        f.PageSpeed.push_back(p.value(1).toByteArray());
        f.PageFuel.push_back(NzNumber(p.value(2)));
        for (const char v : f.PageSpeed.back())
            f.SpeedKm += uint8_t(v) / 3600.0;
    }
    return f;
}

// The fuel the Parts count from the kept records: what the counter moved between records at
// most 3 seconds apart (nothing over the recorder off or a hole, nothing before the first
// record), in litres, for the trip and for each page (by the later record's day).
struct Burnt {
    double Trip = 0;
    std::vector<double> Pages;
};
Burnt FuelOf(const cardgen::Written& w, const std::function<bool(const cardgen::Sample&)>& kept)
{
    Burnt b;
    b.Pages.assign(size_t(w.Pages), 0);
    const cardgen::Sample* prev = nullptr;
    for (const cardgen::Sample& x : w.Samples) {
        if (!kept(x))
            continue;
        if (prev && prev->Time.secsTo(x.Time) <= 3) {
            const double l = (x.Fuel - prev->Fuel) / 1000.0;
            b.Trip += l;
            b.Pages[size_t(w.Start.date().daysTo(x.Time.date()))] += l;
        }
        prev = &x;
    }
    return b;
}

// Rewrites a chart file without its records dated from <= t < to.
void DropRecords(const QString& path, int size, int timeAt, const QDateTime& from, const QDateTime& to)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    f.close();
    QByteArray kept;
    for (qsizetype r = 0; r + size <= all.size(); r += size) {
        const auto* b = reinterpret_cast<const uint8_t*>(all.constData() + r + timeAt);
        const QDateTime t = cardgen::Wall(2000 + b[0], b[1], b[2], b[3], b[4], b[5]);
        if (t < from || t >= to)
            kept += all.mid(r, size);
    }
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kept);
}

// Drives and idles for a quarter of an hour, then stands `seconds` with the engine off and the
// events on and off around them, the recorder off from 5 minutes after the first to 5 minutes
// before the second.
void Activity(cardgen::Script& s, int on, int off, int seconds)
{
    s.drive(60, 0, 50).drive(600, 50, 50).drive(60, 50, 0).stop(900);
    s.event(on).park(300).gap(seconds - 600).park(300).event(off);
}

class ImportCardCoverageTest : public KvxImportFixture {
protected:
    std::optional<ImportServer> server;
    QTcpSocket client;
    QString work;

    void Start()
    {
        server.emplace(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        ASSERT_TRUE(server->start(client)) << server->log().toStdString();
        work = server->workFolder();
    }
    QString File(const char* name) const { return work + u'/' + QLatin1String(name); }

    // Writes the card, damages it, imports it; the registered figures, or none on failure.
    Figures Import(const cardgen::Script& script, const std::function<void(const cardgen::Written&)>& damage,
                   cardgen::Written* written = nullptr)
    {
        ClearTrips();
        const cardgen::Written w = cardgen::WriteCardFolder(script, work);
        if (written)
            *written = w;
        if (damage)
            damage(w);
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
            ADD_FAILURE() << (records.isEmpty() ? std::string("no reply") : records.back().join(u' ').toStdString());
            return {};
        }
        return Read(db, records.back().value(1).toInt());
    }
};

} // namespace

// Intact cards: the recorder switched off is standing with the engine off. Every work time is
// the wall time between its events, the stop time is the span less the driving, the idling rate
// divides by it, and fuel counts from the card's first fuel value.
TEST_F(ImportCardCoverageTest, RecorderOffIsStandingWithTheEngineOff)
{
    Start();
    // 08:00-16:55: waiting for cargo, loading, the lunch rest, a ferry and maintenance, each
    // with the engine off for most of it.
    cardgen::Script day;
    day.DataKind = 1;
    day.Start = cardgen::Wall(2024, 7, 1, 8);
    day.StartFuel = 500000;   // the fuel counter stands at 500 L when recording begins
    Activity(day, 9, 10, 1800);
    Activity(day, 13, 14, 1800);
    day.drive(60, 0, 50).drive(int(day.now().secsTo(cardgen::Wall(2024, 7, 1, 11, 59))), 50, 50).drive(60, 50, 0);
    day.event(7).park(300).gap(3000).park(300).event(8);   // 12:00-13:00, off 12:05-12:55
    Activity(day, 11, 12, 3600);
    Activity(day, 42, 43, 1800);
    day.drive(60, 0, 50).drive(int(day.now().secsTo(cardgen::Wall(2024, 7, 1, 16, 53))), 50, 50).drive(60, 50, 0).stop(60);

    // A night's rest 17:50-00:10, the recorder off 18:00-00:00, one-second records (kind 0).
    cardgen::Script night;
    night.DataKind = 0;
    night.Start = cardgen::Wall(2024, 7, 2, 15);
    night.drive(60, 0, 60).drive(int(night.now().secsTo(cardgen::Wall(2024, 7, 2, 17, 49))), 60, 60).drive(60, 60, 0);
    night.stop(900).event(7).park(600).gap(6 * 3600).park(600).event(8);
    night.drive(60, 0, 60).drive(1800, 60, 60).drive(60, 60, 0).stop(60);

    struct Case {
        const char* what;
        const cardgen::Script& script;
        qint64 recess, cargo, operate, ferry, maint;
    } const cases[] = {
        {"kind 1, a day of activities with the engine off", day, 3600, 1800, 1800, 3600, 1800},
        // The replay of the day closes a rest open at midnight at 23:59:59.
        {"kind 0, a night's rest with the recorder off", night, 22800 - 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cardgen::Written w;
        const Figures f = Import(c.script, {}, &w);
        ASSERT_NE(f.Id, 0);
        EXPECT_EQ(f.Recess, c.recess);
        EXPECT_EQ(f.Cargo, c.cargo);
        EXPECT_EQ(f.Operate, c.operate);
        EXPECT_EQ(f.Ferry, c.ferry);
        EXPECT_EQ(f.Maint, c.maint);
        EXPECT_EQ(f.Others, f.Total - f.Recess - f.Work - f.Ferry);
        // Standing time is the span less the driving; the idling rate divides by it.
        EXPECT_EQ(f.Waiting, f.Start.secsTo(f.End) - f.DrvTime);
        ASSERT_GT(f.Waiting, 0);
        EXPECT_NEAR(f.Idling, double(f.IdlingTime) / double(f.Waiting) * 100.0, 0.01);
        // Fuel from the card's first fuel value.
        const Burnt burnt = FuelOf(w, [](const cardgen::Sample&) { return true; });
        EXPECT_NEAR(f.AccFlow, burnt.Trip, 0.002);
        EXPECT_NEAR(f.Mileage, f.Distance / f.AccFlow, 0.001);
        ASSERT_EQ(f.PageFuel.size(), burnt.Pages.size());
        for (size_t k = 0; k < burnt.Pages.size(); ++k)
            EXPECT_NEAR(f.PageFuel[k], burnt.Pages[k], 0.002) << "page " << k + 1;
    }
    {
        // The demo's expressway day: its stop time holds its 200-second stretches with the
        // recorder off, its idling does not.
        SCOPED_TRACE("the demo's expressway card");
        const Figures f = Import(demo::DemoCards(QDate(2024, 7, 15))[0], {});
        EXPECT_EQ(f.Waiting, 3 * 3600 + 22 * 60 + 55);
        EXPECT_EQ(f.IdlingTime, 47 * 60 + 8);
    }
}

// A hole is unknown in its own channel only: each damaged card against the Parts' arithmetic on
// the records it keeps and against its uncut card.
TEST_F(ImportCardCoverageTest, AHoleIsUnknownInItsOwnChannelOnly)
{
    Start();
    const auto samplesOf = [](const cardgen::Written& w, int page) {
        std::vector<const cardgen::Sample*> out;
        for (const cardgen::Sample& x : w.Samples)
            if (w.Start.date().daysTo(x.Time.date()) + 1 == page)
                out.push_back(&x);
        return out;
    };
    // Through midnight at 70 km/h, the first record of the next day 2 s after midnight.
    cardgen::Script midnight;
    midnight.DataKind = 0;
    midnight.Start = cardgen::Wall(2024, 7, 10, 20);
    midnight.drive(60, 0, 70).drive(int(midnight.now().secsTo(cardgen::Wall(2024, 7, 11))), 70, 70).gap(2);
    midnight.drive(1800, 70, 70).drive(60, 70, 0).stop(60);

    struct Case {
        const char* what;
        cardgen::Script script;
        int page;   // the page the damage touches (0: none)
        std::function<void(const cardgen::Written&)> damage;
        std::function<bool(const cardgen::Sample&)> kept;   // the one-second records the card keeps
        bool speedsDrive = false;   // the distance is what the registered speeds drive
    } cases[] = {
        {"kind 1, 4 days, day 3 cut inside a record at 40 %", DriveHours(1, cardgen::Wall(2024, 7, 3, 20), 76), 3, {}, {}},
        {"kind 0, 4 days, no file of day 3", DriveHours(0, cardgen::Wall(2024, 7, 3, 20), 76), 3, {}, {}},
        {"kind 0, 4 days, day 3 cut on a record boundary", DriveHours(0, cardgen::Wall(2024, 7, 3, 20), 76), 3, {}, {}},
        {"kind 0, day 1 cut, the next day's first record 2 s after midnight", midnight, 1, {}, {}},
        {"kind 1, half an hour of 10-second records absent, the file not cut", DriveHours(1, cardgen::Wall(2024, 7, 5, 8), 4), 0,
         {}, {}, true},
        {"kind 1, 45 s without records while driving", DriveHours(1, cardgen::Wall(2024, 7, 6, 8), 3), 0, {}, {}, true},
        {"kind 0, 45 s without records while driving", DriveHours(0, cardgen::Wall(2024, 7, 6, 8), 3), 0, {}, {}, true},
    };
    // The damage of each case, on what the generator wrote.
    const auto cutAt = [&](const char* name, int page, int recordSize, double share, bool inside) {
        return [=, this](const cardgen::Written& w) {
            const qint64 n = qint64(double(samplesOf(w, page).size()) * share);
            Resize(File(name), n * recordSize + (inside ? 9 : 0));
        };
    };
    const auto keptBefore = [&](int page, double share) {
        return [=](const cardgen::Written& w) {
            const auto day = samplesOf(w, page);
            const size_t n = size_t(double(day.size()) * share);
            const QDateTime last = n > 0 ? day[n - 1]->Time : QDateTime();
            const QDate date = day.front()->Time.date();
            return std::function<bool(const cardgen::Sample&)>(
                [=](const cardgen::Sample& x) { return x.Time.date() != date || (last.isValid() && x.Time <= last); });
        };
    };
    std::function<std::function<bool(const cardgen::Sample&)>(const cardgen::Written&)> keep[std::size(cases)];
    cases[0].damage = cutAt("chart/Data03.dat", 3, 32, 0.4, true);
    keep[0] = keptBefore(3, 0.4);
    cases[1].damage = [this](const cardgen::Written&) { ASSERT_TRUE(QFile::remove(File("chart/Data3.dat"))); };
    keep[1] = keptBefore(3, 0);
    cases[2].damage = cutAt("chart/Data3.dat", 3, 20, 0.4, false);
    keep[2] = keptBefore(3, 0.4);
    cases[3].damage = cutAt("chart/Data1.dat", 1, 20, 0.5, false);
    keep[3] = keptBefore(1, 0.5);
    cases[4].damage = [this](const cardgen::Written&) {
        DropRecords(File("chart/Data10_01.dat"), 16, 10, cardgen::Wall(2024, 7, 5, 9), cardgen::Wall(2024, 7, 5, 9, 30));
    };
    for (size_t k : {size_t(5), size_t(6)}) {
        const bool ten = cases[k].script.DataKind == 1;
        cases[k].damage = [this, ten](const cardgen::Written&) {
            const QDateTime from = cardgen::Wall(2024, 7, 6, 9, 10), to = from.addSecs(45);
            if (ten) {
                DropRecords(File("chart/Data01.dat"), 32, 26, from, to);
                DropRecords(File("chart/Data10_01.dat"), 16, 10, from, to);
            } else {
                DropRecords(File("chart/Data1.dat"), 20, 14, from, to);
            }
        };
        keep[k] = [from = cardgen::Wall(2024, 7, 6, 9, 10)](const cardgen::Written&) {
            return std::function<bool(const cardgen::Sample&)>(
                [from](const cardgen::Sample& x) { return x.Time < from || x.Time >= from.addSecs(45); });
        };
    }
    keep[4] = [](const cardgen::Written&) { return std::function<bool(const cardgen::Sample&)>(); };

    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        cardgen::Written w;
        const Figures uncut = Import(c.script, {}, &w);
        const Figures cut = Import(c.script, c.damage);
        ASSERT_NE(cut.Id, 0);
        ASSERT_EQ(cut.PageFuel.size(), uncut.PageFuel.size());
        const std::function<bool(const cardgen::Sample&)> kept = keep[k](w);
        // Fuel never crosses a hole: the trip and every page burn what the kept records show.
        const Burnt burnt = FuelOf(w, kept ? kept : [](const cardgen::Sample&) { return true; });
        EXPECT_NEAR(cut.AccFlow, burnt.Trip, 0.002);
        EXPECT_NEAR(cut.LowAccFlow, burnt.Trip, 0.002);   // no expressway on these cards
        for (size_t p = 0; p < burnt.Pages.size(); ++p)
            EXPECT_NEAR(cut.PageFuel[p], burnt.Pages[p], 0.002) << "page " << p + 1;
        // The pages after the hole's keep the uncut card's fuel but for the one second across
        // midnight.
        for (size_t p = size_t(c.page); c.page && p < cut.PageFuel.size(); ++p)
            EXPECT_NEAR(cut.PageFuel[p], uncut.PageFuel[p], 0.005) << "page " << p + 1;
        if (c.speedsDrive) {
            EXPECT_NEAR(cut.Distance, cut.SpeedKm, 0.2);
        }
        // A record after a hole has its own second only: no speed where the card holds none.
        for (size_t p = 0; p < cut.PageSpeed.size(); ++p) {
            const QByteArray& speed = cut.PageSpeed[p];
            size_t i = 0;
            for (qsizetype s = 0; s < speed.size(); ++s) {
                const QDateTime t = cut.PageStart[p].addSecs(s);
                while (i < w.Samples.size() && w.Samples[i].Time < t)
                    ++i;
                const bool held = i < w.Samples.size() && w.Samples[i].Time == t && (!kept || kept(w.Samples[i]));
                if (!held && uint8_t(speed[s]) != 0)
                    ADD_FAILURE() << "a speed without a kept record at " << t.toString(Qt::ISODate).toStdString();
                if (!held && uint8_t(speed[s]) != 0)
                    break;
            }
        }
    }
}

// A hole in the event file ends only the event file's states: driving, derived from the sound
// speeds, still counts, and a load that is unknown is neither empty nor loaded.
TEST_F(ImportCardCoverageTest, AnEventFileHoleEndsOnlyItsStates)
{
    Start();
    const cardgen::Script script = DriveHours(1, cardgen::Wall(2024, 7, 8, 20), 40);
    const Figures uncut = Import(script, {});
    const Figures cut = Import(script, [this](const cardgen::Written& w) {
        // Cut in the middle of the first line dated on day 2.
        QFile f(File("events/event.dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        f.close();
        const QByteArray day2 = w.Start.date().addDays(1).toString(QStringLiteral("yyyy/MM/dd")).toLatin1();
        const qsizetype at = all.indexOf(day2);
        ASSERT_GT(at, 0);
        Resize(File("events/event.dat"), at + 5);
    });
    ASSERT_NE(cut.Id, 0);
    EXPECT_EQ(cut.Drive, uncut.Drive);
    EXPECT_GT(cut.Drive, 0);
    EXPECT_EQ(uncut.EmptyLoadDist, 0);
    EXPECT_EQ(cut.EmptyLoadDist, 0);
}
