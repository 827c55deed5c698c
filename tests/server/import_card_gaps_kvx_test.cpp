// Stretches without one-second records longer than the few seconds a record covers, through the
// real import server over TCP with the rows read back: where the vehicle stood (its counters did
// not move across the stretch: a lunch or a night with the engine off, across midnight and the
// day files) it is the recorder off, standing time, and nothing is told; where its distance or
// fuel counter moved (a one-second file ending on a record boundary while driving, an hour of
// records missing inside a day) it is unknown, neither driving nor standing, and told.
#include "core/DbConnection.h"
#include "fixtures/CardGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "RegisteredTrip.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class ImportCardGapsTest : public KvxImportFixture {};

// Drive cycles (70 km/h between idling stops) from 08:00 to about 12:30, lunch with the engine
// off for 45 minutes, cycles to about 16:00, the engine off over the night, and two hours of
// driving from 08:00 of the next day.
cardgen::Script TwoDays(int kind, bool fuelMeter)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.FuelMeter = fuelMeter;
    s.Start = cardgen::Wall(2024, 6, 3, 8);
    const auto cycles = [&s](const QDateTime& until) {
        while (s.now() < until)
            s.stop(120).drive(60, 0, 70).drive(1500, 70, 70, 900).drive(40, 70, 0).stop(300);
    };
    cycles(cardgen::Wall(2024, 6, 3, 12));
    s.gap(2700);
    cycles(cardgen::Wall(2024, 6, 3, 16));
    s.gap(int(s.now().secsTo(cardgen::Wall(2024, 6, 4, 8))));
    s.stop(60).drive(60, 0, 70).drive(6900, 70, 70).drive(40, 70, 0).stop(60);
    return s;
}

// 09:22:20 of the first day, in the third cycle's steady 70 km/h.
constexpr size_t kAt = 4940;

} // namespace

TEST_F(ImportCardGapsTest, AGapIsTheRecorderOffOnlyWhereTheCountersStood)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto file = [&work](const QString& name) { return work + QStringLiteral("/chart/") + name; };
    // Keeps the first `records` records of a chart file: it ends on a record boundary.
    const auto keep = [&](const QString& name, int size, size_t records) {
        WriteBytes(file(name), ReadBytes(file(name)).left(qsizetype(records) * size));
    };
    const auto remove = [&](const QString& name, int size, size_t from, size_t count) {
        QByteArray b = ReadBytes(file(name));
        b.remove(qsizetype(from) * size, qsizetype(count) * size);
        WriteBytes(file(name), b);
    };
    // Adds `by` to the 16-bit (width 2) or 32-bit (width 4) counter at `at` of the records of a
    // chart file from record `from` on.
    const auto add = [&](const QString& name, int size, int at, int width, size_t from, int by) {
        QByteArray b = ReadBytes(file(name));
        for (qsizetype r = qsizetype(from); (r + 1) * size <= b.size(); ++r) {
            char* p = b.data() + r * size + at;
            if (width == 2)
                qToLittleEndian<uint16_t>(uint16_t(qFromLittleEndian<uint16_t>(p) + by), p);
            else
                qToLittleEndian<uint32_t>(qFromLittleEndian<uint32_t>(p) + uint32_t(by), p);
        }
        WriteBytes(file(name), b);
    };
    // The first one-second record after the lunch, and the first 10-second one.
    const auto afterLunch = [](const cardgen::Written& w, bool tens) {
        size_t i = 1;
        while (i < w.Samples.size() && w.Samples[i - 1].Time.secsTo(w.Samples[i].Time) == 1)
            ++i;
        if (!tens)
            return i;
        size_t k = 0;
        while (k < w.TenSeconds.size() && w.TenSeconds[k].Time < w.Samples[i].Time)
            ++k;
        return k;
    };
    constexpr size_t kRestOfDay = SIZE_MAX;

    struct Case {
        const char* what;
        int kind;
        bool fuelMeter;
        std::function<void(const cardgen::Written&)> damage;   // empty: the intact card
        size_t first = 0;   // the samples the damage took out
        size_t count = 0;   // kRestOfDay: up to the end of the first one's day
        QString toldIn;     // the file the gap is told of (empty: nothing told)
        // The unknown seconds end with the day's last 10-second record: the night after it, with
        // no record in either file and the counter standing, stays the recorder off, and so do
        // such pauses of both files among them (the lunch).
        bool untilLastTen = false;
    } cases[] = {
        // A one-second file ending on a record boundary at 09:22:20 while driving: the next
        // day's counters (or the 10-second file's) moved across the gap. Where the 10-second
        // file is whole, it shows where the counter stood (the lunch, the night) whether or not
        // the fuel moved across the gap.
        {"kind 0, Data1 ending on a record boundary", 0, true,
         [&](const cardgen::Written&) { keep(QStringLiteral("Data1.dat"), 20, kAt + 1); }, kAt + 1, kRestOfDay,
         QStringLiteral("Data2.dat")},
        {"kind 1, Data01 ending on a record boundary, its fuel moved", 1, true,
         [&](const cardgen::Written&) { keep(QStringLiteral("Data01.dat"), 32, kAt + 1); }, kAt + 1, kRestOfDay,
         QStringLiteral("Data02.dat"), true},
        {"kind 1 without a fuel sensor, Data01 ending on a record boundary, Data10_01 whole", 1, false,
         [&](const cardgen::Written&) { keep(QStringLiteral("Data01.dat"), 32, kAt + 1); }, kAt + 1, kRestOfDay,
         QStringLiteral("Data10_01.dat"), true},
        {"kind 1 without a fuel sensor, Data01 and Data10_01 ending on a record boundary", 1, false,
         [&](const cardgen::Written&) {
             keep(QStringLiteral("Data01.dat"), 32, kAt + 1);
             keep(QStringLiteral("Data10_01.dat"), 16, kAt / 10 + 1);
         },
         kAt + 1, kRestOfDay, QStringLiteral("Data10_02.dat")},
        // Forty minutes of records missing inside the first day while driving and stopping.
        {"kind 0, 40 minutes missing", 0, true,
         [&](const cardgen::Written&) { remove(QStringLiteral("Data1.dat"), 20, kAt, 2400); }, kAt, 2400,
         QStringLiteral("Data1.dat")},
        {"kind 1, 40 minutes missing", 1, true,
         [&](const cardgen::Written&) { remove(QStringLiteral("Data01.dat"), 32, kAt, 2400); }, kAt, 2400,
         QStringLiteral("Data01.dat")},
        {"kind 1 without a fuel sensor, 40 minutes missing, Data10_01 whole", 1, false,
         [&](const cardgen::Written&) { remove(QStringLiteral("Data01.dat"), 32, kAt, 2400); }, kAt, 2400,
         QStringLiteral("Data10_01.dat")},
        // Intact cards: the lunch and the night are the recorder off, standing time; so they stay
        // when the counters moved across the lunch by no more than their rounding (0.1 km, 50 mL).
        {"kind 0, intact", 0, true, {}, 0, 0, {}},
        {"kind 1, intact", 1, true, {}, 0, 0, {}},
        {"kind 1 without a fuel sensor, intact", 1, false, {}, 0, 0, {}},
        {"kind 0, the counters a count on after the lunch", 0, true,
         [&](const cardgen::Written& w) {
             for (const auto& [at, width, by] : {std::tuple(2, 2, 1), std::tuple(8, 4, 50)}) {
                 add(QStringLiteral("Data1.dat"), 20, at, width, afterLunch(w, false), by);
                 add(QStringLiteral("Data2.dat"), 20, at, width, 0, by);
             }
         },
         0, 0, {}},
        {"kind 1, the counters a count on after the lunch", 1, true,
         [&](const cardgen::Written& w) {
             add(QStringLiteral("Data01.dat"), 32, 4, 4, afterLunch(w, false), 50);
             add(QStringLiteral("Data02.dat"), 32, 4, 4, 0, 50);
             add(QStringLiteral("Data10_01.dat"), 16, 0, 2, afterLunch(w, true), 1);
             add(QStringLiteral("Data10_02.dat"), 16, 0, 2, 0, 1);
         },
         0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cardgen::Script script = TwoDays(c.kind, c.fuelMeter);
        cardgen::Written w;
        const auto import = [&](bool damaged, QStringList& told) {
            ClearTrips();
            w = cardgen::WriteCardFolder(script, work);
            if (damaged && c.damage)
                c.damage(w);
            const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
            if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
                ADD_FAILURE() << (records.isEmpty() ? std::string("no reply") : records.back().join(u' ').toStdString());
                return RegisteredTrip{};
            }
            told = ImportWarnings(records);
            return RegisteredTrip::Read(db, records.back().value(1).toInt());
        };
        QStringList twinTold, told;
        const RegisteredTrip twin = import(false, twinTold);
        EXPECT_TRUE(twinTold.isEmpty()) << twinTold.join(u'\n').toStdString();
        const RegisteredTrip t = import(true, told);
        ASSERT_GT(t.Id, 0);

        size_t count = c.count;
        if (count == kRestOfDay)
            for (count = 0; c.first + count < w.Samples.size() &&
                            w.Samples[c.first + count].Time.date() == w.Samples[c.first].Time.date();)
                ++count;
        qint64 lostDriving = 0, unknown = 0;
        double lostKm = 0;
        for (size_t i = c.first; i < c.first + count; ++i) {
            lostDriving += w.Samples[i].Speed > 0;
            lostKm += w.Samples[i].Speed / 3600.0;
        }
        // The first second after the unknown ones, and the pauses among them that stay the
        // recorder off: [first, end) each.
        QDateTime unknownEnd = count > 0 ? w.Samples[c.first + count].Time : QDateTime();
        std::vector<std::pair<QDateTime, QDateTime>> pauses;
        if (count > 0 && c.untilLastTen) {
            const QDate day = w.Samples[c.first].Time.date();
            const cardgen::TenRecord* before = nullptr;
            for (const cardgen::TenRecord& r : w.TenSeconds) {
                if (r.Time.date() != day)
                    continue;
                unknownEnd = r.Time.addSecs(1);
                if (before && before->Time > w.Samples[c.first].Time && before->Time.secsTo(r.Time) > 13 &&
                    before->Distance == r.Distance)
                    pauses.emplace_back(before->Time.addSecs(1), r.Time.addSecs(1));
                before = &r;
            }
        }
        // The seconds of [a, b) that are unknown.
        const auto unknownIn = [&](const QDateTime& a, const QDateTime& b) {
            qint64 n = std::max<qint64>(a.secsTo(b), 0);
            for (const auto& [p0, p1] : pauses)
                n -= std::max<qint64>(std::max(a, p0).secsTo(std::min(b, p1)), 0);
            return n;
        };
        if (count > 0)
            unknown = unknownIn(w.Samples[c.first - 1].Time.addSecs(1), unknownEnd);

        EXPECT_EQ(t.DrvTime, twin.DrvTime - lostDriving);
        // Standing is the span less the driving less the unknown seconds: the recorder off
        // (lunch, night) counts, the gap whose counters moved does not.
        EXPECT_NEAR(double(t.Waiting), double(t.Start.secsTo(t.End) - t.DrvTime - unknown), 1.0) << "unknown " << unknown;
        // So on each day: its span less its driving less its unknown seconds.
        ASSERT_EQ(t.Pages.size(), 2u);
        for (size_t k = 0; k < t.Pages.size(); ++k) {
            SCOPED_TRACE(k);
            const QDateTime from = t.Pages[k].Start, to = k + 1 < t.Pages.size() ? t.Pages[k + 1].Start : t.End;
            const qint64 dayUnknown =
                count > 0 ? unknownIn(std::max(w.Samples[c.first - 1].Time.addSecs(1), from), std::min(unknownEnd, to)) : 0;
            EXPECT_NEAR(double(t.Pages[k].Waiting), double(from.secsTo(to) - t.Pages[k].DrvTime - dayUnknown), 1.0);
        }
        if (c.toldIn.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            EXPECT_NEAR(double(t.Waiting), double(twin.Waiting), 1.0);
            EXPECT_NEAR(t.LowDist + t.HighDist, twin.LowDist + twin.HighDist, 1e-6);
            continue;
        }
        const QString gap = QStringLiteral("chart/") + c.toldIn + QStringLiteral("に走行中に記録が途切れ");
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const QString& line) { return line.startsWith(gap); }))
            << told.join(u'\n').toStdString();
        for (const QString& line : told)
            EXPECT_FALSE(line.contains(QStringLiteral("途中で切れています"))) << line.toStdString();
        // Nothing is counted over the gap: the distance is at most the twin's less what the
        // missing seconds drove.
        EXPECT_LE(t.LowDist + t.HighDist, twin.LowDist + twin.HighDist - lostKm + 0.25);
    }
}
