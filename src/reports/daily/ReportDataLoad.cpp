/*
 * Fills the caller's arrays for a list of trips and searches the sample sets for the largest gaps
 * between actual and ideal speed. LoadReportData runs the readers in order: trips come first
 * because events and samples are read against them, then grading, then the optional ideal-speed
 * pass. FindDivergenceEpisodes needs that pass done, since it compares each set's Speed with its
 * IdealSpeed. Element 0 of the arrays is a placeholder, so the loops and counts here start at 1.
 */
#include "reports/daily/ReportDataLoad.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "reports/daily/ReportGrading.h"
#include "reports/daily/ReportIdealSpeed.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <utility>

namespace DailyReport {

namespace {

// Directions from this value up make a sample's deviation count as 0.
constexpr qint16 kNoFixDirection = 10000;

// In the default rounding mode halves go to the even neighbour: 24.5 gives 24, 25.5 gives 26.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

void Status(const ReportStatusSink& status, int dots)
{
    if (status)
        status(QStringLiteral("データ読込中") + QString(dots, QLatin1Char('.')));
}

// The runs of one set in sample order; the peak of each is its first sample with the largest
// deviation. Runs whose peak exceeds the upper width are dropped.
void CollectEpisodes(ReportSampleSet& set, const IdealSpeedReportSettings& s)
{
    // The caller must pass at least two elements; on an empty vector this subtraction would wrap
    // around.
    const size_t last = set.Speed.size() - 1;
    bool open = false;
    for (size_t i = 1; i <= last; ++i) {
        const quint8 speed = set.Speed[i];
        const double ideal = i < set.IdealSpeed.size() ? set.IdealSpeed[i] : 0.0;
        const bool noFix = i < set.Direction.size() && set.Direction[i] >= kNoFixDirection;
        // A standing vehicle or a sample without a usable direction gets deviation 0, which also
        // ends an open run when the lower width is above 0.
        const int d = speed == 0 || noFix ? 0 : RoundHalfEven(std::abs(speed - ideal));
        if (d >= s.KairiHabaLow && !open) {
            set.Episodes.push_back(DivergenceEpisode{});
            // Starting below any possible deviation makes the opening sample the first peak.
            set.Episodes.back().PeakDiff = -1;
            ++set.EpisodeCount;
            open = true;
        }
        if (!open)
            continue;
        DivergenceEpisode& e = set.Episodes.back();
        // The strict comparison keeps the earliest of several equal peaks.
        if (d > e.PeakDiff) {
            // Sample 1 lies at RecStart itself, so sample i is i - 1 seconds later.
            e.PeakTime = set.RecStart.addSecs(static_cast<qint64>(i) - 1);
            e.PeakDiff = d;
            e.PeakIndex = static_cast<qint32>(i);
            // The larger of the two speeds is kept, because the graph picks its vertical scale
            // from it. Speed 60 against ideal 84 gives PeakSpeed 84 and PeakDiff 24.
            e.PeakSpeed = speed > ideal ? speed : RoundHalfEven(ideal);
        }
        // A run still open at the last sample is closed here too, so its upper width is checked as
        // well.
        if (i == last || d < s.KairiHabaLow) {
            open = false;
            // The whole run goes, not just the samples above the limit. With widths 10 and 40,
            // deviations 12, 45, 15, 3 leave no episode.
            if (e.PeakDiff > s.KairiHabaHigh) {
                set.Episodes.pop_back();
                --set.EpisodeCount;
            }
        }
    }
}

} // namespace

ReportAddressLookup MainScreenAddressLookup()
{
    return [](qint32 latitude, qint32 longitude, QString& address) {
        // The window is looked up at each call, so the returned function keeps working when the
        // main window comes or goes later.
        MainScreenInterface* screen = TheMainScreen();
        return screen != nullptr && screen->GetAddress(latitude, longitude, address);
    };
}

void ResetReportArrays(std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets,
                       std::vector<ReportEvent>& events)
{
    trips.assign(1, ReportTrip{});
    sets.assign(1, ReportSampleSet{});
    events.assign(1, ReportEvent{});
}

void FindDivergenceEpisodes(std::vector<ReportSampleSet>& sets, const IdealSpeedReportSettings& settings,
                            const ReportAddressLookup& lookup)
{
    for (size_t j = 1; j < sets.size(); ++j) {
        ReportSampleSet& set = sets[j];
        set.EpisodeCount = 0;
        set.Episodes.assign(1, DivergenceEpisode{});
        if (set.Speed.size() < 2)
            continue;
        CollectEpisodes(set, settings);
        if (set.EpisodeCount == 0)
            continue;

        std::vector<DivergenceEpisode>& e = set.Episodes;
        // Sorting comes before the cut below, so the episodes dropped are the smallest peaks and
        // not the latest ones.
        for (int a = 1; a < set.EpisodeCount; ++a) {
            for (int b = a + 1; b <= set.EpisodeCount; ++b) {
                if (e[a].PeakDiff < e[b].PeakDiff || (e[a].PeakDiff == e[b].PeakDiff && e[a].PeakTime > e[b].PeakTime))
                    std::swap(e[a], e[b]);
            }
        }
        if (set.EpisodeCount > kMaxDivergenceEpisodes) {
            set.EpisodeCount = kMaxDivergenceEpisodes;
            // One more than the limit, for the placeholder: eight episodes shrink to six elements,
            // 0 to 5.
            e.resize(kMaxDivergenceEpisodes + 1);
        }
        for (int k = 1; k <= set.EpisodeCount; ++k) {
            // The window starts half its length before the peak, 150 of 300 seconds or 30 of 60.
            // Near the start of the record it is moved to RecStart, and the peak then sits left of
            // the middle.
            e[k].GraphStart = e[k].PeakTime.addSecs(settings.Scale == 5 ? -150 : -30);
            if (e[k].GraphStart < set.RecStart)
                e[k].GraphStart = set.RecStart;
            const size_t at = static_cast<size_t>(e[k].PeakIndex);
            // Addresses are looked up after the cut, so a set costs at most five searches. A
            // failed search leaves the address as it was.
            if (settings.Address && lookup && at < set.Latitude.size() && at < set.Longitude.size()) {
                QString address;
                if (lookup(set.Latitude[at], set.Longitude[at], address))
                    e[k].PeakAddress = address;
            }
        }
    }
}

bool LoadReportData(DbConnection& db, const ReportStatusSink& status, const QString& tripIds,
                    std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets,
                    std::vector<ReportEvent>& events, PlaceList& places, QStringList& comments,
                    qint32 reportKind)
{
    // The readers build their IN lists from these numbers, never from the text itself.
    const std::optional<QList<qint32>> ids = ParseReportIdList(tripIds);
    if (!ids) {
        Dialogs().message(DialogIcon::Critical, QString::fromUtf8(kReportErrorTitle), QString::fromUtf8(kBadIdListText));
        return false;
    }
    try {
        Status(status, 1);
        LoadPlaces(db, places);
        Status(status, 2);
        ResetReportArrays(trips, sets, events);
        Status(status, 3);
        if (!ReadReportTrips(db, *ids, trips))
            return false;
        Status(status, 4);
        ReadReportEvents(db, *ids, trips, events, TheConfig().UseTemporarilyStop);
        Status(status, 5);
        if (!ReadReportSamples(db, *ids, trips, sets))
            return false;
        Status(status, 6);
        ReadEvalComments(comments);
        CalcGrade(trips, reportKind);

        const ReportRunState& run = TheReportRun();
        if (run.IdealSpeedReport.IdealGraphWanted) {
            // The episode search reads the ideal speeds this pass provides; a sample without one
            // would be compared with 0.
            RunIdealSpeedPass(trips, sets, false);
            FindDivergenceEpisodes(sets, run.IdealSpeedReport, MainScreenAddressLookup());
        }
        // The sets already hold their ideal speeds (and mph speeds) when the pass above ran; a
        // second pass would convert the speeds to miles once more.
        else if (run.DrivingCoachTemplate)
            RunIdealSpeedPass(trips, sets, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace DailyReport
