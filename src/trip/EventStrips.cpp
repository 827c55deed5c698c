/*
 * Loads a trip's recorder events and turns them into per-second state bytes on the day pages.
 * ReadTripEvents queries the rows, puts the first log-on in front and passes the raw list to
 * PairTripEvents, which clears DropMark on the events to keep and copies those out.
 * SetEventStateStrip walks an event list for one strip kind: NextStripState decides whether an
 * event changes the state, and FillStrip writes the stretch before it. Events, pages and samples
 * count from 1, with element 0 a placeholder.
 */
#include "trip/EventStrips.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>

namespace {

qint32 NzLong(const QVariant& v)
{
    return ToLong(NzNumber(v));
}

// The matching end is the next code up: 7 is closed by 8, 17 by 18.
bool IsStartCode(int code)
{
    return code == 7 || code == 9 || code == 11 || code == 13 || code == 15 || code == 17;
}

bool IsEndCode(int code)
{
    return code == 8 || code == 10 || code == 12 || code == 14 || code == 16 || code == 18;
}

void YieldToEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

bool ReadTripEvents(DbConnection& db, const GeneralData& header, EventDataArray& events)
{
    events = EmptyArray<EventData>();
    // READPAST makes SQL Server skip rows that another transaction has locked instead of waiting
    // for them. The SeqNo order matters: pairing looks for a start event ahead of its end event.
    const QString sql = QStringLiteral("SELECT * FROM EventLog") + QStringLiteral(" WITH (READPAST)")
        + QStringLiteral(" WHERE GeneralID=") + QString::number(header.ID)
        + QStringLiteral(" AND Date BETWEEN '") + FormatDateTimeText(header.StartTime) + QStringLiteral("'")
        + QStringLiteral(" AND '") + FormatDateTimeText(header.EndTime) + QStringLiteral("'")
        + QStringLiteral(" AND Rec_DelFlag=0") + QStringLiteral(" ORDER BY SeqNo");
    DbReader r = db.query(sql);
    if (!r.ok())
        return false;
    std::vector<EventData> rows;
    while (r.next()) {
        EventData e;
        e.SeqNo = NzLong(r.value(QStringLiteral("SeqNo")));
        e.Date = NzDate(r.value(QStringLiteral("Date")));
        e.EventNo = NzLong(r.value(QStringLiteral("EventNo")));
        // Log-ons take the header's start time instead of their stored one; PairTripEvents
        // compares later events with it.
        if (e.EventNo == 1)
            e.Date = header.StartTime;
        e.DriverID = NzLong(r.value(QStringLiteral("DriverID")));
        e.Latitude = NzLong(r.value(QStringLiteral("Latitude")));
        e.Longitude = NzLong(r.value(QStringLiteral("Longitude")));
        e.CurrentDist = NzLong(r.value(QStringLiteral("CurrentDist")));
        e.PlaceID = NzLong(r.value(QStringLiteral("PlaceID")));
        e.OperationID = NzLong(r.value(QStringLiteral("OperationID")));
        e.DropMark = 1;
        rows.push_back(std::move(e));
    }
    r.close();
    if (rows.empty())
        return false;
    const bool fromCard = std::any_of(rows.begin(), rows.end(), [](const EventData& e) {
        return e.EventNo != 40 && e.EventNo != 41 && e.EventNo != 73 && e.EventNo != 74;
    });

    // The first log-on leads the list, whatever its SeqNo; every other event, further log-ons
    // included, keeps its SeqNo place. (One slot for all log-ons would leave empty records
    // behind and lose all but one of them.)
    EventDataArray raw;
    raw.reserve(rows.size() + 1);
    raw.emplace_back();
    qsizetype firstLogon = -1;
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i)
        if (rows[size_t(i)].EventNo == 1) {
            firstLogon = i;
            break;
        }
    // Rows 7, 1, 8 become 1, 7, 8, so the start event 7 now follows the log-on and can still be
    // paired with 8. The log-on is copied here and its row is skipped in the loop below.
    if (firstLogon >= 0)
        raw.push_back(rows[size_t(firstLogon)]);
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i)
        if (i != firstLogon)
            raw.push_back(std::move(rows[size_t(i)]));

    // A false return means that nothing was retained; the result still reports fromCard.
    if (!PairTripEvents(events, raw))
        events = EmptyArray<EventData>();
    return fromCard;
}

// One pass marks what to keep, a second copies it in order. Events ahead of the first log-on are
// dropped, a start event stays only if an end event claims it, and codes outside both sets are
// kept, apart from the same-second rule below.
bool PairTripEvents(EventDataArray& events, EventDataArray& raw)
{
    const qsizetype n = Ubound(raw);
    bool seenLogon = false;
    QDateTime logonTime;
    // The search for a start event begins at s. A log-on or a completed pair moves it forward, so
    // an end event cannot reach back past either.
    qsizetype s = 1;
    qsizetype count = 0;
    auto retain = [&](EventData& e) {
        if (e.DropMark != 0) {
            e.DropMark = 0;
            ++count;
        }
    };
    for (qsizetype i = 1; i <= n; ++i) {
        EventData& e = raw[size_t(i)];
        const int code = e.EventNo;
        if (code == 1) {
            seenLogon = true;
            logonTime = e.Date;
            s = i;
            retain(e);
            continue;
        }
        if (!seenLogon)
            continue;
        // Events in the same second as the log-on are dropped, except code 103.
        if (std::llabs(WallSecondsBetween(logonTime, e.Date)) == 0 && code != 103)
            continue;
        if (IsStartCode(code))
            continue;
        if (IsEndCode(code)) {
            // The earliest matching start wins: 7, 7, 8 keeps the first 7 and the 8. After a pair,
            // s passes the end event, so in 7, 9, 8, 10 the 10 no longer finds the 9 and both stay
            // dropped.
            for (qsizetype j = s; j < i; ++j) {
                if (raw[size_t(j)].EventNo == code - 1) {
                    retain(raw[size_t(j)]);
                    retain(e);
                    s = i + 1;
                    break;
                }
            }
            continue;
        }
        retain(e);
    }
    if (count == 0)
        return false;
    events.assign(1, EventData());
    events.reserve(size_t(count) + 1);
    for (qsizetype i = 1; i <= n; ++i)
        if (raw[size_t(i)].DropMark == 0)
            events.push_back(raw[size_t(i)]);
    return true;
}

// A repeated event returns false, so the caller acts on real changes alone. Kinds 8 to 18 turn on
// with the code below the kind and off with the kind's own code; kind 19 has five states, so event
// 21 gives state 2.
bool NextStripState(int stripKind, int eventNo, int& state)
{
    int next = state;
    switch (stripKind) {
    case 4:
        if (eventNo == 4) next = 0;
        else if (eventNo == 5) next = 1;
        break;
    case 8: case 10: case 12: case 14: case 16: case 18:
        if (eventNo == stripKind - 1) next = 1;
        else if (eventNo == stripKind) next = 0;
        break;
    case 19:
        if (eventNo >= 19 && eventNo <= 23) next = eventNo - 19;
        break;
    case 25:
        if (eventNo == 24) next = 1;
        else if (eventNo == 25) next = 0;
        break;
    case 27:
        if (eventNo == 26) next = 1;
        else if (eventNo == 27) next = 0;
        break;
    default:
        break;
    }
    if (next == state)
        return false;
    state = next;
    return true;
}

std::vector<quint8>* StripOf(OpDataPage& page, int stripKind)
{
    switch (stripKind) {
    case 4: return &page.DriverStrip;
    case 8: return &page.RestStrip;
    case 10: return &page.WaitStrip;
    case 12: return &page.FerryStrip;
    case 14: return &page.LoadingStrip;
    case 16: return &page.UnloadingStrip;
    case 18: return &page.LoadUnloadStrip;
    case 19: return &page.LoadRateStrip;
    case 25: return &page.RoadStrip;
    case 27: return &page.PtoStrip;
    default: return nullptr;
    }
}

const std::vector<quint8>* StripOf(const OpDataPage& page, int stripKind)
{
    return StripOf(const_cast<OpDataPage&>(page), stripKind);
}

void SetStripValue(OpDataPage& page, qsizetype sample, int stripKind, quint8 value)
{
    std::vector<quint8>* strip = StripOf(page, stripKind);
    if (strip && sample >= 1 && sample <= Ubound(*strip))
        (*strip)[size_t(sample)] = value;
}

namespace {

// Writes value into samples from..to of the page's strip, clipped to its samples.
void FillStrip(OpDataPage& page, int stripKind, qsizetype from, qsizetype to, quint8 value)
{
    std::vector<quint8>* strip = StripOf(page, stripKind);
    if (!strip)
        return;
    // Clipping lets callers pass an end of 0 or one beyond the strip: the loop then writes nothing
    // or stops at the last sample.
    from = std::max<qsizetype>(from, 1);
    to = std::min(to, Ubound(*strip));
    for (qsizetype k = from; k <= to; ++k)
        (*strip)[size_t(k)] = value;
}

} // namespace

void SetEventStateStrip(OpDataPageArray& pages, const EventDataArray& events, int stripKind,
                        int dataKind)
{
    if (Ubound(events) < 1 || Ubound(pages) < 1 || !StripOf(pages[1], stripKind))
        return;
    // Qt handlers may run inside this call, so the page count is taken after it.
    YieldToEvents();
    const qsizetype pageCount = Ubound(pages);
    auto lastSample = [&](qsizetype k) { return Ubound(pages[size_t(k)].Speed); };

    int state = 0;
    int changes = 0;
    const QDate day0 = pages[1].PageStart.date();
    qsizetype c = 1;
    qsizetype d = 1;
    // The end of the last write carries over: an event that falls after its page's last sample
    // (a page that ends before midnight) leaves the walk where it stood instead of rewinding it.
    qsizetype e = 0;
    for (qsizetype i = 1; i <= Ubound(events); ++i) {
        const EventData& ev = events[size_t(i)];
        const int prev = state;
        if (!NextStripState(stripKind, ev.EventNo, state))
            continue;
        ++changes;
        const qsizetype evPage = day0.daysTo(ev.Date.date()) + 1;
        if (evPage > pageCount)
            break;
        if (evPage < 1)
            return;   // dated before the first page's day
        for (qsizetype k = c; k <= evPage; ++k) {
            if (k > c)
                d = 1;
            // An event 10 seconds after PageStart gives e = 10: samples 1 to 10 keep the previous
            // state and sample 11 is the first with the new one. Pages passed on the way are
            // filled to their last sample.
            e = k < evPage ? lastSample(k) : WallSecondsBetween(pages[size_t(k)].PageStart, ev.Date);
            FillStrip(pages[size_t(k)], stripKind, d, e, quint8(prev));
        }
        // The last page is already full, so no tail is left to write.
        if (evPage == pageCount && e >= lastSample(pageCount))
            return;
        c = evPage;
        d = e + 1;
        if (d < 0)
            return;   // an event before its page's first sample ends this strip
        // An event one second ahead of PageStart gives e = -1 and d = 0; the next stretch then
        // starts at sample 1.
        if (d == 0)
            d = 1;
        if (d > lastSample(c)) {
            ++c;
            d = 1;
        }
    }
    // With dataKind below 100, a load-rate strip without a single change is filled with 4 from the
    // first sample of page 1.
    if (dataKind < 100 && stripKind == 19 && changes == 0)
        state = 4;
    // State 0 is not written, so the samples after the last change keep what they hold.
    if (state != 0)
        for (qsizetype k = c; k <= pageCount; ++k) {
            FillStrip(pages[size_t(k)], stripKind, k == c ? d : 1, lastSample(k), quint8(state));
        }
}
