// The master page's "出力", "取込" and replacement "更新" on a stand-in page: dialogs, the list
// handed to the page, the replacement mode and the messages, on a real database.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "masters/MasterCsv.h"
#include "masters/MasterCsvCommands.h"
#include "masters/MasterPage.h"
#include "platform/Cp932.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests here drive the export, import and replacement commands without a window. The fake page
// keeps what a command sets in plain public members, and the commands read it back through the
// same interface, so the rows and pending flag left by an import are what the following save works
// on. Dialog answers are queued before a command runs, and the dialogs it showed are read from the
// recorded entries afterwards, which the tests clear between steps. The commands take no
// connection, so the fixture opens the global one on the test database and closes it again after
// the test.
class FakePage : public MasterPage {
public:
    // The layout follows from the master type, so the number passed by a test selects the table
    // and the columns.
    explicit FakePage(int type) : type_(type), layout_(MasterLayoutFor(type, false)) {}
    int ConfigType() const override { return type_; }
    const MasterLayout& Layout() const override { return layout_; }
    QString BoxText(int) const override { return {}; }
    qint32 StoredId(int) const override { return 0; }
    void SetBox(int, const QString&, qint32) override {}
    bool IdBoxEnabled() const override { return true; }
    bool BBChecked() const override { return false; }
    void FocusBox(int) override {}
    QString SearchKeyword() const override { return keyword; }
    bool HighwayDistanceMode() const override { return false; }
    bool CsvPending() const override { return pending; }
    void SetCsvPending(bool on) override { pending = on; }
    const std::vector<MasterGridRow>& GridRows() const override { return rows; }
    void ShowGridRows(std::vector<MasterGridRow> r) override { rows = std::move(r); }
    void SetListCaption(const QString& text, const QColor& color, const QString& tag) override
    {
        caption = text;
        captionColor = color;
        captionTag = tag;
    }
    QString ListCaptionTag() const override { return captionTag; }
    void SetStatusInfo(const QString& text) override { status << text; }
    void RefreshMasterList() override { ++refreshed; }
    QWidget* Window() override { return nullptr; }

    QString keyword;
    // True while the list holds rows from a CSV file that have not been saved to the database.
    bool pending = false;
    std::vector<MasterGridRow> rows;
    QString caption, captionTag;
    QColor captionColor;
    // A history and not just the latest text, so that progress messages which are soon overwritten
    // can still be checked.
    QStringList status;
    int refreshed = 0;

private:
    int type_;
    MasterLayout layout_;
};

class MasterCsvCommandsTest : public ::testing::Test {
protected:
    TestDb tdb;
    ScopedDialogService dialogs;
    QTemporaryDir dir;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        // The commands use TheDb(), so this connection, not a local one, has to point at the test
        // database.
        ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        ASSERT_TRUE(dir.isValid());
    }
    // TheDb() outlives the fixture. TearDown runs before the members are destroyed, so the
    // connection is closed before tdb goes.
    void TearDown() override { TheDb().close(); }
    void Exec(const QString& sql)
    {
        // ASSERT_TRUE leaves just this helper: a failed statement is reported, but the calling
        // test runs on.
        ASSERT_TRUE(TheDb().execute(sql)) << sql.toStdString() << ": " << TheDb().lastError().toStdString();
    }
    // Gives one string per record with the cells joined by "|", so a whole result can be compared
    // with a string list.
    QStringList Rows(const QString& sql)
    {
        QStringList out;
        DbReader r = TheDb().query(sql);
        while (r.next()) {
            QStringList cells;
            for (int i = 0; i < r.columnCount(); ++i)
                cells << NzText(r.value(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(MasterCsvCommandsTest, ExportImportAndReplace)
{
    Exec("INSERT INTO Belongs (ID,Name,REC_DelFlag) VALUES (10,'本社',0),(20,'支店',0)");
    FakePage page(85);
    const QString path = dir.filePath(QStringLiteral("所属マスタ.csv"));
    // The file is created with no bytes, so a size of 0 after the refused overwrite proves that
    // nothing was written.
    QFile(path).open(QIODevice::WriteOnly);   // exists: the overwrite question comes first

    // Cancelling the overwrite leaves the file alone.
    dialogs->pathAnswers << path;
    ExportMasterCsv(page);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("save"));
    // The proposed name comes without the .csv ending.
    EXPECT_TRUE(dialogs->entries[0].text.endsWith(QStringLiteral("/所属マスタ"))) << dialogs->entries[0].text.toStdString();
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("上書き確認"));
    EXPECT_EQ(dialogs->entries[1].text, path + QStringLiteral("は既に存在します。\n上書きしますか？"));

    dialogs->entries.clear();
    dialogs->pathAnswers << path;
    // The first yes accepts the overwrite; the second accepts editing the file, which leads to the
    // "desktop" entry below.
    dialogs->yesNoAnswers << true << true;
    ExportMasterCsv(page);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The comparison is made on CP932 bytes, which also fixes the CRLF line ends and the missing
    // quotes around plain names.
    EXPECT_EQ(f.readAll(), ToCp932(QStringLiteral("所属ID,所属名\r\n10,本社\r\n20,支店\r\n")));
    f.close();
    ASSERT_EQ(dialogs->entries.size(), 4);
    EXPECT_EQ(dialogs->entries[2].title, QStringLiteral("CSV出力完了"));
    EXPECT_EQ(dialogs->entries[2].text, QStringLiteral("2件のデータをエクスポートしました。\nファイルを編集しますか？"));
    EXPECT_EQ(dialogs->entries[3].kind, QStringLiteral("desktop"));
    EXPECT_EQ(dialogs->entries[3].text, path);
    EXPECT_TRUE(page.status.contains(QStringLiteral("2/2件のデータをエクスポート中...")));
    // The last status text is empty: the export clears its progress message when it ends.
    EXPECT_EQ(page.status.last(), QString());

    // Importing an edited file: the list shows its rows, marked, in replacement mode.
    const QString edited = dir.filePath(QStringLiteral("edited.csv"));
    QFile e(edited);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    // 10 gets a new name, 20 is left out and 30 is new, so the later replacement has to update,
    // delete and insert.
    e.write(ToCp932(QStringLiteral("所属ID,所属名\r\n10,本社2\r\n30,営業所\r\n")));
    e.close();
    dialogs->entries.clear();
    dialogs->pathAnswers << edited;
    ImportMasterCsv(page);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[1].Cells, (QStringList{"30", "営業所"}));
    // RowData 1 marks a row that came from the file.
    EXPECT_EQ(page.rows[1].RowData, 1);
    EXPECT_TRUE(page.pending);
    EXPECT_EQ(page.caption, edited);
    EXPECT_EQ(page.captionTag, QStringLiteral("1"));
    EXPECT_EQ(page.captionColor, QColor(0, 0, 255));
    EXPECT_EQ(dialogs->messages(), QStringList{"2件のデータを読み込みました。\nデータベースに反映するには「更新」ボタンを押してください。"});
    // Progress counts the file's lines with the header, so it runs to 3, while the closing message
    // counts the 2 data rows.
    EXPECT_TRUE(page.status.contains(QStringLiteral("0/3件のデータを読み込み中..."))) << page.status.join('\n').toStdString();
    EXPECT_TRUE(page.status.contains(QStringLiteral("3/3件のデータを読み込み中...")));

    // "更新": the confirmation, then the replacement and its message.
    dialogs->entries.clear();
    // A "no" must leave the table untouched and the page still in replacement mode, because the
    // second save below uses the same rows.
    dialogs->yesNoAnswers << false;
    SaveMasterCsvReplacement(page);
    EXPECT_EQ(Rows("SELECT ID,Name FROM Belongs WHERE REC_DelFlag=0 AND ID<100 ORDER BY ID"), (QStringList{"10|本社", "20|支店"}));
    dialogs->entries.clear();
    dialogs->yesNoAnswers << true;
    SaveMasterCsvReplacement(page);
    EXPECT_EQ(dialogs->messages(), (QStringList{"データをCsvファイルの内容に書き換えます。\n現在登録されているマスタは全て削除されます。",
                                                "データをCsvファイルの内容で更新しました。"}));
    // The question is found in entries but not in messages(), which is why the list above has two
    // texts and not three.
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("データを更新しますか？"));
    // 20 is missing from the file and stays in the table with REC_DelFlag 1; it is not physically
    // removed.
    EXPECT_EQ(Rows("SELECT ID,Name,REC_DelFlag FROM Belongs WHERE ID<100 ORDER BY ID"),
              (QStringList{"10|本社2|0", "20|支店|1", "30|営業所|0"}));
    // One refresh after two calls: the declined save did not reload the list.
    EXPECT_EQ(page.refreshed, 1);
}

TEST_F(MasterCsvCommandsTest, FailuresKeepThePage)
{
    // The trigger refuses a name of 'x', which makes the database itself fail in the middle of a
    // replacement.
    Exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.Name = 'x' THEN RAISE EXCEPTION 'refused'; END IF; "
         "RETURN NEW; END $$ LANGUAGE plpgsql");
    Exec("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON Class FOR EACH ROW EXECUTE FUNCTION refuse()");
    FakePage page(84);
    // The rows go straight into the page without an import. The bad one is last, so two rows have
    // already been written when it fails.
    for (const char* cells : {"1,a", "2,b", "3,x"}) {
        MasterGridRow g;
        g.Cells = QString::fromLatin1(cells).split(',');
        g.RowData = 1;
        page.rows.push_back(g);
    }
    page.pending = true;
    dialogs->yesNoAnswers << true;
    SaveMasterCsvReplacement(page);
    const QStringList m = dialogs->messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(dialogs->entries[2].title, QStringLiteral("登録エラー"));
    // The message names the row by its ID, 3, and a second, general message follows it.
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("【ID番号：3】の登録中にエラーが発生しました。\n"))) << m[1].toStdString();
    EXPECT_EQ(dialogs->entries[3].title, QStringLiteral("更新エラー"));
    EXPECT_EQ(m[2], QStringLiteral("更新処理中にエラーが発生しました。\n"));
    // The rows 1 and 2 are gone as well: the replacement is one transaction, undone as a whole.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Class"), QStringList{"0"});
    // The rows and the mode remain, so the user does not have to import the file again before
    // another attempt.
    EXPECT_TRUE(page.pending);
    EXPECT_EQ(page.rows.size(), 3u);
    EXPECT_EQ(page.refreshed, 0);

    // A file that fails its check leaves the list as it was; a missing file says so.
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(ToCp932(QStringLiteral("車種ID,車種名\r\n1,\r\n")));
    b.close();
    dialogs->entries.clear();
    // Two answers for the two imports below, used in this order.
    dialogs->pathAnswers << bad << dir.filePath(QStringLiteral("none.csv"));
    ImportMasterCsv(page);
    ImportMasterCsv(page);
    EXPECT_EQ(dialogs->messages(), (QStringList{"【2行目】\n車種名が入力されていません。\n\nデータの取込を中止しました。",
                                                dir.filePath(QStringLiteral("none.csv")) + "は存在しません。"}));
    EXPECT_EQ(page.rows.size(), 3u);

    // A GIS file on the place master goes to the GIS import and leaves the list alone.
    FakePage places(88);
    const QString gis = dir.filePath(QStringLiteral("gis001-x.csv"));
    QFile g(gis);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // One header and one data line. The first four fields, joined behind an "N", become the stored
    // name checked at the end.
    g.write(ToCp932(QStringLiteral("h\r\n東京都,千代田区,霞が関一丁目,1,9,0,0,35,139,1,1,0,0\r\n")));
    g.close();
    dialogs->entries.clear();
    dialogs->pathAnswers << gis;
    ImportMasterCsv(places);
    EXPECT_EQ(dialogs->messages(), QStringList{"GIS取込終了"});
    EXPECT_TRUE(places.rows.empty());
    EXPECT_FALSE(places.pending);
    // Unlike the export, this import leaves its count standing in the status line.
    EXPECT_EQ(places.status.last(), QStringLiteral("1件"));
    EXPECT_EQ(Rows("SELECT ID,Name FROM Places"), QStringList{"1|N東京都千代田区霞が関一丁目1"});
}

// Files that read as CP932 would be stored garbled, and an open quote would swallow the rest
// of the file into one name (and the replacement would then delete the swallowed rows): each
// is refused with its reason, and the list, its mode and the master stay as they were.
TEST_F(MasterCsvCommandsTest, FilesThatWouldBeStoredWrongAreRefused)
{
    Exec("INSERT INTO Belongs (ID,Name,REC_DelFlag) VALUES (10,'本社',0),(20,'支店',0)");
    const QByteArray cp932 = ToCp932(QStringLiteral("所属ID,所属名\r\n10,本社\r\n"));
    const QByteArray utf8 = QStringLiteral("所属ID,所属名\r\n10,本社\r\n").toUtf8();
    const QString head = QStringLiteral("Csvファイル読込中にエラーが発生しました。\n");
    const QString hint = QStringLiteral("\nShift_JIS（CP932）で保存したファイルを指定してください。");
    // In CP932 0x81 and 0x82 are the first bytes of two-byte characters. After 0x81 comes a blank,
    // which cannot be a second byte, and after 0x82 the file ends. The open quote case is valid
    // CP932 and is refused for its structure.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, head + "ファイルの文字コードがUTF-8（BOM付き）のため、取り込めません。" + hint},
        {"UTF-8", utf8, head + "ファイルの文字コードがUTF-8のため、取り込めません。" + hint},
        {"a byte CP932 does not have", cp932 + "20,\x81 x\r\n", head + "【3行目】Shift_JIS（CP932）として読めない文字があるため、取り込めません。" + hint},
        {"a character cut off at the end", cp932 + "20,\x82", head + "【3行目】Shift_JIS（CP932）として読めない文字があるため、取り込めません。" + hint},
        {"an open quote", cp932 + ToCp932(QStringLiteral("20,\"支店\r\n30,営業所\r\n")),
         head + "【3行目】ダブルクォーテーション（\"）で始まる項目が閉じられていません。"},
    };
    // One page serves all the cases, so rows or a mode left behind by one file would also show in
    // the next.
    FakePage page(85);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("所属.csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        dialogs->entries.clear();
        dialogs->pathAnswers << path;
        ImportMasterCsv(page);
        // Exactly one message is expected: a refused file must not also announce imported rows.
        EXPECT_EQ(dialogs->messages(), QStringList{c.message});
        EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("CSV読込エラー"));
        EXPECT_TRUE(page.rows.empty());
        EXPECT_FALSE(page.pending);
    }
    // Checked once after the loop, since a change made by any case would still be visible here.
    EXPECT_EQ(Rows("SELECT ID,Name,REC_DelFlag FROM Belongs WHERE ID<100 ORDER BY ID"), (QStringList{"10|本社|0", "20|支店|0"}));
}

} // namespace
