// Column decoding of both stored layouts, the G baselines, the derived mileage and the running
// distance count, on pages built in memory.
#include "trip/DayPages.h"
#include "trip/DistanceTotal.h"
#include "trip/EventStrips.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

GeneralData Header(int kind, int lockFlag)
{
    GeneralData h;
    h.flgOrvane = kind;
    h.LockFlag = lockFlag;
    return h;
}

QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

TEST(DayPagesDecode, OlderLayoutWordsBytesAndLongs)
{
    const GeneralData older = Header(0, 3);
    struct WordCase {
        std::initializer_list<int> bytes;
        qint16 expected;
    };
    // Two's complement, as the recorder wrote them.
    const WordCase words[] = {
        {{0x7F, 0xFF}, 32767}, {{0x80, 0x00}, -32768}, {{0xFF, 0xFF}, -1}, {{0x00, 0x01}, 1}, {{0x01, 0x00}, 256},
    };
    for (const auto& c : words) {
        std::vector<qint16> target(2);
        ConvertWordSamples(older, target, Bytes(c.bytes), false);
        EXPECT_EQ(target[1], c.expected);
        EXPECT_EQ(target[0], 0);
    }

    std::vector<qint16> temps(4);
    ConvertWordSamples(older, temps, Bytes({0xFF, 0x00, 0x28}), true);
    EXPECT_EQ(temps, (std::vector<qint16>{0, 255, 0, 40}));

    // A long beginning with 0x80 or more decodes in full; the elements after it too.
    std::vector<qint32> longs(4);
    ConvertLongSamples(older, longs,
                       Bytes({0x00, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(longs, (std::vector<qint32>{0, 256, INT32_MIN, -2}));
}

TEST(DayPagesDecode, NewerLayoutCopiesWholeLittleEndianElements)
{
    const GeneralData newer = Header(1, 5);
    const QByteArray seven = Bytes({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x33});
    std::vector<qint16> direction(4);
    ConvertWordSamples(newer, direction, seven, false);
    EXPECT_EQ(direction, (std::vector<qint16>{0, 1, -1, -32768}));
    std::vector<qint32> latitude(3);
    ConvertLongSamples(newer, latitude, Bytes({0x00, 0x01, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(latitude, (std::vector<qint32>{0, 256, -2}));
}

// Builds the pages of one row.
OpDataPage BuildOnePage(GeneralData header, const OpDataRow& row)
{
    OpDataPageArray pages;
    EXPECT_TRUE(BuildDayPages(header, {row}, pages, EventDataArray(1), 0));
    return pages.size() == 2 ? pages[1] : OpDataPage();
}

TEST(DayPagesDecode, PageArraysFollowTheRowsColumns)
{
    OpDataRow row;
    row.Speed = Bytes({1, 2});
    row.Direction = Bytes({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x33});
    const OpDataPage page = BuildOnePage(Header(1, 5), row);
    EXPECT_EQ(Ubound(page.Direction), 3);   // the odd byte is ignored
    EXPECT_EQ(Ubound(page.RestStrip), 2);
    EXPECT_EQ(Ubound(page.IdealSpeed), 2);
    EXPECT_EQ(Ubound(page.GBaseX), 0);
}

// With no load event kept, the load strip follows whether the trip had events from the card at
// all (tolls, roll calls: a card whose event file lost its log-on keeps none in the list): then
// loaded (4) as the import counted it, else empty; verification data carries no load.
TEST(DayPagesLoad, NoLoadEventKeptFollowsWhetherTheTripHadCardEvents)
{
    OpDataRow row;
    row.Speed = Bytes({1, 2, 3});
    struct Case {
        int kind;
        bool tripHasEvents;
        quint8 load;
    };
    const Case cases[] = {{1, true, 4}, {0, true, 4}, {1, false, 0}, {90, true, 0}, {100, true, 0}};
    for (const auto& c : cases) {
        GeneralData header = Header(c.kind, 5);
        OpDataPageArray pages;
        ASSERT_TRUE(BuildDayPages(header, {row}, pages, EventDataArray(1), 0, c.tripHasEvents));
        EXPECT_EQ(pages[1].LoadRateStrip, (std::vector<quint8>{0, c.load, c.load, c.load}))
            << "kind " << c.kind << " events " << c.tripHasEvents;
    }
}

TEST(DayPagesDecode, TemperatureWidthFollowsKindAndLayout)
{
    OpDataRow row;
    row.Speed = Bytes({1, 2});
    row.Temp1 = QByteArray(8, '\0');
    struct Case {
        int kind, lockFlag;
        qsizetype upper;
    };
    const Case cases[] = {{0, 3, 8}, {0, 5, 4}, {1, 3, 4}, {1, 5, 4}};
    for (const auto& c : cases) {
        const OpDataPage page = BuildOnePage(Header(c.kind, c.lockFlag), row);
        EXPECT_EQ(Ubound(page.Temp1), c.upper) << c.kind << "/" << c.lockFlag;
    }
}

TEST(DayPagesGBaseline, FirstThirtyAreFixedThenTheWindowAverages)
{
    // 31 samples: 1..30 are 600; 31 averages samples 1..30 (within 5 of 600, or replaced by 600).
    std::vector<qint16> axis(32, 603);
    axis[0] = 0;
    axis[7] = 700;   // a spike right after near samples is replaced by the previous baseline
    std::vector<float> base(32);
    std::vector<quint8> speed(32, 10);
    CalcGBaseline(axis, base, speed, 0);
    for (int k = 1; k <= 30; ++k)
        ASSERT_FLOAT_EQ(base[size_t(k)], 600.0f);
    EXPECT_FLOAT_EQ(base[31], (29 * 603.0f + 600.0f) / 30.0f);
}

TEST(DayPagesGBaseline, LastingShiftIsFollowedAfterTenSamples)
{
    const int n = 120;
    std::vector<qint16> axis(size_t(n) + 1, 600);
    for (int k = 50; k <= n; ++k)
        axis[size_t(k)] = 660;
    std::vector<float> base(size_t(n) + 1);
    std::vector<quint8> speed(size_t(n) + 1, 10);
    CalcGBaseline(axis, base, speed, 1);
    EXPECT_FLOAT_EQ(base[50], 600.0f);
    // Samples 50..59 still have a near sample within the ten before them: replaced.
    EXPECT_FLOAT_EQ(base[60], 600.0f);
    // From sample 60 on the shifted samples count; 30 of them give the new level.
    EXPECT_NEAR(base[61], 602.0f, 1e-3);
    EXPECT_NEAR(base[n], 660.0f, 1e-3);
}

TEST(DayPagesGBaseline, ZAxisHoldsItsValueWhileStanding)
{
    std::vector<qint16> axis{0, 510, 520, 530, 540};
    std::vector<quint8> speed{0, 0, 0, 12, 0};
    std::vector<float> base(5);
    CalcGBaseline(axis, base, speed, 2);
    EXPECT_EQ(base, (std::vector<float>{0, 510, 510, 530, 530}));

    // A stored page's columns may differ in length: Z stops where the speeds end, X and Y do
    // not need them.
    std::vector<float> shortZ(5);
    CalcGBaseline(axis, shortZ, std::vector<quint8>{0, 0, 20}, 2);
    EXPECT_EQ(shortZ, (std::vector<float>{0, 510, 520, 0, 0}));
    std::vector<float> x(5);
    CalcGBaseline(axis, x, std::vector<quint8>(1), 0);
    EXPECT_EQ(x, (std::vector<float>{0, 600, 600, 600, 600}));
}

OpDataPage FuelPage(int samples, int distEvery, double distStep, double fuelStep, int distStart = 0)
{
    OpDataPage p;
    p.AccFlow.assign(size_t(samples) + 1, 0);
    for (int t = 1; t <= samples; ++t)
        p.AccFlow[size_t(t)] = qint32(t * fuelStep);
    const int nd = (samples - 1) / distEvery + 1;
    p.Distance.assign(size_t(nd) + 1, 0);
    for (int e = 1; e <= nd; ++e)
        p.Distance[size_t(e)] = qint16(quint16((distStart + qint64((e - 1) * distEvery * distStep)) & 0xffff));
    return p;
}

TEST(DayPagesMileage, DerivedOverSixtySamplesAcrossPages)
{
    // Orvane data: one distance per 10 seconds, 0.5 units a second, 10 fuel units a second.
    GeneralData h = Header(1, 5);
    h.Distance = 100;
    h.AccFlow = 10;
    OpDataPageArray pages(3);
    pages[1] = FuelPage(100, 10, 0.5, 10);
    pages[2] = FuelPage(100, 10, 0.5, 10, 50);
    pages[2].AccFlow.assign(101, 0);
    for (int t = 1; t <= 100; ++t)
        pages[2].AccFlow[size_t(t)] = 1000 + t * 10;
    DeriveMileage(h, pages);
    ASSERT_EQ(Ubound(pages[1].Mileage), 100);
    // Sample 1 covers samples 1..60: fuel 0.59, distance index 1 -> 6: 25 units.
    EXPECT_EQ(pages[1].Mileage[1], 42);   // 25 / 0.59
    // Sample 160 of the trip (page 2, sample 1) reaches across into page 2's own values.
    EXPECT_EQ(pages[2].Mileage[1], 42);
    // The last 59 samples of the trip stay 0.
    EXPECT_NE(pages[2].Mileage[41], 0);
    EXPECT_EQ(pages[2].Mileage[42], 0);
    EXPECT_EQ(pages[2].Mileage[100], 0);
}

TEST(DayPagesMileage, PerSecondCounterAcrossItsWrap)
{
    // Card data in the newer layout keeps one distance a second; the counter wraps inside the
    // window and must still give the distance driven.
    GeneralData h = Header(0, 5);
    h.Distance = 10;
    h.AccFlow = 1;
    OpDataPageArray pages(2);
    pages[1] = FuelPage(80, 1, 1.0, 10, 65520);
    DeriveMileage(h, pages);
    // 59 units over 0.59 fuel, at every sample whose window is complete.
    for (int j = 1; j <= 21; ++j)
        ASSERT_EQ(pages[1].Mileage[size_t(j)], 100) << j;
    EXPECT_EQ(pages[1].Mileage[22], 0);
}

TEST(DayPagesMileage, StoredMileageOrTooFewSamplesOrNoTotals)
{
    GeneralData h = Header(1, 5);
    h.Distance = 10;
    h.AccFlow = 1;
    OpDataPageArray stored(2);
    stored[1] = FuelPage(100, 10, 1.0, 10);
    stored[1].Mileage = {0, 77, 78};
    DeriveMileage(h, stored);
    EXPECT_EQ(stored[1].Mileage, (std::vector<qint16>{0, 77, 78}));

    OpDataPageArray few(2);
    few[1] = FuelPage(10, 10, 1.0, 10);
    DeriveMileage(h, few);
    EXPECT_EQ(few[1].Mileage, std::vector<qint16>(11, 0));

    GeneralData noFuel = h;
    noFuel.AccFlow = 0;
    OpDataPageArray untouched(2);
    untouched[1] = FuelPage(100, 10, 1.0, 10);
    DeriveMileage(noFuel, untouched);
    EXPECT_EQ(Ubound(untouched[1].Mileage), 0);
}

TEST(DistanceTotalFill, UnwrapsAcrossElementsAndPages)
{
    OpDataPageArray pages(3);
    pages[1].Distance = {0, -2, -1};    // 65534, 65535
    pages[2].Distance = {0, 0, 1, 5};   // wraps to 65536 on
    FillDistanceTotal(pages);
    EXPECT_EQ(pages[1].DistanceTotal, (std::vector<qint32>{0, 65534, 65535}));
    EXPECT_EQ(pages[2].DistanceTotal, (std::vector<qint32>{0, 65536, 65537, 65541}));
}

// A loaded trip's arrays are filled again by the next load after the trip is cleared: nothing of
// the longer, fuller first trip may show through in the second.
TEST(DayPagesReuse, ClearedTripLeavesNothingInTheNext)
{
    GeneralData header = Header(1, 5);
    header.Distance = 10;
    header.AccFlow = 10;
    auto row = [](int samples, char fill, bool full) {
        OpDataRow r;
        r.RecDate = QDateTime(QDate(2026, 4, 6), QTime(0, 0));
        r.RecStart = QDateTime(DayZero().date(), QTime(0, 0));
        r.RecEnd = QDateTime(DayZero().date(), QTime(0, 0).addSecs(samples - 1));
        r.Speed = QByteArray(samples, fill);
        r.Revolution = QByteArray(samples, fill);
        r.Distance = QByteArray(2 * ((samples + 9) / 10), fill);
        r.AccFlow = QByteArray(4 * samples, fill);
        r.Direction = QByteArray(2 * samples, fill);
        if (full) {
            r.Latitude = QByteArray(4 * samples, fill);
            r.Longitude = QByteArray(4 * samples, fill);
            r.Temp1 = QByteArray(2 * samples, fill);
            r.Temp3 = QByteArray(2 * samples, fill);
            r.GSenX = QByteArray(2 * samples, fill);
            r.GSenY = QByteArray(2 * samples, fill);
            r.GSenZ = QByteArray(2 * samples, fill);
            r.Mileage = QByteArray(2 * samples, fill);
        }
        return r;
    };
    const EventDataArray events(1);
    TripRecords trip;
    GeneralData first = header;
    ASSERT_TRUE(BuildDayPages(first, {row(300, 0x55, true), row(300, 0x66, true)}, trip.OpDataPages, events, 0));
    ClearOpData(trip);

    const std::vector<OpDataRow> second = {row(120, 0x11, false)};
    GeneralData reused = header;
    ASSERT_TRUE(BuildDayPages(reused, second, trip.OpDataPages, events, 0));
    GeneralData freshHeader = header;
    OpDataPageArray fresh;
    ASSERT_TRUE(BuildDayPages(freshHeader, second, fresh, events, 0));

    ASSERT_EQ(Ubound(trip.OpDataPages), 1);
    const OpDataPage& a = trip.OpDataPages[1];
    const OpDataPage& b = fresh[1];
    EXPECT_EQ(a.PageEnd, b.PageEnd);
    EXPECT_EQ(a.IdealSpeed, b.IdealSpeed);
    EXPECT_EQ(a.Speed, b.Speed);
    EXPECT_EQ(a.Revolution, b.Revolution);
    EXPECT_EQ(a.Distance, b.Distance);
    EXPECT_EQ(a.DistanceTotal, b.DistanceTotal);
    EXPECT_EQ(a.AccFlow, b.AccFlow);
    EXPECT_EQ(a.Latitude, b.Latitude);
    EXPECT_EQ(a.Longitude, b.Longitude);
    EXPECT_EQ(a.Direction, b.Direction);
    EXPECT_EQ(a.Temp1, b.Temp1);
    EXPECT_EQ(a.Temp3, b.Temp3);
    EXPECT_EQ(a.GSenX, b.GSenX);
    EXPECT_EQ(a.GSenZ, b.GSenZ);
    EXPECT_EQ(a.Mileage, b.Mileage);
    EXPECT_EQ(a.GBaseX, b.GBaseX);
    EXPECT_EQ(a.GBaseZ, b.GBaseZ);
    for (int kind : kStripKinds)
        EXPECT_EQ(*StripOf(a, kind), *StripOf(b, kind)) << kind;
    EXPECT_EQ(Ubound(a.GSenX), 0);
    EXPECT_EQ(Ubound(a.Speed), 120);
}

} // namespace
