// Trips the operator deleted are in no list report: each list's query runs on a period holding
// one live and one deleted trip (each with a driver, a button press and a refuelling record),
// and only the live trip comes back.
#include "reports/DriverTripList.h"
#include "reports/EventButtonCsv.h"
#include "reports/IdlingList.h"
#include "reports/lists/ButtonList.h"
#include "reports/lists/FuelList.h"

#include "core/DbConnection.h"
#include "support/TestDb.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the SQL of several list reports against a real PostgreSQL test database and checks which
// trips come back. SetUp opens the shared TheDb connection, stores two trips that differ in ID,
// vehicle and delete flag, and sets a period covering both. The test then gets each list's query
// from that condition, and column runs it and collects one field for comparison with the live
// trip's value.
class DeletedTripsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // Vehicles and drivers both refer to office 10, and the trips below refer to them, so
        // these rows go in first.
        exec("INSERT INTO Belongs (ID, Name) VALUES (10, '本社')");
        exec("INSERT INTO Trucks (ID, TruckNo, BelongID) VALUES (1, 1, 10), (2, 2, 10)");
        exec("INSERT INTO Drivers (ID, Name, BelongID) VALUES (1, '一郎', 10)");
        // Trip 201 is live on vehicle 1, trip 202 deleted on vehicle 2.
        for (const auto& [id, truck, deleted] : {std::tuple{201, 1, 0}, std::tuple{202, 2, 1}}) {
            // Only the trip itself carries the delete flag. Its driver, press and fuel rows are
            // stored without one, so a list has to test the flag in General to drop trip 202.
            exec("INSERT INTO General (ID, TruckID, StartTime, EndTime, Distance, Rec_DelFlag) VALUES (?,?,?,?,100,?)",
                 {id, truck, QDateTime(QDate(2026, 4, 10), QTime(8, 0)), QDateTime(QDate(2026, 4, 10), QTime(17, 0)),
                  deleted});
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, 1)", {id});
            exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, Date) VALUES (?, 51, 1, ?)",
                 {id, QDateTime(QDate(2026, 4, 10), QTime(9, 0))});
            exec("INSERT INTO SupplyFuel (GeneralID, MeterStart, MeterEnd, SupplyFuel) VALUES (?, 0, 100, 20)", {id});
        }
        // Both trips fall on 10 April, well inside these bounds, so the period cannot be what
        // removes the deleted one.
        condition_.FromDate = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
        condition_.ToDate = QDateTime(QDate(2026, 4, 30), QTime(23, 59, 59));
    }
    void TearDown() override { TheDb().close(); }
    // A failed ASSERT returns from this helper only; the test is marked failed, but the caller
    // carries on with its next statement.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    QSet<QString> column(const ListQuery& q, const QString& name)
    {
        // A set ignores row order and repeats, so a list may return several rows for one trip.
        QSet<QString> out;
        DbReader r = TheDb().query(q.Sql, q.Params);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        while (r.next())
            out.insert(r.value(name).toString());
        return out;
    }

    TestDb testDb_;
    BatchCondition condition_;
};

} // namespace

TEST_F(DeletedTripsTest, ListsLeaveTheDeletedTripOut)
{
    const struct {
        const char* list;
        // The common signature lets one loop run them all; lambdas adapt the builders that take a
        // flag or separate dates.
        std::function<ListQuery(const BatchCondition&)> query;
        // TruckNo identifies a trip as well as ID does here, because the live trip is on vehicle 1
        // and the deleted one on vehicle 2.
        const char* column;
        QString live;
    } lists[] = {
        {"trip list", mdlPrintJyomuList::GetTripListSql, "ID", QStringLiteral("201")},
        {"idling list", mdlPrintIdlingList::GetIdlingListSql, "ID", QStringLiteral("201")},
        {"button list", mdlPrintButtonList::GetButtonListSql, "ID", QStringLiteral("201")},
        {"fuel list by start", [](const BatchCondition& c) { return mdlPrintFuelList::GetFuelListSql(c, false); },
         "TruckNo", QStringLiteral("1")},
        {"fuel list by end", [](const BatchCondition& c) { return mdlPrintFuelList::GetFuelListSql(c, true); },
         "TruckNo", QStringLiteral("1")},
        {"button CSV",
         [](const BatchCondition& c) { return mdlOutputCSVEventButton::MakeEventButtonSql(c.FromDate, c.ToDate, {}); },
         "ID", QStringLiteral("201")},
    };
    for (const auto& l : lists)
        EXPECT_EQ(column(l.query(condition_), QString::fromLatin1(l.column)), QSet<QString>{l.live}) << l.list;
}
