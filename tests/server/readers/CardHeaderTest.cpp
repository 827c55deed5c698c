/*
 * Checks the steps that prepare a request from a card: reading the header, telling the kind of
 * data, taking the unit's presets and backing up the files. Each test writes small text files into
 * a temporary folder, points a ReadRequest at it and compares the fields filled in. The steps
 * share state through that request: DataKind, set by CheckOrvane or given beforehand, decides how
 * ReadHeader limits the days and whether the presets are read. CheckOrvane therefore has to run
 * before the others.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Carries the request out by value. The folder it was read from belongs to ReadWith and ends with
// it, so the tests compare fields and do not go back to the files.
struct HeaderResult {
    bool ok;
    QString message;
    ReadRequest request;
};

// The last two parameters stand for what the request already holds before the card is read: a data
// kind and a second driver, 0 meaning none given.
HeaderResult ReadWith(const QStringList& lines, bool orvane = false, int frameKind = 0, int frameDriver2 = 0)
{
    CardFolder f;
    f.text(QStringLiteral("EVENTS/Header.DAT"), lines);   // the card's case is not the reader's
    if (orvane)
        f.bytes(QStringLiteral("events/orvane.dat"), {});
    HeaderResult r;
    r.request.Folder = f.path();
    r.request.DataKind = frameKind;
    r.request.Drivers[1].DriverID = frameDriver2;
    // Must come before ReadHeader, because the kind decides the cap on days: the same header gives
    // 7 days as kind 0 and 9 as kind 1. The marker file is empty; its presence is enough.
    CheckOrvane(r.request);
    r.ok = ReadHeader(r.request, r.message);
    return r;
}
} // namespace

TEST(ReadHeader, DayCountCapsAndOrvaneMarker)
{
    // From 1 April 22:00 to 9 April 06:00 is nine calendar days, both ends counted. Kind 0 is cut
    // to seven, 1 to 7 April, while StatedEnd keeps the header's own end.
    const QStringList lines{QStringLiteral("2019/04/01 22:00:00,101,201,0"), QStringLiteral("2019/04/09 06:00:00,101,201,0")};
    const HeaderResult plain = ReadWith(lines);
    ASSERT_TRUE(plain.ok) << plain.message.toStdString();
    EXPECT_EQ(plain.request.DataKind, 0);
    EXPECT_EQ(plain.request.Ops[0].DayCount, 7);
    // The card holds no record past its last day: the operation ends there for now, and the
    // sample step ends it with the records.
    EXPECT_EQ(plain.request.Ops[0].EndTime, WallTime(2019, 4, 7, 23, 59, 59));
    EXPECT_EQ(plain.request.StatedEnd, WallTime(2019, 4, 9, 6));
    EXPECT_EQ(plain.request.Ops[0].Date, WallTime(2019, 4, 7));
    EXPECT_EQ(plain.request.Ops[0].StartTime, WallTime(2019, 4, 1, 22));
    EXPECT_EQ(plain.request.TruckID, 101);
    EXPECT_EQ(plain.request.Drivers[0].DriverID, 201);

    const HeaderResult orvane = ReadWith(lines, true);
    ASSERT_TRUE(orvane.ok);
    EXPECT_EQ(orvane.request.DataKind, 1);
    EXPECT_EQ(orvane.request.Ops[0].DayCount, 9);

    // A kind the frame already gave is kept even with the marker present.
    CardFolder f;
    f.bytes(QStringLiteral("events/Orvane.dat"), {});
    for (int kind : {90, 100}) {
        ReadRequest r;
        r.Folder = f.path();
        r.DataKind = kind;
        CheckOrvane(r);
        EXPECT_EQ(r.DataKind, kind);
    }
}

TEST(ReadHeader, Refusals)
{
    const QString start = QStringLiteral("2019/04/01 08:00:00");
    const QString end = QStringLiteral("2019/04/01 18:00:00");
    struct Case {
        QStringList lines;
        bool ok;
        QString message;
    };
    // A header is two lines of four fields, start then end. A wrong number of fields or a third
    // line is a file error; a missing line, an unreadable date or an end before the start is a
    // date error. The IDs come from the first line, so zeros in the second do no harm, and an
    // empty ID counts as zero.
    const Case cases[] = {
        {{start + ",101,201,0", start + ",101,201,0"}, true, {}},   // start equal to end
        {{start + ",101,201,0", end + ",0,0"}, false, "headerファイルに異常があります"},
        {{start + ",101,201,0"}, false, "headerファイルの運行日時情報が異常です"},
        {{start + ",101,201,0", end + ",0,0,0", end + ",0,0,0"}, false, "headerファイルに異常があります"},
        {{end + ",101,201,0", start + ",0,0,0"}, false, "headerファイルの運行日時情報が異常です"},
        {{"1905/06/21 23:59:59,101,201,0", end + ",0,0,0"}, false, "headerファイルの運行日時情報が異常です"},
        {{"not a date,101,201,0", end + ",0,0,0"}, false, "headerファイルの運行日時情報が異常です"},
        {{start + ",0,201,0", end + ",0,0,0"}, false, "headerファイルの車両IDがゼロです"},
        {{start + ",101,,0", end + ",0,0,0"}, false, "headerファイルの乗務員IDがゼロです"},
        {{}, false, "headerファイルの運行日時情報が異常です"},
    };
    for (const Case& c : cases) {
        const HeaderResult r = ReadWith(c.lines);
        EXPECT_EQ(r.ok, c.ok) << c.lines.join('|').toStdString();
        EXPECT_EQ(r.message, c.message) << c.lines.join('|').toStdString();
    }
    // The folder exists but has no header file, which gets a message of its own; the empty header
    // in the table above is reported as a date error instead.
    ReadRequest missing;
    QTemporaryDir empty;
    missing.Folder = empty.path();
    QString message;
    EXPECT_FALSE(ReadHeader(missing, message));
    EXPECT_EQ(message, QStringLiteral("headerファイルが存在しません"));
}

TEST(ReadHeader, SecondDriverFromFrameUnlessHeaderNamesOne)
{
    const QString start = QStringLiteral("2019/04/01 08:00:00");
    // The header's 0 leaves the second driver 202 already in the request, while 203 in the header
    // replaces it. The end line's IDs may be blank as long as its commas make four fields.
    EXPECT_EQ(ReadWith({start + ",101,201,0", start + ",,,"}, false, 0, 202).request.Drivers[1].DriverID, 202);
    EXPECT_EQ(ReadWith({start + ",101,201,203", start + ",,,"}, false, 0, 202).request.Drivers[1].DriverID, 203);
    // Leading-number reading with halves to even: " 12.5x" is 12.
    EXPECT_EQ(ReadWith({start + ", 12.5x,201,0", start + ",,,"}).request.TruckID, 12);
}

TEST(UnitPresets, FirmwareVersionAndPresetLines)
{
    ServerConfig config;
    config.HasMileage = true;
    struct Case {
        QStringList unitinfo;
        bool keeps;
    };
    // The version is compared for equality, not order: 2006070300 loses the presets, while both
    // 2006070301 and the lower 1999999999 keep them. The first row has it on the second line,
    // below a title line.
    const Case cases[] = {
        {{"Unit\tx\tx", "QR-1\t2006070300\tOK"}, false},
        {{"QR-1\t2006070301\tOK"}, true},
        {{"QR-1\t1999999999\tOK", ""}, true},
        {{"QR-1 2006070300 OK"}, false},   // blanks when fewer than three TAB fields
        {{"QR-1\t2006070300"}, true},      // two fields: version 0
    };
    for (const Case& c : cases) {
        CardFolder f;
        f.text(QStringLiteral("UnitInfo.txt"), c.unitinfo);
        ReadRequest r;
        r.Folder = f.path();
        r.DataKind = 1;
        EXPECT_EQ(CheckQuorbaVersion(r, config), c.keeps) << c.unitinfo.join('|').toStdString();
        EXPECT_EQ(r.MileageFlg, c.keeps ? 1 : 0);
        // The same request is asked again with only the kind changed, so a false here can come
        // from nothing but the kind.
        r.DataKind = 0;
        EXPECT_FALSE(CheckQuorbaVersion(r, config)) << "kind 0 never reads the presets";
    }

    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString::number(i * 10) + (i == 9 ? QStringLiteral("\x00junk") : QString());
    CardFolder f;
    f.text(QStringLiteral("unitinfo.txt"), {"QR-1\t2006070301\tOK"});
    f.text(QStringLiteral("drvpref.txt"), twelve);
    ReadRequest r;
    r.Folder = f.path();
    r.DataKind = 1;
    ReadDrivePreference(r, config);
    EXPECT_EQ(r.PreHighLimit, 10);
    EXPECT_EQ(r.PreHighReset, 20);
    EXPECT_EQ(r.PreLowLimit, 30);
    EXPECT_EQ(r.PreLowReset, 40);
    EXPECT_EQ(r.PreStart, 50);
    EXPECT_EQ(r.PreAcc, 60);
    EXPECT_EQ(r.PreDeadZone, 70);
    EXPECT_EQ(r.PreDec, 80);
    EXPECT_EQ(r.PreMaxG, 90);
    EXPECT_EQ(r.PreSteering, 100);

    f.text(QStringLiteral("drvpref.txt"), twelve.mid(0, 9));
    ReadRequest nine;
    nine.Folder = f.path();
    nine.DataKind = 1;
    ReadDrivePreference(nine, config);
    EXPECT_EQ(nine.PreHighLimit, 0);
    EXPECT_EQ(nine.PreSteering, 0);
}

TEST(BackupFolder, MonthFolderAndFreeName)
{
    QTemporaryDir root;
    ReadRequest r;
    r.RegNumber = QStringLiteral("品川100あ1234");
    r.Drivers[0].Name = QStringLiteral("山田");
    r.Ops[0].StartTime = WallTime(2019, 4, 1, 22);
    r.Ops[0].EndTime = WallTime(2019, 4, 3, 7);
    // The month folder follows the date passed in, January 2020, and not the operation's; the
    // operation's start and end days go into the name below it.
    const QString first = BackupFolderFor(r, root.path(), QDate(2020, 1, 15));
    EXPECT_EQ(first, root.path() + QStringLiteral("/BKUP2020年01月/品川100あ1234_山田_20190401_20190403"));
    // BackupFolderFor only works out a name, so the test creates the folder itself to make that
    // name taken; the next call then has to add _1.
    ASSERT_TRUE(QDir().mkpath(first));
    EXPECT_EQ(BackupFolderFor(r, root.path(), QDate(2020, 1, 15)), first + QStringLiteral("_1"));

    // Card data of kind 0 backs up chart, events and the route file.
    CardFolder card;
    card.bytes(QStringLiteral("Chart/Data1.dat"), "x");
    card.bytes(QStringLiteral("events/event.dat"), "y");
    card.bytes(QStringLiteral("ROUTE1.DAT"), "z");
    card.bytes(QStringLiteral("other.txt"), "w");
    r.Folder = card.path();
    ServerConfig config;
    config.BackupEnabled = true;
    config.BackupDir = root.path();
    BackupData(r, config);
    // BackupData is given no date, so the expected month folder is built from today's. Names are
    // checked for being free inside that month folder, which is why no _1 is expected here.
    const QString month = root.path() + QStringLiteral("/BKUP") + QDate::currentDate().toString(QStringLiteral("yyyy年MM月"));
    const QString folder = month + QStringLiteral("/品川100あ1234_山田_20190401_20190403");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Chart/Data1.dat")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/events/event.dat")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ROUTE1.DAT")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/other.txt")));
}
