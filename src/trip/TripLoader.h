#pragma once
// Loading one stored trip (a General row with its drivers, events, day pages, option names and
// roll calls) into the in-memory trip records.
#include "trip/TripData.h"

class DbConnection;

// Loads the trip whose ID the header holds. ID 0 or less returns false and touches nothing;
// any other failure shows its message, leaves the cleared model and returns false (the text
// of the message, when one was shown, goes to *error).
bool LoadOpData(DbConnection& db, const TripLoadSettings& settings, GeneralData& header,
                OpDataPageArray& pages, EventDataArray& events, TenkoDataArray& rollCalls,
                QString* error = nullptr);
// The same on the program's connection and configuration.
bool LoadOpData(GeneralData& header, OpDataPageArray& pages, EventDataArray& events,
                TenkoDataArray& rollCalls);
inline bool LoadOpData(TripRecords& trip)
{
    return LoadOpData(trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords);
}

// The trip's drivers into slots 0 and 1 in DriversOfOp order; errors are ignored.
void ReadTripDrivers(DbConnection& db, GeneralData& header);
// The header from General and Trucks; false (with the message) on an error or no row.
bool ReadTripHeader(DbConnection& db, const TripLoadSettings& settings, GeneralData& header,
                    QString* error = nullptr);
// The owner whose option names the trip shows: its first driver in the GPS-logger database
// model (system model 1), its vehicle in the classic model.
qint32 OptionNameOwnerId(const GeneralData& trip, int systemModel);
// The six option names of an owner (a vehicle, or in system model 1 a driver).
void ReadOptionNames(DbConnection& db, qint32 ownerId, std::array<QString, 6>& names, int systemModel);
// Distance over fuel of all the vehicle's trips with both; 0 when there is none or on error.
double ReadVehicleMeanMileage(DbConnection& db, qint32 truckId);
// The trip's roll calls with their answers; untouched without the roll-call tables.
void ReadRollCalls(DbConnection& db, bool hasTenko, const GeneralData& header, TenkoDataArray& rollCalls);
void ReadRollCallAnswers(DbConnection& db, TenkoDataArray& rollCalls);

struct TenkoAnswerRow {
    qint32 TenkoLogID = 0;
    qint32 SeqNo = 0;
    qint32 Ans = 0;
};
// Rows (from index 1) that belong to the roll call.
qsizetype CountRollCallAnswers(const std::vector<TenkoAnswerRow>& rows, qint32 tenkoLogId);
