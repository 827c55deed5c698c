// The batch acceleration points on the route map: the points and their labels, the scale that
// shows them all, and the window showing them at load and answering a click on one.
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "map/AccDecPoints.h"
#include "map/FrmDataMap.h"
#include "platformgui/MapView.h"
#include "trip/TripData.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QDir>

namespace {

// Positions are in thousandths of a minute, so dividing by 60000 gives degrees. Date and speed are
// fixed, so two labels differ only by driver and kind.
AccDecMapEvent Row(const char* driver, qint32 latMm, qint32 lonMm, const char* kind = "急加速")
{
    AccDecMapEvent e;
    e.DriverName = QString::fromUtf8(driver);
    e.OpDate = QStringLiteral("2024/05/01");
    e.Kind = QString::fromUtf8(kind);
    e.Speed = QStringLiteral("45km/h");
    e.Latitude = latMm;
    e.Longitude = lonMm;
    return e;
}

// 35 degrees 40.8 minutes: 2100000 + 40800 = 2140800, and 2140800 / 60000 = 35.68 degrees. The
// longitude is 139 degrees 46 minutes.
constexpr qint32 kLat = 35 * 60000 + 40800;
constexpr qint32 kLon = 139 * 60000 + 46000;

// A map that is never shown, with the layer that takes the points. It is sized by hand because the
// scale search depends on what fits into the window.
struct Fixture {
    Fixture()
    {
        map.resize(600, 400);
        map.setMapDir(QStringLiteral("/nonexistent"));
        map.addLinkLayer(&root);
    }
    // Runs the points; returns the scales applied, in order.
    std::vector<int> Run(const std::vector<AccDecMapEvent>& rows, int scaleCount = 17)
    {
        std::vector<int> applied;
        // ViewAccDecPoint changes the scale through this callback. It must really set the scale as
        // well as record it, because the search then looks at the map to see whether the points
        // show.
        ViewAccDecPoint(&map, &root, rows, scaleCount, [&](int k) {
            applied.push_back(k);
            map.setMapScale(k);
        });
        return applied;
    }
    MapView map;
    MapFigureLayer root;
};

TEST(AccDecPoints, LabelHasFourLinesTakenAsTheyStand)
{
    // The third line is empty, and two blanks stand between kind and speed. The position does not
    // appear in the label, so 1, 1 will do.
    EXPECT_EQ(AccDecPointLabel(Row("運転 太郎", 1, 1, "急減速")),
              QStringLiteral("乗務員：運転 太郎\r\n運行日：2024/05/01\r\n\r\n急減速  45km/h"));
}

TEST(AccDecPoints, OneEventIsCentredAtTheMostDetailedScale)
{
    Fixture f;
    // The list's slot 0 is an empty event that gives no point; real events start at index 1. With
    // 17 scales, numbered 0 to 16, the search starts at 16.
    const std::vector<int> applied = f.Run({AccDecMapEvent{}, Row("A", kLat, kLon)});
    ASSERT_EQ(f.root.getFigureCount(), 1);
    const auto point = f.root.figList(0);
    EXPECT_EQ(point->type(), MapFigureType::Text);
    EXPECT_EQ(point->detail(), QStringLiteral("●"));
    EXPECT_EQ(point->penColor(), QColor(204, 0, 0));
    EXPECT_EQ(point->font().pointSize(), 14);
    EXPECT_FALSE(point->frameVisible());
    EXPECT_EQ(point->showScale(), 0);
    EXPECT_EQ(point->tag(), AccDecPointLabel(Row("A", kLat, kLon)));
    EXPECT_NEAR(point->position().lon, kLon / 60000.0, 1e-12);
    EXPECT_EQ(f.map.mapScale(), 16);
    // A single point fits at once, so the callback runs exactly one time.
    EXPECT_EQ(applied, std::vector<int>{16});
    EXPECT_NEAR(f.map.centerX(), kLon / 60000.0, 1e-12);
    EXPECT_NEAR(f.map.centerY(), kLat / 60000.0, 1e-12);
    EXPECT_TRUE(GetMapLayer(&f.map, 4, nullptr, nullptr, nullptr));
}

TEST(AccDecPoints, ScaleSearchStepsOutUntilBothCornersShow)
{
    // About 20 km apart: not at 1/1000, somewhere in between.
    Fixture f;
    // The second point lies 6000 / 60000 = 0.1 degree further north and east.
    f.Run({AccDecMapEvent{}, Row("A", kLat, kLon), Row("B", kLat + 6000, kLon + 6000)});
    const int k = f.map.mapScale();
    EXPECT_GT(k, 0);
    EXPECT_LT(k, 16);
    int x = 0, y = 0;
    EXPECT_TRUE(f.map.bearingToWin(kLon / 60000.0, kLat / 60000.0, &x, &y));
    EXPECT_TRUE(f.map.bearingToWin((kLon + 6000) / 60000.0, (kLat + 6000) / 60000.0, &x, &y));
    // One step closer must lose at least one corner, which proves that k is the most detailed
    // scale showing both. The centre is not moved by this, so it can still be checked below.
    f.map.setMapScale(k + 1);
    EXPECT_FALSE(f.map.bearingToWin(kLon / 60000.0, kLat / 60000.0, &x, &y) &&
                 f.map.bearingToWin((kLon + 6000) / 60000.0, (kLat + 6000) / 60000.0, &x, &y));
    // The centre is the box's middle, rounded to whole milli-minutes.
    EXPECT_NEAR(f.map.centerX(), (kLon + 3000) / 60000.0, 1e-12);
}

TEST(AccDecPoints, BeyondTheCountryEndsAtScaleZero)
{
    Fixture f;
    // The box spans 10 to 60 degrees north and 100 to 175 east. With 12 scales the search starts
    // no higher than 11 and must stop at 0 instead of going on to negative scales.
    const std::vector<int> applied =
        f.Run({AccDecMapEvent{}, Row("A", 10 * 60000, 100 * 60000), Row("B", 60 * 60000, 175 * 60000)}, 12);
    EXPECT_EQ(f.map.mapScale(), 0);
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back(), 0);
}

TEST(AccDecPoints, RowsWithoutPositionAreSkippedAndEmptyListsDoNothing)
{
    Fixture f;
    // Slot 0 alone counts as an empty list, so layer 4 is not set up.
    f.Run({AccDecMapEvent{}});
    EXPECT_FALSE(GetMapLayer(&f.map, 4, nullptr, nullptr, nullptr));
    // One zero coordinate is enough to drop a row: A lacks the latitude, B the longitude. With no
    // point left, the centre stays at its initial 0, 0.
    f.Run({AccDecMapEvent{}, Row("A", 0, kLon), Row("B", kLat, 0)});
    EXPECT_EQ(f.root.getFigureCount(), 0);
    EXPECT_DOUBLE_EQ(f.map.centerX(), 0);
    EXPECT_DOUBLE_EQ(f.map.centerY(), 0);
    // Two events at one place: two points, each with its own label.
    Fixture g;
    g.Run({AccDecMapEvent{}, Row("A", kLat, kLon), Row("B", kLat, kLon, "急減速")});
    ASSERT_EQ(g.root.getFigureCount(), 2);
    EXPECT_NE(g.root.figList(0)->tag(), g.root.figList(1)->tag());
}

// Tests of the real window. It takes its events and its mode from process-wide objects, so these
// are reset around each test.
class AccDecWindowTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        TheConfig().MapConfig.MapVersion = 2;
        TheConfig().MapConfig.MapDir = QStringLiteral("/nonexistent");
    }
    void TearDown() override
    {
        // Left in place, the events would still be there for the next test, as SetUp does not
        // clear them.
        AccDecMapEvents().clear();
        WindowRegistry::Reset();
        ScratchSettingsTest::TearDown();
    }
};

TEST_F(AccDecWindowTest, ShownAtLoadAndAClickCentresAndShowsTheLabel)
{
    AccDecMapEvents() = {AccDecMapEvent{}, Row("運転 花子", kLat, kLon), Row("B", 0, 0)};
    // The events and the mode must be set before the window is created, because it places the
    // points while loading.
    TheConfig().AccDecMapMode = true;
    ScopedDialogService dialogs;
    auto* w = new FrmDataMap;
    // One figure from three rows: slot 0 is the empty event, and the last row has no position.
    ASSERT_EQ(w->amRoot()->getFigureCount(), 1);
    // The scale is found once the map is on the screen with its size.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->amMap()->mapScale(), w->ScaleCount - 1);
    EXPECT_TRUE(w->StatusPanel(QStringLiteral("sbMapScale"))->text().contains(QStringLiteral("1/6200")));

    // Moves away to another centre and to scale 5, so that the click's effect can be seen: it must
    // bring the centre back and leave the scale alone.
    w->amMap()->jumpMap(139.0, 35.0, 5, 0);
    // Figure 0 belongs to event 1, because the empty slot 0 has no figure.
    w->amRoot_FigClick(0, kLon / 60000.0, kLat / 60000.0);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("急加減速"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs->entries[0].text, AccDecPointLabel(AccDecMapEvents()[1]));
    EXPECT_NEAR(w->amMap()->centerX(), kLon / 60000.0, 1e-9);
    EXPECT_EQ(w->amMap()->mapScale(), 5);
    w->close();
    // Closing the window switches the mode off. Only the configuration is read after close(), not
    // `w`, so the check does not depend on whether closing deletes the window.
    EXPECT_FALSE(TheConfig().AccDecMapMode);
}

TEST(AlertIcon, DrawnBesideThePrograms)
{
    // The build writes it beside the programs (bin/), where the test programs run too.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ACC_DEACC.ICO"));
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    const QImage icon(path);
    // The pixel checks below need a loaded image, so the test stops here if the file cannot be
    // read.
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);   // transparent corner
    EXPECT_EQ(qAlpha(icon.pixel(16, 20)), 255);
    MapView map;
    // The map must take the same file as a pin icon; a result of 0 or more counts as accepted.
    EXPECT_GE(map.entryPinIcon(path), 0);
}

} // namespace
