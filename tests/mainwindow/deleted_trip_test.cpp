// A trip that leaves the database leaves the main window at once, wherever it was deleted, and
// the emptied chart keeps nothing of it: DBメンテナンス's purge empties the main window while its
// result is still on show, before Exit; the emptied chart has no cursor line and no cursor time.
#include "real_windows_support.h"

#include "chart/GraphPlaneWidget.h"

#include <QLabel>

namespace {

class DeletedTripTest : public RealWindowsTest {
protected:
    GraphPlaneWidget* Plane() const { return screen_->findChild<GraphPlaneWidget*>(); }
    // The pointer over the middle of the chart: the cursor line and its time show.
    void PointIntoTheChart()
    {
        GraphPlaneWidget* plane = Plane();
        ASSERT_NE(plane, nullptr);
        // Two moves: a move to where the pointer already is (an earlier test's) is no move.
        QTest::mouseMove(plane, QPoint(plane->width() / 3, plane->height() / 2));
        QTest::mouseMove(plane, QPoint(plane->width() / 2, plane->height() / 2));
        ASSERT_TRUE(plane->cursorVisible());
        ASSERT_NE(Text(screen_.data(), "CurTime"), QStringLiteral("00:00:00"));
    }
    // Nothing of a trip on the main window.
    void ExpectEmpty()
    {
        EXPECT_LE(TheTrip().General.ID, 0);
        EXPECT_EQ(Text(screen_.data(), "txtTruckNo"), QString());
        EXPECT_FALSE(Plane()->cursorVisible()) << "the previous trip's cursor line";
        EXPECT_EQ(Text(screen_.data(), "CurTime"), QStringLiteral("00:00:00")) << "the previous trip's cursor time";
    }
};

} // namespace

TEST_F(DeletedTripTest, DbMaintenancePurgeEmptiesTheMainWindowBeforeExit)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportCard(db));
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_NO_FATAL_FAILURE(OpenTrip());
    ASSERT_NO_FATAL_FAILURE(PointIntoTheChart());
    GlobalConfig& config = TheConfig();
    config.LoginInfo.UID = QStringLiteral("office");
    config.LoginInfo.PWD = QStringLiteral("pass");
    config.DbServerInfo.IsLocalServer = true;
    config.DbServerInfo.Backup.Enable = false;
    dialogs_->yesNoAnswers = {true};   // データ削除処理を実行しますか？

    bool purged = false;
    std::function<void()> act;
    act = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->findChild<QLineEdit*>(QStringLiteral("txtUserID"))) {
            QTest::keyClicks(modal->findChild<QLineEdit*>(QStringLiteral("txtUserID")), config.LoginInfo.UID);
            auto* password = modal->findChild<QLineEdit*>(QStringLiteral("txtUserPassWord"));
            QTest::keyClicks(password, config.LoginInfo.PWD);
            QTest::keyClick(password, Qt::Key_Return);
        }
        if (!modal || modal->objectName() != QStringLiteral("frmDBMaintenance")) {
            QTimer::singleShot(10, act);
            return;
        }
        // The month after the trip's typed into the date box: the trip is older, and goes.
        auto* box = modal->findChild<QDateEdit*>(QStringLiteral("dtpDate"));
        const QDate after = tripDay_.addMonths(1);
        TypeIntoDateBox(box, 0, QString::number(after.year()));
        TypeIntoDateBox(box, 5, after.toString(QStringLiteral("MM")));
        EXPECT_EQ(box->date().month(), after.month()) << box->text().toStdString();
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdDelete")), Qt::LeftButton);
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("lblMessageEx"))->text(),
                  QStringLiteral("データ削除終了。運行データ1件を削除しました。"));
        ExpectEmpty();
        purged = true;
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    };
    QTimer::singleShot(0, act);
    Action("mnuDBMente")->trigger();
    EXPECT_TRUE(purged);
    ExpectEmpty();
}

// 閉じる, as the acceleration map does before it reads its points, empties the chart whole.
TEST_F(DeletedTripTest, EmptiedChartKeepsNoCursor)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportCard(db));
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_NO_FATAL_FAILURE(OpenTrip());
    ASSERT_NO_FATAL_FAILURE(PointIntoTheChart());
    Action("CloseMenue")->trigger();
    ExpectEmpty();
}
