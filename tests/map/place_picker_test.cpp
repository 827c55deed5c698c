// The place picker: its pointer bearing, arrow and scale texts, the place's pin read from the
// Places table, and the window in position and approach-direction mode, offscreen.
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "map/FrmSelectMap.h"
#include "map/PlacePicker.h"
#include "platformgui/MapView.h"
#include "support/TestDb.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <cmath>

namespace {

const QString kLon = QStringLiteral("E139.454000");   // 139°45'40"
const QString kLat = QStringLiteral("N35.404800");    // 35°40'48"

template <class T>
T* Child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}
QString StatusText(QWidget* w)
{
    return Child<QStatusBar>(w, "stBar")->currentMessage();
}

double Metres(const QString& lonA, const QString& latA, const QString& lonB, const QString& latB, bool east)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ExBearingToFlBearing(lonA, latA, &x1, &y1);
    ExBearingToFlBearing(lonB, latB, &x2, &y2);
    // Distance along one axis, signed.
    const double d = east ? CalcDistance(x1, y1, x2, y1, false) : CalcDistance(x1, y1, x1, y2, false);
    return 1000 * d * ((east ? x2 - x1 : y2 - y1) < 0 ? -1 : 1);
}

TEST(PlacePickerMath, PointerBearingAroundTheCentre)
{
    const struct {
        int x, y;
        std::optional<int> bearing;
    } cases[] = {
        {100, 50, 0},     // straight above
        {100, 150, 180},  // straight below
        {150, 50, 45},    {150, 150, 135}, {50, 150, 225}, {50, 50, 315},
        {150, 100, std::nullopt},   // level with the centre: nothing
        {50, 100, std::nullopt},
        {101, 5, 1},                // just right of straight up
        {99, 5, 359},               // just left: never 360
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcPointerBearing(c.x, c.y, 100, 100), c.bearing) << c.x << "," << c.y;
}

TEST(PlacePickerMath, ScaleTextsAndModes)
{
    EXPECT_EQ(GetScaleText(0), QStringLiteral("[縮尺:1/1280万]"));
    EXPECT_EQ(GetScaleText(10), QStringLiteral("[縮尺:1/12500]"));
    EXPECT_EQ(GetScaleText(16), QStringLiteral("[縮尺:1/1000]"));
    EXPECT_EQ(GetScaleText(17), QString());
    EXPECT_EQ(GetScaleText(-1), QString());
    for (int k : {8, 9, 10, 11})
        EXPECT_TRUE(IsApproachMode(k));
    for (int k : {0, 3, 4, 5, 7, 12})
        EXPECT_FALSE(IsApproachMode(k));
}

TEST(PlacePickerMath, ArrowAndSectorLinesWrapAtNorth)
{
    ApproachArrow a;
    ASSERT_TRUE(CalcApproachArrow(kLon, kLat, 10, 30, 20, &a));
    EXPECT_EQ(a.Sector1, 350);
    EXPECT_EQ(a.Sector2, 30);
    EXPECT_EQ(a.Bearing, 190);
    EXPECT_EQ(a.Detail(), QStringLiteral("190°"));
    ASSERT_TRUE(CalcApproachArrow(kLon, kLat, 350, 30, 20, &a));
    EXPECT_EQ(a.Sector1, 330);
    EXPECT_EQ(a.Sector2, 10);
    EXPECT_EQ(a.Bearing, 170);
    // The arrow runs from the radius to 20 m beyond it, straight north for bearing 0.
    ASSERT_TRUE(CalcApproachArrow(kLon, kLat, 0, 30, 20, &a));
    EXPECT_EQ(a.Bearing, 180);
    EXPECT_NEAR(Metres(kLon, kLat, a.Lon[0], a.Lat[0], false), 30, 0.3);
    EXPECT_NEAR(Metres(kLon, kLat, a.Lon[1], a.Lat[1], false), 50, 0.3);
    EXPECT_NEAR(Metres(kLon, kLat, a.Lon[1], a.Lat[1], true), 0, 0.3);
    EXPECT_FALSE(CalcApproachArrow(QStringLiteral("E?"), kLat, 0, 30, 20, &a));
    // The picker's texts keep hundredths of a second and read back exactly.
    EXPECT_EQ(PickerLatText(35 + 40 / 60.0 + 48.0 / 3600), kLat);
    EXPECT_EQ(PickerLonText(139 + 45 / 60.0 + 40.0 / 3600), kLon);
    EXPECT_EQ(PickerLatText(35.5 + 0.016 / 3600), QStringLiteral("N35.300002"));
}

class PlacePickerTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        ScratchSettingsTest::SetUp();
        TheConfig().MapConfig.MapVersion = 2;
        TheConfig().MapConfig.MapDir = QStringLiteral("/nonexistent");   // graticule only: fast
    }
    void TearDown() override
    {
        TheDb().close();
        ScratchSettingsTest::TearDown();
    }
    // A picker opened (shown offscreen) as the place master opens it.
    std::unique_ptr<FrmSelectMap> Open(int placeKind, qint32 id = 0, int radius = 30, int halfAngle = 20)
    {
        PlacePickState& pick = TheConfig().PlacePickState;
        pick = PlacePickState{};
        pick.PlaceKind = placeKind;
        pick.RangeValues = {qint16(radius), qint16(halfAngle)};
        pick.PlaceMoved = 1;   // the picker starts every pick with "not moved"
        auto w = std::make_unique<FrmSelectMap>();
        w->setID(id);
        w->setLatitude(kLat);
        w->setLongitude(kLon);
        w->resize(450, 420);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
};

TEST_F(PlacePickerTest, PositionModeClickCloseBoxAndCancel)
{
    auto w = Open(3);
    EXPECT_EQ(TheConfig().PlacePickState.PlaceMoved, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("場所選択"));
    EXPECT_EQ(StatusText(w.get()), QStringLiteral("[縮尺:1/12500]"));
    // Centred on the given position.
    double lon = 0, lat = 0;
    ExBearingToFlBearing(kLon, kLat, &lon, &lat);
    EXPECT_NEAR(w->amMapSelectMap()->centerX(), lon, 1e-9);
    EXPECT_NEAR(w->amMapSelectMap()->centerY(), lat, 1e-9);
    // A click on the map hands the clicked point back and closes.
    MapView* map = w->amMapSelectMap();
    const MapPoint p = map->projection().fromWindow(QPointF(map->width() / 2.0 + 40, map->height() / 2.0 - 30));
    map->clickAt(QPointF(map->width() / 2.0 + 40, map->height() / 2.0 - 30));
    EXPECT_FALSE(w->isVisible());
    double gotLon = 0, gotLat = 0;
    ASSERT_TRUE(ExBearingToFlBearing(w->Longitude(), w->Latitude(), &gotLon, &gotLat));
    EXPECT_NEAR(gotLon, p.lon, 1e-5);
    EXPECT_NEAR(gotLat, p.lat, 1e-5);
    EXPECT_EQ(TheConfig().PlacePickState.PlaceKind, 3);

    // The close box hands the texts back unchanged.
    w = Open(4);
    w->close();
    EXPECT_EQ(w->Latitude(), kLat);
    EXPECT_EQ(w->Longitude(), kLon);

    // "キャンセル" empties both.
    w = Open(5);
    Child<QAction>(w.get(), "tbCancel")->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Latitude().isEmpty());
    EXPECT_TRUE(w->Longitude().isEmpty());
}

TEST_F(PlacePickerTest, ScaleBarWritesTheScaleText)
{
    auto w = Open(3);
    Child<QScrollBar>(w.get(), "vsScale")->setValue(16);
    EXPECT_EQ(w->amMapSelectMap()->mapScale(), 16);
    EXPECT_EQ(StatusText(w.get()), QStringLiteral("[縮尺:1/1000]"));
    Child<QScrollBar>(w.get(), "vsScale")->setValue(0);
    EXPECT_EQ(StatusText(w.get()), QStringLiteral("[縮尺:1/1280万]"));
}

TEST_F(PlacePickerTest, ApproachModePointerArrowAndClick)
{
    auto w = Open(9);
    MapView* map = w->amMapSelectMap();
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("進入方向決定")));
    EXPECT_EQ(map->mapScale(), 16);
    EXPECT_EQ(map->mapScroll(), 0);
    EXPECT_FALSE(Child<QAction>(w.get(), "tbSmooth")->isEnabled());
    EXPECT_TRUE(Child<QAction>(w.get(), "tbOK")->isChecked());
    // The stop radius around the place.
    ASSERT_EQ(w->RangeLayer()->getFigureCount() >= 1, true);
    EXPECT_EQ(w->RangeLayer()->figList(0)->type(), MapFigureType::Circle);
    EXPECT_DOUBLE_EQ(w->RangeLayer()->figList(0)->radius(), 30);

    // A click before any pointer movement confirms nothing and the picker stays open.
    TheConfig().PlacePickState.Bearing = 77;
    w->AcceptMapClick(kLon, kLat);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(TheConfig().PlacePickState.PlaceKind, 9);

    const int cx = int(std::nearbyint(map->width() / 2.0)), cy = int(std::nearbyint(map->height() / 2.0));
    w->amMap_MouseMove(cx, cy - 50);   // pointer above: arriving from the north, heading south
    EXPECT_EQ(TheConfig().PlacePickState.Bearing, 180);
    EXPECT_TRUE(w->ArrowDrawn());
    ASSERT_EQ(w->amFigSelectMap()->getFigureCount(), 3);
    auto arrow = w->amFigSelectMap()->figList(0);
    EXPECT_EQ(arrow->type(), MapFigureType::Arrow);
    EXPECT_EQ(arrow->detail(), QStringLiteral("180°"));
    EXPECT_EQ(w->amFigSelectMap()->figList(1)->tag(), QStringLiteral("2"));
    EXPECT_EQ(w->amFigSelectMap()->figList(2)->penStyle(), 3);

    w->amMap_MouseMove(cx, cy + 50);   // below
    EXPECT_EQ(TheConfig().PlacePickState.Bearing, 0);
    EXPECT_EQ(arrow->detail(), QStringLiteral("0°"));
    ASSERT_EQ(w->amFigSelectMap()->getFigureCount(), 3);   // moved, not added
    w->amMap_MouseMove(cx + 80, cy);   // level: no change
    EXPECT_EQ(TheConfig().PlacePickState.Bearing, 0);
    EXPECT_EQ(arrow->detail(), QStringLiteral("0°"));

    // Through the map's own event as well.
    QTest::mouseMove(map, QPoint(cx - 40, cy - 40));
    EXPECT_EQ(TheConfig().PlacePickState.Bearing, 135);

    w->AcceptMapClick(QStringLiteral("E1.000000"), QStringLiteral("N1.000000"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(TheConfig().PlacePickState.PlaceKind, 0);
    EXPECT_EQ(TheConfig().PlacePickState.PlaceMoved, 0);
    // The clicked point is ignored: the place's position comes back.
    EXPECT_EQ(w->Latitude(), kLat);
    EXPECT_EQ(w->Longitude(), kLon);
}

TEST_F(PlacePickerTest, ArrowKeysMoveThePlaceOneMetreEach)
{
    auto w = Open(8);
    MapView* map = w->amMapSelectMap();
    const int cx = map->width() / 2, cy = map->height() / 2;
    w->amMap_MouseMove(cx + 30, cy - 30);
    ASSERT_TRUE(w->ArrowDrawn());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.get(), Qt::Key_Right);
    QTest::keyClick(Child<QLineEdit>(w.get(), "txtAddress"), Qt::Key_Up);   // the keys reach the window from its box too
    EXPECT_EQ(TheConfig().PlacePickState.PlaceMoved, 1);
    EXPECT_FALSE(w->ArrowDrawn());
    EXPECT_EQ(w->amFigSelectMap()->getFigureCount(), 0);
    EXPECT_NEAR(Metres(kLon, kLat, w->Longitude(), w->Latitude(), true), 3, 0.3);
    EXPECT_NEAR(Metres(kLon, kLat, w->Longitude(), w->Latitude(), false), 1, 0.3);
    // The map and the radius follow the place.
    double lon = 0, lat = 0;
    ExBearingToFlBearing(w->Longitude(), w->Latitude(), &lon, &lat);
    EXPECT_NEAR(map->centerX(), lon, 1e-9);
    EXPECT_NEAR(w->RangeLayer()->figList(0)->position().lon, lon, 1e-9);
    // The arrow comes back with the next movement.
    w->amMap_MouseMove(cx + 30, cy - 30);
    EXPECT_TRUE(w->ArrowDrawn());

    // Position mode ignores the arrow keys.
    auto p = Open(3);
    QTest::keyClick(p.get(), Qt::Key_Right);
    EXPECT_EQ(p->Longitude(), kLon);
    EXPECT_EQ(TheConfig().PlacePickState.PlaceMoved, 0);
}

TEST_F(PlacePickerTest, PlacePinFromThePlacesRow)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    ASSERT_TRUE(TheDb().open(db.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    ASSERT_TRUE(TheDb().execute(
        QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,REC_DelFlag) VALUES (41,?,?,?,1)"),
        {QStringLiteral("第二倉庫"), kLat, kLon}));
    ASSERT_TRUE(TheDb().execute(
        QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,REC_DelFlag) VALUES (42,?,?,?,0)"),
        {QStringLiteral("読めない"), QStringLiteral("??"), kLon}));

    const auto row = ReadPlacePin(TheDb(), 41);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->Name, QStringLiteral("第二倉庫"));
    EXPECT_EQ(row->Latitude, kLat);
    EXPECT_FALSE(ReadPlacePin(TheDb(), 0).has_value());
    EXPECT_FALSE(ReadPlacePin(TheDb(), 99).has_value());

    // A soft-deleted place still shows its pin, with its name as the comment.
    auto w = Open(3, 41);
    QString comment;
    double lon = 0;
    ASSERT_TRUE(w->amMapSelectMap()->getUnit(1, 41, &lon, nullptr, nullptr, &comment, nullptr));
    EXPECT_EQ(comment, QStringLiteral("第二倉庫"));
    // No row, no identifier or an unreadable position: no pin and no layer 1.
    for (qint32 id : {0, 99, 42}) {
        auto none = Open(3, id);
        EXPECT_FALSE(GetMapLayer(none->amMapSelectMap(), 1, nullptr, nullptr, nullptr)) << id;
    }
    // Closing removes the layer.
    w->close();
    EXPECT_FALSE(GetMapLayer(w->amMapSelectMap(), 1, nullptr, nullptr, nullptr));

    // A failing place query shows no pin and no message.
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE Places")));
    auto failing = Open(3, 41);
    EXPECT_FALSE(GetMapLayer(failing->amMapSelectMap(), 1, nullptr, nullptr, nullptr));
}

} // namespace
