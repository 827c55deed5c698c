#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/Places.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

PlaceData Place(int32_t id, const char* name, int32_t lat, int32_t lon)
{
    PlaceData p;
    p.ID = id;
    p.Name = QString::fromUtf8(name);
    p.Latitude = lat;
    p.Longitude = lon;
    return p;
}

const int32_t EvLat = 2130418, EvLon = 8385335;

double Metres(int32_t lat, int32_t lon) { return CalcDistance(EvLon, EvLat, lon, lat, true) * 1000; }

// A position near the event whose distance lies in [lo, hi) metres.
bool FindOffset(double lo, double hi, int32_t* lat, int32_t* lon)
{
    for (int dy = 0; dy < 120; ++dy)
        for (int dx = 0; dx < 120; ++dx) {
            const double m = Metres(EvLat + dy, EvLon + dx);
            if (m >= lo && m < hi) {
                *lat = EvLat + dy;
                *lon = EvLon + dx;
                return true;
            }
        }
    return false;
}

} // namespace

TEST(Places, PlaceNameByRegistrationRadiusAndTieRule)
{
    int32_t farLat, farLon, lat1, lon1, lat2, lon2;
    // Two places at about 120.4 m and 120.1 m: the second is nearer, but not nearer than
    // the first one's rounded 120 m, so the first keeps the name.
    ASSERT_TRUE(FindOffset(120.3, 120.45, &lat1, &lon1));
    ASSERT_TRUE(FindOffset(120.0, 120.2, &lat2, &lon2));
    ASSERT_TRUE(FindOffset(200, 260, &farLat, &farLon));
    PlaceList places = {PlaceData(), Place(7, "遠い倉庫", farLat, farLon), Place(8, "A社", lat1, lon1),
                        Place(9, "B社", lat2, lon2), Place(10, "原点", 0, 0)};
    int32_t id = -5;
    EXPECT_EQ(GetPlaceName(places, 0, EvLat, EvLon, 300, nullptr, &id), QStringLiteral("A社"));
    EXPECT_EQ(id, 8);

    // A registered place wins over a nearer one.
    EXPECT_EQ(GetPlaceName(places, 7, EvLat, EvLon, 300, nullptr, &id), QStringLiteral("遠い倉庫"));
    EXPECT_EQ(id, 7);

    // Clearly nearer (below the rounded best) replaces: the 120.1 m place before the 120.4 m one
    // wins, and then 120.4 is not below 120.
    std::swap(places[2], places[3]);
    EXPECT_EQ(GetPlaceName(places, 0, EvLat, EvLon, 300, nullptr, &id), QStringLiteral("B社"));

    // The radius is inclusive: a place exactly at it counts, one beyond does not.
    const double d = Metres(farLat, farLon);
    PlaceList one = {PlaceData(), Place(7, "遠い倉庫", farLat, farLon)};
    EXPECT_EQ(GetPlaceName(one, 0, EvLat, EvLon, int32_t(std::ceil(d)), nullptr, &id), QStringLiteral("遠い倉庫"));
    EXPECT_EQ(GetPlaceName(one, 0, EvLat, EvLon, int32_t(std::floor(d)), nullptr, &id), QStringLiteral("GPS未捕捉"));
    EXPECT_EQ(id, 0);

    // Nothing in range: the map's address, or "GPS未捕捉" without one.
    const PlaceAddressLookup map = [](int32_t lat, int32_t lon, QString* a) {
        *a = QStringLiteral("住所 %1 %2").arg(lat).arg(lon);
        return true;
    };
    EXPECT_EQ(GetPlaceName(one, 0, EvLat, EvLon, 10, map, &id), QStringLiteral("住所 %1 %2").arg(EvLat).arg(EvLon));
    const PlaceAddressLookup noMap = [](int32_t, int32_t, QString*) { return false; };
    EXPECT_EQ(GetPlaceName(one, 0, EvLat, EvLon, 10, noMap, &id), QStringLiteral("GPS未捕捉"));

    // A place without a position is never chosen, even for an event at 0.
    PlaceList zero = {PlaceData(), Place(10, "原点", 0, 0)};
    EXPECT_EQ(GetPlaceName(zero, 0, 0, 0, 300, nullptr, &id), QStringLiteral("GPS未捕捉"));
}

TEST(Places, FindIndexAndNearPlace)
{
    const PlaceList empty = {PlaceData()};
    for (int32_t id : {-1, 0, 1})
        EXPECT_EQ(FindPlaceIndex(empty, id), 0);
    const PlaceList places = {PlaceData(), Place(4, "a", 0, 0), Place(9, "b", EvLat, EvLon), Place(9, "c", 1, 1)};
    EXPECT_EQ(FindPlaceIndex(places, 9), 2);
    EXPECT_EQ(FindPlaceIndex(places, 5), 0);
    EXPECT_EQ(FindPlaceIndex(places, 0), 0);

    int32_t lat, lon;
    ASSERT_TRUE(FindOffset(200, 260, &lat, &lon));
    const double d = Metres(lat, lon);
    const PlaceList one = {PlaceData(), Place(1, "非評価", lat, lon)};
    EXPECT_TRUE(IsNearPlace(one, EvLat, EvLon, int32_t(std::ceil(d))));
    EXPECT_FALSE(IsNearPlace(one, EvLat, EvLon, int32_t(std::floor(d))));
    EXPECT_FALSE(IsNearPlace(empty, EvLat, EvLon, 100000));
    EXPECT_FALSE(IsNearPlace({PlaceData(), Place(1, "x", 0, EvLon)}, 0, EvLon, 100000));
}

TEST(Places, TempStopGroups)
{
    PlaceData p;
    ParseTempStopGroups(QStringLiteral("09005110 530"), p);   // one complete group
    EXPECT_EQ(p.StopDirection, (std::array<int16_t, 4>{90, -1, -1, -1}));
    EXPECT_EQ(p.StopTime[0], 5);
    EXPECT_EQ(p.StopCont[0], 1);
    EXPECT_EQ(p.StopSpeed[0], 10);
    EXPECT_EQ(p.StopRadius[0], 5);    // blanks inside a field are removed
    EXPECT_EQ(p.StopAngle[0], 30);

    ParseTempStopGroups(QStringLiteral("000030 52 45" "27010010 315") + QString(12, QLatin1Char(' ')), p);
    EXPECT_EQ(p.StopDirection, (std::array<int16_t, 4>{0, 270, -1, -1}));
    EXPECT_EQ(p.StopTime[0], 3);
    EXPECT_EQ(p.StopCont[0], 0);
    EXPECT_EQ(p.StopSpeed[0], 5);
    EXPECT_EQ(p.StopRadius[0], 2);
    EXPECT_EQ(p.StopAngle[0], 45);
    EXPECT_EQ(p.StopTime[1], 10);
    EXPECT_EQ(p.StopAngle[1], 15);
    EXPECT_EQ(p.StopTime[2], 0);

    ParseTempStopGroups(QString(), p);
    EXPECT_EQ(p.StopDirection, (std::array<int16_t, 4>{-1, -1, -1, -1}));
    ParseTempStopGroups(QStringLiteral("1x0zz"), p);   // leading numbers only
    EXPECT_EQ(p.StopDirection[0], 1);
    EXPECT_EQ(p.StopTime[0], 0);
}

TEST(Places, LoadFromTheMasterTable)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();

    PlaceList places = {PlaceData(), PlaceData()};
    ASSERT_TRUE(LoadPlaces(db, places));
    EXPECT_EQ(places.size(), 1u);   // no rows: the placeholder alone

    ASSERT_TRUE(db.execute(QStringLiteral(
        "INSERT INTO Places (ID,Name,Latitude,Longitude,H_USR_01,REC_DelFlag) VALUES "
        "(1,'本社','N35.302508','E139.452011',NULL,0),"
        "(2,'削除済','N35.0','E139.0','090051005030',1),"
        "(3,'壊れた行','Nabc','E139.0','090051005030',0),"
        "(4,'一時停止','N35.000030','E','090051005030',0),"
        "(5,'位置なし','N','','',0)")));
    ASSERT_TRUE(LoadPlaces(db, places));
    ASSERT_EQ(places.size(), 4u);   // deleted and malformed rows left out, the rest kept
    EXPECT_EQ(places[1].ID, 1);
    EXPECT_EQ(places[1].Name, QStringLiteral("本社"));
    EXPECT_EQ(places[1].Latitude, 2130418);
    EXPECT_EQ(places[1].Longitude, 8385335);
    EXPECT_EQ(places[2].ID, 4);
    EXPECT_EQ(places[2].Latitude, 2100005);
    EXPECT_EQ(places[2].Longitude, 0);
    EXPECT_EQ(places[2].StopDirection[0], 0);   // the plain loader leaves the stop groups alone
    EXPECT_EQ(places[3].Latitude, 0);
    EXPECT_EQ(FindPlaceIndex(places, 4), 2);

    ASSERT_TRUE(LoadTempStopPlaces(db, places));
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[1].ID, 4);
    EXPECT_EQ(places[1].StopDirection, (std::array<int16_t, 4>{90, -1, -1, -1}));
    EXPECT_EQ(places[1].StopRadius[0], 50);
    EXPECT_EQ(places[2].ID, 5);
    EXPECT_EQ(places[2].StopDirection, (std::array<int16_t, 4>{-1, -1, -1, -1}));   // stored ''

    // A failing query leaves the placeholder alone.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE Places")));
    EXPECT_FALSE(LoadPlaces(db, places));
    EXPECT_EQ(places.size(), 1u);
}
