/*
 * Checks how coded events become one state value per second, and how a baseline is drawn from a
 * raw G series. The strip tests fill a StripRun with events, coverage or an event file end, then
 * call run(), and only after that read states by wall time through at(). The baseline tests need
 * no pages: they hand 1-based arrays straight to CalcGBaseline and compare with worked values or a
 * slow term-by-term reference.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Index 0 is a placeholder in pages, per-second arrays and events, so real entries start at 1 and
// a run without events still passes a list of one element.
struct StripRun {
    ReadRequest request;
    SamplePages pages;
    EventItems events{1};

    StripRun(const QDateTime& start, const QDateTime& end)
        : request(MakeRequest(QString(), 0, start, end))
    {
        pages.resize(size_t(request.Ops[0].DayCount) + 1);
        // A record every second: a test that wants a hole clears Recorded.
        for (int p = 1; p <= request.Ops[0].DayCount; ++p) {
            AllocateOpData(request, 0, pages[size_t(p)], p);
            std::fill(pages[size_t(p)].Coverage.begin() + 1, pages[size_t(p)].Coverage.end(), uint8_t(1));
        }
    }
    void event(const QDateTime& t, int code)
    {
        EventItem e;
        e.Date = t;
        e.EventNo = code;
        events.push_back(e);
    }
    // Strip value at a wall time.
    int at(int kind, const QDateTime& t)
    {
        // Both page ends are inclusive and the first second sits at index 1: on a page starting
        // 08:00:00, 10:00:00 reads index 7201. A time on no page gives -1, which matches no
        // expected state.
        for (size_t p = 1; p < pages.size(); ++p)
            if (pages[p].RecStart <= t && t <= pages[p].RecEnd)
                return (*pages[p].strip(kind))[size_t(pages[p].RecStart.secsTo(t) + 1)];
        return -1;
    }
    void run() { SetOpDataMemory(request, pages, events); }
};
} // namespace

TEST(StateStrips, RestAcrossPagesAndRepeatedStarts)
{
    StripRun s(WallTime(2019, 4, 1, 8), WallTime(2019, 4, 2, 12));
    s.event(WallTime(2019, 4, 1, 10), 7);
    s.event(WallTime(2019, 4, 1, 10, 30), 8);
    // This rest crosses midnight, so the state must carry into the first second of page 2 with no
    // event there to set it.
    s.event(WallTime(2019, 4, 1, 20), 7);
    s.event(WallTime(2019, 4, 1, 21), 7);   // changes nothing
    s.event(WallTime(2019, 4, 2, 3), 8);
    s.event(WallTime(2019, 4, 2, 5), 26);   // PTO on, never off
    s.run();
    struct Case {
        QDateTime t;
        int rest, pto;
    };
    const Case cases[] = {
        {WallTime(2019, 4, 1, 9, 59, 59), 0, 0}, {WallTime(2019, 4, 1, 10), 1, 0},
        {WallTime(2019, 4, 1, 10, 29, 59), 1, 0}, {WallTime(2019, 4, 1, 10, 30), 0, 0},
        {WallTime(2019, 4, 1, 20), 1, 0}, {WallTime(2019, 4, 1, 23, 59, 59), 1, 0},
        {WallTime(2019, 4, 2), 1, 0}, {WallTime(2019, 4, 2, 2, 59, 59), 1, 0},
        {WallTime(2019, 4, 2, 3), 0, 0}, {WallTime(2019, 4, 2, 4, 59, 59), 0, 0},
        {WallTime(2019, 4, 2, 5), 0, 1}, {WallTime(2019, 4, 2, 12), 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.at(8, c.t), c.rest) << c.t.toString().toStdString();
        EXPECT_EQ(s.at(27, c.t), c.pto) << c.t.toString().toStdString();
    }
    // Events but no load event: fully loaded everywhere. Other strips stay 0.
    EXPECT_EQ(s.at(19, WallTime(2019, 4, 1, 8)), 4);
    EXPECT_EQ(s.at(19, WallTime(2019, 4, 2, 12)), 4);
    EXPECT_EQ(s.at(25, WallTime(2019, 4, 2, 12)), 0);
}

TEST(StateStrips, LoadDefaultsAndEventsAtThePageEnds)
{
    const QDateTime start = WallTime(2019, 4, 1, 8), end = WallTime(2019, 4, 1, 18);
    {
        StripRun s(start, end);
        s.event(WallTime(2019, 4, 1, 9), 19);   // load 0 % changes nothing from the start state
        s.event(end, 24);                       // at the trip's last second
        s.run();
        EXPECT_EQ(s.at(19, start), 4);
        EXPECT_EQ(s.at(25, end.addSecs(-1)), 0);
        EXPECT_EQ(s.at(25, end), 1);
    }
    {
        StripRun s(start, end);
        s.run();
        EXPECT_EQ(s.at(19, start), 0) << "no events at all: the strip stays 0";
    }
    {
        StripRun s(start, end);
        s.event(WallTime(2019, 4, 1, 9), 22);
        s.event(WallTime(2019, 4, 1, 10), 24);
        // Past the strip's last element, so it must neither write there nor clear the expressway
        // state at 18:00:00.
        s.event(end.addSecs(1), 25);   // one second after the last page, same day
        s.run();
        // Code 22 leaves the seconds ahead of it at 0, unlike code 19 above, which leaves 4 from
        // the start.
        EXPECT_EQ(s.at(19, WallTime(2019, 4, 1, 8, 59, 59)), 0);
        EXPECT_EQ(s.at(19, WallTime(2019, 4, 1, 9)), 3);
        EXPECT_EQ(s.at(25, WallTime(2019, 4, 1, 10)), 1);
        EXPECT_EQ(s.at(25, end), 1);
    }
}

TEST(StateStrips, StatesFollowTheEventFileAlone)
{
    // Records stop at 12:00 and resume at 14:00 (the recorder off, or a hole in the speeds): the
    // states run through by their own events. The event file was cut after its 16:00 line: its
    // states end there.
    const QDateTime start = WallTime(2019, 4, 1, 8), end = WallTime(2019, 4, 1, 20);
    for (const uint8_t without : {cover::RecorderOff, cover::Unknown}) {
        SCOPED_TRACE(int(without));
        StripRun s(start, end);
        SamplePage& pg = s.pages[1];
        for (int i = 1; i <= pg.seconds(); ++i) {
            const QDateTime t = start.addSecs(i - 1);
            pg.Coverage[size_t(i)] = t < WallTime(2019, 4, 1, 12) || t >= WallTime(2019, 4, 1, 14) ? cover::Recorded : without;
        }
        s.event(WallTime(2019, 4, 1, 11), 24);   // expressway on before the stretch ...
        s.event(WallTime(2019, 4, 1, 13), 25);   // ... off inside it
        // Appended after the 13:00 event though dated 11:00: the list is in time order only within
        // each strip's own codes.
        s.event(WallTime(2019, 4, 1, 11), 7);    // a rest running through it
        s.event(WallTime(2019, 4, 1, 15), 8);
        s.event(WallTime(2019, 4, 1, 16), 26);   // PTO on in the file's last line
        // The end is inclusive: PTO still reads 1 at 16:00 and is 0 at 16:01 with no off event.
        s.request.EventFileEnd = WallTime(2019, 4, 1, 16);
        s.run();
        struct Case {
            int h, m;
            int expressway, rest, pto;
        } const cases[] = {
            {11, 59, 1, 1, 0}, {12, 0, 1, 1, 0}, {12, 59, 1, 1, 0}, {13, 0, 0, 1, 0}, {14, 0, 0, 1, 0},
            {15, 0, 0, 0, 0},  {16, 0, 0, 0, 1}, {16, 1, 0, 0, 0},  {19, 0, 0, 0, 0},
        };
        for (const Case& c : cases) {
            const QDateTime t = WallTime(2019, 4, 1, c.h, c.m);
            EXPECT_EQ(s.at(25, t), c.expressway) << c.h << ":" << c.m;
            EXPECT_EQ(s.at(8, t), c.rest) << c.h << ":" << c.m;
            EXPECT_EQ(s.at(27, t), c.pto) << c.h << ":" << c.m;
        }
    }
}

TEST(GBaseline, StepOutlierAndVerticalHold)
{
    const int n = 200;
    std::vector<int16_t> raw(n + 1, 600);
    std::vector<uint8_t> speed(n + 1, 10);
    raw[0] = 0;
    for (int i = 101; i <= n; ++i)
        raw[size_t(i)] = 620;
    std::vector<float> b(n + 1);
    CalcGBaseline(raw, b, speed, 0);
    EXPECT_FLOAT_EQ(b[30], 600);
    // Samples 101 to 110 are 20 off the baseline but have a steady sample among the ten before
    // them, so they count as the previous baseline value. Sample 111 has none and counts as 620,
    // which first shows in b[112]: (29 * 600 + 620) / 30 = 600.667.
    EXPECT_FLOAT_EQ(b[111], 600);
    EXPECT_NEAR(b[112], 600.667, 0.001);
    EXPECT_FLOAT_EQ(b[120], 608.5);
    EXPECT_FLOAT_EQ(b[131], 619.5);
    EXPECT_FLOAT_EQ(b[140], 620);

    std::vector<int16_t> spike(n + 1, 600);
    spike[0] = 0;
    spike[60] = 620;
    CalcGBaseline(spike, b, speed, 1);
    for (int i = 1; i <= n; ++i)
        ASSERT_FLOAT_EQ(b[size_t(i)], 600) << i;

    // At speed 0 the last value is held, at speed 5 the raw one is taken: 695 reads 690, 700 and
    // 705 pass, 710 reads 705. The first sample is taken even at speed 0.
    const std::vector<int16_t> z{0, 690, 695, 700, 705, 710};
    const std::vector<uint8_t> zs{0, 0, 0, 5, 5, 0};
    std::vector<float> zb(6);
    CalcGBaseline(z, zb, zs, 2);
    EXPECT_EQ(zb, (std::vector<float>{0, 690, 690, 700, 705, 705}));
}

TEST(GBaseline, RunningWindowMatchesTheThirtyTermSum)
{
    // The rule written out term by term, on a series with steps, short spikes and noise.
    auto reference = [](const std::vector<int16_t>& r, std::vector<float>& b) {
        const int n = int(r.size()) - 1;
        b.assign(r.size(), 0);
        for (int i = 1; i <= n; ++i) {
            if (i <= 30) {
                b[size_t(i)] = 600;
                continue;
            }
            double sum = 0;
            for (int j = 1; j <= 30; ++j) {
                const int idx = i - j;
                double c = r[size_t(idx)];
                // Index 0 holds 0 in both arrays and so passes as steady: an outlier at samples 1
                // to 10 always finds a neighbour.
                if (std::fabs(b[size_t(idx)] - float(r[size_t(idx)])) > 5)
                    for (int k = 1; k <= 10 && idx - k >= 0; ++k)
                        if (std::fabs(float(r[size_t(idx - k)]) - b[size_t(idx - k)]) <= 5) {
                            // The replacement is the newest baseline value, not the one at idx, so
                            // one outlier can add a different amount to each window; a running sum
                            // can't add it once and subtract the same amount later.
                            c = b[size_t(i - 1)];
                            break;
                        }
                sum += c;
            }
            b[size_t(i)] = float(sum / 30);
        }
    };
    std::vector<int16_t> raw(5001);
    uint32_t rngState = 12345;
    auto rnd = [&rngState](int m) {
        rngState = rngState * 1103515245u + 12345u;
        return int((rngState >> 16) % uint32_t(m));
    };
    int level = 600;
    for (size_t i = 1; i < raw.size(); ++i) {
        if (rnd(400) == 0)
            level = 560 + rnd(80);
        // Noise is -3 to 3; about one sample in fifty gets a further -39 to 40, so spikes fall on
        // both sides of the limit of 5.
        raw[i] = int16_t(level + rnd(7) - 3 + (rnd(50) == 0 ? 40 - rnd(80) : 0));
    }
    std::vector<float> expected, actual(raw.size());
    reference(raw, expected);
    // The comparison is exact: the running window must round as the double sum narrowed once to
    // float does.
    CalcGBaseline(raw, actual, std::vector<uint8_t>(raw.size(), 1), 0);
    for (size_t i = 1; i < raw.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << i;
}
