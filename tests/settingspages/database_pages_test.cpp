// The database page (connection rows, reconnect beside the old connection, the keys, the mask,
// the login registration statements and their refusal on PostgreSQL) and the administrator page
// (first save inserts the reserved row, later saves update it, blanks refused, the logon follows).
#include "settings/DatabaseConfig.h"
#include "settingspages/FrmDatabaseConfig.h"
#include "settingspages/FrmUserSet.h"
#include "settings/MaintenanceLogon.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the text of the login statements without a server, then drives the two pages against
// PostgreSQL test databases. The pages act on the process-wide TheDb() and TheConfig(), so each
// fixture opens the connection itself, saves the settings it changes and puts them back. A
// database test looks for the outcome in three places: the live connection, LoginInfo in memory
// and the stored keys. An administrator test compares the row with ID -1 and AdminAccount. A
// ScopedDialogService has to be in place before a page can raise a message, since the tests read
// its entries to see what was refused.
TEST(LoginRegistration, StatementsQuoteNameAndPassword)
{
    // The name holds both characters that need doubling. Inside N'...' the quote is doubled,
    // giving N'o''hara]x'. Inside brackets the closing bracket is doubled instead, giving
    // [o'hara]]x].
    const QString user = QStringLiteral("o'hara]x");
    const QString pw = QStringLiteral("p'w");
    struct Case {
        int version;
        QString password;
        bool exists;
        QStringList first;   // the statements up to USE (or all for a change)
    };
    // Version 8 uses sp_addlogin, while 9 and 11 use CREATE LOGIN. Without a password sp_addlogin
    // needs named arguments, because the password stands between name and database in the
    // positional form. An existing login gets sp_password whatever the version, with Null for an
    // empty password.
    const Case cases[] = {
        {8, pw, false, {QStringLiteral("EXEC sp_addlogin N'o''hara]x',N'p''w',N'zz db'")}},
        {8, QString(), false, {QStringLiteral("EXEC sp_addlogin @loginame=N'o''hara]x',@defdb=N'zz db'")}},
        {9, pw, false,
         {QStringLiteral("CREATE LOGIN [o'hara]]x] WITH PASSWORD=N'p''w',DEFAULT_DATABASE=[zz db],CHECK_POLICY=OFF")}},
        {11, QString(), false, {QStringLiteral("CREATE LOGIN [o'hara]]x] WITH DEFAULT_DATABASE=[zz db],CHECK_POLICY=OFF")}},
        {9, pw, true, {QStringLiteral("exec sp_password Null,N'p''w',N'o''hara]x'")}},
        {8, QString(), true, {QStringLiteral("exec sp_password Null,Null,N'o''hara]x'")}},
    };
    for (const Case& c : cases) {
        const QStringList s = LoginRegistrationStatements(user, c.password, QStringLiteral("zz db"), c.version, c.exists);
        ASSERT_FALSE(s.isEmpty());
        EXPECT_EQ(s.first(), c.first.first()) << c.version;
        // Changing a password is a single statement. The login keeps its database user and roles,
        // so nothing follows.
        if (c.exists) {
            EXPECT_EQ(s.size(), 1);
            continue;
        }
        // These follow the creation in the same order for every version. USE comes first because
        // the user and the database roles are granted in the current database.
        const QStringList rest = {
            QStringLiteral("USE [zz db]"),
            QStringLiteral("EXEC sp_grantdbaccess N'o''hara]x'"),
            QStringLiteral("EXEC sp_addsrvrolemember N'o''hara]x','sysadmin'"),
            QStringLiteral("EXEC sp_addrolemember db_owner, N'o''hara]x'"),
            QStringLiteral("EXEC sp_addrolemember db_datareader, N'o''hara]x'"),
            QStringLiteral("EXEC sp_addrolemember db_datawriter, N'o''hara]x'"),
            QStringLiteral("EXEC sp_addrolemember db_denydatareader, N'o''hara]x'"),
            QStringLiteral("EXEC sp_addrolemember db_denydatawriter, N'o''hara]x'"),
        };
        // Compares the whole tail, so a missing, extra or reordered statement fails.
        EXPECT_EQ(s.mid(1), rest) << c.version;
    }
}

// Asks the server and not the settings, so it shows which database the shared connection has
// really reached.
QString currentDatabase()
{
    return TheDb().scalar(QStringLiteral("SELECT current_database()")).toString();
}

// The connection starts on the first database, and the second is the target for tests that
// reconnect.
class DatabasePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(first);
        ZZ_REQUIRE_TEST_DB(second);
        qputenv("ZZ_SETTINGS_DIR", settings.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        // Copied after InitSettingsLocation(), so the copy also holds the temporary settings
        // location.
        saved = TheConfig();
        ASSERT_TRUE(TheDb().open(first.connectionString(), DbEngine::PostgreSql));
        // The model and tables of the first database, as start-up reads them.
        CheckDatabase(TheDb(), TheConfig().LoginInfo, TheConfig().FeatureFlags, DefaultSchemaCheckPaths());
        // A reference into the shared configuration, so these assignments are what the page loads.
        // They come after CheckDatabase(), which is handed the same LoginInfo.
        LoginInfo& l = TheConfig().LoginInfo;
        l.DSN = TestDb::dsn();
        l.UID = TestDb::user();
        l.PWD = TestDb::password();
        l.DBN = first.name();
        // 1 stands for PostgreSQL, as the engine values of the data source list below show.
        l.DBEngine = 1;
        l.ViewLogon = 0;
        TheConfig().HostedServerMode = false;
    }
    void TearDown() override
    {
        // The page goes first, while the connection and the configuration it uses are still there.
        delete page.data();
        TheDb().close();
        TheConfig() = saved;
        // Needed after the restore, because the saved copy brought back the location inside the
        // temporary folder.
        TheConfig().SettingsLocation = {};
        WindowRegistry::Reset();
        qunsetenv("ZZ_SETTINGS_DIR");
    }
    void open()
    {
        page = new FrmDatabaseConfig;
        // Counts the requests to stop the import server in place of stopping one. The lambda holds
        // the fixture, which outlives the page because TearDown deletes it.
        page->setImportServerStopper([this] { ++stops; });
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page));
    }
    // Finds a widget by object name and type. A miss is reported with the name that was looked
    // for.
    template <class T>
    T* child(const char* name) const
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString key(const char* name, const QString& missing = QStringLiteral("<none>")) const
    {
        return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QString::fromLatin1(name), missing);
    }
    // Works by focus and key presses, not setText(), so the page sees the same events as from a
    // user. Taking the focus also makes the box left behind keep its password, and the Backspace
    // removes the selected old text or mask.
    void retype(const char* box, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }

    TestDb first, second;
    QTemporaryDir settings;
    GlobalConfig saved;
    QPointer<FrmDatabaseConfig> page;
    // Each test gets a new fixture, so the count starts at 0.
    int stops = 0;
};

TEST_F(DatabasePageTest, NewDatabaseNameReconnectsStopsServerAndWritesKeys)
{
    ScopedDialogService dialogs;
    open();
    EXPECT_EQ(child<QComboBox>("cmbDSN")->currentText(), TestDb::dsn());
    EXPECT_EQ(child<QComboBox>("cmbDSN")->itemText(0), QStringLiteral("(なし)"));
    // The box shows a fixed row of dashes, not the password or its length.
    EXPECT_EQ(child<QLineEdit>("txtEdit_1")->text(), QStringLiteral("------"));
    // Only the database name changes. That is enough to make the page reconnect and stop the
    // import server once.
    retype("txtEdit_2", second.name());
    child<QCheckBox>("chkLogonView")->setChecked(true);
    QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    // Closing may delete the page or only hide it, and both count as closed.
    EXPECT_TRUE(page.isNull() || !page->isVisible());
    EXPECT_EQ(currentDatabase(), second.name());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(TheConfig().LoginInfo.DBN, second.name());
    EXPECT_EQ(key("DBN"), second.name());
    EXPECT_EQ(key("DSN"), TestDb::dsn());
    EXPECT_EQ(key("DBEngine"), QStringLiteral("1"));
    EXPECT_EQ(key("UID"), TestDb::user());
    // The mask left in the box kept the password.
    EXPECT_EQ(key("PWD", QStringLiteral("unset")), QStringLiteral("unset"));   // stored empty
    EXPECT_EQ(key("ViewLogon"), QStringLiteral("1"));
    EXPECT_EQ(TheConfig().LoginInfo.ViewLogon, 1);
}

TEST_F(DatabasePageTest, UnchangedRowsNeitherReconnectNorStopButWriteKeys)
{
    ScopedDialogService dialogs;
    open();
    // An option only, not part of the connection, so the connection and the import server are left
    // alone. The keys are written all the same, DBN included.
    child<QCheckBox>("chkDBRead")->setChecked(true);
    page->ClickOk();
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(key("DBN"), first.name());
    // This option is stored as a word, while ViewLogon is stored as the number 1.
    EXPECT_EQ(key("DBREAD"), QStringLiteral("True"));
    EXPECT_TRUE(TheConfig().DBREAD);
}

TEST_F(DatabasePageTest, HostedServerChangesOnlyTheOptions)
{
    // Set before open(), because the page arranges its rows for this mode when it is built.
    TheConfig().HostedServerMode = true;
    ScopedDialogService dialogs;
    open();
    // isVisibleTo(page) asks whether the widget itself is hidden within the page.
    EXPECT_FALSE(child<QWidget>("frUser")->isVisibleTo(page));
    EXPECT_FALSE(child<QComboBox>("cmbDSN")->isVisibleTo(page));
    EXPECT_FALSE(child<QLineEdit>("txtEdit_2")->isEnabled());
    child<QCheckBox>("chkLogonView")->setChecked(true);
    page->ClickOk();
    EXPECT_TRUE(dialogs->entries.isEmpty());
    EXPECT_EQ(key("ViewLogon"), QStringLiteral("1"));
    // An option left unticked is written too, as False. The connection keys below are left out
    // altogether.
    EXPECT_EQ(key("DBREAD"), QStringLiteral("False"));
    EXPECT_EQ(key("DSN"), QStringLiteral("<none>"));
    EXPECT_EQ(key("DBN"), QStringLiteral("<none>"));
    EXPECT_EQ(stops, 0);
}

TEST_F(DatabasePageTest, FailedReconnectKeepsTheOldDatabaseAndStoresNothing)
{
    struct Case {
        const char* box;
        QString text;
    };
    // One case names a database that does not exist and the other a user, so the connection is
    // refused in two different ways.
    const Case cases[] = {{"txtEdit_2", QStringLiteral("zz_no_such_database")},
                          {"txtEdit_0", QStringLiteral("zz_no_such_user")}};
    for (const Case& c : cases) {
        // Created inside the loop, so each pass starts without entries and can expect exactly one.
        ScopedDialogService dialogs;
        open();
        retype(c.box, c.text);
        page->ClickOk();
        ASSERT_EQ(dialogs->entries.size(), 1) << c.box;
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("DB接続エラー"));
        EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("データベースに接続できません\n")));
        EXPECT_TRUE(page->isVisible());
        // The old connection must still answer, so it may be replaced only after the new one has
        // opened.
        EXPECT_TRUE(TheDb().isOpen());
        EXPECT_EQ(currentDatabase(), first.name());
        EXPECT_EQ(TheConfig().LoginInfo.DBN, first.name());
        EXPECT_EQ(TheConfig().LoginInfo.UID, TestDb::user());
        // The fixture sets the login values in memory only, so a stored DBN could come only from
        // the failed attempt.
        EXPECT_EQ(key("DBN"), QStringLiteral("<none>"));
        EXPECT_EQ(stops, 0);
        delete page.data();
    }
}

TEST_F(DatabasePageTest, ChecksAndPasswordMask)
{
    ScopedDialogService dialogs;
    // This source is not in the list, so the combo box falls back to its first entry, which means
    // none.
    TheConfig().LoginInfo.DSN = QStringLiteral("zz_gone");
    TheConfig().LoginInfo.PWD = QStringLiteral("secret");
    open();
    EXPECT_EQ(child<QComboBox>("cmbDSN")->currentIndex(), 0);
    page->ClickOk();
    ASSERT_EQ(dialogs->messages(), QStringList{QStringLiteral("データソース名が選択されていません。")});
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("確認"));
    // Choosing a real source lets the next OK get past the first check and reach the login ID.
    child<QComboBox>("cmbDSN")->setCurrentIndex(child<QComboBox>("cmbDSN")->findText(TestDb::dsn()));
    // Three blanks count as an empty ID. The focus returns to the refused box.
    retype("txtEdit_0", QStringLiteral("   "));
    page->ClickOk();
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("ログインIDを入力してください。"));
    EXPECT_TRUE(child<QLineEdit>("txtEdit_0")->hasFocus());
    // Leaving the mask keeps the password; typing a new one takes it.
    EXPECT_EQ(page->passwordTag(1), QStringLiteral("secret"));
    retype("txtEdit_1", QStringLiteral("new"));
    // Moving the focus on is what makes the page take the typed password, so the check comes after
    // it.
    child<QLineEdit>("txtEdit_2")->setFocus();
    EXPECT_EQ(page->passwordTag(1), QStringLiteral("new"));
    // The alert compares the box typed in with the other box's kept password.
    retype("txtEdit_4", QStringLiteral("a"));
    EXPECT_TRUE(child<QLabel>("lblAlert")->isVisibleTo(page));
    retype("txtEdit_5", QStringLiteral("a"));   // box 4 was left: its password is kept
    EXPECT_FALSE(child<QLabel>("lblAlert")->isVisibleTo(page));
}

TEST_F(DatabasePageTest, LoginRegistrationRefusedOnPostgreSql)
{
    ScopedDialogService dialogs;
    open();
    // The checks run in order: user name, matching passwords, then the database. Each step below
    // mends one refusal to reach the next.
    EXPECT_FALSE(page->ClickRegister());
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("ログインユーザを入力してください。")});
    retype("txtEdit_3", QStringLiteral("clerk"));
    retype("txtEdit_4", QStringLiteral("pw"));
    retype("txtEdit_5", QStringLiteral("px"));
    EXPECT_FALSE(page->ClickRegister());
    EXPECT_EQ(dialogs->messages().last(), QStringLiteral("パスワードが一致していません"));
    // The passwords now match, so the refusal that follows comes from the registration itself,
    // with a reason after the first line.
    retype("txtEdit_5", QStringLiteral("pw"));
    EXPECT_FALSE(page->ClickRegister());
    ASSERT_EQ(dialogs->entries.size(), 3);
    EXPECT_EQ(dialogs->entries.last().icon, DialogIcon::Critical);
    EXPECT_TRUE(dialogs->entries.last().text.startsWith(QStringLiteral("ログインユーザを追加できません\n")));
    // The boxes keep their text after a failure.
    EXPECT_EQ(child<QLineEdit>("txtEdit_3")->text(), QStringLiteral("clerk"));
}

TEST_F(DatabasePageTest, DataSourceListShowsBothEnginesSorted)
{
    // A private configuration: the test cluster's source under two names and a FreeTDS one.
    QFile base(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    QByteArray ini = base.readAll();
    // Everything after the first closing bracket, that is, the settings without their section
    // name. For [a] followed by Driver=x it gives the Driver line, which can then be put under
    // another name.
    const QByteArray section = ini.mid(ini.indexOf(']') + 1);
    // Both sources are added at the end of the file, yet aa_second must come first in the list, so
    // the order has to come from sorting.
    ini += "\n[aa_second]" + section + "\n[mm_tds]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=1433\n";
    const QString path = QDir(settings.path()).filePath(QStringLiteral("odbc.ini"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(ini);
    out.close();
    const QByteArray old = qgetenv("ODBCINI");
    // The private file is in force only while the list is read. It is set again around ClickOk(),
    // because the new connection looks up its source there too.
    qputenv("ODBCINI", path.toLocal8Bit());
    open();
    qputenv("ODBCINI", old);
    QComboBox* list = child<QComboBox>("cmbDSN");
    QStringList names;
    QList<int> engines;
    for (int i = 0; i < list->count(); ++i) {
        names << list->itemText(i);
        engines << list->itemData(i).toInt();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("(なし)"), QStringLiteral("aa_second"), QStringLiteral("mm_tds"), TestDb::dsn()}));
    // The engine travels with each entry: 1 for the PostgreSQL sources, 0 for the FreeTDS one and
    // for the entry meaning none.
    EXPECT_EQ(engines, (QList<int>{0, 1, 0, 1}));
    // The second PostgreSQL source reaches the same cluster: choosing it reconnects through it.
    ScopedDialogService dialogs;
    // Index 1 is aa_second, directly after the entry meaning none.
    list->setCurrentIndex(1);
    retype("txtEdit_2", second.name());
    qputenv("ODBCINI", path.toLocal8Bit());
    page->ClickOk();
    qputenv("ODBCINI", old);
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(key("DSN"), QStringLiteral("aa_second"));
    EXPECT_EQ(key("DBEngine"), QStringLiteral("1"));
    EXPECT_EQ(currentDatabase(), second.name());
}

// ---- Administrator page -------------------------------------------------------------------

class AdminPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(db);
        ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql));
        // Only the administrator account is saved, as it is the only part of the configuration
        // these tests change.
        saved = TheConfig().AdminAccount;
    }
    void TearDown() override
    {
        delete page.data();
        TheDb().close();
        TheConfig().AdminAccount = saved;
        WindowRegistry::Reset();
    }
    void open()
    {
        page = new FrmUserSet;
        page->show();
    }
    template <class T>
    T* child(const char* name) const
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void retype(const char* box, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(box);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // Reads the reserved row as six texts. The last one tells whether the date is set, as 1 or 0.
    // Without the row the list is empty.
    QStringList adminRow()
    {
        DbReader r = TheDb().query(QStringLiteral(
            "SELECT Name,BelongID,QUIVeID,QUIVePW,QUIVeClass,REC_NewDate IS NOT NULL FROM Drivers WHERE ID=-1"));
        QStringList out;
        if (r.next())
            for (int i = 0; i < 6; ++i)
                out << NzText(r.value(i));
        return out;
    }
    TestDb db;
    AdminAccount saved;
    QPointer<FrmUserSet> page;
};

TEST_F(AdminPageTest, FirstSaveInsertsLaterSavesUpdateAndTheLogonFollows)
{
    // Removing the reserved row forces the first save to insert it.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DELETE FROM Drivers WHERE ID=-1")));
    TheConfig().AdminAccount = {QStringLiteral("qelto"), QStringLiteral("qelto"), false, false};
    ScopedDialogService dialogs;
    open();
    EXPECT_EQ(child<QLineEdit>("txtEdit_0")->text(), QStringLiteral("qelto"));
    // OK stays disabled until something has been changed.
    EXPECT_FALSE(child<QPushButton>("cmdExec_1")->isEnabled());
    retype("txtEdit_0", QStringLiteral("boss"));
    // The quote in the password checks that it reaches the database intact through both the insert
    // and the logon.
    retype("txtEdit_1", QStringLiteral("o'k"));
    retype("txtEdit_2", QStringLiteral("o'k"));
    QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(adminRow(), (QStringList{"qelto", "0", "boss", "o'k", "2", "1"}));
    EXPECT_TRUE(TheConfig().AdminAccount.Exists);
    // Blanks around the ID are ignored at logon. The old ID and password stop working at once,
    // without a restart.
    EXPECT_TRUE(CheckMaintenanceLogon(1, QStringLiteral(" boss "), QStringLiteral("o'k"), TheConfig()));
    EXPECT_FALSE(CheckMaintenanceLogon(1, QStringLiteral("qelto"), QStringLiteral("qelto"), TheConfig()));

    // A later save changes only the ID; the masks keep the password.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("UPDATE Drivers SET Name='kept',REC_NewDate=NULL WHERE ID=-1")));
    delete page.data();
    open();
    retype("txtEdit_0", QStringLiteral("chief"));
    page->ClickOk();
    // The name set above and the empty date both survive, so the update leaves those columns
    // alone. The password is still o'k because the masks were not touched.
    EXPECT_EQ(adminRow(), (QStringList{"kept", "0", "chief", "o'k", "2", "0"}));
    EXPECT_EQ(TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM Drivers WHERE ID=-1")).toInt(), 1);
}

TEST_F(AdminPageTest, BlankIdAndMismatchAreRefusedAndNothingWritten)
{
    TheConfig().AdminAccount = {QStringLiteral("qelto"), QStringLiteral("qelto"), true, false};
    ScopedDialogService dialogs;
    open();
    retype("txtEdit_0", QStringLiteral("   "));
    page->ClickOk();
    // A valid ID gets past the first check, so the second OK is refused for the passwords.
    retype("txtEdit_0", QStringLiteral("boss"));
    retype("txtEdit_1", QStringLiteral("a"));
    retype("txtEdit_2", QStringLiteral("b"));
    page->ClickOk();
    EXPECT_TRUE(child<QLabel>("lblAlert")->isVisibleTo(page));
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("入力エラー"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("管理者IDが入力されていません。\n"));
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("パスワードが一致していません。\n"));
    EXPECT_TRUE(page->isVisible());
    // value(2) is the ID column, and it gives an empty text instead of failing if the row is
    // absent.
    EXPECT_EQ(adminRow().value(2), QStringLiteral("qelto"));
    EXPECT_EQ(TheConfig().AdminAccount.ID, QStringLiteral("qelto"));
    // OK without a change closes without writing.
    delete page.data();
    open();
    page->ClickOk();
    // The pointer is tested first because closing may already have deleted the page.
    EXPECT_FALSE(page && page->isVisible());
}

} // namespace
