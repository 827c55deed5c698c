// The logon dialog: the data-source list, the deaf combo, OK with and without a choice, the
// stored login and the hand-over to the main window, Esc.
#include "support/TestDb.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHooks.h"
#include "mainwindow/FrmODBCLogon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary settings and program folders, a closed database and a recorder
// for message boxes. In place of opening the main window, the dialog runs a callback that counts
// its calls.
class LogonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig();
        qputenv("ZZ_SETTINGS_DIR", settings_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        SetProgramFolder(program_.path());
    }
    void TearDown() override
    {
        // The dialog may already have deleted itself. The QPointer is then null, and deleting null
        // does nothing.
        delete dialog.data();
        TheDb().close();
        SetProgramFolder(QString());
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig() = GlobalConfig();
    }
    // Puts a new dialog into `dialog` without deleting the old one. A loop that calls it again
    // relies on the previous dialog being gone, which the isNull checks establish.
    FrmODBCLogon* open()
    {
        dialog = new FrmODBCLogon([this] { ++mainWindowOpened; return true; });
        dialog->show();
        return dialog;
    }
    template <class T>
    T* child(const char* name) { return dialog->findChild<T*>(QLatin1String(name)); }
    QString login(const char* key)
    {
        return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QLatin1String(key), QStringLiteral("<none>"));
    }

    QTemporaryDir settings_, program_;
    // Turns null by itself when the dialog is destroyed, which is how the tests tell a closed
    // dialog from a waiting one.
    QPointer<FrmODBCLogon> dialog;
    int mainWindowOpened = 0;
    ScopedDialogService dialogs;
};

} // namespace

TEST_F(LogonTest, ListsNoneThenTheDataSourcesAndShowsTheStoredLogin)
{
    ASSERT_TRUE(TestDb::available()) << "no test database: run the tests through scripts/test.sh";
    // The login has to be in the configuration before open(), because the fields are expected to
    // show it from the start.
    TheConfig().LoginInfo.DSN = TestDb::dsn();
    TheConfig().LoginInfo.UID = QStringLiteral("someone");
    TheConfig().LoginInfo.PWD = QStringLiteral("secret");
    TheConfig().LoginInfo.DBN = QStringLiteral("somedb");
    open();
    auto* list = child<QComboBox>("cboDSNList");
    ASSERT_NE(list, nullptr);
    // At least two entries: the "(なし)" row for no source and the test database's own. The machine
    // may have more.
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("(なし)"));
    EXPECT_EQ(list->currentText(), TestDb::dsn());
    EXPECT_EQ(list->currentData().toInt(), 1);   // the PostgreSQL driver
    EXPECT_EQ(child<QLineEdit>("txtEdit_1")->text(), QStringLiteral("someone"));
    EXPECT_EQ(child<QLineEdit>("txtEdit_2")->text(), QStringLiteral("secret"));
    EXPECT_EQ(child<QLineEdit>("txtEdit_2")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("txtEdit_3")->text(), QStringLiteral("somedb"));
    EXPECT_FALSE(child<QCheckBox>("chkView")->isChecked());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ロダミナログオン"));
    // The combo must be registered with the window hooks as a combo box.
    EXPECT_EQ(HookedKind(list), static_cast<int>(HookKind::ComboBox));
}

TEST_F(LogonTest, KeysAndWheelLeaveTheDataSourceListAlone)
{
    open();
    auto* list = child<QComboBox>("cboDSNList");
    list->addItem(QStringLiteral("b-source"), 0);   // enough entries for the keys to move
    list->addItem(QStringLiteral("c-source"), 0);
    // Index 1 has neighbours on both sides, so a move up or down would change it. Key_C would find
    // "c-source" by its first letter.
    list->setCurrentIndex(1);
    list->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_C, Qt::Key_Space})
        QTest::keyClick(list, key);
    // A delta of -120 is one wheel notch downwards. sendEvent delivers it at once, so the index
    // can be checked straight afterwards.
    QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list, &wheel);
    EXPECT_EQ(list->currentIndex(), 1);
}

TEST_F(LogonTest, OkWithoutDataSourceAsksForOneAndKeepsTheDialog)
{
    open();
    // Row 0 is "(なし)", so OK has no source to connect to. It must ask for one, leave the controls
    // usable and store nothing.
    child<QComboBox>("cboDSNList")->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>("cmdOK"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("データソース名が選択されていません。"));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(child<QPushButton>("cmdOK")->isEnabled());
    EXPECT_TRUE(child<QComboBox>("cboDSNList")->isEnabled());
    EXPECT_EQ(mainWindowOpened, 0);
    EXPECT_EQ(login("DSN"), QStringLiteral("<none>"));
}

TEST_F(LogonTest, OkConnectsStoresTheLoginAndHandsOverToTheMainWindow)
{
    // Runs once with the box ticked and once without, since the stored flag is its opposite:
    // ticked gives ViewLogon 0, unticked gives 1.
    for (bool dontShowAgain : {true, false}) {
        TestDb db;
        ZZ_REQUIRE_TEST_DB(db);
        // Starts from a closed connection, so the open one found after OK is the one the dialog
        // made. In the second round this also ends the connection of the first.
        TheDb().close();
        open();
        auto* list = child<QComboBox>("cboDSNList");
        list->setCurrentIndex(list->findText(TestDb::dsn()));
        child<QLineEdit>("txtEdit_1")->setText(TestDb::user());
        child<QLineEdit>("txtEdit_2")->clear();
        child<QLineEdit>("txtEdit_3")->setText(db.name());
        child<QCheckBox>("chkView")->setChecked(dontShowAgain);
        mainWindowOpened = 0;
        QTest::mouseClick(child<QPushButton>("cmdOK"), Qt::LeftButton);
        // The dialog is deleted through a deferred delete, which waits for the event loop. No loop
        // runs here, so it is flushed by hand; otherwise `dialog` would not yet be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
        EXPECT_EQ(mainWindowOpened, 1);
        EXPECT_TRUE(dialog.isNull());
        EXPECT_TRUE(TheDb().isOpen());
        EXPECT_EQ(login("ViewLogon"), dontShowAgain ? QStringLiteral("0") : QStringLiteral("1"));
        EXPECT_EQ(login("DSN"), TestDb::dsn());
        EXPECT_EQ(login("UID"), TestDb::user());
        EXPECT_EQ(login("PWD"), QStringLiteral("<none>"));   // stored empty
        EXPECT_EQ(login("DBN"), db.name());
        EXPECT_EQ(login("DBEngine"), QStringLiteral("1"));
        EXPECT_EQ(login("AppPath"), QDir::toNativeSeparators(program_.path()));
        // The login must reach the configuration in memory as well as the stored settings, with
        // the same inverted ViewLogon.
        const LoginInfo& info = TheConfig().LoginInfo;
        EXPECT_EQ(info.DSN, TestDb::dsn());
        EXPECT_EQ(info.DBN, db.name());
        EXPECT_EQ(info.DBEngine, 1);
        EXPECT_EQ(info.ViewLogon, dontShowAgain ? 0 : 1);
        EXPECT_EQ(info.SystemModel, 0);
    }
}

TEST_F(LogonTest, FailedConnectionKeepsTheDialogForAnotherTry)
{
    ASSERT_TRUE(TestDb::available()) << "no test database: run the tests through scripts/test.sh";
    open();
    auto* list = child<QComboBox>("cboDSNList");
    list->setCurrentIndex(list->findText(TestDb::dsn()));
    child<QLineEdit>("txtEdit_1")->setText(TestDb::user());
    // Source and user are valid and just the database name is wrong, so the failure comes from
    // connecting and not from a missing choice.
    child<QLineEdit>("txtEdit_3")->setText(QStringLiteral("no_such_database_here"));
    QTest::mouseClick(child<QPushButton>("cmdOK"), Qt::LeftButton);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("DB接続エラー"));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(child<QPushButton>("cmdOK")->isEnabled());
    EXPECT_EQ(mainWindowOpened, 0);
    // A failed attempt leaves no open connection and no stored login, so the settings are not
    // touched before a connection succeeds.
    EXPECT_FALSE(TheDb().isOpen());
    EXPECT_EQ(login("ViewLogon"), QStringLiteral("<none>"));
}

TEST_F(LogonTest, EscapeOrCancelEndsTheDialog)
{
    // Esc is tried on the data-source list too: that combo swallows other keys, but this one still
    // has to end the dialog.
    for (const char* how : {"esc", "esc-on-list", "cancel"}) {
        open();
        // Wrapping both sides compares the characters; two plain char pointers would be compared
        // by address.
        if (QLatin1String(how) == QLatin1String("cancel"))
            QTest::mouseClick(child<QPushButton>("cmdCancel"), Qt::LeftButton);
        else
            QTest::keyClick(QLatin1String(how) == QLatin1String("esc") ? static_cast<QWidget*>(child<QLineEdit>("txtEdit_1"))
                                                                       : child<QComboBox>("cboDSNList"),
                            Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << how;
        EXPECT_EQ(mainWindowOpened, 0);
    }
}

TEST_F(LogonTest, HostedServerModeAsksOnlyUserAndPassword)
{
    TheConfig().HostedServerMode = true;
    TheConfig().LoginInfo.DSN = QStringLiteral("tcp:db.example,1433");
    TheConfig().LoginInfo.DBN = QStringLiteral("hosted");
    open();
    // isVisibleTo asks whether the field itself was hidden inside the dialog, whatever the state
    // of the dialog's own window.
    EXPECT_FALSE(child<QComboBox>("cboDSNList")->isVisibleTo(dialog));
    EXPECT_FALSE(child<QLineEdit>("txtEdit_3")->isVisibleTo(dialog));
    EXPECT_TRUE(child<QLineEdit>("txtEdit_1")->isVisibleTo(dialog));
    // -1 means the combo is not hooked; hidden in this mode, it has no keys or wheel to block.
    EXPECT_EQ(HookedKind(child<QComboBox>("cboDSNList")), -1);

    LogonChoice choice;
    // -1 stands for no selected row. Hosted mode accepts it and takes source and database from the
    // configuration passed in, while the normal mode returns no login at all.
    choice.listIndex = -1;
    choice.uid = QStringLiteral("u");
    choice.pwd = QStringLiteral("p");
    const auto hosted = AssembleLogin(choice, true, TheConfig().LoginInfo);
    ASSERT_TRUE(hosted.has_value());
    EXPECT_EQ(hosted->DSN, QStringLiteral("tcp:db.example,1433"));
    EXPECT_EQ(hosted->DBN, QStringLiteral("hosted"));
    EXPECT_EQ(hosted->UID, QStringLiteral("u"));
    EXPECT_FALSE(AssembleLogin(choice, false, TheConfig().LoginInfo).has_value());

    // Hosted logins keep the settings' data source, database and engine.
    SaveLoginSettings(*hosted, true);
    EXPECT_EQ(login("DSN"), QStringLiteral("<none>"));
    EXPECT_EQ(login("UID"), QStringLiteral("u"));
}
