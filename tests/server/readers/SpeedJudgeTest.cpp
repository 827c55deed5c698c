#include "server/readers/SpeedJudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace speeds;

namespace {
// The damaged flags of speeds recorded one a second from second 100, as a string of 0 and 1.
std::string Judge(const std::vector<int>& v, std::optional<SpeedSample> before = std::nullopt, bool revolutions = false)
{
    std::vector<SpeedSample> records;
    for (size_t i = 0; i < v.size(); ++i)
        records.push_back({100 + int64_t(i), v[i]});
    std::string out;
    for (uint8_t d : revolutions ? JudgeRevolutions(records, before) : JudgeSpeeds(records, before))
        out += d ? '1' : '0';
    return out;
}
} // namespace

// A speed is judged by the records on both sides of it: a departure a vehicle cannot drive that
// comes back is damage of its records alone, at the start too; a level the records keep is the
// vehicle's, however it was reached; ramps a vehicle drives are sound.
TEST(SpeedJudge, ADepartureThatComesBackIsDamageOfItsRecordsAlone)
{
    const std::vector<int> steady(14, 60);
    struct Case {
        const char* what;
        std::vector<int> speeds;
        const char* damaged;
    } cases[] = {
        {"steady", steady, "00000000000000"},
        {"a spike of 250", {60, 60, 60, 250, 60, 60, 60}, "0001000"},
        {"a spike in steps under 40", {60, 60, 99, 138, 99, 60, 60}, "0011100"},
        {"a moving record reads 0", {60, 60, 0, 60, 60}, "00100"},
        {"a moving record reads 10", {60, 60, 10, 60, 60}, "00100"},
        {"63 reads 20", {63, 63, 20, 63, 63}, "00100"},
        {"the first record 250", {250, 0, 0, 0, 0}, "10000"},
        {"the first two records 250", {250, 250, 0, 0, 0, 0}, "110000"},
        {"the last record 250", {60, 60, 60, 250}, "0001"},
        {"no reading", {60, 255, 255, 60}, "0110"},
        {"a ramp up at 27 km/h a second", {0, 27, 55, 82, 110, 110}, "000000"},
        {"braking at 39 km/h a second", {117, 78, 39, 0, 0}, "00000"},
        // Neither side of the step is a departure that comes back: both are kept.
        {"a level held longer than a spike", {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 120, 120, 120, 120, 120, 120,
                                              120, 120, 120, 120, 120, 120},
         "000000000000000000000000"},
        {"a spike inside a ramp", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27, 55, 250, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110},
         "000000000000001000000000000"},
        {"two spikes", {60, 200, 60, 60, 60, 0, 60}, "0100010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Judge(c.speeds), c.damaged);
    }
    // The first record after a pause is judged by the records after it, not by the one before.
    EXPECT_EQ(Judge({250, 0, 0, 0}, SpeedSample{0, 0}), "1000");
    EXPECT_EQ(Judge({60, 60, 60}, SpeedSample{0, 0}), "000");
    // A second written twice is judged as one.
    EXPECT_EQ(JudgeSpeeds(std::vector<SpeedSample>{{1, 20}, {1, 30}, {2, 40}}, std::nullopt), (std::vector<uint8_t>{0, 0, 0}));
}

// Engine speeds (units of 14 rpm) are judged the same way against what an engine does in a
// second: a reading no engine reaches from its neighbours and leaves again costs its record; an
// engine started, switched off, let out of gear or climbing with the vehicle is sound.
TEST(SpeedJudge, AnEngineSpeedNoEngineReachesIsDamageOfItsRecord)
{
    struct Case {
        const char* what;
        std::vector<int> revs;
        const char* damaged;
    } cases[] = {
        {"idling", {50, 50, 50, 50}, "0000"},
        {"one 250 while idling", {50, 50, 250, 50, 50}, "00100"},
        {"the first two records 250, the engine off after", {250, 250, 0, 0, 0, 0}, "110000"},
        {"one 138 at the start of a drive", {57, 57, 138, 58, 60}, "00100"},
        {"a dip to 0 at 60 km/h", {142, 142, 0, 142, 142}, "00100"},
        {"no reading", {142, 255, 142}, "010"},
        {"started, switched off", {0, 0, 50, 50, 57, 0, 0}, "0000000"},
        {"a ramp with the speed", {57, 100, 143, 185, 228, 228}, "000000"},
        {"a clutch let out at 2,800 rpm", {200, 200, 60, 60, 60}, "00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Judge(c.revs, std::nullopt, true), c.damaged);
    }
}

// A level reached and left by steps no vehicle makes is judged by the distance counter the
// records hold, however long it is held: one the counter across it cannot have driven, beside
// one it can, is damage; one whose counter went on as its speeds drove is the vehicle's.
TEST(SpeedJudge, ALevelBetweenStepsNoVehicleMakesIsJudgedByTheCounter)
{
    // Speeds one a second from second 100; the counter (0.1 km) moves as `truth` drives.
    const auto judge = [](const std::vector<int>& speeds, const std::vector<int>& truth) {
        std::vector<SpeedSample> records;
        int64_t driven = 0;
        for (size_t i = 0; i < speeds.size(); ++i) {
            driven += truth[i];
            records.push_back({100 + int64_t(i), speeds[i], int((1000 + driven / 360) % 65536)});
        }
        std::string out;
        for (uint8_t d : JudgeSpeeds(records, std::nullopt))
            out += d ? '1' : '0';
        return out;
    };
    const auto run = [](int n, int v) { return std::vector<int>(size_t(n), v); };
    const auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::string sound(60, '0'), damaged(30, '1');
    // 30 records set to 138 while the vehicle stood, its counter standing.
    EXPECT_EQ(judge(join({run(60, 0), run(30, 138), run(60, 0)}), run(150, 0)), sound + damaged + sound);
    // 30 records set to 0 while it drove 80, its counter moving.
    EXPECT_EQ(judge(join({run(60, 80), run(30, 0), run(60, 80)}), run(150, 80)), sound + damaged + sound);
    // The vehicle did stop (its counter stood): the level is its own, the steps unexplained.
    EXPECT_EQ(judge(join({run(60, 80), run(30, 0), run(60, 80)}), join({run(60, 80), run(30, 0), run(60, 80)})),
              std::string(150, '0'));
    // A run at the records' first, or one the vehicle's own speeds continue on its other side,
    // is judged alone by the counter across it: 100 records set to 111 from the first while the
    // vehicle stood, then drove 48; 30 set to 138 after a ramp to 110 that then runs on at 60.
    EXPECT_EQ(judge(join({run(100, 111), run(60, 48)}), join({run(60, 0), run(100, 48)})), std::string(100, '1') + sound);
    std::vector<int> ramp;
    for (int v = 0; v <= 110; v += 10)
        ramp.push_back(v);
    EXPECT_EQ(judge(join({ramp, run(30, 138), run(60, 60)}), join({ramp, run(90, 60)})),
              std::string(ramp.size(), '0') + damaged + sound);
    // A counter only every ten seconds (a card whose counter is in its ten-second records) judges
    // such a run the same way; the records beside it, whose counters the run's seconds reach
    // into, are not judged by the run's speeds.
    std::vector<SpeedSample> sparse;
    int64_t driven = 0;
    for (int i = 0; i < 150; ++i) {
        driven += i >= 95 ? 48 : 0;
        sparse.push_back({100 + i, i < 95 ? (i < 65 ? 0 : 250) : 48, i % 10 == 0 ? int(1000 + driven / 360) : -1});
    }
    const std::vector<uint8_t> sparseJudged = JudgeSpeeds(sparse, std::nullopt);
    EXPECT_EQ(std::count(sparseJudged.begin(), sparseJudged.begin() + 65, 1), 0);
    EXPECT_EQ(std::count(sparseJudged.begin() + 65, sparseJudged.begin() + 95, 1), 30);
    EXPECT_EQ(std::count(sparseJudged.begin() + 95, sparseJudged.end(), 1), 0);
    // A run read 0 that the vehicle reached and left as it drives (30 km/h before and after)
    // under a counter that went on counting through it: its speeds are damage, where the counter
    // moved. A counter that stood over the run, or moved once (a spike left standing), is no
    // drive under it.
    {
        const std::string zeros = judge(join({run(60, 30), run(120, 0), run(60, 30)}), run(240, 30));
        EXPECT_EQ(zeros.substr(0, 60) + zeros.substr(180), std::string(120, '0'));
        EXPECT_GE(std::count(zeros.begin() + 60, zeros.begin() + 180, '1'), 100);
        std::vector<SpeedSample> once;
        for (int i = 0; i < 240; ++i)
            once.push_back({100 + i, i >= 60 && i < 180 ? 0 : 30, 1000 + (i >= 120 ? 40 : 0)});
        const std::vector<uint8_t> onceJudged = JudgeSpeeds(once, std::nullopt);
        EXPECT_EQ(std::count(onceJudged.begin() + 60, onceJudged.begin() + 180, 1), 0);
    }
    // A vehicle braking from 80 to a stop and standing, its counter every ten seconds: dated 21 s
    // late, the counters move over the first records it stood, catching up with the drive before
    // the stop; dated 41 s early, over the last records it stood before setting off again. The
    // standing records are its own. Counters that go on counting to the run's end under the same
    // braking are a drive the zeros hide.
    {
        std::vector<int> speedsRead = run(60, 80);
        for (int v = 71; v > 0; v -= 9)
            speedsRead.push_back(v);
        speedsRead.resize(200, 0);
        std::vector<int> settingOff = run(100, 0);
        for (int v = 9; v < 80; v += 9)
            settingOff.push_back(v);
        settingOff.resize(200, 80);
        const auto tenSecond = [](const std::vector<int>& read, int late, bool drivesOn) {
            std::vector<int64_t> odometer(read.size() + 1, 0);
            for (size_t i = 0; i < read.size(); ++i)
                odometer[i + 1] = odometer[i] + (drivesOn && i >= 68 ? 80 : read[i]);
            std::vector<SpeedSample> records;
            for (int i = 0; i < int(read.size()); ++i) {
                const int taken = i - late;
                const bool has = i % 10 == 1 && taken >= 0 && taken <= int(read.size());
                records.push_back({100 + i, read[size_t(i)], has ? int(1000 + odometer[size_t(taken)] / 360) : -1});
            }
            const std::vector<uint8_t> judged = JudgeSpeeds(records, std::nullopt);
            return std::count(judged.begin(), judged.end(), 1);
        };
        EXPECT_EQ(tenSecond(speedsRead, 21, false), 0);
        EXPECT_EQ(tenSecond(settingOff, -41, false), 0);
        EXPECT_GT(tenSecond(speedsRead, 0, true), 100);
    }
    // A counter stuck under a vehicle cruising at one speed is the counter's damage: the speeds
    // are the vehicle's, however long it stays stuck.
    {
        std::vector<SpeedSample> stuck;
        for (int i = 0; i < 200; ++i)
            stuck.push_back({100 + i, i < 100 ? 60 : 61, 1000 + (i >= 50 && i < 150 ? 49 : i) * 60 / 360});
        const std::vector<uint8_t> stuckJudged = JudgeSpeeds(stuck, std::nullopt);
        EXPECT_EQ(std::count(stuckJudged.begin(), stuckJudged.end(), 1), 0);
    }
    // A run read 10 from the first record while the vehicle accelerated to 80 under a counter
    // that counted on past it: damage, and the sound records after it that its 10 cannot reach
    // in a second (the vehicle braking from 57 to 48, then to a stop) are not lost to it.
    {
        std::vector<int> truth;
        for (int i = 0; i < 264; ++i)
            truth.push_back(i < 233 ? i * 80 / 232 : std::max(48, 80 - (i - 233) * 32 / 29));
        for (int v : {38, 29, 19, 10})
            truth.push_back(v);
        truth.resize(300, 0);
        std::vector<int> read = truth;
        std::fill(read.begin(), read.begin() + 254, 10);
        EXPECT_EQ(judge(read, truth), std::string(254, '1') + std::string(46, '0'));
    }
    // A card whose counter is in its ten-second records: a vehicle stands five minutes, drives
    // two at 40 km/h and stands again. Ten-second records dated a minute early or late put the
    // drive's counts under standing records beside it, and as long of the drive's other end
    // under a counter that stands: the counter is misdated, every speed kept. The same counter
    // on time over the minute before the drive read 0 is a run the vehicle drove: damage.
    {
        const auto tenSecond = [](const std::vector<int>& speeds, const std::vector<int>& truth, int early) {
            std::vector<int64_t> driven(truth.size() + 1, 0);
            for (size_t i = 0; i < truth.size(); ++i)
                driven[i + 1] = driven[i] + truth[i];
            std::vector<SpeedSample> records;
            for (int i = 0; i < int(speeds.size()); ++i) {
                const int named = std::clamp(i + early, 0, int(truth.size()));
                records.push_back({100 + i, speeds[size_t(i)], i % 10 == 0 ? int(1000 + driven[size_t(named)] / 360) : -1});
            }
            std::string out;
            for (uint8_t d : JudgeSpeeds(records, std::nullopt))
                out += d ? '1' : '0';
            return out;
        };
        const std::vector<int> up = {10, 20, 30}, down = {30, 20, 10};
        const std::vector<int> drive = join({run(300, 0), up, run(114, 40), down, run(300, 0)});
        EXPECT_EQ(tenSecond(drive, drive, 60), std::string(720, '0'));
        EXPECT_EQ(tenSecond(drive, drive, -60), std::string(720, '0'));
        const std::string zeroed = tenSecond(drive, join({run(240, 0), up, run(174, 40), down, run(300, 0)}), 0);
        EXPECT_EQ(zeroed.substr(0, 230) + zeroed.substr(300), std::string(650, '0'));
        EXPECT_GE(std::count(zeroed.begin() + 240, zeroed.begin() + 300, '1'), 40);
    }
    // A kind-0 card ends braking from 48 to a stop; past two seconds with the recorder off, nine
    // of its last twelve standing records read 138, the counter standing throughout. The line
    // that climbs from 48 to 138 over the braking seconds keeps more records than the braking
    // and the standing, but the counter stood under 138 and agrees with the braking: the run is
    // damage, the braking the vehicle's. The same nine records at 138 under a counter that
    // counts them are a drive, and the braking the damage.
    {
        const auto ending = [](bool counted) {
            std::vector<SpeedSample> records;
            int64_t t = 100, driven = 0;
            const auto add = [&](int speed, int truth) {
                driven += truth;
                records.push_back({t++, speed, int(1000 + driven / 360)});
            };
            for (int i = 0; i < 60; ++i)
                add(48, 48);
            for (int v : {38, 29, 19, 10, 0})
                add(v, v);
            t += 2;
            for (int i = 0; i < 9; ++i)
                add(138, counted ? 138 : 0);
            for (int i = 0; i < 3; ++i)
                add(0, 0);
            std::string out;
            for (uint8_t d : JudgeSpeeds(records, std::nullopt, true))
                out += d ? '1' : '0';
            return out;
        };
        EXPECT_EQ(ending(false), std::string(65, '0') + std::string(9, '1') + "000");
        EXPECT_EQ(ending(true).substr(0, 60) + ending(true).substr(65, 9), std::string(69, '0'));
    }
    // A card whose counter is in its ten-second records, a block of records dated half a minute
    // early: the timeline keeps its last 12, read 0 after the last sound record at 80 while the
    // counter counted on, then a pause as long as the block was moved, then the vehicle's own
    // standing under a counter that stood. No counter before the pause reaches the standing after
    // it, which is kept, however often the line is sought again without the records condemned.
    {
        std::vector<SpeedSample> records;
        const auto counter = [](int64_t t) { return int(1000 + std::min<int64_t>(t - 100, 90) * 80 / 360); };
        for (int64_t t = 100; t < 300; ++t)
            if (t < 172 || t > 200)
                records.push_back({t, t < 160 ? 80 : 0, t % 10 == 0 ? counter(t) : -1});
        const std::vector<uint8_t> judged = JudgeSpeeds(records, std::nullopt);
        const auto standing = std::find_if(records.begin(), records.end(), [](const SpeedSample& r) { return r.Time > 200; });
        EXPECT_EQ(std::count(judged.begin() + (standing - records.begin()), judged.end(), 1), 0);
    }
    // Without a counter in the records, a level held longer than a spike is kept.
    std::vector<SpeedSample> noCounter;
    for (int i = 0; i < 150; ++i)
        noCounter.push_back({100 + i, i >= 60 && i < 90 ? 138 : 0});
    const std::vector<uint8_t> kept = JudgeSpeeds(noCounter, std::nullopt);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 1), 0);
}

// A card whose counter is in its ten-second records: a run of one speed set over the records is
// judged by that counter where the speeds beside it tell what it should have counted. Set over a
// drive (entered and left by steps no vehicle makes), by the counter's rate beside it; begun
// after a pause at a speed no vehicle reaches from standing, by a counter that stood across the
// pause and under it. Runs the counter counts as the speeds beside them, and a stuck counter
// under a vehicle that sets off after a pause or drives through a hole, keep their speeds.
TEST(SpeedJudge, ARunTheCounterBesideItDoesNotCountIsDamage)
{
    // One record a second from second 100 (`gapAt`: `gap` seconds without records before that
    // record, driven at `gapSpeed`); the counter (0.1 km) every ten seconds, as `truth` drives
    // at `scale`, held from `stuckFrom` on.
    struct Card {
        std::vector<int> speeds, truth;
        size_t gapAt = SIZE_MAX;
        int64_t gap = 0;
        double scale = 1;
        size_t stuckFrom = SIZE_MAX;
        int gapSpeed = 0;
    };
    const auto judge = [](const Card& c) {
        std::vector<SpeedSample> records;
        double driven = 0;
        int held = -1;
        int64_t t = 100;
        for (size_t i = 0; i < c.speeds.size(); ++i, ++t) {
            if (i == c.gapAt) {
                t += c.gap;
                driven += double(c.gap * c.gapSpeed) * c.scale;
            }
            driven += c.truth[i] * c.scale;
            const int counter = int((1000 + int64_t(driven) / 360) % 65536);
            if (i == c.stuckFrom)
                held = counter;
            records.push_back({t, c.speeds[i], t % 10 != 0 ? -1 : i >= c.stuckFrom ? held : counter});
        }
        std::string out;
        for (uint8_t d : JudgeSpeeds(records, std::nullopt))
            out += d ? '1' : '0';
        return out;
    };
    const auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const auto run = [](int n, int v) { return std::vector<int>(size_t(n), v); };
    std::vector<int> climb;   // from 104 to 116 over 400 seconds
    for (int i = 0; i < 400; ++i)
        climb.push_back(104 + i * 12 / 400);
    std::vector<int> longClimb;   // from 60 to 120 over an hour
    for (int i = 0; i < 3600; ++i)
        longClimb.push_back(60 + i * 60 / 3600);
    // From 30 to 120 over 2,988 seconds, 20 at 120, braking to a stop, standing a minute.
    std::vector<int> slowClimb;
    for (int i = 0; i < 2988; ++i)
        slowClimb.push_back(30 + i * 90 / 2988);
    slowClimb.resize(2988 + 20, 120);
    for (int v = 111; v >= 0; v -= 9)
        slowClimb.push_back(v);
    slowClimb.resize(slowClimb.size() + 60, 0);
    // The same climb over 2,208 seconds, then a cruise at 120 for 800.
    std::vector<int> climbAndCruise = slowClimb;
    for (int i = 0; i < 2208; ++i)
        climbAndCruise[size_t(i)] = 30 + i * 90 / 2208;
    std::fill(climbAndCruise.begin() + 2208, climbAndCruise.begin() + 3008, 120);
    std::vector<int> setOff;   // from standing to 60 in six seconds
    for (int v = 10; v <= 60; v += 10)
        setOff.push_back(v);
    std::vector<int> braking;   // from 60 to standing
    for (int v = 50; v >= 0; v -= 10)
        braking.push_back(v);
    const auto setTo = [](std::vector<int> v, size_t from, size_t n, int value) {
        std::fill(v.begin() + long(from), v.begin() + long(from + n), value);
        return v;
    };
    std::vector<int> rollOn;   // from standing to 20 over 200 seconds, ten minutes at 20, a stop
    for (int i = 0; i < 200; ++i)
        rollOn.push_back(i / 10);
    rollOn = join({rollOn, run(600, 20), {10, 0}, run(60, 0)});
    const std::vector<int> setOffTo110 = join({run(100, 0), {20, 40, 60, 80, 100, 110}, run(60, 110), {80, 50, 20, 0}, run(20, 0)});
    const std::vector<int> setOffTo80 = join({run(100, 0), {16, 32, 48, 64, 80}, run(60, 80), {60, 40, 20, 0}, run(20, 0)});
    const std::vector<int> afterPause = join({run(60, 60), braking, run(30, 0), setOff, run(60, 60), braking, run(20, 0)});
    const size_t pauseAt = 60 + braking.size() + 30;
    const std::vector<int> throughHole = join({run(40, 0), setOff, run(154, 60)});
    struct Case {
        const char* what;
        Card card;
        size_t from, count;   // the records judged damaged, none else
    } cases[] = {
        // 100 records read 152 where the vehicle climbs from 108 to 111: the counter beside them
        // counts the speeds there, under them 110 km/h, within a quarter of 152.
        {"100 records read 152 over a drive at 110", {setTo(climb, 150, 100, 152), climb}, 150, 100},
        // Over an hour's drive from 60 to 120, at 90: a counter dated aside follows so long a
        // drive within what the run adds, which tells no misdated counter from damaged speeds.
        {"100 records read 138 in an hour's drive", {setTo(longClimb, 1802, 100, 138), longClimb}, 1802, 100},
        // At 98, left by a fall a vehicle makes: the counter's rate is the one after the run.
        {"100 records read 138 in an hour's drive, left as a vehicle brakes", {setTo(longClimb, 2282, 100, 138), longClimb},
         2282, 100},
        // 810 records read 138 as the vehicle climbs from 95 to 120, entered by a rise no vehicle
        // makes and left by a fall one does: the 20 s after them count too few to tell, the long
        // drive before the run's first step (beyond the 20 records at 95 next to it) counts its
        // speeds at the rate the run's are not.
        {"810 records read 138 over a slow climb, left as a vehicle brakes", {setTo(slowClimb, 2178, 810, 138), slowClimb},
         2178, 810},
        // 400 records read 80 before a cruise at 120, left by a rise no vehicle makes: they are
        // damage, and the cruise, which the counter counts at the climb's rate, is kept.
        {"400 records read 80 before a cruise", {setTo(climbAndCruise, 1808, 400, 80), climbAndCruise}, 1808, 400},
        // The vehicle did drive 152 there: the steps into and out of it are damage elsewhere.
        {"a drive at 152 the counter counts", {setTo(climb, 150, 100, 152), setTo(climb, 150, 100, 152)}, 0, 0},
        // 300 records read 14 where the vehicle climbs on from 18 to 20 and cruises: a vehicle
        // brakes to 14 and climbs back from it as the records do, and the counter under them,
        // within a quarter of their speed, counts a drive 40 % faster, at the rate it counts the
        // drive on both sides.
        {"300 records read 14 over a climb and a cruise at 20", {setTo(rollOn, 180, 300, 14), rollOn}, 180, 300},
        // The vehicle did slow to 14 there.
        {"a drive at 14 the counter counts", {setTo(rollOn, 180, 300, 14), setTo(rollOn, 180, 300, 14)}, 0, 0},
        // The last records after a pause of 20 s read 138 while the vehicle stood, its counter
        // standing across the pause and under them.
        {"the last 12 records after a pause read 138",
         {setTo(run(112, 0), 100, 12, 138), run(112, 0), 100, 20}, 100, 12},
        // The same at 250 after a pause of 18 s: the counter under them is in their third
        // second, their own two seconds too few to tell, with the climb to 250 in the pause
        // enough.
        {"the last 12 records after a pause read 250, a counter in their first seconds",
         {setTo(run(112, 0), 100, 12, 250), run(112, 0), 100, 18}, 100, 12},
        // Eleven records after two hours with the recorder off read 138 where the vehicle set off
        // and drove on at 80: the counter under them moves a count or two, too little to tell,
        // but it stood across the pause, and the vehicle neither sets off at 138 nor brakes to
        // 80 in a second.
        {"11 records after a pause read 138 over a start to 80",
         {setTo(setOffTo80, 100, 11, 138), setOffTo80, 100, 7200}, 100, 11},
        // Every record after the pause reads 138, to the records' last: the counter under them
        // counts the vehicle's start, its drive at 110 and its stop, within a quarter of 138 but
        // slower.
        {"the records after a pause read 138 to the last",
         {setTo(setOffTo110, 100, setOffTo110.size() - 100, 138), setOffTo110, 100, 7200}, 100, setOffTo110.size() - 100},
        // A vehicle at 70 from the first record after ten minutes off to a dead stop: steps no
        // vehicle makes on both sides, but the counter counts 70 under it, count after count.
        {"a drive at 70 after a pause that the counter counts",
         {join({run(100, 0), run(300, 70), run(30, 0)}), join({run(100, 0), run(300, 70), run(30, 0)}), 100, 600}, 0, 0},
        // The vehicle sets off after the pause, its counter stuck from the pause on.
        {"a counter stuck after a pause", {afterPause, afterPause, pauseAt, 20, 1, pauseAt}, 0, 0},
        // A hole the vehicle drove through at 138: the counter moved across it.
        {"a hole at 138", {run(100, 138), run(100, 138), 60, 20, 1, SIZE_MAX, 138}, 0, 0},
        // Holes the vehicle drove through at 60 after setting off, under a counter stuck from the
        // first record: the recorder goes off only with the vehicle standing, so no hole after a
        // moving record is a pause it set off from, however long.
        {"a hole of 11 s at 60, the counter stuck", {throughHole, throughHole, 100, 11, 1, 0, 60}, 0, 0},
        {"a hole of 5 min at 60, the counter stuck", {throughHole, throughHole, 100, 300, 1, 0, 60}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string judged = judge(c.card);
        EXPECT_EQ(judged, std::string(c.from, '0') + std::string(c.count, '1') +
                              std::string(judged.size() - c.from - c.count, '0'));
    }
    // A day's first eleven records read 81 after two nights with the recorder off, one counter
    // under them: the counter last known the day before, standing across the nights and under
    // them, tells them. The same day as the vehicle drove it, setting off and stopping, is sound.
    {
        const std::vector<int> setOffAndStop = {0, 8, 15, 23, 30, 30, 15};
        const auto day = [&](bool damaged) {
            std::vector<SpeedSample> records;
            for (int i = 0; i < 100; ++i) {
                const int v = damaged ? (i < 11 ? 81 : 0) : i < 7 ? setOffAndStop[size_t(i)] : 0;
                records.push_back({200007 + i, v, i % 10 == 3 ? 3 : -1});
            }
            std::string out;
            for (uint8_t d : JudgeSpeeds(records, SpeedSample{27390, 0, 3}))
                out += d ? '1' : '0';
            return out;
        };
        EXPECT_EQ(day(true), std::string(11, '1') + std::string(89, '0'));
        EXPECT_EQ(day(false), std::string(100, '0'));
    }
}

// A vehicle drives one loop four times, its counter in ten-second records: stands five minutes,
// drives ten at 30 km/h (steps a vehicle makes, so only the counter judges the speeds). The last
// 150 s of the third drive read 0 under the counter that counted on: the counter moved as a
// block by a whole loop matches another loop's drive, but a shift that explains the run must
// bring counts that stand onto the run's own seconds, from the records judged with it. None
// does: the run is damage. The same counter dated half a minute late over intact speeds is the
// counter misdated, every speed kept.
TEST(SpeedJudge, ARunReadZeroIsJudgedByTheCounterMovedNoFurtherThanItsBlock)
{
    std::vector<int> truth;
    for (int loop = 0; loop < 4; ++loop) {
        truth.insert(truth.end(), 300, 0);
        truth.insert(truth.end(), {10, 20});
        truth.insert(truth.end(), 600, 30);
        truth.insert(truth.end(), {20, 10});
    }
    truth.insert(truth.end(), 300, 0);
    const int loop = 904, runFrom = 2 * loop + 300 + 2 + 600 - 148, runTo = 2 * loop + 300 + 604;
    std::vector<int64_t> driven(truth.size() + 1, 0);
    for (size_t i = 0; i < truth.size(); ++i)
        driven[i + 1] = driven[i] + truth[i];
    const auto judge = [&](bool zeroed, int late) {
        std::vector<SpeedSample> records;
        for (int i = 0; i < int(truth.size()); ++i) {
            const int speed = zeroed && i >= runFrom && i < runTo ? 0 : truth[size_t(i)];
            const int named = std::clamp(i - late, 0, int(truth.size()));
            records.push_back({100 + i, speed, i % 10 == 0 ? int(1000 + driven[size_t(named)] / 360) : -1});
        }
        return JudgeSpeeds(records, std::nullopt);
    };
    const std::vector<uint8_t> damaged = judge(true, 0);
    EXPECT_GE(std::count(damaged.begin() + runFrom, damaged.begin() + runTo, 1), 130);
    EXPECT_EQ(std::count(damaged.begin(), damaged.begin() + runFrom, 1) + std::count(damaged.begin() + runTo, damaged.end(), 1), 0);
    const std::vector<uint8_t> misdated = judge(false, 30);
    EXPECT_EQ(std::count(misdated.begin(), misdated.end(), 1), 0);
    // One long drive whose last two minutes read 0: the counts under them are fewer than an
    // eighth of the drive, which a small shift of the whole block hides; judged over the run's
    // own seconds, none explains them.
    {
        std::vector<int> longDrive(300, 0);
        longDrive.insert(longDrive.end(), {10, 20});
        longDrive.insert(longDrive.end(), 1800, 30);
        longDrive.insert(longDrive.end(), {20, 10});
        longDrive.insert(longDrive.end(), 600, 0);
        int64_t sum = 0;
        std::vector<SpeedSample> records;
        for (int i = 0; i < int(longDrive.size()); ++i) {
            sum += longDrive[size_t(i)];
            const bool zeroed = i >= 300 + 2 + 1800 - 118 && i < 300 + 1804;
            records.push_back({100 + i, zeroed ? 0 : longDrive[size_t(i)], i % 10 == 0 ? int(1000 + sum / 360) : -1});
        }
        const std::vector<uint8_t> longJudged = JudgeSpeeds(records, std::nullopt);
        EXPECT_GE(std::count(longJudged.begin() + 1984, longJudged.begin() + 2104, 1), 100);
    }
}

// A day's last drive, five minutes at 30 km/h and five at 60, then 340 s standing to the day's
// end, its counter in ten-second records dated 500 s late: the drive's counts lie under the
// standing, longer than it, and the last ones are dated past the day's end. The counter is
// missing over the day's first 500 s (or, its first record left at its second, has a hole as
// long): moved back as one block it follows the speeds, so the standing is kept. The drive's
// last 150 s read 0 under the counter at its seconds are damage.
TEST(SpeedJudge, ACounterDatedLateByMoreThanTheStandingAtTheDaysEndLeavesItsSpeeds)
{
    std::vector<int> truth{10, 20};
    truth.insert(truth.end(), 300, 30);
    truth.insert(truth.end(), {40, 50});
    truth.insert(truth.end(), 240, 60);
    truth.insert(truth.end(), {50, 40, 30, 20, 10});
    const int crawl = int(truth.size());
    truth.insert(truth.end(), 60, 5);
    const int stop = int(truth.size());
    truth.insert(truth.end(), 340, 0);
    std::vector<int64_t> driven(truth.size() + 1, 0);
    for (size_t i = 0; i < truth.size(); ++i)
        driven[i + 1] = driven[i] + truth[i];
    const auto judge = [&](int late, bool firstKept, int zeroedFrom) {
        std::vector<SpeedSample> records;
        for (int i = 0; i < int(truth.size()); ++i) {
            const int named = i == 0 && firstKept ? 0 : i - late;
            const bool counted = i % 10 == 0 && named >= 0;
            records.push_back({100 + i, i >= zeroedFrom ? 0 : truth[size_t(i)],
                               counted ? int(1000 + driven[size_t(named)] / 360) : -1});
        }
        return JudgeSpeeds(records, std::nullopt);
    };
    for (bool firstKept : {false, true}) {
        SCOPED_TRACE(firstKept ? "first record kept" : "none over the first seconds");
        const std::vector<uint8_t> misdated = judge(stop - 20, firstKept, int(truth.size()));
        EXPECT_EQ(std::count(misdated.begin(), misdated.end(), 1), 0);
    }
    const std::vector<uint8_t> damaged = judge(0, false, crawl - 150);
    EXPECT_GE(std::count(damaged.begin() + crawl - 150, damaged.begin() + crawl, 1), 130);
}

// A card whose counter is in the speeds' own records (kind 0): a run of one speed is judged by
// the sum its counter counts across it, where the counter counts the speeds beside the run as
// they drive; and the counter, moving in time with the speeds, is never one misdated.
TEST(SpeedJudge, ARunIsJudgedByTheSumItsOwnCounterCounts)
{
    // One record a second from second 100, its counter (0.1 km) as `truth` drives at `scale`.
    const auto judge = [](const std::vector<int>& speeds, const std::vector<int>& truth, double scale = 1) {
        std::vector<SpeedSample> records;
        double driven = 0;
        for (size_t i = 0; i < speeds.size(); ++i) {
            driven += truth[i] * scale;
            records.push_back({100 + int64_t(i), speeds[i], int((1000 + int64_t(driven) / 360) % 65536)});
        }
        std::string out;
        for (uint8_t d : JudgeSpeeds(records, std::nullopt, true))
            out += d ? '1' : '0';
        return out;
    };
    // Standing a minute, setting off to 20 km/h over ten minutes, on at 20 for ten, standing.
    std::vector<int> drive(60, 0);
    for (int i = 0; i < 600; ++i)
        drive.push_back(int(std::lround(20.0 * i / 599)));
    drive.resize(1260, 20);
    drive.resize(1320, 0);
    const auto setTo = [&](int from, int count, int v) {
        std::vector<int> read = drive;
        std::fill(read.begin() + from, read.begin() + from + count, v);
        return read;
    };
    struct Case {
        const char* what;
        std::vector<int> speeds;
        double scale;
        int from, count;   // the run set to one value, none damaged outside it
        int least;         // of its records judged damaged
    } cases[] = {
        {"as driven", drive, 1, 0, 0, 0},
        {"a counter 5 % slow", drive, 0.95, 0, 0, 0},
        // Every step one a vehicle makes; the run drives 0.53 km where the counter counts 0.2.
        {"128 records read 15 while setting off at 5 to 9 km/h", setTo(200, 128, 15), 1, 200, 128, 128},
        // Nothing drives under the run; the counter counts 0.4 km, as the standing before the
        // run moved some seconds later would, from its first count on (the setting off's first
        // 0.1 km is no drive a counter tells). The counter in the same records moves in time
        // with them: no block of records dated elsewhere.
        {"300 records read 0 from the 8th of setting off", setTo(67, 300, 0), 1, 67, 300, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string judged = judge(c.speeds, drive, c.scale);
        EXPECT_EQ(judged.substr(0, size_t(c.from)), std::string(size_t(c.from), '0'));
        EXPECT_EQ(judged.substr(size_t(c.from + c.count)), std::string(judged.size() - size_t(c.from + c.count), '0'));
        EXPECT_GE(std::count(judged.begin() + c.from, judged.begin() + c.from + c.count, '1'), c.least);
    }
}

// A block of kind-0 records dated 34 s late, kept on the timeline over the sound records it lands
// on, ends on the second of a sound record: its last records, of the speed the vehicle went on
// at, begin that speed's run with counters 34 s behind. The counter's step between the two
// records of one second is no drive of the run: the sound records after the block keep their
// speeds, however many of the block's records the run begins with.
TEST(SpeedJudge, ABlockMisdatedOntoTheRecordsAfterItLeavesTheirSpeeds)
{
    // 10 km/h for 300 s, 11 for 176 s, 12 for 300 s, one record a second.
    const auto speedAt = [](int i) { return i < 300 ? 10 : i < 476 ? 11 : 12; };
    for (int into = 1; into <= 4; ++into)
        for (int phase = 0; phase < 360; phase += 40) {
            SCOPED_TRACE(testing::Message() << into << " of the block's records at 11 km/h, phase " << phase);
            std::vector<int> counter;
            int64_t driven = phase;
            for (int i = 0; i < 776; ++i) {
                driven += speedAt(i);
                counter.push_back(int((1000 + driven / 360) % 65536));
            }
            // Records first..last dated 34 s late; the sound ones dated inside them are off the
            // timeline, the one at the block's last second is kept after it.
            const int last = 300 + into - 1, first = last - 49;
            std::vector<SpeedSample> records;
            for (int i = 0; i < 776; ++i) {
                if (i >= first && i <= last)
                    records.push_back({100 + i + 34, speedAt(i), counter[size_t(i)]});
                else if (i < first || i >= last + 34)
                    records.push_back({100 + i, speedAt(i), counter[size_t(i)]});
            }
            const std::vector<uint8_t> damaged = JudgeSpeeds(records, std::nullopt, true);
            EXPECT_EQ(std::count(damaged.begin() + last + 1, damaged.end(), 1), 0);
        }
}

// A block of kind-0 records dated a few seconds early inside a run of one speed, kept on the
// timeline from the second of the last sound record before it: the counter's step between the
// two records of that second is a rounded count of the seconds the block left, so what the run
// counts without it carries a count more of rounding. No speed is damaged, whatever the
// counter's phase.
TEST(SpeedJudge, ABlockDatedAFewSecondsEarlyLeavesTheRunItLiesIn)
{
    // 90 km/h for 300 s, 70 for 60 s, one record a second; records 304..315 dated `early` s early.
    const auto speedAt = [](int i) { return i < 300 ? 90 : 70; };
    const int first = 304, last = 315;
    for (int early = 1; early <= 3; ++early)
        for (int phase = 0; phase < 360; phase += 10) {
            SCOPED_TRACE(testing::Message() << early << " s early, phase " << phase);
            std::vector<SpeedSample> records;
            int64_t driven = phase;
            for (int i = 0; i < 360; ++i) {
                driven += speedAt(i);
                const int counter = int((1000 + driven / 360) % 65536);
                // The block's records dated before the last sound one's second are off the timeline.
                if (i < first || i > last)
                    records.push_back({100 + i, speedAt(i), counter});
                else if (i - early >= first - 1)
                    records.push_back({100 + i - early, speedAt(i), counter});
            }
            const std::vector<uint8_t> damaged = JudgeSpeeds(records, std::nullopt, true);
            EXPECT_EQ(std::count(damaged.begin(), damaged.end(), 1), 0);
        }
}

// The same with a block dated 20 s early in a slow climb, each speed held about a minute: the run
// the join lies in is short, and judged by the counter's rate beside it too. Without the join's
// step (the counts of the 20 s the block left) the counter counts the run at that rate: neither
// the block's speeds nor the sound ones before it, of the same run, are damaged.
TEST(SpeedJudge, ABlockDatedEarlyInAClimbLeavesTheShortRunItJoins)
{
    // 30 km/h climbing to 60 over 1800 s, one record a second; records first..first + 99 dated
    // 20 s early, those dated before the last sound one's second off the timeline.
    const auto speedAt = [](int i) { return int(std::lround(30 + 30.0 * i / 1800)); };
    for (int first = 780; first <= 900; first += 8)
        for (int phase = 0; phase < 360; phase += 60) {
            SCOPED_TRACE(testing::Message() << "block from " << first << ", phase " << phase);
            std::vector<SpeedSample> records;
            int64_t driven = phase;
            for (int i = 0; i < 1800; ++i) {
                driven += speedAt(i);
                const int counter = int((1000 + driven / 360) % 65536);
                if (i < first || i >= first + 100)
                    records.push_back({100 + i, speedAt(i), counter});
                else if (i - 20 >= first - 1)
                    records.push_back({100 + i - 20, speedAt(i), counter});
            }
            const std::vector<uint8_t> damaged = JudgeSpeeds(records, std::nullopt, true);
            EXPECT_EQ(std::count(damaged.begin(), damaged.end(), 1), 0);
        }
}

// A counter stuck over the last seconds of a run of one speed (kind 0) makes the run look slow
// over its whole length; where the counter counted it agrees. Its stand is the counter's damage:
// the run's speeds are the vehicle's.
TEST(SpeedJudge, ACounterStuckAtARunsEndLeavesItsSpeeds)
{
    // 77 km/h for a minute, 78 over 60..82, 79 for a minute; the counter counts as driven, from
    // each of a few phases of its count, but holds record 73's value over 74..82.
    for (int phase = 0; phase < 360; phase += 40) {
        SCOPED_TRACE(phase);
        std::vector<SpeedSample> records;
        int64_t driven = phase;
        int held = 0;
        for (int i = 0; i < 143; ++i) {
            const int v = i < 60 ? 77 : i < 83 ? 78 : 79;
            driven += v;
            const int counter = int((1000 + driven / 360) % 65536);
            if (i == 73)
                held = counter;
            records.push_back({100 + i, v, i >= 74 && i < 83 ? held : counter});
        }
        const std::vector<uint8_t> damaged = JudgeSpeeds(records, std::nullopt, true);
        EXPECT_EQ(std::count(damaged.begin(), damaged.end(), 1), 0);
    }
}

// A counter stuck since before a run of one speed and freed inside it jumps by what it owes:
// over the run it looks ahead of the speeds, and off the rate the drive after the run counts at;
// from the jump on it agrees. The stand and the jump are the counter's damage; the run's speeds
// are the vehicle's. So in ten-second records, and in a kind-0 card's own.
TEST(SpeedJudge, ACounterStuckSinceBeforeARunAndFreedInsideItLeavesItsSpeeds)
{
    struct Case {
        const char* what;
        int slow, run, after;   // km/h over 0..299, over 300..runEnd - 1, and after up to length
        int runEnd, length;
        int heldFrom, freedAt;  // the counter holds its value of heldFrom up to freedAt - 10
                                // (kind 0: freedAt - 1)
        bool own = false;       // kind 0: a counter in every record
    } cases[] = {
        {"stuck over a crawl, freed three records into the run", 6, 9, 12, 400, 500, 60, 330},
        // The vehicle creeping before a run a km/h faster that the drive after counts at its
        // own rate: the jump is no rate of the counter under the run.
        {"stuck over a creep, freed at the run's second record", 10, 11, 12, 450, 800, 160, 320},
        // Stuck 34 s (1.6 counts) at 17 km/h: over the 90 s beside a run of as many records the
        // counter passes for rounding, so that side does not tell it stuck; its stand does.
        {"kind 0, stuck over a drive, freed at the run's second record", 17, 16, 15, 390, 690, 266, 301, true},
    };
    for (const Case& c : cases)
        for (int phase = 0; phase < 360; phase += 40) {
            SCOPED_TRACE(std::string(c.what) + ", phase " + std::to_string(phase));
            std::vector<SpeedSample> records;
            int64_t driven = phase;
            int held = 0;
            for (int i = 0; i < c.length; ++i) {
                const int v = i < 300 ? c.slow : i < c.runEnd ? c.run : c.after;
                driven += v;
                const int counter = int((1000 + driven / 360) % 65536);
                if (i == c.heldFrom)
                    held = counter;
                records.push_back({100 + i, v, !c.own && i % 10 != 0 ? -1 : i > c.heldFrom && i < c.freedAt ? held : counter});
            }
            const std::vector<uint8_t> damaged = JudgeSpeeds(records, std::nullopt, c.own);
            EXPECT_EQ(std::count(damaged.begin(), damaged.end(), 1), 0);
        }
}

// One bit flipped in one of a drive's ten-second counters, the drive's speed rising a km/h every
// 50 s: at a run's first or last counter, or at the records' first or last, the counter reads
// the run ahead of its speeds by up to 8 counts, a step a vehicle drives in ten seconds, and the
// counter beyond steps back from it or tells nothing. The reading is the counter's damage; the
// speeds are the vehicle's.
TEST(SpeedJudge, ACounterWithAFlippedBitLeavesTheSpeeds)
{
    for (int bit = 0; bit < 6; ++bit)
        for (int at = 0; at < 600; at += 10) {
            SCOPED_TRACE("bit " + std::to_string(bit) + " of the counter at " + std::to_string(at));
            std::vector<SpeedSample> records;
            int64_t driven = 0;
            for (int i = 0; i < 600; ++i) {
                const int v = 10 + i / 50;
                driven += v;
                const int counter = int((1000 + driven / 360) % 65536);
                records.push_back({100 + i, v, i % 10 != 0 ? -1 : i == at ? counter ^ (1 << bit) : counter});
            }
            const std::vector<uint8_t> damaged = JudgeSpeeds(records, std::nullopt);
            EXPECT_EQ(std::count(damaged.begin(), damaged.end(), 1), 0);
        }
}

// A level of engine speeds held at one value and reached or left by a step no engine makes is
// judged by the records around it, however long it is held: above them where they meet over its
// seconds with steps an engine makes (or above the one beside it at the records' first or last),
// it is a run of bytes set to one value, not the engine's. A run below the records around it, and
// a level that moves as an engine does, keep their readings.
TEST(SpeedJudge, ALevelOfEngineSpeedsThatTheRecordsAroundItPassOverIsDamage)
{
    const auto join = [](std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> all;
        for (const auto& [n, v] : runs)
            all.insert(all.end(), size_t(n), v);
        return all;
    };
    const auto flags = [](std::initializer_list<std::pair<int, char>> runs) {
        std::string all;
        for (const auto& [n, c] : runs)
            all.append(size_t(n), c);
        return all;
    };
    std::vector<int> wobbling = join({{20, 171}});
    for (int i = 0; i < 30; ++i)
        wobbling.push_back(250 + i % 3);
    wobbling.insert(wobbling.end(), 20, 171);
    std::vector<int> stalled;
    for (int i = 0; i < 20; ++i)
        stalled.push_back(171 + i % 2);
    const std::vector<int> restarted = join({{30, 0}, {20, 57}});
    stalled.insert(stalled.end(), restarted.begin(), restarted.end());
    std::vector<int> rampAfter = join({{11, 250}});
    for (int i = 0; i < 30; ++i)
        rampAfter.push_back(78 + i);
    struct Case {
        const char* what;
        std::vector<int> revs;
        std::string damaged;
    } cases[] = {
        {"30 records at 250 while idling", join({{20, 50}, {30, 250}, {20, 50}}), flags({{20, '0'}, {30, '1'}, {20, '0'}})},
        {"30 records at 250 while cruising at 171, left by a fall an engine makes",
         join({{20, 171}, {30, 250}, {20, 171}}), flags({{20, '0'}, {30, '1'}, {20, '0'}})},
        {"the trip's first 11 records at 250", rampAfter, flags({{11, '1'}, {30, '0'}})},
        {"the last 15 records at 250", join({{20, 171}, {15, 250}}), flags({{20, '0'}, {15, '1'}})},
        {"stalled at 2,400 rpm, started again", stalled, std::string(stalled.size(), '0')},
        {"a level that moves as an engine does", wobbling, std::string(70, '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Judge(c.revs, std::nullopt, true), c.damaged);
    }
    // The first records after the engine stood overnight: judged by the records after them.
    EXPECT_EQ(Judge(rampAfter, SpeedSample{0, 0}, true), flags({{11, '1'}, {30, '0'}}));
    // After a pause any engine speed is reachable: seven records at 194 set over the idling that
    // follows it are a spike whether the idling goes on or ends the records, fewer than the run.
    for (int idling : {20, 5}) {
        SCOPED_TRACE(idling);
        EXPECT_EQ(Judge(join({{7, 194}, {idling, 50}}), SpeedSample{0, 57}, true), flags({{7, '1'}, {idling, '0'}}));
    }
    // And where the idling comes first, fewer than the run.
    EXPECT_EQ(Judge(join({{5, 50}, {7, 138}}), SpeedSample{0, 57}, true), flags({{5, '0'}, {7, '1'}}));
    // One 250 after a pause, then the engine's own climb from 85, which a fall from 250 skipping
    // the 85 could still reach: the 250 is the spike, not the 85.
    EXPECT_EQ(Judge({250, 85, 114, 142, 171, 171, 171}, SpeedSample{0, 50}, true), "1000000");
    // A run not above the records around it is kept: 171 after an earlier page's 171, before the
    // wobbling level above it.
    EXPECT_EQ(Judge(wobbling, SpeedSample{0, 171}, true), std::string(70, '0'));
}
