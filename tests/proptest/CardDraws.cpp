#include "proptest/CardDraws.h"

#include <rapidcheck.h>

using namespace carddamage;

namespace proptest {

namespace {

// Event codes a driver presses: rest, waiting, loading and the others in pairs, expressway,
// PTO, load, the driver's change; 0 most often (no event).
int DrawEvent()
{
    static const std::vector<int> codes = {0, 0, 0, 0, 0, 0, 7, 8, 9, 10, 11, 12, 13, 14, 24, 25, 26, 27, 4, 5, 19, 20};
    return *rc::gen::elementOf(codes);
}

} // namespace

CardPlan DrawPlan(int minDays, int maxDays)
{
    CardPlan p;
    p.Kind = *rc::gen::inRange(0, 2);
    const int days = *rc::gen::inRange(minDays, maxDays + 1);
    p.StartSecond = *rc::gen::inRange(0, 86400);
    p.StartDistance = *rc::gen::inRange(0, 65536);
    p.StartFuel = *rc::gen::inRange(0, 2147483647 - 20000000);
    int64_t now = p.StartSecond;
    for (int day = 1; day <= days; ++day) {
        const int stints = *rc::gen::inRange(1, 5);
        for (int k = 0; k < stints; ++k) {
            const int drives = *rc::gen::inRange(1, 3);
            for (int j = 0; j < drives; ++j) {
                Stretch d{Stretch::Drive, *rc::gen::inRange(5, 1500), *rc::gen::inRange(1, 111), DrawEvent()};
                p.Stretches.push_back(d);
                now += d.Seconds;
            }
            const auto what = *rc::gen::element(Stretch::Idle, Stretch::EngineOff, Stretch::RecorderOff);
            const int longest = what == Stretch::RecorderOff ? 4 * 3600 : 900;
            // A stop split in two: a state pressed during it.
            const int parts = *rc::gen::inRange(1, 3);
            for (int j = 0; j < parts; ++j) {
                Stretch s{what, *rc::gen::inRange(1, longest), 0, DrawEvent()};
                p.Stretches.push_back(s);
                now += s.Seconds;
            }
        }
        if (day < days) {
            // The night: the recorder off until the next morning.
            const int64_t morning = (now / 86400 + 1) * 86400 + *rc::gen::inRange(0, 9 * 3600);
            p.Stretches.push_back({Stretch::RecorderOff, int(std::max<int64_t>(morning - now, 1)), 0, DrawEvent()});
            now = morning;
        }
    }
    return p;
}

namespace {

// The number of days the plan's card spans.
int Pages(const CardPlan& p)
{
    return cardgen::Simulate(BuildScript(p)).Pages;
}

Channel DrawRecordChannel(int kind)
{
    if (kind == 1)
        return *rc::gen::element(Channel::OneSecond, Channel::OneSecond, Channel::TenSecond, Channel::Route);
    return *rc::gen::element(Channel::OneSecond, Channel::OneSecond, Channel::Route);
}

int64_t DrawShift()
{
    const int64_t scale = *rc::gen::element<int64_t>(60, 3600, 86400, 3 * 86400);
    const int64_t v = *rc::gen::inRange<int64_t>(1, scale + 1);
    return *rc::gen::arbitrary<bool>() ? v : -v;
}

} // namespace

Damage DrawDamage(Damage::Kind kind, const CardPlan& p)
{
    const int pages = Pages(p);
    Damage d;
    d.What = kind;
    d.Page = *rc::gen::inRange(1, pages + 1);
    d.At = *rc::gen::inRange(0, 1 << 20);
    d.Count = *rc::gen::inRange(1, 51);
    switch (kind) {
    case Damage::Cut:
        d.Where = *rc::gen::element(Channel::OneSecond, Channel::OneSecond, Channel::TenSecond, Channel::Route,
                                    Channel::Events, Channel::Tolls, Channel::Calls);
        break;
    case Damage::Drop:
    case Damage::Duplicate:
    case Damage::Swap:
        d.Where = DrawRecordChannel(p.Kind);
        break;
    case Damage::Misdate:
        d.Where = DrawRecordChannel(p.Kind);
        d.Value = DrawShift();
        break;
    case Damage::Spike:
    case Damage::Stuck:
    case Damage::FlipBit:
        d.Counter = *rc::gen::inRange(0, 2);
        d.Where = d.Counter == 0 && p.Kind == 1 ? Channel::TenSecond : Channel::OneSecond;
        if (kind == Damage::Spike)
            d.Value = d.Counter == 0 ? *rc::gen::inRange<int64_t>(1, 65536)
                                     : *rc::gen::inRange<int64_t>(-2000000000, 2000000000);
        if (kind == Damage::FlipBit)
            d.Value = *rc::gen::inRange(0, d.Counter == 0 ? 16 : 32);
        if (kind == Damage::Stuck)
            d.Count = *rc::gen::inRange(1, 201);
        break;
    case Damage::StrayBefore:
    case Damage::StrayAfter:
        d.Where = DrawRecordChannel(p.Kind);
        d.Value = *rc::gen::inRange(1, 32);
        break;
    case Damage::SwapFiles:
        d.Where = p.Kind == 1 ? *rc::gen::element(Channel::OneSecond, Channel::TenSecond) : Channel::OneSecond;
        d.Value = *rc::gen::inRange(1, pages + 1);
        break;
    case Damage::Missing:
        d.Where = *rc::gen::element(Channel::OneSecond, Channel::TenSecond, Channel::Route, Channel::Tolls,
                                    Channel::Calls);
        break;
    case Damage::Gap:
        d.Count = *rc::gen::inRange(1, 11);
        break;
    case Damage::EventWhileOff:
        d.Value = *rc::gen::element(7, 8, 9, 10, 11, 12, 24, 25, 26, 27, 4, 5);
        d.Count = *rc::gen::inRange(0, 8);
        break;
    }
    return d;
}

Damage DrawGap(const CardPlan& p)
{
    const cardgen::Written w = cardgen::Simulate(BuildScript(p));
    Damage d;
    d.What = Damage::Gap;
    d.Count = *rc::gen::inRange(1, 11);
    std::vector<int> moving, midnight;
    for (size_t i = 0; i < w.Samples.size(); ++i) {
        const int offset = int(w.Start.secsTo(w.Samples[i].Time));
        if (w.Samples[i].Speed > 0)
            moving.push_back(offset);
        if (w.Samples[i].Time.time() == QTime(23, 59, 59))
            midnight.push_back(offset);
    }
    RC_PRE(!moving.empty());
    if (!midnight.empty() && *rc::gen::arbitrary<bool>())
        d.At = *rc::gen::elementOf(midnight) - *rc::gen::inRange(0, d.Count);
    else
        d.At = *rc::gen::elementOf(moving);
    return d;
}

} // namespace proptest
