// Compared trips on the real route map, drawn through the main window's multi-trip build from
// three stored trips chosen in the list: tags and colours, trip 1 on top, bringing a trip's
// routes to the top by number, key and legend, swapping two colours by dragging a label after
// D, and a legend click centring on that trip's start.
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/StoredTrip.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "map/FrmDataMap.h"
#include "map/MapTables.h"
#include "map/MapWindows.h"
#include "map/MultiTripLegend.h"
#include "platformgui/MapView.h"
#include "support/TestDb.h"
#include "triplist/DataOpen.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MultiTripLegendTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        InstallChartTripView();
        RegisterMapWindowForms();
    }
    void TearDown() override
    {
        if (auto* map = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap")))
            delete map;
        screen_.reset();
        MainScreen::SetChartViewFactory({});
        WindowRegistry::Reset();
        TheDb().close();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }

    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

// Tags of the route polylines of amRoot in drawing order.
QStringList RouteTags(FrmDataMap* map)
{
    QStringList tags;
    for (int i = 0; i < map->amRoot()->getFigureCount(); ++i) {
        const auto f = map->amRoot()->figList(i);
        if (f->type() == MapFigureType::Polyline)
            tags << f->tag();
    }
    return tags;
}

QColor ColourOfTrip(FrmDataMap* map, int trip)
{
    for (int i = 0; i < map->amRoot()->getFigureCount(); ++i) {
        const auto f = map->amRoot()->figList(i);
        if (f->type() == MapFigureType::Polyline && f->tag() == QString::number(trip))
            return f->penColor();
    }
    return QColor();
}

}   // namespace

TEST_F(MultiTripLegendTest, ThreeComparedTripsRaisedRecolouredAndCentred)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    ASSERT_TRUE(TheDb().open(tdb.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
    TheConfig().LoginInfo.DBEngine = 1;
    for (const char* table : {"DeliveryResults", "HighwayDistance", "SupplyFuel"})
        ASSERT_TRUE(TheDb().execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
    const QDate today(2024, 5, 7);
    WindowRegistry::RegisterFactory(QStringLiteral("DataOpen"), [today](QWidget* parent) {
        DataOpenSetup setup = DataOpenSetup::FromConfig();
        setup.Today = today;
        setup.DbRead = true;
        return new DataOpen(setup, parent);
    });
    screen_ = std::make_unique<MainScreen>();
    screen_->SetProgramName(QStringLiteral("zizodazuda"));
    ASSERT_TRUE(screen_->FormLoad());
    screen_->show();
    MapConfig& mc = TheConfig().MapConfig;
    mc.MapVersion = 2;
    mc.ViewPlace = {false, false, false};

    ASSERT_TRUE(WriteStoredDriver(TheDb(), 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
    std::vector<qint32> ids;
    for (int k = 0; k < 3; ++k) {
        StoredTrip t = SyntheticTrip(0, 1, false, QDateTime(QDate(2024, 5, 2 + k), QTime(19, 0)));
        t.WriteTruck = k == 0;
        t.DriverIDs = {201};
        for (qint32& lat : t.Pages[0].Latitude)
            lat += (k - 1) * 3000;
        for (qint32& lon : t.Pages[0].Longitude)
            lon -= k * 2000;
        QString error;
        ids.push_back(WriteStoredTrip(TheDb(), t, &error));
        ASSERT_GT(ids.back(), 0) << error.toStdString();
    }
    const qint32 colours[4] = {0, 0x0000FF, 0x00C000, 0xFF0000};   // red, green, blue as stored
    std::function<void()> poll;
    poll = [&poll, &ids, &colours] {
        auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
        if (!list || !list->isVisible()) {
            QTimer::singleShot(10, poll);
            return;
        }
        MultiTripSelection& sel = TheConfig().MultiTripSelection;
        sel.Count = sel.CountCopy = 3;
        for (int k = 1; k <= 3; ++k) {
            sel.IDs[size_t(k)] = ids[size_t(k - 1)];
            sel.Colors[size_t(k)] = colours[k];
            sel.Labels[size_t(k)] = QStringLiteral("便%1").arg(k);
        }
        list->done(QDialog::Accepted);
    };
    QTimer::singleShot(0, poll);
    screen_->OpenMenue_Click();
    auto* map = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    ASSERT_NE(map, nullptr);

    // Every trip's polylines carry its number and colour; trip 1, drawn last, lies on top.
    QStringList tags = RouteTags(map);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(tags.contains(QString::number(k))) << k;
        EXPECT_EQ(ColourOfTrip(map, k), MapColorFromStored(colours[k])) << k;
    }
    EXPECT_EQ(tags.back(), QStringLiteral("1"));
    // The legend: number label lblMultiT, identifier label lblMulti.
    EXPECT_EQ(map->findChild<QLabel*>(QStringLiteral("lblMultiT_2"))->text(), QStringLiteral("3"));
    EXPECT_EQ(map->findChild<QLabel*>(QStringLiteral("lblMulti_2"))->text(), QString::number(ids[2]));
    // Each slot shows the number beside its swatch and the trip's identifier below both.
    ASSERT_TRUE(map->isVisible());
    for (int i = 0; i < 3; ++i) {
        const QRect swatch = map->findChild<QLabel*>(QStringLiteral("spMulti_%1").arg(i))->geometry();
        const QRect number = map->findChild<QLabel*>(QStringLiteral("lblMultiT_%1").arg(i))->geometry();
        const QRect id = map->findChild<QLabel*>(QStringLiteral("lblMulti_%1").arg(i))->geometry();
        EXPECT_GT(number.left(), swatch.right()) << i;
        EXPECT_TRUE(number.top() <= swatch.center().y() && swatch.center().y() <= number.bottom()) << i;
        EXPECT_GT(id.top(), std::max(swatch.bottom(), number.bottom()) - 1) << i;
        EXPECT_EQ(id.left(), swatch.left()) << i;
    }
    // The point readouts of one trip are not shown beside several trips.
    const char* readouts[] = {"lblTitleDay", "lblDay", "lblTitleTime", "lblTime", "lblTitleSpeed",
                              "lblSpeed", "lblSpeedUnit", "lblTitleWave", "lblWave"};
    for (const char* name : readouts)
        EXPECT_TRUE(map->findChild<QLabel*>(QLatin1String(name))->isHidden()) << name;

    // Numbers outside the comparison change nothing, the status text included.
    QLabel* status = map->StatusPanel(QStringLiteral("sbAddress"));
    status->setText(QStringLiteral("住所 :テスト"));
    map->RootTop(0);
    map->RootTop(4);
    EXPECT_EQ(RouteTags(map), tags);
    EXPECT_EQ(status->text(), QStringLiteral("住所 :テスト"));

    // Trip 2 to the top: only its polylines move, the others keep their order below them.
    map->RootTop(2);
    const QStringList raised = RouteTags(map);
    EXPECT_EQ(status->text(), QStringLiteral("住所 :テスト"));
    QStringList others = tags, twos;
    others.removeAll(QStringLiteral("2"));
    for (const QString& t : tags)
        if (t == QLatin1String("2"))
            twos << t;
    EXPECT_EQ(raised, others + twos);
    // The key 1 brings trip 1 back up.
    QTest::keyClick(map, Qt::Key_1);
    EXPECT_EQ(RouteTags(map).back(), QStringLiteral("1"));

    // D, then label 1 dropped on label 3: the colours of trips 1 and 3 swap, polylines too.
    EXPECT_FALSE(map->LegendDragMode);
    QTest::keyClick(map, Qt::Key_D);
    EXPECT_TRUE(map->LegendDragMode);
    map->lblMulti_DragDrop(2, QStringLiteral("lblMulti"), 0);
    const MultiTripSelection& sel = TheConfig().MultiTripSelection;
    EXPECT_EQ(sel.Colors[1], colours[3]);
    EXPECT_EQ(sel.Colors[3], colours[1]);
    EXPECT_EQ(ColourOfTrip(map, 1), MapColorFromStored(colours[3]));
    EXPECT_EQ(ColourOfTrip(map, 3), MapColorFromStored(colours[1]));
    EXPECT_EQ(ColourOfTrip(map, 2), MapColorFromStored(colours[2]));
    EXPECT_TRUE(map->findChild<QLabel*>(QStringLiteral("spMulti_0"))->styleSheet().contains(MapColorFromStored(colours[3]).name()));
    // A drop on itself, or from another control, does nothing.
    map->lblMulti_DragDrop(1, QStringLiteral("lblMultiT"), 1);
    map->lblMulti_DragDrop(1, QStringLiteral("spMulti"), 0);
    EXPECT_EQ(sel.Colors[2], colours[2]);
    EXPECT_EQ(sel.Colors[1], colours[3]);
    QTest::keyClick(map, Qt::Key_D);
    EXPECT_FALSE(map->LegendDragMode);

    // A click on trip 3's label centres the map on its start and raises its routes.
    map->show();
    QLabel* label = map->findChild<QLabel*>(QStringLiteral("lblMultiT_2"));
    QTest::mouseClick(label, Qt::LeftButton);
    double lon = 0, lat = 0;
    ASSERT_TRUE(MapTextToDegrees(sel.StartLongitudeText[3], &lon));
    ASSERT_TRUE(MapTextToDegrees(sel.StartLatitudeText[3], &lat));
    EXPECT_NEAR(map->amMap()->centerX(), lon, 1e-9);
    EXPECT_NEAR(map->amMap()->centerY(), lat, 1e-9);
    EXPECT_EQ(RouteTags(map).back(), QStringLiteral("3"));
    // A click on the swatch of trip 2 in the legend box raises trip 2.
    QLabel* swatch = map->findChild<QLabel*>(QStringLiteral("spMulti_1"));
    map->picFootnote2_MouseDown(swatch->geometry().center());
    EXPECT_EQ(RouteTags(map).back(), QStringLiteral("2"));

    // Digit 0 brings route 10 of ten.
    auto ten = std::make_shared<MapFigure>(MapFigureType::Polyline);
    ten->setTag(QStringLiteral("10"));
    ten->addPoint(139, 35);
    map->amRoot()->addFigure(ten);
    auto circle = std::make_shared<MapFigure>(MapFigureType::Circle);
    circle->setTag(QStringLiteral("10"));
    map->amRoot()->addFigure(circle);   // not a polyline: stays
    TheConfig().MultiTripSelection.CountCopy = 10;
    QTest::keyClick(map, Qt::Key_0);
    EXPECT_EQ(map->amRoot()->figList(map->amRoot()->getFigureCount() - 1), ten);
    EXPECT_EQ(map->amRoot()->figList(map->amRoot()->getFigureCount() - 2), circle);

    // With one trip shown a legend click does nothing.
    TheConfig().MultiTripSelection.CountCopy = 1;
    const double cx = map->amMap()->centerX();
    map->lblMulti_Click(0);
    EXPECT_EQ(map->amMap()->centerX(), cx);
    EXPECT_EQ(TripNumberOfKey(Qt::Key_A), 0);

    // The single-trip layout brings the readouts back and puts the legend away.
    screen_->MultiVisible_Change(0);
    for (const char* name : readouts)
        EXPECT_FALSE(map->findChild<QLabel*>(QLatin1String(name))->isHidden()) << name;
    EXPECT_TRUE(map->findChild<QWidget*>(QStringLiteral("picFootnote2"))->isHidden());
}
