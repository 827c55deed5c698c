// State strips and G baselines of the day pages: derived per-second data that the statistics
// read and that is never stored.
#include "server/readers/CardReaders.h"
#include "server/readers/ReaderSupport.h"

// Moves `state` by one event and returns true only when its value changed. An event of another
// kind and a repeat of the state already held both return false, so EventToArray closes no run for
// either. Kind 8 goes to 1 on event 7 and back to 0 on event 8; kind 4 goes to 0 on event 4 and to
// 1 on event 5.
bool ApplyStateEvent(int kind, int eventNo, int& state)
{
    int next = state;
    switch (kind) {
    case 4:
        if (eventNo == 4) next = 0;
        else if (eventNo == 5) next = 1;
        else return false;
        break;
    case 8: case 10: case 12: case 14: case 16: case 18:
        if (eventNo == kind - 1) next = 1;
        else if (eventNo == kind) next = 0;
        else return false;
        break;
    case 19:
        // The event number itself carries the state: 19 gives 0, 21 gives 2 and 23 gives 4.
        if (eventNo >= 19 && eventNo <= 23) next = eventNo - 19;
        else return false;
        break;
    case 25:
        if (eventNo == 24) next = 1;
        else if (eventNo == 25) next = 0;
        else return false;
        break;
    case 27:
        if (eventNo == 26) next = 1;
        else if (eventNo == 27) next = 0;
        else return false;
        break;
    default:
        return false;
    }
    const bool changed = next != state;
    state = next;
    return changed;
}

// Writes a single second. Strips count seconds from 1, so index 0 is refused like one past the
// end, and a page without a strip of this kind is left alone.
void SetStripValue(SamplePage& page, int second, int kind, int value)
{
    std::vector<uint8_t>* strip = page.strip(kind);
    if (!strip || second < 1 || second >= int(strip->size()))
        return;
    (*strip)[size_t(second)] = uint8_t(value);
}

int LastStateSecond(const ReadRequest& request, const SamplePage& page)
{
    if (!request.EventFileEnd.isValid())
        return page.seconds();
    // Second 1 is RecStart itself, hence the + 1: an event file ending 59 seconds after it covers
    // seconds 1 to 60. One that ended before the page gives 0, so no second of the page has a
    // known state.
    const int64_t last = WallSeconds(request.EventFileEnd) - WallSeconds(page.RecStart) + 1;
    return int(std::clamp<int64_t>(last, 0, page.seconds()));
}

namespace {
// Every strip is written here. The states follow the event file alone: they run through the
// recorder off and through a hole in the speeds, and end only where a cut event file does.
void FillStrip(const ReadRequest& request, SamplePage& page, int kind, int from, int to, int value)
{
    std::vector<uint8_t>* strip = page.strip(kind);
    if (!strip)
        return;
    from = std::max(from, 1);
    to = std::min(to, int(strip->size()) - 1);
    const int lastState = LastStateSecond(request, page);
    // Seconds past the event file's end are written as 0, not skipped, whatever state was running.
    for (int i = from; i <= to; ++i)
        (*strip)[size_t(i)] = i <= lastState ? uint8_t(value) : uint8_t(0);
}
} // namespace

// Turns the events into runs. Page `c` and second `start` mark the first second not yet written;
// each change of state fills from there up to the event with the state before it, and the last
// state runs on to the final page's end.
void EventToArray(const ReadRequest& request, SamplePages& pages, const EventItems& events, int kind)
{
    try {
        if (events.size() < 2 || pages.size() < 2)
            return;
        const int ub = int(pages.size()) - 1;
        int state = 0;
        int c = 1;
        int start = 1;
        int found = 0;
        const QDate dayStart = pages[1].RecStart.date();
        for (size_t i = 1; i < events.size(); ++i) {
            const EventItem& ev = events[i];
            const int old = state;
            if (!ApplyStateEvent(kind, ev.EventNo, state))
                continue;
            // Pages follow calendar days from page 1's date: an event on that date gives 1, one on
            // the next day 2.
            const int64_t p64 = dayStart.daysTo(ev.Date.date()) + 1;
            ++found;
            if (p64 < 1)
                throw ReaderError(ReaderErr::Subscript, QStringLiteral("インデックスが有効範囲にありません。"));
            if (p64 > ub)
                break;
            const int p = int(p64);
            int64_t last = 0;
            for (int k = c; k <= p; ++k) {
                const int first = k == c ? start : 1;
                const int pageLast = pages[size_t(k)].seconds();
                // An event 10 seconds after RecStart gives last = 10: seconds 1 to 10 keep the old
                // state, and the new one starts at second 11. Pages before the event's own are
                // filled to their end.
                last = k < p ? pageLast : pages[size_t(k)].RecStart.secsTo(ev.Date);
                FillStrip(request, pages[size_t(k)], kind, first, int(std::min<int64_t>(last, pageLast)), old);
            }
            const int pLast = pages[size_t(p)].seconds();
            if (last == pLast && p == ub)
                return;
            // An event at or past the page's end leaves nothing of that page to the new state, so
            // the next run starts on the following page.
            if (last + 1 > pLast) {
                c = p + 1;
                start = 1;
            } else {
                c = p;
                start = int(last + 1);
            }
        }
        // When no event changed the state, the cursor still stands at page 1, second 1, so 4 is
        // written over every page's strip of this kind.
        if (kind == 19 && found == 0)
            state = 4;
        if (state == 0)
            return;
        for (int k = c; k <= ub; ++k)
            FillStrip(request, pages[size_t(k)], kind, k == c ? start : 1, pages[size_t(k)].seconds(), state);
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("EventToArray(%1)").arg(kind), e);
    }
}

// Holes stays empty on a page where nothing is unknown; otherwise it has one entry per second,
// counted from 1, whose bits can combine.
void MarkHoles(SamplePage& page, int lastStateSecond)
{
    page.Holes.clear();
    const int n = page.seconds();
    for (int i = 1; i <= n; ++i) {
        const bool revUnknown = size_t(i) < page.RevolutionUnknown.size() && page.RevolutionUnknown[size_t(i)] != 0;
        const uint8_t bits = uint8_t((InHole(page, i) ? hole::Speed : 0) | (i > lastStateSecond ? hole::Events : 0) |
                                     (revUnknown ? hole::Revolution : 0));
        if (bits == 0)
            continue;
        // Allocated at the first unknown second, with the seconds before it reading 0.
        if (page.Holes.empty())
            page.Holes.assign(size_t(n) + 1, 0);
        page.Holes[size_t(i)] = bits;
    }
}

void SetOpDataMemory(const ReadRequest& request, SamplePages& pages, const EventItems& events)
{
    try {
        if (request.DataKind == 1) {
            for (size_t p = 1; p < pages.size(); ++p) {
                SamplePage& pg = pages[p];
                CalcGBaseline(pg.GSenX, pg.GBaselineX, pg.Speed, 0);
                CalcGBaseline(pg.GSenY, pg.GBaselineY, pg.Speed, 1);
                CalcGBaseline(pg.GSenZ, pg.GBaselineZ, pg.Speed, 2);
            }
        }
        if (request.DataKind == 0 || request.DataKind == 1) {
            // EventToArray catches its own errors, so a kind that fails is logged and the kinds
            // after it are still filled.
            for (int kind : {25, 4, 19, 27, 8, 10, 12, 14, 16, 18})
                EventToArray(request, pages, events, kind);
            for (size_t p = 1; p < pages.size(); ++p) {
                SamplePage& pg = pages[p];
                const int lastState = LastStateSecond(request, pg);
                // Past the last known state this strip gets its own unknown value where FillStrip
                // would write 0; it comes after the fills so that none of them follows it.
                for (int i = lastState + 1; i <= pg.seconds() && size_t(i) < pg.LoadStrip.size(); ++i)
                    pg.LoadStrip[size_t(i)] = kLoadUnknown;
                MarkHoles(pg, lastState);
            }
        }
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("SetOpDataMemory"), e);
    }
}
