// The master maintenance page: its layouts per master, the list and single-row statements
// with a keyword taken literally, the check of a map position text, and the window on a real
// database (loading rows, refused and new IDs, references, pickers, BBMode, the deleted view).
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/ValueConverters.h"
#include "fixtures/DemoData.h"
#include "masters/FrmMaster.h"
#include "masters/FrmSelectMaster.h"
#include "masters/MasterChecks.h"
#include "masters/MasterLayout.h"
#include "masters/MasterQueries.h"
#include "platform/Cp932.h"
#include "masters/MasterWindows.h"
#include "coregui/WindowRegistry.h"
#include "settings/AdminMenuNodes.h"
#include "settingspages/FrmAdminMenu.h"
#include "settingspages/FrmSettingMDI.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Decodes the literal as UTF-8, which the Japanese texts in these tests need; QLatin1String or
// fromLatin1 would turn each of their bytes into a character of its own.
QString S(const char* s) { return QString::fromUtf8(s); }

// Folds each layout into one string per aspect, so a changed caption, limit or width shows up as a
// single readable difference. Hidden boxes and zero-width columns are left out of those strings
// and are covered only by the column count and the checks after the loop.
TEST(MasterLayout, CaptionsLimitsAndColumnsPerMaster)
{
    const struct {
        int type;
        const char* title;
        const char* table;
        const char* search;
        const char* captions;   // boxes 0.. joined by "|", each "caption/limit"
        const char* headers;    // shown columns "header/width"
        // Counts hidden columns too: for 86 the headers name six columns while this says 11, so
        // five are carried in the grid without being shown.
        int columns;
    } cases[] = {
        {84, "車種マスタメンテナンス", "Class", "車種名検索", "車種ID*/8|車種名称*/50", "車種ID/1000|車種名/6110", 2},
        {85, "所属マスタメンテナンス", "Belongs", "所属名検索", "所属ID*/8|所属名称*/50", "所属ID/1000|所属名/6110", 2},
        {86, "車両マスタメンテナンス", "Trucks", "登録番号検索",
         "車両ID*/8|車両No*/6|登録番号*/50|車種コード*/50|所属コード*/50|乗務員コード/50",
         "車両ID/1000|車両No/880|登録番号/1800|車種/1000|所属/1200|乗務員/1210", 11},
        {87, "乗務員マスタメンテナンス", "Drivers", "乗務員名検索", "乗務員ID*/8|乗務員名*/50|所属コード*/50",
         "乗務員ID/1000|乗務員名/4910|所属/1200", 4},
        {88, "場所マスタメンテナンス", "Places", "場所名検索",
         "場所ID*/9|場所名称*/50|フリガナ/50|住所*/90|緯度*/12|経度*/12|進入方向１/3|進入方向２/3|進入方向３/3|進入方向４/3",
         "場所ID/1000|場所名/2000|住所/4110", 7},
        {89, "オプションボタンマスタメンテナンス", "OptionName", "乗務員名検索", "乗務員ID*/8|ボタン名称*/50",
         "乗務員ID/1000|乗務員名/2000|ボタン名称/4110", 3},
    };
    for (const auto& c : cases) {
        const MasterLayout l = MasterLayoutFor(c.type, false);
        EXPECT_EQ(l.Title, S(c.title));
        EXPECT_EQ(l.TableName, S(c.table));
        EXPECT_EQ(l.SearchCaption, S(c.search));
        QStringList captions;
        // Only shown boxes enter the string. The vehicle master lists six here although its page
        // also fills a box 6, which PagePerMasterShowsItsBoxesAndColumns reads as the default
        // criterion.
        for (const MasterBox& b : l.Boxes)
            if (b.Shown)
                captions << b.Caption + QLatin1Char('/') + QString::number(b.MaxBytes);
        EXPECT_EQ(captions.join(QLatin1Char('|')), S(c.captions)) << c.type;
        QStringList headers;
        for (const MasterGridColumn& g : l.Columns)
            if (g.WidthTwips > 0)
                headers << g.Header + QLatin1Char('/') + QString::number(g.WidthTwips);
        EXPECT_EQ(headers.join(QLatin1Char('|')), S(c.headers)) << c.type;
        EXPECT_EQ(int(l.Columns.size()), c.columns) << c.type;
        // The option names (89) are the one master whose rows can't be deleted. The window tests
        // rely on the same rule when they expect button 4 to be disabled there.
        EXPECT_EQ(l.CanDelete, c.type != 89);
    }
    // Highway mode widens the drivers' office column.
    const MasterLayout wide = MasterLayoutFor(87, true);
    // The 2800 twips the office column gains, from 1200 to 4000, come off the name column, from
    // 4910 to 2110. The two together stay at 6110, so the grid's overall width doesn't change with
    // the mode.
    EXPECT_EQ(wide.Columns[1].WidthTwips, 2110);
    EXPECT_EQ(wide.Columns[2].WidthTwips, 4000);
    // The columns the page writes, and those it leaves alone.
    EXPECT_EQ(MasterTableFor(86).ManagedColumns(),
              (std::vector<QString>{"ID", "TruckNo", "RegNumber", "ClassID", "BelongID", "DriverID", "H_RES_01", "Type"}));
    // Opt2Name to Opt6Name must be known to the table description yet not managed: a save from
    // this page writes Opt1Name and has to leave the other five as they are. The ASSERT comes
    // before the dereference because Column returns a pointer that is tested for null.
    const MasterTable options = MasterTableFor(89);
    for (const char* name : {"Opt2Name", "Opt3Name", "Opt4Name", "Opt5Name", "Opt6Name"}) {
        const MasterTableColumn* column = options.Column(QString::fromLatin1(name));
        ASSERT_TRUE(column) << name;
        EXPECT_FALSE(column->Managed) << name;
    }
    // The key is called VehicleID, but the statements below join it to Drivers.ID, so the value
    // stored in it is a driver's ID.
    EXPECT_EQ(MasterTableFor(89).KeyColumn, QStringLiteral("VehicleID"));
}

// Compares whole statements, so a change in column order counts as a failure; the grid columns and
// the row loading depend on that order. An ID of 0 means the list, sorted by the key, and a
// positive ID means one row, with an extra condition and no ORDER BY. For 89 the deleted flag
// changes nothing, since its statement has no REC_DelFlag condition.
TEST(MasterQueries, StatementsBindTheKeywordAndTheId)
{
    const struct {
        int type;
        bool deleted;
        qint32 id;
        const char* sql;
    } cases[] = {
        {84, false, 0, "SELECT ID,Name FROM Class WHERE REC_DelFlag=0 AND Name LIKE ? ESCAPE '\\' ORDER BY ID"},
        {85, true, 0, "SELECT ID,Name FROM Belongs WHERE REC_DelFlag<>0 AND Name LIKE ? ESCAPE '\\' ORDER BY ID"},
        {86, false, 7,
         "SELECT T.ID,T.TruckNo,T.RegNumber,T.ClassID,T.BelongID,T.DriverID,T.H_RES_01,C.Name AS ClassName,"
         "B.Name AS BelongName,D.Name AS DriverName,T.Type AS Type FROM Trucks AS T LEFT JOIN Class AS C ON "
         "C.ID=T.ClassID LEFT JOIN Belongs AS B ON B.ID=T.BelongID LEFT JOIN Drivers AS D ON D.ID=T.DriverID "
         "WHERE T.REC_DelFlag=0 AND RegNumber LIKE ? ESCAPE '\\' AND T.ID=?"},
        {87, false, 0,
         "SELECT D.ID,D.Name,D.BelongID,B.Name AS BelongName FROM Drivers AS D LEFT JOIN Belongs AS B ON "
         "B.ID=D.BelongID WHERE D.REC_DelFlag=0 AND D.Name LIKE ? ESCAPE '\\' AND D.ID>0 ORDER BY D.ID"},
        {88, false, 3,
         "SELECT ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01 FROM Places WHERE REC_DelFlag=0 AND Name LIKE ? "
         "ESCAPE '\\' AND ID=?"},
        {89, true, 0,
         "SELECT O.VehicleID,O.Opt1Name,D.Name AS DriverName FROM OptionName AS O LEFT JOIN Drivers AS D ON "
         "D.ID=O.VehicleID WHERE D.Name LIKE ? ESCAPE '\\' ORDER BY O.VehicleID"},
        {89, false, 4,
         "SELECT O.VehicleID,O.Opt1Name,D.Name AS DriverName FROM OptionName AS O LEFT JOIN Drivers AS D ON "
         "D.ID=O.VehicleID WHERE O.VehicleID=? AND D.Name LIKE ? ESCAPE '\\'"},
    };
    for (const auto& c : cases) {
        // The keyword holds a quote and both LIKE wildcards. The quote must reach the parameter
        // unchanged, because it is bound and not spliced into the SQL, while % and _ each get a
        // backslash: a'b%c_d becomes %a'b\%c\_d% with the surrounding wildcards added.
        const MasterStatement s = BuildMasterSelect(c.type, S("a'b%c_d"), c.deleted, c.id);
        EXPECT_EQ(s.Sql, S(c.sql)) << c.type;
        // Looks for the value anywhere in the list, because its place varies: for 89 with an ID
        // the key's placeholder stands before the keyword's, for the other masters after it.
        EXPECT_TRUE(s.Params.contains(QVariant(S("%a'b\\%c\\_d%")))) << c.type;
        if (c.id > 0) {
            EXPECT_TRUE(s.Params.contains(QVariant(c.id))) << c.type;
        }
    }
    // An empty keyword must drop the LIKE condition together with its parameter. A LIKE on '%%'
    // would not be the same thing, as it leaves out rows whose name is NULL.
    EXPECT_EQ(BuildMasterSelect(84, QString(), false, 0).Sql, S("SELECT ID,Name FROM Class WHERE REC_DelFlag=0 ORDER BY ID"));
    EXPECT_TRUE(BuildMasterSelect(84, QString(), false, 0).Params.isEmpty());
    EXPECT_EQ(EscapeLikeKeyword(S("[x]\\")), S("\\[x]\\\\"));
}

// The cases pin the form down: N or E in capitals, degrees, a dot and exactly six digits. The
// first and second pair of those digits must stay below 60, so N35.604800 and N35.406000 fail
// while E139.455999 passes. The limits of 90 for N and 180 for E are themselves allowed, and
// N90.000001 is already over.
TEST(MasterQueries, MapPositionTextCheck)
{
    const struct {
        const char* text;
        int valid;
    } cases[] = {
        {"N35.404800", 1},  {"E139.454000", 1}, {"N90.000000", 1},  {"E180.000000", 1}, {"N0.000000", 1},
        {"N90.000001", 0},  {"E180.000100", 0}, {"N35.604800", 0},  {"N35.406000", 0},  {"N35.4048", 0},
        {"35.404800", 0},   {"n35.404800", 0},  {"S35.404800", 0},  {"N1234.000000", 0}, {"N35.40480x", 0},
        {"", 0},            {"N.404800", 0},    {"E139.455999", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExCheckBearing(S(c.text)), c.valid) << c.text;
    // Every text the conversion writes passes.
    for (int32_t m : {0, 1, 2130418, 5399999, 8340000, 10800000})
        EXPECT_EQ(ExCheckBearing(MapLonText(m)), 1) << m;
}

// Gives each test its own database connection, scripted dialogs and a known configuration. Tests
// drive the page through real key and mouse events or through its click methods, then read the
// boxes, the grid rows and the dialog log.
class MasterWindowTest : public ::testing::Test {
protected:
    // Declared before the connection on purpose: members are destroyed in reverse order, so db
    // goes away before the test database it is connected to.
    TestDb tdb;
    DbConnection db;
    // Stands in for real message boxes and file dialogs. What the page asks or reports is logged
    // in entries, and answers are taken from the queues the tests fill. A yes/no question with no
    // queued answer counts as refused, which the deleted-view test uses for its cancel case.
    ScopedDialogService dialogs;
    GlobalConfig saved;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        // The copy must be taken before the assignments below, as TearDown puts it back. BBMode 2
        // then makes the vehicle page show its check box and all vehicles, and MapVersion 0 leaves
        // the place page without a map control.
        saved = TheConfig();
        TheConfig().BBMode = 2;
        TheConfig().FeatureFlags.HasHighwayDistance = false;
        TheConfig().UseTemporarilyStop = true;
        TheConfig().MapConfig.MapVersion = 0;
        // The vehicle master is expected to put this value into box 6 when it opens empty.
        TheRankThresholds().DefaultCriterionID = QStringLiteral("MODEL_GPS");
    }
    // The configuration is one object for the whole process, and several tests switch the highway
    // flag, BBMode or the temporary-stop setting. Restoring it here keeps those changes from
    // reaching whichever test runs next.
    void TearDown() override { TheConfig() = saved; }
    // The ASSERT leaves only this helper, not the test that called it: a failing statement marks
    // the test as failed, but its remaining lines still run.
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    // The type is set before FormLoad so that the page is loaded for the right master. It is then
    // really shown, because isVisible() and the focus checks give true only inside a visible
    // window. EXPECT is used since ASSERT can't appear in a function that returns a value. The
    // page has no parent, so the returned pointer is its only owner.
    std::unique_ptr<FrmMaster> Open(int type)
    {
        auto f = std::make_unique<FrmMaster>(nullptr, &db);
        f->setConfigType(type);
        f->FormLoad();
        f->resize(560, 600);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // Reads the page's own row list, one entry per row in list order, so order and number of rows
    // are compared along with the texts. The value() call gives an empty string for a column the
    // row doesn't have.
    static QStringList Column(const FrmMaster& f, int column)
    {
        QStringList out;
        for (const MasterGridRow& r : f.GridRows())
            out << r.Cells.value(column);
        return out;
    }
    static QString Count(const FrmMaster& f) { return f.statusPanel(QStringLiteral("stbDataCount"))->text(); }
    // Key presses carrying the characters (Japanese ones too).
    static void Type(QWidget* w, const QString& text)
    {
        // Builds the events by hand because QTest::keyClicks reduces each character to Latin-1,
        // which would lose the kana. With Key_unknown as the key, the box can only go by the
        // event's text. The loop sends one UTF-16 unit at a time, enough for the characters used
        // here.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
    // Types into a box and leaves it with Tab.
    static void TypeAndLeave(FrmMaster& f, int box, const QString& text)
    {
        // Selecting everything first makes the typed text replace the old content. The closing Tab
        // matters as much as the typing: ID lookups, reference lookups and the address search
        // happen when the box is left, not while keys arrive.
        f.txtEdit(box)->setFocus();
        f.txtEdit(box)->selectAll();
        Type(f.txtEdit(box), text);
        QTest::keyClick(f.txtEdit(box), Qt::Key_Tab);
    }
};

// Checks the window against the layout table for all six masters on an empty database, so a box or
// column that the window draws differently from its description is found for the master concerned.
TEST_F(MasterWindowTest, PagePerMasterShowsItsBoxesAndColumns)
{
    for (int type = 84; type <= 89; ++type) {
        auto f = Open(type);
        const MasterLayout l = MasterLayoutFor(type, false);
        EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("lblMaster"))->text(), l.Title);
        EXPECT_EQ(f->lblTitle(7)->text(), l.SearchCaption);
        for (int i = 0; i <= 6; ++i) {
            // The result may be null: the text box exists on every page, but a master's layout
            // need not describe it, and then it has to stay invisible. Box 7 is the search
            // keyword, checked above through its caption, and the directions of the place master
            // start at box 8, outside this loop.
            const MasterBox* b = l.Box(i);
            EXPECT_EQ(f->txtEdit(i)->isVisible(), b && b->Shown) << type << " box " << i;
            if (b && b->Shown) {
                EXPECT_EQ(f->lblTitle(i)->text(), b->Caption);
            }
        }
        QTableView* grid = f->flxMaster();
        for (int c = 0; c < int(l.Columns.size()); ++c) {
            EXPECT_EQ(grid->isColumnHidden(c), l.Columns[size_t(c)].WidthTwips == 0) << type << " column " << c;
            EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), l.Columns[size_t(c)].Header);
        }
        EXPECT_EQ(Count(*f), QStringLiteral("0件"));
        EXPECT_EQ(f->cmdExec(4)->isEnabled(), type != 89);
        EXPECT_EQ(f->chkBB()->isVisible(), type == 86);
        EXPECT_EQ(f->txtEdit(0)->isEnabled(), true);
        if (type == 86) {
            EXPECT_EQ(f->BoxText(6), QStringLiteral("MODEL_GPS"));
        }
    }
}

// Exports twice with the same answers, once with a desktop that fails to open the file and once
// with one that succeeds, to show that the error box appears only in the first case.
TEST_F(MasterWindowTest, ExportOpenedWhereNoProgramTakesTheFileSaysSo)
{
    // The process-wide connection is opened on the same test database in addition to the one
    // handed to the page, and closed again at the end so that it doesn't outlive this test's
    // database.
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    Exec("INSERT INTO Belongs (ID,Name,REC_DelFlag) VALUES (10,'本社',0)");
    auto f = Open(85);
    QTemporaryDir out;
    for (const bool opens : {false, true}) {
        SCOPED_TRACE(opens);
        // The checks below address log entries by position, so what the previous round logged has
        // to go first.
        dialogs->entries.clear();
        dialogs->desktopOpens = opens;
        // The round's number goes into the name, giving 所属マスタ0.csv and 所属マスタ1.csv, so the second
        // export doesn't meet a file that already exists.
        const QString path = out.filePath(QStringLiteral("所属マスタ%1.csv").arg(int(opens)));
        dialogs->pathAnswers << path;
        dialogs->yesNoAnswers << true;   // 「ファイルを編集しますか？」
        QTest::mouseClick(f->cmdExec(5), Qt::LeftButton);
        // Guards the index: the attempt to open the file is the third entry, after the dialogs for
        // the path and the edit question. A fourth entry, the error box, may follow only when
        // opening failed.
        ASSERT_GE(dialogs->entries.size(), 3);
        EXPECT_EQ(dialogs->entries[2].kind, QStringLiteral("desktop"));
        EXPECT_EQ(dialogs->entries[2].text, path);
        if (opens) {
            EXPECT_EQ(dialogs->entries.size(), 3);
        } else {
            ASSERT_EQ(dialogs->entries.size(), 4);
            EXPECT_EQ(dialogs->entries[3].title, QStringLiteral("Excel起動エラー"));
            EXPECT_EQ(dialogs->entries[3].text,
                      QStringLiteral("エクセルを開く際に、エラーが発生しました\n") + DesktopOpenFailureText(path));
        }
    }
    TheDb().close();
}

TEST_F(MasterWindowTest, TypingLimitsCountCp932BytesAndFilterKeys)
{
    auto f = Open(86);
    // These are 35 kana, 70 bytes in CP932. A limit that counted characters would let all of them
    // in; counted in bytes, typing stops after 25.
    TypeAndLeave(*f, 2, QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも"));
    // 50 bytes: 25 double-byte characters.
    EXPECT_EQ(f->BoxText(2).size(), 25);
    f->txtEdit(1)->setFocus();
    // Two rules act together here. The letter is filtered out, and the box takes 6 bytes, so
    // 12a3.45678 becomes 123.45 and the remaining 678 is refused.
    Type(f->txtEdit(1), QStringLiteral("12a3.45678"));
    EXPECT_EQ(f->BoxText(1), QStringLiteral("123.45"));
    // Text the page sets itself is not cut.
    f->SetBox(2, QString(60, QLatin1Char('x')));
    EXPECT_EQ(f->BoxText(2).size(), 60);
    // Enter moves on and is never inserted.
    f->txtEdit(1)->setFocus();
    QTest::keyClick(f->txtEdit(1), Qt::Key_Return);
    EXPECT_FALSE(f->txtEdit(1)->hasFocus());

    auto p = Open(88);
    p->txtEdit(4)->setFocus();
    Type(p->txtEdit(4), QStringLiteral("N35.x"));
    EXPECT_EQ(p->BoxText(4), QStringLiteral("N35."));
    p->txtEdit(0)->setFocus();
    // An ID box takes digits only, so the N that is accepted in the position box above is dropped
    // here.
    Type(p->txtEdit(0), QStringLiteral("N12"));
    EXPECT_EQ(p->BoxText(0), QStringLiteral("12"));
}

TEST_F(MasterWindowTest, KeywordWithQuoteAndWildcardsIsTakenLiterally)
{
    int id = 1;
    // The IDs run from 1 to 6 in the order of the names, and the list is sorted by ID, so the
    // expected lists below keep this order. "xay" and "100 yen" are there as decoys: an unescaped
    // _ would also find "xay", and an unescaped % would find all six.
    for (const char* name : {"a'b", "100%", "x_y", "xay", "100 yen", "[z]"})
        Exec(QStringLiteral("INSERT INTO Class (ID, Name) VALUES (?, ?)"), {id++, S(name)});
    auto f = Open(84);
    EXPECT_EQ(Count(*f), QStringLiteral("6件"));
    const struct {
        const char* keyword;
        QStringList names;
    } cases[] = {
        {"'", {S("a'b")}},
        {"%", {S("100%")}},
        {"_", {S("x_y")}},
        {"[", {S("[z]")}},
        {"", {S("a'b"), S("100%"), S("x_y"), S("xay"), S("100 yen"), S("[z]")}},
    };
    for (const auto& c : cases) {
        f->txtEdit(7)->setText(S(c.keyword));
        f->cmdExec_Click(7);
        EXPECT_EQ(Column(*f, 1), c.names) << c.keyword;
    }
    // A save or refill keeps the keyword in force; "最新" drops it.
    f->txtEdit(7)->setText(QStringLiteral("'"));
    f->cmdExec_Click(7);
    f->RefreshMasterList();
    EXPECT_EQ(Count(*f), QStringLiteral("1件"));
    // The keyword box is already empty while the list is still filtered to one row, so the page
    // must keep the keyword in force somewhere other than in the box. Reading the box on a refill
    // would bring back all six rows.
    EXPECT_EQ(f->BoxText(7), QString());
    f->cmdExec_Click(3);
    EXPECT_EQ(Count(*f), QStringLiteral("6件"));
}

TEST_F(MasterWindowTest, LoadingByDoubleClickAndTypedIdAndDeletedIdsRefused)
{
    // Class 2 is stored with an empty name to show how references cope with it: the grid cell is
    // blank, a loaded row shows "2:", and a typed 2 shows "2:名称未登録".
    Exec(QStringLiteral("INSERT INTO Class (ID, Name) VALUES (1, ?), (2, '')"), {S("大型")});
    Exec(QStringLiteral("INSERT INTO Belongs (ID, Name) VALUES (10, ?), (12345, ?)"), {S("本社"), S("支店")});
    Exec(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (5, ?, 10)"), {S("山田")});
    Exec(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, ClassID, BelongID, DriverID, H_RES_01, Type) "
                        "VALUES (1, 101, ?, 1, 10, 5, 'T1', 1), (2, 102, ?, 2, 12345, 0, '', 0), "
                        "(3, 103, ?, 1, 10, 0, '', 0)"),
         {S("品川あ1"), S("品川あ2"), S("品川あ3")});
    // The rows above were inserted without REC_DelFlag and count as not deleted, so only vehicle 3
    // drops out of the list. It stays in the table, which is why its ID can be refused further
    // down.
    Exec(QStringLiteral("UPDATE Trucks SET REC_DelFlag=1 WHERE ID=3"));
    auto f = Open(86);
    EXPECT_EQ(Column(*f, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(Column(*f, 3), (QStringList{S("大型"), QString()}));

    // Double-click on the second row: references "ID:name", the ID box locked.
    f->flxMaster_DblClick(1);
    EXPECT_EQ(f->BoxText(0), QStringLiteral("2"));
    EXPECT_EQ(f->BoxText(2), S("品川あ2"));
    EXPECT_EQ(f->BoxText(3), QStringLiteral("2:"));
    EXPECT_EQ(f->StoredId(3), 2);
    EXPECT_EQ(f->BoxText(4), S("12345:支店"));
    EXPECT_EQ(f->BoxText(5), QString());
    // A stored driver of 0 means no driver: the box is left empty rather than showing "0:".
    EXPECT_EQ(f->StoredId(5), 0);
    // Once a row is loaded its ID box is locked, so the other boxes can't end up under a different
    // ID by editing it. Button 2 clears the page and unlocks the box again.
    EXPECT_FALSE(f->IdBoxEnabled());
    EXPECT_FALSE(f->BBChecked());
    EXPECT_TRUE(f->txtEdit(1)->hasFocus());

    // A typed ID loads that vehicle.
    f->cmdExec_Click(2);
    EXPECT_TRUE(f->IdBoxEnabled());
    TypeAndLeave(*f, 0, QStringLiteral("1"));
    EXPECT_EQ(f->BoxText(1), QStringLiteral("101"));
    EXPECT_EQ(f->BoxText(5), S("5:山田"));
    EXPECT_EQ(f->BoxText(6), QStringLiteral("T1"));
    // The check box follows the Type column: vehicle 1 was stored with Type 1, vehicle 2, loaded
    // before it, with Type 0.
    EXPECT_TRUE(f->BBChecked());
    EXPECT_FALSE(f->IdBoxEnabled());

    // The ID of a deleted vehicle is refused; a new ID keeps the box enabled.
    f->cmdExec_Click(2);
    TypeAndLeave(*f, 0, QStringLiteral("3"));
    EXPECT_EQ(dialogs->messages(), QStringList{S("削除されたIDは入力できません。")});
    EXPECT_EQ(dialogs->entries.last().title, S("確認"));
    EXPECT_EQ(f->BoxText(0), QString());
    EXPECT_TRUE(f->IdBoxEnabled());
    TypeAndLeave(*f, 0, QStringLiteral("44"));
    EXPECT_EQ(f->BoxText(0), QStringLiteral("44"));
    EXPECT_TRUE(f->IdBoxEnabled());
    EXPECT_EQ(f->BoxText(1), QString());

    // Typed references are looked up; a class without a name, an unknown driver.
    TypeAndLeave(*f, 3, QStringLiteral("2"));
    EXPECT_EQ(f->BoxText(3), S("2:名称未登録"));
    EXPECT_EQ(f->StoredId(3), 2);
    // No driver 99 exists, so the box is emptied when it is left, unlike class 2 above, which
    // exists and only lacks a name.
    TypeAndLeave(*f, 5, QStringLiteral("99"));
    EXPECT_EQ(f->BoxText(5), QString());
    // Editing a looked-up box drops its stored ID, so it is checked again.
    f->txtEdit(3)->setFocus();
    // End puts the cursor behind the text, so the key changes "2:名称未登録" without replacing it. Even
    // then the stored ID falls to 0: the ID is valid only for the exact text that the lookup
    // wrote.
    QTest::keyClick(f->txtEdit(3), Qt::Key_End);
    QTest::keyClick(f->txtEdit(3), Qt::Key_1);
    EXPECT_EQ(f->StoredId(3), 0);
}

TEST_F(MasterWindowTest, OfficeCodesInHighwayModeAndOptionNames)
{
    // Has to be set before the pages open. In this mode office codes are shown with at least six
    // digits: 12345 becomes 012345, while 9999999 already has seven and is left alone.
    TheConfig().FeatureFlags.HasHighwayDistance = true;
    Exec(QStringLiteral("INSERT INTO Belongs (ID, Name) VALUES (12345, ?), (9999999, ?)"), {S("支店"), S("【一括取込用】")});
    Exec(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (5, ?, 12345), (6, ?, 0)"), {S("山田"), S("佐藤")});
    Exec(QStringLiteral("INSERT INTO OptionName (VehicleID, Opt1Name) VALUES (5, ?)"), {S("休憩")});

    auto offices = Open(85);
    EXPECT_EQ(Column(*offices, 0), (QStringList{"012345", "9999999"}));
    // Typed without its leading zero, the code still finds the office, and the box is then
    // rewritten in the padded form.
    TypeAndLeave(*offices, 0, QStringLiteral("12345"));
    EXPECT_EQ(offices->BoxText(0), QStringLiteral("012345"));
    EXPECT_EQ(offices->BoxText(1), S("支店"));

    auto drivers = Open(87);
    drivers->flxMaster_DblClick(0);
    EXPECT_EQ(drivers->BoxText(2), S("012345:支店"));
    // The padding affects the text alone; the stored ID stays the plain number.
    EXPECT_EQ(drivers->StoredId(2), 12345);
    drivers->cmdExec_Click(2);
    TypeAndLeave(*drivers, 2, QStringLiteral("12345"));
    EXPECT_EQ(drivers->BoxText(2), S("012345:支店"));

    // The option names: a driver with a row loads it; one without shows "ID:name", box enabled.
    auto options = Open(89);
    EXPECT_EQ(Column(*options, 1), QStringList{S("山田")});
    // Three outcomes follow: 5 has an OptionName row and loads it, locking the box; 6 is a driver
    // without such a row, so a new one can be entered under that ID; 7 is no driver at all, and
    // the box is emptied.
    TypeAndLeave(*options, 0, QStringLiteral("5"));
    EXPECT_EQ(options->BoxText(0), S("5:山田"));
    EXPECT_EQ(options->BoxText(1), S("休憩"));
    EXPECT_FALSE(options->IdBoxEnabled());
    options->cmdExec_Click(2);
    TypeAndLeave(*options, 0, QStringLiteral("6"));
    EXPECT_EQ(options->BoxText(0), S("6:佐藤"));
    EXPECT_EQ(options->StoredId(0), 6);
    EXPECT_TRUE(options->IdBoxEnabled());
    options->cmdExec_Click(2);
    TypeAndLeave(*options, 0, QStringLiteral("7"));
    EXPECT_EQ(options->BoxText(0), QString());
}

TEST_F(MasterWindowTest, MasterPickerResultGoesIntoTheBox)
{
    Exec(QStringLiteral("INSERT INTO Class (ID, Name) VALUES (1, ?), (2, ?)"), {S("大型"), S("小型")});
    auto f = Open(86);
    // The third argument is the stored ID that goes with the text. The picker uses it to preselect
    // the row, which is why row 0, class 1, is expected to be current.
    f->SetBox(3, S("1:大型"), 1);
    // Answer the picker: it preselects the stored class; choose the second row.
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<FrmSelectMaster*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), S("車種選択"));
        auto* grid = picker->findChild<QAbstractItemView*>(QStringLiteral("flxMaster"));
        EXPECT_EQ(grid->currentIndex().row(), 0);
        grid->setCurrentIndex(grid->model()->index(1, 0));
        picker->ChooseCurrentRow();
    });
    f->txtEdit(3)->setFocus();
    QTest::keyClick(f->txtEdit(3), Qt::Key_Down);
    EXPECT_EQ(f->BoxText(3), S("2:小型"));
    EXPECT_EQ(f->StoredId(3), 2);
    // Cancelled: unchanged.
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<FrmSelectMaster*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        picker->Cancel();
    });
    // Opens the picker by double-click this time, so both ways in are covered by the two halves of
    // the test.
    QTest::mouseDClick(f->txtEdit(3), Qt::LeftButton);
    EXPECT_EQ(f->BoxText(3), S("2:小型"));
    EXPECT_EQ(f->StoredId(3), 2);
}

TEST_F(MasterWindowTest, BBModeHidesVehiclesThatStillCount)
{
    Exec(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, Type) VALUES (1, 1, 'a', 0), (2, 2, 'b', 1), "
                        "(3, 3, 'c', 5)"));
    // Mode 0 hides the vehicle with Type 1, mode 1 the one with Type 0, and mode 2 hides nothing.
    // Type 5 stays visible in all three modes.
    const struct {
        int bb;
        std::vector<bool> hidden;
    } cases[] = {{0, {false, true, false}}, {1, {true, false, false}}, {2, {false, false, false}}};
    for (const auto& c : cases) {
        TheConfig().BBMode = qint16(c.bb);
        auto f = Open(86);
        // The counter still says three in every mode, because the vehicles are hidden in the view
        // and not filtered out of the rows.
        EXPECT_EQ(Count(*f), QStringLiteral("3件")) << c.bb;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(f->flxMaster()->isRowHidden(r), c.hidden[size_t(r)]) << c.bb << " row " << r;
        EXPECT_EQ(f->chkBB()->isVisible(), c.bb == 2);
        EXPECT_EQ(f->BBChecked(), c.bb == 1);
    }
}

TEST_F(MasterWindowTest, DeletedViewByCtrlAltRightClickOnly)
{
    Exec(QStringLiteral("INSERT INTO Belongs (ID, Name) VALUES (10, ?)"), {S("本社")});
    Exec(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID, REC_DelFlag) VALUES (5, ?, 10, 0), (6, ?, 10, 1)"),
         {S("山田"), S("佐藤")});
    auto f = Open(87);
    // The modifiers have to match exactly: Ctrl alone, Alt alone and Ctrl+Alt with Shift added
    // must all do nothing, not even ask.
    const Qt::KeyboardModifiers nothing[] = {Qt::ControlModifier, Qt::AltModifier,
                                             Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier};
    for (const auto m : nothing) {
        QTest::mouseClick(f->cmdExec(4), Qt::RightButton, m);
        EXPECT_TRUE(dialogs->entries.isEmpty());
        EXPECT_FALSE(f->deletedView());
    }
    // Cancel leaves everything; OK lists the deleted rows with the buttons disabled.
    f->SetBox(1, S("書きかけ"));
    QTest::mouseClick(f->cmdExec(4), Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, S("削除データを表示しますか？"));
    EXPECT_EQ(f->BoxText(1), S("書きかけ"));
    dialogs->yesNoAnswers << true;
    QTest::mouseClick(f->cmdExec(4), Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(f->deletedView());
    EXPECT_EQ(Column(*f, 1), QStringList{S("佐藤")});
    EXPECT_EQ(f->lblTable()->text(), S("削除データ"));
    EXPECT_EQ(f->lblTable()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // New, delete, export and import are off in this view. Button 1, 更新, stays on because it is
    // what restores a deleted row, as the later part of the test does.
    for (int i : {2, 4, 5, 6})
        EXPECT_FALSE(f->cmdExec(i)->isEnabled()) << i;
    EXPECT_TRUE(f->cmdExec(1)->isEnabled());
    EXPECT_EQ(f->BoxText(1), QString());
    // A deleted row is still refused by its typed ID in this view.
    TypeAndLeave(*f, 0, QStringLiteral("6"));
    EXPECT_EQ(dialogs->messages().last(), S("削除されたIDは入力できません。"));
    // Double-click loads it; "最新" returns to the normal view.
    f->flxMaster_DblClick(0);
    EXPECT_EQ(f->BoxText(1), S("佐藤"));
    EXPECT_EQ(f->BoxText(2), S("10:本社"));
    f->cmdExec_Click(3);
    EXPECT_FALSE(f->deletedView());
    EXPECT_TRUE(f->cmdExec(4)->isEnabled());
    EXPECT_EQ(Column(*f, 1), QStringList{S("山田")});

    // "更新" on a deleted row loaded in the deleted view brings it back.
    dialogs->yesNoAnswers << true;
    QTest::mouseClick(f->cmdExec(4), Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    f->flxMaster_DblClick(0);
    EXPECT_EQ(f->BoxText(0), QStringLiteral("6"));
    QTest::mouseClick(f->cmdExec(1), Qt::LeftButton);
    EXPECT_EQ(dialogs->messages().last(), S("データを更新しました。"));
    // Read straight from the table, so the restore is proved in the database and not just by the
    // list that the page shows.
    EXPECT_EQ(NzNumber(db.scalar(QStringLiteral("SELECT REC_DelFlag FROM Drivers WHERE ID=6"))), 0);
    EXPECT_FALSE(f->deletedView());
    EXPECT_EQ(Column(*f, 1), (QStringList{S("山田"), S("佐藤")}));

    // No deleted rows: the message and the normal view stay.
    Exec(QStringLiteral("UPDATE Drivers SET REC_DelFlag=0"));
    dialogs->yesNoAnswers << true;
    QTest::mouseClick(f->cmdExec(4), Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(dialogs->messages().last(), S("削除されたデータはありません。"));
    EXPECT_FALSE(f->deletedView());
    EXPECT_TRUE(f->cmdExec(2)->isEnabled());

    // The option names offer no deleted view.
    auto o = Open(89);
    // The log already holds the earlier dialogs, so only its growth can show that no question was
    // asked.
    const int before = dialogs->entries.size();
    QTest::mouseClick(o->cmdExec(4), Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(dialogs->entries.size(), before);
}

TEST_F(MasterWindowTest, PlaceLoadsItsPositionAndGridIgnoresPendingCsvRows)
{
    // The last text holds the approach directions: it starts with 090 and has 270 at its
    // thirteenth character. They load into boxes 8 and 9 without leading zeros, as 90 and 270, and
    // box 10 stays empty because the text ends after 24 characters.
    Exec(QStringLiteral("INSERT INTO Places (ID, Name, Kana, H_ADDR, Latitude, Longitude, H_USR_01) VALUES "
                        "(1, ?, ?, ?, 'N35.404800', 'E139.454000', '090020003020270020003020')"),
         {S("本社前"), S("ﾎﾝｼｬﾏｴ"), S("東京都千代田区")});
    auto f = Open(88);
    EXPECT_EQ(Column(*f, 2), QStringList{S("東京都千代田区")});
    ASSERT_NE(f->intersectionFrame(), nullptr);
    EXPECT_TRUE(f->intersectionFrame()->isVisible());
    f->flxMaster_DblClick(0);
    EXPECT_EQ(f->BoxText(8), QStringLiteral("90"));
    EXPECT_EQ(f->BoxText(9), QStringLiteral("270"));
    EXPECT_EQ(f->BoxText(10), QString());
    // With no map control a double-click on the position opens nothing.
    QTest::mouseDClick(f->txtEdit(4), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(f->BoxText(1), S("本社前"));
    EXPECT_EQ(f->BoxText(2), S("ﾎﾝｼｬﾏｴ"));
    EXPECT_EQ(f->BoxText(3), S("東京都千代田区"));
    EXPECT_EQ(f->BoxText(4), QStringLiteral("N35.404800"));
    EXPECT_EQ(f->BoxText(5), QStringLiteral("E139.454000"));
    // Field checks of the place boxes.
    QString name;
    EXPECT_TRUE(CheckMasterInput(db, 88, 4, QStringLiteral("N35.404800"), name));
    // This position is too short to be valid and is refused without a message, which the check for
    // an empty dialog log two lines down confirms.
    EXPECT_FALSE(CheckMasterInput(db, 88, 5, QStringLiteral("E139.6"), name));
    EXPECT_TRUE(CheckMasterInput(db, 88, 11, QStringLiteral("359"), name));
    EXPECT_TRUE(dialogs->entries.isEmpty());
    MasterCheckFailure why = MasterCheckFailure::None;
    // The range ends at 359, so 360 is the first value refused. Unlike the position above, this
    // one brings up a message, and the optional last argument reports the reason to the caller.
    EXPECT_FALSE(CheckMasterInput(db, 88, 8, QStringLiteral("360"), name, &why));
    EXPECT_EQ(why, MasterCheckFailure::BearingRange);
    EXPECT_EQ(dialogs->messages(), QStringList{S("進入方向は、0から359で、入力してください。")});

    // Typing an address with no valid position asks the address search ("not found": both empty).
    f->cmdExec_Click(2);
    // Only the latitude is filled and the longitude is empty, so the pair isn't a valid position
    // and leaving the address box starts the search. The old latitude must not survive a search
    // that finds nothing, or it would stand beside an address it doesn't belong to.
    f->SetBox(4, QStringLiteral("N35.404800"));
    TypeAndLeave(*f, 3, S("東京都"));
    EXPECT_EQ(f->BoxText(4), QString());
    EXPECT_EQ(f->BoxText(5), QString());

    // While rows read from a file are pending, a double-click loads nothing.
    f->cmdExec_Click(2);
    // Seven cells, one for each of this master's seven columns, the four hidden ones included.
    f->ShowGridRows({MasterGridRow{{S("9"), S("csv"), S("addr"), QString(), QString(), QString(), QString()}, 1, false}});
    f->SetCsvPending(true);
    f->flxMaster_DblClick(0);
    EXPECT_EQ(f->BoxText(0), QString());
    EXPECT_EQ(Count(*f), QStringLiteral("1件"));
    // The counter reads 1 before and after, once for the file's row and once for the stored place,
    // so only the name checked below tells that the stored list is back.
    f->cmdExec_Click(3);
    EXPECT_FALSE(f->CsvPending());
    EXPECT_EQ(Count(*f), QStringLiteral("1件"));
    EXPECT_EQ(Column(*f, 1), QStringList{S("本社前")});

    // Temporary-stop checking off: the frame is hidden, the stored directions still load.
    TheConfig().UseTemporarilyStop = false;
    auto hidden = Open(88);
    EXPECT_FALSE(hidden->intersectionFrame()->isVisible());
    hidden->flxMaster_DblClick(0);
    EXPECT_EQ(hidden->BoxText(9), QStringLiteral("270"));
}

// 取込 of a master's CSV file puts the page in replacement mode: the list holds the file's rows
// and nothing else can be edited, loaded or started (the boxes, 新規, 削除, 出力, 取込 and 検索
// are locked) until the rows are saved by 更新 or abandoned by 最新.
TEST_F(MasterWindowTest, CsvImportLocksTheEditingUntilSavedOrAbandoned)
{
    Exec(QStringLiteral("INSERT INTO Class (ID, Name) VALUES (1, ?), (2, ?)"), {S("小型"), S("中型")});
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("車種マスタ.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is written in CP932 with CRLF line ends and a header line. Only the two rows after
    // the header are expected in the list.
    file.write(ToCp932(S("車種ID,車種名\r\n5,大型\r\n6,特殊\r\n")));
    file.close();

    auto f = Open(84);
    // The path has to be queued before the click, since the file dialog is answered while the
    // click is being handled.
    const auto import = [&] {
        dialogs->pathAnswers << path;
        QTest::mouseClick(f->cmdExec(6), Qt::LeftButton);
    };
    const auto expectLocked = [&](bool locked) {
        for (int i : {0, 1, 7}) {
            EXPECT_EQ(f->txtEdit(i)->isEnabled(), !locked) << "box " << i;
            EXPECT_EQ(f->lblTitle(i)->isEnabled(), !locked) << "caption " << i;
            const QPalette p = f->txtEdit(i)->palette();
            // A locked box must have the button colour as its background in both the disabled and
            // the active palette group. An unlocked one must differ in at least one of them, since
            // the combined result is compared with the flag.
            EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Base) == p.color(QPalette::Active, QPalette::Button) &&
                          p.color(QPalette::Active, QPalette::Base) == p.color(QPalette::Active, QPalette::Button),
                      locked)
                << "box " << i;
        }
        for (int b : {2, 4, 5, 6, 7})
            EXPECT_EQ(f->cmdExec(b)->isEnabled(), !locked) << "button " << b;
        // Close, 更新 and 最新 stay usable in either state; without the last two there would be no way
        // to save or drop the file's rows.
        for (int b : {0, 1, 3})
            EXPECT_TRUE(f->cmdExec(b)->isEnabled()) << "button " << b;
    };
    expectLocked(false);
    import();
    EXPECT_EQ(Column(*f, 1), (QStringList{S("大型"), S("特殊")}));
    EXPECT_EQ(f->lblTable()->text(), path);
    EXPECT_EQ(f->lblTable()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(Count(*f), QStringLiteral("2件"));
    EXPECT_EQ(f->statusPanel(QStringLiteral("stbInfo"))->text(), QString());
    expectLocked(true);

    // Typing an ID, a second 取込, a double-click on a row: nothing reaches the page.
    dialogs->entries.clear();
    QTest::mouseClick(f->txtEdit(0), Qt::LeftButton);
    QTest::keyClicks(f->txtEdit(0), QStringLiteral("2"));
    QTest::keyClick(f->txtEdit(0), Qt::Key_Tab);
    QTest::mouseClick(f->cmdExec(6), Qt::LeftButton);
    QTest::mouseClick(f->cmdExec(4), Qt::LeftButton);
    QTableView* grid = f->flxMaster();
    // The click goes to the viewport because that is the widget that receives the grid's mouse
    // events, and visualRect gives its positions in the viewport's coordinates.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    EXPECT_EQ(f->BoxText(0), QString());
    EXPECT_EQ(f->BoxText(1), QString());
    // The text after << is evaluated only when the check fails, so first() is never called on an
    // empty list here.
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->entries.first().kind.toStdString();
    EXPECT_EQ(Column(*f, 0), (QStringList{"5", "6"}));

    // 最新 abandons the file's rows: the stored ones are back, the page unlocked.
    QTest::mouseClick(f->cmdExec(3), Qt::LeftButton);
    EXPECT_EQ(Column(*f, 1), (QStringList{S("小型"), S("中型")}));
    EXPECT_EQ(f->lblTable()->text(), QString());
    EXPECT_EQ(f->ListCaptionTag(), QString());
    expectLocked(false);
    // Loading a stored class proves that the page works again, and it also leaves boxes 0 and 1
    // filled for the next part, which expects 最新 to empty them.
    TypeAndLeave(*f, 0, QStringLiteral("2"));
    EXPECT_EQ(f->BoxText(1), S("中型"));

    // The boxes a row filled before the file came are emptied when the lock ends.
    import();
    expectLocked(true);
    QTest::mouseClick(f->cmdExec(3), Qt::LeftButton);
    expectLocked(false);
    EXPECT_EQ(f->BoxText(0), QString());
    EXPECT_TRUE(f->IdBoxEnabled());

    // 更新 saves the file's rows and ends the mode.
    import();
    dialogs->yesNoAnswers << true;
    QTest::mouseClick(f->cmdExec(1), Qt::LeftButton);
    // The stored classes 1 and 2 are gone from the list: saving replaces the master's rows with
    // the file's and doesn't add to them.
    EXPECT_EQ(Column(*f, 1), (QStringList{S("大型"), S("特殊")}));
    EXPECT_EQ(f->lblTable()->text(), QString());
    expectLocked(false);
    TheDb().close();
}

// Only 最新 abandons a file's pending rows: 検索, greyed with its keyword box, and the other ways
// of loading the list again (Return in the keyword box, a click on a column's header, the
// deleted-data view by Ctrl+Alt and the right button on 削除) leave them and ask nothing.
TEST_F(MasterWindowTest, PendingCsvRowsAreAbandonedOnlyByRefresh)
{
    // Class 3 is deleted beforehand so that the deleted-data view would have a row to show. If
    // that view opened by mistake, the list would change visibly.
    Exec(QStringLiteral("INSERT INTO Class (ID, Name, REC_DelFlag) VALUES (1, ?, 0), (2, ?, 0), (3, ?, 1)"),
         {S("小型"), S("中型"), S("廃止")});
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("車種マスタ.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToCp932(S("車種ID,車種名\r\n5,大型\r\n6,特殊\r\n")));
    file.close();

    auto f = Open(84);
    dialogs->pathAnswers << path;
    QTest::mouseClick(f->cmdExec(6), Qt::LeftButton);
    ASSERT_TRUE(f->CsvPending()) << dialogs->messages().join(u'\n').toStdString();
    EXPECT_FALSE(f->txtEdit(7)->isEnabled());
    EXPECT_FALSE(f->cmdExec(7)->isEnabled());

    dialogs->entries.clear();
    dialogs->yesNoAnswers << true;   // were the deleted-data view offered, it would be taken
    QTest::mouseClick(f->cmdExec(7), Qt::LeftButton);
    QTest::keyClick(f->txtEdit(7), Qt::Key_Return);
    QHeaderView* header = f->flxMaster()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 4, header->height() / 2));
    // The right button with exactly Ctrl+Alt is the combination that opens the deleted-data view
    // on an ordinary list, so here only the pending rows can be what stops it.
    QTest::mouseClick(f->cmdExec(4), Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->entries.first().text.toStdString();
    EXPECT_TRUE(f->CsvPending());
    EXPECT_FALSE(f->deletedView());
    EXPECT_EQ(Column(*f, 1), (QStringList{S("大型"), S("特殊")}));
    EXPECT_EQ(f->lblTable()->text(), path);

    // 最新 drops them and frees 検索 with its box.
    dialogs->yesNoAnswers.clear();
    QTest::mouseClick(f->cmdExec(3), Qt::LeftButton);
    EXPECT_FALSE(f->CsvPending());
    EXPECT_EQ(Column(*f, 1), (QStringList{S("小型"), S("中型")}));
    EXPECT_TRUE(f->txtEdit(7)->isEnabled());
    EXPECT_TRUE(f->cmdExec(7)->isEnabled());
    TheDb().close();
}

// The vehicle master locks the business-bike box too while both kinds are in use.
TEST_F(MasterWindowTest, CsvImportOfVehiclesLocksTheBusinessBikeBox)
{
    // The file's one vehicle refers to class 1, office 10 and driver 5, so all three have to exist
    // before it is read.
    Exec(QStringLiteral("INSERT INTO Class (ID, Name) VALUES (1, ?)"), {S("大型")});
    Exec(QStringLiteral("INSERT INTO Belongs (ID, Name) VALUES (10, ?)"), {S("本社")});
    Exec(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (5, ?, 10)"), {S("山田")});
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("車両マスタ.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToCp932(S("車両ID,車両No,登録番号,車種ID,所属ID,乗務員ID\r\n1,101,品川あ1,1,10,5\r\n")));
    file.close();
    auto f = Open(86);
    // Checked first because the later check for a disabled box would prove nothing if the box had
    // been disabled from the start.
    ASSERT_TRUE(f->chkBB()->isEnabled());
    dialogs->pathAnswers << path;
    QTest::mouseClick(f->cmdExec(6), Qt::LeftButton);
    ASSERT_EQ(Column(*f, 1), QStringList{"101"}) << dialogs->messages().join(u'\n').toStdString();
    EXPECT_FALSE(f->chkBB()->isEnabled());
    for (int i = 0; i <= 5; ++i)
        EXPECT_FALSE(f->txtEdit(i)->isEnabled()) << i;
    QTest::mouseClick(f->cmdExec(3), Qt::LeftButton);
    EXPECT_TRUE(f->chkBB()->isEnabled());
    for (int i = 0; i <= 5; ++i)
        EXPECT_TRUE(f->txtEdit(i)->isEnabled()) << i;
    TheDb().close();
}

TEST_F(MasterWindowTest, TreeNodesOpenThePageForTheirMaster)
{
    RegisterMasterPages();
    for (const char* key : {"9Menu", "85Child", "88Child"}) {
        const AdminMenuPage page = PageForNode(QString::fromLatin1(key));
        // Created without a parent, so the unique_ptr owns the page and deletes it at the end of
        // each round. The page must come back already loaded and carrying the type that its tree
        // node stands for.
        std::unique_ptr<QWidget> w(CreateSettingsPage(page.FormName, nullptr, page.ConfigType));
        auto* f = qobject_cast<FrmMaster*>(w.get());
        ASSERT_NE(f, nullptr) << key;
        EXPECT_TRUE(f->isLoaded());
        EXPECT_EQ(f->property("ConfigType").toInt(), page.ConfigType);
        EXPECT_EQ(f->windowTitle(), MasterLayoutFor(page.ConfigType, false).Title);
    }
    // Undoes RegisterMasterPages, so the registrations don't carry over into other tests.
    ResetSettingsPages();
}

// 設定 → 車両マスタ → 閉じる: the page has no OK or キャンセル, so its 閉じる closes the settings
// window with it and the main window is back, rather than an empty page being left.
TEST_F(MasterWindowTest, CloseEndsTheSettingsWindowThePageIsIn)
{
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    RegisterMasterPages();
    QWidget main;
    WindowRegistry::Register(QStringLiteral("MainScreen"), &main);
    main.show();
    // Puts the main window into the disabled state by hand, so that finding it enabled at the end
    // can only come from closing the settings window.
    main.setEnabled(false);
    AdminMenuFlags flags;
    flags.SystemModel = 1;
    flags.BBMode = 2;
    // A QPointer becomes null when its object is destroyed. The test accepts both a window that
    // deletes itself on closing and one that is merely hidden, and the delete further down does
    // nothing if the pointer is already null.
    QPointer<FrmSettingMDI> window = new FrmSettingMDI(&main, flags);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTreeWidget* tree = window->adminMenu()->tvMenu();
    QTreeWidgetItem* node = window->adminMenu()->node(QStringLiteral("86Child"));
    ASSERT_NE(node, nullptr);
    // Without this the node may lie outside the visible part of the tree, and the click at its
    // rectangle's centre would miss it.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QCoreApplication::processEvents();
    auto* page = qobject_cast<FrmMaster*>(window->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ConfigType(), 86);

    QTest::mouseClick(page->cmdExec(0), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmSettingMDI")), nullptr);
    delete window.data();
    // The registry was given the address of a local widget, so the entry has to go before that
    // widget leaves scope.
    WindowRegistry::Unregister(QStringLiteral("MainScreen"));
    ResetSettingsPages();
    TheDb().close();
}

// The demo's masters, on the databases of both models, as a new user meets them: vehicle 102
// opened by a double-click in 車両マスタ saves with 更新 as it is, 車種マスタ lists the classes the
// vehicles name, and オプションボタンマスタ lists the demo drivers' button names.
TEST_F(MasterWindowTest, DemoMastersCanBeEditedAsTheyAre)
{
    // The GPS-logger round must come first, because the classic round drops three tables from the
    // same database. The demo masters are therefore written a second time over those of the first
    // round.
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic model" : "GPS-logger model");
        if (classic) {
            for (const char* table : {"DeliveryResults", "HighwayDistance", "SupplyFuel"})
                Exec(QStringLiteral("DROP TABLE ") + QLatin1String(table));
        }
        QString error;
        ASSERT_TRUE(demo::WriteDemoMasters(db, &error)) << error.toStdString();
        dialogs->entries.clear();

        auto vehicles = Open(86);
        // Gives -1 when vehicle 102 isn't listed; the ASSERT below stops there, before the value
        // is used as a row number.
        const int row = int(Column(*vehicles, 0).indexOf(QStringLiteral("102")));
        ASSERT_GE(row, 0) << Column(*vehicles, 0).join(u',').toStdString();
        QTableView* grid = vehicles->flxMaster();
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(vehicles->BoxText(0), QStringLiteral("102"));
        EXPECT_EQ(vehicles->BoxText(3), S("2:大型トラック"));
        // Nothing is edited before the save. The demo's own values must pass every field check,
        // and the log, cleared at the start of the round, may hold only the success message.
        QTest::mouseClick(vehicles->cmdExec(1), Qt::LeftButton);
        EXPECT_EQ(dialogs->messages(), QStringList{S("データを更新しました。")});

        auto classes = Open(84);
        EXPECT_EQ(Column(*classes, 1), (QStringList{S("中型トラック"), S("大型トラック")}));
        auto options = Open(89);
        EXPECT_EQ(Column(*options, 1), (QStringList{S("山田 太郎"), S("佐藤 花子")}));
        EXPECT_EQ(Column(*options, 2), (QStringList{S("荷降ろし"), S("集荷")}));
    }
}

}   // namespace

// 車両マスタ at the size the settings window gives its pages, on the demo's masters: every shown
// column is as wide as its texts (the class 「中型トラック」 whole), and the columns still fit the
// grid, which has no horizontal scroll bar.
TEST_F(MasterWindowTest, DemoVehicleColumnsShowTheirTextsWhole)
{
    // This test stands outside the unnamed namespace but can still use its fixture and helpers, as
    // they are visible in the rest of the same source file.
    QString error;
    ASSERT_TRUE(demo::WriteDemoMasters(db, &error)) << error.toStdString();
    auto vehicles = Open(86);
    vehicles->resize(516, 542);
    // Lets the resize and the layout that follows it take effect, so the column and viewport
    // widths read below belong to the new size.
    QCoreApplication::processEvents();
    QTableView* grid = vehicles->flxMaster();
    ASSERT_TRUE(Column(*vehicles, 3).contains(S("中型トラック"))) << Column(*vehicles, 3).join(u',').toStdString();
    int total = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        total += grid->columnWidth(c);
        // The cast is needed to compile: sizeHintForColumn is public in QAbstractItemView but
        // protected in QTableView.
        EXPECT_GE(grid->columnWidth(c), static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c))
            << grid->model()->headerData(c, Qt::Horizontal).toString().toStdString() << " cut";
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            // Measures the bare text as well, row by row, so that a failure names the very text
            // that doesn't fit.
            const QString text = grid->model()->index(r, c).data().toString();
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(text), grid->columnWidth(c)) << text.toStdString();
        }
    }
    // With no horizontal scroll bar, whatever went past the viewport's edge could not be reached,
    // so widening columns for their texts must not push the sum beyond it.
    EXPECT_LE(total, grid->viewport()->width());
}
