// A generated card imported by the real import server is listed with the figures the import
// wrote to its General row.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"
#include "triplist/TripListColumns.h"
#include "triplist/TripListQuery.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Runs the whole path from card to list: it inserts a truck, a driver and a criterion, starts the
// import server, writes a generated card folder and sends an import request for it. It then loads
// the trip list for the card's week and compares the one row with the General row read by a
// separate query. The master rows must be in place before the import.
TEST(TripListImported, CardImportedByTheServerIsListedWithItsFigures)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                           {QStringLiteral("品川100あ1")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
    // The criterion's ID equals the H_RES_01 text of the truck above, so the two have to change
    // together.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, REC_Update) "
                                          "VALUES ('STANDARD', 3.25, '2021-03-05 10:00:00')")));

    ImportServer server(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(0, 2), server.workFolder());
    const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
    // value(0) is empty when the reply is too short, so a missing answer fails here with the
    // server log instead of reading past the end.
    ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString() << server.log().toStdString();
    const qint32 id = done.value(1).toInt();
    // toInt gives 0 for text that is not a number, so this also catches an unreadable ID.
    ASSERT_GT(id, 0);

    TripListOptions o;   // classic model, memory-card data only
    TripRows rows;
    // The week is derived from the start the generator reports, so the period follows the card
    // whatever its date.
    const TripListResult r = LoadTripRows(db, o, BuildTripListSql(o, {WeekPeriod(w.Start.date().addDays(1)), {}, {}}), rows);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    ASSERT_EQ(TripRowCount(rows), 1);
    // Rows count from 1: with a row count of 1, the only trip sits at index 1.
    const TripListRow& row = rows[1];

    // The columns are read by position below: 7 to 10 are the losses, 11 to 14 the band distances,
    // 15 is Dist0. A change in this list shifts those indexes.
    DbReader g = db.query(QStringLiteral("SELECT StartTime,EndTime,Distance,AccFlow,Mileage,Idling,InputDate,"
                                         "EnergyLoss20,EnergyLoss40,EnergyLoss60,EnergyLoss80,"
                                         "Dist20,Dist40,Dist60,Dist80,Dist0 FROM General WHERE ID=?"),
                          {id});
    ASSERT_TRUE(g.ok() && g.next());
    EXPECT_EQ(row.ID, id);
    EXPECT_EQ(row.TruckNo, 7);
    EXPECT_EQ(row.DriverID, 201);
    EXPECT_EQ(row.Name, QStringLiteral("運転 太郎"));
    EXPECT_EQ(row.StartTime, NzDate(g.value(0)));
    EXPECT_EQ(row.EndTime, NzDate(g.value(1)));
    EXPECT_GT(row.Distance, 100.0f) << "a two-day drive";
    EXPECT_FLOAT_EQ(row.Distance, NzSingle(g.value(2)));
    EXPECT_FLOAT_EQ(row.AccFlow, NzSingle(g.value(3)));
    EXPECT_FLOAT_EQ(row.Mileage, NzSingle(g.value(4)));
    EXPECT_FLOAT_EQ(row.Idling, NzSingle(g.value(5)));
    EXPECT_EQ(row.InputDate, NzDate(g.value(6)));
    float loss[4], dist[4];
    for (int b = 0; b < 4; ++b) {
        loss[b] = NzSingle(g.value(7 + b));
        dist[b] = NzSingle(g.value(11 + b));
    }
    float wave = 0, distSum = 0;
    // The index and the distance sum are worked out afresh from the stored bands, then compared
    // with what the list loaded.
    ComputeWaveIndex(NzSingle(g.value(2)), loss, dist, NzSingle(g.value(15)), wave, distSum);
    EXPECT_GE(wave, 0.0f) << "the import computed the band figures";
    EXPECT_FLOAT_EQ(row.WaveIndex, wave);
    EXPECT_FLOAT_EQ(row.DistSum, distSum);
    // Cell 6 is the distance as text with one decimal, under the classic options used here.
    EXPECT_EQ(TripCellText(row, 6, o), FormatFixed(NzSingle(g.value(2)), 1));
}

} // namespace
