// Verification data (data kind 90): a three-line text header and a file of one speed record per
// second, for one vehicle and one driver named in the request.
#include "server/readers/CardReaders.h"
#include "server/readers/ChartReaderSupport.h"
#include "server/readers/ReaderSupport.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace {
const QString kSpanMismatch = QStringLiteral("KRMV検証データヘッダファイルの運行期間がデータと一致しません");

// Whether the header's days exceed what `records` speed records, one a second from the start,
// reach (one day more for a file cut short): a damaged end date.
bool SpanBeyondRecords(const OperationDay& op, qint64 records)
{
    const int reached = int(DayDiff(op.StartTime, op.StartTime.addSecs(records))) + 1;
    return op.DayCount > reached + 1;
}

QDateTime ToSecond(const QDateTime& t)
{
    const QTime tm = t.time();
    return WallTime(t.date(), QTime(tm.hour(), tm.minute(), tm.second()));
}

// Verification data carries no distance counter of its own; the day's distance is taken from the
// counter by the statistics, so the counter is built here: shaped by the integrated speed and
// scaled to the header's distance when there is one, or the plain integral of the speed.
void FillDistanceCounter(OperationDay& op, SamplePages& pages)
{
    int64_t total = 0;        // km/h-seconds
    int64_t seconds = 0;
    for (size_t p = 1; p < pages.size(); ++p)
        for (int i = 1; i <= pages[p].seconds(); ++i) {
            total += pages[p].Speed[size_t(i)];
            ++seconds;
        }
    const double header = std::nearbyint(double(op.Distance));   // tenths of a km
    int64_t cum = 0;
    int64_t elapsed = 0;
    double counter = 0;
    for (size_t p = 1; p < pages.size(); ++p) {
        SamplePage& pg = pages[p];
        if (int(pg.Distance.size()) - 1 < pg.seconds())
            continue;
        for (int i = 1; i <= pg.seconds(); ++i) {
            cum += pg.Speed[size_t(i)];
            ++elapsed;
            if (header > 0)
                counter = total > 0 ? std::floor(header * double(cum) / double(total))
                                    : std::floor(header * double(elapsed) / double(seconds));
            else
                counter = std::floor(double(cum) / 360.0);
            pg.Distance[size_t(i)] = int16_t(uint16_t(int64_t(counter) & 0xFFFF));
        }
    }
    if (header <= 0)
        op.Distance = float(counter);
}
} // namespace

int KrmvSpeed(uint8_t high, uint8_t low)
{
    const double tenths = double(high) * 256 + low;
    const double kmh = std::nearbyint(tenths / 10);
    return kmh > 255 ? 255 : int(kmh);
}

bool KrmvSpeedReached(uint8_t high, uint8_t low)
{
    // The largest speed a record stores; what lies beyond it (0xFFFF, a damaged high byte) no
    // vehicle drives.
    return std::nearbyint((double(high) * 256 + low) / 10) <= 255;
}

bool ReadKRMVHeader(ReadRequest& request, QString& message)
{
    try {
        const QString path = FindCardFile(request.Folder, QStringLiteral("DataHeader.txt"));
        if (path.isEmpty()) {
            message = QStringLiteral("KRMV検証データヘッダファイルが存在しません");
            return false;
        }
        const auto lines = ReadTextLines(path);
        if (!lines)
            throw ReaderError(ReaderErr::FileNotFound, QStringLiteral("ファイルが見つかりません。"));
        if (lines->size() < 3) {
            message = QStringLiteral("KRMV検証データヘッダファイルに異常があります");
            return false;
        }
        OperationDay& op = request.Ops[0];
        const auto start = ParseCardDate((*lines)[0]);
        const auto end = ParseCardDate((*lines)[1]);
        if (!start || !end)
            throw ReaderError(ReaderErr::TypeMismatch, QStringLiteral("型が一致しません。"));
        bool ok = false;
        const double km = (*lines)[2].trimmed().toDouble(&ok);
        if (!ok)
            throw ReaderError(ReaderErr::TypeMismatch, QStringLiteral("型が一致しません。"));
        op.StartTime = ToSecond(*start);
        op.EndTime = ToSecond(*end);
        // A distance beyond what a float holds reads as the largest one: the speed step finds
        // it beyond any drive, tells so and takes the distance from the speeds.
        op.Distance = std::isfinite(km) && std::abs(km) * 10 <= std::numeric_limits<float>::max()
                          ? float(km * 10)
                          : std::numeric_limits<float>::max();

        message = QStringLiteral("GPSデータの運行日時情報が異常です");
        const QDate earliest(1905, 6, 22);
        if (op.StartTime.date() < earliest || op.EndTime.date() < earliest || op.StartTime > op.EndTime)
            return false;
        message.clear();
        if (request.TruckID <= 0) {
            message = QStringLiteral("選択された車両IDがゼロです");
            return false;
        }
        if (request.Drivers[0].DriverID <= 0) {
            message = QStringLiteral("選択された乗務員IDがゼロです");
            return false;
        }
        op.DayCount = int(DayDiff(op.StartTime, op.EndTime) + 1);
        op.Date = WallTime(op.EndTime.date());
        // Judged against the speed file's size before anything is looked up or set up for the
        // header's days (a month's costs per month of a damaged end date's span); a folder
        // without the file holds no record at all.
        const QString speeds = FindCardFile(request.Folder, QStringLiteral("filSpeedInfo.bin"));
        if (SpanBeyondRecords(op, speeds.isEmpty() ? 0 : QFileInfo(speeds).size() / 4)) {
            message = kSpanMismatch;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadKRMVHeader"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("KRMV検証データヘッダファイルに異常があります");
    return false;
}

bool ReadKrmvSpeedData(ReadRequest& request, SamplePages& pages, EventItems& events, QString& message)
{
    try {
        OperationDay& op = request.Ops[0];
        op.FirstPage = 1;
        op.LastPage = op.DayCount;
        const QString path = FindCardFile(request.Folder, QStringLiteral("filSpeedInfo.bin"));
        if (path.isEmpty()) {
            message = QStringLiteral("KRMV検証データファイルが存在しません");
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ReaderError(ReaderErr::Io, QStringLiteral("ファイルを開けません: ") + path);
        if (file.size() == 0) {
            message = QStringLiteral("KRMV検証データファイルに異常があります");
            return false;
        }
        const QByteArray data = file.readAll();
        const auto* raw = reinterpret_cast<const uint8_t*>(data.constData());
        const qsizetype records = data.size() / 4;
        // The file holds one record a second from the start, so the header may not claim more
        // days than the records reach (one more for a file cut short): a damaged end date must
        // not make the reader set up a page for every day up to it.
        if (SpanBeyondRecords(op, records)) {
            message = kSpanMismatch;
            return false;
        }
        pages.assign(size_t(std::max(op.DayCount, 0)) + 1, SamplePage{});
        for (SamplePage& p : pages)
            ClearSamplePage(p);
        for (int p = 1; p <= op.DayCount; ++p)
            if (!AllocateOpData(request, 0, pages[size_t(p)], p)) {
                message = QStringLiteral("運行データメモリ確保エラー");
                return false;
            }
        int64_t t = WallSeconds(op.StartTime);
        const int64_t endT = WallSeconds(op.EndTime);
        int p = 1;
        int64_t pageStart = WallSeconds(pages[1].RecStart);
        int64_t pageEnd = WallSeconds(pages[1].RecEnd);
        int count = 0;
        // Records of a speed no vehicle reaches: damaged, their seconds unknown.
        int unreached = 0;
        int64_t firstUnreached = 0;
        for (qsizetype r = 0; r < records; ++r) {
            const bool reached = KrmvSpeedReached(raw[r * 4], raw[r * 4 + 1]);
            const int speed = reached ? KrmvSpeed(raw[r * 4], raw[r * 4 + 1]) : 0;
            if (t > pageEnd) {
                ++p;
                if (p > op.DayCount)
                    break;
                pageStart = WallSeconds(pages[size_t(p)].RecStart);
                pageEnd = WallSeconds(pages[size_t(p)].RecEnd);
            }
            pages[size_t(p)].Speed.at(size_t(t - pageStart + 1)) = uint8_t(speed);
            pages[size_t(p)].Coverage.at(size_t(t - pageStart + 1)) = reached ? cover::Recorded : cover::Unknown;
            if (!reached && unreached++ == 0)
                firstUnreached = t;
            ++count;
            if (t >= endT)
                break;
            ++t;
        }
        if (count == 0) {
            message = QStringLiteral("KRMV検証ファイルにデータが存在しません。");
            return false;
        }
        const auto stamp = [](int64_t s) { return FromWallSeconds(s).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")); };
        if (unreached > 0)
            AddReaderNotice(request, QStringLiteral("ReadKrmvSpeedData"),
                            QStringLiteral("filSpeedInfo.binに車両が出せない速度の記録が%1件あります（最初は %2 の記録）。"
                                           "壊れた記録として登録せず、その秒は記録がないものとして登録します")
                                .arg(unreached)
                                .arg(stamp(firstUnreached)));
        // A file ending inside a record was cut while it was written: the seconds after its last
        // whole record up to the end are unknown.
        const int64_t lastRecord = WallSeconds(op.StartTime) + count - 1;
        if (data.size() % 4 != 0 && lastRecord < endT)
            AddReaderNotice(request, QStringLiteral("ReadKrmvSpeedData"),
                            QStringLiteral("filSpeedInfo.binが途中で切れています。") + stamp(lastRecord) +
                                QStringLiteral(" より後の ") + chartreader::DurationText(endT - lastRecord) +
                                QStringLiteral("（運行終了まで）は記録がないものとして登録します"));
        // No speed record reaches beyond 255 km/h: a header distance further than the records'
        // seconds drive at that speed is damaged, and the distance is taken from the speeds.
        if (double(op.Distance) > double(count) * 255 / 360 + 1) {
            AddReaderNotice(request, QStringLiteral("ReadKrmvSpeedData"),
                            QStringLiteral("DataHeader.txtの走行距離が速度の記録で走れる距離を超えています。"
                                           "走行距離は速度の記録から求めます"));
            op.Distance = 0;
        }
        FillDistanceCounter(op, pages);
        if (events.empty())
            events.resize(1);
        EventItem logon;
        logon.Date = op.StartTime;
        logon.EventNo = 1;
        logon.DriverID = request.Drivers[0].DriverID;
        events.push_back(logon);
        EventItem recordEnd = logon;
        recordEnd.Date = op.EndTime;
        recordEnd.EventNo = 3;
        events.push_back(recordEnd);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadKrmvSpeedData"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("KRMV検証データファイルに異常があります");
    return false;
}
