// The unit preset viewer over a trip stored in the database and loaded as the main window
// loads it.
#include "devicewindows/DeviceWindows.h"
#include "devicewindows/FrmDrvPref.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/TripLoader.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DrvPrefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb);
        ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        WindowRegistry::Reset();
        RegisterDeviceWindowForms();
    }
    void TearDown() override
    {
        if (QWidget* w = WindowRegistry::Find(QStringLiteral("frmDrvPref")))
            delete w;
        WindowRegistry::Reset();
        ClearOpData(TheTrip());
    }

    // Stores a GPS-logger trip with the given General columns and opens it into TheTrip().
    void OpenStoredTrip(const QVariantMap& general)
    {
        StoredTrip t;
        t.DataKind = 1;
        t.StartTime = QDateTime(QDate(2026, 6, 1), QTime(8, 0));
        t.EndTime = QDateTime(QDate(2026, 6, 1), QTime(8, 10));
        t.General = general;
        StoredTripPage page;
        page.Start = t.StartTime;
        page.End = t.EndTime;
        for (int k = 0; k < 601; ++k) {
            page.Speed.push_back(40);
            page.Distance.push_back(qint16(k / 3));
            page.AccFlow.push_back(k * 5);
            if (k % 10 == 0) {
                page.Latitude.push_back(2100000 + k);
                page.Longitude.push_back(8340000);
                page.Direction.push_back(900);
            }
        }
        t.Pages.push_back(page);
        QString error;
        const qint32 id = WriteStoredTrip(db, t, &error);
        ASSERT_GT(id, 0) << error.toStdString();
        TripRecords& trip = TheTrip();
        ClearOpData(trip);
        trip.General.ID = id;
        TripLoadSettings settings;
        settings.HasMileage = true;
        ASSERT_TRUE(LoadOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords, &error))
            << error.toStdString();
    }
    // What the menu command does with a trip that carries presets.
    FrmDrvPref* ShowFromMenu()
    {
        QWidget* w = WindowRegistry::Load(QStringLiteral("frmDrvPref"));
        w->show();
        w->raise();
        return qobject_cast<FrmDrvPref*>(w);
    }

    TestDb testDb;
    DbConnection db;
    ScopedDialogService dialogs;
};

TEST_F(DrvPrefTest, StoredPresetsShowAsTheyAreWithTheLastTwoRowsHidden)
{
    OpenStoredTrip({{QStringLiteral("MileageFlg"), 1},
                    {QStringLiteral("PreHighLimit"), 80},
                    {QStringLiteral("PreHighReset"), 12.5},
                    {QStringLiteral("PreLowLimit"), 60},
                    {QStringLiteral("PreLowReset"), 5},
                    {QStringLiteral("PreStart"), 7},
                    {QStringLiteral("PreAcc"), 8},
                    {QStringLiteral("PreDec"), 0.25},
                    {QStringLiteral("PreDeadZone"), 10},
                    {QStringLiteral("PreMaxG"), 1.5},
                    {QStringLiteral("PreSteering"), 3}});
    ASSERT_EQ(TheTrip().General.MileageFlg, 1);
    FrmDrvPref* w = ShowFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("車載機プリファレンス"));
    // Row order: high limit, high reset, low limit, low reset, start, acceleration, dead zone,
    // braking alarm, maximum G, steering.
    const QStringList expected = {"80", "12.5", "60", "5", "7", "8", "10", "0.25", "1.5", "3"};
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(w->valueText(row), expected[row]) << "row " << row;
        EXPECT_EQ(w->rowVisible(row), row < 8) << "row " << row;
    }
    EXPECT_EQ(w->findChild<QLabel*>("Label1_6")->text(), QStringLiteral("急ブレーキデッドゾーン(km/h)"));
}

TEST_F(DrvPrefTest, SecondCommandBringsTheOpenWindowForwardUnchanged)
{
    OpenStoredTrip({{QStringLiteral("MileageFlg"), 1}, {QStringLiteral("PreHighLimit"), 80}});
    QPointer<FrmDrvPref> first = ShowFromMenu();
    ASSERT_TRUE(first);
    // Another trip opened meanwhile does not refresh the window.
    TheTrip().General.PreHighLimit = 100;
    FrmDrvPref* second = ShowFromMenu();
    EXPECT_EQ(second, first.data());
    EXPECT_EQ(second->valueText(0), QStringLiteral("80"));
    EXPECT_TRUE(second->isVisible());

    // Closing (Esc) unloads it; the next command creates a new one with the trip's values.
    QTest::keyClick(second, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmDrvPref")), nullptr);
    EXPECT_EQ(ShowFromMenu()->valueText(0), QStringLiteral("100"));
}

TEST_F(DrvPrefTest, TripWithoutPresetsLoadsZeros)
{
    // The menu command shows "プリファレンス情報がありません。" for such a trip instead of the window.
    OpenStoredTrip({{QStringLiteral("MileageFlg"), 0}, {QStringLiteral("PreHighLimit"), 80}});
    EXPECT_NE(TheTrip().General.MileageFlg, 1);
    EXPECT_EQ(TheTrip().General.PreHighLimit, 0.0);
}

TEST(DrvPrefText, GeneralNumberForm)
{
    EXPECT_EQ(DrvPrefText(80), QStringLiteral("80"));
    EXPECT_EQ(DrvPrefText(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(DrvPrefText(0), QStringLiteral("0"));
    EXPECT_EQ(DrvPrefText(-3.75), QStringLiteral("-3.75"));
}

} // namespace
