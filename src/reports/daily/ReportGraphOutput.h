#pragma once
// The graph pictures of a daily report and the graph rows that tell the printed sheet where to
// find them. Each sample set that passes the output's filters takes a block of ten rows on the
// graph sheet; its first row holds the number of pictures, their span and the file prefix (and,
// in the ideal-speed batch, the descriptor and the divergence episodes). The pictures are
// "Speed<i>_<n>.bmp" in the report graph folder, i the set's position in the array.
#include "platformgui/Workbook.h"
#include "reports/daily/ReportRunState.h"
#include "reports/daily/ReportSamples.h"
#include "reports/daily/ReportTrip.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <vector>

namespace DailyReport {

// The common application-data folder's "QUORBA/Gavrel", without a trailing separator.
QString GetReportGraphFolder();
// Removes every ".bmp" file of the graph folder, whatever the letter case; errors are ignored.
void DeleteReportGraphs();

// Minutes between the time labels of a coach graph of spanMinutes minutes.
int CoachTickMinutes(int spanMinutes);
// The coach graph's span: 1440 when the trip crosses 24 hour boundaries or more, else the
// minute boundaries crossed plus 2.
int CoachSpanMinutes(const QDateTime& start, const QDateTime& end);
// Hours per speed graph page: 24 from 24 hour boundaries on, else the boundaries crossed plus
// one when the end is not on a whole hour.
int SpeedPageHours(const QDateTime& start, const QDateTime& end);
// The first row of block k (from 1): 10 × (k − 1) + 1, one lower with report kind 1 or more.
int GraphBlockRow(int block, qint32 reportKind);
// The ideal-speed batch's descriptor: GraphChoice "," worst-total flag "," low "-" high.
QString ReportGraphDescriptor(const IdealSpeedReportSettings& settings);
// The picture prefix of sample set i: the graph folder & "/Speed" & i & "_".
QString ReportGraphPrefix(int setIndex);

// One coach graph per set whose trip row has a MaxSpeed (the set's block stays empty when the
// set has no samples). surface is replaced by an image of the coach graph's height.
// driverFilter 0: every driver. A refused workbook call ends the output silently.
void OutputCoachGraphs(Worksheet& graphSheet, QImage& surface, const std::vector<ReportTrip>& trips,
                       const std::vector<ReportSampleSet>& sets, qint32 reportKind, qint32 driverFilter);
// Speed graph pages per set, or in the ideal-speed batch the divergence close-ups (with
// GraphChoice 3 after the set's first speed page).
void OutputSpeedGraphs(Worksheet& graphSheet, QImage& surface, const std::vector<ReportSampleSet>& sets,
                       qint32 reportKind, qint32 driverFilter);

} // namespace DailyReport
