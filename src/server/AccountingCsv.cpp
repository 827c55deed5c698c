/*
 * Turns one import into CSV lines and writes them as a single file. OutputCsv decides whether a
 * file is due, GetCsvName builds its path, and MakeSoftecData collects the header line, then the
 * work lines, then the cost lines, which are encoded and written together. The header and the file
 * name use the first operation and the first driver. Event, place and gate loops start at index 1
 * because element 0 is a placeholder, which also stands in when a lookup finds nothing. Failures
 * to find a folder or write the file end in the log.
 */
#include "server/AccountingCsv.h"

#include "core/Coordinates.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"
#include "server/DataIO.h"
#include "server/ServerLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace kvx {

namespace {

const QString kUnregistered = QStringLiteral("未登録");

QString Quoted(QString text) { return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"'; }
QString Day(const QDateTime& t) { return Quoted(t.toString(QStringLiteral("yyyy/MM/dd"))); }
QString Clock(const QDateTime& t) { return Quoted(t.toString(QStringLiteral("HH:mm"))); }
QString HourMin(qint64 seconds) { return QString::number(double(SecondsToHourMin(seconds)), 'f', 2); }
// Rounds down, not toward zero: 12.9 gives 12 and -0.5 gives -1.
QString Floor(double km) { return QString::number(qint64(std::floor(km))); }

void MakeSoftecHeaderData(const ReadRequest& request, QStringList& lines)
{
    const OperationDay& op = request.Ops.at(0);
    const DriverWorkTime& w = op.DriverTimes[0];
    const QString zero = Quoted(QStringLiteral("0"));
    // Without column names, the order and number of fields are the layout. The second distance is
    // floored after the subtraction: 100.2 less 40.9 gives 59, where flooring each first would
    // give 60.
    lines << QStringList{zero, Day(op.StartTime), Clock(op.StartTime), Day(op.EndTime), Clock(op.EndTime),
                         Quoted(CsvNumber4(request.TruckNo)), zero, Quoted(CsvNumber4(request.Drivers[0].DriverID)),
                         zero, zero, QStringLiteral("0"), QStringLiteral("0"), Floor(double(op.Distance)),
                         Floor(double(op.Distance) - op.EmptyLoadDist), HourMin(w.DriveTime), HourMin(w.RecessTime),
                         HourMin(w.WaitingTime), HourMin(w.OperateTime), QStringLiteral("0"), zero, zero}
                 .join(u',');
}

void MakeSoftecWorkData(const ServerConfig& config, PlaceList& places, const EventItems& events, QStringList& lines)
{
    const QString zero = Quoted(QStringLiteral("0")), empty = Quoted(QString()), bare = QStringLiteral("0");
    for (size_t i = 1; i < events.size(); ++i) {
        const EventItem& e = events[i];
        if (e.EventNo != 13 && e.EventNo != 15)
            continue;
        // Without a match this is entry 0, whose name FindCsvPlace has just set for this event, so
        // it must be used before the next search. The name is cut to 20 characters before quoting,
        // so the cut cannot split a doubled quote.
        const PlaceData& place = places.at(size_t(FindCsvPlace(config, places, e)));
        lines << QStringList{Quoted(QStringLiteral("1")), zero, zero, zero, zero, empty, bare, empty, bare, bare,
                             zero, bare, zero, empty, zero, zero, zero,
                             Quoted(e.EventNo == 13 ? QStringLiteral("0") : QStringLiteral("1")),
                             Quoted(QString::number(place.ID)), Quoted(place.Name.left(20)), Day(e.Date), Clock(e.Date)}
                     .join(u',');
    }
}

void MakeSoftecCostData(const TollGateList& gates, const EventItems& events, QStringList& lines)
{
    QString entry;
    for (size_t i = 1; i < events.size(); ++i) {
        const EventItem& e = events[i];
        if (e.EventNo != 62)
            continue;
        // An event without a positive OperationID opens a section when none is open; the next
        // event 62 closes it, whatever its OperationID. Gate A with 0, then gate B with 1200, give
        // one line "A ～ B" with 1200. A positive OperationID with no open section writes a line
        // with nothing before the "～". The gate text holds at least a space, so an empty entry
        // reliably means no open section.
        if (e.OperationID <= 0 && entry.isEmpty()) {
            entry = GetTollGateText(gates, e.PlaceID);
            continue;
        }
        lines << QStringList{Quoted(QStringLiteral("2")), Quoted(QStringLiteral("01")), QStringLiteral("0"),
                             QStringLiteral("0"), Quoted(QStringLiteral("1")), QString::number(e.OperationID),
                             Quoted(QStringLiteral("1")), QStringLiteral("0"),
                             Quoted(entry + QStringLiteral(" ～ ") + GetTollGateText(gates, e.PlaceID)), Day(e.Date)}
                     .join(u',');
        entry.clear();
    }
}

} // namespace

QString CsvNumber4(qint64 value)
{
    QString text = QString::number(value);
    // The minus sign counts as a character: -123 fits and gives "-0123". 10007 is cut to "0007",
    // read back as 7 and padded to "0007" again.
    if (text.size() > 4)
        value = text.right(4).toLongLong();
    text = QString::number(value < 0 ? -value : value).rightJustified(4, u'0');
    return value < 0 ? u'-' + text : text;
}

int FindCsvPlace(const ServerConfig& config, PlaceList& places, const EventItem& event)
{
    int best = 0;
    double bestMetres = 0;
    for (size_t k = 1; k < places.size(); ++k) {
        const PlaceData& p = places[k];
        if (p.Latitude <= 0 || p.Longitude <= 0)
            continue;
        const double metres =
            RoundHalfEven(CalcDistance(event.Longitude, event.Latitude, p.Longitude, p.Latitude, true) * 1000);
        // bestMetres starts at 0, so the first place in range is let in by best == 0. The strict
        // comparison keeps the earlier of two equals: 300, 120 and 120 metres at indexes 1 to 3
        // give 2.
        if (metres <= config.Radius && (best == 0 || metres < bestMetres)) {
            best = int(k);
            bestMetres = metres;
        }
    }
    // The caller's list is changed here, so it must hold an entry 0 and should be a copy.
    // GetAddress in DataIO.cpp returns an empty text, which makes the name "未捕捉".
    if (best == 0) {
        const QString address = GetAddress(config, event.Latitude, event.Longitude);
        places.at(0).Name = address.isEmpty() ? QStringLiteral("未捕捉") : address;
    }
    return best;
}

QString GetTollGateText(const TollGateList& gates, int32_t id)
{
    size_t index = 0;
    for (size_t k = 1; k < gates.size(); ++k) {
        if (gates[k].ID == id) {
            index = k;
            break;
        }
    }
    // An unknown ID leaves index at 0 and takes the placeholder's text; this branch is reached
    // only when the list has no entries at all.
    if (index >= gates.size())
        return kUnregistered + u' ' + kUnregistered;
    return gates[index].NamePrefix.left(6) + u' ' + gates[index].Name.left(8);
}

QString GetCsvPath(const ServerConfig& config, const ReadRequest& request)
{
    // A Windows drive path does not exist here, as a missing drive does not.
    const QString root = config.CsvFolder;
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        WriteLog(request.TruckID, QStringLiteral("Csvファイルの出力先が存在しません"));
        return QString();
    }
    const QString folder = QDir(root).filePath(request.ImportTime.toString(QStringLiteral("yyyyMMdd")));
    // Only the day folder is created; the root must exist already. mkpath also succeeds when the
    // folder is there from an earlier import.
    if (!QDir().mkpath(folder)) {
        WriteLog(request.TruckID, QStringLiteral("GetCsvPath:0:") + folder + QStringLiteral(" を作成できません"));
        return QString();
    }
    return folder + u'/';
}

QString GetCsvName(const ServerConfig& config, const ReadRequest& request)
{
    // This runs before the other tests, so the day folder is made even when the truck number or an
    // empty operation list then rules out a file.
    const QString folder = GetCsvPath(config, request);
    if (folder.isEmpty() || request.TruckNo <= 0 || request.Ops.empty())
        return QString();
    return folder + CsvNumber4(request.TruckNo) + QStringLiteral("00") + CsvNumber4(request.Drivers[0].DriverID) +
           request.Ops[0].StartTime.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".CSV");
}

bool MakeSoftecData(const ServerConfig& config, const CsvLists& lists, const ReadRequest& request,
                    const EventItems& events, QStringList& lines)
{
    lines.clear();
    if (request.Ops.empty()) {
        WriteLog(request.TruckID, QStringLiteral("MakeSoftecHeaderData:0:the import has no operation"));
        return false;
    }
    // lists is const and FindCsvPlace renames entry 0, so the search works on a copy. Entry 0 is
    // added if absent and its ID set to 0, the ID written for events without a place.
    PlaceList places = lists.Places;
    if (places.empty())
        places.resize(1);
    places[0].ID = 0;
    MakeSoftecHeaderData(request, lines);
    MakeSoftecWorkData(config, places, events, lines);
    MakeSoftecCostData(lists.Gates, events, lines);
    return true;
}

void OutputCsv(const ServerConfig& config, const CsvLists& lists, const ReadRequest& request, const EventItems& events)
{
    if ((request.DataKind != 0 && request.DataKind != 1) || config.CsvType != 1)
        return;
    const QString path = GetCsvName(config, request);
    if (path.isEmpty())
        return;
    // Removed first, so that a failed export leaves no file of that name behind.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        WriteLog(request.TruckID, QStringLiteral("OutputCsv:0:") + path + QStringLiteral(" を削除できません"));
        return;
    }
    QStringList lines;
    if (!MakeSoftecData(config, lists, request, events, lines))
        return;
    // The file is opened without text mode, so the CR LF added here is written as it stands.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToCp932(line) + "\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        WriteLog(request.TruckID, QStringLiteral("OutputCsv:0:") + file.errorString());
}

void OutputCsv(RegistrationEnv env, const ReadRequest& request, const EventItems& events)
{
    // Tested here as well as in the other overload, so the server's lists are not copied when no
    // file is due.
    if ((request.DataKind != 0 && request.DataKind != 1) || env.Config.CsvType != 1)
        return;
    const ServerContext& server = TheServer();
    OutputCsv(env.Config, CsvLists{server.CsvPlaces, server.TollGates}, request, events);
}

} // namespace kvx
