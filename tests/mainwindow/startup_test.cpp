// Start-up of the analysis program: write test, one instance per settings folder, GPS-tool
// mode, automatic logon and the logon dialog, with stand-in windows.
#include "support/TestDb.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/RegisterWindows.h"
#include "settingspages/FrmAdminMenu.h"
#include "settingspages/FrmSettingMDI.h"

#include <QFile>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig();
        qputenv("ZZ_SETTINGS_DIR", settings_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        SetProgramFolder(program_.path());
        SetCommonAppDataFolder(common_.path());
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the connection is closed and the windows are
        // deleted while the temporary folders still exist.
        TheDb().close();
        windows_.clear();
        SetProgramFolder(QString());
        SetCommonAppDataFolder(QString());
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig() = GlobalConfig();
    }

    void save(const char* key, const QString& value)
    {
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QLatin1String(key), value);
    }
    // Stores the connection only. ViewLogon is left to the test: without a stored "0" the start
    // shows the logon dialog and does not connect.
    void storeLogin(const QString& dbn)
    {
        save("DSN", TestDb::dsn());
        save("UID", TestDb::user());
        save("DBN", dbn);
        save("DBEngine", QStringLiteral("1"));
    }

    // Stand-in windows that count how often each was asked for.
    ProgramStartup::Windows standIns()
    {
        ProgramStartup::Windows w;
        w.settingsWindow = [this] { ++settingsCalls; return keep(new QWidget); };
        w.mainWindow = [this] { ++mainCalls; keep(new QWidget)->show(); return true; };
        w.logonDialog = [this] { ++logonCalls; return keep(new QWidget); };
        return w;
    }
    // The fixture owns the widget and frees it in TearDown. The returned pointer is only borrowed,
    // so a test must not delete it or put it in a unique_ptr of its own.
    QWidget* keep(QWidget* w)
    {
        windows_.emplace_back(w);
        return w;
    }
    // Builds the start without running it; the defaults describe a plain normal start. The
    // unique_ptr lets a test end an instance early with reset().
    std::unique_ptr<ProgramStartup> startup(const QString& commandLine = QString(),
                                            const QString& programName = QStringLiteral("zizodazuda"),
                                            bool ctrlShift = false)
    {
        return std::make_unique<ProgramStartup>(commandLine, programName, ctrlShift, standIns());
    }

    // The counters add up over all starts within one test, so a test that starts more than once
    // resets them or expects the total.
    int settingsCalls = 0, mainCalls = 0, logonCalls = 0;
    QTemporaryDir settings_, program_, common_;
    std::vector<std::unique_ptr<QWidget>> windows_;
    ScopedDialogService dialogs;
};

} // namespace

// The folder is swapped after SetUp has already accepted a good one, so run() itself has to notice
// that the new one cannot be written.
TEST_F(StartupTest, UnwritableSettingsShowTheWriteTestMessageAndEndWithStatusOne)
{
    // A folder that cannot exist (its parent is a plain file) cannot be written, even by root.
    QFile blocker(settings_.filePath(QStringLiteral("plainfile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("ZZ_SETTINGS_DIR", (blocker.fileName() + QStringLiteral("/settings")).toUtf8());

    auto s = startup();
    EXPECT_EQ(s->run(), ProgramStartup::Outcome::SettingsNotWritable);
    EXPECT_EQ(s->exitStatus(), 1);
    EXPECT_FALSE(s->keepsRunning());
    // ASSERT, because the lines below index the first entry.
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::None);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("ロダミナ"));
    EXPECT_EQ(dialogs->entries[0].text,
              QStringLiteral("ロダミナの設定書込み権限がありません。\r\r"
                             "Windowsログインユーザーの権限を確認してください。\r\r"
                             "ロダミナを終了します。[OK] を押してください。\r"));
    // No counter can go below zero, so a sum of 0 proves that none of the three windows was asked
    // for.
    EXPECT_EQ(settingsCalls + mainCalls + logonCalls, 0);
}

TEST_F(StartupTest, SecondInstanceOnTheSameSettingsFolderEndsSilently)
{
    // `first` has to stay alive while `second` runs. The lock belongs to the object, so two
    // objects in one process can stand for two running programs.
    auto first = startup();
    EXPECT_EQ(first->run(), ProgramStartup::Outcome::LogonDialog);
    auto second = startup();
    EXPECT_EQ(second->run(), ProgramStartup::Outcome::SecondInstance);
    EXPECT_EQ(second->exitStatus(), 0);
    EXPECT_FALSE(second->keepsRunning());
    // The one call came from `first`; the second instance ended before asking for a window.
    EXPECT_EQ(logonCalls, 1);
    EXPECT_TRUE(dialogs->entries.isEmpty());

    first.reset();   // the lock goes with the instance
    EXPECT_EQ(startup()->run(), ProgramStartup::Outcome::LogonDialog);
}

// The switch must be a whole blank-separated piece, compared without regard to case: "a /gpstool
// b" has the piece "/gpstool" and counts, while "a/gpstool" is a single different piece and does
// not. The program's name is also compared whole and without case, and ".exe" is allowed after it.
TEST_F(StartupTest, GpsToolModeByCommandLineOrProgramName)
{
    struct Case { const char* commandLine; const char* program; bool gps; };
    const Case cases[] = {
        {"", "zizodazuda", false},
        {"a /gpstool b", "zizodazuda", true},
        {"/GPSTOOL", "zizodazuda", true},
        {"x  /GpsTool", "zizodazuda", true},   // the empty piece between two blanks is ignored
        {"/GPSTOOLX", "zizodazuda", false},
        {"-gpstool", "zizodazuda", false},
        {"a/gpstool", "zizodazuda", false},
        {"", "davidoru", true},
        {"", "DaviDoru.exe", true},
        {"/other", "davidoru", true},        // the program's name replaces the command line
        {"", "davidoru2", false},
    };
    // All rows fail at the same source line, so the message prints both inputs to tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(ProgramStartup::IsGpsToolCommand(QString::fromUtf8(c.commandLine), QString::fromUtf8(c.program)), c.gps)
            << c.commandLine << " / " << c.program;
}

TEST_F(StartupTest, GpsToolModeOpensOnlyTheSettingsWindowWithoutConnection)
{
    save("ViewLogon", QStringLiteral("0"));   // would connect at once in the normal mode
    auto s = startup(QStringLiteral("x /gpstool y"));
    EXPECT_EQ(s->run(), ProgramStartup::Outcome::SettingsWindow);
    EXPECT_TRUE(s->keepsRunning());
    EXPECT_EQ(settingsCalls, 1);
    EXPECT_EQ(mainCalls + logonCalls, 0);
    ASSERT_NE(s->window(), nullptr);
    EXPECT_TRUE(s->window()->isVisible());
    EXPECT_TRUE(TheConfig().GpsToolMode);
    EXPECT_EQ(TheConfig().LoginInfo.SystemModel, 1);
    EXPECT_FALSE(TheDb().isOpen());
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(StartupTest, GpsToolModeShowsTheSettingsWindowOnTheLoggerPage)
{
    ProgramStartup::Windows w = standIns();
    w.settingsWindow = [] { return static_cast<QWidget*>(OpenGpsToolMode()); };
    ProgramStartup s(QString(), QStringLiteral("davidoru"), false, std::move(w));
    ASSERT_EQ(s.run(), ProgramStartup::Outcome::SettingsWindow);
    // This window did not go through keep(), so the test has to free it itself.
    std::unique_ptr<QWidget> window(s.window());
    auto* settings = qobject_cast<FrmSettingMDI*>(window.get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("ロダミナのプロパティ"));
    ASSERT_NE(settings->adminMenu(), nullptr);
    const QTreeWidgetItem* node = settings->adminMenu()->tvMenu()->currentItem();
    ASSERT_NE(node, nullptr);
    // Only the start of the node's key is compared, so a key with more characters after "52"
    // passes too.
    EXPECT_TRUE(FrmAdminMenu::keyOf(node).startsWith(QStringLiteral("52"))) << FrmAdminMenu::keyOf(node).toStdString();
    EXPECT_FALSE(TheDb().isOpen());
}

TEST_F(StartupTest, NormalStartShowsTheLogonDialogByDefaultOrWithCtrlShift)
{
    struct Case { const char* viewLogon; bool ctrlShift; };
    // The row without a stored value must stay first. All rows share one settings folder, so after
    // a later row has saved ViewLogon the default could no longer be seen.
    const Case cases[] = {{nullptr, false}, {"1", false}, {"0", true}};
    for (const Case& c : cases) {
        // Clears what the previous turn left in the configuration, such as ViewLogon.
        TheConfig() = GlobalConfig();
        InitSettingsLocation();
        if (c.viewLogon)
            save("ViewLogon", QLatin1String(c.viewLogon));
        logonCalls = mainCalls = 0;
        // "/GPSTOOLX" is close to the switch but must still give a normal start. `s` dies at the
        // end of each turn and frees the lock; otherwise the next turn would end as a second
        // instance.
        auto s = startup(QStringLiteral("/GPSTOOLX"), QStringLiteral("zizodazuda"), c.ctrlShift);
        EXPECT_EQ(s->run(), ProgramStartup::Outcome::LogonDialog) << c.viewLogon;
        EXPECT_EQ(logonCalls, 1);
        EXPECT_EQ(mainCalls, 0);
        EXPECT_FALSE(TheConfig().GpsToolMode);
        // In the third row the configuration holds 1 although "0" is stored, since the dialog is
        // being shown.
        EXPECT_EQ(TheConfig().LoginInfo.ViewLogon, 1);
        EXPECT_FALSE(TheDb().isOpen());
        EXPECT_TRUE(dialogs->entries.isEmpty());
        // Ctrl+Shift asks for the dialog this time only: the stored value stays.
        if (c.viewLogon) {
            EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("ViewLogon")),
                      QLatin1String(c.viewLogon));
        }
    }
}

TEST_F(StartupTest, AutomaticLogonOpensTheMainWindowOnTheDatabase)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    storeLogin(db.name());
    save("ViewLogon", QStringLiteral("0"));
    // "-gpstool" is not the switch, so the start stays in normal mode and logs on with the stored
    // values.
    auto s = startup(QStringLiteral("-gpstool"));
    EXPECT_EQ(s->run(), ProgramStartup::Outcome::MainWindow);
    EXPECT_TRUE(s->keepsRunning());
    EXPECT_EQ(mainCalls, 1);
    EXPECT_EQ(logonCalls + settingsCalls, 0);
    EXPECT_TRUE(TheDb().isOpen());
    EXPECT_EQ(TheConfig().LoginInfo.DBN, db.name());
    EXPECT_EQ(TheConfig().LoginInfo.DBEngine, 1);
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(StartupTest, AutomaticLogonShowsTheRealMainWindow)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    storeLogin(db.name());
    save("ViewLogon", QStringLiteral("0"));
    RegisterMainWindowForms();
    ProgramStartup::Windows w = standIns();
    w.mainWindow = OpenMainScreen;
    ProgramStartup s(QString(), QStringLiteral("zizodazuda"), false, std::move(w));
    ASSERT_EQ(s.run(), ProgramStartup::Outcome::MainWindow);
    // The main window's function returns only a bool, so the window is looked up by name in the
    // registry. From here the unique_ptr owns it.
    std::unique_ptr<MainScreen> main(WindowRegistry::FindAs<MainScreen>(QStringLiteral("MainScreen")));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(logonCalls, 0);
    // With delete-on-close left on, closing the window would free an object that the unique_ptr
    // frees again.
    main->setAttribute(Qt::WA_DeleteOnClose, false);
    // The registry is process-wide and would carry this window and the registered forms into later
    // tests. `main` is still alive here and is deleted when the test body ends.
    WindowRegistry::Reset();
}

TEST_F(StartupTest, AutomaticLogonFailureShowsTheConnectionMessageThenTheLogonDialog)
{
    // The server runs; the stored database does not exist.
    ASSERT_TRUE(TestDb::available()) << "no test database: run the tests through scripts/test.sh";
    storeLogin(QStringLiteral("no_such_database_here"));
    save("ViewLogon", QStringLiteral("0"));
    auto s = startup();
    // A normal start with the dialog gives this same outcome; the message checked below is what
    // marks the failed logon.
    EXPECT_EQ(s->run(), ProgramStartup::Outcome::LogonDialog);
    EXPECT_EQ(mainCalls, 0);
    EXPECT_EQ(logonCalls, 1);
    EXPECT_FALSE(TheDb().isOpen());
    // The stored "0" gave way to 1 in the configuration, as the dialog is now on the screen.
    EXPECT_EQ(TheConfig().LoginInfo.ViewLogon, 1);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("DB接続エラー"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    // Only the fixed first line is compared; what follows it is left open.
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("データベースに接続できません\n")));
}

TEST_F(StartupTest, MainWindowWhoseLoadEndsTheProgramLeavesNothingRunning)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    storeLogin(db.name());
    save("ViewLogon", QStringLiteral("0"));
    ProgramStartup::Windows w = standIns();
    w.mainWindow = [] { return false; };
    ProgramStartup s(QString(), QStringLiteral("zizodazuda"), false, std::move(w));
    EXPECT_EQ(s.run(), ProgramStartup::Outcome::Ended);
    EXPECT_FALSE(s.keepsRunning());
    // Ending this way is no error: the status is 0, unlike the 1 of a failed write test.
    EXPECT_EQ(s.exitStatus(), 0);
}
