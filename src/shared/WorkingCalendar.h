#pragma once
// Month calendars of vehicles ("TruckCalendar") and drivers ("DrvCalendar"): a count per day
// D1…D31, a second count MD1…MD31 that only the office writes, and Kadou, the number of days
// whose D + MD is above 0. Registering a trip adds its days, removing one takes them off (see
// shared/SharedRows.h, through which every writer changes them). The dates of an operation run
// from the date of its start to the date of its end, both included.
#include <QDate>
#include <QDateTime>
#include <vector>

// Every calendar date from the date of `start` to the date of `end`.
std::vector<QDate> OperationDates(const QDateTime& start, const QDateTime& end);
