/*
 * Lists the calendar days an operation touches.
 */
#include "shared/WorkingCalendar.h"

std::vector<QDate> OperationDates(const QDateTime& start, const QDateTime& end)
{
    std::vector<QDate> dates;
    // An invalid date or an end before the start gives an empty list.
    for (QDate d = start.date(); d.isValid() && d <= end.date(); d = d.addDays(1))
        dates.push_back(d);
    return dates;
}
