#pragma once
// The driver totals block of the batch daily report: row 0 of the report trip rows sums the
// rows of one driver (and, in the ideal-speed batch, one vehicle), then turns the sums into
// per-trip means and wave indices.
#include "reports/daily/ReportTrip.h"

#include <vector>

namespace DailyReport {

// The number of rows summed into row 0 by the last BuildDriverTotal; it keeps its value until
// the next one.
qint32& DriverTripCount();

// Adds the rows of driverID (and of TheReportRun().ReportTruckID) into row 0, which the caller
// has emptied; driverID 0 or less takes every row. Row 0 gets the criterion of the first row
// counted and TotalDays the distinct calendar dates the rows cover. A sum that overflows its
// field ends the summing there, as far as it got.
void BuildDriverTotal(std::vector<ReportTrip>& trips, qint32 driverID);

// Row 0's criterion from row index's: the speed targets and the score thresholds (not the
// temporary-stop thresholds and weights).
void CopyCriterionToTotalRow(std::vector<ReportTrip>& trips, int index);

// Row 0's sums into per-trip means (accelerations, halves to even) and wave indices (summed
// losses over summed distances per band); a band to which no row gave distance gets -1 like
// a trip row's. Nothing changes when no row was counted.
void FinishDriverTotal(std::vector<ReportTrip>& trips, qint32 driverID);

} // namespace DailyReport
