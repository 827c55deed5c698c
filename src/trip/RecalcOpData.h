#pragma once
// Recalculation of an opened trip with the measurement settings in force now, stored back in
// one transaction.
#include "trip/TripStatistics.h"

class DbConnection;

// Runs every statistics step and the write-back. False when a step or the write-back failed:
// the header is then as it was before the call and no row has changed (the event list keeps
// what the steps did to it; the caller discards the trip). Called inside a transaction of the
// caller's, everything is written inside it and the caller commits or rolls back.
bool RecalcOpData(DbConnection& db, const RecalcSettings& settings, GeneralData& header, OpDataPageArray& pages,
                  EventDataArray& events);
// The same on the program's connection and configuration.
bool RecalcOpData(GeneralData& header, OpDataPageArray& pages, EventDataArray& events);
inline bool RecalcOpData(TripRecords& trip)
{
    return RecalcOpData(trip.General, trip.OpDataPages, trip.TripEvents);
}

bool ClearRecalcStatistics(GeneralData& header, const RecalcSettings& settings);
// Logger data: drops the events the recalculation rebuilds (65, 66; 107, 108 with temporary
// stops), keeping the order of the rest.
bool RemoveRecalcEvents(const GeneralData& header, EventDataArray& events, const RecalcSettings& settings);
