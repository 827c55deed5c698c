#pragma once
// Month calendars of vehicles ("TruckCalendar") and drivers ("DrvCalendar"): a count per day
// D1…D31, a second count MD1…MD31 that only the office writes, and Kadou, the number of days
// whose D + MD is above 0. Registering a trip adds its days, removing one takes them off; both
// programs do the latter, so the day arithmetic lives here. The dates of an operation run from
// the date of its start to the date of its end, both included.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

class DbConnection;

// Every calendar date from the date of `start` to the date of `end`.
std::vector<QDate> OperationDates(const QDateTime& start, const QDateTime& end);

// `table` is "TruckCalendar" or "DrvCalendar" (fixed by the callers, never operator text).
// Adds 1 to each day first..last of one identifier's rows (a month without a row gets one),
// or takes 1 off (never below 0; a month without a row is left alone), recounting Kadou and
// stamping REC_UpDate (and REC_NewDate of a new row) with `stamp`. False when a statement
// failed.
bool AddCalendarDays(DbConnection& db, const QString& table, int32_t identifier, const QDate& first,
                     const QDate& last, const QVariant& stamp);
bool RemoveCalendarDays(DbConnection& db, const QString& table, int32_t identifier, const QDate& first,
                        const QDate& last, const QVariant& stamp);

// A working day of kind 0 (WorkingMng) for the office, driver and date: added unless there,
// otherwise only WorkKind set back to 0 and REC_UpDate renewed, so that the times the office
// entered stay. Two writers of the same day leave one row. `stamp` null: the server's clock.
// False when a statement failed.
bool MarkWorkingDay(DbConnection& db, int32_t belongId, int32_t driverId, const QVariant& workDate,
                    const QVariant& stamp);
