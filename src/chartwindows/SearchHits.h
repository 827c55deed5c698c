#pragma once
// The searches behind the three search dialogs, without a window: the criteria check of their
// boxes, the start time of the day, the ideal-speed deviation scan, the temporary stops among
// the trip's events, and the sudden acceleration and deceleration list.
// Hit lists run from index 1; element 0 stays empty.
#include "core/GlobalConfig.h"
#include "trip/TripData.h"

#include <QString>
#include <optional>

// Second of the day of a start time typed as "h:mm:ss" or "h:mm" (one or two hour digits,
// hours 0..23); nothing when the text is not such a time. Read as a time rather than compared
// as text, so that "8:00:00" means eight o'clock.
std::optional<qint32> ParseStartTimeOfDay(const QString& text);

// The value of a numeric criteria box: the number at the start of the text, rounded; nothing
// when the box is empty or holds no number.
std::optional<qint32> CriteriaBoxValue(const QString& text);

// The start-time option of a search: with a value, hits of the trip's first calendar day
// before that second of the day are skipped; later days are searched whole.
using SearchStartSecond = std::optional<qint32>;

// Seconds at which the speed departs from the ideal speed by at least criteria.SpeedLimit,
// at speeds of at least criteria.DeadZone: one hit per second (Date, CurrentDist = speed,
// OperationID = rounded deviation), in page and time order. Seconds without a fix are left out:
// logger data reads the heading of the second itself, card data that of the position sample
// covering the second (one per ten seconds); verification data has no heading to test.
// False after an error, which is shown; the hits found before it stay.
bool FindDeviations(const GeneralData& header, const OpDataPageArray& pages, EventDataArray& hits,
                    const PreferenceConfig& criteria, SearchStartSecond start);

// Which temporary stops the search lists.
enum class TemporaryStopKind { OkOnly, NgOnly, Both };

// The trip's events 107 (stop judged OK) and 108 (NG) wanted by `kind`, in event order, as
// hits carrying the event's Date and EventNo. False after an error, which is shown.
bool FindTemporaryStops(const GeneralData& header, const EventDataArray& events, EventDataArray& hits,
                        TemporaryStopKind kind, SearchStartSecond start);

// The sudden accelerations and decelerations of the trip in the trip model's list mode, with
// the interval, threshold and change of the criteria; with a start time, hits of the first
// day that start (Date - PlaceID) before it are dropped. False after an error (shown there).
bool FindAccDecHits(const GeneralData& header, const OpDataPageArray& pages, EventDataArray& hits,
                    const PreferenceConfig& criteria, SearchStartSecond start);
