// A day page's 10-second chart file as the ten-second reader reads it.
#include "server/readers/TenSecondDay.h"

#include "server/readers/ReaderSupport.h"

#include <algorithm>
#include <climits>

using namespace chartreader;

namespace tensecond {
namespace {
// What the distance counter may move from the record at `from` to the one due after the record
// at `last`: ten seconds on, or where the recorder runs again on that day after a pause (within
// ten seconds of it: a day's file holds that day's records), by the one-second speeds, at the
// top speed where they are lost. A file's last bytes whose counter goes further are stray, not
// a record begun.
int64_t TailAllowance(const SamplePages& pages, int64_t from, int64_t last)
{
    int64_t due = last + 10;
    for (size_t k = 1; k < pages.size(); ++k) {
        const int64_t start = WallSeconds(pages[k].RecStart);
        if (last < start || last >= start + pages[k].seconds())
            continue;
        for (int64_t s = due; s < start + pages[k].seconds(); ++s)
            if (HasRecord(pages[k], int(s - start) + 1)) {
                if (s > due)
                    due = s + 9;
                break;
            }
        break;
    }
    const SpeedRun run = SpeedsBetween(pages, from, due);
    return CounterAllowance(run.SpeedSum + run.Unknown * kTopSpeed, due - from);
}
} // namespace

DayFile OpenDayFile(const ReadRequest& request, const SamplePages& pages, ChartCoverage* coverage, int n,
                    const ChartDayFile& dayFile, const QString& relative, std::optional<QByteArray>& recordBefore)
{
    const OperationDay& op = request.Ops[0];
    const ChartLayout layout = TenSecondLayout();
    DayFile file;
    file.Path = dayFile.Path;
    std::optional<QByteArray> data = QByteArray();
    if (!file.Path.isEmpty()) {
        data = ReadWholeFile(file.Path);
        if (!data)
            throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + file.Path);
    }
    file.Noted = NoteFile(coverage ? &coverage->TenSecond : nullptr, n, request.Folder, file.Path, relative, data);
    if (file.Noted)
        file.Noted->Holds = dayFile.Holds;
    file.Offset = ChartRecordOffset(*data, layout, WallSeconds(op.StartTime), WallSeconds(op.EndTime));
    if (file.Noted) {
        file.Noted->EndsInsideRecord =
            EndsInsideRecord(*data, file.Offset, layout, recordBefore,
                             [&](int64_t from, int64_t last) { return TailAllowance(pages, from, last); });
        if (auto last = LastWholeRecord(*data, file.Offset, layout))
            recordBefore = std::move(last);
    }
    file.Data = std::move(*data);
    return file;
}

} // namespace tensecond
