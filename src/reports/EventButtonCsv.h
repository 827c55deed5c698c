#pragma once
// The event-button CSV: the presses of the event button (event 51) on the trips of a period,
// one CP932 file per driver ("<folder>/yyyymmdd-0000012.csv", CR LF, every field quoted) with
// the driver's name, the date, the time, the clock-in/clock-out mark (the first press of the
// driver's day "1", the last "2") and the place of the press.
#include "reports/ListReports.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

class clsAlarmLong;

struct EventButtonRow {
    qint32 DriverID = 0;
    QString DriverName;
    QString EventDateText;   // "yyyy/mm/dd hh:mm:ss"; empty when the press has no time
    QString PlaceName;
    QString ClockKind;       // "1", "2" or empty
};

// What the window hands to one output run.
struct EventCsvOutput {
    QString OutPath;
    bool AllDriverFlag = false;
    bool AllCSVFlag = false;       // every press, not only clock-in and clock-out
    QList<qint32> Drivers;         // the chosen drivers; ignored with AllDriverFlag
    QDate Today;                   // the file names' day; invalid: today
};

namespace mdlOutputCSVEventButton {

// One output run: places loaded, presses read, files written. Messages through the dialog
// service; false when nothing (or not everything) was written.
bool OutputEventButtonCsv(const QDateTime& from, const QDateTime& to, const EventCsvOutput& output,
                          clsAlarmLong* progMax, clsAlarmLong* progValue);

// Undeleted presses of the trips starting in the period, a shared trip's presses for each of
// its drivers, in driver, time and sequence order. Period and drivers bound.
ListQuery MakeEventButtonSql(const QDateTime& from, const QDateTime& to, const QList<qint32>& drivers);

// One row per press; "該当データがありません。" and false when there is none.
bool ReadGeneral(const ListQuery& query, std::vector<EventButtonRow>& rows, clsAlarmLong* progMax,
                 clsAlarmLong* progValue);

// "1" on the first press of each driver's day, "2" on the last of a day with two or more.
void MarkClockKinds(std::vector<EventButtonRow>& rows);

// One quoted CSV line without its line end; an embedded quote is doubled.
QString CsvLine(const QStringList& fields);

// The files of the rows; on a failure the message, the files already written kept, false.
bool WriteEventButtonCsv(std::vector<EventButtonRow>& rows, const EventCsvOutput& output, clsAlarmLong* progValue);

} // namespace mdlOutputCSVEventButton
