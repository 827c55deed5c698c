// Two-day cards (recorder kinds 0 and 1; the kind 1 card with two drivers) registered by the real
// import server, read back as daily report rows, events and one sample set per driver holding
// both day pages with the generator's speeds and one heading per second.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "fixtures/CardGenerator.h"
#include "reports/daily/ReportGrading.h"
#include "reports/daily/ReportSamples.h"
#include "reports/daily/ReportTrip.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

// The parameter is the recorder kind passed to DemoScript. The value 1 also brings in driver 202,
// so the expected row count goes from 2 to 3 and the checks on the second driver's row and set run
// only then.
class DailyReportImported : public ::testing::TestWithParam<int> {};

TEST_P(DailyReportImported, TwoDayCardGivesOneSetWithBothPages)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    // The truck and both drivers are stored before the import because the rows read back are
    // checked for this registration number and for driver IDs 201 and 202.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                           {QStringLiteral("品川100あ1")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (201, ?, 0)"), {QStringLiteral("運転 太郎")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (202, ?, 0)"), {QStringLiteral("運転 次郎")}));
    const bool twoDrivers = GetParam() == 1;

    ImportServer server(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    cardgen::Script script = cardgen::DemoScript(GetParam(), 2);
    if (twoDrivers)
        script.Driver2 = 202;
    const cardgen::Written w = cardgen::WriteCardFolder(script, server.workFolder());
    const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
    ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString() << server.log().toStdString();
    const qint32 id = done.value(1).toInt();
    ASSERT_GT(id, 0);

    ScopedDialogService dialogs;
    std::vector<ReportTrip> rows;
    ASSERT_TRUE(ReadReportTrips(db, {id}, rows, {})) << dialogs->messages().join(u'|').toStdString();
    // rows[0] is a placeholder, so one driver gives 2 elements and two give 3; events and sets are
    // read from index 1 in the same way.
    ASSERT_EQ(rows.size(), twoDrivers ? 3u : 2u);
    EXPECT_EQ(rows[1].ID, id);
    if (twoDrivers) {
        EXPECT_EQ(rows[2].ID, id);
        EXPECT_EQ(rows[2].Driver.DriverID, 202);
    }
    EXPECT_EQ(rows[1].Driver.DriverID, 201);
    EXPECT_EQ(rows[1].RegNumber, QStringLiteral("品川100あ1"));
    EXPECT_EQ(rows[1].StartTime, w.Start);

    std::vector<ReportEvent> events;
    ReadReportEvents(db, {id}, rows, events, false);
    ASSERT_GT(events.size(), 1u);
    EXPECT_EQ(rows[1].EventCount, int(events.size()) - 1);
    for (size_t k = 1; k < events.size(); ++k) {
        EXPECT_NE(events[k].EventNo, 40);
        EXPECT_NE(events[k].EventNo, 41);
        EXPECT_NE(events[k].EventNo, 107);
        EXPECT_NE(events[k].EventNo, 108);
    }

    std::vector<ReportSampleSet> sets;
    ASSERT_TRUE(ReadReportSamples(db, {id}, rows, sets, {})) << dialogs->messages().join(u'|').toStdString();
    // Sets run parallel to rows: index k is the same trip and driver in both.
    ASSERT_EQ(sets.size(), rows.size());
    if (twoDrivers) {
        // The same pages under each driver; events only on the lower driver's row.
        EXPECT_EQ(sets[2].DriverID, 202);
        EXPECT_EQ(sets[2].Speed, sets[1].Speed);
        EXPECT_EQ(rows[2].EventCount, 0);
    }
    const ReportSampleSet& s = sets[1];
    EXPECT_EQ(s.GeneralID, id);
    EXPECT_EQ(s.DriverID, 201);
    ASSERT_EQ(w.Pages, 2);
    EXPECT_LT(s.RecStart.date(), s.RecEnd.date());   // both day pages
    ASSERT_EQ(s.Direction.size(), s.Speed.size());  // one heading per second
    int compared = 0;
    for (const cardgen::Sample& sample : w.Samples) {
        // Speed[1] belongs to the second RecStart, hence the + 1: a sample 90 s later is at index
        // 91. One before RecStart gives less than 1 and is stopped before the cast to size_t could
        // wrap it.
        const qint64 i = s.RecStart.secsTo(sample.Time) + 1;
        ASSERT_GE(i, 1);
        ASSERT_LT(size_t(i), s.Speed.size());
        EXPECT_EQ(int(s.Speed[size_t(i)]), sample.Speed) << sample.Time.toString(Qt::ISODate).toStdString();
        // Leaves at the first wrong speed so that a shift by one second does not report every
        // later sample; the count after the loop then fails as well.
        if (int(s.Speed[size_t(i)]) != sample.Speed)
            break;
        ++compared;
    }
    EXPECT_EQ(compared, int(w.Samples.size()));

    // Every second of a moving stretch has a fix (kind 90 stores no headings at all).
    for (size_t j = 2; j < s.Direction.size(); ++j) {
        // Stopped seconds are passed over. A heading of 10000, the mark of a sample without a fix,
        // would break the upper limit.
        if (s.Speed[j] != 0) {
            ASSERT_LT(s.Direction[j], 3600) << j;
            ASSERT_GE(s.Direction[j], 0) << j;
        }
    }

    CalcGrade(rows, 0, {});
    EXPECT_FALSE(rows[1].Scores[SlotTotal].Grade.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DailyReportImported, ::testing::Values(0, 1));

} // namespace
