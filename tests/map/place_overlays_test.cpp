// The non-evaluation and temporary-stop overlays: which places load (against PostgreSQL), the
// tick bearings at the wrap, a first undefined approach drawing nothing, and circles whose
// radius in metres stays whatever the scale.
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "map/PlaceOverlays.h"
#include "platformgui/MapView.h"
#include "support/TestDb.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

PlaceData StopPlace(std::array<int16_t, 4> directions, std::array<int16_t, 4> angles, std::array<int16_t, 4> radii)
{
    PlaceData p;
    p.ID = 9;
    p.Latitude = 35 * 60000 + 40800;
    p.Longitude = 139 * 60000 + 46000;
    p.StopDirection = directions;
    p.StopAngle = angles;
    p.StopRadius = radii;
    return p;
}

// Bearing in degrees (0 north, clockwise) from (lon0, lat0) to (lon, lat), locally flat.
double BearingTo(double lon0, double lat0, double lon, double lat)
{
    const double east = (lon - lon0) * std::cos(lat0 * M_PI / 180);
    const double north = lat - lat0;
    double b = std::atan2(east, north) * 180 / M_PI;
    return b < 0 ? b + 360 : b;
}

}   // namespace

TEST(PlaceOverlays, NonEvaluationPlacesLoadByTheStartOfTheirName)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    const char* insert = "INSERT INTO Places (ID,Name,Latitude,Longitude,REC_DelFlag) VALUES (?,?,?,?,?)";
    struct Row {
        int id;
        const char* name;
        const char* lat;
        const char* lon;
        int deleted;
    };
    const Row rows[] = {
        {1, "非評価センター", "N35.302508", "E139.453012", 0},   // loaded
        {2, "本社非評価", "N35.302508", "E139.453012", 0},       // later in the name: not
        {3, "非評価倉庫", "N35.302508", "E139.453012", 1},       // deleted: not
        {4, "非評価", "N35.1", "", 0},                           // loaded, longitude 0
        {5, "非評価駐車場", "Nxyz", "E139.1", 0},                // unreadable position: left out
        {6, "非評", "N35.1", "E139.1", 0},                       // too short: not
    };
    for (const Row& r : rows)
        ASSERT_TRUE(db.execute(QLatin1String(insert), {r.id, QString::fromUtf8(r.name), QLatin1String(r.lat),
                                                       QLatin1String(r.lon), r.deleted}))
            << db.lastError().toStdString();
    PlaceList places;
    ASSERT_TRUE(LoadNonEvalPlaces(db, places));
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[1].ID, 1);
    EXPECT_EQ(places[1].Name, QStringLiteral("非評価センター"));
    EXPECT_EQ(places[1].Latitude, DmsToMilliMinutes(35.302508));
    EXPECT_EQ(places[1].Longitude, DmsToMilliMinutes(139.453012));
    EXPECT_EQ(places[2].ID, 4);
    EXPECT_EQ(places[2].Longitude, 0);

    // A failing query leaves the list empty.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE Places")));
    EXPECT_FALSE(LoadNonEvalPlaces(db, places));
    EXPECT_EQ(places.size(), 1u);
}

TEST(PlaceOverlays, TickBearingsWrapAroundNorth)
{
    EXPECT_EQ(StopTickBearings(10, 30), std::make_pair(340, 40));
    EXPECT_EQ(StopTickBearings(350, 20), std::make_pair(330, 10));
    EXPECT_EQ(StopTickBearings(180, 45), std::make_pair(135, 225));
    EXPECT_EQ(StopTickBearings(0, 0), std::make_pair(0, 0));

    // The ticks stand on the side the vehicle comes from: heading 10 ± 30 puts them at bearings
    // 160 and 220 from the place, 5 m inside to 5 m outside a 30 m circle.
    MapFigureLayer layer;
    PlaceList places(1);
    places.push_back(StopPlace({10, -1, 90, -1}, {30, 0, 0, 0}, {30, 0, 0, 0}));
    DrawStopPlaceMarks(layer, places);
    ASSERT_EQ(layer.getFigureCount(), 3);   // the undefined second slot ends the place
    const auto circle = layer.figList(0);
    EXPECT_EQ(circle->type(), MapFigureType::Circle);
    EXPECT_EQ(circle->radius(), 30);
    EXPECT_EQ(circle->penColor(), QColor(255, 0, 0));
    EXPECT_EQ(circle->brushHatch(), 0);
    const double lon0 = places[1].Longitude / 60000.0, lat0 = places[1].Latitude / 60000.0;
    const double expected[2] = {160, 220};
    for (int k = 0; k < 2; ++k) {
        const auto tick = layer.figList(1 + k);
        EXPECT_EQ(tick->type(), MapFigureType::Polyline);
        EXPECT_EQ(tick->penWidth(), 2);
        EXPECT_EQ(tick->penStyle(), 3);
        ASSERT_EQ(tick->pointCount(), 2);
        EXPECT_NEAR(BearingTo(lon0, lat0, tick->pointX(0), tick->pointY(0)), expected[k], 2.5) << k;
        const double inner = CalcDistance(places[1].Longitude, places[1].Latitude, tick->pointX(0) * 60000,
                                          tick->pointY(0) * 60000, true) * 1000;
        const double outer = CalcDistance(places[1].Longitude, places[1].Latitude, tick->pointX(1) * 60000,
                                          tick->pointY(1) * 60000, true) * 1000;
        EXPECT_NEAR(inner, 25, 2.5);   // whole metres and milli-minutes
        EXPECT_NEAR(outer, 35, 2.5);
    }
}

TEST(PlaceOverlays, FirstUndefinedSlotDrawsNothingAndSlotColours)
{
    MapFigureLayer layer;
    PlaceList places(1);
    places.push_back(StopPlace({-1, 90, 180, 270}, {10, 10, 10, 10}, {20, 20, 20, 20}));
    DrawStopPlaceMarks(layer, places);
    EXPECT_EQ(layer.getFigureCount(), 0);

    places[1] = StopPlace({0, 90, 180, 270}, {10, 10, 10, 10}, {20, 21, 22, 23});
    DrawStopPlaceMarks(layer, places);
    ASSERT_EQ(layer.getFigureCount(), 12);
    const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 255)};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(layer.figList(3 * slot)->penColor(), colours[slot]);
        EXPECT_EQ(layer.figList(3 * slot)->radius(), 20 + slot);
        EXPECT_EQ(layer.figList(3 * slot + 2)->penColor(), colours[slot]);
    }
}

TEST(PlaceOverlays, NonEvaluationCirclesKeepTheirRadiusInMetresAtEveryScale)
{
    MapFigureLayer layer;
    PlaceList places(1);
    places.push_back(StopPlace({-1, -1, -1, -1}, {}, {}));
    DrawNonEvalCircles(layer, places, 500);
    ASSERT_EQ(layer.getFigureCount(), 1);
    const auto c = layer.figList(0);
    EXPECT_EQ(c->radius(), 500);
    EXPECT_EQ(c->brushHatch(), 4);
    EXPECT_EQ(c->penColor(), QColor(0, 255, 0));
    EXPECT_EQ(c->brushColor(), QColor(0, 192, 0));
    EXPECT_EQ(c->showScale(), 0);

    // Painted at two scales: the ring lies 500 m from the centre each time.
    const MapPoint centre{places[1].Longitude / 60000.0, places[1].Latitude / 60000.0};
    for (int scale : {8, 10}) {
        const MapProjection proj(centre, scale, 0, QSize(600, 600));
        QImage img(600, 600, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            layer.paint(p, proj);
        }
        double east = 0, north = 0;
        OffsetMetres(centre.lon, centre.lat, 500, 0, &east, &north);
        const double ringX = proj.toWindow(MapPoint{east, north}).x();
        // Scan east from the centre for the green ring.
        int found = -1;
        for (int x = 300 + 5; x < 600; ++x) {
            const QColor px = img.pixelColor(x, 300);
            if (px.green() > 200 && px.red() < 200 && px.blue() < 200) {
                found = x;
                break;
            }
        }
        EXPECT_NEAR(found, ringX, 2.0) << scale;
    }
}
