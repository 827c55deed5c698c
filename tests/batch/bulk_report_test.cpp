// The bulk report runs of the two check-list windows offscreen, with a recording writer: the
// ideal-speed options saved before the writer runs, the deviation range reaching it ordered,
// the report block's switches cleared after, the not-output list's closing lines and question,
// a list that cannot be deleted stopping the run before anything is written, the output folder
// check, an out-of-range stored report kind, the driving-report run's folder, unit and
// motorcycle mode, Cancel during a run, and both runs through the real writer.
#include "batch/BulkReportRuns.h"
#include "batch/CheckList.h"
#include "batch/FrmRptRealAndIdealSpeed.h"
#include "batch/FrmSupportBatch.h"

#include "core/ConfigLoader.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/clsAlarmLong.h"
#include "fixtures/StoredTrip.h"
#include "platform/Cp932.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/IdealReportTemplate.h"
#include "reports/daily/ReportRunState.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace BulkReports;
using DailyReport::TheReportRun;

namespace {

// Runs the report commands of two check-list windows against a test database and checks what a
// bulk run saves, hands on and leaves behind. The fixture swaps the report writer for a recorder
// that copies the call, the stored settings and the shared report block at the moment it is
// called. A test opens a window, reads its list, sets options and clicks cmdPrint, and during_
// lets it act inside the run. Two tests drop the recorder and let the real writer make files.
// Settings, configuration and the report block are process-wide, so TearDown puts them back.
const QDate kToday(2024, 6, 15);
const QString kApp = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("FindSettings");

// Everything is held by value because the run clears the block's switches once the writer returns;
// a pointer to the shared block would show the cleared state instead of what the writer saw.
struct Recorded {
    BulkReportCall Call;
    QMap<QString, QString> Settings;   // FindSettings as the writer found them
    DailyReport::IdealSpeedReportSettings Block;
    bool Bikes = false;
};

class BulkReportTest : public ::testing::Test {
protected:
    // The order matters: the database opens before rows are inserted, and the settings location
    // moves to the temporary folder before the first setting is saved.
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // InitSettingsLocation reads this variable, so it has to be set first; otherwise the test
        // would save into the settings of the machine it runs on.
        qputenv("ZZ_SETTINGS_DIR", settingsDir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        // A fixed today keeps the June 2024 trips inside the month the windows show when they
        // open, whatever day the tests run.
        BatchDialogFrame::SetTodayFunction([] { return kToday; });
        GlobalConfig& c = TheConfig();
        // The values in place before the test are kept here because TearDown has to restore them
        // for tests that share the process.
        excelBefore_ = c.ExcelAvailable;
        bbModeBefore_ = c.BBMode;
        bikeBefore_ = c.BusinessBikeMode;
        modelBefore_ = c.LoginInfo.SystemModel;
        c.ExcelAvailable = true;
        c.LoginInfo.SystemModel = 1;   // a model that knows motorcycles
        // The ideal-speed window takes its output folder from this stored path, so its tests need
        // not type one unless the folder itself is being tested.
        SaveIniSetting(kApp, kSection, QStringLiteral("KairiOutPath"), out_.path());
        // The recorder reads the settings while the run is still inside the writer, which proves
        // they were saved beforehand; reading them after the run could not show the order. It
        // captures this, so TearDown must remove it before the fixture goes away.
        SetBulkReportWriter([this](const BulkReportCall& call) {
            Recorded r;
            r.Call = call;
            for (const char* key : {"KairiPrintPattern", "KairiHabaLow", "KairiHabaHigh", "KairiGraphScale",
                                    "KairiAddress", "WorstTotalFlg"})
                r.Settings[QString::fromLatin1(key)] = GetIniSetting(kApp, kSection, QString::fromLatin1(key));
            r.Block = TheReportRun().IdealSpeedReport;
            r.Bikes = TheConfig().BusinessBikeMode;
            calls_.append(r);
            // The hook runs after the snapshot is stored, so counts it writes into the shared
            // block do not show up in calls_.
            if (during_)
                during_(call);
        });
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 0), (2, '二郎', 0)");
        exec("INSERT INTO Trucks (ID, TruckNo, RegNumber, Type) VALUES (1, 1, '品川100あ1', 0), (2, 2, '品川200い2', 1)");
        // These three trips make four list rows, since trip 12 has two drivers: 13, 12, 12, 11
        // from top to bottom. Only trip 13 is on the motorcycle, truck 2.
        trip(11, 1, {1});
        trip(12, 1, {1, 2});
        trip(13, 2, {2});
    }
    void TearDown() override
    {
        SetBulkReportWriter(nullptr);
        // A test that stops halfway could leave the report switches on, and the next run in this
        // process would then start as an ideal-speed run.
        DailyReport::ClearIdealSpeedSwitches(TheReportRun().IdealSpeedReport);
        GlobalConfig& c = TheConfig();
        c.ExcelAvailable = excelBefore_;
        c.BBMode = bbModeBefore_;
        c.BusinessBikeMode = bikeBefore_;
        c.LoginInfo.SystemModel = modelBefore_;
        // The configuration values are put back first, so that what is loaded here no longer
        // depends on the test's vehicle mode.
        LoadWaveConfig();
        SetCommonAppDataFolder(QString());
        SetProgramFolder(QString());
        BatchDialogFrame::SetTodayFunction(nullptr);
        qunsetenv("ZZ_SETTINGS_DIR");
        // With the variable gone, this call moves the settings location away from the temporary
        // folder, which is deleted along with the fixture.
        InitSettingsLocation();
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString();
    }
    void trip(qint32 id, qint32 truck, QList<qint32> drivers)
    {
        // The ID sets the day: trip 11 starts on 2 June, 12 on 3 June and 13 on 4 June, so a
        // higher ID also means a later start.
        const QDateTime start(QDate(2024, 6, 1).addDays(id - 10), QTime(8, 0));
        exec("INSERT INTO General (ID, TruckID, StartTime, EndTime, flgOrvane, Distance) VALUES (?, ?, ?, ?, 100, 10)",
             {id, truck, start, start.addSecs(3600)});
        for (qint32 d : drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, d});
    }
    // Two logger trips with their samples at an even 90 km/h, one per driver, on vehicle 1.
    QList<qint32> storeSampledTrips()
    {
        QList<qint32> ids;
        QString error;
        // The two trips start on 5 and 6 June, inside the month the windows open on, so they join
        // the four plain rows and make six.
        for (qint32 driver : {1, 2}) {
            StoredTrip t;
            t.DataKind = 100;
            t.TruckID = 1;
            t.TruckNo = 1;
            t.RegNumber = QStringLiteral("品川100あ1");
            t.StartTime = QDateTime(QDate(2024, 6, 4 + driver), QTime(9, 0));
            // Both end seconds count, so 119 seconds after the start gives the 120 samples
            // assigned below. At 90 km/h, 120 seconds cover the 3 km stored as the distance.
            t.EndTime = t.StartTime.addSecs(119);
            t.Distance = 3;
            t.DriverIDs = {driver};
            StoredTripPage page;
            page.Start = t.StartTime;
            page.End = t.EndTime;
            page.Speed.assign(120, 90);
            page.Direction.assign(120, 900);
            t.Pages = {page};
            ids << WriteStoredTrip(TheDb(), t, &error);
            // EXPECT is used because a gtest ASSERT can only return from a function without a
            // result, and this one returns the IDs.
            EXPECT_GT(ids.back(), 0) << error.toStdString();
        }
        return ids;
    }
    // Only the rows of these trips stay ticked.
    static void tickOnly(CheckListDialog& w, const QList<qint32>& ids)
    {
        // Rows come ticked from a read, so the list is cleared first and then only the wanted
        // trips are ticked. A trip with several drivers gets a tick on each of its rows.
        w.cmdSelect_Click(1);
        for (size_t i = 0; i < w.TripRows().size(); ++i) {
            if (ids.contains(w.TripRows()[i].ID))
                w.Model()->setData(w.Model()->index(int(i), 0), Qt::Checked, Qt::CheckStateRole);
        }
    }
    // The program and graph folders of a run through the real writer, with the template built.
    void realWriter(QTemporaryDir& program, QTemporaryDir& common, const char* templateName)
    {
        SetProgramFolder(program.path());
        SetCommonAppDataFolder(common.path());
        QDir().mkpath(common.filePath(QStringLiteral("QUORBA")));
        const std::unique_ptr<Workbook> book = BuildReportTemplate(QString::fromUtf8(templateName));
        ASSERT_TRUE(book);
        QString error;
        // The added x turns a name such as 日報_GPS.xls into 日報_GPS.xlsx, which is the file the run
        // finds in the program folder.
        ASSERT_TRUE(book->save(program.filePath(QString::fromUtf8(templateName) + u'x'), &error)) << error.toStdString();
        // Passing nullptr takes the recorder away again, so calls_ stays empty in these tests and
        // the results have to be checked on disk.
        SetBulkReportWriter(nullptr);
    }
    static QString setting(const char* key) { return GetIniSetting(kApp, kSection, QString::fromLatin1(key)); }
    // The ideal-speed window opened and its list read (all four rows ticked).
    void openIdeal(FrmRptRealAndIdealSpeed& w, size_t rows = 4)
    {
        w.SetMode(1);
        w.show();
        w.cmdReadData_Click();
        ASSERT_EQ(w.TripRows().size(), rows);
    }
    // The click is delivered directly, not queued, so the run and its dialogs are over when this
    // returns and a test can check the outcome on the next line.
    static void ok(QWidget& w) { QTest::mouseClick(w.findChild<QPushButton*>("cmdPrint"), Qt::LeftButton); }
    QString listPath() const { return NotOutputListPath(out_.path()); }

    TestDb testDb_;
    QTemporaryDir settingsDir_, out_;
    ScopedDialogService dialogs_;
    QList<Recorded> calls_;
    // Optional action inside the writer call. It plays the writer's part, such as leaving a list
    // file or counts, or checks the window while it is busy.
    std::function<void(const BulkReportCall&)> during_;
    bool excelBefore_ = false;
    qint16 bbModeBefore_ = 0;
    bool bikeBefore_ = false;
    int modelBefore_ = 0;
};

}   // namespace

TEST_F(BulkReportTest, IdealRunSavesItsOptionsFirstAndHandsTheWriterAnOrderedRange)
{
    // A list left by an earlier run must be there at the start, or its absence during and after
    // this run would prove nothing.
    QFile old(listPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old run\r\n");
    old.close();

    FrmRptRealAndIdealSpeed w;
    openIdeal(w);
    w.findChild<QRadioButton*>("optGraph_1")->setChecked(true);
    // The bounds are typed the wrong way round on purpose. The settings must keep 20 and 5 as
    // typed, while the report block must receive 5 as the low and 20 as the high bound.
    w.txtEdit(0)->setText(QStringLiteral("20"));
    w.txtEdit(1)->setText(QStringLiteral("5"));
    w.findChild<QCheckBox*>("chkTotal")->setChecked(true);
    // Row 3 is trip 11, so the ticked rows left are 13, 12 and 12. Trip 12 stays in the list
    // twice, once for each of its drivers.
    w.Model()->setData(w.Model()->index(3, 0), Qt::Unchecked, Qt::CheckStateRole);
    during_ = [this](const BulkReportCall&) { EXPECT_FALSE(QFile::exists(listPath())); };
    ok(w);

    ASSERT_EQ(calls_.size(), 1) << dialogs_->messages().join(u'\n').toStdString();
    const Recorded& r = calls_[0];
    EXPECT_EQ(r.Call.TripList, QStringLiteral("13,12,12"));
    EXPECT_EQ(r.Call.OutputFolder, out_.path());
    EXPECT_EQ(r.Call.SheetFlag, 0);
    EXPECT_NE(r.Call.Picture, nullptr);
    // Saved as typed before the writer ran ...
    EXPECT_EQ(r.Settings["KairiPrintPattern"], QStringLiteral("2"));
    EXPECT_EQ(r.Settings["KairiHabaLow"], QStringLiteral("20"));
    EXPECT_EQ(r.Settings["KairiHabaHigh"], QStringLiteral("5"));
    EXPECT_EQ(r.Settings["KairiGraphScale"], QStringLiteral("5"));
    EXPECT_EQ(r.Settings["KairiAddress"], QStringLiteral("0"));
    EXPECT_EQ(r.Settings["WorstTotalFlg"], QStringLiteral("1"));
    // ... and handed over ordered.
    EXPECT_TRUE(r.Block.IdealSpeedReportMode);
    // The choice is the button's number plus one: optGraph_1 gives 2, both here and in the saved
    // setting.
    EXPECT_EQ(r.Block.GraphChoice, 2);
    EXPECT_TRUE(r.Block.IdealGraphWanted);
    EXPECT_EQ(r.Block.KairiHabaLow, 5);
    EXPECT_EQ(r.Block.KairiHabaHigh, 20);
    EXPECT_EQ(r.Block.Scale, 5);
    EXPECT_TRUE(r.Block.WorstTotalFlg);
    EXPECT_EQ(r.Block.LogFile, listPath());
    EXPECT_FALSE(QFile::exists(listPath()));   // the earlier run's list went before the writer ran

    // The switches must be off again, since other reports read the same block and would otherwise
    // run as ideal-speed reports.
    const DailyReport::IdealSpeedReportSettings& after = TheReportRun().IdealSpeedReport;
    EXPECT_FALSE(after.IdealSpeedReportMode);
    EXPECT_EQ(after.GraphChoice, 0);
    EXPECT_FALSE(after.IdealGraphWanted);
    EXPECT_FALSE(after.WorstTotalFlg);
    EXPECT_EQ(after.KairiHabaHigh, 20);   // the rest keeps its values
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs_->entries.isEmpty());
}

TEST_F(BulkReportTest, NotOutputListGetsItsTotalsAndTheOperatorIsAsked)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        calls_.clear();
        dialogs_->entries.clear();
        // Each round sets one answer for the question after the run, and clears the entries so
        // that the counts below belong to that round alone.
        dialogs_->yesNoAnswers = {yes};
        during_ = [](const BulkReportCall&) {
            // What the writer leaves: its heading and two drivers without a graph, of seven.
            DailyReport::IdealSpeedReportSettings& block = TheReportRun().IdealSpeedReport;
            QFile f(block.LogFile);
            // The file is opened for appending, so text from the first round would still stand at
            // the top in the second if the run had not deleted the list beforehand.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
            f.write(ToCp932(QStringLiteral("乖離ワースト５未出力リスト\r\n\r\n今回の出力で、グラフが出力されなかった乗務員は、以下の通りです。\r\n")
                            + QString(40, u'=') + QStringLiteral("\r\n一郎\r\n二郎\r\n")));
            // The run takes its totals from these two counts, not from the names in the file: 2 of
            // 7 gives 計 2/7人 in the list and 2/7人 in the question.
            block.UnprintedCount = 2;
            block.PeopleCount = 7;
        };
        FrmRptRealAndIdealSpeed w;
        openIdeal(w);
        ok(w);
        ASSERT_EQ(calls_.size(), 1);

        QFile f(listPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = FromCp932(f.readAll());
        const QString rule(40, u'=');
        // Only the end of the text is compared, because the closing rule, total and rule are what
        // the run adds after the writer's own lines.
        EXPECT_TRUE(text.endsWith(QStringLiteral("二郎\r\n") + rule + QStringLiteral("\r\n計 2/7人\r\n") + rule
                                  + QStringLiteral("\r\n")))
            << text.toStdString();

        ASSERT_GE(dialogs_->entries.size(), 1);
        EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("yesno"));
        EXPECT_EQ(dialogs_->entries[0].text,
                  QStringLiteral("出力条件/データにより、乖離グラフ未出力データがあります。\n※未出力乗務員数：2/7人\n\n内容を確認しますか？"));
        // Yes opens the list on the desktop as a second entry; No leaves the question as the only
        // one. The window closes in both cases.
        if (yes) {
            ASSERT_EQ(dialogs_->entries.size(), 2);
            EXPECT_EQ(dialogs_->entries[1].kind, QStringLiteral("desktop"));
            EXPECT_EQ(dialogs_->entries[1].text, listPath());
        } else {
            EXPECT_EQ(dialogs_->entries.size(), 1);
        }
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(BulkReportTest, AListThatCannotBeDeletedStopsTheRunBeforeAnythingIsWritten)
{
    // A folder in the list's place cannot be removed as a file, as an open list cannot.
    ASSERT_TRUE(QDir().mkpath(listPath() + QStringLiteral("/held")));
    FrmRptRealAndIdealSpeed w;
    openIdeal(w);
    // The value is typed so that an early save would be noticed: the setting must still be missing
    // after the refused run.
    w.txtEdit(0)->setText(QStringLiteral("30"));
    ok(w);
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_EQ(dialogs_->messages(), QStringList{QStringLiteral("ログファイル(") + listPath()
                                                + QStringLiteral(")が削除できません。\n開いている場合は、閉じてください。")});
    EXPECT_TRUE(setting("KairiHabaLow").isEmpty());   // nothing saved either
    EXPECT_FALSE(TheReportRun().IdealSpeedReport.IdealSpeedReportMode);
    // The window stays open with its print button enabled, so the operator can close the list and
    // try again.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrint")->isEnabled());
}

TEST_F(BulkReportTest, IdealRunChecksFolderAndExcelFirst)
{
    FrmRptRealAndIdealSpeed w;
    openIdeal(w);
    // The two checks are tried one at a time. The missing folder is refused while Excel counts as
    // available, and Excel is switched off only after that, so each message has a single cause.
    w.txtEdit(2)->setText(out_.filePath(QStringLiteral("gone")));
    ok(w);
    TheConfig().ExcelAvailable = false;
    w.txtEdit(2)->setText(out_.path());
    ok(w);
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_EQ(dialogs_->messages(), (QStringList{QStringLiteral("出力フォルダーが存在しません。\n\n出力フォルダーを設定してください。"),
                                                 QStringLiteral("Excelを起動できません。")}));
}

TEST_F(BulkReportTest, StoredReportKindOutsideOneToThreeOpensAsBothAndIsSavedAsThree)
{
    // 7 lies outside the valid kinds. It must select optGraph_2, and the next run then writes 3
    // back over the bad value.
    SaveIniSetting(kApp, kSection, QStringLiteral("KairiPrintPattern"), QStringLiteral("7"));
    SaveIniSetting(kApp, kSection, QStringLiteral("KairiOutPath"), out_.filePath(QStringLiteral("missing")));
    FrmRptRealAndIdealSpeed w;
    openIdeal(w);
    EXPECT_TRUE(w.findChild<QRadioButton*>("optGraph_2")->isChecked());
    EXPECT_EQ(w.OutputFolder(), GetMyDocumentsPath());   // a missing stored folder gives My Documents
    w.txtEdit(2)->setText(out_.path());
    ok(w);
    ASSERT_EQ(calls_.size(), 1);
    EXPECT_EQ(calls_[0].Block.GraphChoice, 3);
    EXPECT_EQ(setting("KairiPrintPattern"), QStringLiteral("3"));
}

TEST_F(BulkReportTest, DrivingReportRunPicksAFolderAndRunsInTheChosenVehicleMode)
{
    // Mode 2 is the one in which the operator chooses the vehicle type, so OptBB_1 must be
    // visible. BusinessBikeMode starts as false to show that the run itself turns it on and off.
    TheConfig().BBMode = 2;
    TheConfig().BusinessBikeMode = false;
    LoadWaveConfig();
    FrmSupportBatch w;
    w.SetMode(1);
    w.show();
    ASSERT_TRUE(w.findChild<QWidget*>("OptBB_1")->isVisibleTo(&w));
    w.findChild<QPushButton*>("OptBB_1")->click();
    w.cmdReadData_Click();
    // Trip 13 is the only one on truck 2, whose type is 1; the other trips belong to the standard
    // vehicle and drop out.
    ASSERT_EQ(w.TripRows().size(), 1u);   // the motorcycle's trip

    // No path answer has been set yet, so the folder chooser counts as cancelled and the window
    // has to stay usable for the second attempt.
    ok(w);   // folder chooser cancelled: nothing runs
    EXPECT_TRUE(calls_.isEmpty());
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("運転レポートの出力先を選択してください。"));

    dialogs_->pathAnswers = {out_.path()};
    w.findChild<QRadioButton*>("optExcel_1")->setChecked(true);
    ok(w);
    ASSERT_EQ(calls_.size(), 1);
    EXPECT_EQ(calls_[0].Call.TripList, QStringLiteral("13"));
    EXPECT_EQ(calls_[0].Call.OutputFolder, out_.path());
    EXPECT_EQ(calls_[0].Call.SheetFlag, 1);
    // The mode is compared as it stood inside the writer call, because the run has already put it
    // back by the time ok returns.
    EXPECT_TRUE(calls_[0].Bikes);
    EXPECT_FALSE(calls_[0].Block.IdealSpeedReportMode);
    EXPECT_FALSE(TheConfig().BusinessBikeMode);   // put back after the run
    EXPECT_FALSE(w.isVisible());
}

TEST_F(BulkReportTest, CancelDuringARunLeavesTheWindowIdleWithoutTheQuestion)
{
    FrmRptRealAndIdealSpeed w;
    openIdeal(w);
    // During a run the two buttons swap roles: cmdPrint is disabled against a second start, and
    // cmdCancel asks the running report to stop instead of closing the window.
    during_ = [&w](const BulkReportCall& call) {
        auto* cancel = w.findChild<QPushButton*>("cmdCancel");
        EXPECT_TRUE(cancel->isEnabled());
        EXPECT_FALSE(w.findChild<QPushButton*>("cmdPrint")->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_TRUE(call.ProgValue->CancelRequested());
        // One driver counts as left out, so the empty dialog list below shows that a cancelled run
        // does not ask about the not-output list.
        TheReportRun().IdealSpeedReport.UnprintedCount = 1;
    };
    ok(w);
    ASSERT_EQ(calls_.size(), 1);
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    EXPECT_FALSE(TheReportRun().IdealSpeedReport.IdealSpeedReportMode);
    // A finished run closes the window, but a cancelled one keeps it open and ready for another
    // start.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdPrint")->isEnabled());
    EXPECT_FALSE(w.Running());
}

TEST_F(BulkReportTest, DrivingReportRunWritesOneWorkbookPerDriverThroughTheRealWriter)
{
    QTemporaryDir program, common;
    RegisterDailyReportTemplates();
    realWriter(program, common, "日報_GPS.xls");
    const QList<qint32> ids = storeSampledTrips();
    FrmSupportBatch w;
    w.SetMode(1);
    w.show();
    w.cmdReadData_Click();
    // The three plain trips were stored without samples, so only the two sampled ones go to the
    // real writer.
    tickOnly(w, ids);
    dialogs_->pathAnswers = {out_.path()};
    ok(w);

    // Sorting by name makes the comparison independent of the order in which the files were
    // written.
    const QStringList files = QDir(out_.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("一郎_運転レポート.xlsx"), QStringLiteral("二郎_運転レポート.xlsx")}))
        << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(BulkReportTest, IdealGraphOnlyRunListsTheDriversWithoutADeviationThroughTheRealWriter)
{
    QTemporaryDir program, common;
    RegisterIdealReportTemplate();
    realWriter(program, common, "日報_GPS_IDEAL.xls");
    const QList<qint32> ids = storeSampledTrips();
    // The question about the list is expected here, so its answer is set in advance; No keeps the
    // list from being opened.
    dialogs_->yesNoAnswers = {false};
    FrmRptRealAndIdealSpeed w;
    openIdeal(w, 6);
    tickOnly(w, ids);
    // An even 90 km/h never strays 150 km/h from its ideal speed: no deviation to draw.
    w.txtEdit(0)->setText(QStringLiteral("150"));
    w.txtEdit(1)->setText(QStringLiteral("180"));
    w.findChild<QRadioButton*>("optGraph_1")->setChecked(true);
    ok(w);

    // With only the graph asked for and nothing to draw, no workbook may be left behind, and both
    // drivers go into the list instead.
    EXPECT_TRUE(QDir(out_.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files).isEmpty());
    QFile f(listPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dialogs_->messages().join(u'\n').toStdString();
    const QStringList lines = FromCp932(f.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains(QStringLiteral("一郎")));
    EXPECT_TRUE(lines.contains(QStringLiteral("二郎")));
    // The real writer fills the counts here: both ticked drivers are without a graph, hence 2 of
    // 2.
    EXPECT_TRUE(lines.contains(QStringLiteral("計 2/2人")));
    ASSERT_FALSE(dialogs_->entries.isEmpty());
    EXPECT_TRUE(dialogs_->entries.back().text.contains(QStringLiteral("※未出力乗務員数：2/2人")));
    EXPECT_FALSE(w.isVisible());
}

// On a 1280 x 800 screen (less a panel and the title bar) the whole window fits, its status
// line and progress included: the list gives up height first.
TEST_F(BulkReportTest, IdealWindowFitsALowScreen)
{
    FrmRptRealAndIdealSpeed w;
    openIdeal(w);
    // This comes before the resize because a window can be held at its layout's minimum height;
    // the loop would then measure against a taller window than the 700 meant here.
    EXPECT_LE(w.minimumSizeHint().height(), 700);
    w.resize(w.width(), 700);
    // The layout has to take up the new height before the positions of the parts are read.
    QCoreApplication::processEvents();
    for (const char* name : {"cmdPrint", "cmdCancel", "pbBar", "stBar"}) {
        const QWidget* part = w.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(part, nullptr) << name;
        // Mapping the point at a part's full height gives its lower edge in window coordinates,
        // which must not lie below the window's own.
        EXPECT_LE(part->mapTo(&w, QPoint(0, part->height())).y(), w.height()) << name;
    }
}
