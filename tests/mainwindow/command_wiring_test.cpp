// The commands that link the main window, its search dialogs and the route map, pressed as a
// user presses them on an imported GPS-logger trip: the 日報 button under the chart and the
// map's 日報 button print the open trip's daily report; a search hit moves the route map with
// the chart's cursor; the map opens at the chart's cursor.
#include "real_windows_support.h"

#include "map/FrmDataMap.h"
#include "chart/GraphPlaneWidget.h"
#include "platformgui/MapView.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

namespace {

class CommandWiringTest : public RealWindowsTest {
protected:
    // The logger trip open in the main window of the GPS-logger model.
    void OpenLoggerTrip(TestDb& db)
    {
        ASSERT_NO_FATAL_FAILURE(ImportLogger(db));
        ASSERT_NO_FATAL_FAILURE(Start(db));
        ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 1);
        ASSERT_NO_FATAL_FAILURE(OpenTrip());
    }
    GraphPlaneWidget* Plane() const { return screen_->findChild<GraphPlaneWidget*>(); }
    // The pointer over the chart at the second of the day `second`.
    void PointAt(qint32 second)
    {
        GraphPlaneWidget* plane = Plane();
        int x = 0;
        while (x < plane->width() - 1 && plane->secondAt(x) < second)
            ++x;
        QTest::mouseMove(plane, QPoint(x, plane->height() / 2));
    }
    // The map window, once its cursor follow has come to rest.
    FrmDataMap* SettledMap()
    {
        auto* map = qobject_cast<FrmDataMap*>(Map());
        if (map)
            QTest::qWait(200);
        return map;
    }
    QString CursorClock() const { return Text(screen_.data(), "CurTime"); }
};

} // namespace

TEST_F(CommandWiringTest, DailyReportButtonsPrintTheOpenTrip)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenLoggerTrip(db));
    auto* button = Child<QPushButton>(screen_.data(), QStringLiteral("cmdExec_0"));
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
    ASSERT_EQ(button->text(), QStringLiteral("日報"));

    // Under the chart: the workbook's preview shows, with no message.
    {
        ModalCloser closer;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(closer.Closed.filter(QStringLiteral("印刷プレビュー")).size(), 1) << closer.Closed.join(' ').toStdString();
        EXPECT_TRUE(dialogs_->messages().isEmpty()) << dialogs_->messages().join(' ').toStdString();
    }

    // The route map's toolbar button: the same report.
    Action("menGps_0")->trigger();
    auto* map = SettledMap();
    ASSERT_TRUE(map);
    QAction* report = map->findChild<QAction*>(QStringLiteral("tbReport"));
    ASSERT_TRUE(report && report->isVisible() && report->isEnabled());
    {
        ModalCloser closer;
        report->trigger();
        EXPECT_EQ(closer.Closed.filter(QStringLiteral("印刷プレビュー")).size(), 1) << closer.Closed.join(' ').toStdString();
    }

    // With the trip closed both do nothing.
    Action("CloseMenue")->trigger();
    ASSERT_LE(TheTrip().General.ID, 0);
    ModalCloser closer;
    ShownWindows shown;
    if (button->isVisible() && button->isEnabled())
        QTest::mouseClick(button, Qt::LeftButton);
    if (Map())
        report->trigger();
    EXPECT_TRUE(closer.Closed.isEmpty()) << closer.Closed.join(' ').toStdString();
    EXPECT_TRUE(shown.Seen.isEmpty()) << shown.Seen.join(' ').toStdString();
}

TEST_F(CommandWiringTest, RouteMapOpensAtTheChartCursor)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenLoggerTrip(db));
    const QDateTime start = TheTrip().General.StartTime;
    // An hour into the drive, well past its first point.
    const qint32 second = start.time().msecsSinceStartOfDay() / 1000 + 3600;
    PointAt(second);
    const QString clock = CursorClock();
    ASSERT_NE(clock, start.time().toString(QStringLiteral("HH:mm:ss")));

    Action("menGps_0")->trigger();
    FrmDataMap* map = SettledMap();
    ASSERT_TRUE(map);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(map, "lblTime") == clock; })) << Text(map, "lblTime").toStdString();
    EXPECT_GE(map->amTruck()->getFigureCount(), 1);
    EXPECT_EQ(CursorClock(), clock);

    // Without a cursor in the trip the map keeps the trip's first point.
    map->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(Map());
    Child<QLabel>(screen_.data(), QStringLiteral("CurTime"))->setText(QStringLiteral("00:00:00"));
    Action("menGps_0")->trigger();
    map = SettledMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(Text(map, "lblTime"), start.time().toString(QStringLiteral("HH:mm:ss")));
    EXPECT_EQ(map->amTruck()->getFigureCount(), 0);
}

TEST_F(CommandWiringTest, SearchHitsMoveTheRouteMapAndHoldTheChartCursor)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenLoggerTrip(db));
    Action("menGps_0")->trigger();
    FrmDataMap* map = SettledMap();
    ASSERT_TRUE(map);

    struct Dialog {
        const char* form;
        const char* hitTime;   // the label with the hit's time, where the cursor goes
        std::function<void()> open;
        std::vector<std::pair<int, const char*>> criteria;   // box, text
    };
    const Dialog dialogs[] = {
        {"DialogFind", "lblTime_1", [this] { Action("menFind")->trigger(); }, {{0, "1"}, {1, "60"}, {2, "1"}}},
        {"DialogKairi", "lblTime_0", [map] { map->findChild<QAction*>(QStringLiteral("tbKairi"))->trigger(); }, {{0, "1"}, {1, "1"}}},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.form);
        d.open();
        QWidget* w = WindowRegistry::Find(QLatin1String(d.form));
        ASSERT_TRUE(w && w->isVisible());
        for (const auto& [box, text] : d.criteria) {
            auto* edit = Child<QLineEdit>(w, QStringLiteral("txtEdit_%1").arg(box));
            ASSERT_TRUE(edit);
            edit->selectAll();
            QTest::keyClicks(edit, QLatin1String(text));
        }
        auto* search = Child<QPushButton>(w, QStringLiteral("cmdSearch_0"));
        auto* next = Child<QPushButton>(w, QStringLiteral("cmdSearch_2"));
        QTest::mouseClick(search, Qt::LeftButton);
        ASSERT_TRUE(dialogs_->messages().isEmpty()) << dialogs_->messages().join(' ').toStdString();
        ASSERT_TRUE(next->isEnabled());
        for (int hit = 0; hit < 2; ++hit) {
            if (hit > 0)
                QTest::mouseClick(next, Qt::LeftButton);
            const QString at = Text(w, d.hitTime);
            ASSERT_FALSE(at.isEmpty());
            // The chart's cursor and the map's marker, readouts and strip go to the hit.
            EXPECT_EQ(CursorClock(), at);
            EXPECT_TRUE(QTest::qWaitFor([&] { return Text(map, "lblTime") == at; })) << Text(map, "lblTime").toStdString();
            EXPECT_GE(map->amTruck()->getFigureCount(), 1);
            // The pointer passing over the chart leaves the cursor on the hit.
            PointAt(TheTrip().General.StartTime.time().msecsSinceStartOfDay() / 1000 + 60);
            EXPECT_EQ(CursorClock(), at);
        }
        QTest::mouseClick(Child<QPushButton>(w, QStringLiteral("cmdExit")), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(WindowRegistry::Find(QLatin1String(d.form)));
    }
    // With no search dialog the pointer moves the cursor again.
    const QString held = CursorClock();
    PointAt(TheTrip().General.StartTime.time().msecsSinceStartOfDay() / 1000 + 3600);
    EXPECT_NE(CursorClock(), held);
}
