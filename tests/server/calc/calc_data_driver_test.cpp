#include "CalcTestTrip.h"

#include "server/readers/ReaderSupport.h"

#include <gtest/gtest.h>

namespace {

// Two operation days of card data, one page each: 08:00..08:59:59 on May 1st and on May 2nd.
struct TwoDays {
    ReadRequest request;
    SamplePages pages{3};
    EventItems events{1};
    ServerConfig config;

    TwoDays() {
        request.DataKind = 0;
        request.Drivers[0].DriverID = 11;
        request.Ops.resize(2);
        for (int d = 0; d < 2; ++d) {
            OperationDay& op = request.Ops[size_t(d)];
            op.StartTime = WallTime(2024, 5, 1 + d, 8);
            op.EndTime = WallTime(2024, 5, 1 + d, 8, 59, 59);
            op.FirstPage = op.LastPage = d + 1;
            AllocateOpData(request, d, pages[size_t(d + 1)], 1);
            SamplePage& pg = pages[size_t(d + 1)];
            for (int i = 1; i <= 3600; ++i) {
                const bool moving = i > 600 && i <= 3000;
                pg.Coverage[size_t(i)] = 1;
                pg.Speed[size_t(i)] = moving ? 50 : 0;
                pg.Revolution[size_t(i)] = moving ? 100 : 45;   // idling before and after
                pg.Distance[size_t(i)] = int16_t(moving ? (i - 600) * 50 / 3600 * 10 : (i > 3000 ? 333 : 0));
            }
        }
    }
};

}  // namespace

TEST(CalcData, RunsEveryStepForEveryDay) {
    TwoDays t;
    QString message = QStringLiteral("untouched");
    int stopChecks = 0;
    CalcEnvironment env;
    env.TemporaryStops = [&](ReadRequest&, int, SamplePages&, EventItems&) { return ++stopChecks > 0; };
    t.config.UseTemporarilyStop = true;
    ASSERT_TRUE(CalcData(t.config, t.request, t.pages, t.events, message, env));
    EXPECT_EQ(message, QStringLiteral("untouched"));
    EXPECT_EQ(stopChecks, 2);
    for (int d = 0; d < 2; ++d) {
        const OperationDay& op = t.request.Ops[size_t(d)];
        SCOPED_TRACE(d);
        EXPECT_EQ(op.DrvTime, 2400);
        EXPECT_EQ(op.MaxSpeed, 50);
        EXPECT_EQ(op.IdlingTime, 599 + 600);      // the morning span counts from its second second
        EXPECT_GT(op.AccumRevo, 0);
        EXPECT_GT(op.Dist40, 0);
        // Driving start and end become working time of the day (step 9 sees step 1's events).
        EXPECT_EQ(op.DriverTimes[0].DriveTime, 2400);
        EXPECT_FLOAT_EQ(t.pages[size_t(d + 1)].PageDistance, 33.3f);
    }
}

TEST(CalcData, FailureStopsAtTheFailingStep) {
    TwoDays t;
    t.pages[2].ExpresswayStrip[700] = 2;   // a strip value the maximum-speed events cannot index
    std::vector<QString> log;
    SetReaderLogSink([&](int32_t, const QString& line) { log.push_back(line); });
    QString message;
    EXPECT_FALSE(CalcData(t.config, t.request, t.pages, t.events, message));
    SetReaderLogSink({});
    EXPECT_EQ(message, QStringLiteral("更新処理エラー"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("CalcIdling:9:"))) << log[0].toStdString();
    // Day 1 complete; day 2 has its wave and speed figures only.
    EXPECT_EQ(t.request.Ops[0].IdlingTime, 1199);
    EXPECT_EQ(t.request.Ops[0].DriverTimes[0].DriveTime, 2400);
    EXPECT_EQ(t.request.Ops[1].DrvTime, 2400);
    EXPECT_EQ(t.request.Ops[1].IdlingTime, 0);
    EXPECT_EQ(t.request.Ops[1].AccumRevo, 0);
    EXPECT_EQ(t.pages[2].PageDistance, 0.0f);
}

TEST(CalcData, EmptyDayRunsAndAPageOutsideTheListFails) {
    TwoDays t;
    t.request.Ops[0].LastPage = 0;   // an empty day still runs
    t.request.Ops.resize(1);
    std::vector<QString> log;
    SetReaderLogSink([&](int32_t, const QString& line) { log.push_back(line); });
    QString message;
    EXPECT_TRUE(CalcData(t.config, t.request, t.pages, t.events, message));
    t.request.Ops[0].LastPage = 9;   // beyond the page list: CalcData's own error
    EXPECT_FALSE(CalcData(t.config, t.request, t.pages, t.events, message));
    SetReaderLogSink({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("CalcData:9:")));
}
