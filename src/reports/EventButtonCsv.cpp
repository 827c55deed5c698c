/*
 * Exports the event-button presses of a period to one CSV file per driver. OutputEventButtonCsv
 * builds the query, reads the presses into a vector and hands it to the writer, which first marks
 * the rows in place and then streams them out. Day marking and file switching both compare
 * neighbouring rows, so the rows must stay in the query's driver and time order.
 */
#include "reports/EventButtonCsv.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/Places.h"
#include "core/ValueConverters.h"
#include "core/clsAlarmLong.h"
#include "platform/Cp932.h"
#include "reports/lists/ButtonList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace mdlOutputCSVEventButton {

namespace {

// Pending events are handled even without a progress channel, so the window stays responsive and
// other handlers can run between two rows.
void Step(clsAlarmLong* progValue)
{
    if (progValue)
        progValue->setCurrentValue(1);
    QCoreApplication::processEvents();
}

} // namespace

ListQuery MakeEventButtonSql(const QDateTime& from, const QDateTime& to, const QList<qint32>& drivers)
{
    if (!from.isValid() || !to.isValid())
        return {};
    ListQuery q;
    QString sql = QStringLiteral(
        "SELECT G.ID, D.ID AS DriverID, D.Name AS DriverName, E.Date AS EventDate, E.SeqNo, E.Latitude,"
        " E.Longitude, E.PlaceID FROM General AS G WITH (READPAST)"
        " INNER JOIN DriversOfOp AS DOF WITH (READPAST) ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"
        " INNER JOIN Drivers AS D ON D.ID=DOF.DriverID"
        " INNER JOIN Trucks AS T ON T.ID=G.TruckID"
        // Deleted presses are not attendance.
        " INNER JOIN EventLog AS E ON E.GeneralID=G.ID AND E.EventNo=51 AND E.REC_DelFlag=0"
        " WHERE G.StartTime BETWEEN ? AND ? AND G.Rec_DelFlag=0");
    q.Params << from << to;
    // An empty list means all drivers, and the clause must then be left out because IN() is not
    // valid SQL. Drivers 5 and 12 give IN(?,?), bound after the two dates.
    if (!drivers.isEmpty()) {
        QStringList marks;
        for (qint32 id : drivers) {
            marks << QStringLiteral("?");
            q.Params << id;
        }
        sql += QStringLiteral(" AND D.ID IN(") + marks.join(QLatin1Char(',')) + QStringLiteral(") ");
    }
    // The files and the day groups rely on this order.
    sql += QStringLiteral(" ORDER BY D.ID, E.Date, E.SeqNo, G.ID");
    q.Sql = sql;
    return q;
}

bool ReadGeneral(const ListQuery& query, std::vector<EventButtonRow>& rows, clsAlarmLong* progMax,
                 clsAlarmLong* progValue)
{
    rows.clear();
    PlaceList places;
    LoadPlaces(TheDb(), places);
    const bool ok = ListReport::ReadRows(query, QStringLiteral("該当データがありません。"), progMax, progValue,
                                         [&](const DbReader& r) {
        EventButtonRow row;
        row.DriverID = ToLong(NzNumber(r.value(QStringLiteral("DriverID"))));
        row.DriverName = NzText(r.value(QStringLiteral("DriverName")));
        const QVariant date = r.value(QStringLiteral("EventDate"));
        // A press without a time keeps its row, with the date text and place left empty.
        if (!date.isNull()) {
            row.EventDateText = date.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            row.PlaceName = mdlPrintButtonList::PressPlaceName(places, r);
        }
        rows.push_back(std::move(row));
    });
    if (!ok)
        rows.clear();
    return ok;
}

// Each pass takes the run of rows from i up to end that share driver and calendar day. Presses at
// 08:00, 12:00 and 17:30 get "1", nothing and "2". Presses at 23:50 and 00:10 fall on different
// days and do not pair up.
void MarkClockKinds(std::vector<EventButtonRow>& rows)
{
    size_t i = 0;
    while (i < rows.size()) {
        const qint32 driver = rows[i].DriverID;
        const QString day = rows[i].EventDateText.left(10);
        size_t end = i + 1;
        while (end < rows.size() && rows[end].DriverID == driver && rows[end].EventDateText.left(10) == day)
            ++end;
        rows[i].ClockKind = QStringLiteral("1");
        // With a single press end - 1 is i itself, so without this test its "1" would be
        // overwritten by "2".
        if (end - i >= 2)
            rows[end - 1].ClockKind = QStringLiteral("2");
        i = end;
    }
}

QString CsvLine(const QStringList& fields)
{
    QStringList quoted;
    // Each field is taken by value because replace changes the string in place.
    for (QString f : fields)
        quoted << QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return quoted.join(QLatin1Char(','));
}

bool WriteEventButtonCsv(std::vector<EventButtonRow>& rows, const EventCsvOutput& output, clsAlarmLong* progValue)
{
    MarkClockKinds(rows);
    // Fixed once before the loop, so a run that passes midnight still gives its files the same
    // day.
    const QString day = (output.Today.isValid() ? output.Today : QDate::currentDate()).toString(QStringLiteral("yyyyMMdd"));
    QFile file;
    qint32 current = 0;
    // Tells the first row apart even when its DriverID is 0, the starting value of current.
    bool open = false;
    // Callers build the reason before this runs, so the error text is taken before close can reset
    // it.
    const auto fail = [&file](const QString& why) {
        file.close();
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(),
                          QStringLiteral("出力時に、エラーが発生しました\n") + why);
        return false;
    };
    const auto write = [&file](const QStringList& fields) {
        const QByteArray bytes = ToCp932(CsvLine(fields)) + QByteArrayLiteral("\r\n");
        return file.write(bytes) == bytes.size();
    };
    for (const EventButtonRow& row : rows) {
        if (!open || row.DriverID != current) {
            // The file must be closed before setFileName gives it another name; on the first row
            // closing does nothing.
            file.close();
            current = row.DriverID;
            // The ID is padded to seven digits, 12 becoming 0000012. A second run with the same
            // day and folder replaces the file, as it is opened with Truncate.
            const QString name = QStringLiteral("%1-%2.csv").arg(day).arg(current, 7, 10, QLatin1Char('0'));
            file.setFileName(QDir(output.OutPath).filePath(name));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ") + file.errorString());
            open = true;
            if (!write({QStringLiteral("氏名"), QStringLiteral("日付"), QStringLiteral("時間"),
                        QStringLiteral("出勤・退勤区分"), QStringLiteral("住所")}))
                return fail(file.errorString());
        }
        // Without AllCSVFlag, presses between the first and last of a day are skipped but still
        // advance the progress. With it, each press is written and the mark column stays empty.
        if (output.AllCSVFlag || !row.ClockKind.isEmpty()) {
            const QDateTime at = QDateTime::fromString(row.EventDateText, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            const QString date = at.isValid() ? at.toString(QStringLiteral("yyyyMMdd")) : QString();
            const QString time = at.isValid() ? at.toString(QStringLiteral("HH:mm")) : QString();
            if (!write({row.DriverName, date, time, output.AllCSVFlag ? QString() : row.ClockKind, row.PlaceName}))
                return fail(file.errorString());
        }
        Step(progValue);
    }
    file.close();
    return true;
}

bool OutputEventButtonCsv(const QDateTime& from, const QDateTime& to, const EventCsvOutput& output,
                          clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    std::vector<EventButtonRow> rows;
    const ListQuery query = MakeEventButtonSql(from, to, output.AllDriverFlag ? QList<qint32>{} : output.Drivers);
    // Stopping here means no file is created or replaced when the read fails or finds nothing.
    if (!ReadGeneral(query, rows, progMax, progValue))
        return false;
    return WriteEventButtonCsv(rows, output, progValue);
}

} // namespace mdlOutputCSVEventButton
