#pragma once
// The report's events, the per-second samples of each trip and driver, and the evaluation
// comments printed beside the grades. Arrays keep element 0 as a placeholder; entries start
// at 1.
#include "reports/daily/ReportTrip.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <vector>

class DbConnection;

namespace DailyReport {

struct ReportEvent {
    qint32 GeneralID = 0;
    QDateTime Date;
    qint32 EventNo = 0;
    qint32 Latitude = 0;    // 1/1000 minute of arc
    qint32 Longitude = 0;
    qint32 PlaceID = 0;
    qint32 OperationID = 0;
};

// One of the worst divergences from the ideal speed (found by the loading's divergence search).
struct DivergenceEpisode {
    QDateTime GraphStart;   // start of the episode's graph window
    QDateTime PeakTime;     // the first sample with the largest deviation
    qint32 PeakDiff = 0;    // km/h
    qint32 PeakIndex = 0;   // sample index of PeakTime
    QString PeakAddress;
    qint32 PeakSpeed = 0;   // the higher of the actual and the ideal speed at the peak
};

struct ReportSampleSet {
    qint32 GeneralID = 0;            // 0 while the set holds nothing
    qint32 DriverID = 0;
    QDateTime RecStart;              // sample i is at RecStart + (i - 1) s
    QDateTime RecEnd;
    std::vector<quint8> Speed;       // km/h per second
    qint32 TruckID = 0;              // only in the real/ideal speed report mode
    std::vector<double> IdealSpeed;  // only when the ideal-speed graph is wanted
    std::vector<qint32> Latitude;    // only with the ideal-speed graph and addresses
    std::vector<qint32> Longitude;
    qint32 EpisodeCount = 0;
    std::vector<DivergenceEpisode> Episodes;
    // After FixSampleDirections: 0..3599 a heading; 10000 + heading: no position fix;
    // negative: minus the heading taken over for any other raw value.
    std::vector<qint16> Direction;
};

struct SampleReadOptions {
    bool IdealSpeedReportMode = false;
    bool IdealGraphWanted = false;
    bool Address = false;
    static SampleReadOptions FromProgram();
};

// The event statement: deleted events, driving start and end (40, 41) never; temporary-stop
// results (107, 108) only with temporary-stop checking.
QString ReportEventSql(const QList<qint32>& ids, bool useTemporarilyStop);

// Fills events 1..n in trip and sequence order and counts them on the first row of their trip.
// A failed reading empties the list and clears the rows' counts; no message.
void ReadReportEvents(DbConnection& db, const QList<qint32>& ids, std::vector<ReportTrip>& trips,
                      std::vector<ReportEvent>& events, bool useTemporarilyStop);

// The first row (from 1) of the trip; false when there is none.
bool FindReportTrip(qint32 tripId, const std::vector<ReportTrip>& trips, int* index);

QString ReportSampleSql(const QList<qint32>& ids, const SampleReadOptions& options);

// One set per report row: set i holds the day pages of row i's trip and driver in page order
// (GeneralID 0 and no samples when it has none); pages of a trip and driver without a row are
// ignored. Headings are stretched to one per second (card data store one per 10 s; a page
// without headings counts every second as having a fix). False after its own message
// ("[OpData]データ読込エラー：") when no page exists or the query fails.
bool ReadReportSamples(DbConnection& db, const QList<qint32>& ids, const std::vector<ReportTrip>& trips,
                       std::vector<ReportSampleSet>& sets,
                       const SampleReadOptions& options = SampleReadOptions::FromProgram());

// Rewrites the headings as described at ReportSampleSet::Direction; sets without samples are
// passed over.
void FixSampleDirections(std::vector<ReportSampleSet>& sets);

// Comment 0 is the fixed "not set" text; with the file ("comment_gps.txt", or
// "comment_gps_BB.txt" with the bike bands) in the program folder, comments 1..35 hold its
// first 35 lines, each "," becoming a line break.
void ReadEvalComments(QStringList& comments, bool bikeBands);
void ReadEvalComments(QStringList& comments);

} // namespace DailyReport
