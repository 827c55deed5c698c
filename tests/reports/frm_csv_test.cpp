// The event-button CSV window offscreen against a real database: the kind check, the default
// period, the driver list, the all-drivers box and the folder kept in the settings, the date
// swap, the missing-driver message, and an output run writing the chosen drivers' files.
#include "reports/FrmCSV.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window's controls by the names the form gives them.
struct Controls {
    // findChild returns null when no child has that type and name, so renaming a control in the
    // form makes the test crash where it first uses the pointer. The pointers are borrowed and
    // hold only while the window exists.
    explicit Controls(QWidget* w)
        : lblTitle(w->findChild<QLabel*>(QStringLiteral("lblTitle")))
        , lblOutputFolder(w->findChild<QLabel*>(QStringLiteral("lblOutputFolder")))
        , dtpDate_0(w->findChild<QDateEdit*>(QStringLiteral("dtpDate_0")))
        , dtpDate_1(w->findChild<QDateEdit*>(QStringLiteral("dtpDate_1")))
        , lstDriver(w->findChild<QListWidget*>(QStringLiteral("lstDriver")))
        , ChkAllDriver(w->findChild<QCheckBox*>(QStringLiteral("ChkAllDriver")))
        , pbBar(w->findChild<QProgressBar*>(QStringLiteral("pbBar")))
        , cmdFolder(w->findChild<QPushButton*>(QStringLiteral("cmdFolder")))
        , cmdOutput_0(w->findChild<QPushButton*>(QStringLiteral("cmdOutput_0")))
        , cmdOutput_1(w->findChild<QPushButton*>(QStringLiteral("cmdOutput_1")))
    {
    }
    QLabel *lblTitle, *lblOutputFolder;
    QDateEdit *dtpDate_0, *dtpDate_1;
    QListWidget* lstDriver;
    QCheckBox* ChkAllDriver;
    QProgressBar* pbBar;
    QPushButton *cmdFolder, *cmdOutput_0, *cmdOutput_1;
};

// Reads the stored value and not the window's own state, so a match shows that the setting was
// really written.
QString Setting(const char* key)
{
    return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("CSV"), QString::fromLatin1(key));
}

class FrmCSVTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // The folder variable has to be set before InitSettingsLocation, and SettingsFilePath is
        // asked for only after that. Otherwise the test could read and write settings outside its
        // temporary folder.
        qputenv("ZZ_SETTINGS_DIR", settings_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        QFile f(SettingsFilePath());
        // Opening with WriteOnly empties the file, so this has to come before SaveIniSetting. In
        // the other order the stored DIR would be lost and the window would not open on out_.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Config]\r\nZozevuzevaZar=True\r\n");
        f.close();
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("CSV"), QStringLiteral("DIR"), out_.path());

        exec("INSERT INTO Trucks (ID, TruckNo) VALUES (1, 1)");
        // Driver 0 must not appear in the list, which leaves three entries. Driver 5's empty name
        // makes the list fall back on its placeholder text.
        exec("INSERT INTO Drivers (ID, Name) VALUES (0, '未設定'), (3, '三郎'), (5, ''), (7, '七郎')");
        exec("INSERT INTO General (ID, TruckID, StartTime) VALUES (301, 1, '2010-05-01 07:00:00')");
        // Drivers 3 and 7 share the trip, so an output run for driver 3 alone must still leave
        // driver 7 without a file.
        exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (301, 3), (301, 7)");
        exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, Date) VALUES (301, 51, 1, '2010-05-01 08:02:00'),"
             " (301, 51, 2, '2010-05-01 17:45:00')");
    }
    // The environment variable and the configured location belong to the whole process. Clearing
    // them keeps later tests from using a folder that is deleted with this fixture.
    void TearDown() override
    {
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
        TheDb().close();
    }
    void exec(const char* sql) { ASSERT_TRUE(TheDb().execute(QString::fromUtf8(sql))) << TheDb().lastError().toStdString(); }
    // Today is set before the kind and before the window is shown, so the default period and the
    // file names follow 10 January 2010 and not the computer's clock. Kind 1 is the one the window
    // accepts.
    std::unique_ptr<FrmCSV> open(int kind = 1)
    {
        auto w = std::make_unique<FrmCSV>();
        w->setToday(QDate(2010, 1, 10));
        w->setProperty("SetMode", kind);
        w->show();
        return w;
    }

    TestDb testDb_;
    QTemporaryDir settings_, out_;
    ScopedDialogService dialogs_;
};

} // namespace

TEST_F(FrmCSVTest, OpensWithTheDefaultsAndRefusesOtherKinds)
{
    auto w = open();
    Controls ui(w.get());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("イベントボタンCSV出力"));
    EXPECT_EQ(ui.lblTitle->text(), QStringLiteral("イベントボタンCSVを出力します"));
    EXPECT_FALSE(ui.lblTitle->isVisible());
    // The 26th of the month before (across the year) to the 25th of this one.
    EXPECT_EQ(ui.dtpDate_0->date(), QDate(2009, 12, 26));
    EXPECT_EQ(ui.dtpDate_1->date(), QDate(2010, 1, 25));
    // Four drivers are stored and three are listed. The count is asserted before item(1) is used,
    // because item() returns null past the end.
    ASSERT_EQ(ui.lstDriver->count(), 3);
    EXPECT_EQ(ui.lstDriver->item(1)->text(), QStringLiteral("5:乗務員名未登録"));
    EXPECT_EQ(ui.lblOutputFolder->text(), out_.path());
    EXPECT_FALSE(ui.ChkAllDriver->isChecked());
    EXPECT_FALSE(ui.pbBar->isVisible());
    EXPECT_TRUE(ui.cmdOutput_0->isEnabled());

    // A refused kind still opens the window, but the title reports the error and both output
    // buttons are disabled, so no run can be started from it.
    auto other = open(2);
    EXPECT_EQ(other->windowTitle(), QStringLiteral("出力種別指定エラー"));
    EXPECT_FALSE(Controls(other.get()).cmdOutput_0->isEnabled());
    EXPECT_FALSE(Controls(other.get()).cmdOutput_1->isEnabled());
}

TEST_F(FrmCSVTest, AllDriversBoxAndFolderAreKept)
{
    auto w = open();
    Controls ui(w.get());
    // Selected first, so that ticking the box has something to clear. Without it the check for an
    // empty selection would pass even if the box only disabled the list.
    ui.lstDriver->item(0)->setSelected(true);
    // The click goes near the left edge, onto the box itself. The default is the middle of the
    // widget, which can lie beyond the label, where a check box does not react.
    QTest::mouseClick(ui.ChkAllDriver, Qt::LeftButton, {}, QPoint(5, ui.ChkAllDriver->height() / 2));
    EXPECT_TRUE(ui.ChkAllDriver->isChecked());
    EXPECT_FALSE(ui.lstDriver->isEnabled());
    EXPECT_TRUE(ui.lstDriver->selectedItems().isEmpty());
    EXPECT_EQ(Setting("AllDriver"), QStringLiteral("1"));

    // The answers are used in order: the empty path stands for a cancelled dialog, and the second
    // is the chosen folder.
    dialogs_->pathAnswers << QString() << QStringLiteral("/tmp/zz-csv-out");
    QTest::mouseClick(ui.cmdFolder, Qt::LeftButton);   // cancelled: nothing changes
    EXPECT_EQ(ui.lblOutputFolder->text(), out_.path());
    QTest::mouseClick(ui.cmdFolder, Qt::LeftButton);
    EXPECT_EQ(ui.lblOutputFolder->text(), QStringLiteral("/tmp/zz-csv-out"));
    EXPECT_EQ(Setting("DIR"), QStringLiteral("/tmp/zz-csv-out"));
    ASSERT_GE(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("CSV出力先フォルダーを選択してください。"));

    // A second window is opened while the first still exists, so the values it shows must already
    // have been stored at the click and not when the window closes.
    auto again = open();
    EXPECT_TRUE(Controls(again.get()).ChkAllDriver->isChecked());
    EXPECT_EQ(Controls(again.get()).lblOutputFolder->text(), QStringLiteral("/tmp/zz-csv-out"));
}

TEST_F(FrmCSVTest, OutputSwapsTheDatesAndNeedsADriver)
{
    auto w = open();
    Controls ui(w.get());
    // The start is set after the end on purpose. The first click ends at the missing-driver
    // message, yet the dates are in order afterwards, so the swap happens before the driver check.
    ui.dtpDate_0->setDate(QDate(2010, 5, 25));
    ui.dtpDate_1->setDate(QDate(2010, 4, 26));
    QTest::mouseClick(ui.cmdOutput_1, Qt::LeftButton);
    EXPECT_EQ(dialogs_->messages(), QStringList{QStringLiteral("担当者を選択してください。")});
    // The window must also be usable again after the early return, or the user could not select a
    // driver and retry.
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(ui.dtpDate_0->date(), QDate(2010, 4, 26));
    EXPECT_EQ(ui.dtpDate_1->date(), QDate(2010, 5, 25));

    // Selected in reverse, 7 before 3, while the result is "3,7": the list follows the order of
    // the rows, not the order of selection.
    ui.lstDriver->item(2)->setSelected(true);   // 七郎
    ui.lstDriver->item(0)->setSelected(true);   // 三郎
    EXPECT_EQ(w->GetDriverList(), QStringLiteral("3,7"));
    ui.lstDriver->item(2)->setSelected(false);
    QTest::mouseClick(ui.cmdOutput_1, Qt::LeftButton);
    // The count stays at the one earlier message, so a successful run shows no message of its own.
    EXPECT_EQ(dialogs_->messages().size(), 1);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(ui.pbBar->isVisible());
    // The date in the name is the day given to setToday, not a date of the period, and driver 7,
    // no longer selected, has no file.
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList{QStringLiteral("20100110-0000003.csv")});
    QFile f(QDir(out_.path()).filePath(QStringLiteral("20100110-0000003.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Three line ends are the header, the clock-in at 08:02 and the clock-out at 17:45.
    EXPECT_EQ(f.readAll().count("\r\n"), 3);
}
