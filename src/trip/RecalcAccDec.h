#pragma once
// Search for sudden accelerations and decelerations over the loaded trip's per-second speeds.
#include "core/GlobalConfig.h"
#include "trip/TripData.h"

// Mode of RecalcAccDec: counts into the header and appends to the trip's events, or only lists.
constexpr qint16 kAccDecRecalcMode = -1;
constexpr qint16 kAccDecListMode = 0;

// Appends one entry per hit (card and verification data) or per run of joined hits (logger
// data, events 65/66) to `hits`. In recalculation mode the header's Acceleration and
// Deceleration count them, for card data (kinds 0 and 1) on top of the recorder's own events
// 65/66 already in `hits`, as the import counts them; with MileageFlg 1 the recorder's counts
// stay and nothing is searched.
// False after an error (shown; entries and counts added before it stay).
bool RecalcAccDec(GeneralData& header, const OpDataPageArray& pages, EventDataArray& hits,
                  const PreferenceConfig& settings, qint16 mode);
