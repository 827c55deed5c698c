// Counters judged against what the vehicle could do, and gaps while it moves, through the real
// import server over TCP with the rows read back: a fuel value no engine burns is damage of its
// record (the trip's fuel is that of the twin without it, never the largest value seen), a fuel
// counter counts on through its top bit, a stuck distance counter loses no distance, a few
// missing one-second records while the vehicle moves are covered as one or two are (across
// midnight too), and a gap whose counters moved otherwise is unknown and told.
#include "core/DbConnection.h"
#include "fixtures/CardGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Edits the fuel counter of the samples from..to.
void EditFuel(const cardgen::Written& w, size_t from, size_t to, const std::function<uint32_t(uint32_t, size_t)>& edit)
{
    ChartPlace p;
    QByteArray b;
    for (size_t i = from; i <= to; ++i) {
        if (i == from || w.Samples[i].Time.date() != w.Samples[i - 1].Time.date()) {
            if (i > from)
                WriteBytes(p.File, b);
            p = PlaceOf(w, i);
            b = ReadBytes(p.File);
        } else {
            ++p.Record;
        }
        char* at = b.data() + qsizetype(p.Record) * p.Size + (w.DataKind == 0 ? 8 : 4);
        qToLittleEndian<uint32_t>(edit(qFromLittleEndian<uint32_t>(at), i), at);
    }
    if (!p.File.isEmpty())
        WriteBytes(p.File, b);
}

class ImportCardCountersTest : public KvxImportFixture {
protected:
    // The figures a damaged card must share with its twin.
    struct Figures {
        QStringList General;
        double PageFuel = 0;          // the day pages' fuel summed
        double LeastPageFuel = 0;     // the smallest day page's fuel
        std::vector<QByteArray> Speed;
        int AccelerationEvents = 0;   // 40 and 41
        bool operator==(const Figures&) const = default;
        friend void PrintTo(const Figures& f, std::ostream* os)
        {
            *os << f.General.join(u' ').toStdString() << " pages " << f.PageFuel << " least " << f.LeastPageFuel
                << " events " << f.AccelerationEvents << " speeds";
            for (const QByteArray& s : f.Speed)
                *os << ' ' << qHash(s);
        }
    };
    Figures Read(int id)
    {
        Figures f;
        DbReader g = db.query(QStringLiteral("SELECT Distance, AccFlow, Mileage, LowAccFlow, DrvTime, MaxSpeed, Dist0, Dist20, "
                                             "Dist40, Dist60, Dist80, Waiting, IdlingTime, AccFlowWhileIdle FROM General WHERE ID=?"),
                              {id});
        EXPECT_TRUE(g.next());
        for (int c = 0; c < g.columnCount(); ++c)
            f.General << g.value(c).toString();
        DbReader s = db.query(QStringLiteral("SELECT COALESCE(SUM(AccFlow), 0), COALESCE(MIN(AccFlow), 0) FROM OpDataSub "
                                             "WHERE GeneralID=?"),
                              {id});
        EXPECT_TRUE(s.next());
        f.PageFuel = s.value(0).toDouble();
        f.LeastPageFuel = s.value(1).toDouble();
        DbReader p = db.query(QStringLiteral("SELECT Speed FROM OpData WHERE GeneralID=? ORDER BY Page"), {id});
        while (p.next())
            f.Speed.push_back(p.value(0).toByteArray());
        f.AccelerationEvents = int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo IN (40, 41)"),
                                             {id})
                                       .toLongLong());
        return f;
    }

    // Writes the script's card, edits it and imports it; the figures and what was told.
    Figures Import(QTcpSocket& client, const QString& work, const cardgen::Script& script,
                   const std::function<void(const cardgen::Written&)>& edit, QStringList& told)
    {
        const int id = ImportEditedCard(client, work, script, edit, told);
        return id ? Read(id) : Figures{};
    }
};

} // namespace

// A fuel value no engine burns over its second (1,000 L more, a flipped top bit, the largest
// value) is damage of its record: skipped and told, and the trip, its pages and its general-road
// fuel are those of the twin card without the record. The trip's fuel is never the largest value.
TEST_F(ImportCardCountersTest, AFuelValueNoEngineBurnsIsDamageOfItsRecord)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    struct Case {
        const char* what;
        int kind;
        std::function<uint32_t(uint32_t, size_t)> edit;
    } cases[] = {
        {"kind 1, 1,000 L more", 1, [](uint32_t v, size_t) { return v + 1000000; }},
        {"kind 0, 1,000 L more", 0, [](uint32_t v, size_t) { return v + 1000000; }},
        {"kind 1, bit 30 flipped", 1, [](uint32_t v, size_t) { return v ^ 0x40000000u; }},
        {"kind 0, bit 30 flipped", 0, [](uint32_t v, size_t) { return v ^ 0x40000000u; }},
        {"kind 1, 0x7FFFFFFF", 1, [](uint32_t, size_t) { return 0x7FFFFFFFu; }},
        {"kind 0, 0x7FFFFFFF", 0, [](uint32_t, size_t) { return 0x7FFFFFFFu; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cardgen::Script script = DriveHours(c.kind, cardgen::Wall(2024, 6, 1, 8), 3);
        constexpr size_t kAt = 5000;   // 09:23:20, driving at 70 km/h
        QStringList told, twinTold;
        const Figures damaged = Import(client, work, script, [&](const cardgen::Written& w) { EditFuel(w, kAt, kAt, c.edit); }, told);
        const Figures twin = Import(client, work, script, [&](const cardgen::Written& w) { RemoveSamples(w, kAt, kAt); }, twinTold);
        ASSERT_FALSE(damaged.General.isEmpty());
        EXPECT_EQ(damaged, twin);
        EXPECT_TRUE(twinTold.isEmpty()) << twinTold.join(u'\n').toStdString();
        const QString file = c.kind == 0 ? QStringLiteral("chart/Data1.dat") : QStringLiteral("chart/Data01.dat");
        EXPECT_EQ(told, QStringList{file + QStringLiteral("にエンジンが消費できる量を超えた燃料の記録が1件あります"
                                                          "（最初は 2024/06/01 09:23:20 の記録）。"
                                                          "壊れた記録として登録せず、その秒は記録がないものとして登録します")});
        // Every figure of fuel agrees: the trip's, its pages' and its general roads'.
        const double fuel = damaged.General.value(1).toDouble();
        EXPECT_GT(fuel, 5.0);
        EXPECT_LT(fuel, 40.0);
        EXPECT_NEAR(damaged.General.value(3).toDouble(), fuel, 0.002);
        EXPECT_NEAR(damaged.PageFuel, fuel, 0.002);
    }
}

// Five records in a row whose fuel values agree with nothing: their seconds, while the vehicle
// moves, are covered by the next record as a missing stretch is; none of them is standing.
TEST_F(ImportCardCountersTest, RecordsSkippedAsDamagedAreNoStanding)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const cardgen::Script script = DriveHours(kind, cardgen::Wall(2024, 6, 1, 8), 3);
        QStringList told, uncutTold;
        const Figures uncut = Import(client, work, script, [](const cardgen::Written&) {}, uncutTold);
        const Figures damaged = Import(
            client, work, script,
            [](const cardgen::Written& w) {
                EditFuel(w, 5000, 5004, [](uint32_t, size_t i) { return i % 2 ? 0x7FFFFFFFu : 0x40000000u; });
            },
            told);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QStringLiteral("燃料の記録が5件"))) << told[0].toStdString();
        // Driving, standing, distance and fuel as on the intact card.
        EXPECT_EQ(damaged, uncut);
    }
}

// A fuel counter that passes its top bit (read as a 31-bit counter wrapping to 0, or a 32-bit
// one reading negative) counts on: the trip's fuel and every page's are those of the same card
// counting from 0, and no page burns a negative amount.
TEST_F(ImportCardCountersTest, AFuelCounterCountsOnThroughItsTopBit)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    // Two days, so that a page boundary lies after the top bit.
    const cardgen::Script script = DriveHours(1, cardgen::Wall(2024, 6, 1, 20), 8);
    const auto shifted = [](uint32_t mask) {
        return [mask](const cardgen::Written& w) {
            EditFuel(w, 0, w.Samples.size() - 1, [mask](uint32_t v, size_t) { return (v + 0x7FFFFFFFu - 20000) & mask; });
        };
    };
    QStringList told;
    const Figures origin = Import(client, work, script, [](const cardgen::Written&) {}, told);
    ASSERT_GT(origin.General.value(1).toDouble(), 25.0);
    for (uint32_t mask : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
        SCOPED_TRACE(mask);
        const Figures wrapped = Import(client, work, script, shifted(mask), told);
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
        EXPECT_EQ(wrapped, origin);
        EXPECT_GE(wrapped.LeastPageFuel, 0.0);
    }
}

// A distance counter stuck at 0x8000 (20 ten-second records of kind 1, 200 one-second records of
// kind 0) while the vehicle drives on loses no distance: the trip's distance is the intact card's.
TEST_F(ImportCardCountersTest, AStuckDistanceCounterLosesNoDistance)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto stick = [&work](const QString& name, int size, int offset, int from, int count) {
        return [=](const cardgen::Written&) {
            QByteArray b = ReadBytes(work + u'/' + name);
            for (int r = from; r < from + count; ++r)
                b.replace(qsizetype(r) * size + offset, 2, QByteArray("\x00\x80", 2));
            WriteBytes(work + u'/' + name, b);
        };
    };
    struct Case {
        const char* what;
        int kind;
        std::function<void(const cardgen::Written&)> damage;
        QString told;
    } cases[] = {
        // 08:41:40 to 08:44:50 and 08:38:40 to 08:42:00: driving at 70 km/h.
        {"kind 1, 20 ten-second records", 1, stick(QStringLiteral("chart/Data10_01.dat"), 16, 0, 250, 20),
         QStringLiteral("chart/Data10_01.datに速度の記録と合わない走行距離の記録が20件あります（最初は 2024/06/01 08:41:40 の記録）")},
        {"kind 0, 200 one-second records", 0, stick(QStringLiteral("chart/Data1.dat"), 20, 2, 2320, 200),
         QStringLiteral("chart/Data1.datに速度の記録と合わない走行距離の記録が200件あります（最初は 2024/06/01 08:38:40 の記録）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cardgen::Script script = DriveHours(c.kind, cardgen::Wall(2024, 6, 1, 8), 3);
        QStringList told, uncutTold;
        const Figures uncut = Import(client, work, script, [](const cardgen::Written&) {}, uncutTold);
        const Figures damaged = Import(client, work, script, c.damage, told);
        ASSERT_FALSE(damaged.General.isEmpty());
        EXPECT_TRUE(told.join(u'\n').contains(c.told)) << told.join(u'\n').toStdString();
        EXPECT_NEAR(damaged.General[0].toDouble(), uncut.General[0].toDouble(), 0.101);
        // Everything but the distance and the economy comes from the speeds and the fuel, untouched.
        const auto others = [](QStringList g) {
            g.removeAt(2);
            g.removeAt(0);
            return g;
        };
        EXPECT_EQ(others(damaged.General), others(uncut.General));
        EXPECT_EQ(damaged.Speed, uncut.Speed);
    }
}

// Gaps of 3 to 10 missing one-second records while the vehicle drives at 60 km/h are covered as
// a gap of one or two is: the speeds carried over, the distance and the bands those of the intact
// card, nothing told, no second standing. The same gap whose distance counter moved otherwise
// than the speeds is unknown, told, and neither driving nor standing.
TEST_F(ImportCardCountersTest, GapsWhileMovingAreCovered)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const cardgen::Script script = Steady(kind, cardgen::Wall(2024, 6, 1, 8), 120, 60);
        QStringList told, uncutTold;
        const Figures uncut = Import(client, work, script, [](const cardgen::Written&) {}, uncutTold);
        const Figures gaps = Import(
            client, work, script,
            [](const cardgen::Written& w) {
                // From the last gap back, so that the earlier records keep their places.
                for (int k = 29; k >= 0; --k) {
                    const size_t at = 600 + size_t(k) * 200 + size_t(k % 8);
                    RemoveSamples(w, at, at + 2 + size_t(k % 2) + (k == 7 ? 6 : 0));
                }
            },
            told);
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
        EXPECT_EQ(gaps, uncut);
    }

    // Kind 0: five records missing, the counter after them 1 km further than 60 km/h drives.
    const cardgen::Script script = Steady(0, cardgen::Wall(2024, 6, 1, 8), 120, 60);
    QStringList told, uncutTold;
    const Figures uncut = Import(client, work, script, [](const cardgen::Written&) {}, uncutTold);
    const Figures jumped = Import(
        client, work, script,
        [](const cardgen::Written& w) {
            const ChartPlace p = PlaceOf(w, 0);
            QByteArray b = ReadBytes(p.File);
            for (size_t r = 3006; r < w.Samples.size(); ++r) {
                char* at = b.data() + qsizetype(r) * 20 + 2;
                qToLittleEndian<uint16_t>(uint16_t(qFromLittleEndian<uint16_t>(at) + 10), at);
            }
            WriteBytes(p.File, b);
            RemoveSamples(w, 3001, 3005);
        },
        told);
    EXPECT_EQ(told, QStringList{QStringLiteral("chart/Data1.datに走行中に記録が途切れ、前後の距離や燃料の記録が速度と合わない所が"
                                               "1か所あります（最初は 2024/06/01 08:50:06 の記録の前）。"
                                               "その間は記録がないものとして登録します")});
    ASSERT_FALSE(jumped.General.isEmpty());
    // The five seconds are neither driving nor standing, and nothing is counted over them.
    const auto seconds = [](const QString& hms) {
        const QStringList f = hms.split(u':');
        return f.size() == 3 ? f[0].toInt() * 3600 + f[1].toInt() * 60 + f[2].toInt() : -1;
    };
    EXPECT_EQ(seconds(jumped.General.value(4)), seconds(uncut.General.value(4)) - 5);
    EXPECT_EQ(jumped.General.value(11), uncut.General.value(11));
    EXPECT_LE(jumped.General.value(0).toDouble(), uncut.General.value(0).toDouble());
    EXPECT_GE(jumped.General.value(0).toDouble(), uncut.General.value(0).toDouble() - 0.2);
}

// A gap of two seconds at 23:59:58 is covered as one at 23:30 is: no speed of 0 on the page's
// last second, no acceleration events at the pages' edges, the figures of the intact card.
TEST_F(ImportCardCountersTest, AGapAtMidnightIsCoveredAsAnyOther)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    for (int kind : {0, 1}) {
        for (int missing : {2, 6}) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2 seconds").arg(kind).arg(missing).toStdString());
            const cardgen::Script script = Steady(kind, cardgen::Wall(2024, 6, 1, 23), 90, 60);
            const auto gapAt = [&](const QDateTime& t) {
                return [=](const cardgen::Written& w) {
                    const size_t at = SampleAt(w, t);
                    RemoveSamples(w, at, at + size_t(missing) - 1);
                };
            };
            QStringList told, uncutTold, halfPastTold;
            // The fuel burnt over the gap is known only at the record after it: across midnight
            // it falls on the next page, the trip's fuel unchanged.
            const auto import = [&](const std::function<void(const cardgen::Written&)>& edit, QStringList& what) {
                Figures f = Import(client, work, script, edit, what);
                f.LeastPageFuel = 0;
                return f;
            };
            const Figures uncut = import([](const cardgen::Written&) {}, uncutTold);
            const Figures halfPast = import(gapAt(cardgen::Wall(2024, 6, 1, 23, 30)), halfPastTold);
            const Figures midnight = import(gapAt(cardgen::Wall(2024, 6, 1, 23, 59, 60 - missing)), told);
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            EXPECT_EQ(halfPast, uncut);
            EXPECT_EQ(midnight, uncut);
            ASSERT_EQ(midnight.Speed.size(), 2u);
            EXPECT_EQ(uint8_t(midnight.Speed[0].back()), 60);
        }
    }
}

// A fuel counter stuck at its limit (0x7FFFFFFF, -2^31, all bits set) costs only its records,
// wherever the run lies: while driving, idling at the card's end, or as a morning's first records
// after a night with the recorder off (the night stays standing). Bit 6 flipped on 16 records,
// two of them in a row and some next to a stop or a pause, costs only those records too. A card
// whose sound counter runs up to its top and stands there while the engine idles is intact:
// nothing is told and its fuel is that of the same card counting from 0.
TEST_F(ImportCardCountersTest, FuelAtTheCounterLimitOrWithABitFlippedCostsOnlyItsRecords)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto day = [](int kind, int startFuel) {
        cardgen::Script s;
        s.DataKind = kind;
        s.Start = cardgen::Wall(2024, 6, 1, 8);
        s.StartFuel = startFuel;
        s.stop(60).drive(60, 0, 60).drive(1200, 60, 60).drive(60, 60, 0).stop(30).gap(600);
        s.drive(60, 0, 50).drive(1200, 50, 50).drive(60, 50, 0).park(30).gap(600).drive(1800, 70, 70).stop(60);
        return s;
    };
    // A night with the recorder off between two mornings' drives.
    const auto night = [](int kind, int startFuel) {
        cardgen::Script s;
        s.DataKind = kind;
        s.Start = cardgen::Wall(2024, 6, 1, 17);
        s.StartFuel = startFuel;
        s.stop(60).drive(1800, 0, 60).drive(60, 60, 0).park(60).gap(14 * 3600);
        s.stop(30).drive(1800, 0, 60).drive(60, 60, 0).stop(60);
        return s;
    };
    // A card whose counter comes within 400 mL of its top idling before the first pause.
    const auto toTop = [&](int kind) {
        cardgen::Script s = day(kind, 0);
        s.StartFuel = int(0x7FFFFFFF - uint32_t(cardgen::Simulate(s).Samples[1399].Fuel) - 400);
        return s;
    };
    const auto set = [](size_t from, size_t count, uint32_t value) {
        return [=](const cardgen::Written& w) { EditFuel(w, from, from + count - 1, [=](uint32_t, size_t) { return value; }); };
    };
    const auto flipBit6 = [](const cardgen::Written& w) {
        // Two in a row, some at a stop's last seconds, one at the second second after a pause.
        for (size_t at : {5u, 100u, 333u, 700u, 1000u, 1379u, 1408u, 1409u, 1411u, 1500u, 1800u, 2669u, 2670u, 2699u, 3300u, 3900u})
            EditFuel(w, at, at, [](uint32_t v, size_t) { return v ^ 0x40u; });
    };
    const auto none = [](const cardgen::Written&) {};
    struct Case {
        const char* what;
        cardgen::Script script;
        std::function<void(const cardgen::Written&)> edit;
        int damaged;   // records whose fuel is damaged (0: the card is intact)
    } cases[] = {
        {"kind 0, intact, the counter starting at its top while idling", day(0, 0x7FFFFFFF), none, 0},
        {"kind 1, intact, the counter starting at its top while idling", day(1, 0x7FFFFFFF), none, 0},
        {"kind 0, bit 6 flipped on 16 records", day(0, 1000000), flipBit6, 16},
        {"kind 1, 124 records at 0x7FFFFFFF while driving", day(1, 1000000), set(500, 124, 0x7FFFFFFFu), 124},
        {"kind 0, 124 records at -2^31 while driving", day(0, 1000000), set(500, 124, 0x80000000u), 124},
        {"kind 0, the last 10 records before a pause at 0x7FFFFFFF, idling", toTop(0), nullptr, 10},
        {"kind 1, the last 10 records before a pause at 0x7FFFFFFF, idling", toTop(1), nullptr, 10},
        {"kind 0, a morning's first 100 records at -1", night(0, 0x7FFFFFFF), nullptr, 100},
        {"kind 1, a morning's first 100 records at -1", night(1, 0x7FFFFFFF), nullptr, 100},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cardgen::Written sim = cardgen::Simulate(c.script);
        if (!c.edit && c.damaged == 10)
            c.edit = set(1400, 10, 0x7FFFFFFFu);
        if (!c.edit) {
            // The first record after the night.
            size_t first = 1;
            while (sim.Samples[first].Time.toSecsSinceEpoch() - sim.Samples[first - 1].Time.toSecsSinceEpoch() < 3600)
                ++first;
            c.edit = set(first, 100, 0xFFFFFFFFu);
        }
        // The same card counting from 0, intact.
        cardgen::Script origin = c.script;
        origin.StartFuel = 0;
        QStringList told, originTold;
        const Figures intact = Import(client, work, origin, none, originTold);
        const Figures damaged = Import(client, work, c.script, c.edit, told);
        ASSERT_FALSE(damaged.General.isEmpty());
        EXPECT_TRUE(originTold.isEmpty()) << originTold.join(u'\n').toStdString();
        if (c.damaged == 0) {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            EXPECT_EQ(damaged, intact);
            continue;
        }
        // Told as damaged fuel, and nothing else.
        ASSERT_FALSE(told.isEmpty());
        for (const QString& t : told)
            EXPECT_TRUE(t.contains(QStringLiteral("燃料の記録が"))) << t.toStdString();
        // The fuel, less at most what the damaged records' seconds burnt (under 3 mL each).
        const double fuel = damaged.General.value(1).toDouble(), whole = intact.General.value(1).toDouble();
        EXPECT_LE(fuel, whole + 0.002);
        EXPECT_GE(fuel, whole - 0.003 * c.damaged - 0.002);
        // Standing, less at most the damaged records' seconds: the night stays standing.
        EXPECT_LE(std::abs(damaged.General.value(11).toInt() - intact.General.value(11).toInt()), c.damaged);
    }
}
