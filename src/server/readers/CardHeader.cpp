// Header step of a "read" request: the card header file, the Orvane marker and the dispatch by
// data kind, followed by the master lookups, the duplicate check, the backup and the unit presets.
#include "server/readers/CardReaders.h"
#include "server/readers/FinishingMark.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

namespace {
const QString kHeaderFile = QStringLiteral("events\\header.dat");
// Day 2000 of the system's date encoding; earlier operation dates are refused.
QDateTime EarliestOperationDate()
{
    return WallTime(1905, 6, 22);
}
} // namespace

void CheckOrvane(ReadRequest& request)
{
    if (request.DataKind > 0)
        return;
    request.DataKind = CardFileExists(request.Folder, QStringLiteral("events\\Orvane.dat")) ? 1 : 0;
}

bool ReadHeader(ReadRequest& request, QString& message)
{
    try {
        const QString path = FindCardFile(request.Folder, kHeaderFile);
        if (path.isEmpty()) {
            message = QStringLiteral("headerファイルが存在しません");
            return false;
        }
        const auto lines = ReadTextLines(path);
        if (!lines)
            throw ReaderError(ReaderErr::FileNotFound, QStringLiteral("ファイルが見つかりません。"));
        if (lines->size() > 2)
            throw std::logic_error("third line");   // refused below with the general message
        QList<QStringList> fields;
        for (const QString& line : *lines) {
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() != 4)
                throw std::logic_error("field count");
            fields << f;
        }
        std::optional<QDateTime> start, end;
        if (fields.size() >= 1)
            start = ParseCardDate(fields[0][0]);
        if (fields.size() >= 2)
            end = ParseCardDate(fields[1][0]);
        if (!start || !end || *start < EarliestOperationDate() || *end < EarliestOperationDate() ||
            *end < *start) {
            message = QStringLiteral("headerファイルの運行日時情報が異常です");
            return false;
        }
        message.clear();
        const int32_t truckId = RoundToLong(LeadingNumber(fields[0][1]));
        const int32_t driver1 = RoundToLong(LeadingNumber(fields[0][2]));
        const int32_t driver2 = RoundToLong(LeadingNumber(fields[0][3]));
        if (truckId <= 0) {
            message = QStringLiteral("headerファイルの車両IDがゼロです");
            return false;
        }
        if (driver1 <= 0) {
            message = QStringLiteral("headerファイルの乗務員IDがゼロです");
            return false;
        }
        request.TruckID = truckId;
        request.Drivers[0].DriverID = driver1;
        if (driver2 > 0)
            request.Drivers[1].DriverID = driver2;

        OperationDay& op = request.Ops[0];
        op.StartTime = *start;
        op.EndTime = *end;
        const int cap = request.DataKind == 0 ? 7 : 10;
        if (DayDiff(op.StartTime, op.EndTime) + 1 > cap) {
            // A card holds no record past its last day: nothing of the operation (calendar
            // days, months, events) reaches further. The sample step ends it with its records.
            request.StatedEnd = op.EndTime;
            op.EndTime = WallTime(op.StartTime.date().addDays(cap - 1), QTime(23, 59, 59));
        }
        op.DayCount = int(std::min<int64_t>(DayDiff(op.StartTime, op.EndTime) + 1, cap));
        op.Date = WallTime(op.EndTime.date());
        return true;
    } catch (const ReaderError& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadHeader"), e);
    } catch (const std::exception&) {
        // A third line or a line of other than four fields: no log line.
    }
    if (message.isEmpty())
        message = QStringLiteral("headerファイルに異常があります");
    return false;
}

bool ReadHeaderData(ReadRequest& request, const ServerConfig& config, DbConnection& db,
                    QString& message, int& noData)
{
    try {
        request.ImportTime = CurrentWallTime();
        CheckOrvane(request);
        bool ok = false;
        switch (request.DataKind) {
        case 0:
        case 1:
            ok = ReadHeader(request, message);
            break;
        case 90:
            ok = ReadKRMVHeader(request, message);
            break;
        case 100:
            ok = ReadMtkHeader(request, config, message, noData);
            break;
        default:
            message = QStringLiteral("運行データの形式が特定できません");
            noData = -1;
            ok = false;
            break;
        }
        if (!ok) {
            if (message.isEmpty())
                message = QStringLiteral("運行データヘッダ読込エラー");
            return false;
        }
        ReadTruckInfo(db, request, config);
        ReadDriverInfo(db, request, config);
        ReadTruckCostJisseki(db, request, config);
        ReadCriterion(db, request, config);
        // A card whose registration committed before its server ended, and whose finishing
        // steps never ran, goes on to have them done; it was backed up when first sent.
        request.FinishingOnly = FinishingDue(db, request);
        if (!request.FinishingOnly) {
            if (CheckDataExist(db, request, message))
                return false;
            BackupData(request, config);
        }
        ReadDrivePreference(request, config);
        return true;
    } catch (const std::exception& e) {
        ReaderLog(request.TruckID, QStringLiteral("ReadHeaderData"), e);
    }
    if (message.isEmpty())
        message = QStringLiteral("運行データヘッダ読込エラー");
    return false;
}
