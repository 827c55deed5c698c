#include "proptest/LoggerDraws.h"

#include <rapidcheck.h>

#include <algorithm>

using loggerdamage::Damage;
using loggerdamage::LoggerPlan;
using Stretch = carddamage::Stretch;

namespace proptest {

namespace {

// A whole number in [from, to), drawn the same way whatever the case size.
int Between(int from, int to)
{
    return *rc::gen::resize(100, rc::gen::inRange(from, to));
}

int64_t Between64(int64_t from, int64_t to)
{
    return *rc::gen::resize(100, rc::gen::inRange<int64_t>(from, to));
}

// A length of a scale of its own: a few, tens, hundreds or thousands.
int Length(int most)
{
    const int scale = *rc::gen::weightedElement<int>({{3, 1}, {3, 10}, {2, 100}, {1, 1000}, {1, 5000}});
    return std::min(most, Between(std::max(1, scale / 2), scale * 2 + 1));
}

int64_t DrawShift()
{
    const int64_t scale = *rc::gen::element<int64_t>(60, 3600, 86400);
    const int64_t v = Between64(1, scale + 1);
    return *rc::gen::element(true, false) ? v : -v;
}

} // namespace

// One to three trips a night apart (longer than the server's split gap of 8 hours), each long
// enough to stay a trip whatever 50 fixes the damage takes (the first drive has over 180 fixes
// faster than 10 km/h, the movement a trip starts with): drives, stops, the logger off for
// seconds to half an hour within a trip; standing fixes with a bearing or without.
LoggerPlan DrawLoggerPlan()
{
    LoggerPlan p;
    p.StartSecond = Between(0, 86400);
    p.HeadinglessStands = *rc::gen::element(false, true);
    const int trips = *rc::gen::element(1, 1, 2, 3);
    for (int trip = 0; trip < trips; ++trip) {
        if (trip > 0)
            p.Stretches.push_back({Stretch::RecorderOff, Between(9 * 3600, 15 * 3600), 0, 0});
        p.Stretches.push_back({Stretch::Drive, Between(400, 3000), Between(30, 111), 0});
        const int stints = *rc::gen::element(1, 2, 3);
        for (int k = 0; k < stints; ++k) {
            const auto what = *rc::gen::element(Stretch::Idle, Stretch::RecorderOff);
            p.Stretches.push_back({what, Between(1, what == Stretch::Idle ? 600 : 1800), 0, 0});
            p.Stretches.push_back({Stretch::Drive, Between(30, 1500), Between(1, 111), 0});
        }
    }
    return p;
}

Damage DrawLoggerDamage(Damage::Kind kind)
{
    Damage d;
    d.What = kind;
    d.At = Between(0, 1 << 20);
    switch (kind) {
    case Damage::Gap: d.Count = Between(1, 11); break;
    case Damage::Copy: d.Count = Length(8000); break;
    case Damage::MovingGap: d.Count = *rc::gen::element(6, 30, 180, 600, 1200); break;
    case Damage::NoSatellites: d.Count = *rc::gen::element(1, 5, 20, 60); break;
    case Damage::Teleport: d.Value = *rc::gen::element<int64_t>(2, 30, 300, 3000); break;
    case Damage::SpeedOutlier: d.Value = *rc::gen::element<int64_t>(0, 130, 170, 250); break;
    case Damage::ClockBack: d.Value = *rc::gen::element<int64_t>(600, 3600, 5 * 3600, 86400); break;
    default: d.Count = Between(1, 51); break;
    }
    if (kind == Damage::Misdate)
        d.Value = DrawShift();
    if (kind == Damage::StrayBefore || kind == Damage::StrayAfter)
        d.Value = Between(1, 25);
    return d;
}

const std::vector<Damage::Kind>& LoggerDamageKinds()
{
    static const std::vector<Damage::Kind> kinds = {
        Damage::Cut,        Damage::Drop,      Damage::Duplicate,    Damage::Swap,      Damage::Misdate,
        Damage::StrayBefore, Damage::StrayAfter, Damage::Gap,        Damage::Copy,      Damage::MovingGap,
        Damage::NoSatellites, Damage::Teleport, Damage::SpeedOutlier, Damage::ClockBack, Damage::Wrap};
    return kinds;
}

} // namespace proptest
