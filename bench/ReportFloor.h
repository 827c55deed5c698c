// The floor of the daily-report benchmarks: loading the report data of the trips.
#pragma once

#include "core/DbConnection.h"
#include "reports/daily/ReportDataLoad.h"

#include <QElapsedTimer>

#include <vector>

// Milliseconds of loading the report data of the trips (IDs as the report run takes them) under
// the current report settings; -1 when the load fails.
inline double LoadReportDataMs(const QString& tripIds)
{
    std::vector<DailyReport::ReportTrip> trips;
    std::vector<DailyReport::ReportSampleSet> sets;
    std::vector<DailyReport::ReportEvent> events;
    PlaceList places;
    QStringList comments;
    QElapsedTimer t;
    t.start();
    if (!DailyReport::LoadReportData(TheDb(), {}, tripIds, trips, sets, events, places, comments, 0))
        return -1;
    return t.nsecsElapsed() / 1e6;
}
