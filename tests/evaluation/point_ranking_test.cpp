// The overall evaluation ranking: the order and ranks of the table, the sheet's heading cells,
// the evaluation type read from the driving report's workbook, the window's refusals, a
// driver whose month fails being left out, and a whole run over trips registered by the real
// import server, the saved workbook read back by openpyxl.
#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "coregui/ReportTemplates.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "coregui/WorkbookPresenter.h"
#include "evaluation/EvalEngine.h"
#include "evaluation/EvalReaders.h"
#include "evaluation/EvaluationWindows.h"
#include "evaluation/FrmBatchPointRank.h"
#include "evaluation/PointRanking.h"
#include "evaluation/PointRankingTemplate.h"
#include "evaluation/WaveRankingSheet.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/DamagedWorkbook.h"
#include "fixtures/ResavedWorkbook.h"
#include "server/ImportRequest.h"
#include "settings/AdminMenuNodes.h"
#include "support/ImportServer.h"
#include "support/PrintedPage.h"
#include "support/TestDb.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Checks the monthly ranking from its pure parts up to the whole window. Rows are sorted, turned
// into table lines and filled into a clone of the template; later tests write that workbook
// through a presenter that saves to a temporary folder, and the last ones press OK over a database
// and read the saved file back. Row, trip and driver lists carry an empty entry at index 0 when
// they pass through the engine or the workbook filler, so loops there start at 1. ClassKey -1
// marks an evaluated row, and totals are fractions, printed times 100 with one decimal.
PointRankRow Ranked(qint32 id, float total, const QString& name = QString())
{
    PointRankRow r;
    r.DriverID = id;
    r.DriverName = name.isEmpty() ? QStringLiteral("乗務員%1").arg(id) : name;
    r.ClassKey = -1;
    r.Total = total;
    r.GradeText = QStringLiteral("A");
    return r;
}

TEST(PointRankOrder, HighestFirstEqualTotalsByDriverAndRanksOnTheOneDecimalText)
{
    struct Case {
        const char* what;
        QVector<std::pair<qint32, float>> rows;   // driver, total
        QVector<qint32> order;
        QVector<int> ranks;
    };
    const Case cases[] = {
        {"85.34 and 85.26 print as 85.3 and share a rank; the next takes its line number",
         {{5, 0.8526f}, {3, 0.8534f}, {1, 0.60f}, {7, 0.9f}},
         {7, 3, 5, 1},
         {1, 2, 2, 4}},
        {"equal totals: the smaller driver first, same rank",
         {{9, 0.7f}, {2, 0.7f}, {4, 0.8f}, {6, 0.7f}},
         {4, 2, 6, 9},
         {1, 2, 2, 2}},
        {"one decimal apart is another rank", {{1, 0.86f}, {2, 0.8544f}}, {1, 2}, {1, 2}},
        {"a single row", {{8, 0.5f}}, {8}, {1}},
    };
    for (const Case& c : cases) {
        QVector<PointRankRow> rows;
        for (const auto& [id, total] : c.rows)
            rows.append(Ranked(id, total));
        // The bounds are inclusive, so the last index is size - 1; the final argument is false for
        // highest first and true for ascending.
        SortRankRows(rows, 0, int(rows.size()) - 1, false);
        // Cell 0 of each line holds the rank, which is worked out here from the already sorted
        // rows.
        const QList<QVariantList> lines = RankTableLines(rows, 31);
        ASSERT_EQ(lines.size(), c.order.size()) << c.what;
        for (int i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(rows[i].DriverID, c.order[i]) << c.what << " line " << i;
            EXPECT_EQ(lines[i][0].toInt(), c.ranks[i]) << c.what << " line " << i;
        }
    }

    // Ascending order, and a long run of equal totals neither recurses deeply nor loses a row.
    QVector<PointRankRow> rows;
    // Ids go in from 20000 down to 1, the reverse of the order wanted among equal totals, so a
    // sort that merely left ties alone would fail. Only two totals occur, which makes the equal
    // runs thousands of rows long.
    for (int id = 20000; id >= 1; --id)
        rows.append(Ranked(id, id % 3 == 0 ? 0.5f : 0.25f));
    SortRankRows(rows, 0, int(rows.size()) - 1, true);
    ASSERT_EQ(rows.size(), 20000);
    for (int i = 1; i < rows.size(); ++i) {
        ASSERT_LE(rows[i - 1].Total, rows[i].Total);
        if (rows[i - 1].Total == rows[i].Total) {
            // Strictly rising ids also rule out a row that appears twice. Even in ascending order
            // the smaller driver comes first among equals; only the totals change direction.
            ASSERT_LT(rows[i - 1].DriverID, rows[i].DriverID);
        }
    }
}

TEST(PointRankOrder, LineCellsPreviousMonthRetiredAndDays)
{
    PointRankRow r = Ranked(1, 0.8534f, QStringLiteral("山田"));
    r.Retired = true;
    r.DayScore[0] = 57;
    // This flag, not the score, decides whether the day's cell is filled: days 2 and 3 both score
    // 0, but only day 2 is marked as evaluated.
    r.DayEvaluated[0] = true;
    r.DayScore[1] = 0;     // a day with trips scoring 0 prints 0
    r.DayEvaluated[1] = true;
    r.DayScore[2] = 0;     // a day without trips stays empty
    r.DayScore[29] = 40;
    r.DayEvaluated[29] = true;
    r.DayScore[30] = 66;   // beyond a 30-day month: empty whatever it holds
    r.DayEvaluated[30] = true;
    PointRankRow p = Ranked(2, 0.5f, QStringLiteral("佐藤"));
    p.PrevTotal = 0.72349f;
    p.PrevGradeText = QStringLiteral("B");

    const QList<QVariantList> lines = RankTableLines({r, p}, 30);
    ASSERT_EQ(lines.size(), 2);
    const QVariantList& a = lines[0];
    // Rank, name, previous month and total, then 31 day cells: 4 + 31 = 35. A shorter month keeps
    // the same length and leaves the extra cells empty.
    ASSERT_EQ(a.size(), 35);
    EXPECT_EQ(a[1].toString(), QStringLiteral("山田(退)"));
    EXPECT_FALSE(a[2].isValid()) << "no previous month: C empty";
    EXPECT_DOUBLE_EQ(a[3].toDouble(), 85.3);
    // Day d sits at index 3 + d, so day 1 is cell 4, day 30 is cell 33 and day 31 is cell 34.
    EXPECT_EQ(a[4].toInt(), 57);
    ASSERT_TRUE(a[5].isValid());
    EXPECT_EQ(a[5].toInt(), 0);
    EXPECT_FALSE(a[6].isValid());
    EXPECT_EQ(a[33].toInt(), 40);
    EXPECT_FALSE(a[34].isValid());
    EXPECT_EQ(lines[1][1].toString(), QStringLiteral("佐藤"));
    // 0.72349 × 100 = 72.349, cut to one decimal as 72.3.
    EXPECT_DOUBLE_EQ(lines[1][2].toDouble(), 72.3);
}

TEST(PointRankSheet, HeadingCellsByBikeModeBelongAndPeriod)
{
    struct Case {
        qint16 bbMode;
        qint32 belong;
        QString c1;
    };
    const Case cases[] = {{0, 0, QStringLiteral("評価タイプ：標準")},
                          {1, 3, QStringLiteral("評価タイプ：ＢＢ")},
                          {2, 3, QStringLiteral("評価タイプ：標準／ＢＢ")}};
    PointRankClassFlags flags{};
    // With no flag set at all the ranking counts as having nobody to show, so one is needed for
    // the filler to go on.
    flags[0] = true;
    // The entry at index 0 is the placeholder; the driver at index 1 is the one printed on row 5.
    const QVector<PointRankRow> rows{PointRankRow{}, Ranked(1, 0.8f)};
    for (const Case& c : cases) {
        // A fresh clone for each case, so cells filled for one bike mode can't linger in the next.
        const std::unique_ptr<Workbook> book = PointRankingTemplate()->clone();
        RankingHeading h;
        QueryCondition cond;
        // The day of the month passed in doesn't matter: 17 November gives the period from the 1st
        // to the 30th, because the second date, today, lies after the month's end.
        SetRankingPeriod(cond, QDate(2025, 11, 17), QDate(2026, 12, 13));   // November: 30 days
        h.FromDate = cond.FromDate;
        h.ToDate = cond.ToDate;
        h.PeriodCaption = RankingPeriodCaption(cond.FromDate);
        h.ReportType = QStringLiteral("標準");
        h.BelongData = c.belong;
        h.BelongName = QStringLiteral("東京営業所");
        h.BBMode = c.bbMode;
        h.Today = QDate(2026, 12, 13);
        ASSERT_TRUE(FillRankingWorkbook(*book, h, flags, rows));
        const Worksheet& s = book->sheet(1);
        EXPECT_EQ(s.value(QStringLiteral("A1")).toString(), QStringLiteral("前月："));
        EXPECT_EQ(s.value(QStringLiteral("B1")).toString(), QStringLiteral("25年10月"));
        EXPECT_EQ(s.value(QStringLiteral("C1")).toString(), c.c1);
        // The belong's name appears only when a belong was chosen; 0 stands for all and leaves the
        // cell empty.
        EXPECT_EQ(s.value(QStringLiteral("P1")).toString(), c.belong > 0 ? QStringLiteral("[東京営業所]") : QString());
        EXPECT_EQ(s.value(QStringLiteral("U1")).toString(), QStringLiteral("[25年11月]"));
        EXPECT_EQ(s.value(QStringLiteral("AG2")).toDateTime().date(), QDate(2026, 12, 13));
        EXPECT_EQ(s.value(QStringLiteral("E3")).toInt(), 1);
        EXPECT_EQ(s.value(QStringLiteral("E4")).toString(), QStringLiteral("土"));   // 2025-11-01
        // Day d is in column 4 + d, so day 30 falls in column 34, AH. AI, column 35, would be the
        // 31st and must be empty in both heading rows.
        EXPECT_EQ(s.value(QStringLiteral("AH3")).toInt(), 30);
        EXPECT_FALSE(s.value(QStringLiteral("AI3")).isValid());
        EXPECT_FALSE(s.value(QStringLiteral("AI4")).isValid());
        // One driver makes the table end at row 5. The area still reaches column 35, although
        // November leaves that last column blank.
        EXPECT_EQ(s.pageSetup().PrintArea, (CellRect{1, 1, 5, 35}));
    }

    // The current month ends today: its day block stops there.
    const QDate today = QDate::currentDate();
    QueryCondition cond;
    SetRankingPeriod(cond, today, today);
    EXPECT_EQ(cond.FromDate, QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    EXPECT_EQ(cond.ToDate, QDateTime(today, QTime(23, 59, 59)));
    const std::unique_ptr<Workbook> book = PointRankingTemplate()->clone();
    RankingHeading h;
    h.FromDate = cond.FromDate;
    h.ToDate = cond.ToDate;
    h.Today = today;
    ASSERT_TRUE(FillRankingWorkbook(*book, h, flags, rows));
    // On the 10th, for example, column 14 holds 10 and column 15 is empty.
    EXPECT_EQ(book->sheet(1).value(3, 4 + today.day()).toInt(), today.day());
    // On the 31st there is no further day column to look at.
    if (today.day() < 31) {
        EXPECT_FALSE(book->sheet(1).value(3, 5 + today.day()).isValid());
    }

    // A month in the future ends before it starts.
    SetRankingPeriod(cond, today.addMonths(1), today);
    EXPECT_LT(cond.ToDate, cond.FromDate);
}

// The printed ranking shows its headings whole and as text: "前月：" right-aligned in the rank
// column, the previous month beside it.
TEST(PointRankSheet, PrintedHeadingsAreWholeAndText)
{
    PointRankClassFlags flags{};
    flags[0] = true;
    const std::unique_ptr<Workbook> book = PointRankingTemplate()->clone();
    RankingHeading h;
    QueryCondition cond;
    SetRankingPeriod(cond, QDate(2026, 12, 1), QDate(2026, 12, 13));
    h.FromDate = cond.FromDate;
    h.ToDate = cond.ToDate;
    h.PeriodCaption = RankingPeriodCaption(cond.FromDate);
    h.ReportType = QStringLiteral("標準");
    h.Today = QDate(2026, 12, 13);
    ASSERT_TRUE(FillRankingWorkbook(*book, h, flags, {PointRankRow{}, Ranked(1, 0.8f)}));
    const Worksheet& s = book->sheet(1);
    // Asks the painter for the text as it would be drawn in the narrow rank column, where a
    // heading that doesn't fit would be broken or cut.
    EXPECT_TRUE(WholeOnOneLine(SheetPainter(s).cellText(1, 1)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ranking.pdf"));
    QString error;
    ASSERT_TRUE(PrintSheetsToPdf({&s}, pdf, &error)) << error.toStdString();
    // The text is extracted from the PDF, so the headings have to be there as characters and not
    // just as drawn shapes.
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("前月："))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("26年11月"))) << text.toStdString();
}

// Gives each test a scratch program folder and a presenter that saves workbooks into a temporary
// folder instead of showing them. Tests count the saved files through files() to learn whether a
// ranking was shown.
class PointRankProgramFolder : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        ScratchSettingsTest::SetUp();
        TheConfig() = GlobalConfig{};
        ASSERT_TRUE(out_.isValid());
        previous_ = SetWorkbookPresenter(std::make_unique<FilePresenter>(out_.path()));
    }
    void TearDown() override
    {
        // Takes the file presenter out before the fixture and its temporary folder are destroyed,
        // so nothing later can write into a folder that is gone.
        SetWorkbookPresenter(nullptr);
        TheConfig() = GlobalConfig{};
        ScratchSettingsTest::TearDown();
    }
    // The cast to a reference throws if another presenter is installed, so a wrong set-up can't go
    // unnoticed.
    FilePresenter& files() { return dynamic_cast<FilePresenter&>(Presenter()); }
    // The template as the build writes it.
    QString installTemplate()
    {
        RegisterPointRankingTemplates();
        QString error;
        // EXPECT is used because ASSERT works only in functions that return void. A failed save is
        // still reported, and the caller checks the path it gets back.
        EXPECT_TRUE(PointRankingTemplate()->save(QDir(ProgramFolder()).filePath(QStringLiteral("総合評価ランキングシート.xlsx")), &error))
            << error.toStdString();
        return ProgramTemplatePath(kPointRankTemplate);
    }
    QTemporaryDir out_;
    std::unique_ptr<WorkbookPresenter> previous_;
};

TEST_F(PointRankProgramFolder, NobodyEvaluatedSaysSoAndShowsNothing)
{
    const QString path = installTemplate();
    ASSERT_TRUE(path.endsWith(QStringLiteral(".xlsx"))) << "the .xls name finds the .xlsx";
    ScopedDialogService dialogs;
    RankingHeading h;
    h.FromDate = QDateTime(QDate(2025, 11, 1), QTime(0, 0));
    h.ToDate = QDateTime(QDate(2025, 11, 30), QTime(23, 59, 59));
    h.Today = QDate(2026, 1, 5);
    // Two ways of having nobody: first no flag is set, then a flag is set but the only listed
    // driver was never evaluated. Both must give the same message.
    PointRankClassFlags none{};
    PointRankRow unfilled;   // listed, never evaluated
    unfilled.DriverID = 4;
    EXPECT_FALSE(WriteRankingWorkbook(path, h, none, {PointRankRow{}, unfilled}));
    PointRankClassFlags some{};
    some[0] = true;
    EXPECT_FALSE(WriteRankingWorkbook(path, h, some, {PointRankRow{}, unfilled}));
    EXPECT_EQ(dialogs->messages(), (QStringList{QStringLiteral("データが存在しません。"), QStringLiteral("データが存在しません。")}));
    EXPECT_TRUE(files().Workbooks.isEmpty());
}

// A damaged template (cut short, or no workbook at all) is told as the wave ranking tells it,
// and nothing is written.
TEST_F(PointRankProgramFolder, DamagedTemplateSaysSoAndWritesNothing)
{
    const QString path = installTemplate();
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The good bytes are kept in memory, because the loop overwrites the very file they come from.
    const QByteArray whole = original.readAll();
    original.close();
    RankingHeading h;
    h.FromDate = QDateTime(QDate(2025, 11, 1), QTime(0, 0));
    h.ToDate = QDateTime(QDate(2025, 11, 30), QTime(23, 59, 59));
    h.Today = QDate(2026, 1, 5);
    PointRankClassFlags some{};
    some[0] = true;
    PointRankRow evaluated;
    evaluated.DriverID = 4;
    // An evaluated row makes sure the refusal comes from the damaged file and not from an empty
    // ranking.
    evaluated.ClassKey = -1;
    for (const QByteArray& damaged : {whole.left(whole.size() / 2), QByteArray("not a workbook")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();
        // A new dialog service for each round, so the single message counted below belongs to this
        // damage alone.
        ScopedDialogService dialogs;
        EXPECT_FALSE(WriteRankingWorkbook(path, h, some, {PointRankRow{}, evaluated}));
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages().front().startsWith(QStringLiteral("エクセルを開く際に、エラーが発生しました\n")))
            << dialogs->messages().front().toStdString();
        EXPECT_GT(dialogs->messages().front().size(), QStringLiteral("エクセルを開く際に、エラーが発生しました\n").size())
            << "the cause is named";
        EXPECT_TRUE(files().Workbooks.isEmpty());
    }
}

// The look of a ranking workbook as openpyxl reads it: column widths, merged blocks, and the
// borders, fill and number format of the heading and the first table line.
QString RankingSheetLook(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "print(ws.column_dimensions['A'].width, ws.column_dimensions['B'].width, ws.column_dimensions['E'].width)\n"
                            "print(sorted(str(m) for m in ws.merged_cells.ranges))\n"
                            "for a in ('A3', 'E3', 'A5', 'D5', 'E5'):\n"
                            "    c = ws[a]\n"
                            "    print(a, c.border.left.style, c.border.bottom.style, c.fill.fgColor.rgb, c.number_format, c.font.sz)\n"),
             path});
    // Waits up to 60 seconds. The exit code is checked because a script that fails would return an
    // incomplete text.
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A template saved again by another spreadsheet program has lost its definition: known by its
// table headings, it is laid out as the program's own file; a workbook without them is refused
// with a message naming what is missing, and nothing is shown.
TEST_F(PointRankProgramFolder, ResavedTemplateIsLaidOutAsTheOwnOrRefusedByName)
{
    const QString path = installTemplate();
    RankingHeading h;
    h.FromDate = QDateTime(QDate(2025, 11, 1), QTime(0, 0));
    h.ToDate = QDateTime(QDate(2025, 11, 30), QTime(23, 59, 59));
    h.Today = QDate(2026, 1, 5);
    PointRankClassFlags some{};
    some[0] = true;
    PointRankRow evaluated;
    evaluated.DriverID = 4;
    evaluated.DriverName = QStringLiteral("四郎");
    evaluated.ClassKey = -1;
    evaluated.Total = 0.5f;
    ScopedDialogService dialogs;
    ASSERT_TRUE(WriteRankingWorkbook(path, h, some, {PointRankRow{}, evaluated}));
    // The look of the ranking made from the program's own template is the reference for the
    // resaved one.
    const QString own = RankingSheetLook(files().Workbooks.back());
    // Makes sure the reference really has borders; otherwise two equally bare sheets would pass as
    // equal.
    ASSERT_TRUE(own.contains(QStringLiteral("A5 thin thin"))) << own.toStdString();

    QString error;
    ASSERT_TRUE(ResaveWithOpenpyxl(path, {}, &error)) << error.toStdString();
    ASSERT_TRUE(WriteRankingWorkbook(path, h, some, {PointRankRow{}, evaluated}));
    ASSERT_EQ(files().Workbooks.size(), 2);
    EXPECT_EQ(RankingSheetLook(files().Workbooks.back()), own);
    EXPECT_TRUE(dialogs->messages().isEmpty());

    const QString prefix = QStringLiteral("エクセルを開く際に、エラーが発生しました\n「総合評価ランキングシート.xlsx」は総合評価ランキングシートのテンプレートではありません。");
    Workbook noHeadings;
    // Has the right sheet and a title but no table headings, so it is recognised by neither the
    // definition nor the headings.
    noHeadings.addSheet(QStringLiteral("Sheet1")).setValue(2, 1, QStringLiteral("総合評価ランキング"));
    Workbook otherSheet;
    otherSheet.addSheet(QStringLiteral("ランキング"));
    const struct {
        const Workbook* book;
        QString missing;
    } refused[] = {
        {&noHeadings, QStringLiteral("テンプレートの定義も、Sheet1 の見出し（A3「順位」・B3「乗務員名」・C3「前月」・D3「当月」）もありません。")},
        {&otherSheet, QStringLiteral("テンプレートの定義も、シート「Sheet1」もありません。")},
    };
    for (const auto& r : refused) {
        ASSERT_TRUE(r.book->save(path, &error)) << error.toStdString();
        // Messages pile up in the same service, so they are cleared to compare this refusal's text
        // alone.
        dialogs->entries.clear();
        EXPECT_FALSE(WriteRankingWorkbook(path, h, some, {PointRankRow{}, evaluated}));
        EXPECT_EQ(dialogs->messages(), QStringList{prefix + r.missing});
    }
    // Still the two from the accepted templates: neither refusal added a workbook.
    EXPECT_EQ(files().Workbooks.size(), 2);
}

TEST_F(PointRankProgramFolder, ReportEvalTypeFromTheWorkbookTheSettingNames)
{
    // -1 means that no type could be read; 0 is the standard type and 1 is EX.
    EXPECT_EQ(GetReportEvalType(true), -1) << "no setting";
    const QString xls = QDir(ProgramFolder()).filePath(QStringLiteral("運転レポート.xls"));
    ASSERT_TRUE(SaveIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("MirelkaReptName"), xls));
    EXPECT_EQ(GetReportEvalType(true), -1) << "the named file is missing";

    struct Case {
        QVariant a1;
        int type;
    };
    // A 1 counts whether it is a number or the start of a text such as \"1 EX\". Anything else in
    // the cell, even 2 or nothing, falls back to 0, because the workbook itself could be read.
    const Case cases[] = {{1, 1}, {QStringLiteral("1 EX"), 1}, {0, 0}, {2, 0}, {QStringLiteral("x"), 0}, {QVariant(), 0}};
    for (const Case& c : cases) {
        Workbook report;
        report.addSheet(QStringLiteral("Sheet1"));
        report.addSheet(QStringLiteral("Sheet2")).setValue(1, 1, c.a1);
        // Only the .xlsx exists; the setting still names the .xls.
        ASSERT_TRUE(report.save(xls + QLatin1Char('x')));
        EXPECT_EQ(GetReportEvalType(true), c.type) << c.a1.toString().toStdString();
        // With false the answer is -1 even though a readable report is in place.
        EXPECT_EQ(GetReportEvalType(false), -1);
    }
    // A workbook without the data sheet and without a definition gives no type, unlike an empty
    // A1, which gives 0.
    Workbook noSheet2;
    noSheet2.addSheet(QStringLiteral("Sheet1"));
    ASSERT_TRUE(noSheet2.save(xls + QLatin1Char('x')));
    EXPECT_EQ(GetReportEvalType(true), -1);

    // The office renamed the data sheet in a spreadsheet program that keeps the definition: the
    // sheet in its place is read.
    Workbook renamed;
    // The definition name is what lets the renamed sheet be found by its position; the workbook
    // above has none.
    renamed.setDefinition(QStringLiteral("日報_GPS"));
    renamed.addSheet(QStringLiteral("Sheet1"));
    renamed.addSheet(QStringLiteral("Sheet2")).setValue(1, 1, 1);
    ASSERT_TRUE(renamed.save(xls + QLatin1Char('x')));
    QString error;
    ASSERT_TRUE(EditKeepingDefinition(xls + QLatin1Char('x'), QStringLiteral("Sheet2"), QStringLiteral("データ"), {}, {}, {}, &error))
        << error.toStdString();
    EXPECT_EQ(GetReportEvalType(true), 1);

    // A damaged workbook is no report type either; it never ends the program.
    ASSERT_TRUE(WriteWorkbookWithCell(xls + QLatin1Char('x'), QStringLiteral("A1048577")));
    EXPECT_EQ(GetReportEvalType(true), -1);
    // 200 << 20 is 209,715,200, so the size asked for is 200 MiB; the cast makes the shift a
    // 64-bit one.
    ASSERT_TRUE(WriteInflatingWorkbook(xls + QLatin1Char('x'), qint64(200) << 20));
    EXPECT_EQ(GetReportEvalType(true), -1);
}

// Trips in memory: one per day, each the same figures, of one template.
EvalTripRecord Trip(qint32 id, qint32 driver, const QDateTime& start, const QString& templ)
{
    EvalTripRecord t;
    t.ID = id;
    t.DriverID = driver;
    t.DriverName = QStringLiteral("乗務員%1").arg(driver);
    t.StartTime = start;
    t.EndTime = start.addSecs(3 * 3600);
    t.TemplateName = templ;
    t.Distance = 100;
    t.EnergyLossSum = 300;
    t.DistSum = 100;
    t.AccDecSum = 5;
    return t;
}

TEST(PointRankRun, DriverWhoseMonthFailsIsLeftOutAndProgressStepsTwicePerDriver)
{
    // Catches whatever messages the failing month brings up, so the run never waits for a user.
    ScopedDialogService dialogs;
    EvaluationContext ctx;
    ctx.HasTmpAddColumns = true;
    ctx.WeightedTotalMode = true;
    ctx.EvalMonCalc = true;
    ctx.TensuHaibun01 = 50;
    ctx.TensuHaibun02 = 50;
    EvalCriterion c;
    c.Name = QStringLiteral("STANDARD");
    c.WaveValue0 = 40;
    c.WaveValue100 = 5;
    c.AcDeValue0 = 20;
    c.AcDeValue100 = 1;
    c.AcDeDistValue0 = c.AcDeDistValue100 = 100;
    const QVector<EvalCriterion> criteria{c};

    const QDate nov(2025, 11, 1);
    auto at = [](QDate d) { return QDateTime(d, QTime(8, 0)); };
    // Index 0 is the empty entry the engine expects. Driver 11 drives on 22 October and 3
    // November, driver 12 on 4 and 5 November, and driver 13 only on 6 November.
    QVector<EvalTripRecord> trips{EvalTripRecord{},
                                  Trip(1, 11, at(nov.addDays(-10)), QStringLiteral("STANDARD")),
                                  Trip(2, 11, at(nov.addDays(2)), QStringLiteral("STANDARD")),
                                  Trip(3, 12, at(nov.addDays(3)), QStringLiteral("STANDARD")),
                                  // Its template is unknown: the month's evaluation fails half way.
                                  Trip(4, 12, at(nov.addDays(4)), QStringLiteral("UNKNOWN")),
                                  Trip(5, 13, at(nov.addDays(5)), QStringLiteral("STANDARD"))};
    QueryCondition cond;
    SetRankingPeriod(cond, nov, QDate(2026, 1, 1));
    QVector<EvalDriver> drivers;
    ASSERT_TRUE(P_GetDriverList(trips, drivers, cond.FromDate, cond.ToDate, false));
    // Three drivers plus the empty entry at index 0.
    ASSERT_EQ(drivers.size(), 4);

    PointRankClassFlags flags{};
    QVector<PointRankRow> rows;
    int maximum = 0, steps = 0;
    // The run reports through two callbacks: one sets the total number of steps and the other adds
    // to it. Both are recorded so they can be compared at the end.
    RankingProgress progress{[&](int m) { maximum = m; }, [&](int s) { steps += s; }};
    ASSERT_TRUE(ExecBatchRanking(ctx, trips, criteria, drivers, cond, false, flags, rows, progress));
    // Two steps for each of three drivers. The failing driver's steps are counted as well, so the
    // bar still reaches its end.
    EXPECT_EQ(maximum, 6);
    EXPECT_EQ(steps, 6);
    EXPECT_TRUE(flags[0]);
    // The failed driver keeps a row; it is the ClassKey of 0 that keeps it off the sheet later.
    ASSERT_EQ(rows.size(), 4);
    QHash<qint32, PointRankRow> byDriver;
    for (int i = 1; i < rows.size(); ++i)
        byDriver.insert(rows[i].DriverID, rows[i]);
    EXPECT_EQ(byDriver[11].ClassKey, -1);
    EXPECT_GT(byDriver[11].Total, 0.0f);
    EXPECT_FALSE(byDriver[11].PrevGradeText.isEmpty()) << "evaluated in October too";
    // Index 2 is the 3rd of the month, the day of trip 2.
    EXPECT_TRUE(byDriver[11].DayEvaluated[2]);
    EXPECT_EQ(byDriver[12].ClassKey, 0) << "the failed month is not ranked on its first day alone";
    EXPECT_EQ(byDriver[13].ClassKey, -1);
    // Driver 13 has no October trip, so both the grade and the total of the previous month stay at
    // their empty values.
    EXPECT_TRUE(byDriver[13].PrevGradeText.isEmpty());
    EXPECT_EQ(byDriver[13].PrevTotal, 0.0f);

    const std::unique_ptr<Workbook> book = PointRankingTemplate()->clone();
    RankingHeading h;
    h.FromDate = cond.FromDate;
    h.ToDate = cond.ToDate;
    ASSERT_TRUE(FillRankingWorkbook(*book, h, flags, rows));
    const Worksheet& s = book->sheet(1);
    // The prefix fits drivers 11 and 13 alike, so the check doesn't depend on which of them ranks
    // first.
    EXPECT_TRUE(s.value(QStringLiteral("B5")).toString().startsWith(QStringLiteral("乗務員1")));
    EXPECT_TRUE(s.value(QStringLiteral("B6")).toString().startsWith(QStringLiteral("乗務員1")));
    EXPECT_FALSE(s.value(QStringLiteral("A7")).isValid()) << "driver 12 is left out";
    EXPECT_EQ(s.format(6, 3).NumberFormat, QStringLiteral("0.0")) << "every line takes the table's format";
}

// The window's controls by their names.
struct Controls {
    // The pointers belong to the window and are null for a name that isn't found. They must not be
    // used after another open(), which destroys the window they came from.
    explicit Controls(QWidget* w)
        : cmdPrint(w->findChild<QPushButton*>(QStringLiteral("cmdPrint"))),
          cmdCancel(w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))),
          cboBelong(w->findChild<QComboBox*>(QStringLiteral("cboBelong"))),
          cboDriver(w->findChild<QComboBox*>(QStringLiteral("cboDriver"))),
          dtMonth(w->findChild<QDateEdit*>(QStringLiteral("dtMonth"))),
          repTypeMsg(w->findChild<QLabel*>(QStringLiteral("repTypeMsg"))),
          repType(w->findChild<QLabel*>(QStringLiteral("repType"))),
          repTypeBB(w->findChild<QLabel*>(QStringLiteral("repTypeBB"))),
          chkCheck_3(w->findChild<QCheckBox*>(QStringLiteral("chkCheck_3"))),
          chkCheck_4(w->findChild<QCheckBox*>(QStringLiteral("chkCheck_4"))),
          pbBar(w->findChild<QProgressBar*>(QStringLiteral("pbBar")))
    {
    }
    QPushButton* cmdPrint;
    QPushButton* cmdCancel;
    QComboBox* cboBelong;
    QComboBox* cboDriver;
    QDateEdit* dtMonth;
    QLabel* repTypeMsg;
    QLabel* repType;
    QLabel* repTypeBB;
    QCheckBox* chkCheck_3;
    QCheckBox* chkCheck_4;
    QProgressBar* pbBar;
};

// The window over a database: its refusals, and a whole run over imported trips.
class FrmBatchPointRankTest : public PointRankProgramFolder {
protected:
    // The base class clears the configuration, so it has to run before the values are set here.
    void SetUp() override
    {
        PointRankProgramFolder::SetUp();
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        GlobalConfig& config = TheConfig();
        config.ExcelAvailable = true;
        config.TensuHaibun01 = 50;
        config.TensuHaibun02 = 50;
        // The optional columns and tables are switched on for the queries; two tests turn the
        // criterion history off again for trips they insert by hand.
        config.FeatureFlags.HasCriterionHistory = true;
        config.FeatureFlags.HasTmpAddColumns = true;
        config.FeatureFlags.HasMileage = true;
        RankThresholdTable& t = TheRankThresholds();
        t = RankThresholdTable{};
        // Only the total's limits are filled in; the other items keep the empty table's values.
        t.Total = {0.9f, 0.8f, 0.7f, 0.6f};
        t.DefaultCriterionID = QStringLiteral("STANDARD");
    }
    void TearDown() override
    {
        // The window is destroyed while the database is open and the thresholds are still set.
        window.reset();
        TheDb().close();
        TheRankThresholds() = RankThresholdTable{};
        PointRankProgramFolder::TearDown();
    }
    // The driving report's workbook with its evaluation type in Sheet2!A1.
    void setReportType(int type)
    {
        Workbook report;
        report.addSheet(QStringLiteral("Sheet1"));
        report.addSheet(QStringLiteral("Sheet2")).setValue(1, 1, type);
        const QString path = QDir(ProgramFolder()).filePath(QStringLiteral("運転レポート.xlsx"));
        ASSERT_TRUE(report.save(path));
        ASSERT_TRUE(SaveIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("MirelkaReptName"), path));
    }
    // The old window, if there is one, is destroyed once the new one has been built, which makes
    // earlier Controls stale. The mode is set before show(), so it is in place when the window
    // appears.
    Controls open()
    {
        window = std::make_unique<FrmBatchPointRank>();
        window->setProperty("SetMode", 1);
        window->show();
        return Controls(window.get());
    }
    TestDb testDb_;
    std::unique_ptr<FrmBatchPointRank> window;
};

TEST_F(FrmBatchPointRankTest, EvaluationTypeDecidesItemsAndWhetherOkRuns)
{
    {
        // Each block keeps its Controls to itself, because the next open() destroys the widgets
        // they point to.
        Controls ui = open();   // no driving report set
        EXPECT_EQ(window->ReportType(), -1);
        EXPECT_EQ(TheConfig().EvalReportType, -1);
        EXPECT_EQ(ui.repTypeMsg->text(), QStringLiteral("運転レポートを設定してください。"));
        EXPECT_TRUE(ui.repTypeMsg->styleSheet().contains(QStringLiteral("#ff0000")));
        EXPECT_FALSE(ui.cmdPrint->isEnabled());
        EXPECT_TRUE(ui.repType->isHidden());
        EXPECT_TRUE(ui.repTypeBB->isHidden());
        EXPECT_TRUE(TheConfig().EvalMonCalc);
        EXPECT_FALSE(TheConfig().RefDateIsStart);
        EXPECT_EQ(ui.cboBelong->itemText(0), QStringLiteral("全所属"));
        // The month picker starts on the first day of the current month.
        EXPECT_EQ(ui.dtMonth->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    }
    TheConfig().BBMode = 1;   // motorcycles only: OK stays usable without a report type
    {
        Controls ui = open();
        EXPECT_TRUE(ui.cmdPrint->isEnabled());
        EXPECT_FALSE(ui.repTypeBB->isHidden());
        EXPECT_TRUE(ui.repType->isHidden());
    }
    TheConfig().BBMode = 0;
    // From here a report exists, and its type 1 is shown as EX with the two extra items ticked.
    setReportType(1);
    {
        Controls ui = open();
        EXPECT_EQ(ui.repType->text(), QStringLiteral("ＥＸ"));
        EXPECT_TRUE(ui.chkCheck_3->isChecked());
        EXPECT_TRUE(ui.chkCheck_4->isChecked());
        EXPECT_TRUE(ui.repTypeBB->isHidden());
        EXPECT_TRUE(ui.cmdPrint->isEnabled());
    }
}

// The month picker's calendar, opened by its drop-down arrow, names months and weekdays in
// Japanese once the program's start-up made Japanese its locale.
TEST_F(FrmBatchPointRankTest, TheMonthPickerCalendarSpeaksJapanese)
{
    // The default locale is shared by the whole process, so it is remembered here and put back as
    // soon as the calendar is open.
    const QLocale before;
    UseJapaneseLocale();
    Controls ui = open();
    ui.dtMonth->setDate(QDate(2026, 12, 1));
    // A date edit with a pop-up calendar draws its arrow as a combo box does. Asking the style for
    // the combo box's arrow rectangle finds the place to click under any style.
    QStyleOptionComboBox arrow;
    arrow.initFrom(ui.dtMonth);
    arrow.editable = true;
    arrow.subControls = QStyle::SC_All;
    const QRect box = ui.dtMonth->style()->subControlRect(QStyle::CC_ComboBox, &arrow, QStyle::SC_ComboBoxArrow, ui.dtMonth);
    QTest::mouseClick(ui.dtMonth, Qt::LeftButton, {}, box.center());
    QCalendarWidget* calendar = ui.dtMonth->calendarWidget();
    // Restored ahead of the first ASSERT, which would leave the test early and pass the Japanese
    // locale on to the tests after it.
    QLocale::setDefault(before);
    ASSERT_TRUE(calendar->isVisible());
    // The name Qt's own calendar gives its month button; the button's text is what the user reads.
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("12月"));
    EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("月"));
    // The calendar sits in a pop-up of its own, so that outer window is the one to hide.
    calendar->window()->hide();
}

TEST_F(FrmBatchPointRankTest, DamagedReportWorkbookAsksForTheReport)
{
    const QString path = QDir(ProgramFolder()).filePath(QStringLiteral("運転レポート.xlsx"));
    // The last column of a worksheet is XFD, so XFE1 is a cell that can't exist. The window must
    // treat such a file as if no report were set.
    ASSERT_TRUE(WriteWorkbookWithCell(path, QStringLiteral("XFE1")));
    ASSERT_TRUE(SaveIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("MirelkaReptName"), path));
    Controls ui = open();
    EXPECT_EQ(window->ReportType(), -1);
    EXPECT_EQ(ui.repTypeMsg->text(), QStringLiteral("運転レポートを設定してください。"));
    EXPECT_FALSE(ui.cmdPrint->isEnabled());
}

TEST_F(FrmBatchPointRankTest, MainMenuLoadsTheFormByNameWithItsMode)
{
    RegisterEvaluationForms();
    std::unique_ptr<QWidget> w(WindowRegistry::Load(QStringLiteral("frmBatchPointRank")));
    auto* form = dynamic_cast<FrmBatchPointRank*>(w.get());
    ASSERT_NE(form, nullptr);
    // setProperty returns true only for a property the class declares, so this also proves that
    // the main menu's call by name reaches the form.
    EXPECT_TRUE(form->setProperty("SetMode", 1));
    EXPECT_EQ(form->mode(), 1);
    form->setProperty("SetMode", -5);
    // A negative mode is taken as 0.
    EXPECT_EQ(form->mode(), 0);
    // The form is deleted before the registry it was loaded from is emptied.
    w.reset();
    WindowRegistry::Reset();
    ResetSettingsPages();
}

TEST_F(FrmBatchPointRankTest, RefusalsFutureMonthNoTemplateAndCancelClearsTheItems)
{
    setReportType(0);
    Controls ui = open();
    EXPECT_EQ(ui.repType->text(), QStringLiteral("標準"));
    ScopedDialogService dialogs;

    // Next month gives a period whose end lies before its start, and OK refuses it before it looks
    // for a template.
    ui.dtMonth->setDate(QDate::currentDate().addMonths(1));
    QTest::mouseClick(ui.cmdPrint, Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("指定期間内に運行データが存在しません。"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("集計条件指定エラー"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);

    // A driver with a trip this month, and no template installed.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (7, '運転 七郎', 0)")));
    // The trip runs from one second to two seconds after midnight today, so it lies inside the
    // current month's period at whatever hour the test runs.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO General (ID, TruckID, StartTime, EndTime, Distance) VALUES (1, 0, ?, ?, 10)"),
                                {QDateTime(QDate::currentDate(), QTime(0, 0, 1)), QDateTime(QDate::currentDate(), QTime(0, 0, 2))}));
    ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (1, 7)")));
    // Moving back from next month changes the date, which makes the window read its driver list
    // again. The rows must be in the database by then.
    ui.dtMonth->setDate(QDate::currentDate());
    ASSERT_EQ(ui.cboDriver->count(), 1);
    EXPECT_EQ(ui.cboDriver->itemData(0).toInt(), 7);
    dialogs->entries.clear();
    QTest::mouseClick(ui.cmdPrint, Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("出力対象のExcelファイルがインストールされていません。"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    // The check set the switches of a standard report: wave and acc/dec, weighted.
    const auto& flags = TheConfig().ItemExcludeFlags;
    EXPECT_FALSE(flags[1]);
    EXPECT_FALSE(flags[2]);
    // true leaves an item out of the evaluation. Items 1 and 2 stay in, and 3 to 10 are excluded.
    for (int i = 3; i <= 10; ++i)
        EXPECT_TRUE(flags[i]) << i;
    EXPECT_TRUE(TheConfig().WeightedTotalMode);

    QTest::mouseClick(ui.cmdCancel, Qt::LeftButton);
    // Cancel switches off the exclusions the last OK left behind, so other evaluations that use
    // the same configuration don't inherit them.
    for (int i = 1; i <= 10; ++i)
        EXPECT_FALSE(TheConfig().ItemExcludeFlags[i]) << i;
    EXPECT_TRUE(window->isHidden());
}

// A template the run refuses is told before anyone is evaluated: OK shows the message, the
// progress bar never gets the run's length, and nothing is shown.
TEST_F(FrmBatchPointRankTest, RefusedTemplateIsToldBeforeAnyoneIsEvaluated)
{
    DbConnection& db = TheDb();
    const QDateTime start(QDate(2025, 11, 3), QTime(8, 0));
    // The vehicle carries the criterion's name, which is how the trip finds its criterion once the
    // history is off.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, H_RES_01) VALUES (101, 7, 'STANDARD')")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, Mil100, WaveValue0, WaveValue100,"
                                          " AcDeValue0, AcDeValue100, AcDeDistValue0, AcDeDistValue100)"
                                          " VALUES ('STANDARD', 3, 5, 40, 5, 20, 1, 100, 100)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (7, '運転 七郎', 0)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO General (ID, TruckID, StartTime, EndTime, Distance) VALUES (1, 101, ?, ?, 10)"),
                           {start, start.addSecs(3600)}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (1, 7)")));
    // The vehicle's criterion, as no import recorded one for the trip.
    TheConfig().FeatureFlags.HasCriterionHistory = false;
    // Has a Sheet1 but neither a definition nor headings, so it opens as a workbook and is refused
    // only as a template.
    Workbook other;
    other.addSheet(QStringLiteral("Sheet1"));
    ASSERT_TRUE(other.save(QDir(ProgramFolder()).filePath(QStringLiteral("総合評価ランキングシート.xlsx"))));

    setReportType(0);
    Controls ui = open();
    ScopedDialogService dialogs;
    ui.dtMonth->setDate(QDate(2025, 11, 1));
    ASSERT_EQ(ui.cboDriver->count(), 1);
    // The bar's maximum is set to the run's length when an evaluation starts; comparing it with
    // this value later shows whether one did.
    const int idle = ui.pbBar->maximum();
    QTest::mouseClick(ui.cmdPrint, Qt::LeftButton);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("の見出し（A3「順位」"))) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(ui.pbBar->maximum(), idle) << "the evaluation never started";
    EXPECT_TRUE(files().Workbooks.isEmpty());
    EXPECT_TRUE(ui.cmdPrint->isEnabled());

    // The same run from the program's template evaluates the driver and shows the ranking.
    installTemplate();
    dialogs->entries.clear();
    QTest::mouseClick(ui.cmdPrint, Qt::LeftButton);
    EXPECT_EQ(files().Workbooks.size(), 1) << dialogs->messages().join(u'|').toStdString();
    EXPECT_NE(ui.pbBar->maximum(), idle);
}

// A morning's drive; `wavy` drives the middle part in swings, which costs wave points.
cardgen::Script Drive(int driver, const QDate& day, bool wavy)
{
    cardgen::Script s;
    s.Driver1 = driver;
    s.Start = cardgen::Wall(day.year(), day.month(), day.day(), 8, 0, 0);
    s.stop(120);
    s.drive(60, 0, 60);
    if (wavy) {
        for (int i = 0; i < 6; ++i) {
            s.drive(60, 60, 30);
            s.drive(60, 30, 60);
        }
    } else {
        s.drive(720, 60, 60);
    }
    s.drive(60, 60, 0);
    s.stop(120);
    return s;
}

// Returns the sheet names and the filled cells keyed by address. Output that can't be parsed gives
// an empty object, so a failed read shows up as missing cells in the caller.
QJsonObject ReadWithOpenpyxl(const QString& path)
{
    // Empty cells are left out, so asking whether an address is contained tells whether the cell
    // has a value. JSON has no date type, so dates are wrapped in an object with a \"date\" text.
    const QString script = QStringLiteral(R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        v = c.value
        if v is None:
            continue
        if isinstance(v, datetime.datetime):
            v = {"date": v.strftime("%Y-%m-%d")}
        cells[c.coordinate] = v
print(json.dumps({"sheets": wb.sheetnames, "cells": cells}))
)");
    QProcess p;
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
            {QStringLiteral("-c"), script, path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST_F(FrmBatchPointRankTest, WholeRunOverImportedTripsGivesTheRankedSheet)
{
    // Five drivers, one retired, one of another belong; November 2025 (30 days) and October.
    DbConnection& db = TheDb();
    // The master rows go in before the import server starts, so the imported trips find their
    // vehicle, drivers and criterion.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Belongs (ID, Name) VALUES (1, '東京'), (2, '大阪')")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, '品川100あ1', 'STANDARD')")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID, REC_DelFlag) VALUES"
                                          " (201, '運転 一郎', 1, 0), (202, '運転 二郎', 1, 0), (203, '運転 三郎', 1, 1),"
                                          " (204, '運転 四郎', 1, 0), (205, '運転 五郎', 2, 0)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, Mil100, WaveValue0, WaveValue100,"
                                          " AcDeValue0, AcDeValue100, AcDeDistValue0, AcDeDistValue100)"
                                          " VALUES ('STANDARD', 3, 5, 40, 5, 20, 1, 100, 100)")));
    const QDate nov(2025, 11, 1);
    // In November driver 201 has two trips and 202, 203 and 204 one each; in October 201, 202 and
    // 205 have one. Driver 204's trip is on the 30th, which tests the last day of the month.
    const struct {
        int driver;
        QDate day;
        bool wavy;
    } drives[] = {
        {201, nov.addDays(2), false}, {201, nov.addDays(9), true},  {201, QDate(2025, 10, 20), false},
        {202, nov.addDays(4), true},  {202, QDate(2025, 10, 15), true},
        {203, nov.addDays(6), false}, {204, nov.addDays(29), true}, {205, QDate(2025, 10, 25), false},
    };
    {
        // The block ends the server and its connection before the trips are read back.
        ImportServer server(testDb_, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
        QTcpSocket client;
        ASSERT_TRUE(server.start(client)) << server.log().toStdString();
        for (const auto& d : drives) {
            // The cards share one work folder, so each import has to finish before the next card
            // is written.
            cardgen::WriteCardFolder(Drive(d.driver, d.day, d.wavy), server.workFolder());
            const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
            ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString() << server.log().toStdString();
        }
    }

    // The totals the ranking should show, from the engine run on each driver's own trips.
    QHash<qint32, float> month, previous;
    {
        ScopedDialogService quiet;
        EvaluationContext ctx = EvaluationContext::FromConfig(TheConfig(), TheRankThresholds());
        // The switches a standard report gets from the window: items 1 and 2 in, 3 to 10 out. The
        // expected totals would differ from the sheet's with another choice.
        ctx.ItemExcludeFlags = {false, false, false, true, true, true, true, true, true, true, true};
        ctx.WeightedTotalMode = true;
        ctx.EvalMonCalc = true;
        // One period over both months, so a single read of the trips and criteria serves both
        // halves of the loop.
        QueryCondition both{0, QDateTime(QDate(2025, 10, 1), QTime(0, 0)), QDateTime(QDate(2025, 11, 30), QTime(23, 59, 59))};
        QVector<EvalTripRecord> trips;
        QVector<EvalCriterion> criteria;
        ASSERT_TRUE(P_ReadGeneral(db, GetGeneralSql(both, false, ctx), ctx, trips));
        ASSERT_TRUE(ReadCriterion(db, both, false, ctx, criteria));
        for (qint32 id : {201, 202, 203, 204, 205}) {
            for (bool isMonth : {true, false}) {
                // Starts with the empty entry the engine expects, so a size above 1 means the
                // driver has at least one trip in that month.
                QVector<EvalTripRecord> mine{EvalTripRecord{}};
                for (int i = 1; i < trips.size(); ++i)
                    if (trips[i].DriverID == id && (trips[i].EndTime.date().month() == 11) == isMonth)
                        mine.append(trips[i]);
                QVector<EvalAggregate> aggs;
                if (mine.size() > 1 && CalcData(ctx, aggs, mine, criteria, false, isMonth, nov, false))
                    (isMonth ? month : previous).insert(id, aggs[0].item(EvalItem::Total).Score);
            }
        }
    }
    // Driver 205 drove only in October, while 203 and 204 drove only in November: four totals for
    // the month and three for the one before.
    ASSERT_EQ(month.size(), 4);
    ASSERT_EQ(previous.size(), 3);
    QList<qint32> expected = month.keys();
    // Repeats the ranking's rule, highest total first and the smaller driver among equals, without
    // calling the code under test.
    std::sort(expected.begin(), expected.end(), [&](qint32 a, qint32 b) {
        return month[a] != month[b] ? month[a] > month[b] : a < b;
    });
    ASSERT_NE(month[201], month[202]) << "the swinging drive scores differently";

    setReportType(0);
    const QString templ = installTemplate();
    ASSERT_FALSE(templ.isEmpty());
    Controls ui = open();
    ScopedDialogService dialogs;
    // The belong is looked up by its ID, as its position in the list depends on what the database
    // holds.
    ui.cboBelong->setCurrentIndex(ui.cboBelong->findData(1));
    ui.dtMonth->setDate(QDate(2025, 11, 1));
    // The retired driver 203 is still listed, while 205 belongs elsewhere.
    ASSERT_EQ(ui.cboDriver->count(), 4);
    QTest::keyClick(ui.dtMonth, Qt::Key_Return);   // Enter anywhere runs OK
    ASSERT_EQ(files().Workbooks.size(), 1) << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(ui.cmdPrint->isEnabled());
    EXPECT_TRUE(ui.cmdCancel->isEnabled());
    EXPECT_TRUE(ui.pbBar->isHidden());

    const QJsonObject book = ReadWithOpenpyxl(files().Workbooks[0]);
    const QJsonObject cells = book[QStringLiteral("cells")].toObject();
    // A missing cell reads as an empty text here and as 0 in the next helper, so cells meant to be
    // empty are checked with contains() instead.
    auto text = [&](const char* a) { return cells[QLatin1String(a)].toString(); };
    auto number = [&](const QString& a) { return cells[a].toDouble(); };
    EXPECT_EQ(text("A1"), QStringLiteral("前月："));
    EXPECT_EQ(text("B1"), QStringLiteral("25年10月"));
    EXPECT_EQ(text("C1"), QStringLiteral("評価タイプ：標準"));
    EXPECT_EQ(text("P1"), QStringLiteral("[東京]"));
    EXPECT_EQ(text("U1"), QStringLiteral("[25年11月]"));
    EXPECT_EQ(cells[QStringLiteral("AG2")].toObject()[QStringLiteral("date")].toString(),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(number(QStringLiteral("E3")), 1);
    EXPECT_EQ(text("E4"), QStringLiteral("土"));
    EXPECT_EQ(number(QStringLiteral("AH3")), 30);
    EXPECT_FALSE(cells.contains(QStringLiteral("AI3")));
    EXPECT_FALSE(cells.contains(QStringLiteral("AI4")));

    // Driver 205 belongs to 大阪 and is not listed; the others in order of their totals.
    ASSERT_EQ(expected.size(), 4);
    const QHash<qint32, QString> names{{201, QStringLiteral("運転 一郎")}, {202, QStringLiteral("運転 二郎")},
                                       {203, QStringLiteral("運転 三郎(退)")}, {204, QStringLiteral("運転 四郎")}};
    // The days with trips in November. Driver 201's days 3 and 10 must fill columns G and M, and
    // no other day cell on that row.
    const QHash<qint32, QList<int>> days{{201, {3, 10}}, {202, {5}}, {203, {7}}, {204, {30}}};
    for (int i = 0; i < expected.size(); ++i) {
        const qint32 id = expected[i];
        const QString row = QString::number(5 + i);
        EXPECT_EQ(cells[QStringLiteral("B") + row].toString(), names[id]) << i;
        // The engine's total goes through the same one-decimal text as the sheet, so both sides
        // are rounded alike.
        EXPECT_DOUBLE_EQ(number(QStringLiteral("D") + row), RankScoreText(month[id]).toDouble()) << id;
        if (previous.contains(id))
            EXPECT_DOUBLE_EQ(number(QStringLiteral("C") + row), RankScoreText(previous[id]).toDouble()) << id;
        else
            EXPECT_FALSE(cells.contains(QStringLiteral("C") + row)) << id;
        for (int day = 1; day <= 31; ++day) {
            const QString a = ColumnLetters(4 + day) + row;
            // Checks both directions: a day with a trip has a cell, and a day without one has
            // none.
            EXPECT_EQ(cells.contains(a), days[id].contains(day)) << id << " day " << day;
        }
    }
    EXPECT_EQ(number(QStringLiteral("A5")), 1);
    // Four drivers fill rows 5 to 8, so row 9 must be empty.
    EXPECT_FALSE(cells.contains(QStringLiteral("B9")));
}

// The template as an office edits it in another spreadsheet program (its title made its own; the
// program's definition dropped on saving): the ranking the window prints keeps the edit. Another
// ranking's template under this one's name is refused naming both.
TEST_F(FrmBatchPointRankTest, OfficesEditOfTheTemplateIsKeptAndAnotherRankingsIsRefused)
{
    DbConnection& db = TheDb();
    const QDateTime start(QDate(2025, 11, 3), QTime(8, 0));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, H_RES_01) VALUES (101, 7, 'STANDARD')")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, Mil100, WaveValue0, WaveValue100,"
                                          " AcDeValue0, AcDeValue100, AcDeDistValue0, AcDeDistValue100)"
                                          " VALUES ('STANDARD', 3, 5, 40, 5, 20, 1, 100, 100)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (7, '運転 七郎', 0)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO General (ID, TruckID, StartTime, EndTime, Distance) VALUES (1, 101, ?, ?, 10)"),
                           {start, start.addSecs(3600)}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (1, 7)")));
    // These trips were inserted by hand and have no recorded criterion, so the one named by the
    // vehicle is used.
    TheConfig().FeatureFlags.HasCriterionHistory = false;

    const QString templ = installTemplate();
    QProcess edit;
    edit.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, openpyxl\n"
                               "wb = openpyxl.load_workbook(sys.argv[1])\n"
                               "wb['Sheet1']['A2'] = sys.argv[2]\n"
                               "wb.save(sys.argv[1])\n"),
                templ, QStringLiteral("総合評価ランキング（テスト運送）")});
    ASSERT_TRUE(edit.waitForFinished(60000));
    ASSERT_EQ(edit.exitCode(), 0) << edit.readAllStandardError().toStdString();
    // The test means something only if saving really dropped the definition, so that is made sure
    // of first.
    ASSERT_TRUE(Workbook::open(templ)->definition().isEmpty()) << "the other program keeps the definition";

    setReportType(0);
    Controls ui = open();
    ScopedDialogService dialogs;
    ui.dtMonth->setDate(QDate(2025, 11, 1));
    QTest::mouseClick(ui.cmdPrint, Qt::LeftButton);
    ASSERT_EQ(files().Workbooks.size(), 1) << dialogs->messages().join(u'|').toStdString();
    const QJsonObject cells = ReadWithOpenpyxl(files().Workbooks[0])[QStringLiteral("cells")].toObject();
    // The edited title has to come through to the printed sheet, together with the driver's line
    // below it.
    EXPECT_EQ(cells[QStringLiteral("A2")].toString(), QStringLiteral("総合評価ランキング（テスト運送）"));
    EXPECT_EQ(cells[QStringLiteral("B5")].toString(), QStringLiteral("運転 七郎"));

    // The wave ranking's template, saved again by the other program, in this one's place.
    RegisterWaveRankingTemplates();
    ASSERT_TRUE(WaveRanking::BuildRankingSheetTemplate()->save(templ));
    QString error;
    // Saving it again drops the definition here too, so the wave ranking's template has to be
    // recognised by its contents.
    ASSERT_TRUE(ResaveWithOpenpyxl(templ, {}, &error)) << error.toStdString();
    QTest::mouseClick(ui.cmdPrint, Qt::LeftButton);
    // Comparing the whole list also shows that the first, accepted run gave no message.
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("エクセルを開く際に、エラーが発生しました\n「総合評価ランキングシート.xlsx」は"
                                         "ランキングシートのテンプレートで、総合評価ランキングシートのテンプレートではありません。")});
    EXPECT_EQ(files().Workbooks.size(), 1);
}

} // namespace
