#include "server/readers/ChartFiles.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ReaderSupport.h"

#include <QFile>

#include <algorithm>

namespace {
// The first records looked at to find where the records begin and which day a file holds.
constexpr qsizetype kProbeRecords = 16;

int64_t CounterAt(const uint8_t* record, const ChartLayout& layout)
{
    return layout.CounterBytes == 2 ? int64_t(uint16_t(LeI16(record + layout.CounterAt)))
                                    : int64_t(uint32_t(LeI32(record + layout.CounterAt)));
}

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
} // namespace

ChartLayout OneSecondLayout(int dataKind)
{
    // Kind 0: the distance counter; kind 1 has none in its one-second records: the fuel counter.
    return dataKind == 0 ? ChartLayout{20, 14, 2, 2, 3} : ChartLayout{32, 26, 4, 4, 1000};
}

ChartLayout TenSecondLayout()
{
    return ChartLayout{16, 10, 0, 2, 10};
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

bool EndsInsideRecord(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout, std::optional<int64_t> before)
{
    const qsizetype whole = (bytes.size() - offset) / layout.Size;
    const qsizetype rest = (bytes.size() - offset) % layout.Size;
    // The channel's first bytes: nothing before them tells stray bytes from a record begun, and
    // a file of them is what a recorder cut while writing its first record leaves.
    if (whole < 1 && !before)
        return rest > 0;
    if (whole >= 1)
        before = LastRecordCounter(bytes, offset, layout);
    if (!before || layout.CounterAt < 0 || rest < layout.CounterAt + layout.CounterBytes)
        return false;
    const auto* begun = reinterpret_cast<const uint8_t*>(bytes.constData()) + offset + whole * layout.Size;
    const int64_t modulus = layout.CounterBytes == 2 ? 65536 : int64_t(1) << 32;
    return (CounterAt(begun, layout) - *before + modulus) % modulus <= layout.MaxStep;
}

std::optional<int64_t> LastRecordCounter(const QByteArray& bytes, qsizetype offset, const ChartLayout& layout)
{
    const qsizetype whole = (bytes.size() - offset) / layout.Size;
    if (whole < 1 || layout.CounterAt < 0)
        return std::nullopt;
    return CounterAt(reinterpret_cast<const uint8_t*>(bytes.constData()) + offset + (whole - 1) * layout.Size, layout);
}

std::vector<QString> ChartDayFiles(const OperationDay& op, int count, const ChartLayout& layout,
                                   const std::function<QString(int)>& named)
{
    std::vector<QString> files(size_t(std::max(count, 0)) + 1);
    if (count < 1)
        return files;
    const int64_t from = WallSeconds(op.StartTime), to = WallSeconds(op.EndTime);
    const int64_t firstDay = WallSeconds(WallTime(op.StartTime.date()));
    // The page each named file's first dated record lies on (0: none, or no file).
    std::vector<int> dated(files.size(), 0);
    for (int n = 1; n <= count; ++n) {
        files[size_t(n)] = named(n);
        QFile f(files[size_t(n)]);
        if (files[size_t(n)].isEmpty() || !f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = f.read((kProbeRecords + 1) * layout.Size);
        const qsizetype offset = ChartRecordOffset(head, layout, from, to);
        const auto* raw = reinterpret_cast<const uint8_t*>(head.constData());
        for (qsizetype r = 0; r < (head.size() - offset) / layout.Size && dated[size_t(n)] == 0; ++r) {
            int64_t t = 0;
            if (DecodeRecordSeconds(raw + offset + r * layout.Size + layout.TimeAt, t) && from <= t && t <= to)
                dated[size_t(n)] = int(std::min<int64_t>((t - firstDay) / 86400 + 1, count));
        }
    }
    std::vector<QString> chosen = files;
    for (int n = 1; n <= count; ++n) {
        if (dated[size_t(n)] == 0 || dated[size_t(n)] == n)
            continue;
        // The file named for page n holds another day: page n takes the file holding its own.
        for (int k = 1; k <= count; ++k)
            if (dated[size_t(k)] == n) {
                chosen[size_t(n)] = files[size_t(k)];
                break;
            }
    }
    return chosen;
}
