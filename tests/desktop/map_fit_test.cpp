// The route map fitted on a fresh open, under a real window manager at the screen size the test
// runs with (under-window-manager.sh; ctest runs it at two sizes): compared trips chosen in the
// trip list open at the scale that 全体 then picks, and the batch acceleration points at the
// most detailed scale that shows them all. Both windows are built hidden, so the fit has to wait
// for the map's size on the screen.
#include "desktop_fixture.h"

#include "batch/BatchDialogFrame.h"
#include "fixtures/StoredTrip.h"
#include "map/FrmDataMap.h"
#include "platformgui/MapView.h"

#include <QDateEdit>
#include <QToolBar>

using xcbwin::ScreenSize;

namespace {

class MapFitTest : public DesktopWindowsTest {
protected:
    void TearDown() override
    {
        BatchDialogFrame::SetTodayFunction({});
        DesktopWindowsTest::TearDown();
    }
    void UseMap()
    {
        MapConfig& map = TheConfig().MapConfig;
        map.MapVersion = 2;
        map.MapDir = QStringLiteral("/nonexistent");   // the graticule alone: quick to draw
        map.ViewPlace = {false, false, false};
    }
    // The map window once the window manager has framed it and it has settled on the screen.
    static FrmDataMap* ShownMap()
    {
        auto* map = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
        return xcbwin::Settled(map) ? map : nullptr;
    }
};

// Both corners of the box in the view at the map's present scale.
bool BoxInView(MapView* view, double minLon, double minLat, double maxLon, double maxLat)
{
    int x = 0, y = 0;
    return view->bearingToWin(minLon, minLat, &x, &y) && view->bearingToWin(maxLon, maxLat, &x, &y);
}

} // namespace

// 開く, two trips chosen with a click and a Ctrl-click, 複数読込, while the map is not open.
TEST_F(MapFitTest, ComparedTripsOpenAtTheScaleThatTheWholeRouteCommandPicks)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    DbConnection setup;
    ASSERT_TRUE(setup.open(db.connectionString(), DbEngine::PostgreSql)) << setup.lastError().toStdString();
    ASSERT_NO_FATAL_FAILURE(DropLoggerTables(setup));
    ASSERT_TRUE(WriteStoredDriver(setup, 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
    std::vector<qint32> ids;
    for (int k = 0; k < 2; ++k) {
        StoredTrip t = SyntheticTrip(0, 1, false, QDateTime(QDate(2024, 5, 2 + k), QTime(19, 0)));
        t.WriteTruck = k == 0;
        t.DriverIDs = {201};
        for (qint32& lat : t.Pages[0].Latitude)
            lat += k * 3000;
        QString error;
        ids.push_back(WriteStoredTrip(setup, t, &error));
        ASSERT_GT(ids.back(), 0) << error.toStdString();
    }
    tripDay_ = QDate(2024, 5, 3);
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 0);
    UseMap();
    ASSERT_EQ(Map(), nullptr);

    WithTripList([&](DataOpen& list) {
        SelectTrip(list, ids[1]);
        SelectTrip(list, ids[0], Qt::ControlModifier);
        QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdMultiRead")), Qt::LeftButton);
    });
    ASSERT_EQ(TheConfig().MultiTripSelection.CountCopy, 2);
    FrmDataMap* map = ShownMap();
    ASSERT_NE(map, nullptr) << "the map window did not show";
    const int opened = map->amMap()->mapScale();

    QAction* whole = map->findChild<QAction*>(QStringLiteral("tbAll"));
    ASSERT_TRUE(whole && whole->isVisible());
    QTest::mouseClick(map->findChild<QToolBar*>(QStringLiteral("tbMenu"))->widgetForAction(whole), Qt::LeftButton);
    EXPECT_EQ(opened, map->amMap()->mapScale()) << "on " << ScreenSize();
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("mnuScale_%1").arg(opened))->isChecked());
}

// バッチ処理 → 急加減速マップ表示 on three sudden accelerations and decelerations some
// kilometres apart.
TEST_F(MapFitTest, AccelerationPointsOpenAtTheMostDetailedScaleThatShowsThemAll)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    DbConnection setup;
    ASSERT_TRUE(setup.open(db.connectionString(), DbEngine::PostgreSql)) << setup.lastError().toStdString();
    const qint32 lat0 = 35 * 60000 + 40800, lon0 = 139 * 60000 + 46000;
    const qint32 points[3][2] = {{lat0, lon0}, {lat0 + 4000, lon0 + 6000}, {lat0 + 1500, lon0 + 9000}};
    auto at = [](const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
    for (const QString& sql :
         {QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, '品川100あ1')"),
          QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (201, '運転 太郎', 0)"),
          QStringLiteral("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (1, 201)")})
        ASSERT_TRUE(setup.execute(sql)) << setup.lastError().toStdString();
    ASSERT_TRUE(setup.execute(QStringLiteral("INSERT INTO General (ID, TruckID, StartTime, Acceleration, flgOrvane, "
                                             "REC_DelFlag) VALUES (1, 101, ?, 1, 100, 0)"),
                              {at("2024-04-01T08:00:00")}));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(setup.execute(QStringLiteral("INSERT INTO EventLog (GeneralID, SeqNo, Date, EventNo, CurrentDist, "
                                                 "OperationID, Latitude, Longitude, REC_DelFlag) "
                                                 "VALUES (1, ?, ?, ?, 40, ?, ?, ?, 0)"),
                                  {i + 1, at("2024-04-01T08:10:00").addSecs(i * 600), i == 1 ? 66 : 65,
                                   i == 1 ? -15 : 15, points[i][0], points[i][1]}))
            << setup.lastError().toStdString();
    tripDay_ = QDate(2024, 4, 1);
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 1);
    UseMap();
    BatchDialogFrame::SetTodayFunction([] { return QDate(2024, 5, 10); });

    bool asked = false;
    std::function<void()> answer;
    answer = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->windowTitle() != QStringLiteral("急加減速マップ表示")) {
            QTimer::singleShot(20, answer);
            return;
        }
        asked = true;
        dialog->findChild<QDateEdit*>(QStringLiteral("dtMonth"))->setDate(QDate(2024, 4, 1));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdExec")), Qt::LeftButton);
    };
    QTimer::singleShot(0, answer);
    Action("mnuAcDeCelerationMap")->trigger();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(dialogs_->entries.isEmpty()) << dialogs_->messages().join(u'|').toStdString();
    FrmDataMap* map = ShownMap();
    ASSERT_NE(map, nullptr) << "the map window did not show";
    ASSERT_EQ(map->amRoot()->getFigureCount(), 3);

    MapView* view = map->amMap();
    const int opened = view->mapScale();
    const double minLon = lon0 / 60000.0, maxLon = (lon0 + 9000) / 60000.0;
    const double minLat = lat0 / 60000.0, maxLat = (lat0 + 4000) / 60000.0;
    EXPECT_TRUE(BoxInView(view, minLon, minLat, maxLon, maxLat)) << "on " << ScreenSize() << " at scale " << opened;
    ASSERT_LT(opened, map->ScaleCount - 1);
    view->setMapScale(opened + 1);
    EXPECT_FALSE(BoxInView(view, minLon, minLat, maxLon, maxLat))
        << "on " << ScreenSize() << " scale " << opened + 1 << " shows them all too, but the map opened at " << opened;
    view->setMapScale(opened);
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("mnuScale_%1").arg(opened))->isChecked());
}
