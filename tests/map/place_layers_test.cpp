// The place, event and alert layers on the map widget: which event codes get pins, the balloon
// texts and colours, the logger alert's speed text, the alert icon looked for once, the layer
// order, no layers without events, places without a position left out, and compared trips
// numbering their pins on.
#include "core/Coordinates.h"
#include "map/PlaceLayers.h"
#include "map_trip_support.h"
#include "platformgui/MapView.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime kDay(QDate(2021, 3, 4), QTime(8, 0));

// A logger trip of one 120-second page at 40 km/h, events given as (code, second).
TripRecords TripWithEvents(const std::vector<std::pair<int, int>>& events, qint32 driver2 = 0)
{
    TripRecords t;
    std::vector<MapSample> samples;
    for (int i = 0; i < 120; ++i)
        samples.push_back({kLat0 + 10 * i, kLon0, 40, 0});
    AddMapPage(t, kDay, samples);
    t.General.flgOrvane = 100;
    t.General.Drivers[0].DriverID = 201;
    t.General.Drivers[0].DriverName = QStringLiteral("運転 太郎");
    t.General.Drivers[1].DriverID = driver2;
    t.General.Drivers[1].DriverName = QStringLiteral("交代 次郎");
    for (int i = 0; i < 6; ++i)
        t.General.OptionNames[size_t(i)] = QStringLiteral("ボタン%1").arg(i + 1);
    for (const auto& [code, second] : events) {
        EventData e;
        e.EventNo = code;
        e.Date = kDay.addSecs(second - 1);
        e.Latitude = kLat0 + 10 * (second - 1);
        e.Longitude = kLon0;
        t.TripEvents.push_back(e);
    }
    return t;
}

PlaceLayerOptions Options()
{
    PlaceLayerOptions o;
    o.ViewPlace = {true, true, true};
    o.MapVersion = 2;
    o.PlaceRadius = 100;
    return o;
}

std::vector<int> UnitIds(const MapView& map, int layer, int upTo)
{
    std::vector<int> ids;
    for (int id = 1; id <= upTo; ++id)
        if (map.getUnit(layer, id, nullptr, nullptr, nullptr, nullptr, nullptr))
            ids.push_back(id);
    return ids;
}

}   // namespace

TEST(PlaceLayers, EventCodesAllowedOnTheEventLayer)
{
    struct Case {
        int code;
        qint32 driver2;
        bool engineAllowed, dispEngine, dispIdling;
        bool allowed;
    };
    const Case cases[] = {
        {1, 0, false, false, false, true},    {7, 0, false, false, false, true},
        {8, 0, false, false, false, false},   {10, 0, false, false, false, false},
        {14, 0, false, false, false, false},  {16, 0, false, false, false, false},
        {18, 0, false, false, false, false},  {41, 0, false, false, false, false},
        {42, 0, false, false, false, true},   {59, 0, false, false, false, true},
        {60, 0, false, false, false, false},  {74, 0, false, false, false, false},
        {80, 0, false, false, false, false},  {81, 0, false, false, false, false},
        {101, 0, false, false, false, false}, {102, 0, false, false, false, false},
        {4, 0, false, false, false, false},   {4, 202, false, false, false, true},
        {5, 202, false, false, false, true},  {103, 0, true, true, false, true},
        {104, 0, false, true, false, false},  {103, 0, true, false, true, false},
        {105, 0, true, false, true, true},    {106, 0, true, true, false, false},
        {107, 0, false, false, false, true},  {108, 0, false, false, false, true},
    };
    for (const Case& c : cases) {
        GeneralData g;
        g.Drivers[1].DriverID = c.driver2;
        PlaceLayerOptions o;
        o.EngineEventsAllowed = c.engineAllowed;
        o.DispEventEngine = c.dispEngine;
        o.DispEventIdling = c.dispIdling;
        EXPECT_EQ(EventPlaceAllowed(c.code, g, o), c.allowed) << c.code << " driver2 " << c.driver2;
    }
}

TEST(PlaceLayers, EventPinsCarryTheirBalloonsInTheirColours)
{
    // Codes and seconds: logon, a change to the (missing) second driver, rest, button 1, toll,
    // sudden acceleration (alert layer only), door (card kind 1 only), temporary stop NG, end.
    TripRecords t = TripWithEvents({{1, 1}, {5, 5}, {7, 10}, {51, 20}, {62, 30}, {65, 40}, {28, 50}, {108, 60}, {3, 120}});
    t.TripEvents[3].Latitude = 0;   // the rest has no position: left out
    MapView map;
    PlaceLayers layers(&map);
    // A registered place at the button event, a place far away.
    PlaceData near;
    near.ID = 31;
    near.Name = QStringLiteral("第一倉庫");
    near.Latitude = kLat0 + 190;
    near.Longitude = kLon0;
    PlaceData far = near;
    far.ID = 32;
    far.Name = QStringLiteral("遠方");
    far.Latitude = kLat0 + 50000;
    layers.MapPlaces = {PlaceData{}, near, far};
    layers.Address = [](int32_t, int32_t, QString* address) {
        *address = QStringLiteral("未捕捉");
        return false;
    };
    PlaceLayerOptions o = Options();
    o.UseTemporarilyStop = true;
    layers.ShowPlaceLayer(1, t, o);

    // Pins numbered by their event's index: logon, button, temporary stop NG, end.
    EXPECT_EQ(UnitIds(map, 2, 20), (std::vector<int>{1, 4, 8, 9}));
    EXPECT_EQ(map.layerIconSize(2), QSize(8, 8));
    QString comment;
    QColor colour;
    ASSERT_TRUE(map.getUnit(2, 4, nullptr, nullptr, &colour, &comment, nullptr));
    EXPECT_EQ(comment, QStringLiteral("04 08:00:19\r\nボタン1\r\n第一倉庫"));
    EXPECT_EQ(colour, QColor(0, 0, 255));
    ASSERT_TRUE(map.getUnit(2, 1, nullptr, nullptr, nullptr, &comment, nullptr));
    EXPECT_EQ(comment, QStringLiteral("04 08:00:00\r\nログオン\r\nGPS未捕捉"));
    struct Colours {
        int id;
        QColor text, back;
    };
    for (const Colours& c : {Colours{1, QColor(255, 0, 0), QColor(255, 255, 192)},
                             Colours{4, QColor(0, 0, 255), QColor(255, 255, 192)},
                             Colours{8, QColor(255, 0, 0), QColor(255, 255, 0)},
                             Colours{9, QColor(255, 0, 0), QColor(255, 255, 192)}}) {
        bool shown = false;
        QColor text, back;
        ASSERT_TRUE(map.getUnitComment(2, c.id, &shown, &text, &back));
        EXPECT_TRUE(shown);
        EXPECT_EQ(text, c.text) << c.id;
        EXPECT_EQ(back, c.back) << c.id;
    }
    // Without temporary-stop checking code 108 is blue on the usual yellow.
    MapView plain;
    PlaceLayers other(&plain);
    layers.Address = {};
    other.ShowPlaceLayer(1, t, Options());
    QColor text, back;
    ASSERT_TRUE(plain.getUnitComment(2, 8, nullptr, &text, &back));
    EXPECT_EQ(text, QColor(0, 0, 255));
    EXPECT_EQ(back, QColor(255, 255, 192));
}

TEST(PlaceLayers, AlertPinsSpeedTextsAddressesAndTheIconLookedForOnce)
{
    TripRecords t = TripWithEvents({{65, 30}, {66, 200}, {68, 40}, {101, 50}, {7, 60}});
    t.OpDataPages[1].Speed[30] = 40;
    t.TripEvents[1].OperationID = -20;
    t.TripEvents[2].OperationID = 15;   // beyond the page's samples: no speed text
    EXPECT_EQ(AlertSpeedText(t, t.TripEvents[1]), QStringLiteral(" 60→40 -20km/h"));
    EXPECT_TRUE(AlertSpeedText(t, t.TripEvents[2]).isEmpty());
    TripRecords card = t;
    card.General.flgOrvane = 0;
    EXPECT_TRUE(AlertSpeedText(card, card.TripEvents[1]).isEmpty());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    MapView map;
    PlaceLayers layers(&map);
    layers.IconFolder = folder.path();
    int lookups = 0;
    layers.Address = [&lookups](int32_t latitude, int32_t, QString* address) {
        ++lookups;
        if (latitude != kLat0 + 10 * 39)
            return false;
        *address = QStringLiteral("東京都千代田区");
        return true;
    };
    layers.ShowPlaceLayer(2, t, Options());
    // The icon file is missing: the layer's own icon, and it is not looked for again even once
    // the file exists.
    EXPECT_EQ(layers.AccMarkerNo, -1);
    EXPECT_EQ(UnitIds(map, 3, 10), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(map.layerIconSize(3), QSize(16, 16));
    QString comment;
    int icon = 0;
    QColor colour;
    ASSERT_TRUE(map.getUnit(3, 1, nullptr, nullptr, &colour, &comment, &icon));
    EXPECT_EQ(comment, QStringLiteral("04 08:00:29\r\n急加速 60→40 -20km/h"));
    EXPECT_EQ(icon, -1);
    EXPECT_EQ(colour, QColor(255, 0, 0));
    ASSERT_TRUE(map.getUnit(3, 2, nullptr, nullptr, nullptr, &comment, nullptr));
    EXPECT_EQ(comment, QStringLiteral("04 08:03:19\r\n急減速"));   // an event beyond the samples is still a pin
    ASSERT_TRUE(map.getUnit(3, 3, nullptr, nullptr, nullptr, &comment, nullptr));
    EXPECT_EQ(comment, QStringLiteral("04 08:00:39\r\n速度超過(一般)\r\n東京都千代田区"));
    EXPECT_EQ(lookups, 4);
    QColor text, back;
    ASSERT_TRUE(map.getUnitComment(3, 4, nullptr, &text, &back));
    EXPECT_EQ(text, QColor(255, 0, 0));
    EXPECT_EQ(back, QColor(255, 255, 0));

    QImage icon16(16, 16, QImage::Format_ARGB32);
    icon16.fill(Qt::red);
    ASSERT_TRUE(icon16.save(QDir(folder.path()).filePath(QStringLiteral("ACC_DEACC.ICO")), "ICO")
                || icon16.save(QDir(folder.path()).filePath(QStringLiteral("ACC_DEACC.ICO")), "PNG"));
    layers.DeletePlaceLayer(2);
    EXPECT_FALSE(map.getLayer(3, nullptr, nullptr, nullptr));
    layers.ShowPlaceLayer(2, t, Options());
    EXPECT_EQ(layers.AccMarkerNo, -1);

    // A new window finds the file.
    MapView other;
    PlaceLayers fresh(&other);
    fresh.IconFolder = folder.path();
    fresh.ShowPlaceLayer(2, t, Options());
    EXPECT_GE(fresh.AccMarkerNo, 0);
    ASSERT_TRUE(other.getUnit(3, 1, nullptr, nullptr, nullptr, nullptr, &icon));
    EXPECT_EQ(icon, fresh.AccMarkerNo);
}

TEST(PlaceLayers, LayerOrderNoEventsAndPlacesWithoutAPosition)
{
    MapView map;
    PlaceLayers layers(&map);
    PlaceData a;
    a.ID = 1;
    a.Name = QStringLiteral("本社");
    a.Latitude = kLat0;
    a.Longitude = kLon0;
    PlaceData zero = a;
    zero.ID = 2;
    zero.Latitude = 0;   // left out
    PlaceData nameless = a;
    nameless.ID = 3;
    nameless.Name.clear();   // left out
    layers.MapPlaces = {PlaceData{}, a, zero, nameless};

    // A trip without events creates neither the event nor the alert layer.
    const TripRecords none = TripWithEvents({});
    layers.ShowPlaceLayer(1, none, Options());
    layers.ShowPlaceLayer(2, none, Options());
    EXPECT_TRUE(map.layerOrder().empty());

    // Alerts first, then events, then places: the places end lowest, the alerts highest.
    const TripRecords t = TripWithEvents({{7, 5}, {65, 6}});
    layers.ShowPlaceLayer(2, t, Options());
    layers.ShowPlaceLayer(1, t, Options());
    layers.ShowPlaceLayer(0, t, Options());
    EXPECT_EQ(map.layerOrder(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(UnitIds(map, 1, 5), (std::vector<int>{1}));
    bool shown = false;
    ASSERT_TRUE(map.getUnitComment(1, 1, &shown, nullptr, nullptr));
    EXPECT_TRUE(shown);
    EXPECT_EQ(map.layerIconSize(1), QSize(8, 8));
    EXPECT_TRUE(map.layerAbove());
}

TEST(PlaceLayers, ComparedTripsNumberTheirPinsOn)
{
    MapView map;
    PlaceLayers layers(&map);
    PlaceLayerOptions o = Options();
    o.TripCount = 3;
    // Trips are drawn from the last to the first; the last creates the layers.
    const TripRecords trips[3] = {TripWithEvents({{7, 5}, {65, 6}}), TripWithEvents({{9, 5}, {9, 7}, {66, 8}}),
                                  TripWithEvents({{1, 1}, {67, 9}})};
    for (int k = 3; k >= 1; --k) {
        o.MultiTripIndex = k;
        layers.ShowPlaceLayer(1, trips[k - 1], o);
        layers.ShowPlaceLayer(2, trips[k - 1], o);
    }
    EXPECT_EQ(map.getUnitCount(2), 4);
    EXPECT_EQ(UnitIds(map, 2, 10), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(UnitIds(map, 3, 10), (std::vector<int>{1, 2, 3}));
    QString comment;
    ASSERT_TRUE(map.getUnit(2, 4, nullptr, nullptr, nullptr, &comment, nullptr));
    EXPECT_TRUE(comment.contains(QStringLiteral("休憩"))) << comment.toStdString();

    // A later trip whose layer was removed adds nothing: it does not create the layer.
    map.deleteLayer(2);
    o.MultiTripIndex = 1;
    layers.ShowPlaceLayer(1, trips[0], o);
    EXPECT_FALSE(map.getLayer(2, nullptr, nullptr, nullptr));
}

TEST(PlaceLayers, StartAndEndBalloonsAtOnePlaceDoNotHideEachOther)
{
    // A round trip from the office: logon and end at the same spot, both balloons three lines.
    TripRecords t = TripWithEvents({{1, 1}, {3, 120}});
    t.TripEvents[2].Latitude = t.TripEvents[1].Latitude;
    MapView map;
    map.resize(640, 480);
    PlaceLayers layers(&map);
    layers.ShowPlaceLayer(1, t, Options());
    double lon = 0, lat = 0;
    ASSERT_TRUE(map.getUnit(2, 1, &lon, &lat, nullptr, nullptr, nullptr));
    const QRectF view(0, 0, 640, 480);
    // The pin in the middle and near each corner and edge of the view: the balloons move to
    // whichever side has room.
    for (const QPointF& pin : {QPointF(320, 240), QPointF(630, 10), QPointF(630, 470), QPointF(10, 10),
                               QPointF(10, 470), QPointF(320, 8), QPointF(636, 240)}) {
        map.jumpMap(lon, lat, 10, 0);
        const MapPoint centre = map.projection().fromWindow(QPointF(640, 480) - pin);
        map.jumpMap(centre.lon, centre.lat, 10, 0);
        const std::vector<MapView::CommentBox> boxes = map.commentBoxes();
        ASSERT_EQ(boxes.size(), 2u) << pin.x() << "," << pin.y();
        EXPECT_FALSE(boxes[0].rect.intersects(boxes[1].rect)) << pin.x() << "," << pin.y();
        for (const MapView::CommentBox& b : boxes)
            EXPECT_TRUE(view.contains(b.rect)) << pin.x() << "," << pin.y();
    }
    // Drawn where they were placed: each balloon's inside shows its own background.
    map.jumpMap(lon, lat, 10, 0);
    const QImage img = map.grab().toImage();
    for (const MapView::CommentBox& b : map.commentBoxes()) {
        QColor back;
        ASSERT_TRUE(map.getUnitComment(b.layer, b.unitId, nullptr, nullptr, &back));
        EXPECT_EQ(QColor(img.pixel((b.rect.topLeft() + QPointF(2, 2)).toPoint())), back);
        EXPECT_EQ(QColor(img.pixel((b.rect.bottomRight() - QPointF(2, 2)).toPoint())), back);
    }
}
