#pragma once
// Day marks of a registered card trip: the drivers' working days (WorkingMng, one row per
// office, driver and date) and the vehicle's and drivers' month calendars (TruckCalendar,
// DrvCalendar: a count per day D1…D31, a second count MD1…MD31 that only the office writes,
// and Kadou, the number of days whose D + MD is above 0). The dates of an operation run from
// the date of its start to the date of its end, both included. The marks are gathered with the
// month costs and written together in the lock order every writer of these rows keeps
// (shared/SharedRows.h).
#include "server/Registration.h"
#include "shared/SharedRows.h"
#include "shared/WorkingCalendar.h"

#include <QDate>
#include <vector>

namespace kvx {

// Step six of the office rows: a working day of kind 0 for each driver slot and date
// (SysVer 5 with HasWorkingMng only).
void InsertWorkingMng(RegistrationEnv env, const ReadRequest& request, int day, SharedRowChanges& changes);

// The operation's days added to the vehicle's and each driver's calendar, where the tables are.
// False, logged, with the client's message, when the tables cannot be looked for.
bool UpDateCalendar(RegistrationEnv env, const ReadRequest& request, int day, SharedRowChanges& changes,
                    QString& message);

// Writes the gathered month costs, working days and calendars. A failure of any of them fails
// the registration, logged, with the client's message: a trip is never registered without its
// days.
bool WriteSharedRows(RegistrationEnv env, const ReadRequest& request, const SharedRowChanges& changes,
                     const QString& recordTime, QString& message);

} // namespace kvx
