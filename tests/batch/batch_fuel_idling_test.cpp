// The fuel and idling tabulation dialogs offscreen: what each hands to its list (office, period,
// range kind, driver, wave option, the by-end-time flag), the driver list following the office,
// the period messages, the real lists once each on a generated month, and Cancel during a run
// (no workbook, the dialog open and idle).
#include "batch/BatchWindows.h"
#include "batch/FrmBatchIdling.h"
#include "batch/FrmBatchNenpi.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "reports/IdlingList.h"
#include "reports/ListReports.h"
#include "reports/lists/FuelList.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the two batch dialogs through real widget clicks against a test database and checks what
// a run receives and leaves behind. The fixture replaces both workers with recorders, so most
// dialog tests read the captured conditions right after clicking Print. Tests that need real
// output call UseRealLists first, which removes the recorders, builds the templates and sends
// workbooks to files, and then mostly Month for the trips. The worker hooks, today function,
// presenter, program folder and Excel flag are global, so TearDown has to put each one back. Today
// is fixed here because the future and one-month limits are measured against it.
const QDate kToday(2026, 12, 13);

QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Rows first..last of a sheet as openpyxl reads them: "A|B|…|F", numbers to four places.
QStringList OpenpyxlRows(const QString& path, const QString& sheet, int first, int last)
{
    // The sheet is read by a separate Python process, so the check does not rest on the code that
    // wrote the workbook. Path, sheet and row numbers travel as arguments, which spares any
    // quoting inside the script.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "ws=openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]\n"
                            "def f(v):\n"
                            "  if v is None: return ''\n"
                            "  if isinstance(v,(int,float)): return '%g' % round(v,4)\n"
                            "  return str(v)\n"
                            "for r in range(int(sys.argv[3]),int(sys.argv[4])+1):\n"
                            "  print('|'.join(f(ws.cell(r,c).value) for c in range(1,7)).rstrip('|'))\n"),
             path, sheet, QString::number(first), QString::number(last)});
    p.waitForFinished(60000);
    // A failed script is reported with its error text but does not stop the test; the caller then
    // compares whatever lines came back.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // print ends each row with a newline, so the split leaves one empty piece at the end. Only
    // that one is removed: a blank last row must stay, because callers compare the exact number of
    // rows.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

template <typename T>
T* Child(QWidget& dialog, const char* name)
{
    // The search goes through nested children too. The name has to exist in the dialog: a miss is
    // reported as a failure and null goes back to the caller.
    T* w = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Option buttons take a click on their mark or caption only: a wide one is clicked at its left.
void Click(QWidget& dialog, const char* name)
{
    QAbstractButton* button = Child<QAbstractButton>(dialog, name);
    if (qobject_cast<QRadioButton*>(button))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// One call of the fuel worker. The condition is stored as a copy because the worker only gets a
// reference to it; the idling worker has no flag, so its conditions are kept without such a
// wrapper.
struct FuelRun {
    BatchCondition Condition;
    bool ByEndTime = false;
};

class FuelIdlingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // Must be set before a dialog is created, since a new dialog takes its starting month from
        // today.
        BatchDialogFrame::SetTodayFunction([] { return kToday; });
        // The flag belongs to the whole program, so its old value is kept for TearDown. It is
        // forced on because Print refuses to run without Excel.
        excelBefore_ = TheConfig().ExcelAvailable;
        TheConfig().ExcelAvailable = true;
        // The recorders capture the fixture itself, so they must be gone before it is destroyed;
        // TearDown clears them first.
        FrmBatchNenpi::SetWorker([this](BatchCondition& c, clsAlarmLong*, clsAlarmLong*, bool byEnd) {
            fuelRuns_.append({c, byEnd});
        });
        FrmBatchIdling::SetWorker([this](BatchCondition& c, clsAlarmLong*, clsAlarmLong*) { idlingRuns_.append(c); });
        exec("INSERT INTO Belongs (ID, Name) VALUES (30000, 'East'), (40000, 'West')");
        // Driver 2 has an empty name on purpose, to bring out the placeholder entry in the driver
        // list. Driver 3 belongs to the other office, so filtering by office has something to
        // leave out.
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 30000), (2, '', 30000), (3, '三郎', 40000)");
    }
    void TearDown() override
    {
        FrmBatchNenpi::SetWorker(nullptr);
        FrmBatchIdling::SetWorker(nullptr);
        // Destroys the presenter that UseRealLists handed over, after which files_ must not be
        // used.
        SetWorkbookPresenter(nullptr);
        SetProgramFolder(QString());
        TheConfig().ExcelAvailable = excelBefore_;
        BatchDialogFrame::SetTodayFunction(nullptr);
        TheDb().close();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        // A fatal assertion leaves only this helper. The test is marked as failed, but the caller
        // goes on with its next statement.
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    // The real lists: their templates in a program folder, workbooks into files.
    void UseRealLists()
    {
        // A null worker brings back the real list, so this must follow SetUp, which installs the
        // recorders.
        FrmBatchNenpi::SetWorker(nullptr);
        FrmBatchIdling::SetWorker(nullptr);
        SetProgramFolder(program_.path());
        RegisterFuelListTemplates();
        RegisterIdlingListTemplates();
        QString error;
        // One template serves the fuel list and two serve the idling list, by day and by month, so
        // the period option chosen in the idling dialog decides which of them is needed.
        for (const char* file : {"燃料集計表.xlsx", "アイドリング集計表_日単位.xlsx", "アイドリング集計表_月単位.xlsx"}) {
            const QString name = QString::fromUtf8(file);
            const std::unique_ptr<Workbook> book = BuildReportTemplate(name);
            ASSERT_TRUE(book) << file;
            ASSERT_TRUE(book->save(program_.filePath(name), &error)) << error.toStdString();
        }
        // Ownership passes to the registered presenter in the next statement. The raw pointer
        // stays only so that tests can look at the list of workbooks.
        files_ = new FilePresenter(out_.path());
        SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files_));
    }
    // November 2026: vehicles 12 (East, regular driver 一郎) and 31 (East); a trip of vehicle
    // 31 starts in October and ends in November, one of vehicle 12 starts on the last evening
    // and ends in December.
    void Month()
    {
        // Record IDs differ from vehicle numbers (112 and 12), so a list that printed the ID would
        // be noticed. Vehicle 31 has regular driver 0, meaning none, which is why its fuel row
        // ends without a name.
        exec("INSERT INTO Trucks (ID, TruckNo, BelongID, DriverID) VALUES (112, 12, 30000, 1), (131, 31, 30000, 0)");
        trip(401, 112, "2026-11-10T08:00:00", "2026-11-10T18:00:00", 1, 100, 10);
        // Driven by driver 3 although the vehicle's regular driver is 1. The fuel list names the
        // regular driver and the idling list the one who drove, so this trip tells the two apart.
        trip(402, 112, "2026-11-30T20:00:00", "2026-12-01T02:00:00", 3, 50, 5);
        trip(403, 131, "2026-10-31T22:00:00", "2026-11-01T01:00:00", 1, 60, 4);
    }
    // Writes one trip as three rows tied together by the trip's ID. The distance is stored in
    // General and again as a meter reading from 0, so both sources give the same figure; the
    // idling values are equal for each trip.
    void trip(qint32 id, qint32 truck, const char* start, const char* end, qint32 driver, double distance, double fuel)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime, EndTime, Distance, IdlingTime, Waiting, Idling)"
             " VALUES (?, ?, ?, ?, ?, '00:10:00', '00:40:00', 25)",
             {id, truck, At(start), At(end), distance});
        exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, driver});
        exec("INSERT INTO SupplyFuel (GeneralID, MeterStart, MeterEnd, SupplyFuel) VALUES (?, 0, ?, ?)",
             {id, distance, fuel});
    }
    // Only sets the picker. The month option is the default in a new dialog, but after ChooseDays
    // it has to be clicked again.
    void ChooseMonth(QWidget& dialog, QDate month) { Child<QDateEdit>(dialog, "dtMonth")->setDate(month); }
    // Selects the day option and then fills both pickers as given, even in reversed order, so that
    // the dialog's own swap can be tested.
    void ChooseDays(QWidget& dialog, QDate from, QDate to)
    {
        Click(dialog, "optDate_1");
        Child<QDateEdit>(dialog, "dtpDate_0")->setDate(from);
        Child<QDateEdit>(dialog, "dtpDate_1")->setDate(to);
    }
    // The office entry of that name, chosen with the keyboard.
    void ChooseOffice(QWidget& dialog, const QString& name)
    {
        QComboBox* belong = Child<QComboBox>(dialog, "cmbBelong");
        const int target = belong->findText(name);
        ASSERT_GE(target, 0) << name.toStdString();
        belong->setFocus();
        // Each key press moves one entry down and raises the change signal, so the dialog reacts
        // to the offices passed on the way as well. The loop cannot move up: the target must not
        // lie before the current entry.
        while (belong->currentIndex() < target)
            QTest::keyClick(belong, Qt::Key_Down);
    }
    // Tells that no run is going on: the dialog is open, its input is enabled and the bar is
    // hidden. The dialog's own visibility has to be part of the test, because a bar inside a
    // closed dialog counts as hidden too.
    static bool Idle(QWidget& dialog)
    {
        return dialog.isVisible() && Child<QPushButton>(dialog, "cmdPrint")->isEnabled()
               && Child<QComboBox>(dialog, "cmbBelong")->isEnabled() && !Child<QProgressBar>(dialog, "pbBar")->isVisible();
    }

    TestDb testDb_;
    QTemporaryDir program_, out_;
    // Not owned, and null until UseRealLists has run.
    FilePresenter* files_ = nullptr;
    ScopedDialogService dialogs_;
    QList<FuelRun> fuelRuns_;
    QList<BatchCondition> idlingRuns_;
    bool excelBefore_ = false;
};

} // namespace

TEST_F(FuelIdlingTest, TheMenuFormNamesLoadBothDialogs)
{
    WindowRegistry::Reset();
    RegisterBatchForms();
    std::unique_ptr<QWidget> fuel(WindowRegistry::Load(QStringLiteral("frmBatchNenpi")));
    std::unique_ptr<QWidget> idling(WindowRegistry::Load(QStringLiteral("frmBatchIdling")));
    // The cast fails for a form of the wrong class as well as for a null result, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<FrmBatchNenpi*>(fuel.get()), nullptr);
    EXPECT_NE(dynamic_cast<FrmBatchIdling*>(idling.get()), nullptr);
    WindowRegistry::Reset();
}

TEST_F(FuelIdlingTest, FuelDialogHandsOverOfficePeriodAndTheDateJudged)
{
    {
        FrmBatchNenpi dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("燃料集計表印刷"));
        EXPECT_EQ(Child<QLabel>(dialog, "lblTitle")->text(), QStringLiteral("燃料集計表を印刷します"));
        // With no driver choice in this dialog, the driver and wave fields of its condition are
        // expected to stay 0.
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cmbDriver")), nullptr);
        EXPECT_EQ(Items(Child<QComboBox>(dialog, "cmbBelong")),
                  (QStringList{QStringLiteral("全所属"), QStringLiteral("East"), QStringLiteral("West")}));
        // Every opening judges by the trip's end.
        EXPECT_FALSE(Child<QRadioButton>(dialog, "optDateSelect_0")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(dialog, "optDateSelect_1")->isChecked());
        ChooseOffice(dialog, QStringLiteral("West"));
        ChooseMonth(dialog, QDate(2027, 2, 1));   // a future month is accepted
        Click(dialog, "cmdPrint");
        // Fatal, because the next statement indexes the list.
        ASSERT_EQ(fuelRuns_.size(), 1);
        const FuelRun& run = fuelRuns_[0];
        EXPECT_TRUE(run.ByEndTime);
        EXPECT_EQ(run.Condition.BelongID, 40000);
        EXPECT_EQ(run.Condition.BelongName, QStringLiteral("West"));
        EXPECT_EQ(run.Condition.RangeKind, 0);
        EXPECT_EQ(run.Condition.FromDate, At("2027-02-01T00:00:00"));
        // The period includes its last second. February 2027 has 28 days, so it ends on the 28th
        // at 23:59:59.
        EXPECT_EQ(run.Condition.ToDate, At("2027-02-28T23:59:59"));
        EXPECT_EQ(run.Condition.DriverID, 0);
        EXPECT_EQ(run.Condition.WaveKind, 0);
        EXPECT_FALSE(dialog.isVisible());   // one run per opening
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // A reversed day range ending today is swapped and accepted; the start option is handed on.
        FrmBatchNenpi dialog;
        dialog.show();
        Click(dialog, "optDateSelect_0");
        // After the swap this is 14 November to 13 December, the longest range allowed to end on
        // this today; one day more is refused in the idling test.
        ChooseDays(dialog, kToday, QDate(2026, 11, 14));
        Click(dialog, "cmdPrint");
        ASSERT_EQ(fuelRuns_.size(), 2);
        EXPECT_FALSE(fuelRuns_[1].ByEndTime);
        EXPECT_EQ(fuelRuns_[1].Condition.BelongID, 0);
        EXPECT_EQ(fuelRuns_[1].Condition.BelongName, QString());
        EXPECT_EQ(fuelRuns_[1].Condition.RangeKind, 1);
        EXPECT_EQ(fuelRuns_[1].Condition.FromDate, At("2026-11-14T00:00:00"));
        EXPECT_EQ(fuelRuns_[1].Condition.ToDate, At("2026-12-13T23:59:59"));
        // The swap also reaches the pickers, not just the condition handed on.
        EXPECT_EQ(Child<QDateEdit>(dialog, "dtpDate_0")->date(), QDate(2026, 11, 14));
    }
    {
        // Without Excel nothing runs.
        TheConfig().ExcelAvailable = false;
        FrmBatchNenpi dialog;
        dialog.show();
        Click(dialog, "cmdPrint");
        // Still the two runs recorded by the blocks above: the refusal comes before the worker is
        // called.
        EXPECT_EQ(fuelRuns_.size(), 2);
        EXPECT_EQ(dialogs_->messages(), QStringList{QStringLiteral("Excelを起動できません。")});
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(FuelIdlingTest, IdlingDialogHandsOverDriverWaveOptionAndPeriod)
{
    FrmBatchIdling dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("アイドリング集計表印刷"));
    EXPECT_EQ(Child<QLabel>(dialog, "lblTitle")->text(), QStringLiteral("アイドリング集計表を印刷します"));
    EXPECT_TRUE(Child<QRadioButton>(dialog, "optWave_0")->isChecked());
    QComboBox* driver = Child<QComboBox>(dialog, "cmbDriver");
    EXPECT_EQ(driver->count(), 4);   // all drivers of all offices

    // The driver list follows the office and starts again at all drivers.
    driver->setCurrentIndex(3);
    ChooseOffice(dialog, QStringLiteral("East"));
    QStringList east = Items(driver);
    // Only the place of the all-drivers entry is fixed by this test. The names after it are sorted
    // here, so their order in the combo does not matter.
    std::sort(east.begin() + 1, east.end());
    EXPECT_EQ(east, (QStringList{QStringLiteral("全乗務員"), QStringLiteral("2:乗務員名未登録"), QStringLiteral("一郎")}));
    EXPECT_EQ(driver->currentIndex(), 0);

    // Tomorrow is refused and the dialog stays as it was; then the month option of November.
    ChooseDays(dialog, QDate(2026, 12, 1), kToday.addDays(1));
    Click(dialog, "cmdPrint");
    EXPECT_TRUE(idlingRuns_.isEmpty());
    EXPECT_EQ(dialogs_->messages(), QStringList{QStringLiteral("未来日は指定できません。")});
    EXPECT_TRUE(Idle(dialog));
    // 13 November to 13 December is a full month, one day over the limit. It ends today, so the
    // future rule does not catch it first.
    ChooseDays(dialog, QDate(2026, 11, 13), kToday);
    Click(dialog, "cmdPrint");
    EXPECT_EQ(dialogs_->messages().value(1), QStringLiteral("日付範囲は、1ヶ月以内で指定してください。"));
    EXPECT_TRUE(idlingRuns_.isEmpty());

    Click(dialog, "optDate_0");
    ChooseMonth(dialog, QDate(2026, 11, 1));
    // The driver is picked after the office, since a change of office resets this list.
    driver->setCurrentIndex(driver->findText(QStringLiteral("一郎")));
    Click(dialog, "optWave_1");
    Click(dialog, "cmdPrint");
    ASSERT_EQ(idlingRuns_.size(), 1);
    const BatchCondition& c = idlingRuns_[0];
    EXPECT_EQ(c.BelongID, 30000);
    EXPECT_EQ(c.BelongName, QStringLiteral("East"));
    EXPECT_EQ(c.DriverID, 1);
    EXPECT_EQ(c.WaveKind, 1);
    EXPECT_EQ(c.RangeKind, 0);
    EXPECT_EQ(c.FromDate, At("2026-11-01T00:00:00"));
    EXPECT_EQ(c.ToDate, At("2026-11-30T23:59:59"));
    EXPECT_EQ(c.ShowTimes, 0);
    EXPECT_FALSE(dialog.isVisible());

    // A new opening starts from the defaults.
    FrmBatchIdling again;
    again.show();
    Click(again, "cmdPrint");
    // The first dialog was left with an office, a driver, the second wave option and November.
    // None of that may show up in the new one, which starts at today's month.
    ASSERT_EQ(idlingRuns_.size(), 2);
    EXPECT_EQ(idlingRuns_[1].WaveKind, 0);
    EXPECT_EQ(idlingRuns_[1].DriverID, 0);
    EXPECT_EQ(idlingRuns_[1].BelongID, 0);
    EXPECT_EQ(idlingRuns_[1].FromDate, At("2026-12-01T00:00:00"));
}

TEST_F(FuelIdlingTest, TheRealListsOnAGeneratedMonth)
{
    UseRealLists();
    Month();
    // By the trip's end: vehicle 31's trip from October counts, vehicle 12's last trip does not.
    // By the start: the reverse.
    const struct {
        bool byStart;
        QStringList rows;
    } fuelCases[] = {
        {false, {QStringLiteral("East|12|100|10|10|一郎"), QStringLiteral("East|31|60|4|15"), QStringLiteral("*")}},
        {true, {QStringLiteral("East|12|150|15|10|一郎"), QStringLiteral("*"), QString()}},
    };
    for (const auto& c : fuelCases) {
        FrmBatchNenpi dialog;
        dialog.show();
        ChooseMonth(dialog, QDate(2026, 11, 1));
        if (c.byStart)
            Click(dialog, "optDateSelect_0");
        const qsizetype before = files_->Workbooks.size();
        Click(dialog, "cmdPrint");
        ASSERT_EQ(files_->Workbooks.size(), before + 1) << dialogs_->messages().join(u'\n').toStdString();
        EXPECT_EQ(OpenpyxlRows(files_->Workbooks.back(), QStringLiteral("DataSheet"), 11, 13), c.rows);
        EXPECT_FALSE(dialog.isVisible());
    }

    // The idling list by month: one line per driver of the trips starting in November, then "T".
    FrmBatchIdling dialog;
    dialog.show();
    ChooseMonth(dialog, QDate(2026, 11, 1));
    Click(dialog, "cmdPrint");
    // Two workbooks come from the fuel cases above and the third from this run.
    ASSERT_EQ(files_->Workbooks.size(), 3) << dialogs_->messages().join(u'\n').toStdString();
    const QStringList lines = OpenpyxlRows(files_->Workbooks.back(), QStringLiteral("DataSheet"), 11, 14);
    ASSERT_EQ(lines.size(), 4);
    // Had the October trip of vehicle 31 been counted, this line would read 160, as the same
    // driver made it. Only the name and distance are compared; the idling figures behind them are
    // left open.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("一郎|100|"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("三郎|50|"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("T|150|"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("*"))) << lines[3].toStdString();
    EXPECT_TRUE(dialogs_->entries.isEmpty());
}

TEST_F(FuelIdlingTest, CancelDuringARunLeavesNoWorkbookAndTheDialogIdle)
{
    UseRealLists();
    Month();
    // Reading steps 1..n, writing steps n+1..2n (fuel: 2 vehicles; idling by day: 2 trips).
    const struct {
        const char* label;
        bool fuel;
        int cancelAt;
    } cases[] = {
        {"fuel, while reading", true, 1}, {"fuel, while writing", true, 3}, {"fuel, at the last step", true, 4},
        {"idling, while reading", false, 1}, {"idling, while writing", false, 3}, {"idling, at the last step", false, 4},
    };
    for (const auto& c : cases) {
        std::unique_ptr<BatchDialogFrame> dialog;
        if (c.fuel)
            dialog = std::make_unique<FrmBatchNenpi>();
        else
            dialog = std::make_unique<FrmBatchIdling>();
        dialog->show();
        if (c.fuel) {
            ChooseMonth(*dialog, QDate(2026, 11, 1));
        } else {
            // The day option makes the idling run use its list by day, where two trips start in
            // the period and give the four steps.
            ChooseDays(*dialog, QDate(2026, 11, 1), QDate(2026, 11, 30));
        }
        int steps = 0;
        // The handler runs inside the Print click below, while the list is still working, so
        // Cancel arrives in the middle of the run as it would from a user.
        QObject::connect(dialog->fmProgValue(), &clsAlarmLong::InputValue, dialog.get(), [&] {
            if (++steps == c.cancelAt)
                Click(*dialog, "cmdCancel");
        });
        Click(*dialog, "cmdPrint");
        EXPECT_EQ(steps, c.cancelAt) << c.label;   // stopped at the next step
        EXPECT_TRUE(files_->Workbooks.isEmpty()) << c.label;
        EXPECT_TRUE(dialogs_->entries.isEmpty()) << c.label << dialogs_->messages().join(u'\n').toStdString();
        EXPECT_TRUE(Idle(*dialog)) << c.label;
        // A request left standing would stop the next run of the same dialog at once.
        EXPECT_FALSE(dialog->fmProgValue()->CancelRequested()) << c.label;
    }

    // After a cancelled run the same dialog runs to the end, and Cancel while idle closes it.
    FrmBatchIdling dialog;
    dialog.show();
    ChooseMonth(dialog, QDate(2026, 11, 1));
    // The counter is not reset between the two runs, so the handler clicks Cancel at the first
    // step of the first run only and the second run can finish.
    int steps = 0;
    QObject::connect(dialog.fmProgValue(), &clsAlarmLong::InputValue, &dialog, [&] {
        if (++steps == 1)
            Click(dialog, "cmdCancel");
    });
    Click(dialog, "cmdPrint");
    EXPECT_TRUE(Idle(dialog));
    Click(dialog, "cmdPrint");
    EXPECT_EQ(files_->Workbooks.size(), 1);
    EXPECT_FALSE(dialog.isVisible());
    FrmBatchIdling idle;
    idle.show();
    // With no run to stop, the same button closes the dialog as rejected.
    Click(idle, "cmdCancel");
    EXPECT_FALSE(idle.isVisible());
    EXPECT_EQ(idle.result(), QDialog::Rejected);
}

TEST_F(FuelIdlingTest, TheListWriterDropsTheWorkbookWhenItsHookAsksToStop)
{
    UseRealLists();
    int asked = 0;
    bool wrote = false;
    // The result tells whether the workbook was shown. The hook answers no when first asked and
    // yes the second time; the count of 2 checked below shows that it is not asked again after
    // that.
    const bool shown = ListReport::RunWriter(
        QStringLiteral("燃料集計表.xls"), [&](Worksheet& data, Worksheet&) {
            data.setValue(11, 1, QStringLiteral("*"));
            wrote = true;
        },
        [&] { return ++asked == 2; });   // after the writing, then during the activation pass
    EXPECT_FALSE(shown);
    EXPECT_TRUE(wrote);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(files_->Workbooks.isEmpty());
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    // Without a hook, or one that never asks, the workbook is shown.
    EXPECT_TRUE(ListReport::RunWriter(QStringLiteral("燃料集計表.xls"),
                                      [](Worksheet& data, Worksheet&) { data.setValue(11, 1, QStringLiteral("*")); }));
    // Only this second call added a file; the stopped one left nothing behind.
    EXPECT_EQ(files_->Workbooks.size(), 1);
}
