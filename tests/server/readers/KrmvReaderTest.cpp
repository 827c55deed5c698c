/*
 * Checks the reading of a KRMV folder: a text header with start, end and distance in km, and a
 * binary file with one speed a second. ReadKRMVHeader has to run first, because it validates the
 * header and fills Ops[0] of the request. ReadKrmvSpeedData then takes that request, lays the
 * speeds out on day pages, builds up a distance counter and adds events. Both return false with a
 * message when they refuse, and the tests compare those texts exactly.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

TEST(Krmv, SpeedRecords)
{
    struct Case {
        uint8_t hi, lo;
        int kmh;
    };
    // The two bytes are tenths of a km/h, high byte first: 0x01F4 is 500, so 50. Exact halves go
    // to the even number (25 gives 2, 35 gives 4, 15 gives 2), so neither truncating nor rounding
    // halves up would pass. The result is capped at 255: 0x0A00 is 2560, and 256 would not fit a
    // byte.
    const Case cases[] = {{0x01, 0xF4, 50}, {0x00, 0x19, 2}, {0x00, 0x23, 4}, {0x00, 0x0F, 2}, {0x0A, 0x00, 255},
                          {0x09, 0xF6, 255}, {0x09, 0xEC, 254}};
    for (const Case& c : cases)
        EXPECT_EQ(KrmvSpeed(c.hi, c.lo), c.kmh) << int(c.hi) << "," << int(c.lo);
}

TEST(Krmv, HeaderRefusals)
{
    struct Case {
        QStringList lines;
        int truck;
        QString message;
    };
    // An empty message marks the one case to be accepted. Dates that parse but make no sense get
    // one text; a blank start or a missing distance line counts as a damaged file and gets
    // another.
    const Case cases[] = {
        {{"2019/04/01 22:00:00", "2019/04/02 01:30:00", "123.4"}, 5, {}},
        {{"2019/04/02 22:00:00", "2019/04/02 01:30:00", "1"}, 5, "GPSデータの運行日時情報が異常です"},
        {{"1900/04/02 22:00:00", "2019/04/02 01:30:00", "1"}, 5, "GPSデータの運行日時情報が異常です"},
        {{"", "2019/04/02 01:30:00", "1"}, 5, "KRMV検証データヘッダファイルに異常があります"},
        {{"2019/04/01 22:00:00", "2019/04/02 01:30:00"}, 5, "KRMV検証データヘッダファイルに異常があります"},
        {{"2019/04/01 22:00:00", "2019/04/02 01:30:00", "1"}, 0, "選択された車両IDがゼロです"},
    };
    for (const Case& c : cases) {
        CardFolder f;
        // Spelled unlike the DataHeader.txt of the last test: the header must be found whatever
        // the case of its name.
        f.text(QStringLiteral("dataheader.TXT"), c.lines);
        ReadRequest r;
        r.Folder = f.path();
        r.DataKind = 90;
        r.TruckID = c.truck;
        r.Drivers[0].DriverID = 7;
        QString message;
        EXPECT_EQ(ReadKRMVHeader(r, message), c.message.isEmpty()) << c.lines.join('|').toStdString();
        EXPECT_EQ(message, c.message);
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.Ops[0].StartTime, WallTime(2019, 4, 1, 22));
            EXPECT_EQ(r.Ops[0].EndTime, WallTime(2019, 4, 2, 1, 30));
            // The header's 123.4 km is held in tenths of a km.
            EXPECT_FLOAT_EQ(r.Ops[0].Distance, 1234);
            // Calendar days touched, not elapsed time: 3.5 hours over midnight make 2. The date is
            // that of the end.
            EXPECT_EQ(r.Ops[0].DayCount, 2);
            EXPECT_EQ(r.Ops[0].Date, WallTime(2019, 4, 2));
        }
    }
}

TEST(Krmv, SpeedFileIntoPagesWithDistance)
{
    // The generator's verification folder: 3.5 hours over midnight.
    cardgen::Script script;
    script.DataKind = 90;
    script.Start = cardgen::Wall(2019, 4, 1, 22);
    // 600 + 120 + 7200 + 60 + 4621 = 12601 records, 22:00:00 to 01:30:00 with both ends included:
    // 7200 before midnight and 5401 from it on.
    script.stop(600).drive(120, 0, 60).drive(7200, 60, 60).drive(60, 60, 0).stop(4621);
    QTemporaryDir dir;
    const cardgen::Written w = cardgen::WriteCardFolder(script, dir.path());
    // A longer file: reading stops at the end time.
    QFile bin(dir.path() + QStringLiteral("/filSpeedInfo.bin"));
    ASSERT_TRUE(bin.open(QIODevice::Append));
    bin.write(QByteArray(400, '\x01'));
    bin.close();

    ReadRequest r;
    r.Folder = dir.path();
    r.DataKind = 90;
    r.TruckID = 5;
    r.Drivers[0].DriverID = 7;
    QString message;
    ASSERT_TRUE(ReadKRMVHeader(r, message)) << message.toStdString();
    SamplePages pages;
    // Starts with one entry, so the events read begin at index 1, as the pages do.
    EventItems events(1);
    ASSERT_TRUE(ReadKrmvSpeedData(r, pages, events, message)) << message.toStdString();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].seconds(), 7200);
    EXPECT_EQ(pages[2].seconds(), 5401);
    // The 7201st record is second 1 of page 2.
    EXPECT_EQ(pages[2].Speed[1], w.Samples[7200].Speed);
    // One record a second: every second of the trip holds one.
    EXPECT_TRUE(HasRecord(pages[1], 1));
    EXPECT_TRUE(HasRecord(pages[2], 5401));
    EXPECT_EQ(pages[1].Speed[1000], 60);
    // The distance counter climbs to the header's distance, so the trip never registers 0 km.
    const float headerTenths = float(w.DistanceKm * 10);
    EXPECT_GT(headerTenths, 0);
    EXPECT_EQ(uint16_t(pages[2].Distance[5401]), uint16_t(std::lround(headerTenths)));
    EXPECT_EQ(pages[1].Distance[600], 0);
    // The counter runs on over midnight; restarting it on each page would break this.
    EXPECT_LT(uint16_t(pages[1].Distance[3000]), uint16_t(pages[2].Distance[1000]));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].EventNo, 1);
    EXPECT_EQ(events[1].Date, r.Ops[0].StartTime);
    EXPECT_EQ(events[2].EventNo, 3);
    EXPECT_EQ(events[2].DriverID, 7);

    // Missing and empty speed files.
    QFile::remove(dir.path() + QStringLiteral("/filSpeedInfo.bin"));
    // The message is emptied in the call itself, so the text checked next can only come from this
    // read.
    EXPECT_FALSE(ReadKrmvSpeedData(r, pages, events, message = QString()));
    EXPECT_EQ(message, QStringLiteral("KRMV検証データファイルが存在しません"));
    cardgen::WriteFileBytes(dir.path(), QStringLiteral("filSpeedInfo.bin"), {});
    EXPECT_FALSE(ReadKrmvSpeedData(r, pages, events, message = QString()));
    EXPECT_EQ(message, QStringLiteral("KRMV検証データファイルに異常があります"));
}

TEST(Krmv, EndDateBeyondTheRecordsIsRefusedBeforeAnyPageIsSetUp)
{
    // A header whose end date lies centuries past the speed records would otherwise have the
    // import look up a month's costs for each of its months and set up millions of day pages:
    // the header is refused as it is read. A file cut short by up to a day still reads.
    cardgen::Script script;
    script.DataKind = 90;
    script.Start = cardgen::Wall(2019, 4, 1, 22);
    script.stop(600).drive(120, 0, 60).drive(3600, 60, 60).drive(60, 60, 0).stop(600);
    QTemporaryDir dir;
    const cardgen::Written w = cardgen::WriteCardFolder(script, dir.path());
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    struct Case { QDateTime end; bool reads; };
    // 7980 years on is 9999, the last year four digits can write.
    for (const Case& c : {Case{w.End, true}, Case{w.End.addDays(1), true},
                          Case{w.End.addDays(3), false}, Case{w.End.addYears(7980), false}}) {
        ASSERT_TRUE(cardgen::WriteTextLines(dir.path(), QStringLiteral("DataHeader.txt"),
                                            {w.Start.toString(format), c.end.toString(format),
                                             QString::number(w.DistanceKm, 'f', 1)}));
        ReadRequest r;
        r.Folder = dir.path();
        r.DataKind = 90;
        r.TruckID = 5;
        r.Drivers[0].DriverID = 7;
        QString message;
        EXPECT_EQ(ReadKRMVHeader(r, message), c.reads) << c.end.toString().toStdString();
        if (!c.reads) {
            EXPECT_EQ(message, QStringLiteral("KRMV検証データヘッダファイルの運行期間がデータと一致しません"));
            continue;
        }
        SamplePages pages;
        EventItems events(1);
        EXPECT_TRUE(ReadKrmvSpeedData(r, pages, events, message)) << message.toStdString();
    }
}
