#pragma once
// The trip data sheet of the daily report ("Sheet2"): one block of five rows per report row
// (the trip's values in its first two rows; the template's formulas own the other three),
// then the events of the trips shown, below the last block. The cell addresses are what the
// templates read.
#include "core/Places.h"
#include "reports/daily/ReportSamples.h"

#include <QStringList>
#include <vector>

class Worksheet;

namespace DailyReport {

// The placeholder every block cell starts with (text "-").
inline constexpr const char* kSheet2Placeholder = "'-";

// "---" for a wave index that could not be computed, else the index to three decimals.
QString WaveIndexText(double value);

// Writes the blocks of rows 1..n (row 0 first when the driver totals are wanted), rows
// 5k+1..5k+2 of block k; afterwards row 0 is an empty row again. Ends silently (no block)
// when the "BaseDate" setting is not a number, and at a refused write.
void WriteReportSheet2(Worksheet& sheet, std::vector<ReportTrip>& trips, const QStringList& comments,
                       qint32 driverFilter);

// The events of the rows shown, one sheet row each from the first row after the blocks (for a
// driver filter: after blocksBefore blocks, plus the totals block when wanted), over as many
// rows as the event list holds, so rows left over are cleared.
void WriteReportEvents(Worksheet& sheet, const PlaceList& places, const std::vector<ReportTrip>& trips,
                       const std::vector<ReportEvent>& events, qint32 driverFilter, qint32 blocksBefore);

} // namespace DailyReport
