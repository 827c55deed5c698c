// GIS point files and the place-master CSV import, on a real database, with generated files.
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "masters/FrmInportPlaceM.h"
#include "masters/GisPointImport.h"
#include "masters/PlaceCsvImport.h"
#include "platform/Cp932.h"
#include "platform/Datum.h"
#include "support/TestDb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the point-file and place-list importers against a real PostgreSQL database and compares the
// Places table, the messages and the log with exact expected text. Each test writes its input as a
// CP932 file in a temporary folder, runs an import and reads the table back as joined strings. The
// fixture's own connection seeds and inspects the data, while code started through the import
// command or the window works on the application-wide TheDb(), which a test must open first and
// close afterwards. Dialogs are answered from queues filled beforehand and recorded in order, so a
// test clears the record before each new scenario.
class ImportDbTest : public ::testing::Test {
protected:
    // Declared before db, so it is destroyed after it: members go in reverse order, and the
    // database has to outlive the connection opened on it.
    TestDb tdb;
    DbConnection db;
    // Answers must be queued before the call that asks for them; entries then holds what was
    // shown, in order, including file choices and log openings.
    ScopedDialogService dialogs;
    QTemporaryDir dir;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        // A fatal failure here keeps the test body from running, so no test works on an unopened
        // connection.
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(dir.isValid());
    }
    // The ASSERT leaves only this helper, not the calling test: after a failed statement the test
    // is marked failed but goes on with its next line.
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    // Turns each row into one string with cells joined by '|', so a whole table compares as a
    // list. SQL NULL prints as NULL and an empty string as nothing, which keeps the two apart.
    // Queries giving several rows need ORDER BY, since the comparison depends on order. The check
    // is an EXPECT because gtest's fatal ASSERT cannot be used in a function that returns a value.
    QStringList Rows(const QString& sql)
    {
        QStringList out;
        DbReader r = db.query(sql);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        while (r.next()) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i)
                cells << (r.value(i).isNull() ? QStringLiteral("NULL") : NzText(r.value(i)));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Writing a name again replaces the old content, which lets a loop reuse one file name. The
    // file is closed when f goes out of scope, so its buffered bytes are on disk before the caller
    // gets the path.
    QString Write(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToCp932(text));
        return path;
    }
};

// A block-level record: name parts, latitude, longitude and the representative flag.
QString Block(const char* block, double lat, double lon, const char* flag)
{
    // Fills a 13-column record matching kBlockHead. The flag lands in column 11, the
    // representative flag; the constant 1 just before it is the address-display flag, so a record
    // made with flag 0 still carries a 1 next door and catches a reader that is one column off.
    // Six decimals make 35 appear as 35.000000.
    return QStringLiteral("\"東京都\",\"千代田区\",\"霞が関一丁目\",\"%1\",\"9\",\"-1000.0\",\"2000.0\",\"%2\",\"%3\",\"1\",\"%4\",\"0\",\"0\"\r\n")
        .arg(QString::fromUtf8(block))
        .arg(lat, 0, 'f', 6)
        .arg(lon, 0, 'f', 6)
        .arg(QString::fromUtf8(flag));
}

// Latitude and longitude are columns 8 and 9 here but 7 and 8 in the district layout below, so the
// two layouts cannot share column positions.
const QString kBlockHead = QStringLiteral("都道府県名,市区町村名,大字・丁目名,街区符号・地番,座標系番号,Ｘ座標,Ｙ座標,緯度,経度,住居表示フラグ,代表フラグ,更新前履歴フラグ,更新後履歴フラグ\r\n");
// Has no representative flag and no block column: each district record becomes a place, named from
// prefecture, city and district alone.
const QString kDistrictHead = QStringLiteral("都道府県コード,都道府県名,市区町村コード,市区町村名,大字町丁目コード,大字町丁目名,緯度,経度,原典資料コード,大字・字・丁目区分コード\r\n");

TEST(GisPoints, ShiftKindsAndRounding)
{
    double lat = 0, lon = 0;
    // Longitude comes before latitude both in the arguments and in the results; swapping a pair
    // still compiles and gives wrong positions.
    Wgs84ToTokyo(139, 35, &lon, &lat);
    EXPECT_NEAR(lat, 34.996713687, 1e-9);
    EXPECT_NEAR(lon, 139.003114456, 1e-9);
    QString x, y;
    // Success is -1, not 1 or 0. The text packs degrees, a point, then two digits each for
    // minutes, seconds and hundredths: 34.996713687 is 34 degrees 59' 48.169", rounded to 48.17",
    // hence N34.594817.
    ASSERT_EQ(ExFlBearingToBearing(lon, lat, &x, &y), -1);
    EXPECT_EQ(y, QStringLiteral("N34.594817"));   // 59' 48.169"
    EXPECT_EQ(x, QStringLiteral("E139.001121"));  // 0' 11.212"
    // 59.995" carries into the minute and the degree.
    ASSERT_EQ(ExFlBearingToBearing(139 + 59 / 60.0 + 59.995 / 3600, 35 + 59.9951 / 3600, &x, &y), -1);
    // 59.995" rounds to 60.00", which makes 59' into 60' and so 139 into 140 degrees. Formatting
    // the parts without the carry would leave a 60 in the seconds or minutes.
    EXPECT_EQ(x, QStringLiteral("E140.000000"));
    // Here the minutes were 0, so the carry stops at 01 and the degree stays 35.
    EXPECT_EQ(y, QStringLiteral("N35.010000"));
    EXPECT_NE(ExCheckBearing(x), 0);
    EXPECT_NE(ExCheckBearing(y), 0);

    // The kind follows from the start of the bare file name, ignoring case: 001 replaces and 002
    // appends. The third path has the prefix in its folder and inside the name, but not at the
    // name's start, so it counts as neither.
    EXPECT_EQ(GisFileKindOf(QStringLiteral("/a/gis001-tokyo.csv")), GisFileKind::Replace);
    EXPECT_EQ(GisFileKindOf(QStringLiteral("GIS002-13.csv")), GisFileKind::Append);
    EXPECT_EQ(GisFileKindOf(QStringLiteral("/gis001-dir/xGIS001-.csv")), GisFileKind::None);
}

TEST_F(ImportDbTest, GisReplaceAppendAndAllOrNothing)
{
    // One live and one deleted row, so the checks cover both: a failed import has to keep them,
    // and a successful replace has to remove them.
    Exec("INSERT INTO Places (ID,Name,H_ADDR,Latitude,Longitude,H_USR_01,REC_DelFlag) VALUES "
         "(7,'old','a','N1.000000','E1.000000','090020003020',0),(8,'gone','b','N1.000000','E1.000000',NULL,1)");
    const QStringList before = Rows("SELECT ID,Name,H_USR_01,REC_DelFlag FROM Places ORDER BY ID");
    // A short last record: nothing changes.
    const QString bad = Write(QStringLiteral("GIS001-bad.csv"),
                              kBlockHead + Block("1", 35, 139, "1") + QStringLiteral("\"東京都\",\"千代田区\"\r\n"));
    qint64 count = -1;
    QString error;
    EXPECT_FALSE(ImportGisPoints(db, bad, GisFileKind::Replace, &count, &error));
    // Lines count from 1 with the heading included: heading 1, good record 2, short record 3.
    EXPECT_TRUE(error.startsWith(QStringLiteral("【3行目】"))) << error.toStdString();
    EXPECT_EQ(Rows("SELECT ID,Name,H_USR_01,REC_DelFlag FROM Places ORDER BY ID"), before);

    // The replace file (lower-case name): representative points only, numbered from 1.
    const QString good = Write(QStringLiteral("gis001-tokyo.csv"),
                               kBlockHead + Block("1", 35, 139, "1") + Block("2", 35.5, 139.5, "0") + Block("3", 36, 140, "1"));
    ASSERT_EQ(GisFileKindOf(good), GisFileKind::Replace);
    std::vector<qint64> progress;
    ASSERT_TRUE(ImportGisPoints(db, good, GisFileKind::Replace, &count, &error, [&](qint64 n) { progress.push_back(n); }))
        << error.toStdString();
    EXPECT_EQ(count, 2);
    // One call per data record, giving the places taken so far rather than the records read: the
    // second record has flag 0, so 1 is reported twice.
    EXPECT_EQ(progress, (std::vector<qint64>{1, 1, 2}));
    double la = 0, lo = 0;
    // The second place's position is computed with the functions checked above, while the first is
    // compared with fixed text, so a conversion error cannot cancel itself out on both sides.
    Wgs84ToTokyo(140, 36, &lo, &la);
    QString x3, y3;
    ASSERT_EQ(ExFlBearingToBearing(lo, la, &x3, &y3), -1);
    // The query has no filter, so it also proves that the old rows 7 and 8 are gone. Name is
    // stored with a leading N and H_ADDR with a leading A. The four fields after the longitude are
    // empty strings, not NULL. Block 3 gets ID 2, since the skipped block 2 uses up no number.
    EXPECT_EQ(Rows("SELECT ID,Name,H_ADDR,Latitude,Longitude,Kana,RegName,H_USR_01,H_TEL_NO,REC_DelFlag FROM Places ORDER BY ID"),
              (QStringList{"1|N東京都千代田区霞が関一丁目1|A東京都千代田区霞が関一丁目1|N34.594817|E139.001121|||||0",
                           "2|N東京都千代田区霞が関一丁目3|A東京都千代田区霞が関一丁目3|" + y3 + "|" + x3 + "|||||0"}));
    // The server's time in both stamps.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Places WHERE REC_NewDate IS NULL OR REC_UpDate IS NULL"), QStringList{"0"});

    // Appending numbers after the highest ID; passing 9999999 is refused before writing.
    const QString district = Write(QStringLiteral("GIS002-13.csv"),
                                   kDistrictHead + QStringLiteral("13,東京都,13101,千代田区,131010001,丸の内一丁目,35.681,139.767,1,1\r\n"
                                                                  "13,\"東京都\",13101,\"千代田区\",131010002,\"丸の内二丁目\",35.679,139.763,1,1\r\n"));
    // The first record mixes no quotes with plain text and the second quotes its names; both must
    // be read alike.
    ASSERT_TRUE(ImportGisPoints(db, district, GisFileKind::Append, &count, &error)) << error.toStdString();
    EXPECT_EQ(Rows("SELECT ID,Name FROM Places WHERE ID>2 ORDER BY ID"),
              (QStringList{"3|N東京都千代田区丸の内一丁目", "4|N東京都千代田区丸の内二丁目"}));
    // With 9999998 as the highest ID, the two records would need 9999999 and 10000000. The first
    // would still fit, so the unchanged ID list below shows that the file is refused as a whole.
    Exec("UPDATE Places SET ID=9999998 WHERE ID=4");
    const QStringList full = Rows("SELECT ID FROM Places ORDER BY ID");
    EXPECT_FALSE(ImportGisPoints(db, district, GisFileKind::Append, &count, &error));
    EXPECT_EQ(error, QStringLiteral("場所IDが9999999を超えるため、取り込めません。"));
    EXPECT_EQ(Rows("SELECT ID FROM Places ORDER BY ID"), full);

    // An empty table starts at 1.
    Exec("DELETE FROM Places");
    ASSERT_TRUE(ImportGisPoints(db, district, GisFileKind::Append, &count, &error));
    EXPECT_EQ(Rows("SELECT ID FROM Places ORDER BY ID"), (QStringList{"1", "2"}));
}

// A replace file that brings no place would leave the master empty: it is refused with a
// message and every place, live or deleted, stays.
TEST_F(ImportDbTest, GisFileWithoutPlacesIsRefusedAndKeepsThePlaces)
{
    Exec("INSERT INTO Places (ID,Name,H_ADDR,Latitude,Longitude,H_USR_01,REC_DelFlag) VALUES "
         "(7,'old','a','N1.000000','E1.000000','090020003020',0),(8,'gone','b','N1.000000','E1.000000',NULL,1)");
    const QStringList before = Rows("SELECT ID,Name,H_USR_01,REC_DelFlag FROM Places ORDER BY ID");
    const QString noData = QStringLiteral("取り込むデータ行がありません。場所マスタは変更していません。");
    struct Case {
        const char* name;
        QString text;
        QString error;
    };
    // The garbage line stands first in its file and is therefore passed over as the heading,
    // giving the no-data message instead of a line error. Flags 0 and 2 in the last case show that
    // only 1 marks a representative point.
    const Case cases[] = {
        {"empty", QString(), noData},
        {"heading only", kBlockHead, noData},
        {"heading and blank lines", kBlockHead + QStringLiteral("\r\n\r\n"), noData},
        {"one garbage line", QStringLiteral("xyz,1,2"), noData},
        {"no representative point", kBlockHead + Block("1", 35, 139, "0") + Block("2", 35, 139, "2"),
         QStringLiteral("代表フラグが1の地点がありません。場所マスタは変更していません。")},
    };
    for (const Case& c : cases) {
        // Adds the case name to failure output; the checks in the loop would otherwise look the
        // same for all cases.
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("GIS001-x.csv"), c.text);
        // Starts at -1 so that the 0 expected below must have been set by the import.
        qint64 count = -1;
        QString error;
        EXPECT_FALSE(ImportGisPoints(db, path, GisFileKind::Replace, &count, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(Rows("SELECT ID,Name,H_USR_01,REC_DelFlag FROM Places ORDER BY ID"), before);
    }
    // The import command's replace says so in its error box, never "GIS取込終了".
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql));
    QStringList shown;
    // The second callback receives the text shown on the normal path; an error goes to a dialog
    // instead, which is why shown has to stay empty.
    ImportGisPointsReplace(Write(QStringLiteral("GIS001-empty.csv"), kBlockHead), {{}, [&](const QString& t) { shown << t; }});
    // Closed before the checks, because a failing ASSERT would leave the test with the shared
    // connection still open.
    TheDb().close();
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("CSV読込エラー"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("読込中にエラーが発生しました。\n") + noData);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(Rows("SELECT ID,Name,H_USR_01,REC_DelFlag FROM Places ORDER BY ID"), before);
}

// ---- Place-master CSV import -------------------------------------------------------------------

class PlaceCsvTest : public ImportDbTest {
protected:
    QString logPath;
    // Knows a single address and returns false for others without touching lat and lon. Its fixed
    // answer differs from what N35,E139 converts to, so the stored position tells whether it came
    // from the columns or from the address.
    PlaceCsvImporter::Locate locate = [](const QString& address, QString& lat, QString& lon) {
        if (address != QStringLiteral("東京都千代田区"))
            return false;
        lat = QStringLiteral("N35.400000");
        lon = QStringLiteral("E139.400000");
        return true;
    };
    void SetUp() override
    {
        // The override replaces the base SetUp, so the database would not be opened without this
        // call.
        ImportDbTest::SetUp();
        logPath = dir.filePath(QStringLiteral("ImportPlaceMLog.txt"));
    }
    // Gives the log entries without their date, or an empty list if there is no log. Two entries
    // split at CR LF into three pieces, the last one empty; that piece is checked and dropped.
    // Each entry must begin with today's date and a space, which are cut off so the expected texts
    // stay constant.
    QStringList Log()
    {
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = FromCp932(f.readAll()).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString());   // every entry ends with CR LF
        const QString date = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ');
        for (QString& l : lines) {
            EXPECT_TRUE(l.startsWith(date)) << l.toStdString();
            l = l.mid(date.size());
        }
        return lines;
    }
};

TEST_F(PlaceCsvTest, RowsActionsAndLog)
{
    // Rows 5 and 50 are live, so a delete that reaches too far would also take 50. Rows 20 and 21
    // are marked deleted: one is revived by an update, the other must block an insert.
    Exec("INSERT INTO Places (ID,Name,H_ADDR,Latitude,Longitude,REC_DelFlag) VALUES "
         "(5,'five','a','N1.000000','E1.000000',0),(50,'fifty','a','N1.000000','E1.000000',0),"
         "(20,'deleted','a','N1.000000','E1.000000',1),(21,'deleted','a','N1.000000','E1.000000',1)");
    QString x, y;
    double tLat = 0, tLon = 0;
    // The file's N35,E139 is taken as WGS84 and shifted to the Tokyo datum, so rows with that
    // position are expected to hold this converted pair.
    Wgs84ToTokyo(139, 35, &tLon, &tLat);
    ExFlBearingToBearing(tLon, tLat, &x, &y);
    const QString path = Write(QStringLiteral("places.csv"),
                               QStringLiteral("場所ID,場所名,フリガナ,住所,緯度,経度,区分\r\n"
                                              "1,名1,ﾒｲ,東京都千代田区,N35,E139,1\r\n"     // 2
                                              "2,O'Neil,,不明住所,n35,e139,1\r\n"           // 3 lower case, w1002
                                              "3,名3,,,N35,E139,1\r\n"                      // 4 empty address, w1002
                                              "4,名4,,東京都千代田区,,,1\r\n"               // 5 address search
                                              "6,名6,,不明,,,1\r\n"                         // 6 f4008
                                              "7,x\r\n"                                     // 7 f4001
                                              "\r\n"                                        // 8 skipped
                                              "0,a,,a,N35,E139,1\r\n"                       // 9 f4002
                                              "-3,a,,a,N35,E139,1\r\n"                      // 10 f4002
                                              "abc,a,,a,N35,E139,1\r\n"                     // 11 f4002
                                              "10000000,a,,a,N35,E139,1\r\n"                // 12 f4003
                                              "9999999,最大,,東京都千代田区,N35,E139,1\r\n" // 13 ok
                                              "8,a,,a,N35,E139,9\r\n"                       // 14 f4004
                                              "9,a,,a,N35,,1\r\n"                           // 15 f4005
                                              "10,a,,a,S35,E139,1\r\n"                      // 16 f4006
                                              "11,a,,a,N35,W139,1\r\n"                      // 17 f4007
                                              "1,dup,,東京都千代田区,N35,E139,1\r\n"        // 18 f5004
                                              "12,a,,東京都千代田区,N35,E139,2\r\n"         // 19 f5005
                                              "13,a,,a,N35,E139,3\r\n"                      // 20 f5006
                                              "5 OR 1=1,x,,x,bad,bad,3\r\n"                 // 21 deletes 5 alone
                                              "20,復活,,東京都千代田区,N35,E139,2\r\n"      // 22 revives
                                              "21,a,,東京都千代田区,N35,E139,1\r\n"         // 23 f5004 (deleted row)
                                              "22,北,,東京都千代田区,N95,E139,1\r\n"));     // 24 w1001, address used
    PlaceCsvImporter importer(db, logPath, locate);
    QStringList progress;
    importer.Progress = [&](const QString& t) { progress << t; };
    const int result = importer.ImportPlaceCsv(path);
    EXPECT_EQ(importer.Warnings, 3);
    EXPECT_EQ(importer.Errors, 14);
    // The result is warnings plus errors, 3 + 14, not the number of rows stored. Rows with a
    // warning are still written: IDs 2, 3 and 22 appear in the table below.
    EXPECT_EQ(result, 17);
    EXPECT_EQ(progress.value(0), QStringLiteral("現在、1/23を処理中。"));
    // Entries follow file order. Text that is no number, such as abc, is logged as ID 0, and a row
    // with too few fields still shows its ID.
    EXPECT_EQ(Log(), (QStringList{
                         "【行番号：3】【ID番号：2】(w1002) 住所検索該当無しエラー",
                         "【行番号：4】【ID番号：3】(w1002) 住所検索該当無しエラー",
                         "【行番号：6】【ID番号：6】(f4008) 緯度/経度/住所変換エラー",
                         "【行番号：7】【ID番号：7】(f4001) 項目数エラー",
                         "【行番号：9】【ID番号：0】(f4002) ID0エラー",
                         "【行番号：10】【ID番号：-3】(f4002) ID0エラー",
                         "【行番号：11】【ID番号：0】(f4002) ID0エラー",
                         "【行番号：12】【ID番号：10000000】(f4003) ID桁数オーバーエラー",
                         "【行番号：14】【ID番号：8】(f4004) 削除区分種別エラー",
                         "【行番号：15】【ID番号：9】(f4005) 緯度または経度変換エラー",
                         "【行番号：16】【ID番号：10】(f4006) 緯度変換エラー",
                         "【行番号：17】【ID番号：11】(f4007) 経度変換エラー",
                         "【行番号：18】【ID番号：1】(f5004) 登録済みエラー",
                         "【行番号：19】【ID番号：12】(f5005) 未登録エラー",
                         "【行番号：20】【ID番号：13】(f5006) 未登録エラー",
                         "【行番号：23】【ID番号：21】(f5004) 登録済みエラー",
                         "【行番号：24】【ID番号：22】(w1001) 緯度/経度変換エラー",
                     }));
    // No filter on REC_DelFlag: row 5 is missing altogether, so a delete removes the record
    // instead of flagging it. Row 21 keeps its old content and flag after the refused insert.
    EXPECT_EQ(Rows("SELECT ID,Name,Kana,H_ADDR,Latitude,Longitude,REC_DelFlag FROM Places ORDER BY ID"),
              (QStringList{"1|名1|ﾒｲ|東京都千代田区|" + y + "|" + x + "|0",
                           "2|O'Neil||不明住所|" + y + "|" + x + "|0",
                           "3|名3|||" + y + "|" + x + "|0",
                           "4|名4||東京都千代田区|N35.400000|E139.400000|0",
                           "20|復活||東京都千代田区|" + y + "|" + x + "|0",
                           "21|deleted||a|N1.000000|E1.000000|1",
                           "22|北||東京都千代田区|N35.400000|E139.400000|0",
                           "50|fifty||a|N1.000000|E1.000000|0",
                           "9999999|最大||東京都千代田区|" + y + "|" + x + "|0"}));
    // The importer reports row problems through its counters and log alone; the closing messages
    // belong to RunPlaceCsvImport.
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(PlaceCsvTest, EmptyFilesAbortsAndClosingMessages)
{
    // Heading only: "no data", then the plain closing message.
    const QString dataDir = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(dataDir + QStringLiteral("/Desktop"));
    const QByteArray oldHome = qgetenv("HOME");
    // Moves the desktop, and with it the error log, into the temporary folder, so the test does
    // not write to the real one.
    qputenv("HOME", dataDir.toUtf8());
    qputenv("ZZ_SETTINGS_DIR", dataDir.toUtf8());
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql));
    const QString heading = Write(QStringLiteral("heading.csv"), QStringLiteral("場所ID,場所名,フリガナ,住所,緯度,経度,区分\r\n"));
    dialogs->pathAnswers << heading;
    RunPlaceCsvImport({});
    ASSERT_EQ(dialogs->entries.size(), 3);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("open"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("CSVファイルの選択"));
    // With nothing rejected or warned about, the closing text is a plain message and no question
    // about the log follows.
    EXPECT_EQ(dialogs->messages(), (QStringList{"指定されたCsvファイルにはデータが存在しませんでした。", "場所マスター取込が終了しました。"}));
    // All rows rejected: no data, then the question; Yes opens the log on the desktop.
    dialogs->entries.clear();
    // The first line is skipped whatever it holds, so a bare h serves as heading. The only data
    // row has ID 0 and is rejected, which leaves both no data and a logged error.
    dialogs->pathAnswers << Write(QStringLiteral("bad.csv"), QStringLiteral("h\r\n0,a,,a,N35,E139,1\r\n"));
    dialogs->yesNoAnswers << true;
    RunPlaceCsvImport({});
    ASSERT_EQ(dialogs->entries.size(), 4);
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("指定されたCsvファイルにはデータが存在しませんでした。"));
    EXPECT_EQ(dialogs->entries[2].kind, QStringLiteral("yesno"));
    EXPECT_EQ(dialogs->entries[2].text, QStringLiteral("場所マスター取込が終了しました。エラーログを開きますか？"));
    EXPECT_EQ(dialogs->entries[3].kind, QStringLiteral("desktop"));
    EXPECT_EQ(dialogs->entries[3].text, PlaceImportLogPath());
    EXPECT_TRUE(PlaceImportLogPath().startsWith(dataDir + QStringLiteral("/Desktop/")));
    // A position that is no number aborts the whole import: the rows before it, an insert,
    // an update and a delete, are undone with it, and the message says so.
    Exec("INSERT INTO Places (ID,Name,H_ADDR,Latitude,Longitude,REC_DelFlag) VALUES "
         "(7,'seven','a','N1.000000','E1.000000',0),(8,'eight','a','N1.000000','E1.000000',0)");
    const QStringList before = Rows("SELECT ID,Name,Latitude,REC_DelFlag FROM Places ORDER BY ID");
    dialogs->entries.clear();
    // The insert, update and delete are all valid and run before N3x5 is reached. A position of
    // this kind stops the import, unlike S35 or N95, which affect only their own row.
    dialogs->pathAnswers << Write(QStringLiteral("abort.csv"), QStringLiteral("h\r\n1,a,,a,N35,E139,1\r\n7,changed,,a,N35,E139,2\r\n"
                                                                              "8,a,,a,,,3\r\n2,b,,b,N3x5,E139,1\r\n"));
    RunPlaceCsvImport({});
    // The abort message is the only one: neither the closing message nor the question about the
    // log follows it.
    EXPECT_EQ(dialogs->messages(),
              QStringList{"取込エラーが発生しました。\n取込を中止します。\nこのファイルの内容は場所マスターに反映していません。"});
    EXPECT_EQ(Rows("SELECT ID,Name,Latitude,REC_DelFlag FROM Places ORDER BY ID"), before);
    // A transaction left open would hold locks on rows 7 and 8, and the DELETE sent over the other
    // connection just below would wait for them.
    EXPECT_FALSE(TheDb().inTransaction());
    Exec("DELETE FROM Places");
    // A missing file.
    PlaceCsvImporter importer(db, logPath, locate);
    dialogs->entries.clear();
    // -1 keeps a file that could not be read apart from 0, an import without warnings or errors.
    EXPECT_EQ(importer.ImportPlaceCsv(dir.filePath(QStringLiteral("none.csv"))), -1);
    EXPECT_EQ(dialogs->messages(), QStringList{dir.filePath(QStringLiteral("none.csv")) + QStringLiteral("は存在しません。")});
    // The window: 実行 runs the import and clears its label; the chosen folder is remembered.
    FrmInportPlaceM window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("場所マスター取込"));
    dialogs->entries.clear();
    dialogs->pathAnswers << Write(QStringLiteral("window.csv"), QStringLiteral("h\r\n30,窓,,a,N35,E139,1\r\n"));
    // The click runs the import to its end before returning, since the dialogs are answered from
    // the queue, so the results can be checked at once.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
    // Without the main window's address search every converted row carries a w1002 warning.
    ASSERT_EQ(dialogs->entries.size(), 2);
    // The file choice records the folder it starts in: the one that held the files picked earlier
    // in this test.
    EXPECT_EQ(dialogs->entries[0].text, dir.path());
    // No yes/no answer is queued for this run, and the total of two entries shows that the log was
    // not opened.
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("場所マスター取込が終了しました。エラーログを開きますか？"));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("lblMsg"))->text().isEmpty());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(Rows("SELECT ID,Name FROM Places WHERE ID=30"), QStringList{"30|窓"});
    TheDb().close();
    // The environment belongs to the whole process, so tests that run later would otherwise look
    // for their desktop in a folder that has been removed.
    qputenv("HOME", oldHome);
    qunsetenv("ZZ_SETTINGS_DIR");
}

// A session whose desktop folder (as the desktop names it) does not exist yet: the import
// makes it and writes its log there instead of stopping.
TEST_F(PlaceCsvTest, TheLogFolderIsTheDesktopsOwnMadeWhenMissing)
{
    const QString home = dir.filePath(QStringLiteral("newhome"));
    QDir().mkpath(home + QStringLiteral("/.config"));
    // The desktop's own settings file names the folder; the test creates the file but not the
    // folder, so its existence at the end is the import's work.
    QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write(QStringLiteral("XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n").toUtf8());
    // Flushes the line to disk; dirs stays in scope until the end of the test, so without this the
    // lookup could find an empty file.
    dirs.close();
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toUtf8());
    // Set together with HOME, because a value already present in the session would take precedence
    // over the .config folder under the new home.
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("ZZ_SETTINGS_DIR", home.toUtf8());
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql));
    {
        // The inner block destroys the window while the connection is still open and the changed
        // environment still applies.
        FrmInportPlaceM window;
        dialogs->pathAnswers << Write(QStringLiteral("desk.csv"), QStringLiteral("h\r\n31,机,,a,N35,E139,1\r\n"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
    }
    TheDb().close();
    qputenv("HOME", oldHome);
    // A null value means the variable was not set, which differs from set but empty; it is removed
    // again so that later lookups fall back to the default.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    qunsetenv("ZZ_SETTINGS_DIR");
    // Comes after the cleanup on purpose: a fatal failure ends the test here, and by now the
    // environment and TheDb() are already restored.
    ASSERT_EQ(dialogs->entries.size(), 2) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("場所マスター取込が終了しました。エラーログを開きますか？"));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/デスクトップ/ImportPlaceMLog.txt")));
    EXPECT_EQ(Rows("SELECT ID,Name FROM Places WHERE ID=31"), QStringList{"31|机"});
}

} // namespace
