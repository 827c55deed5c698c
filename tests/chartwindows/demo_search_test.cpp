// The demo trips of both models, registered by the real import server as the demo program
// registers them, searched through the acceleration and deviation dialogs at the criteria a
// new user finds in them: every trip gives at least one hit of each search.
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/DialogFind.h"
#include "chartwindows/DialogKairi.h"
#include "chartwindows/RecordingMainScreen.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/Preferences.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/DemoData.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"
#include "trip/TripLoader.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DemoSearchTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        RegisterChartCompanionForms();
        TheConfig().DvrPlayerAvailable = false;
    }
    void TearDown() override
    {
        for (const char* form : {"DialogFind", "DialogKairi"})
            delete WindowRegistry::Find(QLatin1String(form));
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }

    // Sends one folder to the server as the demo program does; the registered trip's ID.
    static qint32 Import(QTcpSocket& client, const QStringList& request, const ImportServer& server)
    {
        const QStringList last = ImportFinalRecord(client, request);
        EXPECT_EQ(last.value(0), QStringLiteral("I")) << last.join(QLatin1Char('|')).toStdString()
                                                      << server.log().toStdString();
        return RegisteredTripId(last);
    }

    // Opens the dialog, leaves its boxes as they come and clicks 検索; the hits found.
    template <class T>
    size_t SearchAtDefaults(const char* form, const QStringList& expectedBoxes)
    {
        auto* w = qobject_cast<T*>(WindowRegistry::Load(QLatin1String(form)));
        EXPECT_TRUE(w);
        if (!w)
            return 0;
        w->show();
        for (int i = 0; i < expectedBoxes.size(); ++i)
            EXPECT_EQ(w->template findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(i))->text(), expectedBoxes[i])
                << form << " box " << i;
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = {false};
        QTest::mouseClick(w->template findChild<QPushButton*>(QStringLiteral("cmdSearch_0")), Qt::LeftButton);
        EXPECT_TRUE(dialogs->entries.isEmpty()) << form << ": " << dialogs->messages().join(QLatin1Char('|')).toStdString();
        // "No" to データ未検出 closes the dialog; otherwise it stays with its hits.
        T* open = qobject_cast<T*>(WindowRegistry::Find(QLatin1String(form)));
        const size_t hits = open ? open->HitList().size() - 1 : 0;
        if (open)
            open->close();
        delete WindowRegistry::Find(QLatin1String(form));
        return hits;
    }
};

} // namespace

TEST_F(DemoSearchTest, EveryDemoTripHitsEachSearchAtTheDefaultCriteria)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    QString error;
    ASSERT_TRUE(demo::WriteDemoMasters(db, &error)) << error.toStdString();

    // The cards (the classic model's demo) and the logger days (the GPS-logger model's).
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QDate firstDay(2026, 3, 2);
    std::vector<std::pair<QString, qint32>> trips;
    int n = 0;
    for (const cardgen::Script& script : demo::DemoCards(firstDay)) {
        const QString folder = server.workFolder() + QStringLiteral("/card%1").arg(++n);
        cardgen::WriteCardFolder(script, folder);
        trips.emplace_back(QStringLiteral("card %1").arg(n), Import(client, {QStringLiteral("read"), folder, QStringLiteral("0")}, server));
    }
    n = 0;
    for (const demo::DemoLoggerTrip& trip : demo::DemoLoggerTrips(firstDay)) {
        const QString folder = server.workFolder() + QStringLiteral("/logger%1").arg(++n);
        ASSERT_FALSE(loggergen::WriteTrackFolder(trip.Script, folder).File.isEmpty());
        trips.emplace_back(QStringLiteral("logger day %1").arg(n),
                           Import(client,
                                  {QStringLiteral("read"), folder, QString::number(trip.Vehicle.ID), QStringLiteral("100"),
                                   QString::number(trip.Driver.ID), QStringLiteral("0"), QStringLiteral("0")},
                                  server));
    }
    ASSERT_FALSE(HasFailure());

    // The criteria the program starts with on this database.
    ReadPreferenceConfig(TheConfig().PreferenceConfig, db, 1);
    RecordingMainScreen main;
    for (const auto& [name, id] : trips) {
        SCOPED_TRACE(name.toStdString());
        TripRecords& t = TheTrip();
        t = TripRecords{};
        t.General.ID = id;
        ASSERT_TRUE(LoadOpData(db, TripLoadSettings{}, t.General, t.OpDataPages, t.TripEvents, t.TenkoRecords, &error))
            << error.toStdString();
        t.General.CurrentPage = 1;
        EXPECT_GE(SearchAtDefaults<DialogFind>("DialogFind", {QStringLiteral("15"), QStringLiteral("2"), QStringLiteral("20")}), 1u);
        EXPECT_GE(SearchAtDefaults<DialogKairi>("DialogKairi", {QStringLiteral("15"), QStringLiteral("10")}), 1u);
    }
}
