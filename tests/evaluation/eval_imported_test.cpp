// A card registered by the real import server, read by the evaluation's readers and scored:
// the record carries the stored figures and the month total follows them.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "evaluation/EvalEngine.h"
#include "evaluation/EvalReaders.h"
#include "evaluation/EvalScoring.h"
#include "fixtures/CardGenerator.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Expected figures are not written in as constants: they are recomputed from the General row the
// import stored, so the test holds whatever values the generated card gives. The steps depend on
// each other: master rows first, then the import, the readers, the driver and month filters, and
// last the scoring.
TEST(EvalImported, CardRegisteredByTheServerIsReadAndScored)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    // H_RES_01 names the criterion inserted below; the snapshot name checked later must end with
    // that same text.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                           {QStringLiteral("品川100あ1")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (201, ?, 0)"), {QStringLiteral("運転 太郎")}));
    // These limits return as literals in the expected scores: 5 and 40 for the wave ratio, and 1 /
    // 100 = 0.01 and 20 / 100 = 0.2 for acceleration plus deceleration per distance. Change them
    // in both places.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, Mil100, WaveValue0, WaveValue100,"
                                          " AcDeValue0, AcDeValue100, AcDeDistValue0, AcDeDistValue100)"
                                          " VALUES ('STANDARD', 3, 5, 40, 5, 20, 1, 100, 100)")));

    ImportServer server(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    // The card has to lie in the server's own work folder, because the read request below passes
    // that same path.
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(0, 2), server.workFolder());
    const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
    // value() gives an empty string for a short reply, so a failed import ends here with the
    // server log instead of indexing past the list.
    ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString() << server.log().toStdString();
    const qint32 id = done.value(1).toInt();
    ASSERT_GT(id, 0);

    ScopedDialogService dialogs;
    EvaluationContext ctx;
    ctx.HasCriterionHistory = true;
    ctx.HasTmpAddColumns = true;
    ctx.HasMileage = true;
    ctx.WeightedTotalMode = true;
    ctx.EvalMonCalc = true;
    ctx.TensuHaibun01 = 50;
    ctx.TensuHaibun02 = 50;
    // The month of the trip's start, from the start of the month before.
    const QDate first(w.Start.date().year(), w.Start.date().month(), 1);
    // A trip starting on 15 March gives 1 February 00:00 to 31 March 23:59:59. Stepping to the
    // next month and back one day finds the last day whatever the month's length.
    QueryCondition cond{0, QDateTime(first.addMonths(-1), QTime(0, 0)),
                        QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59))};
    QVector<EvalTripRecord> trips;
    ASSERT_TRUE(P_ReadGeneral(db, GetGeneralSql(cond, true, ctx), ctx, trips)) << dialogs->messages().join('|').toStdString();
    // The imported trip sits at index 1, not 0, and the driver list below has the same shape. The
    // size is asserted first because indexing past the end is undefined.
    ASSERT_EQ(trips.size(), 2);
    const EvalTripRecord& t = trips[1];
    EXPECT_EQ(t.ID, id);
    EXPECT_EQ(t.DriverID, 201);
    // The name of the snapshot the import stored with the trip (it carries a date prefix).
    EXPECT_TRUE(t.TemplateName.endsWith(QStringLiteral("_STANDARD"))) << t.TemplateName.toStdString();

    // The column order matters: fields 3 to 6 are the band losses and 7 to 10 the band distances,
    // read by position below.
    DbReader g = db.query(QStringLiteral("SELECT Distance,Acceleration,Deceleration,EnergyLoss20,EnergyLoss40,"
                                         "EnergyLoss60,EnergyLoss80,Dist20,Dist40,Dist60,Dist80 FROM General WHERE ID=?"),
                          {id});
    ASSERT_TRUE(g.next());
    const float distance = NzSingle(g.value(0));
    const float acde = NzSingle(g.value(1)) + NzSingle(g.value(2));
    const WaveBands bands = CorrectWaveBands({NzSingle(g.value(3)), NzSingle(g.value(4)), NzSingle(g.value(5)), NzSingle(g.value(6))},
                                             {NzSingle(g.value(7)), NzSingle(g.value(8)), NzSingle(g.value(9)), NzSingle(g.value(10))});
    EXPECT_FLOAT_EQ(t.Distance, distance);
    EXPECT_FLOAT_EQ(t.AccDecSum, acde);
    EXPECT_FLOAT_EQ(t.EnergyLossSum, bands.EnergyLossSum);
    EXPECT_FLOAT_EQ(t.DistSum, bands.DistSum);
    // Fatal on purpose, since the expected wave score divides by this sum.
    ASSERT_GT(bands.DistSum, 0.0f) << "the import computed the band figures";

    QVector<EvalCriterion> criteria;
    ASSERT_TRUE(ReadCriterion(db, cond, true, ctx, criteria));
    QVector<EvalDriver> drivers;
    // The query reached back a month further; from here on only the trip's own month counts.
    const QDateTime monthFrom(first, QTime(0, 0));
    ASSERT_TRUE(P_GetDriverList(trips, drivers, monthFrom, cond.ToDate, true));
    ASSERT_EQ(drivers.size(), 2);
    EXPECT_EQ(drivers[1].TripCount, 1);
    QVector<EvalTripRecord> month;
    ASSERT_TRUE(FilterDriverTrips(drivers[1], trips, month, monthFrom, cond.ToDate, true));
    QVector<EvalAggregate> aggs;
    ASSERT_TRUE(CalcData(ctx, aggs, month, criteria, false, true, first, true)) << dialogs->messages().join('|').toStdString();

    // The 100-point limit is passed before the 0-point limit, here and in the next call.
    const float wave = CalcScoreRatio(bands.EnergyLossSum / bands.DistSum, 5, 40);
    const float acdeScore = CalcScoreRatio(acde / distance, 0.01f, 0.2f);
    // Both weights are the 50 set in the context, so scores of 80 and 60 would give 70.
    const float total = static_cast<float>((double(wave) * 50 + double(acdeScore) * 50) / 100);
    // Day slots count from zero: a start on the 1st uses slot 0, on the 15th slot 14.
    const int k = static_cast<int>(first.daysTo(w.Start.date()));
    EXPECT_TRUE(aggs[0].DayEvaluated[k]);
    EXPECT_FLOAT_EQ(aggs[0].DayTotal[k], total);
    // With a single trip in the month, the month total equals that day's total.
    EXPECT_FLOAT_EQ(aggs[0].item(EvalItem::Total).Score, total);
    EXPECT_FALSE(aggs[0].item(EvalItem::Total).GradeText.isEmpty());
}

} // namespace
