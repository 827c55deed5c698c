// The temporary-stop ranking against a real database: the statement's filters (period bounds,
// two-driver trips, deleted trips, links and events, office and driver), the order and ranks
// of tied ratios, the workbook's cells read back with openpyxl, the pooled totals ratio, the
// month heading, no rows, a broken template, cancel at every step, and the dialog's messages.
#include "batch/FrmBatchTSRank.h"
#include "batch/TSRanking.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "fixtures/OfficeWorkbook.h"
#include "fixtures/ResavedWorkbook.h"
#include "support/PrintedPage.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace TSRank;

namespace {

// Reads an ISO text without a zone, so the result is in local time. The period bounds and the trip
// times both come through here and can be compared to the second.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Rows first..last of a sheet as openpyxl reads them: "A|B|…|G", numbers to four places.
QStringList OpenpyxlRows(const QString& path, const QString& sheet, int first, int last)
{
    // The first returned line lists the merged ranges, so row first stands at index 1, not 0.
    // Columns A to G are joined with bars and trailing empty cells are cut: a totals row with two
    // empty cells inside keeps its bars, and a blank row becomes an empty string.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "wb=openpyxl.load_workbook(sys.argv[1])\n"
                            "ws=wb[sys.argv[2]]\n"
                            "print(','.join(str(m) for m in ws.merged_cells.ranges))\n"
                            "def f(v):\n"
                            "  if v is None: return ''\n"
                            "  if isinstance(v,(int,float)): return '%g' % round(v,4)\n"
                            "  return str(v)\n"
                            "for r in range(int(sys.argv[3]),int(sys.argv[4])+1):\n"
                            "  print('|'.join(f(ws.cell(r,c).value) for c in range(1,8)).rstrip('|'))\n"),
             path, sheet, QString::number(first), QString::number(last)});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = out.split(u'\n');
    // The output ends with a line break, which leaves one empty piece after the split. Only that
    // one is removed, so a blank last row of the sheet is still returned as an empty string.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Fixture for the whole path from the database to the workbook. It opens a test database, saves
// the template into a temporary program folder and installs a presenter that keeps the finished
// files. The two clsAlarmLong objects stand for the progress display: max_ reports the number of
// steps, step_ the progress, and through step_ a test can also cancel a run.
class TSRankTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // The run looks for its template in the program folder, so the folder is set before the
        // template is saved there under the name the run expects.
        SetProgramFolder(program_.path());
        RegisterTSRankTemplates();
        QString error;
        ASSERT_TRUE(TSRankTemplate()->save(program_.filePath(QStringLiteral("一時停止ランキングシート.xlsx")), &error))
            << error.toStdString();
        // The presenter is handed over as a unique_ptr, and files_ merely looks at it. A test that
        // installs another presenter has to change files_ as well, because run() reads its lists.
        files_ = new FilePresenter(out_.path());
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files_));
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maximum_ = v; });
        // Each signal carries an increment, so the sum is the number of steps done. Cancel is
        // requested from inside the signal, in the middle of the run, at the step named by
        // cancelAt_; 0 means no cancel.
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) {
            steps_ += v;
            if (cancelAt_ > 0 && steps_ == cancelAt_)
                step_.RequestCancel();
        });
        // The trips below all use truck 1.
        exec("INSERT INTO Trucks (ID, TruckNo) VALUES (1, 1)");
        exec("INSERT INTO Belongs (ID, Name) VALUES (10, '東'), (20, '西')");
        // Offices are spread so that the filters matter: drivers 2 and 7 belong to office 20, the
        // others to office 10.
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 10), (2, '二郎', 20), (3, '三郎', 10),"
             " (4, '四郎', 10), (5, '五郎', 10), (6, '六郎', 10), (7, '七郎', 20)");
        // The default period crosses a month end, from 20 March to the last second of 10 April.
        // Tests of other periods overwrite these fields before they run.
        condition_.FromDate = At("2024-03-20T00:00:00");
        condition_.ToDate = At("2024-04-10T23:59:59");
        condition_.RangeKind = 1;
    }
    void TearDown() override
    {
        // Installing no presenter ends the use of files_; nothing may touch it after this line.
        SetWorkbookPresenter(nullptr);
        SetProgramFolder(QString());
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    // Writes one trip with its driver links and its stops. ok stops are stored as event 107 and ng
    // stops as event 108; the ranking's columns are then ok, ng, their sum and ok divided by the
    // sum.
    void trip(qint32 id, const char* start, std::initializer_list<int> drivers, int ok, int ng, int deleted = 0)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime, REC_DelFlag) VALUES (?, 1, ?, ?)", {id, At(start), deleted});
        for (int d : drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, d});
        // One counter runs through both loops, so no two events of a trip share a number: 3 ok and
        // 1 ng take 0 to 3.
        int seq = 0;
        for (int i = 0; i < ok; ++i)
            exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo) VALUES (?, 107, ?)", {id, seq++});
        for (int i = 0; i < ng; ++i)
            exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo) VALUES (?, 108, ?)", {id, seq++});
    }
    // 五郎 (office 10) 3 of 4 and 二郎 (office 20) 6 of 8, tied; a two-driver trip giving
    // 三郎 and 四郎 1 of 3 each; 七郎 0 of 1; and what must not count.
    void month()
    {
        // Starts exactly on the first second of the period, and 3 of 4 gives 0.75. Trip 202 gives
        // 6 of 8, the same ratio from different counts, which makes the tie.
        trip(201, "2024-03-20T00:00:00", {5}, 3, 1);
        // The numbers 9 and 10 lie above the 0 to 3 that trip 201 already uses. Were either event
        // counted, 五郎 would no longer have 3 of 4.
        exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, REC_DelFlag) VALUES (201, 108, 9, 1)");   // deleted event
        exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo) VALUES (201, 51, 10)");                   // another event
        exec("INSERT INTO DriversOfOp (GeneralID, DriverID, REC_DelFlag) VALUES (201, 6, 1)");          // deleted link
        trip(202, "2024-04-10T23:59:59", {2}, 6, 2);    // the last second of the period
        trip(203, "2024-04-02T08:00:00", {3, 4}, 1, 2); // both drivers get every stop
        trip(204, "2024-04-03T08:00:00", {7}, 0, 1);
        // Driver 6 appears in nothing but rows that must not count, here and in the deleted link,
        // so a filter that lets one through shows up as an additional line for 六郎.
        trip(205, "2024-03-19T23:59:59", {6}, 5, 0);    // started before the period
        trip(206, "2024-04-11T00:00:00", {6}, 5, 0);    // after it
        trip(207, "2024-04-05T08:00:00", {6, 1}, 5, 0, 1);   // deleted trip
    }
    // Runs the ranking and returns the newest workbook's path, or an empty string when none has
    // been made. It also checks that the returned flag agrees with the presenter. The list grows
    // over several runs, so after an earlier success a failed run would give the old path again.
    QString run()
    {
        const bool made = OutputTSRanking(condition_, &max_, &step_);
        EXPECT_EQ(made, !files_->Workbooks.isEmpty());
        return files_->Workbooks.isEmpty() ? QString() : files_->Workbooks.back();
    }

    TestDb testDb_;
    QTemporaryDir program_, out_;
    FilePresenter* files_ = nullptr;
    ScopedDialogService dialogs_;
    BatchCondition condition_;
    clsAlarmLong max_, step_;
    qint32 maximum_ = 0, steps_ = 0, cancelAt_ = 0;
};

} // namespace

TEST_F(TSRankTest, RanksDriversAndWritesTheSheet)
{
    month();
    const QString path = run();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    EXPECT_EQ(maximum_, 10);   // five rows read, five written
    EXPECT_EQ(steps_, 10);

    // Data starts at row 11. Five drivers fill rows 11 to 15, the totals stand in row 16, the mark
    // in row 17, and row 18 must be blank.
    const QStringList rows = OpenpyxlRows(path, QStringLiteral("DataSheet"), 11, 18);
    // The single merge is the label of the totals row. Its row number depends on the number of
    // drivers: 11 + 5 = 16.
    EXPECT_EQ(rows.value(0), QStringLiteral("A16:C16"));
    // Equal ratios share a rank and the next rank skips the places used: 1, 1, 3, 3, 5. The totals
    // sum the columns, 11 ok and 8 ng, and 11 / 19 gives 0.5789.
    const QStringList expected{
        QStringLiteral("1|東|五郎|3|1|4|0.75"),   // ties in read order: office 10 before 20
        QStringLiteral("1|西|二郎|6|2|8|0.75"),
        QStringLiteral("3|東|三郎|1|2|3|0.3333"),
        QStringLiteral("3|東|四郎|1|2|3|0.3333"),
        QStringLiteral("5|西|七郎|0|1|1|0"),
        QStringLiteral("T|||11|8|19|0.5789"),
        QStringLiteral("*"),
        QString()};
    EXPECT_EQ(rows.mid(1), expected);
    EXPECT_EQ(OpenpyxlRows(path, QStringLiteral("DataSheet"), 1, 1).value(1), QStringLiteral("一時停止ランキング データ"));

    const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 1, 10);
    // The period starts in March and ends in April, and the heading names April, in full-width
    // digits.
    EXPECT_EQ(printed.value(1), QStringLiteral("２０２４年　４月度||一時停止ランキング"));
    // The printed sheet starts its drivers at row 4, so five of them put the totals in row 9 and
    // leave row 10 empty.
    EXPECT_EQ(printed.value(4), QStringLiteral("1|東|五郎|3|1|4|0.75"));
    EXPECT_EQ(printed.value(9), QStringLiteral("T|||11|8|19|0.5789"));
    EXPECT_EQ(printed.value(10), QString());
    // The data sheet is in the workbook, but only the print sheet is handed over for presentation.
    EXPECT_EQ(files_->SheetNames.back(), QStringList{QStringLiteral("PrintSheet")});
}

// Shows the preview as the operator sees it and clicks 名前を付けて保存; the scripted chooser
// records the name it proposes and cancels.
class SaveClickingPresenter : public WorkbookPresenter {
public:
    bool present(const Workbook& book, const QStringList& sheets, QString*) override
    {
        // The dialog is built but not run modally, so the click can be sent straight away and
        // nothing waits for an operator.
        WorkbookPreviewDialog dialog(book, SheetsToPresent(book, sheets));
        // The click opens the file chooser, which the scripted dialog service answers and records
        // as an entry of kind "save".
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
        return true;
    }
};

TEST_F(TSRankTest, SaveAsProposesTheTemplatesNameOnce)
{
    month();
    // The new presenter takes the place of the one files_ points to. For the same reason the test
    // calls OutputTSRanking itself and not run(), which reads through files_.
    files_ = nullptr;
    SetWorkbookPresenter(std::make_unique<SaveClickingPresenter>());
    ASSERT_TRUE(OutputTSRanking(condition_, &max_, &step_)) << dialogs_->messages().join(u'|').toStdString();
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("save"));
    // The proposal is the template's name, an underscore, today's date and the extension, in the
    // documents folder. The comparison is exact, so a date or an extension added twice would fail.
    EXPECT_EQ(dialogs_->entries[0].text,
              QDir(MyDocumentsFolder()).filePath(QStringLiteral("一時停止ランキングシート_") +
                                                 QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xlsx")));
}

TEST_F(TSRankTest, OfficeAndDriverFilters)
{
    month();
    struct Case {
        qint32 belong, driver;
        QStringList names;
    };
    // 0 means no filter. The last row joins office 10 with driver 2, who belongs to office 20:
    // both conditions must hold, so nothing is found.
    const QList<Case> cases{
        {0, 0, {"五郎", "二郎", "三郎", "四郎", "七郎"}},
        {20, 0, {"二郎", "七郎"}},
        {0, 4, {"四郎"}},
        {10, 2, {}},
    };
    for (const Case& c : cases) {
        condition_.BelongID = c.belong;
        condition_.DriverID = c.driver;
        std::vector<TSRankRow> ranking;
        // Calls the reading step alone, without template or workbook. It reports false when no row
        // was read, which the check below ties to the expected names.
        const bool read = ReadGeneral(MakeTSRankSql(condition_), ranking, &max_, &step_);
        QStringList names;
        for (const TSRankRow& r : ranking)
            names << r.DriverName;
        EXPECT_EQ(read, !c.names.isEmpty()) << c.belong << "/" << c.driver;
        EXPECT_EQ(names, c.names) << c.belong << "/" << c.driver;
    }
}

TEST_F(TSRankTest, PooledTotalsRatioAndMonthHeading)
{
    // One driver has 1 of 1 and the other 0 of 3. Pooled, this is 1 / 4 = 0.25; the mean of the
    // two ratios would be 0.5, so the totals line tells the two methods apart. The trips also lie
    // on the first and the last second of April.
    trip(301, "2024-04-01T00:00:00", {1}, 1, 0);
    trip(302, "2024-04-30T23:59:59", {3}, 0, 3);
    condition_.FromDate = At("2024-04-01T00:00:00");
    condition_.ToDate = At("2024-04-30T23:59:59");
    condition_.RangeKind = 0;
    const QString path = run();
    ASSERT_FALSE(path.isEmpty());
    // With two drivers the totals move up to row 13 and the mark to row 14.
    const QStringList rows = OpenpyxlRows(path, QStringLiteral("DataSheet"), 11, 14);
    EXPECT_EQ(rows.mid(1), (QStringList{QStringLiteral("1|東|一郎|1|0|1|1"), QStringLiteral("2|東|三郎|0|3|3|0"),
                                        QStringLiteral("T|||1|3|4|0.25"), QStringLiteral("*")}));
    // A month with two digits, both of them full-width.
    EXPECT_EQ(MonthText(At("2024-12-01T00:00:00")), QStringLiteral("２０２４年　１２月度"));
}

TEST_F(TSRankTest, NoRowsAndBrokenTemplate)
{
    // Nothing in the period: the message, no workbook.
    trip(401, "2024-05-01T00:00:00", {1}, 1, 0);
    // The trip starts on 1 May, after the period, so the table is not empty but the selection is.
    EXPECT_TRUE(run().isEmpty());
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("該当データがありません。"));
    EXPECT_EQ(dialogs_->entries[0].icon, DialogIcon::Information);

    // A template without "DataSheet": the error, no workbook, false.
    dialogs_->entries.clear();
    // A trip inside the period is needed now; without it the run would stop at the no-data message
    // before it opens the template.
    trip(402, "2024-04-01T00:00:00", {1}, 1, 0);
    Workbook broken;
    // The file is replaced by one that has only the print sheet, so it opens as a workbook but
    // lacks the sheet the data is written to.
    broken.addSheet(QStringLiteral("PrintSheet"));
    QString error;
    ASSERT_TRUE(broken.save(program_.filePath(QStringLiteral("一時停止ランキングシート.xlsx")), &error));
    EXPECT_TRUE(run().isEmpty());
    ASSERT_EQ(dialogs_->entries.size(), 1);
    // Only the first line of the message is fixed; what follows the line break describes the error
    // and is not compared.
    EXPECT_TRUE(dialogs_->entries[0].text.startsWith(QStringLiteral("エクセルを開く際に、エラーが発生しました\n")))
        << dialogs_->entries[0].text.toStdString();
}

// The template saved again by another spreadsheet program (which drops its definition) prints the
// ranking the program's own file prints.
TEST_F(TSRankTest, ResavedTemplatePrintsTheSameRanking)
{
    month();
    const QString own = run();
    ASSERT_FALSE(own.isEmpty());
    // The rows of the first run are the reference. The assertion below makes sure they hold a real
    // ranking, so that two blank sheets cannot pass as equal.
    const QStringList printed = OpenpyxlRows(own, QStringLiteral("PrintSheet"), 1, 10);
    ASSERT_EQ(printed.value(4), QStringLiteral("1|東|五郎|3|1|4|0.75"));
    QString error;
    ASSERT_TRUE(ResaveWithOpenpyxl(program_.filePath(QStringLiteral("一時停止ランキングシート.xlsx")), {}, &error))
        << error.toStdString();
    const QString resaved = run();
    // run() returns the newest workbook, so a second run that made none would give the first path
    // again. A different path proves that the resaved template produced its own file.
    ASSERT_NE(resaved, own) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_EQ(OpenpyxlRows(resaved, QStringLiteral("PrintSheet"), 1, 10), printed);
    EXPECT_TRUE(dialogs_->entries.isEmpty());
}

// The office's company name typed into PrintSheet!A2 in another spreadsheet program prints
// whole, over the empty cells beside it, and a block the office merged for it stays merged.
TEST_F(TSRankTest, OfficesTextInTheTemplatePrintsWholeAndItsMergeIsKept)
{
    month();
    // The point names a cell as column and row: (1, 2) is A2. The presenter keeps the files like
    // the one it replaces and also records how the text of that cell was laid out.
    auto* measured = new MeasuringPresenter(out_.path(), {QPoint(1, 2)});
    files_ = measured;
    SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(measured));
    const QString templ = program_.filePath(QStringLiteral("一時停止ランキングシート.xlsx"));
    const QString company = QStringLiteral("株式会社テスト運送");
    // First without a merge, where the name has to run over the empty neighbours, then with A2:F2
    // merged.
    for (const QString& merge : {QString(), QStringLiteral("A2:F2")}) {
        QString error;
        // A new template for each pass; otherwise the second edit would be made on the file
        // already changed by the first.
        ASSERT_TRUE(TSRankTemplate()->save(templ, &error)) << error.toStdString();
        ASSERT_TRUE(EditWithOpenpyxl(templ, QStringLiteral("PrintSheet"), QStringLiteral("A2"), company, merge, &error))
            << error.toStdString();
        const QString path = run();
        ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
        // Only row 2 is asked for, so index 0 holds the merges and index 1 the company name.
        const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 2, 2);
        EXPECT_EQ(printed.value(0).split(u',').contains(QStringLiteral("A2:F2")), !merge.isEmpty()) << printed.value(0).toStdString();
        EXPECT_EQ(printed.value(1), company);
        ASSERT_FALSE(files_->Pdfs.isEmpty());
        const QString text = PdfText(files_->Pdfs.last());
        EXPECT_TRUE(text.contains(company)) << merge.toStdString() << "\n" << text.toStdString();
        // On one line, from its start to its end inside what the page shows of it.
        ASSERT_FALSE(measured->Texts.isEmpty());
        // The measurements add up over both passes, so the last one belongs to the run just made.
        const SheetPainter::CellText shown = measured->Texts.last();
        EXPECT_EQ(shown.Lines, 1);
        EXPECT_GE(shown.Text.left(), shown.Area.left());
        EXPECT_LE(shown.Text.right(), shown.Area.right()) << merge.toStdString();
    }
}

// The same template edited in the office's own spreadsheet program (LibreOffice Calc), which
// writes the first cell's format into every cell its merge covers: the company name centred over
// A2:G2 stays merged and prints centred and whole; the text box 「社外秘」 the office placed over
// the headings and the red medium line under the name reach the workbook and the page.
TEST_F(TSRankTest, TemplateSavedByTheOfficesProgramKeepsItsMergeDrawingAndBorderColour)
{
    month();
    auto* measured = new MeasuringPresenter(out_.path(), {QPoint(1, 2)});
    files_ = measured;
    // The new presenter replaces the one from SetUp, and files_ already points to it, so run()
    // finds the workbook and the page files here.
    SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(measured));
    const QString templ = program_.filePath(QStringLiteral("一時停止ランキングシート.xlsx"));
    const QString company = QStringLiteral("株式会社サンプル運輸 東京第二営業所");
    QString error;
    ASSERT_TRUE(TSRankTemplate()->save(templ, &error)) << error.toStdString();
    // The edits give three things to follow through the run: a merge over A2:G2, a medium red
    // bottom border on it, and a text box at F3. The template's own rows are left as they are.
    ASSERT_TRUE(EditWithLibreOffice(templ,
                                    QStringLiteral("sh = sheet('PrintSheet')\n"
                                                   "put(sh, 'A2', '%1')\n"
                                                   "merge(sh, 'A2:G2')\n"
                                                   "border(sh, 'A2:G2', 'bottom', 0xFF0000, 'medium')\n"
                                                   "text_box(sh, 'F3', '社外秘', 20, 6)\n")
                                        .arg(company),
                                    &error))
        << error.toStdString();
    const QString path = run();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    // The workbook: the merge, the red line and the text box.
    const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 2, 2);
    EXPECT_TRUE(printed.value(0).split(u',').contains(QStringLiteral("A2:G2"))) << printed.value(0).toStdString();
    EXPECT_EQ(printed.value(1), company);
    // The formats are read from the finished workbook and not from the template, so the border
    // must have survived the run.
    const QJsonObject a2 = ReadFormatsWithOpenpyxl(path, QStringLiteral("PrintSheet"), {QStringLiteral("A2")})
                               .value(QLatin1String("A2"))
                               .toObject();
    EXPECT_EQ(a2.value(QLatin1String("bottom")).toString(), QStringLiteral("medium"));
    EXPECT_EQ(a2.value(QLatin1String("bottomColor")).toString(), QStringLiteral("FF0000"));
    // Opened with the program's own reader as well, which exposes the text box as a drawing.
    const std::unique_ptr<Workbook> saved = Workbook::open(path, &error);
    ASSERT_TRUE(saved) << error.toStdString();
    const QList<SheetDrawing>& drawings = saved->sheet(QStringLiteral("PrintSheet")).drawings();
    ASSERT_EQ(drawings.size(), 1);
    EXPECT_EQ(drawings[0].Text, QStringLiteral("社外秘"));
    // Rows and columns count from 1, so F3 is row 3, column 6.
    EXPECT_EQ(drawings[0].FromRow, 3);
    EXPECT_EQ(drawings[0].FromColumn, 6);
    // The page: the name whole on one line, centred over the block; the box's text; the red line.
    ASSERT_FALSE(files_->Pdfs.isEmpty());
    const QString text = PdfText(files_->Pdfs.last());
    EXPECT_TRUE(text.contains(company)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("社外秘"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("東"))) << text.toStdString();   // the drivers' lines
    ASSERT_FALSE(measured->Texts.isEmpty());
    const SheetPainter::CellText shown = measured->Texts.last();
    EXPECT_EQ(shown.Lines, 1);
    EXPECT_GE(shown.Text.left(), shown.Area.left());
    EXPECT_LE(shown.Text.right(), shown.Area.right());
    // Centred means that the middle of the text and the middle of the visible area differ by at
    // most 1.
    EXPECT_NEAR(shown.Text.center().x(), shown.Area.center().x(), 1.0);
    const QImage page = RenderedPage(files_->Pdfs.last());
    // The rectangle around all pure red pixels of the page. Nothing else on it is expected to be
    // red, so this is the extent of the border.
    const QRect red = PixelsOf(page, QColor(255, 0, 0));
    ASSERT_FALSE(red.isEmpty()) << "no red line";
    // More than five times as wide as high: a line along the block, not a frame or a filled cell.
    EXPECT_GT(red.width(), 5 * red.height()) << "a line across the block";
    // The headings' thin black top edges meet it: the heavier red line shows over them.
    const QImage fine = RenderedPage(files_->Pdfs.last(), 1, 288);
    // At 288 dpi a point covers four pixels, so the middle of the line can be looked at apart from
    // its edges. The tolerance of 60 also takes in the blended pixels there.
    const QRect redFine = PixelsOf(fine, QColor(255, 0, 0), 60);
    ASSERT_FALSE(redFine.isEmpty());
    const QColor middle = fine.pixelColor(redFine.center());
    // High red with low green means the red line lies on top; a black edge drawn over it would
    // bring the red value down.
    EXPECT_GT(middle.red(), 200) << middle.name().toStdString();
    EXPECT_LT(middle.green(), 80) << middle.name().toStdString();
    // Under the whole name (a pixel is a point at 72 dpi).
    const QList<PdfWord> words = PdfWords(files_->Pdfs.last());
    // The name is long enough to be found by its first and last words. The line has to start left
    // of the first and end right of the last, which shows that it spans the merged block and not
    // A2 alone.
    const PdfWord first = FindWord(words, QStringLiteral("株式会社")), last = FindWord(words, QStringLiteral("東京第二"));
    EXPECT_LT(red.left(), first.Box.left());
    EXPECT_GT(red.right(), last.Box.right());
    EXPECT_GT(red.top(), first.Box.top());
}

TEST_F(TSRankTest, CancelAtEveryStepLeavesNoWorkbook)
{
    month();
    // The full run for this data takes ten steps, five rows read and five written, so the loop
    // stops once at each of them.
    for (int at = 1; at <= 10; ++at) {
        // The count has to start at 0 for each pass, as the cancel is requested when the sum
        // equals cancelAt_.
        steps_ = 0;
        cancelAt_ = at;
        // A request stays set until it is cleared; without this the second pass would be cancelled
        // by the first one's request.
        step_.ClearCancel();
        EXPECT_TRUE(run().isEmpty()) << at;
        // The operator asked for the stop, so neither an error nor a no-data message may appear.
        EXPECT_TRUE(dialogs_->entries.isEmpty()) << at;
    }
}

TEST_F(TSRankTest, DialogReportsCompletionOnlyForAWorkbook)
{
    const bool excel = TheConfig().ExcelAvailable;
    TheConfig().ExcelAvailable = true;
    // A fixed day makes September 2024, used further down, a month in the future whenever the test
    // runs.
    BatchDialogFrame::SetTodayFunction([] { return QDate(2024, 6, 15); });
    month();
    {
        FrmBatchTSRank dialog;
        dialog.show();
        // Stops if the dialog could not prepare itself, before its widgets are used.
        ASSERT_TRUE(dialog.InitOk());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("一時停止ランキング出力"));
        // The free period has to be chosen first; the two date boxes set next then count instead
        // of the month box.
        dialog.findChild<QRadioButton*>(QStringLiteral("optDate_1"))->click();
        dialog.findChild<QDateEdit*>(QStringLiteral("dtpDate_0"))->setDate(QDate(2024, 3, 20));
        dialog.findChild<QDateEdit*>(QStringLiteral("dtpDate_1"))->setDate(QDate(2024, 4, 10));
        auto* belong = dialog.findChild<QComboBox*>(QStringLiteral("cmbBelong"));
        belong->setCurrentIndex(belong->findText(QStringLiteral("西")));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        EXPECT_EQ(dialogs_->messages(), QStringList{QStringLiteral("出力が終了しました。")});
        ASSERT_EQ(files_->Workbooks.size(), 1);
        // Office 20 alone leaves 二郎 and 七郎, and 二郎 heads the list in row 11 with the rank 1 and
        // the same counts as in the full ranking.
        EXPECT_EQ(OpenpyxlRows(files_->Workbooks[0], QStringLiteral("DataSheet"), 11, 11).value(1),
                  QStringLiteral("1|西|二郎|6|2|8|0.75"));
        EXPECT_TRUE(dialog.isVisible());   // stays open for another run

        // A future month: the no-data message alone.
        dialogs_->entries.clear();
        // Switches back to a whole month, so the period set above no longer applies.
        dialog.findChild<QRadioButton*>(QStringLiteral("optDate_0"))->click();
        dialog.findChild<QDateEdit*>(QStringLiteral("dtMonth"))->setDate(QDate(2024, 9, 1));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
        // The completion message must be missing here, since no workbook was made; the count below
        // stays at the one from the first run.
        EXPECT_EQ(dialogs_->messages(), QStringList{QStringLiteral("該当データがありません。")});
        EXPECT_EQ(files_->Workbooks.size(), 1);
    }
    // The day function and the configuration flag are global, so both go back before the next
    // test.
    BatchDialogFrame::SetTodayFunction(nullptr);
    TheConfig().ExcelAvailable = excel;
}
