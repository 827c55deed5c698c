// The driver totals row of the batch daily report, from tables of report rows.
#include "reports/daily/ReportDriverTotals.h"

#include "reports/daily/ReportRunState.h"

#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

// Checks how report rows are folded into a totals row held in row 0 of the same vector. A test
// builds rows, calls BuildDriverTotal to pick the driver's rows and add them up, then reads row 0
// and DriverTripCount. FinishDriverTotal has to come after it, since it turns the sums into wave
// indices and means. Which rows count also depends on the vehicle in the shared TheReportRun
// state, which the fixture sets and restores around each test.
QDateTime At(int day, int hour, int minute = 0) { return QDateTime(QDate(2026, 3, day), QTime(hour, minute)); }

ReportTrip Row(qint32 id, qint32 driver, qint32 truck = 1)
{
    ReportTrip r;
    r.ID = id;
    r.Driver.DriverID = driver;
    r.Driver.DriverName = QStringLiteral("乗務員%1").arg(driver);
    r.TruckID = truck;
    r.StartTime = At(1, 8);
    r.EndTime = At(1, 9);
    // An index of -1 keeps a band's loss out of the total, so a test must set the index as well as
    // RawEnergyLoss for that loss to count.
    r.WaveIndex.fill(-1);
    return r;
}

// Row 0 empty, then the rows.
std::vector<ReportTrip> Rows(std::vector<ReportTrip> rows)
{
    // The totals are written into this leading row, so the trips start at index 1. The vector is
    // taken by value, which leaves the caller's rows free for reuse.
    rows.insert(rows.begin(), ReportTrip{});
    return rows;
}

class DriverTotals : public ::testing::Test {
protected:
    // The rows of a driver count on the entry's vehicle only.
    void SetUp() override
    {
        // The whole state is copied, so a test may change any of its fields, as WhichRowsCount
        // does with the vehicle.
        saved_ = TheReportRun();
        // Matches the default truck of Row; with another number here, rows built without a truck
        // would not be counted.
        TheReportRun().ReportTruckID = 1;
    }
    void TearDown() override { TheReportRun() = saved_; }
    ReportRunState saved_;
};

TEST_F(DriverTotals, DatesSpanAndSeconds)
{
    ReportTrip a = Row(1, 5), b = Row(2, 5), c = Row(3, 5);
    a.StartTime = At(1, 10);
    a.EndTime = At(1, 12);
    b.StartTime = At(1, 23);
    b.EndTime = At(2, 1);
    c.StartTime = At(2, 8);
    c.EndTime = At(2, 9);
    std::vector<ReportTrip> two = Rows({a, b});
    BuildDriverTotal(two, 5);
    EXPECT_EQ(two[0].TotalDays, 2);
    EXPECT_EQ(two[0].StartTime, At(1, 10));
    EXPECT_EQ(two[0].EndTime, At(2, 1));
    // Each trip lasts two hours, 7200 seconds, and counts one second more because both its first
    // and last second are included.
    EXPECT_EQ(two[0].TotalSeconds, 7201 + 7201);
    EXPECT_EQ(DriverTripCount(), 2);

    // The earliest start now comes last and the latest end sits in the middle, so the span has to
    // be the minimum and maximum over the rows, not the first and last row's times.
    std::vector<ReportTrip> three = Rows({b, c, a});
    BuildDriverTotal(three, 5);
    EXPECT_EQ(three[0].TotalDays, 2);
    EXPECT_EQ(three[0].StartTime, At(1, 10));
    EXPECT_EQ(three[0].EndTime, At(2, 9));
    EXPECT_EQ(three[0].ID, 1);   // the last counted row's header
    EXPECT_EQ(DriverTripCount(), 3);
}

TEST_F(DriverTotals, DistancesAndWaveIndices)
{
    // Only a has an index for band 1, so that band's loss is 1.5 alone. Bands 0 and 2 count in
    // both rows: 6 + 10 = 16 and 2 + 8 = 10.
    ReportTrip a = Row(1, 5), b = Row(2, 5);
    a.Dist0 = 2, a.Dist20 = 3, a.Dist40 = 1;
    b.Dist0 = 1, b.Dist20 = 0, b.Dist40 = 4;
    a.RawEnergyLoss = {6, 1.5, 2, 0, 0, 4};
    b.RawEnergyLoss = {10, 0, 8, 0, 0, 1};
    a.WaveIndex = {2, 0.5, 2, -1, -1, 2};
    b.WaveIndex = {2, -1, 2, -1, -1, 1};
    b.Distance = 99;   // a row's own distance is not used
    std::vector<ReportTrip> rows = Rows({a, b});
    BuildDriverTotal(rows, 5);
    // A reference, so the same name shows the sums before finishing and the indices after it.
    const ReportTrip& t = rows[0];
    EXPECT_DOUBLE_EQ(t.Dist0, 3);
    EXPECT_DOUBLE_EQ(t.Dist20, 3);
    EXPECT_DOUBLE_EQ(t.Dist40, 5);
    // The total's distance is rebuilt from the bands, 3 + 3 + 5.
    EXPECT_FLOAT_EQ(t.Distance, 11);
    EXPECT_DOUBLE_EQ(t.WaveIndex[0], 16);   // summed losses until finished
    FinishDriverTotal(rows, 5);
    EXPECT_DOUBLE_EQ(t.WaveIndex[0], 2);      // 16 / (11 - 3)
    EXPECT_DOUBLE_EQ(t.WaveIndex[1], 0.5);    // 1.5 / 3
    EXPECT_DOUBLE_EQ(t.WaveIndex[2], 2);      // 10 / 5
    EXPECT_DOUBLE_EQ(t.WaveIndex[3], -1);     // no row gave band 60 distance
    EXPECT_DOUBLE_EQ(t.WaveIndex[4], -1);
    EXPECT_DOUBLE_EQ(t.WaveIndex[5], 5.0 / 3);

    // A row whose band index is -1 adds nothing to that band's loss.
    ReportTrip c = Row(3, 5);
    c.Dist40 = 2;
    c.RawEnergyLoss = {0, 0, 50, 0, 0, 0};
    c.WaveIndex = {-1, -1, -1, -1, -1, -1};
    std::vector<ReportTrip> one = Rows({c});
    BuildDriverTotal(one, 5);
    FinishDriverTotal(one, 5);
    // The loss of 50 is left out but the 2 of distance stays, giving 0 / 2 = 0. The result is -1
    // only where the band has no distance.
    EXPECT_DOUBLE_EQ(one[0].WaveIndex[2], 0);
    EXPECT_DOUBLE_EQ(one[0].WaveIndex[0], 0);
}

TEST_F(DriverTotals, MeansMaximaAndSums)
{
    struct Case {
        std::vector<qint16> acc;
        qint16 mean;
    };
    // Halves go to the even number: 7 / 2 = 3.5 gives 4, while 5 / 2 = 2.5 gives 2.
    for (const Case& k : {Case{{3, 4}, 4}, Case{{2, 3}, 2}, Case{{5}, 5}}) {
        std::vector<ReportTrip> rows(1);
        for (qint16 v : k.acc) {
            ReportTrip r = Row(1, 5);
            r.Acceleration = v;
            r.Deceleration = v;
            rows.push_back(r);
        }
        BuildDriverTotal(rows, 5);
        FinishDriverTotal(rows, 5);
        EXPECT_EQ(rows[0].Acceleration, k.mean) << k.acc.size();
        EXPECT_EQ(rows[0].Deceleration, k.mean);
    }

    struct Loss {
        std::vector<double> values;
        double total;
    };
    // Losses and top speed take the largest value, not the sum: -1, 5 and 3 give 5, and a speed of
    // 50. The times and distributions below are summed over the three rows, which all count
    // although they share ID 1.
    for (const Loss& k : {Loss{{-1, 5, 3}, 5}, Loss{{-1, 0, -3}, 0}}) {
        std::vector<ReportTrip> rows(1);
        for (double v : k.values) {
            ReportTrip r = Row(1, 5);
            r.EnergyLossHigh = v;
            r.EnergyLossLow = v;
            r.MaxSpeed = static_cast<qint32>(v * 10);
            r.DrvTime = 100;
            r.Idling = 0.5f;
            r.WorkTimes.DriveTime = 60;
            // Rows supply the raw distribution and the total receives it in SpeedDistLo: 3 rows of
            // 2 make 6.
            r.RawSpeedDistLo[10] = 2;
            r.RawSpeedDistHi[14] = 1;
            rows.push_back(r);
        }
        BuildDriverTotal(rows, 5);
        EXPECT_DOUBLE_EQ(rows[0].EnergyLossHigh, k.total);
        EXPECT_DOUBLE_EQ(rows[0].EnergyLossLow, k.total);
        EXPECT_EQ(rows[0].MaxSpeed, std::max(0, static_cast<qint32>(k.total * 10)));
        EXPECT_EQ(rows[0].DrvTime, 300);
        EXPECT_FLOAT_EQ(rows[0].Idling, 1.5f);
        EXPECT_EQ(rows[0].WorkTimes.DriveTime, 180);
        EXPECT_FLOAT_EQ(rows[0].SpeedDistLo[10], 6);
        EXPECT_FLOAT_EQ(rows[0].SpeedDistHi[14], 3);
    }
}

TEST_F(DriverTotals, WhichRowsCount)
{
    TheReportRun().ReportTruckID = 7;
    // For driver 5 on vehicle 7 only a and d count: b has another driver, c another vehicle.
    ReportTrip a = Row(1, 5, 7), b = Row(2, 6, 7), c = Row(3, 5, 8), d = Row(4, 5, 7);
    a.TripCriterion.WaveValue0 = 11;
    a.TripCriterion.SpdLo[3] = 0.25f;
    a.TripCriterion.IdlCut = 1;
    a.TripCriterion.Mil100 = 100;
    d.TripCriterion.WaveValue0 = 22;
    for (ReportTrip* r : {&a, &b, &c, &d})
        r->Acceleration = 2;

    // The driver on the entry's vehicle; the first counted row's criterion.
    std::vector<ReportTrip> rows = Rows({a, b, c, d});
    BuildDriverTotal(rows, 5);
    EXPECT_EQ(DriverTripCount(), 2);
    EXPECT_EQ(rows[0].ID, 4);
    EXPECT_EQ(rows[0].Acceleration, 4);
    EXPECT_FLOAT_EQ(rows[0].TripCriterion.WaveValue0, 11);
    EXPECT_FLOAT_EQ(rows[0].TripCriterion.SpdLo[3], 0.25f);
    EXPECT_EQ(rows[0].TripCriterion.IdlCut, 1);
    // Mil100 is not taken over with the rest of the criterion, though the first counted row holds
    // 100.
    EXPECT_FLOAT_EQ(rows[0].TripCriterion.Mil100, 0);

    // Driver 0 takes every row, whatever its driver and vehicle.
    std::vector<ReportTrip> all = Rows({a, b, c, d});
    BuildDriverTotal(all, 0);
    EXPECT_EQ(DriverTripCount(), 4);
    EXPECT_EQ(all[0].Acceleration, 8);

    // No row of the driver: row 0 stays empty and finishing changes nothing.
    std::vector<ReportTrip> none = Rows({a, b, c, d});
    BuildDriverTotal(none, 9);
    FinishDriverTotal(none, 9);
    EXPECT_EQ(DriverTripCount(), 0);
    EXPECT_EQ(none[0].TotalDays, 0);
    EXPECT_EQ(none[0].ID, 0);
    EXPECT_FALSE(none[0].StartTime.isValid());
    // Row 0 keeps the zeros of an empty ReportTrip; with no rows counted, finishing neither
    // divides nor writes -1.
    EXPECT_EQ(none[0].WaveIndex, (std::array<double, 6>{}));

    // A 16-bit sum past its range ends the summing where it got to.
    a.Acceleration = 32000;
    // 32000 + 1000 = 33000 exceeds the qint16 limit of 32767. The sum stays at 32000, d is not
    // counted, and the day total is still unset when the summing stops.
    d.Acceleration = 1000;
    std::vector<ReportTrip> over = Rows({a, d});
    BuildDriverTotal(over, 5);
    EXPECT_EQ(over[0].Acceleration, 32000);
    EXPECT_EQ(over[0].TotalDays, 0);
    EXPECT_EQ(DriverTripCount(), 1);
}

} // namespace
