#include "server/readers/ChartFiles.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/SpeedJudge.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace {
// The first records looked at to find where the records begin and which day a file holds.
constexpr qsizetype kProbeRecords = 16;

// How many of the first records from `offset` carry a valid time within [from, to].
int DatedRecords(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout, int64_t from, int64_t to)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype records = std::min((bytes.size() - offset) / layout.Size, kProbeRecords);
    int dated = 0;
    for (qsizetype r = 0; r < records; ++r) {
        int64_t t = 0;
        dated += DecodeRecordSeconds(raw + offset + r * layout.Size + layout.TimeAt, t) && from <= t && t <= to;
    }
    return dated;
}

// Whether the low `shown` bytes of a counter of `width` bytes at `p` are those of a value at
// the counter's limit: all its bits set, or (32 bits) either end of its signed range.
bool CounterAtLimit(const uint8_t* p, int shown, int width)
{
    static constexpr uint32_t kLimits[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u};
    for (const uint32_t limit : kLimits) {
        if (width == 2 && limit != 0xFFFFFFFFu)
            continue;
        bool same = true;
        for (int k = 0; k < shown && same; ++k)
            same = p[k] == uint8_t(limit >> (8 * k));
        if (same)
            return true;
    }
    return false;
}

// The records a counter may have moved over since it last read a sound value.
constexpr qsizetype kCounterLookBack = 4096;

// The low `shown` bytes of the counter's last sound value before the bytes after the last whole
// record (-1: none), and in `records` how many records on from it they come: the last whole
// record's, unless that reads a limit (damage: the value before it), or the first of the records
// that stood on its value; `from` is that record.
int64_t SoundCounterBefore(const QByteArray& bytes, qsizetype offset, qsizetype whole, const ChartLayout& layout,
                           const uint8_t* prior, int shown, int64_t& records, const uint8_t*& from)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.constData()) + offset;
    const auto counterOf = [&](const uint8_t* r) { return CounterLowBytes(r, layout, shown); };
    const auto atLimit = [&](const uint8_t* r) {
        return CounterAtLimit(r + layout.CounterAt, layout.CounterBytes, layout.CounterBytes);
    };
    const auto full = [&](const uint8_t* r) { return CounterLowBytes(r, layout, layout.CounterBytes); };
    records = 1;
    from = prior;
    if (whole < 1)
        return atLimit(prior) ? -1 : counterOf(prior);
    const qsizetype stop = std::max<qsizetype>(whole - kCounterLookBack, 0);
    qsizetype r = whole - 1;
    while (r >= stop && atLimit(raw + r * layout.Size))
        --r;
    if (r < stop)
        return -1;
    const int64_t value = full(raw + r * layout.Size);
    while (r > stop && full(raw + (r - 1) * layout.Size) == value)
        --r;
    records = whole - r;
    from = raw + r * layout.Size;
    return counterOf(from);
}
} // namespace

ChartLayout OneSecondLayout(int dataKind)
{
    // Kind 0: the distance counter; kind 1 has none in its one-second records: the fuel counter.
    return dataKind == 0 ? ChartLayout{20, 14, 2, 2, 3, true} : ChartLayout{32, 26, 4, 4, 1000, true};
}

ChartLayout TenSecondLayout()
{
    return ChartLayout{16, 10, 0, 2, 10};
}

int64_t CounterLowBytes(const uint8_t* record, const ChartLayout& layout, int shown)
{
    int64_t v = 0;
    for (int k = shown - 1; k >= 0; --k)
        v = v * 256 + record[layout.CounterAt + k];
    return v;
}

qsizetype ChartRecordOffset(const QByteArray& bytes, const ChartLayout& layout, int64_t from, int64_t to)
{
    qsizetype best = 0;
    int most = DatedRecords(bytes, 0, layout, from, to);
    for (qsizetype k = 1; k < layout.Size && k < bytes.size(); ++k) {
        const int dated = DatedRecords(bytes, k, layout, from, to);
        if (dated > most) {
            most = dated;
            best = k;
        }
    }
    return best;
}

bool EndsInsideRecord(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout,
                      const std::optional<QByteArray>& before,
                      const std::function<int64_t(int64_t from, int64_t last)>& counterAllowance)
{
    // The most a speed moves from one second to the next where the bytes there show no date
    // to judge them by (stray bytes may read as any speed), and the engine speed byte at or
    // under which the engine stands.
    constexpr int kSpeedStep = 20;
    constexpr int kEngineStill = 10;
    const qsizetype whole = (bytes.size() - offset) / layout.Size;
    const qsizetype rest = (bytes.size() - offset) % layout.Size;
    // The channel's first bytes: nothing before them tells stray bytes from a record begun, and
    // a file of them is what a recorder cut while writing its first record leaves.
    if (whole < 1 && !before)
        return rest > 0;
    const std::optional<QByteArray> last = whole >= 1 ? LastWholeRecord(bytes, offset, layout) : before;
    if (rest == 0 || !last || last->size() != layout.Size)
        return false;
    const auto* begun = reinterpret_cast<const uint8_t*>(bytes.constData()) + offset + whole * layout.Size;
    const auto* prior = reinterpret_cast<const uint8_t*>(last->constData());
    // A last whole record without a time is stray bytes, a record's worth or more: the bytes
    // after it would be judged by stray bytes, which they may well continue. Stray too.
    if (int64_t lastTime = 0; whole >= 1 && !DecodeRecordSeconds(prior + layout.TimeAt, lastTime))
        return false;
    bool continues = false;   // the counter's every byte there, going on from the last
    // As many of the counter's bytes as there are, from its lowest: they continue the counter
    // by no more than its step for each record since it last read a sound value (a value at the
    // counter's limit is damage, and a counter standing on one value may have been stuck on it).
    // Bytes that read a limit show nothing, as a damaged counter reads them. A single byte of a
    // counter that steps by more than a byte holds shows nothing. What the card recorded besides
    // of the seconds since bounds the counter further (a counter stood where the vehicle did).
    if (layout.CounterAt >= 0 && rest > layout.CounterAt) {
        const int shown = int(std::min<qsizetype>(rest - layout.CounterAt, layout.CounterBytes));
        const int64_t modulus = int64_t(1) << (8 * shown);
        int64_t records = 1;
        const uint8_t* from = prior;
        const int64_t then = SoundCounterBefore(bytes, offset, whole, layout, prior, shown, records, from);
        int64_t allowed = layout.MaxStep * records;
        int64_t fromTime = 0, lastTime = 0;
        if (counterAllowance && DecodeRecordSeconds(from + layout.TimeAt, fromTime) &&
            DecodeRecordSeconds(prior + layout.TimeAt, lastTime) && fromTime <= lastTime)
            allowed = std::min(allowed, counterAllowance(fromTime, lastTime));
        if (modulus > allowed && then >= 0 &&
            !CounterAtLimit(begun + layout.CounterAt, shown, layout.CounterBytes)) {
            const int64_t now = CounterLowBytes(begun, layout, shown);
            if ((now - then + modulus) % modulus > allowed)
                return false;
            continues = shown == layout.CounterBytes;
        }
    }
    if (layout.Speeds) {
        // Where the bytes reach the record's year and month, or its whole counter going on from
        // the last, which stray bytes do not continue, a speed the speed judge would take from
        // the record before (a vehicle braking hard). So too for a record begun standing: a
        // vehicle stops from a slow speed in a second, and a recorder is most often cut once it stands.
        const bool dated = rest > layout.TimeAt + 1 || continues;
        const int rise = dated ? speeds::kRisePerSecond : kSpeedStep;
        const int fall = dated || begun[0] == 0 ? speeds::kFallPerSecond : kSpeedStep;
        const int step = int(begun[0]) - int(prior[0]);
        if (step > rise || -step > fall)
            return false;
        if (rest >= 2 && begun[0] > 0 && begun[1] <= kEngineStill)
            return false;
    }
    // The time's bytes there are: not before the last record's, and of its day (year, month,
    // day) when that is in the same file; after the last record of the files before, a later day.
    if (rest > layout.TimeAt) {
        const int shown = int(std::min<qsizetype>(rest - layout.TimeAt, 6));
        for (int k = 0; whole >= 1 && k < std::min(shown, 3); ++k)
            if (begun[layout.TimeAt + k] != prior[layout.TimeAt + k])
                return false;
        if (std::lexicographical_compare(begun + layout.TimeAt, begun + layout.TimeAt + shown, prior + layout.TimeAt,
                                         prior + layout.TimeAt + shown))
            return false;
    }
    return true;
}

std::optional<QByteArray> LastWholeRecord(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout)
{
    const qsizetype whole = (bytes.size() - offset) / layout.Size;
    if (whole < 1)
        return std::nullopt;
    return bytes.mid(offset + (whole - 1) * layout.Size, layout.Size);
}

std::optional<QByteArray> LastDatedRecord(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.constData()) + offset;
    for (qsizetype r = (bytes.size() - offset) / layout.Size - 1; r >= 0; --r)
        if (int64_t t = 0; DecodeRecordSeconds(raw + r * layout.Size + layout.TimeAt, t))
            return bytes.mid(offset + r * layout.Size, layout.Size);
    return std::nullopt;
}

std::vector<ChartDayFile> ChartDayFiles(const OperationDay& op, int count, const ChartLayout& layout,
                                        const std::function<QString(int)>& named)
{
    std::vector<ChartDayFile> chosen(size_t(std::max(count, 0)) + 1);
    if (count < 1)
        return chosen;
    // Files named for days past the trip's last page too: a header whose end falls short of the
    // card's files leaves them unread, and a day's records swapped into one are that day's.
    constexpr int kBeyond = 31;
    std::vector<QString> files(size_t(count + kBeyond) + 1);
    int total = count;
    for (int n = 1; n <= count + kBeyond; ++n) {
        files[size_t(n)] = named(n);
        if (n > count && !files[size_t(n)].isEmpty())
            total = n;
    }
    files.resize(size_t(total) + 1);
    const int64_t from = WallSeconds(op.StartTime), to = WallSeconds(op.EndTime);
    const int64_t firstDay = WallSeconds(WallTime(op.StartTime.date()));
    // The page a named file's records lie on: that of its first and last dated records when
    // both lie on one page, else its own (records misdated at one end); 0: none, or no file.
    std::vector<int> dated(files.size(), 0);
    // Named files of fewer bytes than a record: a cut in the first record of a day's file.
    std::vector<uint8_t> begun(files.size(), 0);
    const auto pageOf = [&](const QByteArray& bytes, qsizetype at, bool last) {
        const auto* raw = reinterpret_cast<const uint8_t*>(bytes.constData());
        const qsizetype records = (bytes.size() - at) / layout.Size;
        for (qsizetype i = 0; i < records; ++i) {
            const qsizetype r = last ? records - 1 - i : i;
            int64_t t = 0;
            if (DecodeRecordSeconds(raw + at + r * layout.Size + layout.TimeAt, t) && from <= t && t <= to)
                return int(std::min<int64_t>((t - firstDay) / 86400 + 1, count));
        }
        return 0;
    };
    for (int n = 1; n <= total; ++n) {
        QFile f(files[size_t(n)]);
        if (files[size_t(n)].isEmpty() || !f.open(QIODevice::ReadOnly))
            continue;
        begun[size_t(n)] = f.size() > 0 && f.size() < layout.Size;
        const QByteArray head = f.read((kProbeRecords + 1) * layout.Size);
        const qsizetype offset = ChartRecordOffset(head, layout, from, to);
        const int first = pageOf(head, offset, false);
        if (first == 0)
            continue;
        // The last records, on the same record boundaries as the first.
        const qsizetype whole = (f.size() - offset) / layout.Size;
        const qsizetype tailFrom = offset + std::max<qsizetype>(whole - kProbeRecords, 0) * layout.Size;
        QByteArray tail;
        if (f.seek(tailFrom))
            tail = f.read(offset + whole * layout.Size - tailFrom);
        const int last = pageOf(tail, 0, true);
        dated[size_t(n)] = last == 0 || last == first ? first : n <= count ? n : 0;
    }
    // The page whose named file each page reads: its own, unless that holds none of its records
    // (another day's, or none at all) and another page's does.
    std::vector<int> source(files.size(), 0);
    for (int n = 1; n <= count; ++n) {
        source[size_t(n)] = n;
        if (dated[size_t(n)] == n)
            continue;
        for (int k = 1; k <= total; ++k)
            if (k != n && dated[size_t(k)] == n) {
                source[size_t(n)] = k;
                break;
            }
    }
    std::vector<uint8_t> read(files.size(), 0);
    for (int n = 1; n <= count; ++n)
        read[size_t(source[size_t(n)])] = 1;
    for (int n = 1; n <= count; ++n) {
        chosen[size_t(n)].Path = files[size_t(source[size_t(n)])];
        if (source[size_t(n)] != n || dated[size_t(n)] == n)
            continue;
        // Its own file holds another page's records and is read there: this page has none, unless
        // a file no page reads holds the beginning of one record (a day's file cut in its first
        // record and then swapped with this one): read for this page, it is told as cut.
        for (int m = 1; m <= count; ++m)
            if (m != n && source[size_t(m)] == n) {
                chosen[size_t(n)] = ChartDayFile{QString(), m};
                for (int k = 1; k <= total; ++k)
                    if (!read[size_t(k)] && begun[size_t(k)]) {
                        chosen[size_t(n)].Path = files[size_t(k)];
                        read[size_t(k)] = 1;
                        break;
                    }
                break;
            }
    }
    return chosen;
}
