// A generated multi-day card read by the import server's readers and completed by CalcData; each
// day page's figures are compared with values worked out here from the generator's own record of
// what it wrote.
#include "fixtures/CardGenerator.h"
#include "server/calc/CalcData.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Several calendar days without recorder-off gaps: idling of several lengths, hard accelerations
// and brakings, a maximum speed on the expressway and one on ordinary roads.
cardgen::Script ThreeDayScript() {
    cardgen::Script s;
    s.DataKind = 0;
    s.Start = cardgen::Wall(2024, 3, 4, 21, 30, 0);
    s.StartDistance = 65300;   // the counter wraps on the first evening; figures keep its origin
    while (s.totalSeconds() < 2 * 86400 + 5 * 3600) {
        s.stop(420);                 // credited idling (more than 5 minutes)
        s.drive(5, 0, 60, 0);        // 15 km/h per second: sudden acceleration
        s.event(24);
        s.drive(1800, 60, 92, 0);
        s.drive(1800, 92, 92, 450);
        s.event(25);
        s.drive(4, 92, 40, 900);     // hard braking
        s.drive(900, 40, 74, 900);
        s.event(65);                 // one of the recorder's own events
        s.drive(20, 74, 0, 900);
        s.stop(200);                 // too short to count
        s.drive(600, 0, 50, 1800);
        s.drive(30, 50, 0, 1800);
        s.stop(3000);
    }
    s.stop(120);   // the card ends while idling
    return s;
}

struct PageFigures {
    double distanceKm = 0;
    int drvTime = 0;
    int idling = 0;   // credited idling seconds whose closing second lies on the page
};

struct Expected {
    std::map<QDate, PageFigures> pages;
    int maxSpeed = 0;
    int idlingTotal = 0;
    int acc = 0;
    int dec = 0;
    double distanceKm = 0;
};

Expected Derive(const cardgen::Written& w) {
    Expected e;
    const auto& x = w.Samples;
    int64_t wrap = 0, prev = -1;
    std::map<QDate, int64_t> lastCount;
    for (size_t i = 0; i < x.size(); ++i) {
        int64_t c = x[i].Distance + wrap;
        if (c < prev) c += 65536, wrap += 65536;
        prev = c;
        lastCount[x[i].Time.date()] = c;
        e.maxSpeed = std::max(e.maxSpeed, x[i].Speed);
        if (x[i].Speed > 0) e.pages[x[i].Time.date()].drvTime++;
        // Sudden changes against the speed two seconds earlier (defaults 15, 30, 2).
        if (i >= 2 && x[i].Speed >= 15 && x[i - 2].Speed >= 15) {
            const int d = x[i].Speed - x[i - 2].Speed;
            if (d >= 30) e.acc++;
            if (d <= -30) e.dec++;
        }
    }
    int64_t before = 0;
    for (auto& [date, count] : lastCount) {
        e.pages[date].distanceKm = (count - before) / 10.0;
        before = count;
    }
    e.distanceKm = prev / 10.0;
    // Idling: runs of standing seconds with the engine on. A run closed by a moving second counts
    // its length, one still open at the end one less; only runs longer than 5 minutes count.
    size_t i = 0;
    while (i < x.size()) {
        if (!(x[i].Speed == 0 && x[i].Revolution > 0)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < x.size() && x[j].Speed == 0 && x[j].Revolution > 0) ++j;
        const bool open = j == x.size();
        const int counted = int(j - i) - (open ? 1 : 0);
        if (counted > 300) {
            e.idlingTotal += counted;
            const QDate closing = x[open ? j - 1 : j].Time.date();
            e.pages[closing].idling += counted;   // split below when it straddles midnight
            if (x[i].Time.date() != closing) {
                // The closing page keeps its own seconds, the page before the rest.
                int onClosing = 0;
                for (size_t k = i + 1; k <= (open ? j - 1 : j); ++k) onClosing += x[k].Time.date() == closing;
                e.pages[closing].idling -= counted - onClosing;
                e.pages[closing.addDays(-1)].idling += counted - onClosing;
            }
        }
        i = j;
    }
    for (const auto& ev : w.Events) {
        if (ev.Code == 65) e.acc++;
        if (ev.Code == 66) e.dec++;
    }
    return e;
}

}  // namespace

TEST(CalcDataEndToEnd, GeneratedCardAgreesWithItsScript) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const cardgen::Written w = cardgen::WriteCardFolder(ThreeDayScript(), dir.path());
    ASSERT_GE(w.Pages, 3);

    ServerConfig config;
    ServerTrip trip;
    ReadRequest& r = trip.Request;
    r.Folder = dir.path();
    r.DataKind = 0;
    QString message;
    int noData = 0;
    CheckOrvane(r);
    ASSERT_TRUE(ReadHeader(r, message)) << message.toStdString();
    ASSERT_TRUE(ReadEventData(r, config, trip.Events, trip.Calls, trip.Collections, trip.Disposals, trip.Warnings,
                              message))
        << message.toStdString();
    ASSERT_TRUE(ReadOpData(r, config, trip.Pages, trip.Events, trip.Warnings, message, noData)) << message.toStdString();
    ASSERT_TRUE(CalcData(config, r, trip.Pages, trip.Events, message)) << message.toStdString();

    const Expected e = Derive(w);
    ASSERT_GT(e.idlingTotal, 0);
    ASSERT_GT(e.acc, 0);
    ASSERT_GT(e.dec, 0);
    ASSERT_EQ(r.Ops.size(), 1u);
    const OperationDay& op = r.Ops[0];
    // The distance counts from the trip's first record, whatever the card's counter showed then.
    const double origin = w.Samples.front().Distance / 10.0;
    EXPECT_NEAR(op.Distance, e.distanceKm - origin, 0.05);
    EXPECT_EQ(op.MaxSpeed, e.maxSpeed);
    EXPECT_EQ(op.IdlingTime, e.idlingTotal);
    EXPECT_EQ(op.Acceleration, e.acc);
    EXPECT_EQ(op.Deceleration, e.dec);
    ASSERT_EQ(op.LastPage - op.FirstPage + 1, w.Pages);
    for (int p = op.FirstPage; p <= op.LastPage; ++p) {
        const SamplePage& pg = trip.Pages[size_t(p)];
        const PageFigures& f = e.pages.at(pg.RecStart.date());
        SCOPED_TRACE(pg.RecStart.toString(Qt::ISODate).toStdString());
        EXPECT_NEAR(pg.PageDistance, f.distanceKm - (p == op.FirstPage ? origin : 0), 0.05);
        EXPECT_EQ(pg.DrvTime, f.drvTime);
        EXPECT_EQ(pg.IdlingTime, f.idling);
    }
    // The maximum speed has its event, on the expressway where the script reached it.
    int maxEvents = 0;
    for (size_t i = 1; i < trip.Events.size(); ++i)
        if (trip.Events[i].EventNo == 74) {
            ++maxEvents;
            EXPECT_EQ(trip.Events[i].OperationID, e.maxSpeed);
        }
    EXPECT_EQ(maxEvents, 1);
}
