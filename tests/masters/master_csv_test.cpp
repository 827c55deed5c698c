// Master CSV files: the row checks and layouts of the import, the export's bytes, the CP932
// round trip through the replacement save, and the replacement's own rules, on a real database.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "masters/MasterCsv.h"
#include "platform/Cp932.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

// These tests follow a master file through its whole path: text is split into records, checked
// against options and lookup lists, turned into grid cells, turned back into rows and written over
// the table. The first part needs no database, because the options and lookups are built by hand
// and passed in. The second part opens its own connection, fills the master tables, and compares
// exports and table contents before and after a replacement. The numbers 84 to 89 select the
// master and with it the columns, the checks and the messages.
MasterCsvOptions Options(int type, int model = 0, int bbMode = 0)
{
    MasterCsvOptions o;
    o.ConfigType = type;
    o.SystemModel = model;
    o.BBMode = bbMode;
    o.DefaultCriterionID = QStringLiteral("MODEL_GPS");
    return o;
}

// The valid references for the row checks: an ID that is not listed here, such as class 3 or
// office 30, is refused. The templates all have ID 0 and are told apart by name.
MasterLookups Lookups()
{
    MasterLookups l;
    l.Classes = {{1, QStringLiteral("大型")}, {2, QStringLiteral("2:未登録")}};
    l.Belongs = {{10, QStringLiteral("本社")}, {20, QStringLiteral("支店")}};
    l.Drivers = {{5, QStringLiteral("山田")}, {6, QStringLiteral("佐藤")}};
    l.Templates = {{0, QStringLiteral("MODEL_GPS")}, {0, QStringLiteral("TPL2")}};
    return l;
}

// Bundles the three outputs of one parse, so a test can check the result, the rows and the message
// together.
struct Parsed {
    MasterCsvReadResult Result;
    std::vector<MasterCsvRow> Rows;
    MasterCsvMessage Message;
};

Parsed Parse(const QString& text, const MasterCsvOptions& o, const MasterLookups& l = Lookups())
{
    Parsed p;
    p.Result = ParseMasterCsv(text, o, l, &p.Rows, &p.Message);
    return p;
}

TEST(MasterCsvRows, LeadingNumbersAndIdentifierWidth)
{
    const struct {
        // Blanks inside a number are dropped (" 1 2" is 12), reading stops at the first letter
        // (12abc is 12) and &H starts a hexadecimal number. A half rounds to the even neighbour:
        // 2.5 becomes 2 but 3.5 becomes 4. Text without a number gives 0.
        const char* text;
        qint32 value;
    } numbers[] = {{"0012", 12}, {"7.0", 7}, {" 1 2", 12}, {"12abc", 12}, {"&H10", 16}, {"2.5", 2}, {"3.5", 4}, {"abc", 0}, {"", 0}};
    for (const auto& c : numbers)
        EXPECT_EQ(MasterCsvNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    // Set to true first, so the false below must come from the call.
    bool ok = true;
    MasterCsvNumber(QStringLiteral("99999999999"), &ok);
    EXPECT_FALSE(ok);

    // The ID is kept as written; the checks use its value.
    Parsed p = Parse(QStringLiteral("車種ID,車種名\r\n0012,大型\r\n9999999,最大\r\n"), Options(84));
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok);
    ASSERT_EQ(p.Rows.size(), 2u);
    // The leading zeros survive in the row, although 12 is the value used for checking.
    EXPECT_EQ(p.Rows[0].ID, QStringLiteral("0012"));
    EXPECT_EQ(p.Rows[0].LineNo, 2);
    // 10000000 has eight digits; 9999999 above is the largest ID that passes.
    p = Parse(QStringLiteral("車種ID,車種名\r\n10000000,大きすぎ\r\n"), Options(84));
    EXPECT_EQ(p.Result, MasterCsvReadResult::Failed);
    EXPECT_EQ(p.Message.Title, QStringLiteral("ID桁数エラー"));
    EXPECT_EQ(p.Message.Text, QStringLiteral("【ID番号：10000000】\nIDは、7桁までの数値としてください。\n\nデータの取込を中止しました。"));
}

TEST(MasterCsvRows, RepeatsNameBothLinesCountingHeaderAndBlankLines)
{
    const struct {
        const char* text;
        int type;
        const char* title;
        const char* message;
    } cases[] = {
        // "7" and "7.0" are one ID; the blank line 3 still counts.
        {"車種ID,車種名\r\n7,a\r\n\r\n# comment\r\n7.0,b\r\n", 84, "ID重複エラー",
         "【重複ID番号：7】\n【5行目】のID番号が【2行目】のID番号と重複しています。"},
        // "2.5" is stored as 2: it repeats "2".
        {"車種ID,車種名\n2,a\n2.5,b\n", 84, "ID重複エラー", "【重複ID番号：2】\n【3行目】のID番号が【2行目】のID番号と重複しています。"},
        {"h\n1,11,A-1,1,10,0,,0\n2,11,A-2,1,10,0,,0\n", 86, "車両№重複エラー",
         "【重複車両№：11】\n【3行目】の車両№が【2行目】の車両№と重複しています。"},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(QString::fromUtf8(c.text), Options(c.type));
        EXPECT_EQ(p.Result, MasterCsvReadResult::Failed) << c.text;
        EXPECT_EQ(p.Message.Title, QString::fromUtf8(c.title)) << c.text;
        EXPECT_EQ(p.Message.Text, QString::fromUtf8(c.message) + QStringLiteral("\n\nデータの取込を中止しました。")) << c.text;
        // The first row was good, yet no row is handed over: a failed file gives nothing to the
        // caller.
        EXPECT_TRUE(p.Rows.empty());
    }
}

TEST(MasterCsvRows, MasterTests)
{
    // Each line breaks one rule and keeps the fields before it valid, so the expected message can
    // come from that rule alone. References are checked against Lookups(): class 3, office 30 and
    // driver 7 are not in it. N35.602508 fails where N35.302508 passes, because 60 is too large
    // for the minutes after the point, and E181 lies beyond 180 degrees. The BB flag has a 16-bit
    // range, so 40000 is refused although it fits in 32 bits.
    const struct {
        int type;
        const char* line;   // line 2 of the file
        const char* title;  // empty: passes
        const char* text;
    } cases[] = {
        {84, "1, ", "車種名未入力", "車種名が入力されていません。"},
        {85, "1,", "所属名未入力", "所属名が入力されていません。"},
        {86, "1,0,A,1,10,0,,0", "車両№エラー", "車両№が不正です。"},
        {86, "1,5,,1,10,0,,0", "", "登録番号が入力されていません。"},   // the box without a title
        {86, "1,5,A,0,10,0,,0", "車種コードエラー", "車種コードが入力されていません。"},
        {86, "1,5,A,3,10,0,,0", "車種コードエラー", "車種コードが不正です。"},
        {86, "1,5,A,1,,0,,0", "所属コードエラー", "所属コードが入力されていません。"},
        {86, "1,5,A,1,30,0,,0", "所属コードエラー", "所属コードが不正です。"},
        {86, "1,5,A,1,10,7,,0", "乗務員コードエラー", "乗務員コードが不正です。"},
        {86, "1,5,A,1,10,0,nosuch,0", "評価テンプレート名エラー", "評価テンプレート名が不正です。"},
        {87, "1,,10", "乗務員名未入力", "乗務員名が入力されていません。"},
        {87, "1,a,0", "所属コードエラー", "所属コードが入力されていません。"},
        {87, "1,a,11", "所属コードエラー", "所属コードが不正です。"},
        {88, "1,,k,addr,N35.302508,E139.453012", "場所名未入力", "場所名が入力されていません。"},
        {88, "1,n,k,,N35.302508,E139.453012", "住所未入力", "住所が入力されていません。"},
        {88, "1,n,k,addr,N35.602508,E139.453012", "緯度情報不正", "緯度情報が不正です。"},
        {88, "1,n,k,addr,N35.302508,E181.000000", "経度情報不正", "経度情報が不正です。"},
        {89, "7,ボタン", "IDエラー", "ID番号が不正です。"},
        {89, "5,", "ボタン名称未入力", "ボタン名称が入力されていません。"},
        // A number past 32 bits names its column and value.
        {84, "99999999999,大型", "数値範囲エラー", "【車種ID】の値「99999999999」が数値の範囲（-2147483648～2147483647）を超えています。"},
        {86, "1,4294967296,A,1,10,0,,0", "数値範囲エラー", "【車両No】の値「4294967296」が数値の範囲（-2147483648～2147483647）を超えています。"},
        {86, "1,5,A,5000000000,10,0,,0", "数値範囲エラー", "【車種ID】の値「5000000000」が数値の範囲（-2147483648～2147483647）を超えています。"},
        {86, "1,5,A,1,-3000000000,0,,0", "数値範囲エラー", "【所属ID】の値「-3000000000」が数値の範囲（-2147483648～2147483647）を超えています。"},
        {86, "1,5,A,1,10,2147483648,,0", "数値範囲エラー", "【乗務員ID】の値「2147483648」が数値の範囲（-2147483648～2147483647）を超えています。"},
        {86, "1,5,A,1,10,0,,40000", "数値範囲エラー", "【BBフラグ】の値「40000」が数値の範囲（-32768～32767）を超えています。"},
        {87, "1,a,99999999999", "数値範囲エラー", "【所属ID】の値「99999999999」が数値の範囲（-2147483648～2147483647）を超えています。"},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(QStringLiteral("header\r\n") + QString::fromUtf8(c.line) + QStringLiteral("\r\n"), Options(c.type));
        ASSERT_EQ(p.Result, MasterCsvReadResult::Failed) << c.line;
        EXPECT_EQ(p.Message.Title, QString::fromUtf8(c.title)) << c.line;
        EXPECT_EQ(p.Message.Text, QStringLiteral("【2行目】\n") + QString::fromUtf8(c.text) + QStringLiteral("\n\nデータの取込を中止しました。"))
            << c.line;
    }
    // Names filled from the lists; a lower-case template upper-cased, an empty one defaulted,
    // a driver ID of 0 or empty gives no driver.
    Parsed p = Parse(QStringLiteral("h\n1,5,A,2,10,5,tpl2,1\n2,6,B,1,20,,,0\n3,7,C,1,20,0\n"), Options(86));
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok) << p.Message.Text.toStdString();
    // Row 2 leaves the template field empty and row 3 ends before it; both are accepted.
    ASSERT_EQ(p.Rows.size(), 3u);
    // The names come first and the IDs they were found by come after the template: class 2, office
    // 10, driver 5, then the flag.
    EXPECT_EQ(MasterCsvGridRow(86, p.Rows[0]),
              (QStringList{"1", "5", "A", "2:未登録", "本社", "山田", "TPL2", "2", "10", "5", "1"}));
    EXPECT_EQ(p.Rows[1].Field6, QStringLiteral("MODEL_GPS"));
    EXPECT_EQ(p.Rows[1].DriverName, QString());
    EXPECT_EQ(p.Rows[2].Field6, QStringLiteral("MODEL_GPS"));
    // Row 3 has no flag field, so its flag comes from BBMode, which is 0 here.
    EXPECT_EQ(p.Rows[2].BBFlag, 0);
    p = Parse(QStringLiteral("h\n5,オプション\n"), Options(89));
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok);
    // The file holds just the driver's ID and the button name; 山田 is filled in from the driver
    // list.
    EXPECT_EQ(MasterCsvGridRow(89, p.Rows[0]), (QStringList{"5", "山田", "オプション"}));
}

TEST(MasterCsvRows, LayoutsAndSkippedLines)
{
    // Drivers: own layout of 3 fields, foreign of 6 (belongs ID in field 5); 4 fields is a read error.
    Parsed p = Parse(QStringLiteral("h\n1,a,10\n2,b,x,x,x,20\n"), Options(87));
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok);
    // The second line has six fields, so the office is read from index 5, counting from 0: 20,
    // which is 支店. Index 2 holds an "x" that would be refused if it were read as the office.
    EXPECT_EQ(MasterCsvGridRow(87, p.Rows[1]), (QStringList{"2", "b", "支店", "20"}));
    p = Parse(QStringLiteral("h\n1,a,10,4\n"), Options(87));
    EXPECT_EQ(p.Result, MasterCsvReadResult::Failed);
    EXPECT_EQ(p.Message.Title, QStringLiteral("CSV読込エラー"));
    // A wrong field count is reported as a read error that names the line, not as one of the row
    // checks.
    EXPECT_TRUE(p.Message.Text.startsWith(QStringLiteral("Csvファイル読込中にエラーが発生しました。\n【2行目】")));

    // Vehicles: 16 fields in model 0 take the foreign layout (number 8, class 13, office 12,
    // driver 15); the flag is not in that layout and does not carry over from the row before.
    QStringList f16;
    for (int i = 0; i < 16; ++i)
        f16 << QString();
    // Indexes count from 0. The empty fields between them make a row read in the wrong layout fail
    // instead of passing by chance.
    f16[0] = "3"; f16[2] = "C-3"; f16[8] = "33"; f16[13] = "1"; f16[12] = "20"; f16[15] = "6";
    // The first row uses the own layout and sets the flag to 1, so a value carried over would show
    // up in the second row.
    p = Parse(QStringLiteral("h\n1,5,A,1,10,0,,1\n") + f16.join(',') + QStringLiteral("\n"), Options(86));
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok) << p.Message.Text.toStdString();
    EXPECT_EQ(p.Rows[0].BBFlag, 1);
    // The last cell is 0, not the 1 of the row before, and the template is the default one because
    // this layout supplies none.
    EXPECT_EQ(MasterCsvGridRow(86, p.Rows[1]),
              (QStringList{"3", "33", "C-3", "大型", "支店", "佐藤", "MODEL_GPS", "1", "20", "6", "0"}));
    // In model 1 the same row is read in the own layout (and fails on its empty number).
    EXPECT_EQ(Parse(QStringLiteral("h\n") + f16.join(',') + QStringLiteral("\n"), Options(86, 1)).Message.Title,
              QStringLiteral("車両№エラー"));
    // Six fields: no template, the flag from BBMode.
    p = Parse(QStringLiteral("h\n1,5,A,1,10,0\n"), Options(86, 0, 1));
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok);
    // BBMode is 1 in these options, and with no flag field in the line it becomes the flag.
    EXPECT_EQ(p.Rows[0].BBFlag, 1);

    // Places: the own layout with the intersection column, quotes removed; the foreign layout
    // of 9 fields (address 8, latitude 6, longitude 7) without an intersection text, even after
    // a row that had one; 8 fields is a read error.
    const QString head = QStringLiteral("場所ID,場所名,フリガナ,住所,緯度,経度,交差点情報\n");
    // The two lines have seven and nine fields: the layout is chosen for each line, not once for
    // the whole file.
    p = Parse(head + QStringLiteral("1,n,k,a,N35.302508,E139.453012,\"090020003020\"\n"
                                    "2,m,l,x,y,z,N35.000000,E139.000000,b\n"),
              Options(88));
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok) << p.Message.Text.toStdString();
    EXPECT_EQ(MasterCsvGridRow(88, p.Rows[0]), (QStringList{"1", "n", "a", "k", "N35.302508", "E139.453012", "090020003020"}));
    // The last cell is empty: the intersection text of row 1 must not leak into this row.
    EXPECT_EQ(MasterCsvGridRow(88, p.Rows[1]), (QStringList{"2", "m", "b", "l", "N35.000000", "E139.000000", ""}));
    EXPECT_EQ(Parse(head + QStringLiteral("1,n,k,a,N35.302508,E139.453012,,x\n"), Options(88)).Message.Title,
              QStringLiteral("CSV読込エラー"));

    // A place without a position asks the address search; not found asks whether to stop.
    MasterCsvOptions o = Options(88);
    QStringList asked;
    // Stands in for the address search. It knows one address and fills both coordinates; for other
    // addresses it returns false and leaves them alone.
    o.Locate = [](const QString& address, QString& lat, QString& lon) {
        if (address != QStringLiteral("東京"))
            return false;
        lat = QStringLiteral("N35.400000");
        lon = QStringLiteral("E139.400000");
        return true;
    };
    bool stop = false;
    // Captures by reference, so changing stop further down changes the answer without building new
    // options.
    o.AskStopOnAddress = [&](const QString& q) {
        asked << q;
        return stop;
    };
    p = Parse(QStringLiteral("h\n1,n,k,東京,,\n2,m,k,どこか,N35.000000,\n3,o,k,a,N35.000000,E139.000000\n"), o);
    ASSERT_EQ(p.Result, MasterCsvReadResult::Ok);
    // Answering "do not stop" skips the line that was not found and keeps the lines before and
    // after it.
    ASSERT_EQ(p.Rows.size(), 2u);
    EXPECT_EQ(p.Rows[0].Field4, QStringLiteral("N35.400000"));
    EXPECT_EQ(p.Rows[1].ID, QStringLiteral("3"));
    // One question was asked, for the address that was not found; a successful search asks
    // nothing.
    EXPECT_EQ(asked, QStringList{QStringLiteral("【3行目】\n住所[どこか]が無効です。\n読み込み処理を終了しますか。")});
    stop = true;
    p = Parse(QStringLiteral("h\n2,m,k,どこか,,\n"), o);
    // Stopping counts as a failure but carries no message text, since the user has just made the
    // choice in a dialog.
    EXPECT_EQ(p.Result, MasterCsvReadResult::Failed);
    EXPECT_TRUE(p.Message.Text.isEmpty());

    // Header only, blank lines only, or lines without a positive number first: no data.
    for (const char* text : {"車種ID,車種名\r\n", "\r\n\r\n", "x,y\r\n0,zero\r\n-1,neg\r\n1\r\n"}) {
        // In the last text the lone "1" does have a positive number, but it has no second field
        // and gives no row either.
        p = Parse(QString::fromUtf8(text), Options(84));
        EXPECT_EQ(p.Result, MasterCsvReadResult::NoData) << text;
        EXPECT_EQ(p.Message.Text, QStringLiteral("指定されたCsvファイルにはデータが存在しません。"));
    }
}

TEST(MasterCsvRows, QuotedFieldsAndLineNumbers)
{
    const std::vector<CsvRecord> r = SplitCsvRecords(QStringLiteral("a,\"b,c\"\r\n\r\n\"x\"\"y\",\"line1\r\nline2\",z\nlone\rcr\n"));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].LineNo, 1);
    EXPECT_EQ(r[0].Fields, (QStringList{"a", "b,c"}));
    EXPECT_EQ(r[1].LineNo, 3);
    EXPECT_EQ(r[1].Fields, (QStringList{"x\"y", "line1\r\nline2", "z"}));
    EXPECT_EQ(r[2].LineNo, 5);
    EXPECT_EQ(r[2].Fields, (QStringList{"lone\rcr"}));
    // Starts at -1, so the 0 for "all quotes closed" has to be written by the call.
    int unclosed = -1;
    SplitCsvRecords(QStringLiteral("a,\"b\nc\""), &unclosed);
    EXPECT_EQ(unclosed, 0);
    // The doubled quote after c stands for one quote character in the text, so the field is still
    // open when the input ends.
    SplitCsvRecords(QStringLiteral("a\nb,\"c\"\"\nd,e\n"), &unclosed);
    EXPECT_EQ(unclosed, 2) << "the quote opened on line 2 never closes";
    // Quotes are added when the text holds a comma or a quote, and inner quotes are doubled. An
    // apostrophe or a wide character needs none.
    EXPECT_EQ(MasterCsvTextField(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
    EXPECT_EQ(MasterCsvTextField(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(MasterCsvTextField(QStringLiteral("O'Neil ～")), QStringLiteral("O'Neil ～"));
}

// A quote left open would swallow every later line into one name, and the replacement would
// then delete the swallowed rows: the file is refused at the line of the open quote.
TEST(MasterCsvRows, UnclosedQuoteRefusesTheFileAtItsLine)
{
    const Parsed p = Parse(QStringLiteral("所属ID,所属名\r\n1,本社\r\n2,\"支店\r\n3,営業所\r\n4,倉庫\r\n"), Options(85));
    EXPECT_EQ(p.Result, MasterCsvReadResult::Failed);
    // Even office 1, read correctly before the open quote, is not returned.
    EXPECT_TRUE(p.Rows.empty());
    EXPECT_EQ(p.Message.Title, QStringLiteral("CSV読込エラー"));
    EXPECT_EQ(p.Message.Text, QStringLiteral("Csvファイル読込中にエラーが発生しました。\n【3行目】ダブルクォーテーション（\"）で始まる項目が閉じられていません。"));
}

// ---- On the database -------------------------------------------------------------------------

class MasterCsvDbTest : public ::testing::Test {
protected:
    TestDb tdb;
    // The functions under test take a connection as a parameter, so these tests need no global
    // one.
    DbConnection db;
    ScopedDialogService dialogs;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }
    // The parameters fill the ? placeholders in order, which lets a name with quotes go in without
    // any escaping.
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    // NULL is written out as "NULL", so that it can be told from an empty string; the replacement
    // tests depend on that difference.
    QStringList Rows(const QString& sql)
    {
        QStringList out;
        DbReader r = db.query(sql);
        EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().toStdString();
        while (r.next()) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i)
                cells << (r.value(i).isNull() ? QStringLiteral("NULL") : NzText(r.value(i)));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Returns the file's bytes undecoded. A failed export is reported here, and the test then goes
    // on with whatever was built.
    QByteArray Export(int type, const QString& keyword = {})
    {
        QByteArray bytes;
        qint64 n = 0;
        QString error;
        EXPECT_TRUE(BuildMasterCsv(db, type, keyword, &bytes, &n, &error)) << error.toStdString();
        return bytes;
    }
    // Import (parse and check) and replace, as the page's "取込" and "更新" do.
    void ImportAndReplace(int type, const QByteArray& bytes, int model = 0)
    {
        // The lookups for these options are loaded from the database on each call, so the file is
        // checked against the tables as they are at that moment.
        MasterCsvOptions o = Options(type, model);
        std::vector<MasterCsvRow> rows;
        MasterCsvMessage m;
        ASSERT_EQ(ParseMasterCsv(FromCp932(bytes), o, LoadMasterLookups(db, type), &rows, &m), MasterCsvReadResult::Ok)
            << m.Title.toStdString() << " " << m.Text.toStdString();
        // Through the list's cells, as the save collects them.
        std::vector<MasterCsvRow> fromGrid;
        // The round trip through the grid would expose a field that the list does not carry,
        // because its value would be lost before the save.
        for (const MasterCsvRow& r : rows)
            fromGrid.push_back(MasterCsvRowFromGrid(type, MasterCsvGridRow(type, r)));
        QString failed, error;
        ASSERT_TRUE(ReplaceMasterFromCsv(db, type, fromGrid, &failed, &error)) << failed.toStdString() << " " << error.toStdString();
    }
    void Masters()
    {
        // Full-width signs, a circled number and an enclosed character, which Shift_JIS tables
        // treat differently or lack, together with the apostrophe, comma and quotes that SQL and
        // CSV give a meaning to.
        const QString odd = QStringLiteral("～－∥①㈱ O'Neil, \"Q\"");
        // Keeps the driver with ID -1, which the driver replacement is later expected to leave
        // alone.
        Exec("DELETE FROM Drivers WHERE ID>0");
        Exec("DELETE FROM Criterion");
        Exec("INSERT INTO Criterion (CriterionID) VALUES ('MODEL_GPS'),('TPL2')");
        // Class 3 is marked deleted and must not appear in an export. 9999999 is live and must
        // survive a replacement even when the file does not list it.
        Exec("INSERT INTO Class (ID,Name,REC_DelFlag) VALUES (1,?,0),(2,'中型',0),(3,'削除',1),(9999999,'【一括取込用】',0)", {odd});
        // EID is not a column of the CSV file; the 77 is there to show whether a replacement
        // resets it.
        Exec("INSERT INTO Belongs (ID,Name,EID,REC_DelFlag) VALUES (10,?,77,0),(20,'支店',0,0),(9999999,'【一括取込用】',0,0)", {odd});
        Exec("INSERT INTO Drivers (ID,Name,BelongID,REC_DelFlag) VALUES (5,?,10,0),(6,'佐藤',20,0),(8,'退職',20,1)", {odd});
        // Vehicle 1 uses text that needs quoting and vehicle 2 has no driver, so both the filled
        // and the 0 reference are exported.
        Exec("INSERT INTO Trucks (ID,TruckNo,RegNumber,ClassID,BelongID,DriverID,H_RES_01,Type,Model,REC_DelFlag) VALUES "
             "(1,11,?,1,10,5,'TPL2',0,'型式',0),(2,12,'品川 2',2,20,0,'MODEL_GPS',1,'',0)",
             {odd});
        // Place 2 has NULL as its intersection text, which the export writes as an empty pair of
        // quotes.
        Exec("INSERT INTO Places (ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01,H_TEL_NO,REC_DelFlag) VALUES "
             "(1,?,'ｶﾅ',?,'N35.302508','E139.453012','090020003020','03-1234',0),"
             "(2,'二','','住所2','N34.000000','E135.000000',NULL,'',0)",
             {odd, odd});
        // The file carries the first name, so Opt2Name shows whether the other columns keep their
        // values.
        Exec("INSERT INTO OptionName (VehicleID,Opt1Name,Opt2Name) VALUES (5,?,'二番'),(6,'ボタン','')", {odd});
    }
};

TEST_F(MasterCsvDbTest, Cp932RoundTripKeepsBytesAndUnmanagedColumns)
{
    Masters();
    const QString odd = QStringLiteral("～－∥①㈱ O'Neil, \"Q\"");
    const QString q = MasterCsvTextField(odd);
    ASSERT_EQ(q, QStringLiteral("\"～－∥①㈱ O'Neil, \"\"Q\"\"\""));
    // The exact file for each master. The deleted class 3 and driver 8 are absent, names are
    // quoted when they need it, and the intersection text is in quotes even when it is empty.
    const struct {
        int type;
        QString expected;
    } files[] = {
        {84, "車種ID,車種名\r\n1," + q + "\r\n2,中型\r\n9999999,【一括取込用】\r\n"},
        {85, "所属ID,所属名\r\n10," + q + "\r\n20,支店\r\n9999999,【一括取込用】\r\n"},
        {87, "乗務員ID,乗務員名,所属ID\r\n5," + q + ",10\r\n6,佐藤,20\r\n"},
        {86, "車両ID,車両No,登録番号,車種ID,所属ID,乗務員ID,評価テンプレートID,BBフラグ\r\n1,11," + q
                 + ",1,10,5,TPL2,0\r\n2,12,品川 2,2,20,0,MODEL_GPS,1\r\n"},
        {88, "場所ID,場所名,フリガナ,住所,緯度,経度,交差点情報\r\n1," + q + ",ｶﾅ," + q
                 + ",N35.302508,E139.453012,\"090020003020\"\r\n2,二,,住所2,N34.000000,E135.000000,\"\"\r\n"},
        {89, "乗務員ID,ボタン名称\r\n5," + q + "\r\n6,ボタン\r\n"},
    };
    // These queries read columns the files do not contain, plus the delete flags of all classes.
    // Importing a file that was just exported must change none of them.
    const QStringList unmanaged = {"SELECT ID,EID FROM Belongs ORDER BY ID", "SELECT ID,Model FROM Trucks ORDER BY ID",
                                   "SELECT ID,H_TEL_NO FROM Places ORDER BY ID", "SELECT VehicleID,Opt2Name FROM OptionName ORDER BY VehicleID",
                                   "SELECT ID,REC_DelFlag FROM Class ORDER BY ID"};
    QStringList before;
    for (const QString& sql : unmanaged)
        before << Rows(sql);
    // For each master: export, compare the bytes, import the same bytes, then export again. The
    // second export has to match the first byte for byte.
    for (const auto& f : files) {
        const QByteArray first = Export(f.type);
        EXPECT_EQ(first, ToCp932(f.expected)) << f.type;
        EXPECT_EQ(FromCp932(first), f.expected) << f.type;   // every character is CP932
        ImportAndReplace(f.type, first);
        EXPECT_EQ(Export(f.type), first) << f.type;
    }
    QStringList after;
    for (const QString& sql : unmanaged)
        after << Rows(sql);
    EXPECT_EQ(after, before);
    // Reads the name from the table itself, since two matching exports could hide the same mistake
    // in both.
    EXPECT_EQ(Rows("SELECT ID,Name FROM Drivers WHERE ID=5"), QStringList{"5|" + odd});
}

TEST_F(MasterCsvDbTest, ExportSelectsLiveRowsByKeyword)
{
    Masters();
    // The keyword is a bound pattern: quote, percent and underscore are plain characters.
    Exec("INSERT INTO Class (ID,Name,REC_DelFlag) VALUES (4,'a%b',0),(5,'a_b',0),(6,'axb',0)");
    // As a wildcard "%" would match all the names; as a plain character it finds a%b alone. In the
    // same way "_" below must not find axb.
    EXPECT_EQ(Export(84, QStringLiteral("%")), ToCp932(QStringLiteral("車種ID,車種名\r\n4,a%b\r\n")));
    EXPECT_EQ(Export(84, QStringLiteral("_")), ToCp932(QStringLiteral("車種ID,車種名\r\n5,a_b\r\n")));
    EXPECT_EQ(Export(84, QStringLiteral("'N")), ToCp932(QStringLiteral("車種ID,車種名\r\n1,") + MasterCsvTextField(QStringLiteral("～－∥①㈱ O'Neil, \"Q\"")) + QStringLiteral("\r\n")));
    // No match still gives a valid file that holds just the header.
    EXPECT_EQ(Export(84, QStringLiteral("nothing")), ToCp932(QStringLiteral("車種ID,車種名\r\n")));
    // The keyword is compared with the driver's name, although the file shows the ID and the
    // button name.
    EXPECT_EQ(Export(89, QStringLiteral("佐藤")), ToCp932(QStringLiteral("乗務員ID,ボタン名称\r\n6,ボタン\r\n")));
    // Deleted references are not in the lookup lists.
    const MasterLookups l = LoadMasterLookups(db, 86);
    // FindLookupItem returns 0 for "not found" and a positive value otherwise, so class 3 and
    // driver 8, both marked deleted, must give 0.
    EXPECT_EQ(FindLookupItem(l.Classes, 3, {}), 0);
    EXPECT_GT(FindLookupItem(l.Classes, 2, {}), 0);
    EXPECT_EQ(FindLookupItem(l.Drivers, 8, {}), 0);
    // Templates are looked up by name, with 0 passed as the ID.
    EXPECT_GT(FindLookupItem(l.Templates, 0, QStringLiteral("TPL2")), 0);
    MasterCsvOptions o = Options(86);
    std::vector<MasterCsvRow> rows;
    MasterCsvMessage m;
    // Class 3 still exists in the table, but a new vehicle row may not refer to it: the check
    // treats it like an unknown code.
    EXPECT_EQ(ParseMasterCsv(QStringLiteral("h\n1,5,A,3,10,0\n"), o, l, &rows, &m), MasterCsvReadResult::Failed);
    EXPECT_EQ(m.Text, QStringLiteral("【2行目】\n車種コードが不正です。\n\nデータの取込を中止しました。"));
}

TEST_F(MasterCsvDbTest, ReplacementUpdatesInsertsAndDeletesLogically)
{
    Masters();
    // A row already marked deleted, so that the file below can bring the same ID back to life
    // instead of inserting a second one.
    Exec("INSERT INTO Places (ID,Name,H_ADDR,Latitude,Longitude,REC_DelFlag) VALUES (3,'旧','a','N1.000000','E1.000000',1)");
    // Place 2 is missing from the file; 3 was deleted and comes back; 4 is new.
    ImportAndReplace(88, ToCp932(QStringLiteral("h\n1,一,k,a,N35.302508,E139.453012\n3,三,,c,N35.000000,E139.000000\n"
                                                "4,四,,d,N35.000000,E139.000000\n")));
    // Place 1 had an intersection text, but its line has six fields, so the text becomes NULL. Its
    // telephone number is not a file column and stays. Place 2 keeps its contents and just gets
    // the delete flag.
    EXPECT_EQ(Rows("SELECT ID,Name,H_USR_01,H_TEL_NO,REC_DelFlag FROM Places ORDER BY ID"),
              (QStringList{"1|一|NULL|03-1234|0", "2|二|NULL||1", "3|三|NULL||0", "4|四|NULL||0"}));
    // The batch-read row stays live; the class missing from the file is marked deleted.
    ImportAndReplace(84, ToCp932(QStringLiteral("h\n2,中型\n")));
    // Class 1 goes from 0 to 1, and class 3 was already deleted and stays so.
    EXPECT_EQ(Rows("SELECT ID,REC_DelFlag FROM Class ORDER BY ID"), (QStringList{"1|1", "2|0", "3|1", "9999999|0"}));
    // A driver file: driver 6 goes (logically), its option names go; the administrator stays
    // and loses its option row; driver 7 is new and gets "オプション1"; driver 5 keeps its names.
    Exec("INSERT INTO OptionName (VehicleID,Opt1Name) VALUES (-1,'admin')");
    ImportAndReplace(87, ToCp932(QStringLiteral("h\n5,山田,10\n7,新人,20\n")));
    // The administrator's name is read back from the table, because this test does not set it and
    // checks just that the row is still there and live.
    EXPECT_EQ(Rows("SELECT ID,Name,REC_DelFlag FROM Drivers ORDER BY ID"),
              (QStringList{"-1|" + Rows("SELECT Name FROM Drivers WHERE ID=-1").value(0) + "|0", "5|山田|0", "6|佐藤|1", "7|新人|0", "8|退職|1"}));
    // The rows for -1 and 6 are physically removed here, while driver 6 itself was just marked
    // deleted.
    EXPECT_EQ(Rows("SELECT VehicleID,Opt1Name,Opt2Name FROM OptionName ORDER BY VehicleID"),
              (QStringList{"5|～－∥①㈱ O'Neil, \"Q\"|二番", "7|オプション1|"}));
    // An updated driver without option names gets "オプションボタン押し".
    Exec("DELETE FROM OptionName WHERE VehicleID=5");
    // Both drivers exist by now, so this run takes the update path; the missing option row gets a
    // different text from the one a new driver receives.
    ImportAndReplace(87, ToCp932(QStringLiteral("h\n5,山田,10\n7,新人,20\n")));
    EXPECT_EQ(Rows("SELECT Opt1Name FROM OptionName WHERE VehicleID=5"), QStringList{"オプションボタン押し"});
}

TEST_F(MasterCsvDbTest, FailingRowLeavesTableAsBefore)
{
    Masters();
    // Office 30 is refused by the database, so the failure comes from the write and not from a
    // check made beforehand.
    Exec("CREATE FUNCTION refuse_third() RETURNS trigger AS $$ BEGIN IF NEW.ID = 30 THEN RAISE EXCEPTION 'refused'; END IF; "
         "RETURN NEW; END $$ LANGUAGE plpgsql");
    Exec("CREATE TRIGGER refuse_third BEFORE INSERT OR UPDATE ON Belongs FOR EACH ROW EXECUTE FUNCTION refuse_third()");
    // REC_Update is compared too, so a row that was written and not fully restored would show even
    // if its name matched.
    const QStringList before = Rows("SELECT ID,Name,REC_Update,REC_DelFlag FROM Belongs ORDER BY ID");
    std::vector<MasterCsvRow> rows(4);
    // 10 already exists and 40 is new, so an update and an insert have both been done when 30
    // fails. 50 follows the failure.
    const char* ids[] = {"10", "40", "30", "50"};
    for (int i = 0; i < 4; ++i) {
        rows[size_t(i)].ID = QString::fromLatin1(ids[i]);
        rows[size_t(i)].Field1 = QStringLiteral("名") + QString::number(i);
    }
    QString failed, error;
    // Set to true first, so the false below must come from the call: 30 is not in the table yet
    // and fails as an insert.
    bool update = true;
    EXPECT_FALSE(ReplaceMasterFromCsv(db, 85, rows, &failed, &error, &update));
    EXPECT_EQ(failed, QStringLiteral("30"));
    EXPECT_FALSE(update);
    EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    EXPECT_EQ(Rows("SELECT ID,Name,REC_Update,REC_DelFlag FROM Belongs ORDER BY ID"), before);
    // The failed replacement must end its own transaction, or later statements on this connection
    // would still run inside it.
    EXPECT_FALSE(db.inTransaction());
}

} // namespace
