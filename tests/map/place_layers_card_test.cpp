// The event and alert layers on a card the real import server registered: a drive with button
// events, toll gates, rests, sudden acceleration and a second driver. The event layer holds a
// pin for exactly the events the map shows, each with its time, name and place; card data's
// sudden acceleration carries no speed text.
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/WindowRegistry.h"
#include "map/FrmDataMap.h"
#include "map/PlaceLayers.h"
#include "mainwindow/chart_import_support.h"
#include "platformgui/MapView.h"

#include <gtest/gtest.h>
#include <set>

namespace {

class PlaceLayersCardTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
    }
    void TearDown() override
    {
        delete map_;
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
    ScopedDialogService dialogs_;
    FrmDataMap* map_ = nullptr;
};

}   // namespace

TEST_F(PlaceLayersCardTest, EventLayerHoldsExactlyTheShownEventsOfAnImportedCard)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    {
        DbConnection pre;
        ASSERT_TRUE(pre.open(tdb.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(pre.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (202, ?)"), {QStringLiteral("交代 次郎")}));
    }
    cardgen::Script s;
    s.DataKind = 0;
    s.Driver2 = 202;
    s.Start = QDateTime(QDate(2021, 3, 4), QTime(8, 0));
    s.stop(120);
    s.drive(60, 0, 60, 0).event(51);
    s.drive(600, 60, 60, 0).event(24);
    s.drive(300, 60, 80, 0).event(65).toll(12, 1, 1500);
    s.drive(300, 80, 80, 450).event(25).event(5);
    s.drive(300, 80, 30, 900).event(7);
    s.drive(30, 30, 0, 900).stop(600).event(8).event(4).event(52);
    s.drive(300, 0, 50, 0).event(66);
    s.drive(60, 50, 0, 0).stop(60);
    DbConnection importDb;
    ImportedChartTrip imported;
    ImportAndOpenCard(tdb, importDb, s, imported);
    ASSERT_FALSE(HasFatalFailure());
    TheTrip() = imported.Trip;
    const TripRecords& trip = TheTrip();
    ASSERT_GT(trip.General.Drivers[1].DriverID, 0);
    ASSERT_GT(Ubound(trip.TripEvents), 5);

    MapConfig& mc = TheConfig().MapConfig;
    mc.MapVersion = 2;
    mc.MapDir = QStringLiteral("/nonexistent");
    mc.ViewPlace = {false, true, true};
    map_ = new FrmDataMap;
    MapView* m = map_->amMap();

    // What the map shows, worked out here from the codes: no end events, states, tolls, alerts.
    const std::set<int> hidden = {8, 10, 14, 16, 18, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 80, 81, 101, 102};
    std::set<int> shownCodes;
    int expected = 0;
    for (qsizetype i = 1; i <= Ubound(trip.TripEvents); ++i) {
        const EventData& e = trip.TripEvents[size_t(i)];
        const bool show = !hidden.count(e.EventNo) && !(e.EventNo >= 18 && e.EventNo <= 41) && e.EventNo < 103
                          && e.Latitude >= 1 && e.Longitude >= 1;
        QString comment;
        EXPECT_EQ(m->getUnit(2, int(i), nullptr, nullptr, nullptr, &comment, nullptr), show) << "event " << e.EventNo;
        if (!show)
            continue;
        ++expected;
        shownCodes.insert(e.EventNo);
        const QStringList lines = comment.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 3) << comment.toStdString();
        EXPECT_EQ(lines[0], e.Date.toString(QStringLiteral("dd HH:mm:ss")));
        EXPECT_FALSE(lines[1].isEmpty());
        EXPECT_FALSE(lines[2].isEmpty());
    }
    EXPECT_EQ(m->getUnitCount(2), expected);
    // Buttons, a rest and both driver changes are among them.
    for (int code : {51, 52, 7, 4, 5})
        EXPECT_TRUE(shownCodes.count(code)) << code;

    // Alerts: sudden acceleration and deceleration, without a speed text on card data.
    int alerts = 0;
    for (qsizetype i = 1; i <= Ubound(trip.TripEvents); ++i) {
        const EventData& e = trip.TripEvents[size_t(i)];
        if (e.EventNo != 65 && e.EventNo != 66)
            continue;
        QString comment;
        ASSERT_TRUE(m->getUnit(3, int(i), nullptr, nullptr, nullptr, &comment, nullptr)) << e.EventNo;
        EXPECT_FALSE(comment.contains(QStringLiteral("km/h"))) << comment.toStdString();
        ++alerts;
    }
    EXPECT_EQ(alerts, 2);
    EXPECT_EQ(m->getUnitCount(3), alerts);
}
