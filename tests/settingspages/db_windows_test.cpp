// The export/import window and the maintenance window, driven as the operator does: an export
// and its import into another database (the program then ends), the stored job choice, the
// backup question (cancel, missing folder, no backup), the remote-server reminder, the export
// backup of the GPS-logger model, and the settings tree opening the two database pages.
#include "settingspages/DbAdminWindows.h"
#include "settingspages/FrmDBBackup.h"
#include "settingspages/FrmDBMaintenance.h"
#include "settingspages/FrmDatabaseConfig.h"
#include "settingspages/FrmUserSet.h"
#include "settings/AdminMenuNodes.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "support/TestDb.h"
#include "dbadmin/db_seed.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DbWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(source);
        qputenv("ZZ_SETTINGS_DIR", QDir(work.path()).filePath("settings").toUtf8());
        QDir().mkpath(QDir(work.path()).filePath("settings"));
        ASSERT_TRUE(InitSettingsLocation());
        SetCommonAppDataFolder(QDir(work.path()).filePath("common"));
        saved = TheConfig();
        ASSERT_TRUE(TheDb().open(source.connectionString(), DbEngine::PostgreSql));
        Seed(TheDb());
        GlobalConfig& c = TheConfig();
        c.LoginInfo.PWD.clear();
        c.LoginInfo.SystemModel = 0;
        c.HostedServerMode = false;
        c.DbServerInfo.IsLocalServer = true;
        c.DbServerInfo.Backup = {};
        exportDir = QDir(work.path()).filePath(QStringLiteral("エクスポート 先"));
        QDir().mkpath(exportDir);
    }
    void TearDown() override
    {
        TheDb().close();
        TheConfig() = saved;
        TheConfig().SettingsLocation = {};
        SetCommonAppDataFolder(QString());
        WindowRegistry::Reset();
        qunsetenv("ZZ_SETTINGS_DIR");
    }
    int trips() { return TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM General")).toInt(); }

    TestDb source;
    QTemporaryDir work;
    GlobalConfig saved;
    QString exportDir;
};

template <class T>
T* child(const QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST_F(DbWindowsTest, ExportThenImportIntoAnotherDatabaseEndsTheProgram)
{
    const Snapshot before = Take(TheDb());
    TheConfig().DbServerInfo.Backup.DirEx = exportDir;
    TheConfig().DbServerInfo.Backup.BackupComp = 1;
    {
        ScopedDialogService dialogs;
        FrmDBBackup window;
        EXPECT_TRUE(child<QPushButton>(&window, "cmdStart")->isEnabled());
        EXPECT_EQ(child<QLabel>(&window, "lblBackupFolder")->text(), exportDir);
        EXPECT_TRUE(child<QCheckBox>(&window, "optCompress")->isChecked());
        dialogs->yesNoAnswers = {true};
        EXPECT_TRUE(window.cmdStartClick());
        ASSERT_EQ(dialogs->entries.size(), 2) << dialogs->messages().join(u'|').toStdString();
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("エクスポート確認"));
        EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("エクスポートが終了しました。"));
        EXPECT_EQ(QDir(exportDir).entryList(QDir::Files), QStringList{QStringLiteral("DBBackup")});
        // Switching to import shows the export's date.
        window.selectJob(1);
        EXPECT_TRUE(child<QLabel>(&window, "lblMessage")->text().startsWith(QStringLiteral("エクスポートされた日時は、")));
        window.done(QDialog::Rejected);
    }
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("DB"), QStringLiteral("DBBackupMode")), QStringLiteral("1"));

    TestDb target;
    ZZ_REQUIRE_TEST_DB(target);
    TheDb().close();
    ASSERT_TRUE(TheDb().open(target.connectionString(), DbEngine::PostgreSql));
    TheConfig().DbServerInfo.Backup.BackupMode = 1;
    QWidget mainWindow;
    WindowRegistry::Register(QStringLiteral("MainScreen"), &mainWindow);
    mainWindow.show();
    ScopedDialogService dialogs;
    FrmDBBackup window;
    int stops = 0;
    window.setImportServerStopper([&stops] { ++stops; });
    EXPECT_EQ(window.selectedJob(), 1);
    EXPECT_FALSE(child<QCheckBox>(&window, "optCompress")->isEnabled());
    // No: nothing happens.
    EXPECT_FALSE(window.cmdStartClick());
    EXPECT_EQ(stops, 0);
    dialogs->yesNoAnswers = {true};
    EXPECT_TRUE(window.cmdStartClick());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(dialogs->messages().last().startsWith(QStringLiteral("インポートが終了しました。")));
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(Take(TheDb()), before);
}

TEST_F(DbWindowsTest, ImportWithoutExportRefusesAndStoredModeSelectsDeletion)
{
    TheConfig().DbServerInfo.Backup.DirEx = exportDir;
    TheConfig().DbServerInfo.Backup.BackupMode = 1;
    {
        ScopedDialogService dialogs;
        FrmDBBackup window;
        EXPECT_FALSE(window.cmdStartClick());
        EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("エクスポートされたデータがありません。")});
    }
    // The operation-data deletion, selected by the stored mode alone, removes every trip and
    // keeps the masters.
    TheConfig().DbServerInfo.Backup.BackupMode = 3;
    ScopedDialogService dialogs;
    FrmDBBackup window;
    EXPECT_TRUE(child<QRadioButton>(&window, "optCommand_3")->isChecked());
    dialogs->yesNoAnswers = {true};
    EXPECT_TRUE(window.cmdStartClick());
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("削除が終了しました。"));
    EXPECT_EQ(trips(), 0);
    EXPECT_EQ(TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM TenkoAns")).toInt(), 0);
    EXPECT_EQ(TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM EntrysNew WHERE GeneralID=0")).toInt(), 4);
    EXPECT_EQ(TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM Trucks")).toInt(), 2);
}

TEST_F(DbWindowsTest, MaintenanceBackupQuestionAndPurge)
{
    const QString backupDir = QDir(work.path()).filePath(QStringLiteral("bk"));
    TheConfig().DbServerInfo.Backup.Enable = true;
    TheConfig().DbServerInfo.Backup.Dir = backupDir;   // not there yet
    ScopedDialogService dialogs;
    FrmDBMaintenance window;
    EXPECT_TRUE(child<QRadioButton>(&window, "optBackup_1")->isChecked());
    EXPECT_EQ(child<QLabel>(&window, "lblBackupFolder")->text(), backupDir);
    window.setPickedMonth(QDate(2023, 5, 9));

    // Cancel at the backup question, then a missing backup folder: nothing deleted.
    dialogs->threeWayAnswers = {DialogAnswer::Cancel, DialogAnswer::Yes};
    window.cmdDeleteClick();
    window.cmdDeleteClick();
    EXPECT_EQ(trips(), 4);
    ASSERT_EQ(dialogs->entries.size(), 3);
    EXPECT_EQ(dialogs->entries[1].kind, QStringLiteral("yesnocancel"));
    EXPECT_EQ(dialogs->entries[2].title, QStringLiteral("選択フォルダエラー"));
    EXPECT_EQ(dialogs->entries[2].text, QStringLiteral("指定されたバックアップフォルダが存在しません。"));

    // Yes with the folder: the backup file is written, then the trips before May go.
    QDir().mkpath(backupDir);
    dialogs->entries.clear();
    dialogs->threeWayAnswers = {DialogAnswer::Yes};
    dialogs->yesNoAnswers = {true};
    window.cmdDeleteClick();
    EXPECT_EQ(QDir(backupDir).entryList({QStringLiteral("*.bkf")}, QDir::Files).size(), 1);
    EXPECT_TRUE(dialogs->messages().value(0).startsWith(QStringLiteral("データベースバックアップ完了"))) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("削除確認"));
    EXPECT_EQ(trips(), 2);
    EXPECT_EQ(window.deletedTrips(), 2);
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(DbWindowsTest, RemoteServerRemindsAndExportBackupOfTheLoggerModel)
{
    {
        TheConfig().DbServerInfo.IsLocalServer = false;
        ScopedDialogService dialogs;
        FrmDBMaintenance window;
        EXPECT_FALSE(child<QRadioButton>(&window, "optBackup_1")->isEnabled());
        EXPECT_EQ(child<QLabel>(&window, "lblBackupFolder")->text(),
                  QStringLiteral("リモート接続でバックアップ機能は使用できません。"));
        window.setPickedMonth(QDate(2023, 5, 1));
        dialogs->yesNoAnswers = {false};
        window.cmdDeleteClick();
        ASSERT_EQ(dialogs->entries.size(), 2);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("バックアップ確認"));
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("データを削除する前にサーバー上で\nデータベースのバックアップを実行して下さい。"));
        EXPECT_EQ(trips(), 4);
    }
    // The GPS-logger model backs up by exporting into the backup folder.
    TheConfig().DbServerInfo.IsLocalServer = true;
    TheConfig().LoginInfo.SystemModel = 1;
    TheConfig().DbServerInfo.Backup.Enable = true;
    TheConfig().DbServerInfo.Backup.Dir = exportDir;
    TheConfig().DbServerInfo.Backup.BackupComp = 0;
    ScopedDialogService dialogs;
    FrmDBMaintenance window;
    window.setPickedMonth(QDate(2023, 5, 1));
    dialogs->threeWayAnswers = {DialogAnswer::Yes};
    dialogs->yesNoAnswers = {true};
    window.cmdDeleteClick();
    EXPECT_TRUE(QFileInfo::exists(QDir(exportDir).filePath(QStringLiteral("BackupInfo.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(exportDir).filePath(QStringLiteral("OpData.data"))));
    EXPECT_EQ(trips(), 2);
    EXPECT_EQ(child<QLabel>(&window, "lblMessageEx")->text(), QStringLiteral("データ削除終了。運行データ2件を削除しました。"));
}

// データ削除 ends with what it deleted on both models, also when nothing was old enough.
TEST_F(DbWindowsTest, PurgeEndsWithWhatWentOnBothModels)
{
    // The classic model takes the April trips, the GPS-logger model those of May.
    const struct {
        int model;
        QDate picked;
        int left;
    } cases[] = {{0, QDate(2023, 5, 1), 2}, {1, QDate(2023, 6, 1), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        TheConfig().LoginInfo.SystemModel = c.model;
        ScopedDialogService dialogs;
        FrmDBMaintenance window;
        window.show();
        window.setPickedMonth(c.picked);
        auto* purge = child<QPushButton>(&window, "cmdDelete");
        QLabel* message = child<QLabel>(&window, "lblMessageEx");
        dialogs->yesNoAnswers = {true};
        QTest::mouseClick(purge, Qt::LeftButton);
        EXPECT_EQ(trips(), c.left);
        EXPECT_EQ(message->text(), QStringLiteral("データ削除終了。運行データ2件を削除しました。"));
        dialogs->yesNoAnswers = {true};
        QTest::mouseClick(purge, Qt::LeftButton);
        EXPECT_EQ(trips(), c.left);
        EXPECT_EQ(message->text(), QStringLiteral("データ削除終了。削除する運行データはありませんでした。"));
    }
}

// Types a month over the whole month box and leaves it, as the operator does.
void TypeMonth(QWidget* window, const QDate& month)
{
    auto* box = child<QDateEdit>(window, "dtpDate");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, month.toString(QStringLiteral("yyyy/MM")));
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_EQ(box->date().year(), month.year());
    ASSERT_EQ(box->date().month(), month.month());
}

// A month still to come would take every trip, this month's too: データ削除 refuses it with a
// message before the backup question and deletes nothing; this month itself is taken.
TEST_F(DbWindowsTest, PurgeRefusesAMonthStillToCome)
{
    TheConfig().DbServerInfo.Backup.Enable = true;
    const QDate today = QDate::currentDate();
    const QString thisMonth = today.toString(QStringLiteral("yyyy/MM"));
    ScopedDialogService dialogs;
    FrmDBMaintenance window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* purge = child<QPushButton>(&window, "cmdDelete");
    for (const QDate& future : {today.addMonths(1), today.addYears(1), QDate(2999, 12, 1)}) {
        SCOPED_TRACE(future.toString(Qt::ISODate).toStdString());
        dialogs->entries.clear();
        TypeMonth(&window, future);
        dialogs->threeWayAnswers = {DialogAnswer::No};
        dialogs->yesNoAnswers = {true};
        QTest::mouseClick(purge, Qt::LeftButton);
        ASSERT_EQ(dialogs->entries.size(), 1) << dialogs->messages().join(u'|').toStdString();
        EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("message"));
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("入力値エラー"));
        EXPECT_EQ(dialogs->entries[0].text,
                  QStringLiteral("未来の月（%1）は指定できません。\n今月（%2）までの月を指定してください。")
                      .arg(future.toString(QStringLiteral("yyyy/MM")), thisMonth));
        EXPECT_EQ(trips(), 4);
        EXPECT_EQ(window.deletedTrips(), 0);
        EXPECT_TRUE(window.isEnabled());
        EXPECT_TRUE(child<QLabel>(&window, "lblMessageEx")->text().isEmpty());
    }
    // This month: the trips before it go, after the backup question (No) and the deletion question.
    dialogs->entries.clear();
    TypeMonth(&window, today);
    dialogs->threeWayAnswers = {DialogAnswer::No};
    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(purge, Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 2) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("バックアップ確認"));
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("削除確認"));
    EXPECT_EQ(trips(), 0);
}

// The purge's result line tells what the last データ削除 did for its month: it goes as soon as
// another month is chosen, so that it never reads as the outcome for that one.
TEST_F(DbWindowsTest, PurgeResultGoesWhenTheMonthChanges)
{
    ScopedDialogService dialogs;
    FrmDBMaintenance window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLabel* result = child<QLabel>(&window, "lblMessageEx");
    auto* box = child<QDateEdit>(&window, "dtpDate");
    TypeMonth(&window, QDate(2023, 5, 1));
    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(child<QPushButton>(&window, "cmdDelete"), Qt::LeftButton);
    ASSERT_EQ(result->text(), QStringLiteral("データ削除終了。運行データ2件を削除しました。"));
    // Typed over the whole box, then one step by the arrow key in the month.
    TypeMonth(&window, QDate(2023, 6, 1));
    EXPECT_EQ(result->text(), QString());
    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(child<QPushButton>(&window, "cmdDelete"), Qt::LeftButton);
    ASSERT_EQ(result->text(), QStringLiteral("データ削除終了。運行データ2件を削除しました。"));
    box->setFocus();
    box->setCurrentSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->date().month(), 7);
    EXPECT_EQ(result->text(), QString());
}

// データ削除 refused by the database (a trigger): the box comes after the rollback and tells why
// in Japanese by the state code, never the driver's English; nothing is deleted.
TEST_F(DbWindowsTest, RefusedPurgeTellsWhyInJapanese)
{
    ASSERT_TRUE(TheDb().execute(QStringLiteral(
        "CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$ LANGUAGE plpgsql")));
    ASSERT_TRUE(TheDb().execute(
        QStringLiteral("CREATE TRIGGER zz_refuse BEFORE DELETE ON General FOR EACH ROW EXECUTE FUNCTION zz_refuse()")));
    const int before = trips();
    ScopedDialogService dialogs;
    bool unlocked = false;
    dialogs->onMessage = [&](const ScriptedDialogService::Entry&) { unlocked = !TheDb().inTransaction(); };
    FrmDBMaintenance window;
    window.show();
    window.setPickedMonth(QDate(2023, 6, 1));
    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(child<QPushButton>(&window, "cmdDelete"), Qt::LeftButton);
    EXPECT_TRUE(unlocked);
    ASSERT_EQ(dialogs->entries.size(), 2);   // the question, then the failure
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("データ削除エラー"));
    EXPECT_EQ(dialogs->entries[1].text,
              QStringLiteral("データ削除に失敗しました。\nデータベースのエラー（SQLSTATE P0001）のため、処理を中止しました。"));
    EXPECT_EQ(trips(), before);
}

// データ削除 refused by an office's table referencing General: told as a deletion refused because
// related data points at the trips, never as a failed registration.
TEST_F(DbWindowsTest, PurgeRefusedByAnOfficeForeignKeyIsToldAsADeletion)
{
    ASSERT_TRUE(TheDb().execute(QStringLiteral("CREATE TABLE office_note (gid int REFERENCES general(id))")));
    ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO office_note (gid) SELECT MIN(ID) FROM General")));
    const int before = trips();
    ScopedDialogService dialogs;
    FrmDBMaintenance window;
    window.show();
    window.setPickedMonth(QDate(2023, 6, 1));
    dialogs->yesNoAnswers = {true};
    QTest::mouseClick(child<QPushButton>(&window, "cmdDelete"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 2);   // the question, then the failure
    EXPECT_EQ(dialogs->entries[1].text,
              QStringLiteral("データ削除に失敗しました。\n"
                             "関連するデータがデータベースにあり、削除するデータを参照しているため、削除できませんでした。"));
    EXPECT_EQ(trips(), before);
}

TEST_F(DbWindowsTest, SettingsTreeOpensTheDatabasePages)
{
    ResetSettingsPages();
    RegisterDatabaseAdminForms();
    QWidget parent;
    for (const char* key : {"6Menu", "10Menu"}) {
        const AdminMenuPage page = PageForNode(QString::fromLatin1(key));
        QWidget* w = CreateSettingsPage(page.FormName, &parent, page.ConfigType);
        ASSERT_NE(w, nullptr) << key;
        EXPECT_EQ(w->objectName(), page.FormName);
        delete w;
    }
    // The forms load by name too, as other windows ask for them.
    for (const char* name : {"frmDBBackup", "frmDBMaintenance"}) {
        QWidget* w = WindowRegistry::Load(QString::fromLatin1(name), &parent);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->objectName(), QString::fromLatin1(name));
        delete w;
    }
    ResetSettingsPages();
}

TEST(DbWindowTexts, DiskPanelFigures)
{
    const double g = 1024.0 * 1024.0 * 1024.0;
    struct Case {
        bool local;
        double limit, capacity, used, reserve;
        const char *total, *usedText, *percent, *totalCaption;
        bool percentShown, alert;
    };
    const Case cases[] = {
        {true, 0, 1234.5 * g, 600 * g, 5 * g, "1,234.5", "600.0", "48.6", "HDD総容量：", true, false},
        {true, 10 * g, 10 * g, 9 * g, 2.5 * g, "10.0", "9.0", "90.0", "データ領域:", true, true},
        {true, 0, -1, -1, 5 * g, "-----", "-----", "-----", "HDD総容量：", true, false},
        {true, 0, 0, 0, 0, "0.0", "0.0", "-----", "HDD総容量：", true, false},
        {false, 0, 3 * g, 3 * g, 0, "3.0", "3.0", "", "データ領域:", false, false},
    };
    for (const Case& c : cases) {
        const DiskPanel p = DiskPanelFigures(c.local, c.limit, c.capacity, c.used, c.reserve);
        EXPECT_EQ(p.Total, QString::fromUtf8(c.total));
        EXPECT_EQ(p.Used, QString::fromUtf8(c.usedText));
        EXPECT_EQ(p.Percent, QString::fromUtf8(c.percent));
        EXPECT_EQ(p.TotalCaption, QString::fromUtf8(c.totalCaption));
        EXPECT_EQ(p.PercentVisible, c.percentShown);
        EXPECT_EQ(p.Alert, c.alert) << c.total;
    }
}

// DBメンテナンス and DBバックアップ at their own size: PostgreSQL's long version text is shown
// whole, wrapped within the label, not cut.
TEST_F(DbWindowsTest, LongServerVersionIsShownWhole)
{
    TheConfig().DbServerInfo.VersionText = QStringLiteral(
        "PostgreSQL 15.5 (Debian 15.5-0+deb12u1) on x86_64-pc-linux-gnu, compiled by gcc (Debian 12.2.0-14) 12.2.0, 64-bit");
    const QString version = TheConfig().DbServerInfo.VersionText;
    ScopedDialogService dialogs;
    FrmDBMaintenance maintenance;
    FrmDBBackup backup;
    for (QWidget* window : {static_cast<QWidget*>(&maintenance), static_cast<QWidget*>(&backup)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* label = child<QLabel>(window, "lblSQLName");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), version);
        EXPECT_LT(label->width(), label->fontMetrics().horizontalAdvance(version)) << "not wrapped";
        // Every line of the wrapped text within the label, and the label within the window.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(label->height(), 2 * label->fontMetrics().height());
        EXPECT_TRUE(window->rect().contains(QRect(label->mapTo(window, QPoint(0, 0)), label->size())));
    }
}

} // namespace
