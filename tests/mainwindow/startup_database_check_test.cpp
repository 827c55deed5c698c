// The clerk's start on a database made before this system's additions: 「データベースの確認」
// tells what the clerk's login could not add, and the start-up banner, which stays above every
// other window, is gone when it shows, so no line of it is hidden.
#include "real_windows_support.h"

#include "mainwindow/FrmSplash.h"
#include "support/OldDatabase.h"

namespace {

// The start-up banners on the screen.
int ShownSplashes()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<FrmSplash*>(w) && w->isVisible())
            ++n;
    return n;
}

class StartupDatabaseCheckTest : public RealWindowsTest {};

TEST_F(StartupDatabaseCheckTest, TheClerksDatabaseCheckShowsWithNoBannerOverIt)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    DbConnection owner;
    ASSERT_TRUE(owner.open(db.connectionString(), DbEngine::PostgreSql)) << owner.lastError().toStdString();
    ASSERT_NO_FATAL_FAILURE(MakeOldDatabase(owner));
    ClerkRole clerk(db, owner);
    ASSERT_NO_FATAL_FAILURE(clerk.create());

    ScopedDialogService dialogs;
    QStringList checks;
    QList<int> atChecks;
    dialogs->onMessage = [&](const ScriptedDialogService::Entry& e) {
        if (e.title == QStringLiteral("データベースの確認")) {
            checks << e.text;
            atChecks << ShownSplashes();
        }
    };
    ASSERT_TRUE(TheDb().open(clerk.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    TheConfig().LoginInfo.DBEngine = 1;
    screen_ = new MainScreen;
    screen_->SetProgramName(QStringLiteral("zizodazuda"));
    ASSERT_TRUE(screen_->FormLoad());
    dialogs->onMessage = nullptr;

    ASSERT_EQ(checks.size(), 1) << dialogs->messages().join(u'\n').toStdString();
    EXPECT_TRUE(checks.front().contains(QStringLiteral("DrvCalendar(ID,Years)の一意キー"))) << checks.front().toStdString();
    EXPECT_EQ(atChecks, QList<int>{0}) << "the start-up banner stands over the box";
    TheDb().close();
}

} // namespace
