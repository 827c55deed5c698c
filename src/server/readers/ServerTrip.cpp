/*
 * Builds the in-memory pieces of a trip that readers and statistics share: wall-clock times,
 * criterion column names, sized day pages, per-day event lists, and notices and warnings. A page
 * is cleared and then sized from its operation day's start and end, so those two times must be set
 * before it is allocated. Event lists are copied out per day and sorted in place, with the empty
 * element 0 kept throughout. Notices go to the request's user text at once, while their log
 * entries can wait in the request until they are flushed.
 */
#include "server/readers/ServerTrip.h"

#include "core/Coordinates.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <exception>
#include <utility>

QDateTime WallTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime WallTime(int y, int mo, int d, int h, int mi, int s)
{
    return WallTime(QDate(y, mo, d), QTime(h, mi, s));
}

QDateTime ZeroDate()
{
    return WallTime(1899, 12, 30);
}

QDateTime NoDate()
{
    return WallTime(1900, 1, 1, 0, 0, 1);
}

QDateTime FromWallSeconds(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// Takes the clock once, so date and time belong to the same instant even around midnight. The
// local figures are relabelled as UTC, not converted: 14:05:09.730 local becomes 14:05:09 UTC.
QDateTime CurrentWallTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return WallTime(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::array<QString, 11>& SpdLoColumns()
{
    static const std::array<QString, 11> names = [] {
        std::array<QString, 11> a;
        for (int i = 0; i < 11; ++i)
            a[i] = QStringLiteral("SpdLo%1").arg(i * 10);
        return a;
    }();
    return names;
}

const std::array<QString, 15>& SpdHiColumns()
{
    static const std::array<QString, 15> names = [] {
        std::array<QString, 15> a;
        for (int i = 0; i < 15; ++i)
            a[i] = QStringLiteral("SpdHi%1").arg(i * 10);
        return a;
    }();
    return names;
}

std::array<QString, 12> RevColumns(const QString& prefix)
{
    std::array<QString, 12> a;
    a[0] = prefix + QLatin1Char('0');
    // Index 0 is the odd one out; from 1 on the step is 200, so index 1 gives 500, index 2 gives
    // 700 and index 11 gives 500 + 10 * 200 = 2500.
    for (int i = 1; i < 12; ++i)
        a[i] = prefix + QString::number(500 + (i - 1) * 200);
    return a;
}

std::array<QString, 11> GBandColumns(const QString& axis)
{
    std::array<QString, 11> a;
    // Padded to two digits with a zero: i = 0 gives _le_05, i = 9 gives _le_50.
    for (int i = 0; i < 10; ++i)
        a[i] = axis + QStringLiteral("_le_%1").arg((i + 1) * 5, 2, 10, QLatin1Char('0'));
    a[10] = axis + QStringLiteral("_gt_50");
    return a;
}

// The pointer leads into this page itself, so it must not outlive the page, and callers have to
// test for nullptr before using it.
std::vector<uint8_t>* SamplePage::strip(int kind)
{
    switch (kind) {
    case 25: return &ExpresswayStrip;
    case 4: return &DriverStrip;
    case 19: return &LoadStrip;
    case 27: return &PtoStrip;
    case 8: return &RestStrip;
    case 10: return &WaitingStrip;
    case 12: return &FerryStrip;
    case 14: return &LoadingStrip;
    case 16: return &UnloadingStrip;
    case 18: return &LoadUnloadStrip;
    default: return nullptr;
    }
}

namespace {
// Overwrites old contents as well as resizing, so a reused array starts out all zero.
template <typename V> void ResetArray(V& v, size_t n = 1)
{
    v.assign(n, typename V::value_type{});
}
} // namespace

// Starts from a new page, so the scalar fields and times also return to their defaults. With one
// element in Speed, seconds() gives 0; a merely default-constructed page would give -1. Holes and
// RevolutionUnknown are not listed because for them a size of zero means "none".
void ClearSamplePage(SamplePage& page)
{
    SamplePage fresh;
    for (auto* v : {&fresh.Speed, &fresh.Revolution, &fresh.ExpresswayStrip, &fresh.DriverStrip,
                    &fresh.LoadStrip, &fresh.PtoStrip, &fresh.RestStrip, &fresh.WaitingStrip,
                    &fresh.FerryStrip, &fresh.LoadingStrip, &fresh.UnloadingStrip,
                    &fresh.LoadUnloadStrip, &fresh.Coverage})
        ResetArray(*v);
    for (auto* v : {&fresh.Distance, &fresh.Direction, &fresh.Temp1, &fresh.Temp2, &fresh.Temp3,
                    &fresh.Temp4, &fresh.GSenX, &fresh.GSenY, &fresh.GSenZ, &fresh.Mileage})
        ResetArray(*v);
    for (auto* v : {&fresh.AccFlow, &fresh.Latitude, &fresh.Longitude})
        ResetArray(*v);
    for (auto* v : {&fresh.GBaselineX, &fresh.GBaselineY, &fresh.GBaselineZ})
        ResetArray(*v);
    page = std::move(fresh);
}

// Works out the page's first and last second, then sizes each channel by its sampling rate. On
// false the page may be left cleared or only partly sized, so its contents must not be used.
bool AllocateOpData(const ReadRequest& request, int dayIndex, SamplePage& page, int pageNumber)
{
    try {
        ClearSamplePage(page);
        const OperationDay& op = request.Ops.at(size_t(dayIndex));
        const QDate startDate = op.StartTime.date();
        const QDate endDate = op.EndTime.date();
        const QDate day = startDate.addDays(pageNumber - 1);
        const int64_t nDays = startDate.daysTo(endDate) + 1;

        QTime from(0, 0, 0), to(23, 59, 59);
        // Only the first page starts at the trip's start and only the last stops at its end; pages
        // between run the whole day. For a trip from the 1st 08:00:00 to the 3rd 10:00:00, page 1
        // starts at 08:00:00, page 2 has 86400 seconds and page 3 ends at 10:00:00.
        if (pageNumber == 1) {
            from = op.StartTime.time();
            if (nDays == 1)
                to = op.EndTime.time();
        } else if (pageNumber == nDays) {
            to = op.EndTime.time();
        }
        // Both ends count: 00:00:00 to 10:00:00 is 36001 seconds.
        const int n = from.secsTo(to) + 1;
        if (n < 1)
            throw std::runtime_error("page window ends before it starts");
        page.RecStart = WallTime(day, from);
        page.RecEnd = WallTime(day, to);

        const size_t s = size_t(n) + 1;
        // One slot per started ten seconds plus the unused element 0: n = 36001 gives 3601 slots
        // and a size of 3602, while n = 10 gives one slot and a size of 2.
        const size_t t = size_t((n - 1) / 10 + 1) + 1;
        const int kind = request.DataKind;
        const bool card = kind == 0 || kind == 1;

        // Zero in Coverage is cover::Unknown, so each second counts as a hole until something
        // marks it otherwise.
        for (auto* v : {&page.Speed, &page.Revolution, &page.ExpresswayStrip, &page.DriverStrip,
                        &page.LoadStrip, &page.PtoStrip, &page.RestStrip, &page.WaitingStrip,
                        &page.FerryStrip, &page.LoadingStrip, &page.UnloadingStrip,
                        &page.LoadUnloadStrip, &page.Coverage})
            ResetArray(*v, s);
        if (card)
            ResetArray(page.AccFlow, s);
        if (kind == 1) {
            for (auto* v : {&page.GSenX, &page.GSenY, &page.GSenZ})
                ResetArray(*v, s);
            for (auto* v : {&page.GBaselineX, &page.GBaselineY, &page.GBaselineZ})
                ResetArray(*v, s);
            if (request.MileageFlg == 1)
                ResetArray(page.Mileage, s);
        }
        // Distance does not follow the position arrays: for kind 0 it is per second while
        // positions are per ten seconds. An index computed for one must not be used on the other.
        ResetArray(page.Distance, kind == 1 ? t : s);
        if (kind == 0) {
            ResetArray(page.Temp1, s);
            ResetArray(page.Temp2, s);
        } else if (kind == 1) {
            for (auto* v : {&page.Temp1, &page.Temp2, &page.Temp3, &page.Temp4})
                ResetArray(*v, t);
        }
        const size_t pos = card ? t : s;
        ResetArray(page.Latitude, pos);
        ResetArray(page.Longitude, pos);
        ResetArray(page.Direction, pos);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("AllocateOpData"), e);
        return false;
    }
}

// Partitions around the middle element, then sorts both sides. The direction applies to Date only;
// equal dates are ordered by rising EventNo either way.
void SortDayEvents(EventItems& list, int first, int last, bool ascending)
{
    // Recursion on the smaller part keeps the stack shallow; the order of the elements is
    // the same as the plain two-sided recursion.
    while (true) {
        if (int(list.size()) - 1 <= 0 || first >= last)
            return;
        const int m = (first + last) / 2;
        EventItem pivot = list[size_t(m)];
        // The pivot is held in a copy, which frees slot first. During the loop, first + 1 to k
        // hold elements that sort before the pivot, and k + 1 to i - 1 those that do not.
        list[size_t(m)] = list[size_t(first)];
        int k = first;
        for (int i = first + 1; i <= last; ++i) {
            const EventItem& e = list[size_t(i)];
            const bool before = ascending ? e.Date < pivot.Date : e.Date > pivot.Date;
            const bool tieBefore = e.Date == pivot.Date && e.EventNo < pivot.EventNo;
            if (before || tieBefore) {
                ++k;
                std::swap(list[size_t(i)], list[size_t(k)]);
            }
        }
        // Element k is the last that sorts before the pivot, so it can fill the free slot and the
        // pivot takes its final place at k. Keys 3, 1, 2 become 1, 3, 2 with k at first, leaving
        // 3, 2 for the next round.
        list[size_t(first)] = list[size_t(k)];
        list[size_t(k)] = std::move(pivot);
        if (k - first < last - k) {
            SortDayEvents(list, first, k - 1, ascending);
            first = k + 1;
        } else {
            SortDayEvents(list, k + 1, last, ascending);
            last = k - 1;
        }
    }
}

// The output is reset before the input is read, so the two must be different lists. With no event
// for the day, only the empty element 0 remains.
void GetDayEvents(int dayIndex, const EventItems& events, EventItems& dayEvents)
{
    dayEvents.assign(1, EventItem{});
    if (events.size() < 2)
        return;
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].DayIndex == dayIndex)
            dayEvents.push_back(events[i]);
    const int count = int(dayEvents.size()) - 1;
    if (count > 0)
        SortDayEvents(dayEvents, 1, count, true);
}

// Holding delays the log entry only; the user's text grows at once, one line per notice.
void AddReaderNotice(ReadRequest& request, const QString& proc, const QString& text)
{
    if (request.HoldNoticeLog)
        request.HeldNoticeLog << proc << text;
    else
        ReaderLog(request.TruckID, proc, 0, text);
    if (!request.ReaderNotice.isEmpty())
        request.ReaderNotice += u'\n';
    request.ReaderNotice += text;
}

void FlushReaderNotices(ReadRequest& request)
{
    // Entries lie in pairs, procedure then text, hence the step of two.
    for (qsizetype i = 0; i + 1 < request.HeldNoticeLog.size(); i += 2)
        ReaderLog(request.TruckID, request.HeldNoticeLog[i], 0, request.HeldNoticeLog[i + 1]);
    request.HeldNoticeLog.clear();
    request.HoldNoticeLog = false;
}

void AddAlldataWarn(const ServerConfig& config, AlldataWarnItems& warnings, int code, int sensor,
                    float value, const QDateTime& when, int32_t latitude, int32_t longitude)
{
    if (config.BreakTime < 0)
        return;
    // Restores the empty element 0 in a bare list, so that the first warning lands at index 1.
    if (warnings.empty())
        warnings.resize(1);
    AlldataWarnItem w;
    w.Warning = code;
    w.Sensor = sensor;
    w.OcDate = when;
    w.WarnValue = value;
    // Zero counts as a valid coordinate; one negative value is enough to leave both texts empty.
    if (latitude >= 0 && longitude >= 0) {
        w.Latitude = QLatin1Char('N') + FormatDmsText(latitude);
        w.Longitude = QLatin1Char('E') + FormatDmsText(longitude);
        // No address-search control on this platform: the place name stays empty.
    }
    warnings.push_back(std::move(w));
}

