// Speeds, engine speeds and fuel values judged like any counter, by the records on both sides of
// them, through the real import server over TCP with the rows read back: a damaged value costs
// its own record and nothing after it, at the trip's start and after the recorder off too, and a
// run of values that agree only because they sit at a limit is no counter moving. Each damaged
// card is compared with its twin without the damaged records.
#include "core/DbConnection.h"
#include "fixtures/CardGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Rewrites bytes of the samples from..to (one day): `edit` gets the record's bytes and the sample.
void EditRecords(const cardgen::Written& w, size_t from, size_t to, const std::function<void(char*, size_t)>& edit)
{
    const ChartPlace p = PlaceOf(w, from);
    QByteArray b = ReadBytes(p.File);
    for (size_t i = from; i <= to; ++i)
        edit(b.data() + qsizetype(p.Record + int(i - from)) * p.Size, i);
    WriteBytes(p.File, b);
}

// The figures a damaged card must share with its twin.
struct Figures {
    QStringList General;
    QStringList Cruising;
    QStringList Revs;
    QStringList Events;   // "number time"
    bool operator==(const Figures&) const = default;
    friend void PrintTo(const Figures& f, std::ostream* os)
    {
        *os << "general " << f.General.join(u' ').toStdString() << "\ncruising " << f.Cruising.join(u' ').toStdString()
            << "\nrevs " << f.Revs.join(u' ').toStdString() << "\nevents " << f.Events.join(u',').toStdString();
    }
};

QStringList Row(DbReader r)
{
    QStringList out;
    if (r.next())
        for (int c = 0; c < r.columnCount(); ++c)
            out << r.value(c).toString();
    return out;
}

class ImportCardValuesTest : public KvxImportFixture {
protected:
    Figures Read(int id)
    {
        Figures f;
        f.General = Row(db.query(QStringLiteral("SELECT Distance, AccFlow, LowAccFlow, Mileage, DrvTime, MaxSpeed, MaxRev, Waiting, "
                                                "IdlingTime, Dist0, Dist20, Dist40, Dist60, Dist80 FROM General WHERE ID=?"),
                                 {id}));
        f.Cruising = Row(db.query(QStringLiteral("SELECT * FROM CruisingSpeed WHERE GeneralID=?"), {id})).mid(1);
        f.Revs = Row(db.query(QStringLiteral("SELECT * FROM RevValue WHERE GeneralID=?"), {id})).mid(1);
        DbReader e = db.query(QStringLiteral("SELECT EventNo, Date FROM EventLog WHERE GeneralID=? ORDER BY Date, SeqNo"), {id});
        while (e.next())
            f.Events << e.value(0).toString() + u' ' + e.value(1).toDateTime().toString(Qt::ISODate);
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

// An evening drive, the recorder off over the night, a morning drive from 08:00:00.
cardgen::Script OverNight(int kind)
{
    cardgen::Script s = Steady(kind, cardgen::Wall(2024, 6, 3, 18), 30, 60);
    s.gap(int(s.now().secsTo(cardgen::Wall(2024, 6, 4, 8))));
    s.stop(60).drive(60, 0, 60).drive(1800, 60, 60).drive(60, 60, 0).stop(60);
    return s;
}

} // namespace

// A speed no vehicle reaches from the records around it costs its own record: the trip's
// figures (distance, fuel, driving, standing, the maximum, the bands, the events) are those of
// the twin card without the record, and the damage is told. The trip's first record and the
// first after a night with the recorder off are judged by the records after them; a spike that
// climbs in steps under 40 km/h is one; a moving record that reads 0 or 10 does not hold the
// minutes after it at that speed; a run of 255 is no reading, unknown and not driving.
TEST_F(ImportCardValuesTest, ADamagedSpeedCostsItsOwnRecord)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const QDateTime eight = cardgen::Wall(2024, 6, 3, 8);
    struct Case {
        const char* what;
        cardgen::Script script;
        QDateTime first;            // the first damaged record
        std::vector<int> speeds;    // the speeds written from it on
    } cases[] = {
        {"kind 0, the trip's first record 250", Steady(0, eight, 60, 60), eight, {250}},
        {"kind 1, the trip's first record 250", Steady(1, eight, 60, 60), eight, {250}},
        {"kind 0, the first record after the night 250", OverNight(0), cardgen::Wall(2024, 6, 4, 8), {250}},
        {"kind 1, the first record after the night 250", OverNight(1), cardgen::Wall(2024, 6, 4, 8), {250}},
        {"kind 0, 60 99 138 99 60", Steady(0, eight, 60, 60), cardgen::Wall(2024, 6, 3, 8, 20), {99, 138, 99}},
        {"kind 1, 60 99 138 99 60", Steady(1, eight, 60, 60), cardgen::Wall(2024, 6, 3, 8, 20), {99, 138, 99}},
        {"kind 0, a moving record reads 0", Steady(0, eight, 60, 60), cardgen::Wall(2024, 6, 3, 8, 21, 37), {0}},
        {"kind 0, a moving record reads 10", Steady(0, eight, 60, 60), cardgen::Wall(2024, 6, 3, 8, 21, 37), {10}},
        {"kind 1, 63 reads 20", Steady(1, eight, 60, 63), cardgen::Wall(2024, 6, 3, 8, 21, 37), {20}},
        {"kind 0, 86 records of 255", Steady(0, eight, 60, 60), cardgen::Wall(2024, 6, 3, 8, 30), std::vector<int>(86, 255)},
        {"kind 1, 86 records of 255", Steady(1, eight, 60, 60), cardgen::Wall(2024, 6, 3, 8, 30), std::vector<int>(86, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t from = 0;
        const auto range = [&](const cardgen::Written& w) {
            from = SampleAt(w, c.first);
            return from + c.speeds.size() - 1;
        };
        QStringList told, twinTold, intactTold;
        const Figures damaged = Import(client, work, c.script,
                                       [&](const cardgen::Written& w) {
                                           EditRecords(w, SampleAt(w, c.first), range(w),
                                                       [&](char* rec, size_t i) { rec[0] = char(c.speeds[i - from]); });
                                       },
                                       told);
        const Figures twin = Import(client, work, c.script,
                                    [&](const cardgen::Written& w) { RemoveSamples(w, SampleAt(w, c.first), range(w)); }, twinTold);
        const Figures intact = Import(client, work, c.script, [](const cardgen::Written&) {}, intactTold);
        ASSERT_FALSE(damaged.General.isEmpty());
        // The damaged record's second is unknown; the twin's, after the night, the recorder off:
        // standing there is the twin's less that second.
        Figures same = damaged;
        if (c.first.date() != c.script.Start.date()) {
            EXPECT_EQ(QTime(0, 0).secsTo(QTime::fromString(damaged.General.value(7), QStringLiteral("hh:mm:ss"))) + 1,
                      QTime(0, 0).secsTo(QTime::fromString(twin.General.value(7), QStringLiteral("hh:mm:ss"))));
            same.General[7] = twin.General.value(7);
        }
        EXPECT_EQ(same, twin);
        // The maximum is the intact card's; so are the events where the next record covers the
        // damaged ones (a run of unknown seconds ends the driving period, as the twin's gap does).
        EXPECT_EQ(damaged.General.value(5), intact.General.value(5));
        if (c.speeds.size() <= 3) {
            EXPECT_EQ(damaged.Events, intact.Events);
        }
        const QString file = c.script.DataKind == 0 ? QStringLiteral("chart/Data1.dat") : QStringLiteral("chart/Data01.dat");
        const QString page2 = c.script.DataKind == 0 ? QStringLiteral("chart/Data2.dat") : QStringLiteral("chart/Data02.dat");
        EXPECT_EQ(told, QStringList{(c.first.date() == c.script.Start.date() ? file : page2) +
                                    QStringLiteral("に前後の記録から車両が出せない速度の記録が%1件あります（最初は %2 の記録）。"
                                                   "壊れた記録として登録せず、その秒は記録がないものとして登録します")
                                        .arg(c.speeds.size())
                                        .arg(c.first.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))});
        EXPECT_TRUE(intactTold.isEmpty()) << intactTold.join(u'\n').toStdString();
    }
}

// A run of fuel values stuck at the counter's limit (0x7FFFFFFF, or -2^31 read as 32 bits) agrees
// with itself only because it sits there: it is no counter moving; the trip burns what the
// intact card burns (the counter after the run tells it), and the records are told.
TEST_F(ImportCardValuesTest, FuelValuesStuckAtALimitAreNoCounterMoving)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    struct Case {
        const char* what;
        int kind;
        int count;
        std::function<uint32_t(uint32_t)> edit;
    } cases[] = {
        {"kind 1, 124 records at 0x7FFFFFFF", 1, 124, [](uint32_t) { return 0x7FFFFFFFu; }},
        {"kind 0, 124 records at 0x7FFFFFFF", 0, 124, [](uint32_t) { return 0x7FFFFFFFu; }},
        {"kind 0, 124 records at -2^31", 0, 124, [](uint32_t) { return 0x80000000u; }},
        {"kind 1, 124 records at -2^31", 1, 124, [](uint32_t) { return 0x80000000u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cardgen::Script script = DriveHours(c.kind, cardgen::Wall(2024, 6, 1, 8), 3);
        constexpr size_t kAt = 5000;   // 09:23:20, driving at 70 km/h
        const int offset = c.kind == 0 ? 8 : 4;
        QStringList told, twinTold;
        const Figures damaged = Import(client, work, script,
                                       [&](const cardgen::Written& w) {
                                           EditRecords(w, kAt, kAt + size_t(c.count) - 1, [&](char* rec, size_t) {
                                               qToLittleEndian<uint32_t>(c.edit(qFromLittleEndian<uint32_t>(rec + offset)), rec + offset);
                                           });
                                       },
                                       told);
        const Figures intact = Import(client, work, script, [](const cardgen::Written&) {}, twinTold);
        ASSERT_FALSE(damaged.General.isEmpty());
        // The records keep their sound speeds and the fuel is carried over their damaged values
        // to the counter after them: the fuel figures (AccFlow, LowAccFlow) are the intact card's.
        EXPECT_EQ(damaged.General.mid(1, 2), intact.General.mid(1, 2));
        EXPECT_TRUE(told.join(u'\n').contains(QStringLiteral("燃料の記録が"))) << told.join(u'\n').toStdString();
    }
}

// An engine speed judged by its range, the records on both sides and the speed: no reading
// (255), alone or for five minutes, one no engine reaches from its neighbours, or none for ten
// minutes at 60 km/h on a card whose engine speed is recorded, is not known. The records keep their speeds and counters (every figure but the engine's is the intact
// card's), the maximum engine speed is the intact card's, those seconds fall in no engine-speed
// band, and the damage is told.
TEST_F(ImportCardValuesTest, AnEngineSpeedNoVehicleHasIsUnknown)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    struct Case {
        const char* what;
        int kind;
        int count;
        int value;
    } cases[] = {
        {"kind 0, one record 255", 0, 1, 255},
        {"kind 1, one record 255", 1, 1, 255},
        {"kind 0, 300 records 255", 0, 300, 255},
        {"kind 1, 300 records 255", 1, 300, 255},
        {"kind 0, 600 records 0", 0, 600, 0},
        {"kind 1, 600 records 0", 1, 600, 0},
        // 3,500 rpm among records at 2,000: no engine climbs 1,500 rpm in a second and back.
        {"kind 0, one record 250", 0, 1, 250},
        {"kind 1, one record 250", 1, 1, 250},
    };
    const QDateTime at = cardgen::Wall(2024, 6, 3, 8, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cardgen::Script script = Steady(c.kind, cardgen::Wall(2024, 6, 3, 8), 60, 60);
        QStringList told, intactTold;
        const Figures damaged = Import(client, work, script,
                                       [&](const cardgen::Written& w) {
                                           const size_t from = SampleAt(w, at);
                                           EditRecords(w, from, from + size_t(c.count) - 1,
                                                       [&](char* rec, size_t) { rec[1] = char(c.value); });
                                       },
                                       told);
        const Figures intact = Import(client, work, script, [](const cardgen::Written&) {}, intactTold);
        ASSERT_FALSE(damaged.General.isEmpty());
        EXPECT_EQ(damaged.General, intact.General);
        EXPECT_EQ(damaged.Cruising, intact.Cruising);
        EXPECT_EQ(damaged.Events, intact.Events);
        // The seconds fall in no band: the bands hold the intact card's less those seconds, all
        // taken from the band of 60 km/h's engine speed.
        ASSERT_EQ(damaged.Revs.size(), intact.Revs.size());
        int less = 0;
        for (qsizetype k = 0; k < damaged.Revs.size(); ++k) {
            EXPECT_LE(damaged.Revs[k].toInt(), intact.Revs[k].toInt()) << k;
            less += intact.Revs[k].toInt() - damaged.Revs[k].toInt();
        }
        EXPECT_EQ(less, c.count);
        const QString file = c.kind == 0 ? QStringLiteral("chart/Data1.dat") : QStringLiteral("chart/Data01.dat");
        EXPECT_EQ(told, QStringList{file + QStringLiteral("に読めないか車両の速度と合わないエンジン回転数の記録が%1件あります"
                                                          "（最初は 2024/06/03 08:20:00 の記録）。"
                                                          "その秒のエンジン回転数は不明として登録します")
                                               .arg(c.count)});
    }
}
