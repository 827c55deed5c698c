// The maintenance logon: each mode's account, trimming and exact comparison, the empty ID,
// the modal show, and the built-in administrator word without an administrator row.
#include "settingspages/FrmMaintenanceLogon.h"
#include "settings/MaintenanceLogon.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/Preferences.h"
#include "coregui/WindowRegistry.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Checks who may log on for maintenance, through the dialog, through the modal call and through
// the bare comparison function. SetUp() puts two different accounts into TheConfig(): mode 1 is
// compared with AdminAccount, the other modes tried here with LoginInfo. The last test replaces
// AdminAccount by what ReadAdminAccount() finds in a database. TearDown() puts both accounts back,
// as the configuration is shared by the whole process.
class MaintenanceLogonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = TheConfig().AdminAccount;
        savedLogin_ = TheConfig().LoginInfo;
        TheConfig().AdminAccount.ID = QStringLiteral("admin");
        TheConfig().AdminAccount.Password = QStringLiteral("Pass");
        TheConfig().LoginInfo.UID = QStringLiteral("sa");
        TheConfig().LoginInfo.PWD = QStringLiteral("pw0");
    }
    void TearDown() override
    {
        TheConfig().AdminAccount = saved_;
        TheConfig().LoginInfo = savedLogin_;
        WindowRegistry::Reset();
    }
    AdminAccount saved_;
    LoginInfo savedLogin_;
};

// Looks a control up by object name. A missing one is reported but returned as null, so a renamed
// control fails here first, with its name.
template <class T>
T* child(const QWidget* dialog, const char* name)
{
    T* w = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

const QString kWrong = QStringLiteral("ユーザーIDとパスワードの入力に誤りがあります");
const QString kEmpty = QStringLiteral("ユーザーIDを入力してください");

} // namespace

TEST_F(MaintenanceLogonTest, EachModeChecksItsOwnAccount)
{
    struct Case { int mode; const char* id; const char* pw; bool ok; const QString* message; };
    // Both texts are trimmed at the ends and then compared with case, so "  admin " passes and
    // "Admin" does not. Mode 7 is treated like 0 and 2. An ID of blanks trims to nothing and gets
    // its own message, although the password is right.
    const Case cases[] = {
        {1, "admin", "Pass", true, nullptr},
        {1, "  admin ", " Pass  ", true, nullptr},
        {1, "Admin", "Pass", false, &kWrong},
        {1, "admin", "pass", false, &kWrong},
        {1, "sa", "pw0", false, &kWrong},
        {0, "sa", "pw0", true, nullptr},
        {2, "sa", "pw0", true, nullptr},
        {7, "sa", "pw0", true, nullptr},
        {0, "admin", "Pass", false, &kWrong},
        {2, "sa", "", false, &kWrong},
        {1, "   ", "Pass", false, &kEmpty},
    };
    for (const Case& c : cases) {
        // A new service for each case, so entries[0] and messages() belong to this case alone.
        ScopedDialogService dialogs;
        FrmMaintenanceLogon dialog;
        dialog.SetMode(c.mode);
        dialog.show();
        QTest::keyClicks(child<QLineEdit>(&dialog, "txtUserID"), QString::fromUtf8(c.id));
        QTest::keyClicks(child<QLineEdit>(&dialog, "txtUserPassWord"), QString::fromUtf8(c.pw));
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdOK"), Qt::LeftButton);
        EXPECT_EQ(dialog.GetLogonFlg(), c.ok) << c.mode << " " << c.id << "/" << c.pw;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.ok);
        EXPECT_EQ(dialogs->messages(), c.message ? QStringList{*c.message} : QStringList{}) << c.id;
        if (c.message) {
            EXPECT_EQ(dialogs->entries[0].title, "確認");
            EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::None);
            // Typed texts stay and the controls are usable again for another try.
            EXPECT_EQ(child<QLineEdit>(&dialog, "txtUserID")->text(), QString::fromUtf8(c.id));
            EXPECT_TRUE(child<QPushButton>(&dialog, "cmdOK")->isEnabled());
        }
    }
    // A login without a password needs an empty password box.
    TheConfig().LoginInfo.PWD.clear();
    // The stored password is now empty: an empty text and two blanks, once trimmed, match it,
    // while "x" does not.
    EXPECT_TRUE(CheckMaintenanceLogon(0, "sa", "", TheConfig()));
    EXPECT_TRUE(CheckMaintenanceLogon(0, "sa", "  ", TheConfig()));
    EXPECT_FALSE(CheckMaintenanceLogon(0, "sa", "x", TheConfig()));
}

TEST_F(MaintenanceLogonTest, CaptionsFollowTheMode)
{
    const QList<QPair<int, QString>> cases = {{0, "DBメンテナンスログオン"}, {1, "管理ツールログオン"},
                                              {2, "エクスポート・インポート ログオン"}, {3, "DBメンテナンスログオン"}};
    for (const auto& [mode, caption] : cases) {
        FrmMaintenanceLogon dialog;
        dialog.SetMode(mode);
        EXPECT_EQ(dialog.windowTitle(), caption);
    }
    FrmMaintenanceLogon unset;
    EXPECT_EQ(unset.windowTitle(), "DBメンテナンスログオン");
}

TEST_F(MaintenanceLogonTest, ShownModallyItAnswersTheLogonAndCancelGivesFalse)
{
    ScopedDialogService dialogs;
    // Queues the user's actions before the modal call, which blocks until the dialog ends; the
    // timer then fires in the dialog's own event loop and finds it as the active modal widget. The
    // pointers are captured by value and stay valid because the callers pass string literals.
    auto answer = [](const char* id, const char* pw, bool cancel) {
        QTimer::singleShot(0, [=] {
            auto* d = qobject_cast<FrmMaintenanceLogon*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            child<QLineEdit>(d, "txtUserID")->setText(QString::fromLatin1(id));
            child<QLineEdit>(d, "txtUserPassWord")->setText(QString::fromLatin1(pw));
            if (cancel)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                QTest::keyClick(child<QLineEdit>(d, "txtUserPassWord"), Qt::Key_Return);   // OK is the default button
        });
    };
    answer("admin", "Pass", false);
    EXPECT_TRUE(ShowMaintenanceLogon(1));
    // The right account is filled in here too, so the false below comes from Escape and not from a
    // refused logon.
    answer("admin", "Pass", true);
    EXPECT_FALSE(ShowMaintenanceLogon(1));
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(MaintenanceLogonTest, WithoutAnAdministratorRowTheBuiltInWordLogsOn)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    DbConnection conn;
    ASSERT_TRUE(conn.open(db.connectionString(), DbEngine::PostgreSql)) << conn.lastError().toStdString();
    // The administrator account is the Drivers row with ID -1. Without it ReadAdminAccount() falls
    // back to the built-in word for both ID and password, which is still compared with case.
    ASSERT_TRUE(conn.execute("DELETE FROM Drivers WHERE ID=-1"));
    ReadAdminAccount(TheConfig().AdminAccount, conn);
    EXPECT_TRUE(CheckMaintenanceLogon(1, "qelto", "qelto", TheConfig()));
    EXPECT_FALSE(CheckMaintenanceLogon(1, "QELTO", "qelto", TheConfig()));

    ASSERT_TRUE(conn.execute("INSERT INTO Drivers (ID, Name, BelongID, QUIVeID, QUIVePW, QUIVeClass) "
                             "VALUES (-1, 'admin', 0, 'boss', 'Secret', 2)"));
    // Must be read again after the insert: the check compares with the copy in TheConfig(), not
    // with the table. The row's account then replaces the built-in word.
    ReadAdminAccount(TheConfig().AdminAccount, conn);
    EXPECT_TRUE(CheckMaintenanceLogon(1, "boss", "Secret", TheConfig()));
    EXPECT_FALSE(CheckMaintenanceLogon(1, "qelto", "qelto", TheConfig()));
}
