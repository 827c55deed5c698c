// The daily report run: the template choice and its markers, the report kind, the failures
// that stop a run, and whole runs to the preview and to the printer; at the end trips
// registered by the real import server from generated cards and logger data, through the
// program's templates, to a workbook read by openpyxl and a PDF of one page per report row.
#include "reports/daily/DailyReportRun.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WorkbookPresenter.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/ResavedWorkbook.h"
#include "fixtures/StoredTrip.h"
#include "reports/ListReports.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/IdealReportTemplate.h"
#include "reports/daily/ReportGraphFrame.h"
#include "reports/daily/ReportGraphOutput.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/PrintedPage.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

// The first two arguments of SaveIniSetting for the settings that name the report template.
const QString kRept = QStringLiteral("rgReptName");
const QString kUser = QStringLiteral("UserSection");

// The run's settings and switches, restored after each test.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Settings, program folder, common data and output all lie below the temporary folder, so
        // a run touches nothing of the user's. The variable has to be set before
        // InitSettingsLocation is called.
        qputenv("ZZ_SETTINGS_DIR", dir_.filePath(QStringLiteral("settings")).toUtf8());
        QDir().mkpath(dir_.filePath(QStringLiteral("settings")));
        // Cleared here and again in TearDown, so that no test goes on with a location inside
        // another test's deleted folder.
        TheConfig().SettingsLocation = {};
        ASSERT_TRUE(InitSettingsLocation());
        QDir().mkpath(program());
        QDir().mkpath(common());
        QDir().mkpath(out());
        SetProgramFolder(program());
        SetCommonAppDataFolder(common());
        savedRun_ = TheReportRun();
        // Every test starts from the defaults; the state found on entry is kept first and put back
        // in TearDown.
        TheReportRun() = ReportRunState{};
        GlobalConfig& c = TheConfig();
        // The values are taken by position, so their order must match the fields of saved_ below.
        saved_ = {c.BikeBands, c.BBMode, c.UseTemporarilyStop, c.SpeedBandLimits, c.FeatureFlags.HasSupplyFuel};
        c.BikeBands = false;
        c.BBMode = 0;
        c.UseTemporarilyStop = false;
        c.FeatureFlags.HasSupplyFuel = false;
        // BuildReportTemplate, which writeTemplate uses, works from registered definitions. The
        // tests that need the ideal-speed or list templates register those themselves.
        RegisterDailyReportTemplates();
        files_ = new FilePresenter(out());
        // The presenter now belongs to the program. files_ only points at it and is valid until
        // the next SetWorkbookPresenter, which is why a test that replaces the presenter also sets
        // files_ to null.
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files_));
    }
    void TearDown() override
    {
        SetWorkbookPresenter(nullptr);
        TheReportRun() = savedRun_;
        GlobalConfig& c = TheConfig();
        c.BikeBands = saved_.bikeBands;
        c.BBMode = saved_.bbMode;
        c.UseTemporarilyStop = saved_.stop;
        c.SpeedBandLimits = saved_.limits;
        c.FeatureFlags.HasSupplyFuel = saved_.supplyFuel;
        // The printer is shared by the whole process; a file name left in it would send later
        // print jobs to a path in a deleted folder.
        CurrentPrinter().setOutputFileName(QString());
        SetCommonAppDataFolder(QString());
        SetProgramFolder(QString());
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }

    QString program() const { return dir_.filePath(QStringLiteral("program")); }
    QString common() const { return dir_.filePath(QStringLiteral("common")); }
    QString out() const { return dir_.filePath(QStringLiteral("out")); }
    QString programFile(const QString& name) const { return QDir(program()).filePath(name); }
    // The program folder's ".xlsx" of a template definition (as the build writes it).
    void writeTemplate(const QString& xlsName, const QString& saveAs = {})
    {
        // Null for a name without a definition. The ASSERT ends only this helper and not the
        // calling test, although it still marks the test as failed.
        const std::unique_ptr<Workbook> book = BuildReportTemplate(xlsName);
        ASSERT_TRUE(book) << xlsName.toStdString();
        QString error;
        // Without saveAs the name only gains an x: 日報_GPS.xls is written as 日報_GPS.xlsx.
        const QString name = saveAs.isEmpty() ? xlsName + QLatin1Char('x') : saveAs;
        ASSERT_TRUE(book->save(programFile(name), &error)) << error.toStdString();
    }
    QStringList graphFiles() const
    {
        // QDir matches name filters without regard to case by default, so a file ending in ".BMP"
        // is found as well.
        return QDir(GetReportGraphFolder()).entryList({QStringLiteral("*.bmp")}, QDir::Files);
    }

    QTemporaryDir dir_;
    ReportRunState savedRun_;
    struct {
        bool bikeBands;
        qint16 bbMode;
        bool stop;
        std::array<qint16, 5> limits;
        bool supplyFuel;
    } saved_{};
    FilePresenter* files_ = nullptr;
};

TEST_F(RunTest, TemplateChoiceFollowsTheMotorcycleModeAndRecognisesTheCoachByItsExactName)
{
    const QString gps = programFile(QStringLiteral("日報_GPS.xls"));
    const QString bike = programFile(QStringLiteral("日報_GPS_BusinessBike.xls"));
    const QString mine = programFile(QStringLiteral("自社.xls"));
    // reptName and reptNameBB are the general and the motorcycle setting, where an empty string
    // means that nothing was chosen. With bbMode 1 the general setting still wins when it is
    // filled; only bbMode 2 together with bike bands turns to the motorcycle setting.
    struct Case { qint16 bbMode; bool bikeBands; QString reptName, reptNameBB, want; };
    const Case cases[] = {
        {0, false, {}, {}, gps},
        {0, true, mine, {}, mine},
        {1, false, {}, {}, bike},
        {1, false, mine, {}, mine},
        {2, false, mine, {}, mine},
        // Both kinds with bike bands: the motorcycle setting, defaulting to the program folder's
        // bike template even when the other setting names another.
        {2, true, mine, {}, bike},
        {2, true, mine, gps, gps},
    };
    for (const Case& c : cases) {
        TheConfig().BBMode = c.bbMode;
        TheConfig().BikeBands = c.bikeBands;
        // Both settings are written in each case, the empty ones too, so that no value from the
        // case before remains.
        SaveIniSetting(kRept, kUser, QStringLiteral("MirelkaReptName"), c.reptName);
        SaveIniSetting(kRept, kUser, QStringLiteral("MirelkaReptNameBB"), c.reptNameBB);
        EXPECT_EQ(ChooseDailyReportTemplate(), c.want) << c.bbMode << c.bikeBands;
        // The choice also sets the marker flag as a first guess from the bike bands.
        // CheckBikeMarker corrects it later from the workbook itself.
        EXPECT_EQ(TheReportRun().BikeSheetMarker, c.bikeBands);
    }

    // The ".xls" names find the ".xlsx" the build writes; only the exact coach name counts.
    writeTemplate(QStringLiteral("RUZORED UZAVO.xls"));
    // The same coach template under two other names: the refusal to treat these as the coach
    // report can then come only from the name and not from the content.
    writeTemplate(QStringLiteral("RUZORED UZAVO.xls"), QStringLiteral("ruzored uzavo.xlsx"));
    writeTemplate(QStringLiteral("RUZORED UZAVO.xls"), QStringLiteral("コーチ.xlsx"));
    ScopedDialogService dialogs;
    const std::pair<const char*, bool> coach[] = {
        {"RUZORED UZAVO.xls", true}, {"ruzored uzavo.xlsx", false}, {"コーチ.xlsx", false}};
    for (const auto& [name, want] : coach) {
        // Set to the opposite of the expected value, so the check passes only if the call writes
        // the flag in both directions.
        TheReportRun().DrivingCoachTemplate = !want;
        EXPECT_TRUE(AcceptDailyReportTemplate(programFile(QString::fromUtf8(name))));
        EXPECT_EQ(TheReportRun().DrivingCoachTemplate, want) << name;
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // A missing template, or a folder in its place.
    for (const QString& path : {gps, program(), QString()}) {
        // 日報_GPS was never written in this test, program() is a folder and the last path is empty.
        // All three must give the same warning, and none may count as a template.
        EXPECT_FALSE(AcceptDailyReportTemplate(path));
        ASSERT_FALSE(dialogs->entries.isEmpty());
        EXPECT_EQ(dialogs->entries.back().title, QStringLiteral("設定確認"));
        EXPECT_EQ(dialogs->entries.back().icon, DialogIcon::Warning);
        EXPECT_EQ(dialogs->entries.back().text,
                  QStringLiteral("日報テンプレートが選択されていません。\n「日報設定」でテンプレートを選択してください。"));
    }
}

TEST_F(RunTest, MarkersAndTheReportKind)
{
    TheConfig().SpeedBandLimits = {20, 30, 40, 50, 60};
    // CheckBikeMarker empties the marker cell and writes labels, so each part of the test needs a
    // newly built book.
    const auto bikeBook = [] { return BuildReportTemplate(QStringLiteral("日報_GPS_BusinessBike.xls")); };

    // Bike bands off: the marker stays in its cell and nothing is written.
    std::unique_ptr<Workbook> book = bikeBook();
    ASSERT_TRUE(book);
    const QVariant before = book->sheet(1).value(QStringLiteral("B15"));
    // Set beforehand to show that the check clears the flag when it does not apply, instead of
    // leaving it alone.
    TheReportRun().BikeSheetMarker = true;
    CheckBikeMarker(*book);
    EXPECT_FALSE(TheReportRun().BikeSheetMarker);
    EXPECT_EQ(book->sheet(2).value(1, 2).toString(), QStringLiteral("P"));
    EXPECT_EQ(book->sheet(1).value(QStringLiteral("B15")), before);

    TheConfig().BikeBands = true;
    CheckBikeMarker(*book);
    EXPECT_TRUE(TheReportRun().BikeSheetMarker);
    EXPECT_TRUE(book->sheet(2).value(1, 2).toString().isEmpty());
    // The labels come from the limits set above: 20 closes the first band, and 50 both closes the
    // fourth and opens the fifth. The fifth limit, 60, shows up in none of these cells.
    const std::pair<const char*, const char*> labels[] = {
        {"B15", "～20Km/h"}, {"B18", "～50Km/h"}, {"B19", "50Km/h～"}, {"O9", "～30Km/h"}, {"O11", "～50Km/h"},
        {"O12", "50Km/h～"}, {"M16", "～20Km/h"}, {"M19", "～50Km/h"}, {"M20", "50Km/h～"}};
    for (const auto& [cell, text] : labels)
        EXPECT_EQ(book->sheet(1).value(QString::fromLatin1(cell)).toString(), QString::fromUtf8(text)) << cell;

    // "p" is not the marker.
    book = bikeBook();
    // The flag is still true from the check before, so a marker in the wrong case must clear it,
    // and the cell must keep its text.
    book->sheet(2).setValue(1, 2, QStringLiteral("p"));
    CheckBikeMarker(*book);
    EXPECT_FALSE(TheReportRun().BikeSheetMarker);
    EXPECT_EQ(book->sheet(2).value(1, 2).toString(), QStringLiteral("p"));

    // The temporary-stop marker only with temporary-stop checking.
    book = BuildReportTemplate(QStringLiteral("日報_GPS.xls"));
    ASSERT_TRUE(book);
    // The same rule as for the bike marker, one cell to the right: the flag and the emptying of
    // the cell go together, and with the feature off neither happens.
    TheReportRun().StopSheetMarker = true;
    CheckStopMarker(*book);
    EXPECT_FALSE(TheReportRun().StopSheetMarker);
    EXPECT_EQ(book->sheet(2).value(1, 3).toString(), QStringLiteral("T"));
    TheConfig().UseTemporarilyStop = true;
    CheckStopMarker(*book);
    EXPECT_TRUE(TheReportRun().StopSheetMarker);
    EXPECT_TRUE(book->sheet(2).value(1, 3).toString().isEmpty());

    // Sheet 2 A1: 2 is the supply-fuel form of kind 0, where the table exists.
    struct Case { QVariant a1; bool hasSupplyFuel; qint32 kind; bool supplyFuel; };
    const Case cases[] = {
        {QStringLiteral("2"), true, 0, true}, {QStringLiteral("2"), false, 0, false},
        {QStringLiteral("2.5"), true, 0, true}, {QStringLiteral("abc"), true, 0, false},
        {1, true, 1, false}, {QVariant(), true, 0, false},
    };
    for (const Case& c : cases) {
        TheConfig().FeatureFlags.HasSupplyFuel = c.hasSupplyFuel;
        book->sheet(2).setValue(1, 1, c.a1);
        // Preset to the wrong value, so that a call which forgets to write the flag fails in every
        // row of the table.
        TheReportRun().SupplyFuelReport = !c.supplyFuel;
        EXPECT_EQ(ApplyReportKind(book->sheet(2)), c.kind) << c.a1.toString().toStdString();
        EXPECT_EQ(TheReportRun().SupplyFuelReport, c.supplyFuel) << c.a1.toString().toStdString();
    }
}

TEST_F(RunTest, WithoutATemplateOnlyTheSettingsMessage)
{
    ScopedDialogService dialogs;
    QStringList status;
    QImage surface;
    // No database is open and no template was written in this test. The template is checked first,
    // so the run ends before it gets to the trip list or shows any progress.
    PrintDailyReport(surface, [&](const QString& t) { status << t; }, QStringLiteral("1"));
    EXPECT_EQ(dialogs->messages(),
              QStringList{QStringLiteral("日報テンプレートが選択されていません。\n「日報設定」でテンプレートを選択してください。")});
    EXPECT_TRUE(status.isEmpty());
    EXPECT_TRUE(files_->Workbooks.isEmpty());
}

// The template the settings name is read as the file it is: the ideal-speed report's template
// copied over "日報_GPS.xlsx", or a list's template saved there by a spreadsheet program, is
// refused naming the file read and the report it belongs to; nothing is shown.
TEST_F(RunTest, TemplateOfAnotherReportIsRefusedNamingTheFileAndItsReport)
{
    // RunTest registers only the daily templates; the other definitions must be known both for
    // building the files here and for naming the report they belong to.
    RegisterIdealReportTemplate();
    RegisterListReportTemplates();
    const struct {
        const char* definition;
        bool resaved;
        const char* belongsTo;
    } cases[] = {
        {"日報_GPS_IDEAL.xls", false, "日報_GPS_IDEAL"},
        {"日報_GPS_IDEAL.xls", true, "日報_GPS_IDEAL"},
        {"乗務員別運行一覧表.xls", true, "乗務員別運行一覧表"},
    };
    for (const auto& c : cases) {
        // No template is named in the settings, so the run falls back to 日報_GPS.xls in the program
        // folder and finds this file there.
        writeTemplate(QString::fromUtf8(c.definition), QStringLiteral("日報_GPS.xlsx"));
        QString error;
        if (c.resaved) {
            // openpyxl writes the whole file anew. The template must still be recognised
            // afterwards, so whatever identifies it has to survive saving by another program.
            ASSERT_TRUE(ResaveWithOpenpyxl(programFile(QStringLiteral("日報_GPS.xlsx")), {}, &error)) << error.toStdString();
        }
        ScopedDialogService dialogs;
        QImage surface;
        // An empty status function is allowed; progress is then simply not reported.
        PrintDailyReport(surface, {}, QStringLiteral("1"));
        EXPECT_EQ(dialogs->messages(),
                  QStringList{QStringLiteral("Excel出力時にエラーが発生しました。\n「日報_GPS.xlsx」は%1のテンプレートで、"
                                             "日報のテンプレートではありません。")
                                  .arg(QString::fromUtf8(c.belongsTo))})
            << c.definition << (c.resaved ? " resaved" : "");
        EXPECT_TRUE(files_->Workbooks.isEmpty());
    }
}

// The coach report is the template named "RUZORED UZAVO": the truck or bike report's template
// copied over it (saved again by another spreadsheet program or not), or the coach template in
// the truck report's place, would print one report's values and graphs under the other's
// titles; each is refused naming the file read and both reports, and nothing is shown.
TEST_F(RunTest, AnotherDailyKindInTheTemplatesPlaceIsRefusedNamingBothReports)
{
    // %1 takes the name of the report the copied file really belongs to, while the file name and
    // the expected report stay the same.
    const QString coachFile = QStringLiteral("「RUZORED UZAVO.xlsx」は%1のテンプレートで、RUZORED UZAVOのテンプレートではありません。");
    const struct {
        const char* definition;
        const char* saveAs;
        bool resaved;
        QString message;
    } cases[] = {
        {"日報_GPS.xls", "RUZORED UZAVO.xlsx", false, coachFile.arg(QStringLiteral("日報_GPS"))},
        {"日報_GPS.xls", "RUZORED UZAVO.xlsx", true, coachFile.arg(QStringLiteral("日報_GPS"))},
        {"日報_GPS_BusinessBike.xls", "RUZORED UZAVO.xlsx", true, coachFile.arg(QStringLiteral("日報_GPS_BusinessBike"))},
        {"RUZORED UZAVO.xls", "日報_GPS.xlsx", false,
         QStringLiteral("「日報_GPS.xlsx」はRUZORED UZAVOのテンプレートで、日報のテンプレートではありません。"
                        "RUZORED UZAVOのテンプレートは「RUZORED UZAVO.xls」の名前でだけ使えます。")},
    };
    // The coach template under the truck report's name gets a longer message than the others,
    // since it also tells the user the one name under which that template works.
    for (const auto& c : cases) {
        const QString saveAs = QString::fromUtf8(c.saveAs);
        writeTemplate(QString::fromUtf8(c.definition), saveAs);
        QString error;
        if (c.resaved) {
            ASSERT_TRUE(ResaveWithOpenpyxl(programFile(saveAs), {}, &error)) << error.toStdString();
        }
        // Dropping the last letter turns ".xlsx" into the ".xls" name that the settings hold. The
        // message nevertheless names the ".xlsx" file that was read.
        SaveIniSetting(kRept, kUser, QStringLiteral("MirelkaReptName"), programFile(saveAs.chopped(1)));
        ScopedDialogService dialogs;
        QImage surface;
        PrintDailyReport(surface, {}, QStringLiteral("1"));
        EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Excel出力時にエラーが発生しました。\n") + c.message})
            << c.definition << " as " << c.saveAs << (c.resaved ? " resaved" : "");
        EXPECT_TRUE(files_->Workbooks.isEmpty());
        // Removed so that the next case cannot find a template left by this one.
        QFile::remove(programFile(saveAs));
    }
}

// Runs on stored trips in the real database.
class RunDbTest : public RunTest {
protected:
    void SetUp() override
    {
        // The base comes first because writeTemplate needs its folders and its registered
        // templates.
        RunTest::SetUp();
        ZZ_REQUIRE_TEST_DB(tdb_);
        // PrintDailyReport takes no connection as an argument, so the shared one is opened on the
        // test database.
        ASSERT_TRUE(TheDb().open(tdb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        QString error;
        ASSERT_TRUE(WriteStoredDriver(TheDb(), 201, QStringLiteral("運転 一郎"), 1, QStringLiteral("本社"), &error) &&
                    WriteStoredDriver(TheDb(), 202, QStringLiteral("運転 二郎"), 1, QStringLiteral("本社"), &error))
            << error.toStdString();
        writeTemplate(QStringLiteral("日報_GPS.xls"));
        writeTemplate(QStringLiteral("RUZORED UZAVO.xls"));
    }
    void TearDown() override
    {
        // Closed while tdb_ still exists: members are destroyed only after TearDown, and the
        // shared connection would otherwise stay open on a database that is gone.
        TheDb().close();
        RunTest::TearDown();
    }
    // A trip of `minutes` minutes at a steady speed from start.
    qint32 storeTrip(const QDateTime& start, int minutes, std::vector<qint32> drivers)
    {
        StoredTrip t;
        t.DataKind = 100;
        t.StartTime = start;
        // The end is the second of the last sample: 30 minutes from 09:00 end at 09:29:59 and hold
        // 1800 samples.
        t.EndTime = start.addSecs(minutes * 60 - 1);
        // At 60 km/h a minute is one kilometre, so the distance in km equals the minutes; the
        // slower first minute is not taken into account.
        t.Distance = float(minutes);
        t.DriverIDs = std::move(drivers);
        t.General.insert(QStringLiteral("MaxSpeed"), 62);
        StoredTripPage p;
        p.Start = start;
        p.End = t.EndTime;
        p.Speed.assign(std::size_t(minutes) * 60, 60);
        // The first minute climbs from 0 to 59 km/h by one each second, so the graph has a slope
        // and not only a flat line. It writes 60 samples unchecked, which is why minutes must be
        // at least 1.
        for (std::size_t i = 0; i < 60; ++i)
            p.Speed[i] = quint8(i);
        p.Direction.assign(p.Speed.size(), 900);
        t.Pages = {p};
        QString error;
        const qint32 id = WriteStoredTrip(TheDb(), t, &error);
        // An EXPECT, since the function has to return a value; after a failure the test goes on
        // with the bad ID.
        EXPECT_GT(id, 0) << error.toStdString();
        return id;
    }
    void placeOldGraph()
    {
        // The folder may not exist yet when no run has drawn a graph.
        QDir().mkpath(GetReportGraphFolder());
        // An empty file in the place of a graph left by an earlier run. Its number fits none of
        // the rows printed here, so it disappears only if the whole folder is cleaned and not just
        // the run's own graphs.
        QFile f(GetReportGraphFolder() + QStringLiteral("/Speed9_1.BMP"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TestDb tdb_;
};

TEST_F(RunDbTest, AFailedLoadShowsNothingAndDeletesTheGraphs)
{
    // A valid trip is stored so that the refusal is due to the list and not to an empty database.
    storeTrip(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 10, {201});
    ScopedDialogService dialogs;
    for (const char* list : {"abc", "", "1,,x"}) {
        // A failed ASSERT in the helper would only leave the helper; this macro makes it end the
        // test too. The file is placed again for each list, because each run has to delete it.
        ASSERT_NO_FATAL_FAILURE(placeOldGraph());
        QImage surface;
        PrintDailyReport(surface, {}, QString::fromUtf8(list));
        EXPECT_EQ(dialogs->messages().value(0), QStringLiteral("指定された日報IDが不正です。")) << list;
        EXPECT_EQ(dialogs->entries.size(), 1) << list;
        EXPECT_TRUE(files_->Workbooks.isEmpty());
        EXPECT_TRUE(graphFiles().isEmpty()) << list;
        // One dialog service serves all three lists, so its entries are emptied for the count of
        // one to hold each time.
        dialogs->entries.clear();
    }
}

TEST_F(RunDbTest, PreviewGetsOneWorkbookOfAllRowsAndTheGraphsAreGone)
{
    // Trip a has two drivers and trip b one, which makes three report rows out of two trips.
    const qint32 a = storeTrip(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 30, {201, 202});
    const qint32 b = storeTrip(QDateTime(QDate(2026, 3, 3), QTime(13, 30)), 20, {201});
    ScopedDialogService dialogs;
    QStringList status;
    QImage surface;
    PrintDailyReport(surface, [&](const QString& t) { status << t; }, QStringLiteral("%1,%2").arg(a).arg(b));
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    ASSERT_EQ(files_->Workbooks.size(), 1);
    EXPECT_EQ(files_->SheetNames.value(0), QStringList{QStringLiteral("Sheet1")});
    // Only the end of the list is compared; the messages before these five come from loading the
    // data.
    EXPECT_EQ(status.mid(status.size() - 5),
              (QStringList{"運転日報出力中.", "運転日報出力中..", "運転日報出力中...", "運転日報出力中....",
                           "運転日報出力中....."}));
    EXPECT_TRUE(graphFiles().isEmpty());

    QString error;
    // The file is opened again from disk, so the checks see what was saved and not the workbook in
    // memory.
    const std::unique_ptr<Workbook> book = Workbook::open(files_->Workbooks[0], &error);
    ASSERT_TRUE(book) << error.toStdString();
    const Worksheet& sheet3 = book->sheet(QStringLiteral("Sheet3"));
    // Rows: driver 201 with both trips, then driver 202; a graph row per block.
    EXPECT_EQ(sheet3.value(1, 1).toString(), QStringLiteral("3"));
    const QString folder = GetReportGraphFolder();
    // Each report row has a block of ten sheet rows, so blocks start at rows 1, 11 and 21. Column
    // 6 holds the start of the path of that row's graph files. The paths stay in the sheet
    // although the files themselves are deleted after the run.
    EXPECT_EQ(sheet3.value(1, 6).toString(), folder + QStringLiteral("/Speed1_"));
    EXPECT_EQ(sheet3.value(11, 6).toString(), folder + QStringLiteral("/Speed2_"));
    EXPECT_EQ(sheet3.value(21, 6).toString(), folder + QStringLiteral("/Speed3_"));
    EXPECT_EQ(sheet3.value(21, 5).toInt(), 1);   // 09:00 to 09:29:59: one page hour
    EXPECT_EQ(sheet3.value(11, 5).toInt(), 1);
}

// The main window's status bar shows the run's progress while it runs and none of it once the
// report is done or its template refused: 「運転日報出力中.....」 would read as a report still
// being made.
TEST_F(RunDbTest, MainWindowsStatusBarIsClearedWhenTheReportIsDoneOrRefused)
{
    const qint32 a = storeTrip(QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 30, {201});
    const auto print = InstallDailyReportRun();
    QMainWindow window;
    QStringList shown;
    // The messages are collected as they change, because the run ends with an empty bar and its
    // final state alone could not show that progress ever appeared.
    QObject::connect(window.statusBar(), &QStatusBar::messageChanged, [&](const QString& text) { shown << text; });
    ScopedDialogService dialogs;
    print(&window, QString::number(a));
    ASSERT_EQ(files_->Workbooks.size(), 1) << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("運転日報出力中.....")));
    EXPECT_EQ(window.statusBar()->currentMessage(), QString());

    RegisterIdealReportTemplate();
    // Takes the place of the good template from SetUp, so the second run of the same trip is
    // refused.
    writeTemplate(QStringLiteral("日報_GPS_IDEAL.xls"), QStringLiteral("日報_GPS.xlsx"));
    // The refused run is given an old message to clear: it ends before showing any progress of its
    // own, so an empty bar would otherwise prove nothing.
    window.statusBar()->showMessage(QStringLiteral("運転日報出力中....."));
    print(&window, QString::number(a));
    EXPECT_EQ(dialogs->messages().size(), 1);
    // Still the one workbook of the first run.
    EXPECT_EQ(files_->Workbooks.size(), 1);
    EXPECT_EQ(window.statusBar()->currentMessage(), QString());
}

TEST_F(RunDbTest, ExcelPreviewZeroPrintsOnceAndTheCoachTemplateWritesMinutes)
{
    const qint32 a = storeTrip(QDateTime(QDate(2026, 3, 2), QTime(10, 3, 20)), 42, {201});
    // Text that is no number counts as 0, and 0 means printing directly without a preview.
    SaveIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("ExcelPreview"), QStringLiteral("abc"));
    SaveIniSetting(kRept, kUser, QStringLiteral("MirelkaReptName"), programFile(QStringLiteral("RUZORED UZAVO.xls")));
    const QString pdf = dir_.filePath(QStringLiteral("printed.pdf"));
    // The shared printer writes to a PDF file, which lets the test see what was printed.
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(pdf);
    ScopedDialogService dialogs;
    QImage surface;
    PrintDailyReport(surface, {}, QString::number(a));
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(files_->Workbooks.isEmpty()) << "printed, not previewed";
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // False as well when pdfinfo cannot be started, so a missing tool fails the test here.
    ASSERT_TRUE(info.waitForFinished(30000));
    // The line break in the pattern matters: without it 10 or 12 pages would match too.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    EXPECT_TRUE(TheReportRun().DrivingCoachTemplate);
    // The coach report draws its graphs on a taller surface, and the caller's image keeps that
    // height after the run.
    EXPECT_EQ(surface.height(), GraphTwipsToPixels(kTallGraphHeightTwips));
    EXPECT_TRUE(graphFiles().isEmpty());
}

// The preview's 名前を付けて保存 names the report and its trip's day, whichever template
// made it.
TEST_F(RunDbTest, SaveFromThePreviewProposesTheReportTitleAndTheTripsDay)
{
    const qint32 a = storeTrip(QDateTime(QDate(2026, 3, 2), QTime(10, 3, 20)), 42, {201});
    SaveIniSetting(kRept, kUser, QStringLiteral("MirelkaReptName"), programFile(QStringLiteral("RUZORED UZAVO.xls")));
    // Removes the FilePresenter, and with it the object files_ points to. TearDown's own call with
    // null is harmless after this.
    SetWorkbookPresenter(nullptr);   // the preview window itself
    files_ = nullptr;
    ScopedDialogService dialogs;
    int previews = 0;
    // PrintDailyReport does not return while the modal preview is open, so the clicks have to come
    // from a timer that fires inside the dialog's event loop.
    QTimer operatorHand;
    operatorHand.setInterval(20);
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<WorkbookPreviewDialog*>(QApplication::activeModalWidget());
        // Ticks before the preview has opened find no such window and wait for the next one.
        if (!preview)
            return;
        // Stopped before the clicks: should a click run an event loop of its own, another tick
        // would press the buttons a second time.
        operatorHand.stop();
        ++previews;
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    });
    operatorHand.start();
    QImage surface;
    PrintDailyReport(surface, {}, QString::number(a));
    EXPECT_EQ(previews, 1);
    // Saving asks for a file name through the dialog service, which records the proposed path as
    // the entry's text. It is the only dialog of the run, and the day in the name is that of the
    // trip's start, 2 March 2026.
    ASSERT_EQ(dialogs->entries.size(), 1) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("save"));
    EXPECT_EQ(QFileInfo(dialogs->entries[0].text).fileName(), QStringLiteral("運転日報_20260302.xlsx"));
}

// ---- End to end: trips registered by the import server ----

// Sheet3 cells as openpyxl reads them, one "row:col=value" per line.
QStringList OpenpyxlCells(const QString& path, const QStringList& cells)
{
    // A second reader independent of the program's own Workbook class. Numbers are printed with
    // %g, so 4 and 4.0 both give "4", and an empty cell prints an empty line, which keeps the
    // lines in step with the cells asked for.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("import sys,openpyxl\n"
                                       "ws=openpyxl.load_workbook(sys.argv[1])['Sheet3']\n"
                                       "for a in sys.argv[2:]:\n"
                                       "  v=ws[a].value\n"
                                       "  print('' if v is None else (('%g' % v) if isinstance(v,(int,float)) else str(v)))\n"),
                        path} +
                cells);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // The output ends in a line break, so the split leaves an empty last element. Even empty
    // output gives one element, so there is always something to remove.
    lines.removeLast();
    return lines;
}

TEST_F(RunDbTest, ImportedCardsAndLoggerDataToAPdfOfOnePagePerRow)
{
    // The truck the imports refer to; the drivers 201 and 202 are already stored by SetUp.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                                {QStringLiteral("品川100あ1")}));
    ImportServer server(tdb_, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    QStringList ids;
    for (int kind : {0, 1}) {
        cardgen::Script script = cardgen::DemoScript(kind, 1);
        // The second card starts two days after the first, which keeps the two trips on separate
        // days.
        script.Start = script.Start.addDays(kind * 2);
        if (kind == 1)
            script.Driver2 = 202;
        cardgen::WriteCardFolder(script, server.workFolder());
        // Imported before the loop writes the next card, because both use the same work folder.
        const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
        ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString() << server.log().toStdString();
        ids << done.value(1);
    }
    loggergen::WriteTrackFolder(loggergen::DemoScript(1, false), server.workFolder());
    const QStringList logger =
        ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("101"), QStringLiteral("100"),
                               QStringLiteral("201"), QStringLiteral("0"), QStringLiteral("1")});
    ASSERT_EQ(logger.value(0), QStringLiteral("I")) << logger.join(u' ').toStdString() << server.log().toStdString();
    ids << logger.value(1);
    ASSERT_EQ(ids.size(), 3);

    SaveIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("GrpColor"), QStringLiteral("1"));
    ScopedDialogService dialogs;
    QImage surface;
    PrintDailyReport(surface, {}, ids.join(u','));
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    ASSERT_EQ(files_->Workbooks.size(), 1);
    EXPECT_TRUE(graphFiles().isEmpty());

    // Four rows: driver 201 on all three trips, then 202 on the two-driver card.
    const QStringList cells = OpenpyxlCells(files_->Workbooks[0], {"A1", "D1", "F1", "D11", "F11", "D21", "F21", "D31",
                                                                   "F31"});
    ASSERT_EQ(cells.size(), 9);
    EXPECT_EQ(cells[0], QStringLiteral("4"));
    // Asked for after the run, as a folder name to compare with; by then the graph files in it are
    // gone.
    const QString folder = GetReportGraphFolder();
    for (int k = 0; k < 4; ++k) {
        // cells holds A1 first and then a D and F pair for each block, so block k has them at 1 +
        // 2k and 2 + 2k: the last block, k = 3, at 7 and 8.
        EXPECT_GE(cells[1 + 2 * k].toInt(), 1) << k;
        EXPECT_EQ(cells[2 + 2 * k], folder + QStringLiteral("/Speed%1_").arg(k + 1)) << k;
    }

    // The printed sheet: one page per report row, each with the blue speed line of its graph
    // (the only blue right of the labels in the page's lower part).
    const QString pdf = files_->Pdfs.value(0);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n"))));
    // Every figure is text a reader can search and copy, units and all, the charts' shares too.
    const QString text = PdfText(pdf);
    // Patterns and not fixed figures, since the values depend on the generated trips; what matters
    // is that number and unit come out as one piece of text.
    for (const char* figure : {"走行距離\\s+[0-9,]+\\.[0-9] km", "最高速度\\s+[0-9]+ km/h", "20Km/h\\s+[0-9]+\\.[0-9] km",
                               "0km/h\\s*\\(\\s*[0-9]+\\.[0-9]{2}%\\)"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(figure)))) << figure << " in:\n" << text.toStdString();
    const QString prefix = dir_.filePath(QStringLiteral("page"));
    QProcess ppm;
    // At 100 dots per inch the lines of the graph are still wide enough to be counted, and the
    // pages stay small enough to go through pixel by pixel.
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), pdf, prefix});
    ASSERT_TRUE(ppm.waitForFinished(60000));
    const QStringList pages = QDir(dir_.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    // One image for each page; a missing image would otherwise only shorten the loop below.
    ASSERT_EQ(pages.size(), 4);
    for (const QString& name : pages) {
        const QImage page(dir_.filePath(name));
        int line = 0;
        // Only the band from 60 to 80 percent of the height and 12 to 95 percent of the width is
        // searched, which leaves out the labels on the left and blue elsewhere on the page.
        for (int y = int(page.height() * 0.6); y < int(page.height() * 0.8); ++y)
            for (int x = int(page.width() * 0.12); x < int(page.width() * 0.95); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Limits and not one exact colour, because the line's edges are blended with the
                // background when the page is drawn as an image.
                if (c.red() < 120 && c.green() > 50 && c.green() < 170 && c.blue() > 150)
                    ++line;
            }
        // A line across the graph gives far more than 50 such pixels, while a few stray ones stay
        // below it; a page whose graph is missing fails under its own name.
        EXPECT_GT(line, 50) << name.toStdString();
    }
}

} // namespace
