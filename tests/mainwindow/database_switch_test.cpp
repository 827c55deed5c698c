// The database page of the settings window switching the program to a database of the other
// model, as a user does it from the main window: 設定, the administrator's logon, the node
// "データベース", the new database name typed, OK; then 開く lists and opens the trip of the
// new database, with the new database's model and tables and no driver message.
#include "real_windows_support.h"

#include "settingspages/FrmAdminMenu.h"
#include "settingspages/FrmSettingMDI.h"

#include <QLineEdit>
#include <QToolBar>

namespace {

const QString kRestart = QStringLiteral("接続先のデータベースの種類が変わりました。\n"
                                        "メイン画面を新しいデータベースに合わせるため、プログラムを再起動してください。");
const QString kUntilRestart = QStringLiteral("接続先のデータベースの種類が変わったため、プログラムを再起動するまで、"
                                             "この操作はできません。\nプログラムを再起動してください。");

class DatabaseSwitchTest : public RealWindowsTest {
protected:
    struct Trip {
        qint32 Id = 0;
        QDate Day;
    };
    // Each database with its trip registered by the import server: the GPS-logger model's full
    // schema, and the classic model's with the logger tables dropped.
    void ImportBoth()
    {
        ASSERT_NO_FATAL_FAILURE(ImportLogger(gps_));
        logger_ = {tripId_, tripDay_};
        // Trip numbers of their own, so that neither trip passes for the other.
        ZZ_REQUIRE_TEST_DB(classic_);
        DbConnection db;
        ASSERT_TRUE(db.open(classic_.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("SELECT setval('general_id_seq', 40)")));
        db.close();
        ASSERT_NO_FATAL_FAILURE(ImportCard(classic_));
        card_ = {tripId_, tripDay_};
    }
    // The main window on `db` with its connection settings as start-up leaves them, and its
    // trip open.
    void StartOn(TestDb& db, const Trip& trip)
    {
        LoginInfo& l = TheConfig().LoginInfo;
        l.DSN = TestDb::dsn();
        l.UID = TestDb::user();
        l.PWD = TestDb::password();
        l.DBN = db.name();
        tripId_ = trip.Id;
        tripDay_ = trip.Day;
        ASSERT_NO_FATAL_FAILURE(Start(db));
        ASSERT_NO_FATAL_FAILURE(OpenTrip());
    }
    // 設定, the administrator's logon, the node "データベース", the name typed, OK, the window closed.
    void SwitchTo(const TestDb& db)
    {
        OpenSettings();
        auto* settings = qobject_cast<FrmSettingMDI*>(WindowRegistry::Find(QStringLiteral("frmSettingMDI")));
        ASSERT_NE(settings, nullptr);
        QTreeWidget* tree = settings->adminMenu()->tvMenu();
        QTreeWidgetItem* node = settings->adminMenu()->node(QStringLiteral("6Menu"));
        ASSERT_NE(node, nullptr);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QWidget* page = settings->currentPage();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->objectName(), QStringLiteral("frmDatabaseConfig"));
        auto* name = page->findChild<QLineEdit*>(QStringLiteral("txtEdit_2"));
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, db.name());
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The page's OK leaves the tree for the next page; the user then closes the window.
        ASSERT_EQ(WindowRegistry::Find(QStringLiteral("frmSettingMDI")), settings) << "the page's OK kept the settings window";
        ASSERT_TRUE(settings->close());
        ASSERT_TRUE(screen_->isEnabled());
    }
    // The trip list's week holds `trip`, as it does for a user on the day after it.
    void ListWeekOf(const Trip& trip)
    {
        tripId_ = trip.Id;
        tripDay_ = trip.Day;
        const QDate today = trip.Day.addDays(1);
        WindowRegistry::RegisterFactory(QStringLiteral("DataOpen"), [today](QWidget* parent) {
            DataOpenSetup setup = DataOpenSetup::FromConfig();
            setup.Today = today;
            return new DataOpen(setup, parent);
        });
    }
    // From one database to the other: the switch reads the new model and tables, asks for a
    // restart for the main window and empties the trip of the old database. Until the restart
    // the main window, laid out for the old model, opens nothing of the new one: 開く, the
    // toolbar's 開く and the batch lists each say that the restart is needed and open no window.
    void Switch(TestDb& from, const Trip& fromTrip, TestDb& to, const Trip& toTrip, int toModel)
    {
        ASSERT_NO_FATAL_FAILURE(StartOn(from, fromTrip));
        ASSERT_NE(TheConfig().LoginInfo.SystemModel, toModel);
        ASSERT_TRUE(dialogs_->messages().isEmpty()) << dialogs_->messages().join(u'|').toStdString();

        ASSERT_NO_FATAL_FAILURE(SwitchTo(to));
        EXPECT_EQ(Messages(), kRestart.toStdString());
        EXPECT_EQ(TheConfig().LoginInfo.DBN, to.name());
        EXPECT_EQ(TheConfig().LoginInfo.SystemModel, toModel);
        EXPECT_EQ(TheConfig().FeatureFlags.HasDeliveryResults, toModel == 1);
        EXPECT_LE(TheTrip().General.ID, 0) << "the old database's trip stays in hand";

        ASSERT_NE(toTrip.Id, fromTrip.Id);
        ListWeekOf(toTrip);
        ShownWindows shown;
        ModalCloser closer;   // a window opened all the same is closed again
        Action("OpenMenue")->trigger();
        QTest::mouseClick(screen_->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->widgetForAction(
                              screen_->findChild<QAction*>(QStringLiteral("Toolbar1/Open"))),
                          Qt::LeftButton);
        Action("mnuJyomuList")->trigger();
        EXPECT_EQ(shown.Seen, QStringList{}) << "a window opened before the restart";
        EXPECT_EQ(Messages(), QStringList({kRestart, kUntilRestart, kUntilRestart, kUntilRestart}).join(u'|').toStdString());
        EXPECT_LE(TheTrip().General.ID, 0);
    }

    std::string Messages() { return dialogs_->messages().join(u'|').toStdString(); }

    TestDb gps_, classic_;
    Trip logger_, card_;
};

} // namespace

TEST_F(DatabaseSwitchTest, FromTheLoggerModelToTheClassicOne)
{
    ASSERT_NO_FATAL_FAILURE(ImportBoth());
    Switch(gps_, logger_, classic_, card_, 0);
}

TEST_F(DatabaseSwitchTest, FromTheClassicModelToTheLoggerOne)
{
    ASSERT_NO_FATAL_FAILURE(ImportBoth());
    Switch(classic_, card_, gps_, logger_, 1);
}

// There and back without the restart: the way back, to the model the main window was laid out
// for, asks for no restart, and the trip list of the GPS-logger database shows the buttons of
// its own tables only, none of the classic database met on the way.
TEST_F(DatabaseSwitchTest, BackToTheLoggerModelTheTripListFollowsTheModelInHand)
{
    ASSERT_NO_FATAL_FAILURE(ImportBoth());
    ASSERT_NO_FATAL_FAILURE(StartOn(gps_, logger_));
    ASSERT_NO_FATAL_FAILURE(SwitchTo(classic_));
    ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 0);
    ASSERT_EQ(Messages(), kRestart.toStdString());
    ASSERT_NO_FATAL_FAILURE(SwitchTo(gps_));
    ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 1);
    EXPECT_EQ(Messages(), kRestart.toStdString()) << "the way back asked for a restart too";

    ListWeekOf(logger_);
    WithTripList([](DataOpen& list) {
        const auto shown = [&list](const char* name) {
            const auto* button = list.findChild<QPushButton*>(QLatin1String(name));
            return button && !button->isHidden();
        };
        EXPECT_FALSE(shown("cmdConsumpFuel")) << "the classic model's 燃料入力";
        EXPECT_TRUE(shown("cmdDeliveryResults"));
        QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
}
