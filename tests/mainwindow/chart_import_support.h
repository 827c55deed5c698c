#pragma once
// A generated card imported by the real import server into a test database and opened as the
// main window opens a trip (load, distance count, first page), for the chart tests.
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "fixtures/CardGenerator.h"
#include "mainwindow/ChartDayPage.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"
#include "trip/DistanceTotal.h"
#include "trip/TripLoader.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

struct ImportedChartTrip {
    cardgen::Written Card;
    TripRecords Trip;
};

// Imports `script` and loads the trip with its first page shown; asserts on failure.
inline void ImportAndOpenCard(const TestDb& tdb, DbConnection& db, const cardgen::Script& script,
                              ImportedChartTrip& out)
{
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                           {QStringLiteral("品川100あ1")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, REC_Update) "
                                          "VALUES ('STANDARD', 3.25, '2021-03-05 10:00:00')")));
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    out.Card = cardgen::WriteCardFolder(script, server.workFolder());
    const QStringList last =
        ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
    ASSERT_EQ(last.value(0), QStringLiteral("I")) << last.join(QLatin1Char('|')).toStdString()
                                                  << server.log().toStdString();
    TripRecords& t = out.Trip;
    t.General.ID = RegisteredTripId(last);
    ASSERT_GT(t.General.ID, 0);
    TripLoadSettings settings;
    QString error;
    ASSERT_TRUE(LoadOpData(db, settings, t.General, t.OpDataPages, t.TripEvents, t.TenkoRecords, &error))
        << error.toStdString();
    FillDistanceTotal(t.OpDataPages);
    ChartMenuStates menus;
    DayPageCaptions page;
    TripHeaderCaptions header;
    ASSERT_TRUE(LoadDayPage(t, true, menus, 0, page, header));
}

// The page (1-based) and sample index of a moment of the trip.
inline std::pair<qsizetype, qsizetype> PageSampleOf(const TripRecords& t, const QDateTime& at)
{
    for (qsizetype p = 1; p <= Ubound(t.OpDataPages); ++p) {
        const OpDataPage& pg = t.OpDataPages[size_t(p)];
        if (at >= pg.PageStart && at <= pg.PageEnd)
            return {p, WallSecondsBetween(pg.PageStart, at) + 1};
    }
    return {0, 0};
}
