// The batch dialog frame offscreen, with a recording worker in place of a report: the record
// handed over, the period messages, the progress bar, Enter, Cancel and the close box.
#include "batch/BatchDialogFrame.h"
#include "batch/BatchLists.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Drives a batch dialog through real clicks and key presses and checks the record it hands over,
// the messages it records and the state of its controls. RecordingDialog builds the controls, then
// calls InitDialog. A run started by OK or Enter arrives in RunWorker, which stores the condition
// and calls the worker a test installed. Workers execute while the click is still being handled,
// so they can look at the locked dialog in mid-run. The date function and TheConfig() are shared
// by all tests, so they are set before a dialog is made and put back afterwards.
const QDate kToday(2024, 6, 15);

using Worker = std::function<void(BatchCondition&, clsAlarmLong*, clsAlarmLong*)>;

// A dialog on the frame, laid out in code with the frame's control names.
class RecordingDialog : public BatchDialogFrame {
public:
    // The flags are stored before the body runs, and InitDialog is called from this body rather
    // than from the base constructor. The virtual calls made during initialisation therefore reach
    // the overrides below with after_, keepOnClose_ and failInit_ already set.
    explicit RecordingDialog(AfterRun after = AfterRun::StayOpen, bool keepOnClose = false, bool failInit = false)
        : after_(after), keepOnClose_(keepOnClose), failInit_(failInit)
    {
        auto* grid = new QGridLayout(this);
        auto add = [&](QWidget* w, const char* name, int row, int column) {
            // The object name is the link between a widget made here and a frame member such as
            // cmbBelong, which nothing in this class assigns. A changed name would leave the
            // accessors below without their control.
            w->setObjectName(QString::fromLatin1(name));
            grid->addWidget(w, row, column);
            return w;
        };
        add(new QLabel(this), "lblTitle", 0, 0);
        add(new QComboBox(this), "cmbBelong", 1, 0);
        add(new QComboBox(this), "cmbDriver", 1, 1);
        // Radio buttons with the same parent are exclusive in Qt, so checking the day option in a
        // test also unchecks this one.
        add(new QRadioButton(QStringLiteral("月単位"), this), "optDate_0", 2, 0);
        add(new QRadioButton(QStringLiteral("日単位"), this), "optDate_1", 2, 1);
        add(new QDateEdit(this), "dtMonth", 3, 0);
        add(new QDateEdit(this), "dtpDate_0", 4, 0);
        add(new QDateEdit(this), "dtpDate_1", 4, 1);
        add(new QProgressBar(this), "pbBar", 5, 0);
        add(new QLabel(this), "lblPercent", 5, 1);
        add(new QPushButton(QStringLiteral("ＯＫ"), this), "cmdPrint", 6, 0);
        add(new QPushButton(QStringLiteral("キャンセル"), this), "cmdCancel", 6, 1);
        // Comes last because the controls must exist and carry their names before the frame is
        // initialised.
        InitDialog(QStringLiteral("テスト帳票印刷"), QStringLiteral("テスト帳票を印刷します"));
    }

    // May stay empty; a run is then only recorded and ends at once.
    Worker worker;
    QList<BatchCondition> runs;

    QComboBox* belong() const { return cmbBelong; }
    QComboBox* driver() const { return cmbDriver; }
    QRadioButton* dayOption() const { return optDate_1; }
    QDateEdit* month() const { return dtMonth; }
    QDateEdit* dayFrom() const { return dtpDate_0; }
    QDateEdit* dayTo() const { return dtpDate_1; }
    QProgressBar* bar() const { return pbBar; }
    QLabel* percent() const { return lblPercent; }
    QLabel* title() const { return lblTitle; }
    QPushButton* ok() const { return cmdPrint; }
    QPushButton* cancel() const { return cmdCancel; }

protected:
    // Throws on request, so that a test can see how the frame takes a failing initialisation.
    void InitOwn() override
    {
        if (failInit_)
            throw std::runtime_error("init");
    }
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override
    {
        // Copied before the worker is called, so a run is counted even if the worker throws, and a
        // worker that changes the condition does not alter the stored record.
        runs.append(condition);
        if (worker)
            worker(condition, progMax, progValue);
    }
    AfterRun AfterRunRule() const override { return after_; }
    bool KeepsWindowOnClose() const override { return keepOnClose_; }

private:
    AfterRun after_;
    bool keepOnClose_;
    bool failInit_;
};

class BatchFrameTest : public ::testing::Test {
protected:
    ScopedDialogService dialogs;
    bool excelBefore = false;

    void SetUp() override
    {
        // With a fixed day the initial picker values and the future date check give the same
        // result whenever the tests run.
        BatchDialogFrame::SetTodayFunction([] { return kToday; });
        // The flag lives in the shared configuration, so the old value is kept for TearDown.
        excelBefore = TheConfig().ExcelAvailable;
        TheConfig().ExcelAvailable = true;
    }
    void TearDown() override
    {
        TheConfig().ExcelAvailable = excelBefore;
        BatchDialogFrame::SetTodayFunction(nullptr);
    }
    // Gives the recorded texts in the order they were shown. Icons are left out, so tests read
    // those from the entries directly.
    QStringList messages()
    {
        QStringList texts;
        for (const auto& e : dialogs->entries)
            texts << e.text;
        return texts;
    }
};

}   // namespace

TEST_F(BatchFrameTest, InitialStateAndTheRecordHandedOver)
{
    RecordingDialog dialog;
    EXPECT_TRUE(dialog.InitOk());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("テスト帳票印刷"));
    EXPECT_EQ(dialog.title()->text(), QStringLiteral("テスト帳票を印刷します"));
    // The month picker is set to the first of the current month: 15 June gives 1 June. The day
    // picker takes today unchanged.
    EXPECT_EQ(dialog.month()->date(), QDate(2024, 6, 1));
    EXPECT_EQ(dialog.dayFrom()->date(), kToday);
    EXPECT_TRUE(dialog.month()->isEnabled());
    EXPECT_FALSE(dialog.dayFrom()->isEnabled());
    EXPECT_EQ(dialog.belong()->itemText(0), QStringLiteral("全所属"));
    EXPECT_EQ(dialog.driver()->itemText(0), QStringLiteral("全乗務員"));
    // A child widget counts as visible in Qt only when its window is shown, so the hidden bar can
    // be checked only after show().
    dialog.show();
    EXPECT_FALSE(dialog.bar()->isVisible());

    // The month option with a future month: no message, the period handed over as it is.
    dialog.month()->setDate(QDate(2024, 9, 1));
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    // ASSERT rather than EXPECT, because the lines below index into runs. The click returns only
    // when the run is over, so no waiting is needed.
    ASSERT_EQ(dialog.runs.size(), 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    const BatchCondition& month = dialog.runs[0];
    // The first entry of each list stands for no restriction and gives ID 0. The office name stays
    // empty instead of carrying the text of that entry.
    EXPECT_EQ(month.BelongID, 0);
    EXPECT_TRUE(month.BelongName.isEmpty());
    EXPECT_EQ(month.RangeKind, 0);
    EXPECT_EQ(month.DriverID, 0);
    EXPECT_EQ(month.FromDate, QDateTime(QDate(2024, 9, 1), QTime(0, 0)));
    // The end of the period is the last second of the month's last day, here 30 September
    // 23:59:59, so the whole day is included.
    EXPECT_EQ(month.ToDate, QDateTime(QDate(2024, 9, 30), QTime(23, 59, 59)));

    // A reversed day range is swapped in the pickers and runs.
    dialog.dayOption()->setChecked(true);
    EXPECT_FALSE(dialog.month()->isEnabled());
    EXPECT_TRUE(dialog.dayFrom()->isEnabled());
    dialog.dayFrom()->setDate(QDate(2024, 2, 10));
    dialog.dayTo()->setDate(QDate(2024, 2, 1));
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    ASSERT_EQ(dialog.runs.size(), 2);
    EXPECT_EQ(dialog.dayFrom()->date(), QDate(2024, 2, 1));
    EXPECT_EQ(dialog.dayTo()->date(), QDate(2024, 2, 10));
    EXPECT_EQ(dialog.runs[1].RangeKind, 1);
    // The end comes from the swapped value: 10 February was typed as the start, and it becomes the
    // end with the time 23:59:59.
    EXPECT_EQ(dialog.runs[1].ToDate, QDateTime(QDate(2024, 2, 10), QTime(23, 59, 59)));
    EXPECT_TRUE(dialog.isVisible());   // this dialog stays open after a run
}

TEST_F(BatchFrameTest, RefusedPeriodsAndNoExcelShowTheirMessageAndRunNothing)
{
    RecordingDialog dialog;
    dialog.show();
    dialog.dayOption()->setChecked(true);
    dialog.dayFrom()->setDate(QDate(2024, 6, 1));
    // One day after kToday, the smallest step into the future that must be refused.
    dialog.dayTo()->setDate(QDate(2024, 6, 16));
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    dialog.dayTo()->setDate(QDate(2024, 5, 1));   // 05/01 to 06/01: one month
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("未来日は指定できません。"),
                                       QStringLiteral("日付範囲は、1ヶ月以内で指定してください。")}));
    // Period messages carry no icon, unlike the Excel message further down, which is a warning.
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::None);
    EXPECT_TRUE(dialog.runs.isEmpty());
    // The dialog is usable again and keeps the operator's (swapped) values.
    EXPECT_TRUE(dialog.ok()->isEnabled());
    EXPECT_TRUE(dialog.belong()->isEnabled());
    EXPECT_TRUE(dialog.dayFrom()->isEnabled());
    EXPECT_EQ(dialog.dayFrom()->date(), QDate(2024, 5, 1));
    EXPECT_EQ(dialog.dayTo()->date(), QDate(2024, 6, 1));

    // Emptied so that messages() and entries[0] below speak only of the next click.
    dialogs->entries.clear();
    TheConfig().ExcelAvailable = false;
    // The pickers still hold the refused range 1 May to 1 June. Only the Excel message is
    // expected, so the Excel check has to come before the period check and end the attempt.
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Excelを起動できません。")});
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);
    EXPECT_TRUE(dialog.runs.isEmpty());
}

// The sampled values have to match the step count exactly: 12500 of 50000 is 25%, 25000 is 50% and
// 50000 is 100%. The checks sit inside the worker because the bar is hidden and the percent text
// cleared once the run ends.
TEST_F(BatchFrameTest, FiftyThousandStepsFillTheBarInProportion)
{
    RecordingDialog dialog;
    dialog.show();
    QList<int> seenValues;
    QStringList seenPercents;
    bool barShown = false;
    dialog.worker = [&](BatchCondition&, clsAlarmLong* progMax, clsAlarmLong* progValue) {
        // Read before the first step is announced, so the bar must already be shown when the
        // worker starts.
        barShown = dialog.bar()->isVisible() && dialog.percent()->isVisible();
        progMax->setCurrentValue(50000);
        for (int i = 1; i <= 50000; ++i) {
            // The argument is the amount to add, not the new position: 50000 calls with 1 bring
            // the bar to 50000.
            progValue->setCurrentValue(1);
            if (i == 12500 || i == 25000 || i == 50000) {
                seenValues << dialog.bar()->value();
                seenPercents << dialog.percent()->text();
            }
        }
        EXPECT_EQ(dialog.bar()->maximum(), 50000);
        progValue->setCurrentValue(1);   // one step too many stays at the end
        EXPECT_EQ(dialog.bar()->value(), 50000);
    };
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    ASSERT_EQ(dialog.runs.size(), 1);
    EXPECT_TRUE(barShown);
    EXPECT_EQ(seenValues, (QList<int>{12500, 25000, 50000}));
    EXPECT_EQ(seenPercents, (QStringList{QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("100%")}));
    // Back to idle: bar hidden, percent cleared.
    EXPECT_FALSE(dialog.bar()->isVisible());
    EXPECT_TRUE(dialog.percent()->text().isEmpty());

    // A worker announcing no steps gets a bar of 100.
    dialog.worker = [&](BatchCondition&, clsAlarmLong* progMax, clsAlarmLong* progValue) {
        progMax->setCurrentValue(0);
        // With the maximum taken as 100, adding 50 gives 50%. This also shows that the bar starts
        // again from zero, since the run before left it at 50000.
        progValue->setCurrentValue(50);
        EXPECT_EQ(dialog.bar()->maximum(), 100);
        EXPECT_EQ(dialog.percent()->text(), QStringLiteral("50%"));
    };
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    EXPECT_EQ(dialog.runs.size(), 2);
}

// The worker stays installed for all three runs, so each of them also receives the two nested key
// presses. Counts of 1, 2 and 3 show that none of these started a further run.
TEST_F(BatchFrameTest, EnterInAnyControlRunsOnce)
{
    RecordingDialog dialog;
    dialog.show();
    dialog.worker = [&](BatchCondition&, clsAlarmLong* progMax, clsAlarmLong* progValue) {
        progMax->setCurrentValue(2);
        // Enter again during the run starts nothing more.
        QTest::keyClick(dialog.belong(), Qt::Key_Return);
        QTest::keyClick(dialog.cancel(), Qt::Key_Enter);
        progValue->setCurrentValue(1);
    };
    dialog.belong()->setFocus();
    // Key_Return is the main key and Key_Enter the one on the keypad; the test uses both because
    // Qt reports them as different keys.
    QTest::keyClick(dialog.belong(), Qt::Key_Return);
    EXPECT_EQ(dialog.runs.size(), 1);
    EXPECT_FALSE(dialog.cancel()->isDown());
    EXPECT_TRUE(dialog.isVisible());   // Enter on Cancel during the run did not close it
    // Enter while Cancel has the focus runs the dialog too, as it does from every other control.
    QTest::keyClick(dialog.cancel(), Qt::Key_Return);
    EXPECT_EQ(dialog.runs.size(), 2);
    QTest::keyClick(dialog.dayTo(), Qt::Key_Enter);
    EXPECT_EQ(dialog.runs.size(), 3);
}

// Stopping is cooperative: Cancel only raises a flag on the progress value, and the worker has to
// look at it between steps. The inputs are locked during the run while Cancel stays enabled.
TEST_F(BatchFrameTest, CancelDuringARunRequestsTheStopAndTheDialogReturnsToIdle)
{
    RecordingDialog dialog;
    dialog.show();
    int stepsDone = 0;
    bool inputsLocked = false;
    bool cancelUsable = false;
    dialog.worker = [&](BatchCondition&, clsAlarmLong* progMax, clsAlarmLong* progValue) {
        progMax->setCurrentValue(10);
        for (int i = 0; i < 10; ++i) {
            // Asked at the top of each step, so a step in progress when Cancel is clicked is still
            // completed.
            if (progValue->CancelRequested())
                return;   // as after "no data"
            if (i == 3) {
                inputsLocked = !dialog.belong()->isEnabled() && !dialog.ok()->isEnabled() && !dialog.month()->isEnabled();
                cancelUsable = dialog.cancel()->isEnabled();
                QTest::mouseClick(dialog.cancel(), Qt::LeftButton);
            }
            progValue->setCurrentValue(1);
            ++stepsDone;
        }
    };
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    EXPECT_TRUE(inputsLocked);
    EXPECT_TRUE(cancelUsable);
    // The click comes at i = 3, after steps 0 to 2. That step still finishes and makes the count
    // 4; at i = 4 the worker sees the request and returns.
    EXPECT_EQ(stepsDone, 4);
    EXPECT_TRUE(dialog.isVisible());   // Cancel during a run stops the run, not the dialog
    EXPECT_TRUE(dialog.ok()->isEnabled());
    EXPECT_TRUE(dialog.belong()->isEnabled());
    EXPECT_FALSE(dialog.bar()->isVisible());
    EXPECT_FALSE(dialog.fmProgValue()->CancelRequested());   // the next run starts afresh

    // The close box and Esc during a run are the same request.
    QList<bool> closeResults;
    QList<bool> requested;
    dialog.worker = [&](BatchCondition&, clsAlarmLong*, clsAlarmLong* progValue) {
        // During a run the close is refused, so close() returns false and the window stays, but
        // the stop request is set.
        closeResults << dialog.close();
        requested << progValue->CancelRequested();
        // Without this the flag set by close() would still be up, and the check after Esc would
        // prove nothing.
        progValue->ClearCancel();
        QTest::keyClick(dialog.belong(), Qt::Key_Escape);
        requested << progValue->CancelRequested();
    };
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    // The single entry also shows that the worker ran once.
    EXPECT_EQ(closeResults, QList<bool>{false});
    EXPECT_EQ(requested, (QList<bool>{true, true}));
    EXPECT_TRUE(dialog.isVisible());

    // A worker that fails returns the dialog to idle without a message.
    dialog.worker = [&](BatchCondition&, clsAlarmLong*, clsAlarmLong*) { throw std::runtime_error("worker"); };
    QTest::mouseClick(dialog.ok(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.ok()->isEnabled());
    // The entries are not cleared anywhere in this test, so this covers the cancelled run and the
    // refused close as well as the failure.
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

// Each block has its own dialog, since the rules for closing and for the end of a run are fixed at
// construction.
TEST_F(BatchFrameTest, TheCloseBoxActsAsCancelAndAfterRunRules)
{
    {
        RecordingDialog dialog;
        dialog.show();
        // With no run active the close is accepted and gives the result Rejected.
        EXPECT_TRUE(dialog.close());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.runs.isEmpty());
    }
    {
        // The list dialogs keep their window: closing only hides it.
        RecordingDialog dialog(BatchDialogFrame::AfterRun::Hide, true);
        dialog.show();
        // close() reports false because the close itself is refused, although the window
        // disappears. The same object can then be shown and run again.
        EXPECT_FALSE(dialog.close());
        EXPECT_FALSE(dialog.isVisible());
        dialog.show();
        QTest::mouseClick(dialog.ok(), Qt::LeftButton);
        EXPECT_EQ(dialog.runs.size(), 1);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        RecordingDialog dialog(BatchDialogFrame::AfterRun::Close);
        dialog.show();
        QTest::mouseClick(dialog.ok(), Qt::LeftButton);
        EXPECT_EQ(dialog.runs.size(), 1);
        EXPECT_FALSE(dialog.isVisible());
        // A completed run ends this dialog with Accepted, which lets a caller tell it from the
        // close box above.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // An initialisation error leaves only Cancel.
        RecordingDialog dialog(BatchDialogFrame::AfterRun::Close, false, true);
        // The exception thrown by InitOwn does not leave the constructor; the dialog exists and
        // reports the failure through InitOk.
        EXPECT_FALSE(dialog.InitOk());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("帳票指定エラー"));
        EXPECT_EQ(dialog.title()->text(), QStringLiteral("帳票指定エラー"));
        EXPECT_FALSE(dialog.ok()->isEnabled());
        EXPECT_FALSE(dialog.belong()->isEnabled());
        EXPECT_FALSE(dialog.month()->isEnabled());
        EXPECT_TRUE(dialog.cancel()->isEnabled());
    }
}

// Checks the office and driver lists against a few known rows. The members are destroyed in
// reverse order, so db goes before the tdb it is connected to.
class BatchListsTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        // Each row stands for one case: an office with a name, one with NULL, one marked as
        // deleted, and a driver with an empty name. Office 30000 is inserted before 20, so the
        // expected list cannot simply follow the order of insertion.
        for (const char* sql : {"INSERT INTO Belongs (ID,Name) VALUES (30000,'East')",
                                "INSERT INTO Belongs (ID,Name) VALUES (20,NULL)",
                                "INSERT INTO Belongs (ID,Name,REC_DelFlag) VALUES (10,'Gone',1)",
                                "INSERT INTO Drivers (ID,Name,BelongID) VALUES (7,'Sato',30000)",
                                "INSERT INTO Drivers (ID,Name,BelongID) VALUES (8,'',30000)",
                                "INSERT INTO Drivers (ID,Name,BelongID) VALUES (9,'Ito',20)"})
            ASSERT_TRUE(db.execute(QString::fromUtf8(sql))) << sql << ": " << db.lastError().toStdString();
    }
};

TEST_F(BatchListsTest, OfficesAndDriversWithTheirFallbacks)
{
    auto texts = [](const QList<BatchListItem>& items) {
        QStringList out;
        for (const auto& item : items)
            out << QStringLiteral("%1=%2").arg(item.Text).arg(item.Value);
        return out;
    };
    // An office without a name is shown by its ID, hence 20=20, and the deleted office 10 is
    // missing.
    EXPECT_EQ(texts(BatchLists::FillBelongCombo(db)),
              (QStringList{QStringLiteral("全所属=0"), QStringLiteral("20=20"), QStringLiteral("East=30000")}));
    QStringList east = texts(BatchLists::FillDriverCombo(db, 30000));
    ASSERT_EQ(east.size(), 3);
    EXPECT_EQ(east[0], QStringLiteral("全乗務員=0"));
    // Only the first entry has a fixed place in this test. The drivers after it are looked up with
    // contains, so their order is not tested.
    east.sort();
    EXPECT_TRUE(east.contains(QStringLiteral("8:乗務員名未登録=8")));
    EXPECT_TRUE(east.contains(QStringLiteral("Sato=7")));
    // Office 0 means all offices: the three inserted drivers plus the entry for all.
    EXPECT_EQ(BatchLists::FillDriverCombo(db, 0).size(), 4);   // the administrator (-1) is not listed

    db.close();
    // With the connection closed the lists still hold their first entry, so a caller gets a usable
    // list instead of an empty one.
    EXPECT_EQ(texts(BatchLists::FillBelongCombo(db)), QStringList{QStringLiteral("全所属=0")});
    EXPECT_EQ(texts(BatchLists::FillDriverCombo(db, 0)), QStringList{QStringLiteral("全乗務員=0")});
}

TEST_F(BatchListsTest, TheDialogHandsOverTheChosenOfficeAndDriver)
{
    // The dialog takes its lists from the shared connection, not from db, so this has to be open
    // before the dialog is created.
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    ScopedDialogService dialogs;
    // This fixture does not set the day and the Excel flag as BatchFrameTest does, so the test
    // sets them and restores them at its end.
    BatchDialogFrame::SetTodayFunction([] { return kToday; });
    const bool excelBefore = TheConfig().ExcelAvailable;
    TheConfig().ExcelAvailable = true;
    {
        RecordingDialog dialog;
        dialog.show();
        ASSERT_EQ(dialog.belong()->count(), 3);
        EXPECT_EQ(dialog.driver()->count(), 4);
        // Choosing an office refills the drivers with that office's.
        dialog.belong()->setFocus();
        // Moves from the entry for all over office 20 to East. Key presses act as the operator
        // would; in Qt, setCurrentIndex does not send the activated signal that a user's choice
        // does.
        QTest::keyClick(dialog.belong(), Qt::Key_Down);
        QTest::keyClick(dialog.belong(), Qt::Key_Down);
        ASSERT_EQ(dialog.belong()->currentText(), QStringLiteral("East"));
        // The entry for all, Sato and the unnamed driver 8. Ito belongs to office 20 and drops
        // out.
        ASSERT_EQ(dialog.driver()->count(), 3);
        // Found by the stored ID, so the test does not depend on the driver's place in the list.
        dialog.driver()->setCurrentIndex(dialog.driver()->findData(7));
        QTest::mouseClick(dialog.ok(), Qt::LeftButton);
        ASSERT_EQ(dialog.runs.size(), 1);
        EXPECT_EQ(dialog.runs[0].BelongID, 30000);
        // For a chosen office the name is handed over with the ID, whereas the entry for all gives
        // an empty name.
        EXPECT_EQ(dialog.runs[0].BelongName, QStringLiteral("East"));
        EXPECT_EQ(dialog.runs[0].DriverID, 7);
    }
    TheConfig().ExcelAvailable = excelBefore;
    BatchDialogFrame::SetTodayFunction(nullptr);
    // Closed after the block above has destroyed the dialog that used it.
    TheDb().close();
}
