// A trip that leaves the database leaves the main window at once, wherever it was deleted, and
// the emptied chart keeps nothing of it: DBメンテナンス's purge empties the main window while its
// result is still on show, before Exit; the emptied chart has no cursor line and no cursor time.
// In the GPS-logger model the route map empties with it (its speed strip too), and a
// comparison of several trips drops the deleted one's route, balloons and legend entry (and
// empties when one trip would be left).
#include "real_windows_support.h"

#include "chart/GraphPlaneWidget.h"
#include "map/FrmDataMap.h"
#include "map/MapTables.h"
#include "platformgui/MapView.h"

#include <QFrame>
#include <QLabel>
#include <QSet>
#include <QStatusBar>
#include <algorithm>
#include <functional>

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
        // The cursor box is drawn as when no cursor is on the chart (as at start-up).
        EXPECT_EQ(Child<QFrame>(screen_.data(), QStringLiteral("BoxActive"))->lineWidth(), 1) << "the cursor time's box";
    }
    // The GPS-logger model's trip open in the main window, with the route map open on it and
    // the pointer on the chart (the map's strip follows it).
    FrmDataMap* OpenLoggerTripAndMap(TestDb& db)
    {
        EXPECT_NO_FATAL_FAILURE(ImportLogger(db));
        EXPECT_NO_FATAL_FAILURE(Start(db));
        EXPECT_EQ(TheConfig().LoginInfo.SystemModel, 1);
        EXPECT_NO_FATAL_FAILURE(OpenTrip());
        if (HasFailure())
            return nullptr;
        Action("menGps_0")->trigger();
        auto* map = qobject_cast<FrmDataMap*>(Map());
        EXPECT_NE(map, nullptr);
        if (!map)
            return nullptr;
        PointIntoTheChart();
        // The strip follows the chart's cursor on the map's own timer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return map->Strip().cursorVisible(); }, 5000));
        EXPECT_GT(StripSpeedPixels(map), 0) << "the strip shows no speeds to begin with";
        return map;
    }
    // Pixels of the strip drawn in the speed curve's colour.
    static int StripSpeedPixels(FrmDataMap* map)
    {
        const QImage image = map->Strip().grab().toImage();
        const QRgb speed = MapColorFromStored(TheConfig().ColorConfig.ChartColors[1]).rgb();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == speed ? 1 : 0;
        return n;
    }
    // Nothing of a trip on the route map: no route, pins or readouts, and a strip without
    // its speeds, road band, date or cursor.
    void ExpectEmptyMap(FrmDataMap* map)
    {
        EXPECT_EQ(map->amRoot()->getFigureCount(), 0) << "the route";
        for (int layer : {2, 3})
            EXPECT_EQ(map->amMap()->getUnitCount(layer), 0) << "pins of layer " << layer;
        EXPECT_EQ(Text(map, "lblDay"), QString());
        EXPECT_EQ(map->ChartTag(), QString()) << "the strip's date and time";
        EXPECT_FALSE(map->Strip().cursorVisible()) << "the strip's cursor";
        EXPECT_EQ(StripSpeedPixels(map), 0) << "the strip's speeds";
    }
    // 開く; Shift, Ctrl and Alt with the right button on "選択" reveal 削除; the trips' rows
    // (Ctrl adding each after the first), 削除 answered Yes, then `whileListed`, then 閉じる.
    void DeleteInTripList(const QList<qint32>& ids, const std::function<void()>& whileListed = {})
    {
        WithTripList([&](DataOpen& list) {
            QTest::mouseClick(list.findChild<QLabel*>(QStringLiteral("lblSelect")), Qt::RightButton,
                              Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            for (int i = 0; i < ids.size(); ++i)
                SelectTrip(list, ids[i], i == 0 ? Qt::KeyboardModifiers{} : Qt::ControlModifier);
            auto* remove = list.findChild<QPushButton*>(QStringLiteral("cmdDelete"));
            ASSERT_TRUE(remove->isVisible());
            dialogs_->yesNoAnswers = {true};
            QTest::mouseClick(remove, Qt::LeftButton);
            for (qint32 id : ids)
                EXPECT_EQ(TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM General WHERE ID=?"), {id}).toInt(), 0) << id;
            if (whileListed)
                whileListed();
            QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
        });
    }
    // DBメンテナンス: the office logon typed, the month after `day` typed into the date box (the
    // trips before it go), データ削除 answered Yes, then `whileShown`, then Exit.
    void PurgeBefore(const QDate& day, const std::function<void()>& whileShown)
    {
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
            // The month typed whole over the box (Ctrl+A), then Tab: its year is taken too.
            auto* box = modal->findChild<QDateEdit*>(QStringLiteral("dtpDate"));
            const QString after = day.addMonths(1).toString(QStringLiteral("yyyy/MM"));
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, after);
            QTest::keyClick(box, Qt::Key_Tab);
            EXPECT_EQ(box->text(), after);
            const qsizetype asked = dialogs_->entries.size();
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdDelete")), Qt::LeftButton);
            // The question names the month the purge stops at.
            ASSERT_GT(dialogs_->entries.size(), asked);
            EXPECT_EQ(dialogs_->entries[asked].text,
                      QStringLiteral("%1より前（%1は含みません）のデータを削除します。\nデータ削除処理を実行しますか？").arg(after));
            EXPECT_TRUE(modal->findChild<QLabel*>(QStringLiteral("lblMessageEx"))->text().startsWith(QStringLiteral("データ削除終了。")))
                << modal->findChild<QLabel*>(QStringLiteral("lblMessageEx"))->text().toStdString();
            whileShown();
            purged = true;
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
        };
        QTimer::singleShot(0, act);
        Action("mnuDBMente")->trigger();
        EXPECT_TRUE(purged);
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
    PurgeBefore(tripDay_, [&] {
        EXPECT_EQ(Text(QApplication::activeModalWidget(), "lblMessageEx"),
                  QStringLiteral("データ削除終了。運行データ1件を削除しました。"));
        ExpectEmpty();
    });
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

// GPS-logger model, the route map open on the trip: 削除 in 開く, and DBメンテナンス's purge,
// empty the map's strip with the main window's chart, already while the list or the result is
// on show; the map stays open, empty.
TEST_F(DeletedTripTest, LoggerTripDeletedInTheTripListLeavesNothingOnTheRouteMap)
{
    TestDb db;
    FrmDataMap* map = OpenLoggerTripAndMap(db);
    ASSERT_TRUE(map && !HasFailure());
    DeleteInTripList({tripId_}, [&] {
        ExpectEmpty();
        ExpectEmptyMap(map);
    });
    ASSERT_EQ(Map(), map);
    ExpectEmpty();
    ExpectEmptyMap(map);
}

TEST_F(DeletedTripTest, LoggerTripPurgedByDbMaintenanceLeavesNothingOnTheRouteMap)
{
    TestDb db;
    FrmDataMap* map = OpenLoggerTripAndMap(db);
    ASSERT_TRUE(map && !HasFailure());
    PurgeBefore(tripDay_, [&] {
        ExpectEmpty();
        ExpectEmptyMap(map);
    });
    ASSERT_EQ(Map(), map);
    ExpectEmpty();
    ExpectEmptyMap(map);
}

namespace {

// The latitudes of the route's vertices and of the pins of layers 2 and 3 (events, alerts).
std::vector<double> RouteLatitudes(FrmDataMap* map)
{
    std::vector<double> out;
    for (int f = 0; f < map->amRoot()->getFigureCount(); ++f) {
        const auto fig = map->amRoot()->figList(f);
        for (int v = 0; v < fig->pointCount(); ++v)
            out.push_back(fig->pointY(v));
    }
    return out;
}

std::vector<double> PinLatitudes(FrmDataMap* map)
{
    std::vector<double> out;
    for (int layer : {2, 3}) {
        const int count = map->amMap()->getUnitCount(layer);
        for (int id = 1, found = 0; found < count && id < 10000; ++id) {
            double lon = 0, lat = 0;
            if (map->amMap()->getUnit(layer, id, &lon, &lat, nullptr, nullptr, nullptr)) {
                out.push_back(lat);
                ++found;
            }
        }
    }
    return out;
}

} // namespace

// GPS-logger model: three trips compared on the route map (開く, the rows, 複数読込), then the
// northern one deleted in 開く: its route, its balloons and its legend entry go at once, the
// others' stay; the main window, empty throughout, shows no cursor. Then the southern one: one
// trip left is no comparison, and the map empties rather than turn into a single-trip view
// (speed bands, a date and time, an empty strip) of a trip the main window does not hold.
TEST_F(DeletedTripTest, DeletedComparedTripLeavesTheComparison)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportLogger(db));
    // The day before, about 20 km further north, with its own stop and button event; and the
    // day before that, about 20 km further south.
    const auto trip = [&](int day, double lat) {
        loggergen::Script s;
        s.at(loggergen::JapanTime(2024, 3, day, 8, 0, 0), lat, 139.60);
        s.stop(60);
        s.drive(120, 0, 40, 90).drive(900, 40, 40, 90).drive(60, 40, 0, 90);
        s.stop(400);
        s.button().stop(1);
        s.drive(120, 0, 50, 180).drive(600, 50, 50, 180).drive(60, 50, 0, 180);
        s.stop(120);
        return ImportLoggerScript(db, s);
    };
    const qint32 northId = trip(3, 35.80);
    const qint32 southId = trip(2, 35.45);
    ASSERT_GT(northId, 0);
    ASSERT_GT(southId, 0);
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_EQ(TheConfig().LoginInfo.SystemModel, 1);
    TheConfig().MapConfig.ViewPlace = {false, true, true};
    const auto isNorth = [](double lat) { return lat > 35.70; };

    WithTripList([&](DataOpen& list) {
        SelectTrip(list, tripId_);
        SelectTrip(list, northId, Qt::ControlModifier);
        SelectTrip(list, southId, Qt::ControlModifier);
        auto* multi = list.findChild<QPushButton*>(QStringLiteral("cmdMultiRead"));
        ASSERT_TRUE(multi->isVisible());
        QTest::mouseClick(multi, Qt::LeftButton);
    });
    auto* map = qobject_cast<FrmDataMap*>(Map());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(TheConfig().MultiTripSelection.CountCopy, 3);
    ExpectEmpty();
    const auto legendShows = [&](int slot) {
        return map->findChild<QLabel*>(QStringLiteral("lblMulti_%1").arg(slot))->isVisibleTo(map);
    };
    const auto legendText = [&](int slot) { return Text(map, QStringLiteral("lblMulti_%1").arg(slot).toLatin1().constData()); };
    ASSERT_TRUE(legendShows(0) && legendShows(1) && legendShows(2));
    for (const auto& [what, lats] : {std::pair{"route", RouteLatitudes(map)}, std::pair{"balloons", PinLatitudes(map)}}) {
        ASSERT_TRUE(std::any_of(lats.begin(), lats.end(), isNorth)) << what << " of the northern trip";
        ASSERT_TRUE(std::any_of(lats.begin(), lats.end(), std::not_fn(isNorth))) << what << " of the other trips";
    }

    const auto expectNorthGone = [&] {
        for (const auto& [what, lats] : {std::pair{"route", RouteLatitudes(map)}, std::pair{"balloons", PinLatitudes(map)}}) {
            EXPECT_FALSE(std::any_of(lats.begin(), lats.end(), isNorth)) << what << " of the deleted trip";
            EXPECT_TRUE(std::any_of(lats.begin(), lats.end(), std::not_fn(isNorth))) << what << " of the other trips";
        }
        EXPECT_FALSE(legendShows(2)) << "the deleted trip's legend entry";
        ExpectEmpty();
    };
    DeleteInTripList({northId}, [&] {
        expectNorthGone();
        // The trips that stay keep their entries, in their order.
        EXPECT_TRUE(legendShows(0) && legendShows(1));
        EXPECT_EQ(QSet<QString>({legendText(0), legendText(1)}),
                  QSet<QString>({QString::number(tripId_), QString::number(southId)}));
    });
    ASSERT_EQ(Map(), map);
    expectNorthGone();
    EXPECT_EQ(TheConfig().MultiTripSelection.CountCopy, 2);

    const auto expectEmptied = [&] {
        for (int slot : {0, 1, 2})
            EXPECT_FALSE(legendShows(slot)) << "legend entry " << slot;
        ExpectEmptyMap(map);
        ExpectEmpty();
    };
    DeleteInTripList({southId}, expectEmptied);
    ASSERT_EQ(Map(), map);
    expectEmptied();
    EXPECT_EQ(TheConfig().MultiTripSelection.CountCopy, 0);
}

// GPS-logger model: the list read and its trip opened, DBメンテナンス purges it and the import
// server registers a new trip; 開く then lists the new trip, not the purged one, nothing
// selected. A trip deleted by another program while the list is up is not opened by a double
// click: the list says so and reads its period again, and the main window stays empty.
TEST_F(DeletedTripTest, TripListFollowsAPurgeAnImportAndARemovalElsewhere)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(ImportLogger(db));
    ASSERT_NO_FATAL_FAILURE(Start(db));
    ASSERT_NO_FATAL_FAILURE(OpenTrip());
    PurgeBefore(tripDay_, [] {});
    ExpectEmpty();
    // The same day a little later: within the list's period, after the purge.
    loggergen::Script later;
    later.at(loggergen::JapanTime(tripDay_.year(), tripDay_.month(), tripDay_.day(), 18, 0, 0), 35.60, 139.70);
    later.stop(60);
    later.drive(120, 0, 40, 90).drive(600, 40, 40, 90).drive(60, 40, 0, 90);
    later.stop(120);
    const qint32 added = ImportLoggerScript(db, later);
    ASSERT_GT(added, 0);
    const auto listed = [](DataOpen& list) {
        QSet<qint32> ids;
        auto* view = list.findChild<QTreeWidget*>(QStringLiteral("ListView"));
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            ids << view->topLevelItem(i)->text(list.Options().idColumn() - 1).toInt();
        return ids;
    };
    WithTripList([&](DataOpen& list) {
        EXPECT_EQ(listed(list), QSet<qint32>({added}));
        auto* view = list.findChild<QTreeWidget*>(QStringLiteral("ListView"));
        EXPECT_TRUE(view->selectedItems().isEmpty()) << "the purged trip's selection";
        EXPECT_FALSE(list.findChild<QStatusBar*>(QStringLiteral("stBar"))->currentMessage().contains(QStringLiteral("選択")));
        // The import server's removal, say, while the list is up: a double click on the row.
        DbConnection other;
        ASSERT_TRUE(other.open(db.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(other.execute(QStringLiteral("DELETE FROM General WHERE ID=?"), {added}));
        const qsizetype told = dialogs_->entries.size();
        ASSERT_EQ(view->topLevelItemCount(), 1);
        // A double click: its first click selects the row, its second opens it.
        const QPoint row = view->visualItemRect(view->topLevelItem(0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
        ASSERT_EQ(dialogs_->entries.size(), told + 1);
        EXPECT_EQ(dialogs_->entries[told].text, QStringLiteral("選択された運行データは削除されています。一覧を最新にします。"));
        EXPECT_TRUE(list.isVisible());
        EXPECT_TRUE(listed(list).isEmpty());
        QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
    });
    ExpectEmpty();
    for (const ScriptedDialogService::Entry& e : dialogs_->entries)
        EXPECT_FALSE(e.text.contains(QStringLiteral("データ読込エラー"))) << e.text.toStdString();
}
