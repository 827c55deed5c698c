// The generator's demo cards read back into the request with what the script put in.
#include "ReaderTestSupport.h"
#include "fixtures/CardDamage.h"
#include "server/readers/ChartFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct ReadBack {
    ServerTrip trip;
    QString message;
};

void ReadCard(const QString& folder, ReadBack& out)
{
    ServerConfig config;
    ReadRequest& r = out.trip.Request;
    r.Folder = folder;
    CheckOrvane(r);
    int noData = 0;
    ASSERT_TRUE(ReadHeader(r, out.message)) << out.message.toStdString();
    ASSERT_TRUE(ReadEventData(r, config, out.trip.Events, out.trip.Calls, out.trip.Collections, out.trip.Disposals,
                              out.trip.Warnings, out.message))
        << out.message.toStdString();
    ASSERT_TRUE(ReadOpData(r, config, out.trip.Pages, out.trip.Events, out.trip.Warnings, out.message, noData))
        << out.message.toStdString();
}

// Writes the case and reads it back, as the server reads a card folder.
void ReadCase(const carddamage::CardCase& c, ReadBack& out)
{
    QTemporaryDir dir;
    carddamage::WriteCase(c, dir.path());
    ReadCard(dir.path(), out);
}

// Every second of the page is the recorder off.
void ExpectRecorderOff(const SamplePage& page)
{
    for (int i = 1; i <= page.seconds(); ++i)
        ASSERT_EQ(int(page.Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
}

void Compare(const cardgen::Written& w, const ReadBack& rb)
{
    const ReadRequest& r = rb.trip.Request;
    const SamplePages& pages = rb.trip.Pages;
    EXPECT_EQ(r.DataKind, w.DataKind);
    EXPECT_EQ(r.Ops[0].StartTime, w.Start);
    EXPECT_EQ(r.Ops[0].EndTime, w.End);
    ASSERT_EQ(int(pages.size()) - 1, w.Pages);
    const QDate first = w.Start.date();

    // Every recorded second. The last second before a recorder-off gap is rewritten by the gap
    // fill (its counters repeat the second before it), so only its speed is compared there.
    int checked = 0;
    int fuelOff = 0;
    for (size_t k = 0; k < w.Samples.size(); ++k) {
        const cardgen::Sample& s = w.Samples[k];
        const SamplePage& p = pages[size_t(first.daysTo(s.Time.date()) + 1)];
        const size_t i = size_t(p.RecStart.secsTo(s.Time) + 1);
        // Every record keeps its own second, before and after the recorder was off.
        ASSERT_EQ(p.Speed[i], s.Speed) << s.Time.toString().toStdString();
        ASSERT_EQ(p.Revolution[i], s.Revolution) << s.Time.toString().toStdString();
        ASSERT_TRUE(HasRecord(p, int(i)));
        // The fuel counter counts from the trip's first record, and nothing over the recorder off.
        if (k > 0 && w.Samples[k - 1].Time.secsTo(s.Time) > 3)
            fuelOff += s.Fuel - w.Samples[k - 1].Fuel;
        ASSERT_EQ(p.AccFlow[i], s.Fuel - w.Samples[0].Fuel - fuelOff) << s.Time.toString().toStdString();
        if (w.DataKind == 0) {
            // The counter counts from the trip's first record.
            ASSERT_EQ(uint16_t(p.Distance[i]), uint16_t(s.Distance - w.Samples[0].Distance)) << s.Time.toString().toStdString();
            ASSERT_EQ(p.Temp1[i], s.Temp1);
            ASSERT_EQ(p.Temp2[i], s.Temp2);
        } else {
            ASSERT_EQ(p.GSenX[i], s.GX + 600);
            ASSERT_EQ(p.GSenY[i], s.GY + 600);
            ASSERT_EQ(p.GSenZ[i], s.GZ + 600);
        }
        ++checked;
    }
    EXPECT_EQ(checked, int(w.Samples.size()));

    // Positions per 10-second slot, and the 10-second channels of kind 1.
    for (size_t k = 0; k < w.Route.size(); ++k) {
        const cardgen::RoutePoint& pt = w.Route[k];
        const SamplePage& p = pages[size_t(first.daysTo(pt.Time.date()) + 1)];
        const size_t slot = size_t(p.RecStart.secsTo(pt.Time) / 10 + 1);
        ASSERT_EQ(p.Latitude[slot], pt.Latitude) << pt.Time.toString().toStdString();
        ASSERT_EQ(p.Longitude[slot], pt.Longitude);
        ASSERT_EQ(p.Direction[slot], pt.Heading);
        if (w.DataKind == 1) {
            const cardgen::TenRecord& ten = w.TenSeconds[k];
            ASSERT_EQ(uint16_t(p.Distance[slot]), uint16_t(ten.Distance - w.TenSeconds[0].Distance));
            ASSERT_EQ(p.Temp1[slot], ten.Temps[0]);
            ASSERT_EQ(p.Temp4[slot], ten.Temps[3]);
        }
    }

    // The recorder's events in file order, then the toll passages, then the roll calls.
    const EventItems& ev = rb.trip.Events;
    ASSERT_EQ(ev.size(), 1 + w.Events.size() + w.Tolls.size() + w.Calls.size());
    size_t e = 1;
    for (const cardgen::EventLine& line : w.Events) {
        EXPECT_EQ(ev[e].Date, line.Time);
        EXPECT_EQ(ev[e].EventNo, line.Code);
        EXPECT_EQ(ev[e].Latitude, line.Latitude);
        EXPECT_EQ(ev[e].CurrentDist, line.Distance);
        ++e;
    }
    int etc = 0;
    for (const cardgen::TollLine& t : w.Tolls) {
        EXPECT_EQ(ev[e].EventNo, 62);
        EXPECT_EQ(ev[e].Date, t.Time);
        EXPECT_EQ(ev[e].PlaceID, t.Group * 1000 + t.Gate);
        EXPECT_EQ(ev[e].OperationID, t.Toll);
        etc += t.Toll;
        ++e;
    }
    EXPECT_EQ(r.EtcTotal, etc);
    ASSERT_EQ(rb.trip.Calls.size(), 1 + w.Calls.size());
    for (size_t c = 0; c < w.Calls.size(); ++c) {
        const CallItem& call = rb.trip.Calls[c + 1];
        EXPECT_EQ(ev[e++].EventNo, 44);
        EXPECT_EQ(call.RCDate, w.Calls[c].Time);
        EXPECT_EQ(call.Latitude, w.Calls[c].Latitude);
        ASSERT_EQ(call.Answers.size(), 1 + w.Calls[c].Answers.size());
        EXPECT_EQ(call.Answers[1].SeqNo, w.Calls[c].Answers[0].first);
    }

    // The rests of the script show in the rest strip.
    for (size_t k = 0; k + 1 < w.Events.size(); ++k)
        if (w.Events[k].Code == 7) {
            const QDateTime t = w.Events[k].Time.addSecs(60);
            const SamplePage& p = pages[size_t(first.daysTo(t.date()) + 1)];
            EXPECT_EQ(p.RestStrip[size_t(p.RecStart.secsTo(t) + 1)], 1);
        }
}
} // namespace

TEST(GeneratedCard, ThreeDayOrvaneCardReadsBack)
{
    QTemporaryDir dir;
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(1, 3), dir.path());
    ASSERT_EQ(w.Pages, 3);
    ReadBack rb;
    ReadCard(dir.path(), rb);
    Compare(w, rb);
    // The G baselines follow the longitudinal values of the drive.
    EXPECT_FLOAT_EQ(rb.trip.Pages[2].GBaselineX[1], 600);
}

TEST(GeneratedCard, TwoDayCardReadsBack)
{
    QTemporaryDir dir;
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(0, 2), dir.path());
    ASSERT_EQ(w.Pages, 2);
    ReadBack rb;
    ReadCard(dir.path(), rb);
    Compare(w, rb);
    // The distance counter wrapped during the drive and reads back unsigned.
    EXPECT_LT(uint16_t(rb.trip.Pages[2].Distance[1]), 65000);
}

// A day's chart file cut inside its first record (no whole record left), then swapped with the
// other day's: the cut bytes lie under the other day's name, which no day reads for its records,
// and are told as cut there; the card is read, not refused.
TEST(GeneratedCard, AFileCutInItsFirstRecordThenSwappedIsToldAsCut)
{
    const auto name = [](int kind, bool ten, int page) {
        return QStringLiteral("chart/Data") + (ten ? QStringLiteral("10_") : QString()) +
               (kind == 0 ? QString::number(page) : QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'))) +
               QStringLiteral(".dat");
    };
    const struct {
        int kind;
        bool ten;
        int cutPage;
        qint64 bytes;
    } cases[] = {
        {0, false, 1, 5}, {0, false, 2, 5}, {0, false, 1, 19}, {1, false, 1, 3},
        {1, false, 2, 31}, {1, true, 1, 5}, {1, true, 2, 1},
    };
    for (const auto& c : cases) {
        const QString cut = name(c.kind, c.ten, c.cutPage), other = name(c.kind, c.ten, 3 - c.cutPage);
        SCOPED_TRACE(cut.toStdString() + " cut to " + std::to_string(c.bytes) + " bytes");
        QTemporaryDir dir;
        cardgen::Script s;
        s.DataKind = c.kind;
        s.Start = WallTime(2024, 5, 6, 8);
        s.drive(600, 0, 50).drive(600, 50, 0).stop(60).gap(86000).drive(600, 0, 50).drive(600, 50, 0).stop(60);
        ASSERT_EQ(cardgen::WriteCardFolder(s, dir.path()).Pages, 2);
        QFile a(dir.filePath(cut)), b(dir.filePath(other));
        ASSERT_TRUE(a.open(QIODevice::ReadWrite) && b.open(QIODevice::ReadWrite));
        const QByteArray cutBytes = a.read(c.bytes), otherBytes = b.readAll();
        ASSERT_TRUE(a.resize(0) && b.resize(0));
        a.write(otherBytes);
        b.write(cutBytes);
        a.close();
        b.close();
        ReadBack rb;
        ReadCard(dir.path(), rb);
        EXPECT_TRUE(rb.trip.Request.ReaderNotice.contains(other + QStringLiteral("が途中で切れています")))
            << rb.trip.Request.ReaderNotice.toStdString();
    }
}

// A 10-second file cut a byte or a few into its last record, within a minute of the one-second
// records' end, loses no distance the speeds do not give; it ends inside a record all the same.
TEST(GeneratedCard, ATenSecondFileCutInItsLastRecordIsToldAsCut)
{
    for (const qint64 into : {1, 5, 15}) {
        SCOPED_TRACE(std::to_string(into) + " bytes into the last record");
        QTemporaryDir dir;
        cardgen::Script s;
        s.DataKind = 1;
        s.Start = WallTime(2024, 5, 6, 8);
        s.drive(600, 0, 50).drive(600, 50, 0).stop(60);
        cardgen::WriteCardFolder(s, dir.path());
        QFile ten(dir.filePath(QStringLiteral("chart/Data10_01.dat")));
        ASSERT_TRUE(ten.open(QIODevice::ReadWrite));
        ASSERT_TRUE(ten.resize(ten.size() - 16 + into));
        ten.close();
        ReadBack rb;
        ReadCard(dir.path(), rb);
        EXPECT_TRUE(rb.trip.Request.ReaderNotice.contains(QStringLiteral("chart/Data10_01.datが途中で切れています")))
            << rb.trip.Request.ReaderNotice.toStdString();
    }
}

// A 10-second file that ends before the one-second records lost its last records only where the
// recorder stayed on after them for more than a minute: switched off after a drive and on again
// nine seconds before midnight, it writes no 10-second record in them, and nothing is told.
TEST(GeneratedCard, ATenSecondFileEndingWhereTheRecorderWentOffIsWhole)
{
    const struct {
        const char* what;
        int standing;        // seconds standing after the drive, before the recorder is off
        qint64 keptRecords;  // the 10-second records left in the file (-1: all)
        QString notice;      // told of the 10-second file (empty: nothing)
    } cases[] = {
        {"intact, the recorder off straight after the drive", 0, -1, QString()},
        {"intact, two minutes standing before the recorder is off", 120, -1, QString()},
        {"the two minutes' records lost", 120, 67,
         QStringLiteral("chart/Data10_01.datに 2024/05/06 23:11:00 より後の記録がありません。"
                        "その間の走行距離は速度の記録から求めます")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        cardgen::Script s;
        s.DataKind = 1;
        s.Start = WallTime(2024, 5, 6, 23);
        s.drive(600, 0, 50).drive(60, 50, 0);
        if (c.standing > 0)
            s.stop(c.standing);
        // Off until nine seconds before midnight; on again, standing, into the next day.
        s.gap(3600 - 9 - 660 - c.standing).stop(20);
        cardgen::WriteCardFolder(s, dir.path());
        if (c.keptRecords >= 0) {
            QFile ten(dir.filePath(QStringLiteral("chart/Data10_01.dat")));
            ASSERT_TRUE(ten.open(QIODevice::ReadWrite));
            ASSERT_TRUE(ten.resize(c.keptRecords * 16));
        }
        ReadBack rb;
        ReadCard(dir.path(), rb);
        const QString notice = QDir::fromNativeSeparators(rb.trip.Request.ReaderNotice);
        if (c.notice.isEmpty())
            EXPECT_FALSE(notice.contains(QStringLiteral("Data10_"))) << notice.toStdString();
        else
            EXPECT_TRUE(notice.contains(c.notice)) << notice.toStdString();
    }
}

// A chart file whose records were written twice, then cut a byte into its last record: the record
// cut repeats the trip's last one, which the first copy holds, and the file is cut all the same.
TEST(GeneratedCard, AFileOfRecordsWrittenTwiceCutInItsLastRecordIsToldAsCut)
{
    const struct {
        int kind;
        const char* file;
    } cases[] = {{0, "chart/Data1.dat"}, {1, "chart/Data01.dat"}, {1, "chart/Data10_01.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        cardgen::Script s;
        s.DataKind = c.kind;
        s.Start = WallTime(2024, 5, 6, 8);
        s.drive(600, 0, 50).drive(600, 50, 0).stop(51);   // the last second a ten-second record's
        cardgen::WriteCardFolder(s, dir.path());
        QFile f(dir.filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray records = f.readAll();
        f.write(records.left(records.size() - 1));
        f.close();
        ReadBack rb;
        ReadCard(dir.path(), rb);
        EXPECT_TRUE(rb.trip.Request.ReaderNotice.contains(QString::fromLatin1(c.file) + QStringLiteral("が途中で切れています")))
            << rb.trip.Request.ReaderNotice.toStdString();
    }
}

// A fuel value with a low bit cleared costs only its own record, where nothing before it
// vouches for it (the trip's first record) and beside a pause, whose far side the counter
// stands across: the intact card's fuel, less at most the record's own steps.
TEST(GeneratedCard, AFuelBitClearedBesideAPauseCostsOnlyItsRecord)
{
    using namespace carddamage;
    const std::vector<Stretch> pause = {{Stretch::Drive, 120, 50, 0}, {Stretch::EngineOff, 60, 0, 0},
                                        {Stretch::RecorderOff, 3600, 0, 0}, {Stretch::Idle, 60, 0, 0},
                                        {Stretch::Drive, 120, 50, 0}};
    const std::vector<Stretch> alone = {{Stretch::Idle, 60, 0, 0},       {Stretch::Drive, 120, 80, 0},
                                        {Stretch::RecorderOff, 3600, 0, 0}, {Stretch::Idle, 1, 0, 0},
                                        {Stretch::RecorderOff, 60, 0, 0},   {Stretch::Drive, 120, 80, 0},
                                        {Stretch::Idle, 30, 0, 0}};
    const struct {
        const char* what;
        std::vector<Stretch> stretches;
        int startFuel;
        int at;
        int bit;
    } cases[] = {
        {"the trip's first record, 64 mL less", pause, 1000063, 0, 6},
        {"the last record before the pause, 4 mL less", pause, 0, 185, 2},
        {"a record alone between two pauses, 4 mL less", alone, 1000063, 190, 2},
    };
    for (const auto& c : cases)
        for (const int kind : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            const CardPlan plan{kind, 21600, 0, c.startFuel, c.stretches};
            QTemporaryDir intactDir, damagedDir;
            WriteCase(CardCase{plan, {}}, intactDir.path());
            WriteCase(CardCase{plan, {{Damage::FlipBit, Channel::OneSecond, 1, c.at, 1, c.bit, 1}}}, damagedDir.path());
            ReadBack intact, damaged;
            ReadCard(intactDir.path(), intact);
            ReadCard(damagedDir.path(), damaged);
            EXPECT_NEAR(damaged.trip.Request.Ops[0].AccFlow, intact.trip.Request.Ops[0].AccFlow, 2);
        }
}

TEST(GeneratedCard, TheTripsLastDayWithoutRecordsBeforeRecordsPastItsEndIsTheRecorderOff)
{
    // Three days of driving, a night of the recorder off after each; the header ends at 05:30 of
    // the third day, before its first record (06:08). The third day's records lie past the end
    // (told, not registered), and their counters stand where the second day's last ones left
    // them: up to the end the recorder was off, not unknown.
    using namespace carddamage;
    const CardCase c{{0, 21600, 0, 0,
                      {{Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0}, {Stretch::RecorderOff, 86000, 0, 0},
                       {Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0}, {Stretch::RecorderOff, 86000, 0, 0},
                       {Stretch::Drive, 600, 50, 3}, {Stretch::Idle, 60, 0, 0}}},
                     {{Damage::HeaderEnd, Channel::Header, 1, 0, 1, -3000, 0}}};
    ReadBack rb;
    ReadCase(c, rb);
    ASSERT_EQ(rb.trip.Pages.size(), 4u);
    const SamplePage& last = rb.trip.Pages[3];
    ExpectRecorderOff(last);
    EXPECT_TRUE(rb.trip.Request.ReaderNotice.contains(QStringLiteral("運行の期間外の日時の記録が678件")))
        << rb.trip.Request.ReaderNotice.toStdString();
}

TEST(GeneratedCard, TheTripsLastDayBeforeRecordsInALaterDaysFileIsTheRecorderOff)
{
    // Two nights and a day of the recorder off before the last drive; the header ends at 23:xx
    // of the day before it, so that drive lies in a file named for a day after the trip (told,
    // not registered). Its counters stand where the second day's left them: the trip's last day
    // is the recorder off, not unknown.
    using namespace carddamage;
    for (const int kind : {0, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const CardCase c{{kind, 21600, 0, 0,
                          {{Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0}, {Stretch::RecorderOff, 86000, 0, 0},
                           {Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0}, {Stretch::RecorderOff, 172800, 0, 0},
                           {Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0}}},
                         {{Damage::HeaderEnd, Channel::Header, 1, 0, 1, -25200, 0}}};
        ReadBack rb;
        ReadCase(c, rb);
        ASSERT_EQ(rb.trip.Pages.size(), 4u);
        const SamplePage& last = rb.trip.Pages[3];
        ExpectRecorderOff(last);
        const QString notice = QDir::fromNativeSeparators(rb.trip.Request.ReaderNotice);
        EXPECT_TRUE(notice.contains(ChartFileName(kind, Channel::OneSecond, 4) + QStringLiteral("に運行終了日時")))
            << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("は記録計が切られ車両が停止していたものとして登録します")))
            << notice.toStdString();
    }
}

TEST(GeneratedCard, AStateEndedPastTheHeadersEndRunsToTheTripsEnd)
{
    // Loading (11 .. 12) starts in the trip; the header ends before its end. The end is not the
    // trip's, but the loading the events held runs from its start to the trip's end.
    using namespace carddamage;
    const CardCase c{{0, 21600, 0, 0,
                      {{Stretch::Idle, 60, 0, 0}, {Stretch::Drive, 600, 50, 11}, {Stretch::Idle, 600, 0, 0},
                       {Stretch::Drive, 600, 50, 12}, {Stretch::Idle, 60, 0, 0}}},
                     {{Damage::HeaderEnd, Channel::Header, 1, 0, 1, -900, 0}}};
    QTemporaryDir dir;
    cardgen::Written w;
    WriteCase(c, dir.path(), &w);
    QDateTime start, end;
    for (const cardgen::EventLine& e : w.Events) {
        if (e.Code == 11)
            start = e.Time;
        else if (e.Code == 12)
            end = e.Time;
    }
    ASSERT_TRUE(start.isValid() && end.isValid());
    ReadBack rb;
    ReadCard(dir.path(), rb);
    ASSERT_LT(rb.trip.Request.Ops[0].EndTime, end);
    ASSERT_EQ(rb.trip.Pages.size(), 2u);
    SamplePage& page = rb.trip.Pages[1];
    const std::vector<uint8_t>* strip = page.strip(12);
    ASSERT_NE(strip, nullptr);
    const int from = int(page.RecStart.secsTo(start)) + 1;
    for (int i = 1; i <= page.seconds(); ++i)
        ASSERT_EQ(int((*strip)[size_t(i)]), i >= from ? 1 : 0) << i;
    int starts = 0, ends = 0;
    for (size_t i = 1; i < rb.trip.Events.size(); ++i) {
        starts += rb.trip.Events[i].EventNo == 11;
        ends += rb.trip.Events[i].EventNo == 12;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 0);
}

TEST(GeneratedCard, ADayWithoutRecordsAfterADayOfMisdatedRecordsIsTheRecorderOff)
{
    // A drive on the first day, two nights of the recorder off (the second day without a
    // record), a drive on the third. Every record of the first day but its first is dated seven
    // hours early, before the trip: skipped and told. The counters moved across the second day
    // only as far as the skipped records could drive them: it stood, the recorder off.
    using namespace carddamage;
    const CardCase c{{0, 21600, 0, 0,
                      {{Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0}, {Stretch::RecorderOff, 172000, 0, 0},
                       {Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0}}},
                     {{Damage::Misdate, Channel::OneSecond, 1, 1, 1000, -25200, 0}}};
    ReadBack rb;
    ReadCase(c, rb);
    ASSERT_EQ(rb.trip.Pages.size(), 4u);
    const SamplePage& second = rb.trip.Pages[2];
    ExpectRecorderOff(second);
    EXPECT_TRUE(rb.trip.Request.ReaderNotice.contains(QStringLiteral("運行の期間外の日時の記録が665件")))
        << rb.trip.Request.ReaderNotice.toStdString();
}

TEST(GeneratedCard, ADayWithoutRecordsIsParkedWhereOnlyTheSpeedsAroundItMovedTheCounter)
{
    // A kind-1 card: the first day ends in a drive at 160 km/h slowing down after its last
    // ten-second record, the recorder off through the second, on again at 01:00 of the third in
    // a drive at 160 km/h nine seconds before its first ten-second record. The counter's step
    // across the second day is what those seconds drove, no move: the day stood. Driven on the
    // second day with both its files lost, the counter moved further than they drive: the day is
    // no parked one.
    using namespace carddamage;
    const std::vector<Stretch> firstDay{{Stretch::Drive, 600, 50, 0}, {Stretch::Drive, 70, 160, 0}};
    const std::vector<Stretch> thirdDay{{Stretch::Drive, 3, 160, 0}, {Stretch::Drive, 30, 160, 0}, {Stretch::Idle, 60, 0, 0}};
    const struct {
        const char* name;
        std::vector<Stretch> secondDay;
        std::vector<Damage> damages;
        bool parked;
    } rows[] = {
        {"parked", {{Stretch::RecorderOff, 154111, 0, 0}}, {}, true},
        {"driven, files lost",
         {{Stretch::RecorderOff, 64140 + 36000, 0, 0}, {Stretch::Drive, 600, 50, 0}, {Stretch::Idle, 60, 0, 0},
          {Stretch::RecorderOff, 154111 - 64140 - 36000 - 670, 0, 0}},
         {{Damage::Missing, Channel::OneSecond, 2, 0, 1, 0, 0}, {Damage::Missing, Channel::TenSecond, 2, 0, 1, 0, 0}},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Stretch> stretches = firstDay;
        stretches.insert(stretches.end(), row.secondDay.begin(), row.secondDay.end());
        stretches.insert(stretches.end(), thirdDay.begin(), thirdDay.end());
        const CardCase c{{1, 21600, 0, 0, stretches}, row.damages};
        ReadBack rb;
        ReadCase(c, rb);
        ASSERT_EQ(rb.trip.Pages.size(), 4u);
        const QString notice = rb.trip.Request.ReaderNotice;
        const QString parked = QStringLiteral("前後の記録で走行距離と燃料が変わっていないため、2024/05/07 は記録計が切られ"
                                              "車両が停止していたものとして登録します");
        EXPECT_EQ(notice.contains(parked), row.parked) << notice.toStdString();
        EXPECT_EQ(notice.contains(QStringLiteral("停止していた")), row.parked) << notice.toStdString();
        if (row.parked)
            ExpectRecorderOff(rb.trip.Pages[2]);
    }
}

TEST(GeneratedCard, AParkedDaysTenSecondByteIsARecordBegunOnlyWhereItsCounterStood)
{
    // A kind-1 card parked through its second day (the recorder off, that day's one-second file
    // empty), whose ten-second file holds one byte: the low byte of a counter some counts on from
    // the first day's last. The distance counter stood across the day, as a record begun on it
    // would have: one that stood too may be a record cut, one that moved is stray bytes.
    using namespace carddamage;
    const CardCase c{{1, 0, 65377, 2147483647,
                      {{Stretch::Drive, 5, 30, 25, 0, 50, 0}, {Stretch::RecorderOff, 3600, 0, 0}, {Stretch::Drive, 191, 99, 11},
                       {Stretch::Drive, 684, 122, 4}, {Stretch::EngineOff, 60, 0, 0}, {Stretch::RecorderOff, 168260, 0, 9},
                       {Stretch::Drive, 60, 30, 0, 0, 50, 0}, {Stretch::Drive, 5, 80, 0}, {Stretch::EngineOff, 60, 0, 0}}},
                     {}};
    const QString name = ChartFileName(1, Channel::TenSecond, 2);
    for (const auto& [tail, cut] : {std::pair{0, true}, std::pair{10, false}}) {
        SCOPED_TRACE(tail);
        QTemporaryDir dir;
        WriteCase(c, dir.path());
        QFile before(dir.filePath(ChartFileName(1, Channel::TenSecond, 1)));
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const std::optional<QByteArray> last = LastDatedRecord(before.readAll(), 0, TenSecondLayout());
        ASSERT_TRUE(last);
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(1, char(uint8_t(last->at(0)) + tail)));
        file.close();
        ReadBack rb;
        ReadCard(dir.path(), rb);
        const QString notice = rb.trip.Request.ReaderNotice;
        EXPECT_TRUE(notice.contains(QStringLiteral("2024/05/07 は記録計が切られ"))) << notice.toStdString();
        EXPECT_EQ(notice.contains(name + QStringLiteral("が途中で切れています")), cut) << notice.toStdString();
    }
}

TEST(GeneratedCard, RunsReadZeroInTheDrivesOfARepeatedDayAreDamage)
{
    // The demo card drives one loop over and over. Runs of a thousand speeds read 0 under the
    // ten-second counter that counted on, over a drive's end or start and the stop beside it, are
    // no counter misdated, whatever other loop's drive that counter matches: their moving seconds
    // are unknown, not standing, all but those the counter's ten-second records leave unjudged at
    // the motion's ends.
    using namespace carddamage;
    QTemporaryDir dir;
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(1, 3), dir.path());
    const int runs[] = {10000, 30000, 50000, 70000};
    std::vector<Damage> damages;
    for (int at : runs)
        damages.push_back({Damage::SetField, Channel::OneSecond, 2, at, 1000, 0, 0, Damage::Speed});
    ApplyDamage(dir.path(), w, damages);
    ReadBack rb;
    ReadCard(dir.path(), rb);
    ASSERT_EQ(rb.trip.Pages.size(), 4u);
    const QDate day = w.Start.date().addDays(1);
    std::vector<cardgen::Sample> page;
    for (const cardgen::Sample& s : w.Samples)
        if (s.Time.date() == day)
            page.push_back(s);
    const SamplePage& read = rb.trip.Pages[2];
    for (int at : runs) {
        SCOPED_TRACE(at);
        int moving = 0, unknown = 0;
        for (int i = at; i < at + 1000; ++i)
            if (page[size_t(i)].Speed > 0) {
                ++moving;
                unknown += InHole(read, int(read.RecStart.secsTo(page[size_t(i)].Time) + 1)) ? 1 : 0;
            }
        ASSERT_GT(moving, 50);
        EXPECT_GE(unknown, moving - 40);
    }
}

TEST(GeneratedCard, AGapIsLostWithTheRecordsThatTellIt)
{
    // A drive at a steady 50 km/h, three records lost at its 20th second: the counters of the
    // records around them tell what they held, until the damage may take those records too.
    using namespace carddamage;
    const CardPlan plan{0, 0, 0, 0, {{Stretch::Drive, 5, 50, 0}, {Stretch::Drive, 60, 50, 0}, {Stretch::EngineOff, 60, 0, 0}}};
    const Damage gap{Damage::Gap, Channel::OneSecond, 1, 20, 3, 0, 0};
    const struct {
        const char* name;
        std::vector<Damage> damages;
        bool lost;
    } cases[] = {
        {"the gap alone", {gap}, false},
        // The record after it makes one hole with it, still short of a stop.
        {"the record after it dropped", {gap, {Damage::Drop, Channel::OneSecond, 1, 20, 1, 0, 0}}, false},
        // The records around it written after the fifteen that follow: off the timeline.
        {"then swapped around it", {gap, {Damage::Swap, Channel::OneSecond, 1, 10, 15, 0, 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        cardgen::Written w;
        const Touched x = WriteCase(CardCase{plan, c.damages}, dir.path(), &w);
        const int64_t from = w.Start.toSecsSinceEpoch() + 20;
        for (int64_t t = from; t < from + 3; ++t)
            EXPECT_EQ(x.LostSeconds.count(t) == 1, c.lost) << t - from;
    }
}
