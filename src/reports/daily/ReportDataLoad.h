#pragma once
// Everything a daily report needs for a list of trips: places, report rows, events, sample sets
// and comments, the grading, and — when the run asks for it — the ideal speed and the worst
// divergences from it. The arrays belong to the caller and are replaced as a whole.
#include "core/Places.h"
#include "reports/daily/ReportRunState.h"
#include "reports/daily/ReportSamples.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DbConnection;

namespace DailyReport {

inline constexpr const char* kReportErrorTitle = "日報出力エラー";
inline constexpr int kMaxDivergenceEpisodes = 5;

// Where the progress texts go ("データ読込中." ...); the caller's status panel.
using ReportStatusSink = std::function<void(const QString&)>;
// The place name of a position (1/1000 minute of arc); false when there is none.
using ReportAddressLookup = std::function<bool(qint32 latitude, qint32 longitude, QString& address)>;

// The main window's address search, or none while no main window is loaded.
ReportAddressLookup MainScreenAddressLookup();

// Empties the three arrays down to their placeholder element 0.
void ResetReportArrays(std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets,
                       std::vector<ReportEvent>& events);

// Up to five episodes per set where the speed departs from the ideal speed by at least
// KairiHabaLow (a run's peak above KairiHabaHigh discards it): largest peak first, equal peaks
// in time order, each with its graph window start and, when wanted, its address.
void FindDivergenceEpisodes(std::vector<ReportSampleSet>& sets, const IdealSpeedReportSettings& settings,
                            const ReportAddressLookup& lookup);

// False after a message when the list is not a list of trip numbers (arrays untouched), or when
// a reader failed (it showed its own message; the arrays keep what was read). The ideal-speed
// pass and the episode search run when IdealSpeedReport.IdealGraphWanted; the ideal-speed pass
// alone with the coaching template.
bool LoadReportData(DbConnection& db, const ReportStatusSink& status, const QString& tripIds,
                    std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets,
                    std::vector<ReportEvent>& events, PlaceList& places, QStringList& comments,
                    qint32 reportKind);

} // namespace DailyReport
