#pragma once
// Day marks of a registered card trip: the drivers' working days (WorkingMng, one row per
// office, driver and date) and the vehicle's and drivers' month calendars (TruckCalendar,
// DrvCalendar: a count per day D1…D31, a second count MD1…MD31 that only the office writes,
// and Kadou, the number of days whose D + MD is above 0). The dates of an operation run from
// the date of its start to the date of its end, both included.
#include "server/Registration.h"
#include "shared/WorkingCalendar.h"

#include <QDate>
#include <vector>

namespace kvx {

// Step six of the office rows: a working day of kind 0 for each driver slot and date
// (SysVer 5 with HasWorkingMng only). False after a logged error, with the client's message.
bool InsertWorkingMng(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                      QString& message);

// Adds the operation's days to the vehicle's and each driver's calendar. Any failure (a lock
// time-out, a deadlock, any other error) fails the registration, with the client's message, to
// be sent again: a trip is never reported registered without its days.
bool UpDateCalendar(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                    QString& message);
// The calendar rows of one vehicle ("TruckCalendar") or driver ("DrvCalendar"). False after a
// logged error.
bool UpDateCalendarData(RegistrationEnv env, const QString& table, const ReadRequest& request, int day,
                        int32_t identifier, const QString& recordTime);

} // namespace kvx
