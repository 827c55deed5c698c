// The daily-report templates built in memory: their markers and band labels, and what activating
// the printed sheet does with data sheets filled the way the report's writers fill them: one page
// per report row, the graph bitmaps read into the sheet, the values, comments and events placed,
// an EX copy's shifted blocks, one report sheet per driver, and the PDF's page count.
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/DailyReportPrintSheet.h"

#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookHandles.h"
#include "fixtures/OfficeWorkbook.h"
#include "fixtures/ResavedWorkbook.h"
#include "platformgui/SheetPainter.h"
#include "reports/ListReports.h"
#include "support/PrintedPage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DailyReport;
using ReportPage::kPageRows;

namespace {

struct BlockData {
    int TripId;
    int DriverId;
    QString Driver;
    int EventCount;
    double TotalScore;   // Sheet3 M of the score row
};

// Sheet2 block k and Sheet3 block k as the writers put them (scoreRow0: 2, or 3 for kind 1).
void WriteBlock(Workbook& book, int k, const BlockData& d, int scoreRow0)
{
    Worksheet& s2 = book.sheet(QStringLiteral("Sheet2"));
    Worksheet& s3 = book.sheet(QStringLiteral("Sheet3"));
    const int b = 5 * k + 1;
    QVariantList first, second;
    for (int c = 0; c < 46; ++c) {
        first << QStringLiteral("'-");
        second << QStringLiteral("'-");
    }
    first[0] = d.TripId;
    first[1] = QStringLiteral("2026/12/0%1").arg(k + 1);
    first[3] = 1200 + k;
    first[4] = QDateTime(QDate(2026, 12, k + 1), QTime(8, 0));
    first[5] = QDateTime(QDate(2026, 12, k + 1), QTime(17, 30));
    first[6] = 1;
    first[7] = 100.0;                                                  // H
    first[12] = QStringLiteral("07:15:00,2,1,87.5,B,止まってから発進しましょう");  // M, stop form
    first[16] = 3;                                                     // Q
    first[17] = 4;                                                     // R
    first[20] = 92;                                                    // U
    first[23] = 20.0;                                                  // X
    first[24] = 30.0;                                                  // Y
    first[34] = QStringLiteral("12.3% (5回)");                         // AI
    first[41] = QStringLiteral("0.512");                               // AP
    first[42] = QStringLiteral("---");                                 // AQ
    second[0] = QString::number(d.DriverId);
    second[1] = d.Driver;
    second[2] = QStringLiteral("09:30:00");                            // C
    second[26] = QStringLiteral("本社");                               // AA
    second[30] = QString::number(d.EventCount);                        // AE
    second[35] = QStringLiteral("品川100あ12-34\t1000\t1100\t45.5");   // AJ with the fuel fields
    second[36] = 50.0;                                                 // AK
    s2.setValues(b, 1, {first, second});

    const int R = scoreRow0 + 10 * k;
    QList<QVariantList> grid(4, QVariantList(17, QStringLiteral("'--")));
    for (int c : {0, 3, 4, 6, 12}) {
        grid[0][c] = 80.0 + c;
        grid[2][c] = QStringLiteral("A");
        grid[3][c] = QStringLiteral("comment %1 of %2").arg(c + 1).arg(d.TripId);
    }
    grid[0][12] = d.TotalScore;
    grid[1][0] = QStringLiteral("0.45");
    s3.setValues(R, 1, grid);
    for (int c = 1; c <= 11; ++c) {
        s3.setValue(R + 4, c, c == 1 ? QStringLiteral("100km/h～ (12.50%)") : QStringLiteral("～%1km/h (  5.00%)").arg(110 - 10 * c));
        s3.setValue(R + 5, c, 0.05);
        s3.setValue(R + 6, c, 0.08);
    }
    s3.setValues(R + 7, 1, {{3.2, 2.0, 1.5, 4.0}});
}

void WriteGraphRow(Workbook& book, int k, int scoreRow0, int files, const QString& prefix)
{
    book.sheet(QStringLiteral("Sheet3")).setValues(scoreRow0 - 1 + 10 * k, 1, {{QString(), QString(), QString(), files, 9, prefix}});
}

void SaveBitmap(const QString& path, QColor colour)
{
    QImage image(725, 79, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "BMP"));
}

int PicturesOnPage(const Worksheet& s, int page)
{
    int n = 0;
    for (const SheetPicture& p : s.pictures())
        if (p.Row > page * kPageRows && p.Row <= (page + 1) * kPageRows)
            ++n;
    return n;
}

QString At(const Worksheet& s, int page, int row, int column)
{
    return s.value(page * kPageRows + row, column).toString();
}

class DailyReportTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(graphs_.isValid());
        RegisterDailyReportTemplates();
    }
    QString prefix(int set) const { return graphs_.filePath(QStringLiteral("Speed%1_").arg(set)); }
    QTemporaryDir graphs_;
};

TEST_F(DailyReportTemplatesTest, TemplatesCarryTheirMarkersAndTheBandLabels)
{
    struct Case { QString File; QString Definition; QVariant B1; QVariant C1; };
    const QList<Case> cases{{kGpsReportFile, kGpsReportDefinition, {}, QStringLiteral("T")},
                            {kBikeReportFile, kBikeReportDefinition, QStringLiteral("P"), {}},
                            {kCoachReportFile, kCoachReportDefinition, {}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        const std::unique_ptr<Workbook> book = BuildReportTemplate(c.File);
        ASSERT_TRUE(book);
        EXPECT_EQ(book->definition(), c.Definition);
        const ListTemplate* t = ListReport::FindTemplate(c.Definition);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->OnActivate);
        ASSERT_EQ(book->count(), 3);
        EXPECT_EQ(book->sheet(1).name(), QStringLiteral("Sheet1"));
        const Worksheet& s2 = book->sheet(QStringLiteral("Sheet2"));
        EXPECT_EQ(s2.value(1, 1).toInt(), 0);
        EXPECT_EQ(s2.value(1, 2), c.B1);
        EXPECT_EQ(s2.value(1, 3), c.C1);
        EXPECT_FALSE(book->sheet(3).value(1, 1).isValid());
        const Worksheet& print = book->sheet(1);
        for (const char* cell : {"B15", "B16", "B17", "B18", "B19", "O9", "O10", "O11", "O12", "M16", "M17", "M18",
                                    "M19", "M20"})
            EXPECT_TRUE(print.value(QString::fromLatin1(cell)).toString().contains(QStringLiteral("Km/h"))) << cell;
        EXPECT_EQ(print.value(QStringLiteral("B19")).toString(), QStringLiteral("80Km/h～"));
        EXPECT_EQ(print.value(QStringLiteral("O9")).toString(), QStringLiteral("～40Km/h"));
        // An empty template prints its one page.
        EXPECT_EQ(SheetPainter(print).pageCount(), 1);
    }
}

TEST_F(DailyReportTemplatesTest, ActivatingThePrintedSheetLaysOutOnePagePerReportRow)
{
    const std::unique_ptr<Workbook> book = BuildDailyReportTemplate(DailyReportStyle::Speed, kGpsReportDefinition);
    // The bike check has rewritten a label before the layout: every page carries it.
    book->sheet(1).setValue(QStringLiteral("B15"), QStringLiteral("～10Km/h"));
    WriteBlock(*book, 0, {101, 7, QStringLiteral("山田"), 2, 91}, 2);
    WriteBlock(*book, 1, {101, 8, QStringLiteral("佐藤"), 0, 72}, 2);
    WriteBlock(*book, 2, {102, 8, QStringLiteral("佐藤"), 12, 55}, 2);
    WriteGraphRow(*book, 0, 2, 2, prefix(1));
    WriteGraphRow(*book, 2, 2, 1, prefix(3));
    SaveBitmap(prefix(1) + QStringLiteral("1.bmp"), Qt::red);
    SaveBitmap(prefix(1) + QStringLiteral("2.bmp"), Qt::green);
    SaveBitmap(prefix(3) + QStringLiteral("1.bmp"), Qt::blue);
    // The event list after the three blocks: two of trip 101, twelve of trip 102.
    Worksheet& s2 = book->sheet(2);
    QList<QVariantList> events;
    for (int i = 0; i < 14; ++i)
        events << QVariantList{QString::number(i < 2 ? 101 : 102), QString::number(i + 1), QStringLiteral("急減速%1").arg(i),
                               QStringLiteral("2026/12/01 09:%1:00").arg(10 + i, 2, 10, QLatin1Char('0')),
                               QStringLiteral("場所%1").arg(i), QStringLiteral("0")};
    s2.setValues(16, 1, events);
    book->sheet(3).setValue(1, 1, QStringLiteral("3"));

    ListReport::ActivateSheet(*book, 2, true);
    const Worksheet& print = book->sheet(1);
    EXPECT_TRUE(print.pictures().isEmpty()) << "the data sheet's activation lays nothing out";
    ListReport::ActivateSheet(*book, 1, true);

    EXPECT_EQ(SheetPainter(print).pageCount(), 3);
    EXPECT_EQ(print.pageSetup().RowBreaks, (QList<int>{kPageRows + 1, 2 * kPageRows + 1}));
    EXPECT_EQ(print.pageSetup().PrintArea, (CellRect{1, 1, 3 * kPageRows, 20}));
    // Two charts on every page, plus the graph pictures the graph rows name.
    EXPECT_EQ(PicturesOnPage(print, 0), 4);
    EXPECT_EQ(PicturesOnPage(print, 1), 2);
    EXPECT_EQ(PicturesOnPage(print, 2), 3);

    using namespace ReportPage;
    EXPECT_EQ(At(print, 0, kDriver.Row, kDriver.Column), QStringLiteral("山田"));
    EXPECT_EQ(At(print, 1, kDriver.Row, kDriver.Column), QStringLiteral("佐藤"));
    EXPECT_EQ(At(print, 2, kDate.Row, kDate.Column), QStringLiteral("2026/12/03"));
    EXPECT_EQ(At(print, 2, kRegNumber.Row, kRegNumber.Column), QStringLiteral("品川100あ12-34"));
    EXPECT_EQ(print.value(2 * kPageRows + kFuel.Row, kFuel.Column).toDouble(), 45.5);
    EXPECT_EQ(At(print, 0, kDriveTime.Row, kDriveTime.Column), QStringLiteral("07:15:00"));
    EXPECT_EQ(At(print, 0, kIdling.Row, kIdling.Column), QStringLiteral("12.3% (5回)"));
    EXPECT_EQ(At(print, 0, kWorkTimeRow, kWorkTimeColumns[0]), QStringLiteral("09:30:00"));
    // Distances per band (band 0 from the block's second row), their shares and wave indices.
    EXPECT_EQ(print.value(kBandDistRow, kBandDistColumn).toDouble(), 50.0);
    EXPECT_EQ(print.value(kBandDistRow + 1, kBandDistColumn).toDouble(), 20.0);
    EXPECT_EQ(At(print, 0, kBandDistRow + 3, kBandDistColumn), QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(print.value(kBandWaveRow + 2, kBandShareColumn).toDouble(), 0.3);
    EXPECT_EQ(At(print, 0, kBandWaveRow, kBandWaveColumn), QStringLiteral("0.512"));
    EXPECT_EQ(At(print, 0, kBandWaveRow + 1, kBandWaveColumn), QStringLiteral("---"));
    // Items: scores, grades and comments from Sheet3; the temporary stop from the drive-time cell.
    EXPECT_EQ(print.value(2 * kPageRows + kItemRow + 5, kItemScoreColumn).toDouble(), 55.0);
    EXPECT_EQ(At(print, 0, kItemRow, kItemValueColumn), QStringLiteral("0.45"));
    EXPECT_EQ(At(print, 0, kItemRow + 2, kItemValueColumn), QStringLiteral("--"));
    EXPECT_EQ(At(print, 0, kItemRow + 4, kItemGradeColumn), QStringLiteral("B"));
    EXPECT_EQ(print.value(kItemRow + 4, kItemScoreColumn).toDouble(), 87.5);
    EXPECT_EQ(At(print, 1, kCommentRow + 5, kCommentColumn), QStringLiteral("comment 13 of 101"));
    EXPECT_EQ(At(print, 0, kCommentRow + 4, kCommentColumn), QStringLiteral("止まってから発進しましょう"));
    // Events: the trip's on the row that counts them, none on the second driver's page, and a
    // line counting those that do not fit.
    EXPECT_EQ(At(print, 0, kEventRow, kEventNameColumn), QStringLiteral("急減速0"));
    EXPECT_EQ(At(print, 0, kEventRow + 1, kEventPlaceColumn), QStringLiteral("場所1"));
    EXPECT_EQ(At(print, 0, kEventRow + 2, kEventNameColumn), QString());
    EXPECT_EQ(At(print, 1, kEventRow, kEventNameColumn), QString());
    EXPECT_EQ(At(print, 2, kEventRow, kEventNameColumn), QStringLiteral("急減速2"));
    EXPECT_EQ(At(print, 2, kEventRow + 9, kEventDateColumn), QStringLiteral("ほか 3 件"));
    // Page 1's labels on every page.
    EXPECT_EQ(At(print, 2, 15, 2), QStringLiteral("～10Km/h"));
    EXPECT_EQ(At(print, 1, 1, 1), QStringLiteral("運転日報"));

    // The pictures live in the workbook: the bitmaps can go.
    QDir(graphs_.path()).removeRecursively();
    const SheetPicture& last = print.pictures().back();
    const QImage graph = last.image();
    ASSERT_FALSE(graph.isNull());
    EXPECT_EQ(graph.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(last.Row, 2 * kPageRows + kGraphTop);

    QTemporaryDir out;
    QString error;
    EXPECT_TRUE(book->save(out.filePath(QStringLiteral("report.xlsx")), &error)) << error.toStdString();
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(PrintSheetsToPdf({&print}, pdf, &error)) << error.toStdString();
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (!pdfinfo.isEmpty()) {
        QProcess p;
        p.start(pdfinfo, {pdf});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
    }
}

// The charts' figures print as text a reader can search and copy, as the cells' do: the band
// labels with their shares, the share axis and the scores over their bars.
TEST_F(DailyReportTemplatesTest, ChartFiguresAreTextOnThePrintedPage)
{
    const std::unique_ptr<Workbook> book = BuildDailyReportTemplate(DailyReportStyle::Speed, kGpsReportDefinition);
    WriteBlock(*book, 0, {101, 7, QStringLiteral("山田"), 0, 91}, 2);
    book->sheet(3).setValue(1, 1, QStringLiteral("1"));
    ListReport::ActivateSheet(*book, 1, true);
    const Worksheet& print = book->sheet(1);
    ASSERT_EQ(PicturesOnPage(print, 0), 2);

    QTemporaryDir out;
    QString error;
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(PrintSheetsToPdf({&print}, pdf, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    // "～" shares its glyph with the wave dash "〜", which the PDF names it by.
    for (const char* figure : {"100km/h[～〜]\\s*\\(12\\.50%\\)", "[～〜]30km/h\\s*\\(\\s*5\\.00%\\)",
                               "0%\\s+2%\\s+4%\\s+6%\\s+8%\\s+10%", "(?<![0-9.])3\\.2(?![0-9])",
                               "(?<![0-9.])1\\.5(?![0-9])", "(?<![0-9.])4\\.0(?![0-9])"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(figure)))) << figure << " in:\n" << text.toStdString();
}

TEST_F(DailyReportTemplatesTest, EachReportGetsItsTemplateFileAsItIsNow)
{
    // Reports opening one template again and again: what one report writes into its workbook
    // reaches no later one, and a template saved again is read again.
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString file = program.filePath(QStringLiteral("RUZORED UZAVO.xlsx"));
    const auto saveTemplate = [&](int mark) {
        const std::unique_ptr<Workbook> t = BuildDailyReportTemplate(DailyReportStyle::Coach, kCoachReportDefinition);
        t->sheet(2).setValue(1, 1, mark);
        QString error;
        ASSERT_TRUE(t->save(file, &error)) << error.toStdString();
    };
    const auto markOfNextReport = [&](int write) {
        ExcelHandles handles;
        WorkbookApplication& app = StartWorkbookApplication(handles);
        const std::shared_ptr<Workbook> book = ListReport::AddFromTemplate(app, file);
        const int mark = book->sheet(2).value(1, 1).toInt();
        book->sheet(2).setValue(1, 1, write);
        CloseExcel(handles);
        return mark;
    };
    saveTemplate(1);
    EXPECT_EQ(markOfNextReport(91), 1);
    EXPECT_EQ(markOfNextReport(92), 1);
    saveTemplate(2);
    EXPECT_EQ(markOfNextReport(93), 2);
    EXPECT_EQ(markOfNextReport(94), 2);
}

TEST_F(DailyReportTemplatesTest, AnExCopyFromItsFileFindsTheShiftedBlocks)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const std::unique_ptr<Workbook> ex = BuildDailyReportTemplate(DailyReportStyle::Coach, kCoachReportDefinition);
    ex->sheet(2).setValue(1, 1, 1);
    const QString file = program.filePath(QStringLiteral("RUZORED UZAVO EX.xlsx"));
    QString error;
    ASSERT_TRUE(ex->save(file, &error)) << error.toStdString();

    ExcelHandles handles;
    WorkbookApplication& app = StartWorkbookApplication(handles);
    const std::shared_ptr<Workbook> book = ListReport::AddFromTemplate(app, file);
    ASSERT_EQ(book->definition(), kCoachReportDefinition);
    EXPECT_EQ(book->sheet(2).value(1, 1).toInt(), 1);
    EXPECT_EQ(book->sheet(1).value(1, 1).toString(), QStringLiteral("運転日報（運転指導）"));
    WriteBlock(*book, 0, {201, 3, QStringLiteral("鈴木"), 0, 66}, 3);
    WriteBlock(*book, 1, {202, 3, QStringLiteral("鈴木"), 0, 77}, 3);
    WriteGraphRow(*book, 1, 3, 1, prefix(2));
    SaveBitmap(prefix(2) + QStringLiteral("1.bmp"), Qt::darkCyan);
    book->sheet(3).setValue(1, 1, QStringLiteral("2"));
    EXPECT_EQ(FirstScoreRow(book->sheet(3)), 3);

    ListReport::ActivateSheet(*book, 1, app.EnableEvents);
    const Worksheet& print = book->sheet(1);
    EXPECT_EQ(SheetPainter(print).pageCount(), 2);
    using namespace ReportPage;
    EXPECT_EQ(print.value(kItemRow + 5, kItemScoreColumn).toDouble(), 66.0);
    EXPECT_EQ(print.value(kPageRows + kItemRow + 5, kItemScoreColumn).toDouble(), 77.0);
    EXPECT_EQ(PicturesOnPage(print, 0), 2);
    EXPECT_EQ(PicturesOnPage(print, 1), 3);
    CloseExcel(handles);
}

// A template saved by another spreadsheet program loses its definition property (openpyxl drops
// it, for example after setting Sheet2 A1 = 1 for an EX copy): the report names the definition
// from the markers, or from the coach template's file name, and refuses anything else with a
// message naming what is missing, instead of printing a page of labels.
TEST_F(DailyReportTemplatesTest, TemplateWithoutItsDefinitionIsRecognisedOrRefused)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const struct {
        DailyReportStyle style;
        QString definition;
        const char* file;
        QString expected;   // empty: refused
        const char* refusal;
    } cases[] = {
        {DailyReportStyle::Speed, kGpsReportDefinition, "日報_GPS.xlsx", kGpsReportDefinition, ""},
        {DailyReportStyle::Bike, kBikeReportDefinition, "my bikes.xlsx", kBikeReportDefinition, ""},
        {DailyReportStyle::Coach, kCoachReportDefinition, "RUZORED UZAVO.xlsx", kCoachReportDefinition, ""},
        {DailyReportStyle::Coach, kCoachReportDefinition, "coach copy.xlsx", QString(), "テンプレートの種類がわかりません"},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Workbook> t = BuildDailyReportTemplate(c.style, c.definition);
        t->setDefinition(QString());
        const QString file = program.filePath(QString::fromUtf8(c.file));
        QString error;
        ASSERT_TRUE(t->save(file, &error)) << error.toStdString();
        ExcelHandles handles;
        WorkbookApplication& app = StartWorkbookApplication(handles);
        try {
            const std::shared_ptr<Workbook> book = ListReport::AddFromTemplate(app, file, DailyReportRecogniser(file));
            EXPECT_EQ(book->definition(), c.expected) << c.file;
            // Recognised, it is the program's own template again: activation lays out pages.
            WriteBlock(*book, 0, {201, 3, QStringLiteral("鈴木"), 0, 66}, 2);
            book->sheet(3).setValue(1, 1, QStringLiteral("1"));
            ListReport::ActivateSheet(*book, 1, app.EnableEvents);
            EXPECT_EQ(At(book->sheet(1), 0, ReportPage::kDriver.Row, ReportPage::kDriver.Column), QStringLiteral("鈴木"))
                << c.file;
        } catch (const WorkbookError& e) {
            EXPECT_TRUE(c.expected.isEmpty()) << c.file << ": " << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.refusal))) << e.description().toStdString();
        }
        CloseExcel(handles);
    }

    // A workbook that is no daily-report template at all.
    Workbook other;
    other.addSheet(QStringLiteral("Sheet1"));
    const QString file = program.filePath(QStringLiteral("other.xlsx"));
    QString error;
    ASSERT_TRUE(other.save(file, &error)) << error.toStdString();
    ExcelHandles handles;
    WorkbookApplication& app = StartWorkbookApplication(handles);
    try {
        ListReport::AddFromTemplate(app, file, DailyReportRecogniser(file));
        ADD_FAILURE() << "a workbook without Sheet2 and Sheet3 is refused";
    } catch (const WorkbookError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Sheet2"))) << e.description().toStdString();
    }
    CloseExcel(handles);
}

// The office renamed the report sheet 「日報」 and gave it its own title in a spreadsheet program
// that keeps the template's definition: the sheet in its place is the report page, and the
// printed page carries the office's title over the report's rows.
TEST_F(DailyReportTemplatesTest, RenamedReportSheetIsTakenByItsPlace)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString file = program.filePath(QStringLiteral("日報_GPS.xlsx"));
    const QString title = QStringLiteral("株式会社テスト運送 運転日報");
    QString error;
    ASSERT_TRUE(BuildDailyReportTemplate(DailyReportStyle::Speed, kGpsReportDefinition)->save(file, &error))
        << error.toStdString();
    ASSERT_TRUE(EditKeepingDefinition(file, QStringLiteral("Sheet1"), QStringLiteral("日報"), QStringLiteral("A1"), title, {}, &error))
        << error.toStdString();
    ExcelHandles handles;
    WorkbookApplication& app = StartWorkbookApplication(handles);
    const std::shared_ptr<Workbook> book = ListReport::AddFromTemplate(app, file, DailyReportRecogniser(file));
    WriteBlock(*book, 0, {201, 3, QStringLiteral("鈴木"), 0, 66}, 2);
    book->sheet(3).setValue(1, 1, QStringLiteral("1"));
    ListReport::ActivateSheet(*book, 1, app.EnableEvents);
    const Worksheet& print = book->sheet(1);
    EXPECT_EQ(At(print, 0, 1, 1), title);
    EXPECT_EQ(At(print, 0, ReportPage::kDriver.Row, ReportPage::kDriver.Column), QStringLiteral("鈴木"));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(PrintSheetsToPdf({&print}, pdf, &error)) << error.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(title)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("鈴木"))) << text.toStdString();
    CloseExcel(handles);
}

// The office's formats in the template file, set in another spreadsheet program, reach the
// report's workbook and every printed page: a company name typed into the 4 pt row 2 made 9 mm
// tall prints whole, and the title set to 24 pt prints at 24 pt, not at the built-in 16.
TEST_F(DailyReportTemplatesTest, OfficesFormatsInTheTemplateFileReachTheWorkbookAndEveryPage)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString file = program.filePath(QStringLiteral("日報_GPS.xlsx"));
    const QString company = QStringLiteral("株式会社テスト運送");
    const QString typed = QStringLiteral("ws = wb['Sheet1']\nws['A2'] = '%1'\n").arg(company);
    const QString formatted = typed + QStringLiteral("ws.row_dimensions[2].height = 25.5\n"
                                                     "ws['A2'].font = Font(size=14, bold=True)\n"
                                                     "ws['A1'].font = Font(size=24, bold=True)\n");
    struct Printed {
        QList<PdfWord> Words;
        int Pages = 0;
        QJsonObject Formats;
        bool CompanyFits = false;   // the row is as tall as the name's line
    };
    const auto print = [&](const QString& statements) {
        Printed out;
        QString error;
        EXPECT_TRUE(BuildDailyReportTemplate(DailyReportStyle::Speed, kGpsReportDefinition)->save(file, &error))
            << error.toStdString();
        EXPECT_TRUE(FormatWithOpenpyxl(file, statements, &error)) << error.toStdString();
        ExcelHandles handles;
        WorkbookApplication& app = StartWorkbookApplication(handles);
        const std::shared_ptr<Workbook> book = ListReport::AddFromTemplate(app, file, DailyReportRecogniser(file));
        WriteBlock(*book, 0, {101, 7, QStringLiteral("山田"), 0, 91}, 2);
        WriteBlock(*book, 1, {102, 8, QStringLiteral("佐藤"), 0, 72}, 2);
        book->sheet(3).setValue(1, 1, QStringLiteral("2"));
        ListReport::ActivateSheet(*book, 1, app.EnableEvents);
        const SheetPainter::CellText name = SheetPainter(book->sheet(1)).cellText(2, 1);
        out.CompanyFits = !name.Text.isEmpty() && name.Area.top() <= name.Text.top() + 0.5
            && name.Area.bottom() >= name.Text.bottom() - 0.5;
        const QString saved = program.filePath(QStringLiteral("report.xlsx"));
        const QString pdf = program.filePath(QStringLiteral("report.pdf"));
        EXPECT_TRUE(book->save(saved, &error)) << error.toStdString();
        EXPECT_TRUE(PrintSheetsToPdf({&book->sheet(1)}, pdf, &error)) << error.toStdString();
        CloseExcel(handles);
        out.Formats = ReadFormatsWithOpenpyxl(saved, QStringLiteral("Sheet1"), {QStringLiteral("A1"), QStringLiteral("A2")});
        out.Words = PdfWords(pdf);
        for (const PdfWord& w : out.Words)
            out.Pages = std::max(out.Pages, w.Page);
        return out;
    };
    // A word's printed height against the label 日付 of the same page, which the office left alone.
    const auto size = [](const Printed& p, const QString& text) {
        const double label = FindWord(p.Words, QStringLiteral("日付")).Box.height();
        return label > 0 ? FindWord(p.Words, text).Box.height() / label : 0.0;
    };
    const Printed plain = print(typed);
    const Printed office = print(formatted);
    EXPECT_EQ(office.Formats.value(QLatin1String("A1")).toObject().value(QLatin1String("size")).toDouble(), 24);
    EXPECT_EQ(office.Formats.value(QLatin1String("A1")).toObject().value(QLatin1String("bottom")).toString(),
              QStringLiteral("medium"));   // the built-in rule under the title stays
    EXPECT_EQ(office.Formats.value(QLatin1String("A2")).toObject().value(QLatin1String("size")).toDouble(), 14);
    const QJsonObject rows = office.Formats.value(QLatin1String("rows")).toObject();
    EXPECT_NEAR(rows.value(QLatin1String("2")).toDouble(), 25.5, 0.01);
    EXPECT_NEAR(rows.value(QString::number(ReportPage::kPageRows + 2)).toDouble(), 25.5, 0.01);   // page 2's copy
    // The company name has its row's room and prints on both pages; the 4 pt row cuts it.
    EXPECT_TRUE(office.CompanyFits);
    EXPECT_FALSE(plain.CompanyFits);
    int shown = 0;
    for (const PdfWord& w : office.Words)
        shown += w.Text == company;
    EXPECT_EQ(shown, 2);
    EXPECT_NEAR(size(office, QStringLiteral("運転日報")) / size(plain, QStringLiteral("運転日報")), 24.0 / 16, 0.1);
    EXPECT_EQ(plain.Pages, 2);
    EXPECT_GE(office.Pages, 2);
}

// The coaching template edited in the office's own spreadsheet program (LibreOffice Calc): the
// company name centred over A2:T2 in a row made 7 mm tall, a red medium line under row 3 and a
// text box 「社外秘」. The merge, the line and the box reach the workbook and every page, the name
// whole and centred.
TEST_F(DailyReportTemplatesTest, CoachTemplateSavedByTheOfficesProgramKeepsItsMergeDrawingAndLineOnEveryPage)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString file = program.filePath(QStringLiteral("RUZORED UZAVO.xlsx"));
    const QString company = QStringLiteral("株式会社サンプル運輸 東京第二営業所");
    QString error;
    ASSERT_TRUE(BuildDailyReportTemplate(DailyReportStyle::Coach, kCoachReportDefinition)->save(file, &error))
        << error.toStdString();
    ASSERT_TRUE(EditWithLibreOffice(file,
                                    QStringLiteral("sh = sheet('Sheet1')\n"
                                                   "put(sh, 'A2', '%1')\n"
                                                   "merge(sh, 'A2:T2')\n"
                                                   "row_height(sh, 2, 7)\n"
                                                   "border(sh, 'A3:T3', 'bottom', 0xFF0000, 'medium')\n"
                                                   "text_box(sh, 'Q4', '社外秘', 25, 8)\n")
                                        .arg(company),
                                    &error))
        << error.toStdString();
    ExcelHandles handles;
    WorkbookApplication& app = StartWorkbookApplication(handles);
    const std::shared_ptr<Workbook> book = ListReport::AddFromTemplate(app, file, DailyReportRecogniser(file));
    WriteBlock(*book, 0, {101, 7, QStringLiteral("山田"), 0, 91}, 2);
    WriteBlock(*book, 1, {102, 8, QStringLiteral("佐藤"), 0, 72}, 2);
    book->sheet(3).setValue(1, 1, QStringLiteral("2"));
    ListReport::ActivateSheet(*book, 1, app.EnableEvents);
    const Worksheet& print = book->sheet(1);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(print.mergedRanges().contains(CellRect{page * kPageRows + 2, 1, page * kPageRows + 2, 20}));
        const SheetPainter::CellText name = SheetPainter(print).cellText(page * kPageRows + 2, 1);
        EXPECT_EQ(name.Lines, 1);
        EXPECT_GE(name.Text.left(), name.Area.left());
        EXPECT_LE(name.Text.right(), name.Area.right());
        EXPECT_NEAR(name.Text.center().x(), name.Area.center().x(), 1.0);
        EXPECT_EQ(print.format(page * kPageRows + 3, 5).BottomColor, QColor(255, 0, 0));
    }
    ASSERT_EQ(print.drawings().size(), 2);
    EXPECT_EQ(print.drawings()[1].FromRow, kPageRows + 4);
    EXPECT_EQ(print.drawings()[1].Text, QStringLiteral("社外秘"));
    const QString saved = program.filePath(QStringLiteral("report.xlsx"));
    const QString pdf = program.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(book->save(saved, &error)) << error.toStdString();
    ASSERT_TRUE(PrintSheetsToPdf({&print}, pdf, &error)) << error.toStdString();
    CloseExcel(handles);
    const std::unique_ptr<Workbook> reopened = Workbook::open(saved, &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    // The report's graphs come back as pictures beside the two boxes.
    int reopenedBoxes = 0;
    for (const SheetDrawing& d : reopened->sheet(1).drawings())
        reopenedBoxes += d.Type == SheetDrawing::Kind::TextBox && d.Text == QStringLiteral("社外秘");
    EXPECT_EQ(reopenedBoxes, 2);
    EXPECT_TRUE(reopened->sheet(1).mergedRanges().contains(ParseRange(QStringLiteral("A2:T2"))));
    int names = 0, boxes = 0, pages = 0;
    for (const PdfWord& w : PdfWords(pdf)) {
        names += w.Text == QStringLiteral("株式会社サンプル運輸");
        boxes += w.Text == QStringLiteral("社外秘");
        pages = std::max(pages, w.Page);
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(names, 2);
    EXPECT_EQ(boxes, 2);
    for (int page = 1; page <= 2; ++page)
        EXPECT_FALSE(PixelsOf(RenderedPage(pdf, page), QColor(255, 0, 0)).isEmpty()) << "no red line on page " << page;
}

TEST_F(DailyReportTemplatesTest, EachDriversSheetTakesThatDriversRows)
{
    const std::unique_ptr<Workbook> book = BuildDailyReportTemplate(DailyReportStyle::Bike, kBikeReportDefinition);
    book->copySheet(1, 2);
    book->copySheet(1, 3);
    book->renameSheet(1, QStringLiteral("山田"));
    book->renameSheet(2, QStringLiteral("佐藤"));
    // The third keeps its copy's name, as after a refused rename: it names no driver.
    WriteBlock(*book, 0, {301, 7, QStringLiteral("山田"), 0, 50}, 2);
    WriteBlock(*book, 1, {302, 8, QStringLiteral("佐藤"), 0, 60}, 2);
    WriteBlock(*book, 2, {303, 8, QStringLiteral("佐藤"), 0, 70}, 2);
    book->sheet(QStringLiteral("Sheet3")).setValue(1, 1, QStringLiteral("3"));

    ListReport::ActivateSheet(*book, 1, true);
    EXPECT_EQ(SheetPainter(book->sheet(1)).pageCount(), 1);
    EXPECT_EQ(SheetPainter(book->sheet(2)).pageCount(), 2);
    EXPECT_EQ(SheetPainter(book->sheet(3)).pageCount(), 3);
    using namespace ReportPage;
    EXPECT_EQ(book->sheet(2).value(kPageRows + kItemRow + 5, kItemScoreColumn).toDouble(), 70.0);
    EXPECT_EQ(At(book->sheet(1), 0, kDriver.Row, kDriver.Column), QStringLiteral("山田"));
}

} // namespace
