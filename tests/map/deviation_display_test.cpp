// The route map window's deviation display and overlays on an in-memory logger trip: no marks
// at load, marks above the route after the search's calls, none with compared trips, circles
// under the route, circle marks following the scale while the deviation search is open, and
// the event and alert layers drawn with the trip, and the drawn marks following the view when
// it is panned or zoomed.
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "core/ScratchSettingsTest.h"
#include "map/FrmDataMap.h"
#include "map/RouteDrawing.h"
#include "map_trip_support.h"
#include "platformgui/MapView.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QDateTime kDay(QDate(2021, 3, 4), QTime(8, 0));

class DeviationDisplayTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        TheConfig().MapConfig.MapVersion = 2;
        TheConfig().MapConfig.MapDir = QStringLiteral("/nonexistent");
        TripRecords& t = TheTrip();
        std::vector<MapSample> samples;
        for (int i = 0; i < 60; ++i)
            samples.push_back({kLat0 + 30 * i, kLon0, quint8(i < 30 ? 50 : 30), 0});
        AddMapPage(t, kDay, samples);
        t.General.flgOrvane = 100;
        // Seconds 1-30 at 50 km/h against 35 (15 over), 31-60 at 30 against 35 (5 under).
        for (int i = 1; i <= 60; ++i)
            t.OpDataPages[1].IdealSpeed[size_t(i)] = 35;
        EventData e;
        e.EventNo = 7;
        e.Date = kDay.addSecs(5);
        e.Latitude = kLat0 + 150;
        e.Longitude = kLon0;
        t.TripEvents.push_back(e);
        e.EventNo = 66;
        e.Date = kDay.addSecs(40);
        t.TripEvents.push_back(e);
    }
    void TearDown() override
    {
        delete map_;
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
    // Figures of amRoot by type, in drawing order.
    std::vector<MapFigureType> Types() const
    {
        std::vector<MapFigureType> types;
        for (int i = 0; i < map_->amRoot()->getFigureCount(); ++i)
            types.push_back(map_->amRoot()->figList(i)->type());
        return types;
    }
    std::shared_ptr<MapFigure> Marks() const
    {
        for (int i = 0; i < map_->amRoot()->getFigureCount(); ++i)
            if (map_->amRoot()->figList(i)->type() == MapFigureType::Marks)
                return map_->amRoot()->figList(i);
        return nullptr;
    }
    void Redraw()
    {
        map_->ClearAmRoot();
        map_->ViewRootObjectKairiTop();
    }
    FrmDataMap* map_ = nullptr;
};

}   // namespace

TEST_F(DeviationDisplayTest, MarksFollowTheSearchesCallsAboveTheRoute)
{
    map_ = new FrmDataMap;
    EXPECT_EQ(map_->Kairi_Haba(), 0);
    EXPECT_EQ(Marks(), nullptr);
    ASSERT_GT(map_->amRoot()->getFigureCount(), 0);

    // The search: dead zone 20, width 10: the 30 seconds at 50 km/h.
    map_->SetKairi_Davidoru(20);
    map_->SetKairi_Haba(10);
    Redraw();
    auto marks = Marks();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->pointCount(), 30);
    EXPECT_EQ(Types().back(), MapFigureType::Marks);   // above the route
    // Width 5 takes the slower seconds too.
    map_->SetKairi_Haba(5);
    Redraw();
    EXPECT_EQ(Marks()->pointCount(), 60);

    // The strip's ideal-speed item.
    map_->SetIdealSpeedItemChecked(true);
    EXPECT_TRUE(map_->IdealSpeedItemChecked());
    map_->DrawChartKairi();
    map_->SetIdealSpeedItemChecked(false);
    EXPECT_FALSE(map_->IdealSpeedItemChecked());

    // With compared trips no marks are drawn.
    TheConfig().MultiTripSelection.CountCopy = 2;
    TheConfig().MultiTripIndex = 2;
    Redraw();
    EXPECT_EQ(Marks(), nullptr);
    TheConfig().MultiTripSelection.CountCopy = 0;
    TheConfig().MultiTripIndex = 0;

    // The search closing: width 0, no marks on later drawings.
    map_->SetKairi_Haba(0);
    Redraw();
    EXPECT_EQ(Marks(), nullptr);
}

TEST_F(DeviationDisplayTest, CirclesUnderTheRouteAndCircleMarksFollowTheScale)
{
    GlobalConfig& c = TheConfig();
    c.MapConfig.MapVersion = 1;
    c.PreferenceConfig.HihyoukaCircle = 1;
    c.PreferenceConfig.DeadZoneRadius = 500;
    c.UseTemporarilyStop = true;
    map_ = new FrmDataMap;
    PlaceData place;
    place.ID = 1;
    place.Name = QStringLiteral("非評価センター");
    place.Latitude = kLat0;
    place.Longitude = kLon0;
    map_->NonEvalPlaces = {PlaceData{}, place};
    place.StopDirection = {90, -1, -1, -1};
    place.StopRadius = {30, 0, 0, 0};
    place.StopAngle = {20, 0, 0, 0};
    map_->StopPlaces = {PlaceData{}, place};
    map_->SetKairi_Haba(10);
    Redraw();
    const auto types = Types();
    ASSERT_GE(types.size(), 6u);
    // Non-evaluation circle, stop circle and its two ticks, then the route, then the marks.
    EXPECT_EQ(types[0], MapFigureType::Circle);
    EXPECT_EQ(map_->amRoot()->figList(0)->radius(), 500);
    EXPECT_EQ(types[1], MapFigureType::Circle);
    EXPECT_EQ(types[2], MapFigureType::Polyline);
    EXPECT_EQ(types[3], MapFigureType::Polyline);
    EXPECT_TRUE(map_->amRoot()->figList(4)->tag().contains(QLatin1Char(',')));
    EXPECT_EQ(types.back(), MapFigureType::Marks);
    EXPECT_EQ(Marks()->radius(), 25);   // 1/12500

    // While the deviation search is open the scale menu redraws the circles at the new radius;
    // the non-evaluation circle keeps its 500 m.
    QWidget dialog;
    WindowRegistry::Register(QStringLiteral("DialogKairi"), &dialog);
    map_->mnuScale_Click(16);
    EXPECT_EQ(Marks()->radius(), 2);
    EXPECT_EQ(map_->amRoot()->figList(0)->radius(), 500);
    map_->mnuScale_Click(0);
    EXPECT_EQ(Marks()->radius(), 25600);
    WindowRegistry::Unregister(QStringLiteral("DialogKairi"));
    map_->mnuScale_Click(10);
    EXPECT_EQ(Marks()->radius(), 25600);   // without the search nothing is redrawn
}

TEST_F(DeviationDisplayTest, EventAndAlertLayersDrawnWithTheTrip)
{
    TheConfig().MapConfig.ViewPlace = {false, true, true};
    map_ = new FrmDataMap;
    EXPECT_EQ(map_->amMap()->getUnitCount(2), 1);
    EXPECT_EQ(map_->amMap()->getUnitCount(3), 1);
    EXPECT_EQ(map_->amMap()->layerOrder(), (std::vector<int>{2, 3}));
    // The menu takes the event layer away and brings it back.
    map_->mnuViewPlace_Click(1);
    EXPECT_FALSE(map_->amMap()->getLayer(2, nullptr, nullptr, nullptr));
    map_->mnuViewPlace_Click(1);
    EXPECT_EQ(map_->amMap()->getUnitCount(2), 1);
    EXPECT_EQ(map_->amMap()->layerOrder(), (std::vector<int>{2, 3}));
}

TEST_F(DeviationDisplayTest, DrawnMarksFollowTheViewWhenPannedOrZoomed)
{
    TheConfig().ColorConfig.ChartColors[46 + 2] = 0x2080e0;   // the 40-60 km/h band: BGR as stored
    map_ = new FrmDataMap;
    map_->resize(900, 700);
    map_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map_));
    map_->SetKairi_Davidoru(20);
    map_->SetKairi_Haba(10);
    Redraw();
    ASSERT_NE(Marks(), nullptr);
    MapView* view = map_->amMap();
    // The marks of the 50 km/h seconds wear that band's colour; the route runs north through
    // their centres, so a mark is looked for a few pixels east of its centre, off the route.
    const QColor band = RouteOptions::FromConfig().BandColors[2];
    // The first second, where the view opens.
    const MapPoint mark{kLon0 / 60000.0, kLat0 / 60000.0};
    auto markedAt = [&](const QImage& img, QPointF centre) {
        const QPoint at = QPoint(int(std::floor(centre.x())), int(std::floor(centre.y()))) + QPoint(3, 0);
        if (!img.rect().contains(at))
            return false;
        const QColor c = img.pixelColor(at);
        return std::abs(c.red() - band.red()) < 8 && std::abs(c.green() - band.green()) < 8
            && std::abs(c.blue() - band.blue()) < 8;
    };
    const QPointF first = view->projection().toWindow(mark);
    ASSERT_TRUE(markedAt(view->grab().toImage(), first));

    // West until the marks stand 20 pixels further right: drawn there, gone from where they were.
    QPointF panned = first;
    for (int i = 0; i < 20 && panned.x() - first.x() < 20; ++i) {
        QTest::keyClick(map_, Qt::Key_Left, Qt::ShiftModifier);
        panned = view->projection().toWindow(mark);
    }
    ASSERT_GE(panned.x() - first.x(), 20);
    QImage img = view->grab().toImage();
    EXPECT_TRUE(markedAt(img, panned));
    EXPECT_FALSE(markedAt(img, first));

    // One scale in doubles the marks' distance from the centre.
    const int scale = view->mapScale();
    QTest::keyClick(map_, Qt::Key_Up, Qt::ControlModifier);
    ASSERT_EQ(view->mapScale(), scale + 1);
    const QPointF zoomed = view->projection().toWindow(mark);
    ASSERT_GE(std::abs(zoomed.x() - panned.x()), 10);
    img = view->grab().toImage();
    EXPECT_TRUE(markedAt(img, zoomed));
    EXPECT_FALSE(markedAt(img, panned));
}
