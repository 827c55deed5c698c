#pragma once
// Header step and track reading of a GPS-logger import (data kind 100): the work folder's track
// file ("MtkDataSat" or "MtkData") is read into memory, cut into candidate operations at long
// pauses (or at midnight), each trimmed to its sustained movement, and every survivor becomes one
// operation day of the request.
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

// Reads the folder's track ("MtkDataSat" wins). False with "GPSデータが空です" when there is no
// track file or no whole record. A record dated outside a logger's range is left out with a log
// line; when no record is left, false with "GPSデータファイルに異常があります".
bool ReadMtkFile(const ReadRequest& request, const ServerConfig& config, Track& track, QString& message);
// Cuts the track: a gap of at least dataSep seconds (dataSep > 0) splits it, or with dayMode a
// change of calendar date. Spans of 180 points or fewer fall away as the rules say.
std::vector<TrackSpan> SplitTrack(const Track& track, int64_t dataSep, bool dayMode);
// Same with "DataSep" and "DataSepDayFlg" of the settings. False only on a trapped error.
bool SplitMtkData(const ReadRequest& request, const Track& track, std::vector<TrackSpan>& spans);
// Trims one span to its sustained movement and clears the button flag of the headings it
// passes. first and last start at -1; true when a first point was found.
bool CheckMtkData(const ReadRequest& request, Track& track, const TrackSpan& span, int& first, int& last);
// The header step for data kind 100.
bool ReadMtkHeader(ReadRequest& request, const ServerConfig& config, QString& message, int& noData);
