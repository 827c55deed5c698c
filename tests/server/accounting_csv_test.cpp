// The accounting CSV of a card import: the file, byte for byte, against the record layout,
// and the imports that must write none.
#include "core/SettingsStore.h"
#include "platform/Cp932.h"
#include "server/AccountingCsv.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

// Builds one import with known figures, so that the tests can compare the accounting CSV with text
// worked out by hand. SetUp fills the settings, the place and gate lists, a request of two
// operation days and its events. The tests adjust single members and pass them to OutputCsv, which
// writes the file, or to MakeSoftecData, which hands back the lines. The number and place helpers
// are tested at the end without this fixture.
class AccountingCsvTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ServerConfig config;
    CsvLists lists;
    ReadRequest request;
    // Starts with one item, and Add appends behind it. That leading item gives no record of its
    // own.
    EventItems events{1};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetCommonAppDataFolder(dir.filePath(QStringLiteral("appdata")));
        config.CsvType = 1;
        config.CsvFolder = dir.filePath(QStringLiteral("csv"));
        // Creates only the root; the day's folder beneath it is left to OutputCsv.
        ASSERT_TRUE(QDir().mkpath(config.CsvFolder));
        // A place name of 25 characters holding a comma and quotes.
        lists.Places.resize(2);
        lists.Places[0].Name = QStringLiteral("未登録");
        lists.Places[1] = PlaceData{};
        lists.Places[1].ID = 5;
        // The cut to 20 characters comes before the quotes are doubled: nine characters up to 倉庫
        // plus A to K make 20. Doubling first would use up two of them and end the name at I.
        lists.Places[1].Name = QStringLiteral("東京,\"第一\"倉庫ABCDEFGHIJKLMNOP");
        lists.Places[1].Latitude = 2140672;
        lists.Places[1].Longitude = 8386238;
        // The expected label keeps six characters of the road and eight of the gate, so both names
        // of gate 102 are long enough to be cut. Gate 999 is not listed and takes the texts of
        // entry 0.
        lists.Gates = {TollGateRow{0, QStringLiteral("未登録"), QStringLiteral("未登録")},
                       TollGateRow{101, QStringLiteral("首都高速道路"), QStringLiteral("用賀")},
                       TollGateRow{102, QStringLiteral("東名高速道路株式"), QStringLiteral("東京インターチェンジ")}};

        request.DataKind = 0;
        request.TruckNo = 123456;
        request.Drivers[0].DriverID = 7;
        request.ImportTime = WallTime(2024, 4, 25, 9);
        OperationDay& op = request.Ops[0];
        op.StartTime = WallTime(2024, 4, 23, 8, 15);
        op.EndTime = WallTime(2024, 4, 24, 17, 40);
        // The header's second distance is the difference rounded down: 123.9 - 23.95 = 99.95 gives
        // 99, where rounding each part first would give 100.
        op.Distance = 123.9f;
        op.EmptyLoadDist = 23.95;
        op.DriverTimes[0].DriveTime = 8 * 3600 + 5 * 60 + 59;
        // 3725 s is 1 h 2 min 5 s, written 1.02: the digits after the point are minutes, and the
        // seconds are dropped.
        op.DriverTimes[0].WaitingTime = 3725;
        op.DriverTimes[0].OperateTime = -5;
        // A second day whose events still count.
        OperationDay second;
        second.StartTime = WallTime(2024, 4, 25, 6);
        second.EndTime = WallTime(2024, 4, 25, 7);
        second.Distance = 999;
        // Appending can move the elements, so op must not be used after this. The header takes its
        // times and distance from the first day; 999 appears nowhere in it.
        request.Ops.push_back(second);

        Add(WallTime(2024, 4, 23, 9, 0), 13, 0, 2140672, 8386238);   // at the place
        Add(WallTime(2024, 4, 23, 11, 0), 62, 101, 0, 0, 0);         // entry
        Add(WallTime(2024, 4, 23, 12, 5), 62, 102, 0, 0, 850);       // exit
        Add(WallTime(2024, 4, 24, 10, 30), 15, 0, 2000000, 8000000); // near no place
        Add(WallTime(2024, 4, 24, 13, 0), 62, 999, 0, 0, 300);       // exit without entry, unknown gate
        Add(WallTime(2024, 4, 25, 6, 30), 62, 101, 0, 0, 0);         // entry never closed
    }

    // For event 62, placeId is the gate's ID and toll goes into OperationID, where 0 marks a
    // passage without a toll. Call it in time order, since an exit is paired with the entry before
    // it.
    void Add(const QDateTime& t, int code, int placeId, int lat, int lon, int toll = 0)
    {
        EventItem e;
        e.Date = t;
        e.EventNo = code;
        e.PlaceID = placeId;
        e.Latitude = lat;
        e.Longitude = lon;
        e.OperationID = toll;
        events.push_back(e);
    }

    // The name joins 3456 from truck 123456, 000007 for driver 7 and the first day's start,
    // 202404230815. Changing any of these in SetUp changes the path.
    QString ExpectedPath() const { return config.CsvFolder + QStringLiteral("/20240425/3456000007202404230815.CSV"); }
    QStringList CsvFiles() const
    {
        // A folder that does not exist lists as empty, so a test expecting no file need not create
        // it.
        return QDir(config.CsvFolder + QStringLiteral("/20240425")).entryList(QDir::Files);
    }
};

TEST_F(AccountingCsvTest, FileMatchesTheRecordLayoutByteForByte)
{
    OutputCsv(config, lists, request, events);
    QFile file(ExpectedPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ExpectedPath().toStdString();
    const QStringList lines{
        // Header: shortened vehicle number, padded driver, distances rounded down, hours.minutes.
        QStringLiteral("\"0\",\"2024/04/23\",\"08:15\",\"2024/04/24\",\"17:40\",\"3456\",\"0\",\"0007\",\"0\",\"0\",0,0,123,99,"
                       "8.05,0.00,1.02,0.00,0,\"0\",\"0\""),
        // Work records: the place's first 20 characters, quotes doubled; the far event unplaced.
        QStringLiteral("\"1\",\"0\",\"0\",\"0\",\"0\",\"\",0,\"\",0,0,\"0\",0,\"0\",\"\",\"0\",\"0\",\"0\",\"0\",\"5\","
                       "\"東京,\"\"第一\"\"倉庫ABCDEFGHIJK\",\"2024/04/23\",\"09:00\""),
        QStringLiteral("\"1\",\"0\",\"0\",\"0\",\"0\",\"\",0,\"\",0,0,\"0\",0,\"0\",\"\",\"0\",\"0\",\"0\",\"1\",\"0\","
                       "\"未捕捉\",\"2024/04/24\",\"10:30\""),
        // Cost records: a paired section with cut gate labels, then an exit without entry.
        QStringLiteral("\"2\",\"01\",0,0,\"1\",850,\"1\",0,\"首都高速道路 用賀 ～ 東名高速道路 東京インターチェ\",\"2024/04/23\""),
        QStringLiteral("\"2\",\"01\",0,0,\"1\",300,\"1\",0,\" ～ 未登録 未登録\",\"2024/04/24\""),
    };
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, ToCp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

TEST_F(AccountingCsvTest, TripWithoutWorkOrTollsIsTheHeaderAlone)
{
    // Drops the events SetUp added and keeps the leading item.
    events.resize(1);
    OutputCsv(config, lists, request, events);
    QFile file(ExpectedPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 1);

    // Two zero-toll passages in a row close a section with toll 0.
    Add(WallTime(2024, 4, 23, 11, 0), 62, 101, 0, 0, 0);
    Add(WallTime(2024, 4, 23, 12, 0), 62, 102, 0, 0, 0);
    QStringList lines;
    ASSERT_TRUE(MakeSoftecData(config, lists, request, events, lines));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"2\",\"01\",0,0,\"1\",0,"))) << lines[1].toStdString();
}

TEST_F(AccountingCsvTest, ImportsThatWriteNoFile)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"verification data", [&] { request.DataKind = 90; }},
        {"GPS logger", [&] { request.DataKind = 100; }},
        {"export switched off", [&] { config.CsvType = 0; }},
        {"vehicle not in the master", [&] { request.TruckNo = 0; }},
        {"missing root folder", [&] { config.CsvFolder = QStringLiteral("C:\\QUORBACSV"); }},
    };
    // SetUp runs once for the whole loop, so each case restores config and request itself. Files
    // are not removed: one written by an early case would also fail later cases that look in the
    // same folder. CsvFiles reads config.CsvFolder, so it runs before the restore.
    for (const auto& [name, change] : cases) {
        const ServerConfig savedConfig = config;
        const ReadRequest savedRequest = request;
        change();
        OutputCsv(config, lists, request, events);
        EXPECT_TRUE(CsvFiles().isEmpty()) << name;
        config = savedConfig;
        request = savedRequest;
    }
}

TEST(AccountingCsv, NumbersAndNearestPlace)
{
    // Longer numbers keep their last four digits and lose the sign; shorter ones are padded to
    // four digits with the sign in front, so -1 takes five characters.
    for (const auto& [value, text] : std::vector<std::pair<qint64, const char*>>{
             {12, "0012"}, {123456, "3456"}, {-12345, "2345"}, {-1, "-0001"}, {0, "0000"}})
        EXPECT_EQ(CsvNumber4(value), QLatin1String(text)) << value;

    // Two places at the same rounded distance: the one listed first.
    ServerConfig config;
    PlaceList places(3);
    for (int k : {1, 2}) {
        places[size_t(k)].ID = 10 * k;
        places[size_t(k)].Latitude = 2140672;
        places[size_t(k)].Longitude = 8386238;
    }
    EventItem e;
    e.Latitude = 2140672 + 100;
    e.Longitude = 8386238;
    // The result is an index into the list, not the place's ID, which is 10 here.
    EXPECT_EQ(FindCsvPlace(config, places, e), 1);
}

} // namespace
