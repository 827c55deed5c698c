// The idling list against a real database: the daily unit (trip lines, head and total lines,
// idling time and share, the end mark), the monthly unit (a line per driver, "T", "*"), both
// wave-index modes, the driver's own office, hour fields past 99, no waiting, unreadable times,
// the progress and the printed sheet. The saved workbook is read back with openpyxl.
#include "reports/IdlingList.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "fixtures/ResavedWorkbook.h"
#include "support/PrintedPage.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

using namespace mdlPrintIdlingList;

namespace {

// Text that is not valid ISO gives an invalid QDateTime and no failure here, so a mistyped literal
// would only show up later, in the database or the period.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Rows first..last of a sheet as openpyxl reads them: "A|B|…|H", numbers to four places.
QStringList OpenpyxlRows(const QString& path, const QString& sheet, int first, int last)
{
    // Reading the file with a separate library shows that it is valid outside the program too.
    // Trailing empty cells are cut, so a blank row becomes an empty string, and a row with just 0
    // in the second column becomes "|0".
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "wb=openpyxl.load_workbook(sys.argv[1])\n"
                            "ws=wb[sys.argv[2]]\n"
                            "def f(v):\n"
                            "  if v is None: return ''\n"
                            "  if isinstance(v,(int,float)): return '%g' % round(v,4)\n"
                            "  return str(v)\n"
                            "for r in range(int(sys.argv[3]),int(sys.argv[4])+1):\n"
                            "  print('|'.join(f(ws.cell(r,c).value) for c in range(1,9)).rstrip('|'))\n"),
             path, sheet, QString::number(first), QString::number(last)});
    p.waitForFinished(60000);
    // This is a non-fatal check, so after a failed script the function still returns what was
    // printed. The callers mostly read with value(), which gives an empty string past the end and
    // does not crash.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // The last print ends with a newline, which leaves one extra empty piece after the split. Just
    // that one is removed, since blank sheet rows at the end are part of the result.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

class IdlingListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // The program folder is where the report looks for its templates, so both are saved there
        // under their expected names before any run. Each test gets fresh copies, so a test may
        // alter them.
        SetProgramFolder(program_.path());
        RegisterIdlingListTemplates();
        QString error;
        ASSERT_TRUE(DailyTemplate()->save(program_.filePath(QStringLiteral("アイドリング集計表_日単位.xlsx")), &error))
            << error.toStdString();
        ASSERT_TRUE(MonthlyTemplate()->save(program_.filePath(QStringLiteral("アイドリング集計表_月単位.xlsx")), &error))
            << error.toStdString();
        // Ownership passes to the presenter setting on the next line. files_ is only a borrowed
        // pointer for looking at the results, and must not be used once another presenter has been
        // set.
        files_ = new FilePresenter(out_.path());
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files_));
        // The maximum keeps the last value sent, while the steps add up over all runs of a test.
        // The progress is therefore compared only in tests with a single run.
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maximum_ = v; });
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) { steps_ += v; });

        // The vehicle belongs to office 20: the list filters by the driver's own office.
        exec("INSERT INTO Trucks (ID, TruckNo, BelongID) VALUES (1, 1, 20)");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 10), (2, '二郎', 20), (3, '三郎', 10)");
        // Both ends belong to the period. Trip 206 starts at midnight on 6 April, one second after
        // the end, and must stay out.
        condition_.FromDate = At("2010-04-01T00:00:00");
        condition_.ToDate = At("2010-04-05T23:59:59");
    }
    // The presenter, the program folder and the connection are shared by the whole process. They
    // are reset here, while the temporary folders and the test database still exist.
    void TearDown() override
    {
        SetWorkbookPresenter(nullptr);
        SetProgramFolder(QString());
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    // Each position of loss and dist is one speed band, and the two arrays must match by position
    // because the wave index is summed loss over summed distance: 10 over 100 gives 0.1. The share
    // is a percentage, so 25 is listed as 0.25. The times are passed as text, so hours past 99 and
    // unreadable values can be stored.
    void trip(qint32 id, const char* start, int driver, double distance, const char* idling, const char* waiting,
              double share, std::array<double, 4> loss, std::array<double, 4> dist, int acc = 0, int dec = 0)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime, Distance, IdlingTime, Waiting, Idling, Acceleration,"
             " Deceleration, EnergyLoss20, EnergyLoss40, EnergyLoss60, EnergyLoss80, Dist20, Dist40, Dist60, Dist80)"
             " VALUES (?,1,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
             {id, At(start), distance, QString::fromLatin1(idling), QString::fromLatin1(waiting), share, acc, dec,
              loss[0], loss[1], loss[2], loss[3], dist[0], dist[1], dist[2], dist[3]});
        exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, driver});
    }
    // Driver 1: two trips summing to 1 h idling over 4 h waiting; driver 2: 30 h idling and no
    // waiting, no rated band; driver 3: 100 h idling, and a trip whose times cannot be read.
    void threeDrivers()
    {
        // Driver 1's index over both trips is (10 + 60) / (100 + 300) = 0.175, which differs from
        // the mean of 0.1 and 0.2, so the two wave modes can be told apart.
        trip(201, "2010-04-01T08:00:00", 1, 100, "00:10:00", "00:40:00", 25, {10, 0, 0, 0}, {100, 0, 0, 0}, 1, 2);
        // The stored share of 90 deliberately differs from 50 minutes over 200, which would be 25.
        // The trip line shows 0.9, so it takes the stored value, while the total line is worked
        // out from the times.
        trip(202, "2010-04-02T08:00:00", 1, 50, "00:50:00", "03:20:00", 90, {0, 60, 0, 0}, {0, 300, 0, 0});
        // The loss of -1 marks the band as not rated, so its distance of 10 must stay out of the
        // sums as well. The index is then 0.
        trip(203, "2010-04-03T08:00:00", 2, 10, "30:00:00", "00:00:00", 0, {-1, 0, 0, 0}, {10, 0, 0, 0});
        trip(204, "2010-04-04T08:00:00", 3, 20, "100:00:00", "200:00:00", 50, {0, 0, 5, 0}, {0, 0, 50, 0});
        trip(205, "2010-04-05T08:00:00", 3, 5, "abc", "abc", 0, {0, 0, 0, 0}, {0, 0, 0, 0});
        trip(206, "2010-04-06T00:00:00", 1, 99, "01:00:00", "01:00:00", 0, {1, 0, 0, 0}, {1, 0, 0, 0});   // after
    }
    // Returns the last workbook presented, which after a failed run can be the one of an earlier
    // run. A test that expects a failure has to compare the number of workbooks, not look for an
    // empty path.
    QString run()
    {
        PrintIdlingList(condition_, &max_, &step_);
        return files_->Workbooks.isEmpty() ? QString() : files_->Workbooks.back();
    }

    TestDb testDb_;
    QTemporaryDir program_, out_;
    FilePresenter* files_ = nullptr;
    ScopedDialogService dialogs_;
    BatchCondition condition_;
    clsAlarmLong max_, step_;
    qint32 maximum_ = 0, steps_ = 0;
};

} // namespace

TEST_F(IdlingListTest, DailyUnitListsTripsWithIdlingTimeAndShare)
{
    threeDrivers();
    // Kind 1 selects the daily unit. The tests that leave it untouched get the monthly one.
    condition_.RangeKind = 1;
    const QString path = run();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    // Five trips fall in the period, and the maximum is twice that. The steps reach it exactly, so
    // the head and total lines add none of their own.
    EXPECT_EQ(maximum_, 10);
    EXPECT_EQ(steps_, 10);

    // Index 0 is sheet row 1, so the list, which starts in row 11, begins at index 10. Fourteen
    // rows remain up to row 24: twelve filled ones and two blanks showing that nothing follows the
    // end mark.
    const QStringList rows = OpenpyxlRows(path, QStringLiteral("DataSheet"), 1, 24);
    EXPECT_EQ(rows.value(0), QString());   // the activation flag emptied
    EXPECT_EQ(rows.value(1), QStringLiteral("２０１０年　４月度"));
    EXPECT_EQ(rows.value(2), QStringLiteral("アイドリング集計表"));
    // A driver's block is a head line with the name and number of trips, one line per trip, and a
    // total line with an empty first cell. A head line with no name and a count of 0 ends the
    // list.
    const QStringList expected{
        QStringLiteral("一郎|2"),
        QStringLiteral("2010/04/01|100|1|2|0.1|00:10:00|0.25"),
        QStringLiteral("2010/04/02|50|0|0|0.2|00:50:00|0.9"),
        QStringLiteral("|150|1|2|0.175|01:00:00|0.25"),     // 1 h over 4 h, not the trips' shares
        QStringLiteral("二郎|1"),
        QStringLiteral("2010/04/03|10|0|0|0|30:00:00|0"),
        QStringLiteral("|10|0|0|0|30:00:00|0"),             // no waiting: 0, no error
        QStringLiteral("三郎|2"),
        QStringLiteral("2010/04/04|20|0|0|0.1|100:00:00|0.5"),
        QStringLiteral("2010/04/05|5|0|0|0|00:00:00|0"),   // unreadable times count as 0
        QStringLiteral("|25|0|0|0.1|100:00:00|0.5"),
        QStringLiteral("|0"),
        QString(), QString()};
    EXPECT_EQ(rows.mid(10), expected);

    // The printed list starts in row 4, at index 3, with the same lines as the data. Here the
    // count gets its unit and the total line its caption. Column H of the first trip row also
    // carries the note that row 2 shows.
    const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 1, 17);
    EXPECT_EQ(printed.value(0), QStringLiteral("２０１０年　４月度|アイドリング集計表"));
    EXPECT_EQ(printed.value(1), QStringLiteral("※合計波状指数：集計期間内での総合波状"));
    EXPECT_EQ(printed.value(3), QStringLiteral("一郎|2件"));
    EXPECT_EQ(printed.value(4), QStringLiteral("2010/04/01|100|1|2|0.1|00:10:00|0.25|※合計波状指数：集計期間内での総合波状"));
    EXPECT_EQ(printed.value(6), QStringLiteral("合計|150|1|2|0.175|01:00:00|0.25"));
    EXPECT_EQ(printed.value(13), QStringLiteral("合計|25|0|0|0.1|100:00:00|0.5"));
    EXPECT_EQ(printed.value(14), QString());   // the end mark is not printed
}

TEST_F(IdlingListTest, MonthlyUnitListsOneLinePerDriverAndTheTotal)
{
    // The range kind keeps its default of 0, which selects the monthly unit.
    threeDrivers();
    const QString path = run();
    ASSERT_FALSE(path.isEmpty()) << dialogs_->messages().join(u'\n').toStdString();
    // Five records read; the writer steps once per driver.
    EXPECT_EQ(maximum_, 10);
    // Five steps for reading and three for the drivers give 8, so in this unit the progress ends
    // short of its maximum of 10.
    EXPECT_EQ(steps_, 8);
    const QStringList rows = OpenpyxlRows(path, QStringLiteral("DataSheet"), 11, 16);
    // The total is worked out again from the sums, not from the drivers' lines. Idling is 1 + 30 +
    // 100 = 131 hours over 4 + 0 + 200 = 204 hours of waiting, or 0.6422. Driver 2's unrated 10 is
    // left out of the 450.
    const QStringList expected{
        QStringLiteral("一郎|150|1|2|0.175|01:00:00|0.25"),
        QStringLiteral("二郎|10|0|0|0|30:00:00|0"),
        QStringLiteral("三郎|25|0|0|0.1|100:00:00|0.5"),
        QStringLiteral("T|185|1|2|0.1667|131:00:00|0.6422"),   // 75 / 450; 471600 s / 734400 s
        QStringLiteral("*|0"),
        QString()};
    EXPECT_EQ(rows, expected);
    // Row 7, at index 6, is the total, with "T" replaced by its caption. The "*" line is not
    // printed, so row 8 is blank. The note sits in column H of row 3 here, two rows higher than in
    // the daily unit.
    const QStringList printed = OpenpyxlRows(path, QStringLiteral("PrintSheet"), 1, 8);
    EXPECT_EQ(printed.value(1), QStringLiteral("※合計波状指数：集計期間内での総合波状"));
    EXPECT_TRUE(printed.value(2).endsWith(QStringLiteral("|※合計波状指数：集計期間内での総合波状")));
    EXPECT_EQ(printed.value(3), expected[0]);
    EXPECT_EQ(printed.value(6), QStringLiteral("合計|185|1|2|0.1667|131:00:00|0.6422"));
    EXPECT_EQ(printed.value(7), QString());
}

TEST_F(IdlingListTest, MeanWaveIndexWeighsEachRatedDriverOnce)
{
    threeDrivers();
    // Wave kind 1 replaces the summed index with a mean. Row 14 is the "T" line in the monthly
    // unit, and its index becomes (0.175 + 0.1) / 2 = 0.1375, where the summed mode gives 0.1667.
    condition_.WaveKind = 1;
    QString error;
    auto book = Workbook::open(run(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    // Driver 1's two trips count once; driver 2 has no valid band.
    EXPECT_NEAR(book->sheet(QStringLiteral("DataSheet")).value(14, 5).toDouble(), (0.175 + 0.1) / 2, 1e-6);
    EXPECT_EQ(book->sheet(QStringLiteral("PrintSheet")).value(3, 8).toString(),
              QStringLiteral("※合計波状指数：各運行を元にした平均波状"));

    condition_.RangeKind = 1;
    book = Workbook::open(run(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    // In the daily unit row 14 is driver 1's total line: the mean of 0.1 and 0.2, where the summed
    // mode gives 0.175.
    EXPECT_NEAR(book->sheet(QStringLiteral("DataSheet")).value(14, 5).toDouble(), 0.15, 1e-6);   // trips' mean
    EXPECT_EQ(book->sheet(QStringLiteral("PrintSheet")).value(5, 8).toString(),
              QStringLiteral("※合計波状指数：各運行を元にした平均波状"));
}

TEST_F(IdlingListTest, OfficeAndDriverFiltersAreTheDriversOwn)
{
    threeDrivers();
    // The only vehicle belongs to office 20. A filter on the vehicle's office would therefore find
    // no trips at all here, while drivers 1 and 3 belong to office 10 themselves.
    condition_.BelongID = 10;
    QString error;
    auto book = Workbook::open(run(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    // The sheet belongs to the workbook held in book, so this pointer has to be taken again once
    // book is replaced by the next run's result.
    const Worksheet* data = &book->sheet(QStringLiteral("DataSheet"));
    EXPECT_EQ(data->value(11, 1).toString(), QStringLiteral("一郎"));
    EXPECT_EQ(data->value(12, 1).toString(), QStringLiteral("三郎"));
    EXPECT_EQ(data->value(13, 1).toString(), QStringLiteral("T"));

    // Office 0 means no office filter. It is reset so that the driver filter is tested alone,
    // since driver 2 belongs to office 20 and would be excluded by office 10.
    condition_.BelongID = 0;
    condition_.DriverID = 2;
    book = Workbook::open(run(), &error);
    ASSERT_TRUE(book) << error.toStdString();
    data = &book->sheet(QStringLiteral("DataSheet"));
    EXPECT_EQ(data->value(11, 1).toString(), QStringLiteral("二郎"));
    EXPECT_EQ(data->value(12, 1).toString(), QStringLiteral("T"));
    // The end mark directly after the total shows that no other driver's line was written.
    EXPECT_EQ(data->value(13, 1).toString(), QStringLiteral("*"));
}

TEST_F(IdlingListTest, NoTripsOrAFailingQueryShowTheMessageAndNoWorkbook)
{
    // The only trip starts one second after the period, so the query succeeds but finds nothing.
    trip(206, "2010-04-06T00:00:00", 1, 99, "01:00:00", "01:00:00", 0, {1, 0, 0, 0}, {1, 0, 0, 0});
    for (int kind : {0, 1}) {
        condition_.RangeKind = kind;
        run();
    }
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    // Each of the two units shows exactly one dialog. The count is asserted first because the loop
    // below would pass without checking anything if there were none.
    ASSERT_EQ(dialogs_->entries.size(), 2);
    for (const auto& e : dialogs_->entries) {
        EXPECT_EQ(e.title, QStringLiteral("No Data"));
        EXPECT_EQ(e.icon, DialogIcon::Information);
        EXPECT_EQ(e.text, QStringLiteral("運行データがありません。"));
    }

    // Without this table the query itself fails, which is a different case from an empty result
    // and has its own message.
    exec("DROP TABLE DriversOfOp");
    // Two rows are put in beforehand, so the check for an empty vector shows that a failed read
    // discards what the caller passed in.
    std::vector<IdlingListRow> rows(2);
    EXPECT_FALSE(ReadGeneralByDriver(GetIdlingListSql(condition_), rows, &max_, &step_));
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(dialogs_->messages().back().startsWith(QStringLiteral("ReadGeneral でエラーが発生しました\n")));
}

// Both templates saved again by another spreadsheet program (which drops their definition) print
// the lines the program's own files print; without its printed sheet a template is refused by
// name.
TEST_F(IdlingListTest, ResavedTemplatesPrintTheSameLinesOrSayWhatIsMissing)
{
    threeDrivers();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        condition_.RangeKind = kind;
        const QString file = program_.filePath(kind == 0 ? QStringLiteral("アイドリング集計表_月単位.xlsx")
                                                         : QStringLiteral("アイドリング集計表_日単位.xlsx"));
        const QString own = run();
        ASSERT_FALSE(own.isEmpty());
        const QStringList printed = OpenpyxlRows(own, QStringLiteral("PrintSheet"), 1, 16);
        // Guards against comparing two blank sheets. In both units row 7 holds a total line, so it
        // is filled when the list was really printed.
        ASSERT_NE(printed.value(6), QString());
        QString error;
        // The list names the sheets to remove. It is empty here, so the template is just saved
        // again with its sheets kept.
        ASSERT_TRUE(ResaveWithOpenpyxl(file, {}, &error)) << error.toStdString();
        const QString resaved = run();
        // A failed run would return the earlier path again, so a different path shows that a new
        // workbook was made from the resaved template.
        ASSERT_NE(resaved, own) << dialogs_->messages().join(u'\n').toStdString();
        EXPECT_EQ(OpenpyxlRows(resaved, QStringLiteral("PrintSheet"), 1, 16), printed);

        // The number is remembered because run() still returns the resaved workbook's path after
        // the refusal. Only an unchanged count shows that nothing was presented.
        const qsizetype shown = files_->Workbooks.size();
        ASSERT_TRUE(ResaveWithOpenpyxl(file, {QStringLiteral("PrintSheet")}, &error)) << error.toStdString();
        run();
        EXPECT_EQ(files_->Workbooks.size(), shown);
        ASSERT_FALSE(dialogs_->messages().isEmpty());
        // The message names the template by its file name without the extension, so the expected
        // text is built from the file of the unit being tested.
        EXPECT_TRUE(dialogs_->messages().back().endsWith(
            QStringLiteral("」は%1のテンプレートではありません。テンプレートの定義も、シート「PrintSheet」もありません。")
                .arg(QFileInfo(file).completeBaseName())))
            << dialogs_->messages().back().toStdString();
    }
    // One refusal for each unit. The runs with complete templates, the program's own and the
    // resaved ones, added no message.
    EXPECT_EQ(dialogs_->messages().size(), 2);
}

TEST(IdlingListRules, TemplatesAreRegisteredUnderTheirListNames)
{
    RegisterIdlingListTemplates();
    for (const char* name : {"アイドリング集計表_日単位", "アイドリング集計表_月単位"}) {
        const QString file = QString::fromUtf8(name);
        // The same template is built whether the requested name ends in .xlsx or .xls, and its
        // definition is the name without the extension.
        EXPECT_TRUE(BuildReportTemplate(file + QStringLiteral(".xlsx")));
        const auto book = BuildReportTemplate(file + QStringLiteral(".xls"));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->definition(), file);
        EXPECT_TRUE(ListReport::FindTemplate(file));
        // The count is asserted before the sheets are read by position. Positions start at 1, with
        // the printed sheet ahead of the data.
        ASSERT_EQ(book->count(), 2);
        EXPECT_EQ(book->sheet(1).name(), QStringLiteral("PrintSheet"));
        EXPECT_EQ(book->sheet(2).name(), QStringLiteral("DataSheet"));
    }
}

// The printed list shows its month heading whole, on one line and as text; December's is the
// widest.
TEST_F(IdlingListTest, PrintedMonthHeadingIsWholeOnOneLine)
{
    // A trip inside the period is needed because a run without data shows a message and makes no
    // workbook, which would leave nothing to measure.
    trip(301, "2026-12-10T08:00:00", 1, 100, "00:10:00", "00:40:00", 25, {10, 0, 0, 0}, {100, 0, 0, 0});
    condition_.FromDate = At("2026-12-01T00:00:00");
    condition_.ToDate = At("2026-12-31T23:59:59");
    for (int kind : {0, 1}) {
        // A new presenter for each unit keeps the counts below at one. The point (1, 1) picks the
        // heading cell A1 for measuring. Ownership moves on the next line, so measured is only
        // valid until the presenter is replaced.
        auto* measured = new MeasuringPresenter(out_.path(), {QPoint(1, 1)});
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(measured));
        condition_.RangeKind = kind;
        // Called directly and not through run(), which would look for the result in files_, the
        // presenter that has just been replaced.
        PrintIdlingList(condition_, &max_, &step_);
        // These checks are fatal because the lines below read the first entry of each list.
        ASSERT_EQ(measured->Pdfs.size(), 1) << kind << dialogs_->messages().join(u'\n').toStdString();
        ASSERT_EQ(measured->Texts.size(), 1);
        EXPECT_TRUE(WholeOnOneLine(measured->Texts[0])) << kind;
        // The ideographic blank reads back as a gap between words.
        const QString text = PdfText(measured->Pdfs[0]);
        // The pattern accepts one or more blanks of any kind between year and month, but wants
        // both full-width digits of the month, so a heading cut short does not match.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("２０２６年\\s+１２月度")))) << kind << " in:\n" << text.toStdString();
    }
}
