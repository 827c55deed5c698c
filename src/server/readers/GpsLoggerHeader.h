#pragma once
// Header step and track reading of a GPS-logger import (data kind 100): the work folder's track
// file ("MtkDataSat" or "MtkData") is read into memory, cut into candidate operations at long
// pauses (or at midnight), each trimmed to its sustained movement, and every survivor becomes one
// operation day of the request. What is left out (fixes out of order, spans too short to be an
// operation) is told in the reply.
#include "core/TrackRecord.h"
#include "server/readers/ServerTrip.h"

#include <QDate>
#include <functional>
#include <vector>

struct ServerConfig;

using Track = std::vector<TrackPoint>;

struct TrackSpan {
    int First = 0;
    int Last = 0;
};

// Date values (days since 1899-12-30) and the readers' wall times. Safe for any value: whole
// wall seconds since 1970, saturated at +-1e15 s, 0 for NaN.
int64_t TrackSeconds(double dateValue);
QDateTime TrackTime(double dateValue);
double DateValueOf(int64_t wallSeconds);
// The day number (days since 1970, rounded down) of wall seconds; any int64 value.
inline int64_t TrackDay(int64_t wallSeconds)
{
    const int64_t q = wallSeconds / 86400;
    return wallSeconds % 86400 < 0 ? q - 1 : q;
}
// True for a finite date value that a logger's 32-bit second counter can hold.
bool IsLoggerTime(double dateValue);
// The GPS week roll-over fix of a plain "MtkData" time (one that IsLoggerTime accepts), for
// today's date; any other value returns at once, meaningless but defined.
double RollOverTrackTime(double dateValue, QDate today);

// Today's date for the GPS week roll-over; tests set their own.
void SetTrackToday(std::function<QDate()> today);

// Fixes left out for being out of time order: how many, and the wall second of the last sound
// fix before the first of them.
struct OutOfOrderFixes {
    int Count = 0;
    int64_t After = 0;
    // Fixes that repeat, byte for byte, fixes logged before them (a block written twice): how
    // many, and the wall second of the first one repeated.
    int Copies = 0;
    int64_t CopiesFrom = 0;
    // Fixes whose position or speed the fixes around them cannot explain: how many, and the
    // wall second of the first.
    int Implausible = 0;
    int64_t ImplausibleAt = 0;
};
// A logger writes its fixes in time order: the fixes off the log's timeline (JudgeChannel: the
// longest run of them in time order) are damaged and left out, however many there are, and
// lose only themselves. A step back with a long run in order on each side (a wrapped log, a
// clock reset) is kept: SplitTrack cuts the log there. A block written twice costs only its
// copy, and the copy's fixes of a stretch its original lost fill the original's gap.
OutOfOrderFixes DropOutOfOrderFixes(Track& track);
// A fix whose position lies farther from the fixes on both sides than any vehicle drives in the
// time between (while those two lie within reach of each other), or whose speed differs from
// what its positions drove by more than a logger's speed ever does, is damage of that fix; so is
// a run of fixes between two gaps whose positions lie where the vehicle was at other seconds
// while the fixes around the gaps show it drove on steadily at the run's speeds. Such a fix
// is marked without a fix (speed 0, heading kTrackNoFix, a button press kept), so neither its
// position nor its speed is registered. A fix without satellites (the logger lost the sky and
// kept its last position) is no evidence and is marked so too, uncounted: what the vehicle did
// meanwhile is the gap's to tell. Counted into `judged`.
void MarkImplausibleFixes(Track& track, OutOfOrderFixes& judged);
// The heading of a fix marked so: above 3600 like any fix without a bearing, and told apart
// from a standing fix without one (3600, speed 0), which is a sound fix of standing.
inline constexpr int16_t kTrackNoFix = 3601;

// Reads the folder's track ("MtkDataSat" wins). False with "GPSデータが空です" when there is no
// track file or no whole record. A record dated outside a logger's range is left out with a log
// line; when no record is left, false with "GPSデータファイルに異常があります". Fixes out of time
// order are left out (DropOutOfOrderFixes), and so are copies of fixes already read; fixes no
// vehicle makes are marked (MarkImplausibleFixes); all counted in `outOfOrder` when given; both reads of an
// import leave out the same ones, so the points' indices agree.
// The records it refuses are logged unless `logRefusals` is false: the sample step reads the
// file the header step read already, and would log them a second time.
bool ReadMtkFile(const ReadRequest& request, const ServerConfig& config, Track& track, QString& message,
                 OutOfOrderFixes* outOfOrder = nullptr, bool logRefusals = true);
// Cuts the track: a gap of at least dataSep seconds (dataSep > 0) splits it, or with dayMode a
// change of calendar date, and so does a step back in time (a wrapped log or a reset clock).
// Spans of 180 points or fewer fall away as the rules say; `dropped` receives them.
std::vector<TrackSpan> SplitTrack(const Track& track, int64_t dataSep, bool dayMode,
                                  std::vector<TrackSpan>* dropped = nullptr);
// Same with "DataSep" and "DataSepDayFlg" of the settings. False only on a trapped error.
bool SplitMtkData(const ReadRequest& request, const Track& track, std::vector<TrackSpan>& spans,
                  std::vector<TrackSpan>* dropped = nullptr);
// Whether the vehicle may have stood in a gap of m missing seconds between fixes at speeds s0
// and s1 that lie `metres` apart: they are no farther apart than its stop ramp drives (slowing
// to a stop from s0 and starting again up to s1) and a fix's scatter.
bool MayHaveStood(int s0, int s1, int64_t m, double metres);
// The seconds missing between two fixes of a log that the vehicle drove through (a tunnel, the
// sky lost): both fixes faster than 10 km/h, and the gap short enough to be filled straight
// between them or its positions farther apart than standing there allows. 0 otherwise.
int64_t DrivenGapSeconds(const TrackPoint& a, const TrackPoint& b);
// Trims one span to its sustained movement and clears the button flag of the headings it
// passes. first and last start at -1; true when a first point was found. A gap the vehicle
// drove through counts as the moving fixes it lacks, and a fix marked without a fix is passed
// over, so that neither moves where the trip starts or ends.
bool CheckMtkData(const ReadRequest& request, Track& track, const TrackSpan& span, int& first, int& last);
// The header step for data kind 100.
bool ReadMtkHeader(ReadRequest& request, const ServerConfig& config, QString& message, int& noData);
