#include "proptest/CardDraws.h"

#include <rapidcheck.h>

#include <climits>

using namespace carddamage;

namespace proptest {

// rapidcheck's inRange narrows with the case size (half the cases run below size 50, where
// inRange(0, 2) is always 0): every draw here is over its whole range at every size, and the
// lengths come on scales of their own, each as often, so that every shape comes often.
template <typename T>
T Pick(T lo, T hi)
{
    return *rc::gen::resize(rc::kNominalSize, rc::gen::inRange<T>(lo, hi));
}
template int Pick<int>(int, int);
template int64_t Pick<int64_t>(int64_t, int64_t);

namespace {

// A length from one of the scales [from, to), the scale drawn first.
int Length(std::initializer_list<std::pair<int, int>> scales)
{
    const std::vector<std::pair<int, int>> all(scales);
    const auto [from, to] = *rc::gen::elementOf(all);
    return Pick(from, to);
}

bool OneIn(int n)
{
    return Pick(0, n) == 0;
}

// Event codes a driver presses: rest, waiting, loading and the others in pairs, expressway,
// PTO, load, the driver's change; 0 most often (no event).
int DrawEvent()
{
    static const std::vector<int> codes = {0, 0, 0, 0, 0, 0, 7, 8, 9, 10, 11, 12, 13, 14, 24, 25, 26, 27, 4, 5, 19, 20};
    return *rc::gen::elementOf(codes);
}

int DrawStartFuel()
{
    // Anywhere, or near where the counter passes its top bit (read as negative after) or
    // comes round to 0 again.
    switch (Pick(0, 4)) {
    case 0: return INT_MAX - Pick(0, 20000);
    case 1: return -Pick(1, 20000);
    default: return Pick(0, INT_MAX - 20000000);
    }
}

Stretch DrawStop(Stretch::Kind what)
{
    Stretch s{what, 0, 0, DrawEvent()};
    switch (what) {
    case Stretch::Idle:
        s.Seconds = Length({{1, 60}, {60, 600}, {600, 1800}});
        break;
    case Stretch::EngineOff:
        // The recorder stays on: past 899 s too, for a night's length.
        s.Seconds = Length({{1, 60}, {60, 900}, {900, 4 * 3600}});
        break;
    default:
        s.Seconds = Length({{1, 60}, {60, 3600}, {3600, 4 * 3600}});
        break;
    }
    if (OneIn(6))
        s.Call = 1 + (OneIn(3) ? Pick(1, 400) : 0);
    return s;
}

} // namespace

CardPlan DrawPlan(int minDays, int maxDays)
{
    CardPlan p;
    p.Kind = *rc::gen::element(0, 1);
    const int days = Pick(minDays, maxDays + 1);
    p.StartSecond = Pick(0, 86400);
    p.StartDistance = OneIn(4) ? 65536 - Pick(1, 200) : Pick(0, 65536);
    p.StartFuel = DrawStartFuel();
    int64_t now = p.StartSecond;
    const auto add = [&](const Stretch& s) {
        p.Stretches.push_back(s);
        now += s.Seconds;
    };
    // A card that starts standing.
    if (OneIn(3))
        add(DrawStop(*rc::gen::element(Stretch::Idle, Stretch::EngineOff)));
    for (int day = 1; day <= days; ++day) {
        const int stints = Pick(1, 5);
        for (int k = 0; k < stints; ++k) {
            const int drives = Pick(1, 3);
            for (int j = 0; j < drives; ++j) {
                Stretch d{Stretch::Drive, Length({{5, 60}, {60, 600}, {600, 3000}}),
                          Length({{1, 30}, {30, 80}, {80, 126}}), DrawEvent()};
                d.Heading = OneIn(2) ? 0 : Pick(0, 3600);
                if (OneIn(5))
                    d.Toll = Pick(1, 60) * 50;
                add(d);
            }
            const auto what = *rc::gen::element(Stretch::Idle, Stretch::EngineOff, Stretch::RecorderOff);
            // A stop split in two: a state pressed during it.
            const int parts = Pick(1, 3);
            for (int j = 0; j < parts; ++j)
                add(DrawStop(what));
        }
        if (day < days) {
            // The night: the recorder off until the next morning, or over a whole parked day.
            const int64_t morning = (now / 86400 + (OneIn(5) ? 2 : 1)) * 86400 + Pick(0, 9 * 3600);
            add({Stretch::RecorderOff, int(std::max<int64_t>(morning - now, 1)), 0, DrawEvent()});
        }
    }
    // A card holds seven days (kind 0) or ten (kind 1); what a plan drew past them is left off,
    // since the trip's truth is what the card can hold.
    const int64_t cap = p.Kind == 0 ? 7 : 10;
    while (p.Stretches.size() > 1 && (now - 1) / 86400 >= cap) {
        now -= p.Stretches.back().Seconds;
        p.Stretches.pop_back();
    }
    return p;
}

namespace {

cardgen::Written Simulated(const CardPlan& p)
{
    return cardgen::Simulate(BuildScript(p));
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
    const int64_t v = Pick<int64_t>(1, scale + 1);
    return *rc::gen::arbitrary<bool>() ? v : -v;
}

// How many records: one, a run, a block of hundreds or of thousands.
int DrawCount()
{
    return Length({{1, 2}, {2, 51}, {100, 1000}, {1000, 6000}});
}

// The samples the recorder wrote first after it was off.
std::vector<size_t> FirstsAfterPauses(const cardgen::Written& w)
{
    std::vector<size_t> firsts;
    for (size_t i = 1; i < w.Samples.size(); ++i)
        if (w.Samples[i - 1].Time.secsTo(w.Samples[i].Time) > 1)
            firsts.push_back(i);
    return firsts;
}

// A sample's one-second record's place: its page and index in its day file.
std::pair<int, int> RecordPlace(const cardgen::Written& w, size_t i)
{
    const QDate day = w.Samples[i].Time.date();
    size_t k = i;
    while (k > 0 && w.Samples[k - 1].Time.date() == day)
        --k;
    return {int(w.Start.date().daysTo(day)) + 1, int(i - k)};
}

// A one-second record's place: anywhere, the trip's first, or the first after the recorder was off.
std::pair<int, int> DrawRecord(const cardgen::Written& w)
{
    std::vector<size_t> firsts = FirstsAfterPauses(w);
    firsts.insert(firsts.begin(), 0);
    const size_t i = OneIn(2) ? *rc::gen::elementOf(firsts) : size_t(Pick<int64_t>(0, int64_t(w.Samples.size())));
    return RecordPlace(w, i);
}

} // namespace

Damage DrawDamage(Damage::Kind kind, const CardPlan& p)
{
    const cardgen::Written w = Simulated(p);
    const int pages = w.Pages;
    Damage d;
    d.What = kind;
    d.Page = Pick(1, pages + 1);
    d.At = Pick(0, 1 << 20);
    d.Count = DrawCount();
    switch (kind) {
    case Damage::Cut:
        d.Where = *rc::gen::element(Channel::OneSecond, Channel::OneSecond, Channel::TenSecond, Channel::Route,
                                    Channel::Events, Channel::Tolls, Channel::Calls);
        // A tail a few bytes into a record (or a line), at any byte of it, or anywhere.
        if (OneIn(2))
            d.Value = *rc::gen::element(Pick(1, 8), Pick(1, 32));
        // Anywhere in a file of any length: a place drawn far past every file's length falls
        // evenly over the file once wrapped (the one drawn above reaches only a long day
        // file's first MiB).
        if (OneIn(3))
            d.At = Pick(0, INT_MAX);
        // Near the end: inside the last records (or lines), or the last bytes. A route file's end
        // lies beside the chart's, where a cut tells little from the chart going on.
        if (OneIn(3))
            d.At = d.Value > 0 ? -Pick(1, 4) : -Length({{1, 17}, {17, 160}});
        break;
    case Damage::Drop:
    case Damage::Swap:
        d.Where = DrawRecordChannel(p.Kind);
        break;
    case Damage::Duplicate:
        // Records, or lines written twice.
        d.Where = OneIn(3) ? *rc::gen::element(Channel::Events, Channel::Tolls, Channel::Calls) : DrawRecordChannel(p.Kind);
        break;
    case Damage::Misdate:
        d.Where = DrawRecordChannel(p.Kind);
        d.Value = DrawShift();
        break;
    case Damage::Spike:
    case Damage::Stuck:
    case Damage::FlipBit:
        // The fuel counter as often as the distance counter.
        d.Counter = *rc::gen::element(0, 1);
        d.Where = d.Counter == 0 && p.Kind == 1 ? Channel::TenSecond : Channel::OneSecond;
        if (kind == Damage::Spike) {
            if (d.Counter == 0)
                d.Value = Pick<int64_t>(1, 65536);
            else if (OneIn(2))   // millilitres to a few litres; a share no more than a second may burn
                d.Value = OneIn(3) ? Pick<int64_t>(1, 200) : Pick<int64_t>(1, 1000) * *rc::gen::element<int64_t>(1, 10, 100);
            else
                d.Value = Pick<int64_t>(-2000000000, 2000000000);
        }
        // A share on the last record before the recorder was off: the counters' take-back across
        // the pause reads from it, and a page and place drawn anywhere seldom hit it.
        if (d.Where == Channel::OneSecond && OneIn(3)) {
            const std::vector<size_t> firsts = FirstsAfterPauses(w);
            if (!firsts.empty())
                std::tie(d.Page, d.At) = RecordPlace(w, *rc::gen::elementOf(firsts) - 1);
        } else if (d.Counter == 1 && OneIn(2)) {
            // A share of the fuel counter's on a record while the vehicle drives: its take-back
            // there is a path of its own, and a place drawn anywhere falls on standing as often.
            std::vector<size_t> moving;
            for (size_t i = 0; i < w.Samples.size(); ++i)
                if (w.Samples[i].Speed > 0)
                    moving.push_back(i);
            if (!moving.empty())
                std::tie(d.Page, d.At) = RecordPlace(w, *rc::gen::elementOf(moving));
        }
        if (kind == Damage::FlipBit)
            d.Value = Pick(0, d.Counter == 0 ? 16 : 32);
        if (kind == Damage::Stuck && OneIn(2))
            // Stuck at the counter's limit.
            d.Value = d.Counter == 0 ? 0xFFFF : *rc::gen::element<int64_t>(INT_MAX, INT_MIN, -1);
        break;
    case Damage::StrayBefore:
    case Damage::StrayAfter:
        d.Where = DrawRecordChannel(p.Kind);
        d.Value = Pick(1, 32);
        break;
    case Damage::SwapFiles:
        d.Where = p.Kind == 1 ? *rc::gen::element(Channel::OneSecond, Channel::TenSecond) : Channel::OneSecond;
        d.Value = Pick(1, pages + 1);
        break;
    case Damage::Missing:
        d.Where = *rc::gen::element(Channel::OneSecond, Channel::TenSecond, Channel::Route, Channel::Tolls,
                                    Channel::Calls);
        break;
    case Damage::Gap:
        d.Count = Pick(1, 11);
        break;
    case Damage::EventWhileOff:
        d.Value = *rc::gen::element(7, 8, 9, 10, 11, 12, 24, 25, 26, 27, 4, 5);
        d.Count = Pick(0, 8);
        break;
    case Damage::SetField: {
        d.Which = *rc::gen::element(int(Damage::Speed), int(Damage::Speed), int(Damage::Revolution), int(Damage::Time),
                                    int(Damage::Latitude), int(Damage::Longitude), int(Damage::Heading), int(Damage::Toll));
        switch (d.Which) {
        case Damage::Speed:
        case Damage::Revolution: {
            d.Where = Channel::OneSecond;
            std::tie(d.Page, d.At) = DrawRecord(w);
            // A spike in one record, a run at a value no vehicle reaches, or a value that
            // climbs within what one second allows.
            d.Value = *rc::gen::element(0, 10, 138, 250, 255, Pick(0, 256));
            break;
        }
        case Damage::Time:
            d.Where = DrawRecordChannel(p.Kind);
            d.Value = Pick(0, 48);
            break;
        case Damage::Toll:
            d.Where = Channel::Tolls;
            d.Value = Pick(0, 4);
            d.Count = Pick(1, 3);
            break;
        default:
            d.Where = Channel::Route;
            d.Value = OneIn(2) ? Pick(0, 3600) : Pick<int64_t>(INT_MIN, INT_MAX);
            break;
        }
        break;
    }
    case Damage::HeaderEnd:
        d.Where = Channel::Header;
        d.Value = OneIn(2) ? -Length({{1, 600}, {600, 86400}}) : Length({{1, 3600}, {86400, 4 * 86400}});
        break;
    }
    return d;
}

Damage DrawGap(const CardPlan& p)
{
    const cardgen::Written w = Simulated(p);
    Damage d;
    d.What = Damage::Gap;
    d.Count = Pick(1, 11);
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
        d.At = *rc::gen::elementOf(midnight) - Pick(0, d.Count);
    else
        d.At = *rc::gen::elementOf(moving);
    return d;
}

const std::vector<Damage::Kind>& DamageKinds()
{
    static const std::vector<Damage::Kind> kinds = {
        Damage::Cut, Damage::Drop, Damage::Duplicate, Damage::Swap, Damage::Misdate, Damage::Spike, Damage::Stuck,
        Damage::FlipBit, Damage::StrayBefore, Damage::StrayAfter, Damage::SwapFiles, Damage::Missing, Damage::Gap,
        Damage::EventWhileOff, Damage::SetField, Damage::HeaderEnd};
    return kinds;
}

} // namespace proptest
