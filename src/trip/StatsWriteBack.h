#pragma once
// Storing a recalculated trip: the General row, the speed and engine-speed distributions, the
// calendars and working days (card data) and the recomputed logger events, in one transaction.
#include "trip/TripStatistics.h"

class DbConnection;

// The whole write-back; true when committed. On false nothing was written (rolled back); the
// caller puts its saved header back. When the connection is already in a transaction, the
// write-back runs inside it and neither commits nor rolls back: the caller does, also after a
// false.
bool WriteBackStatistics(DbConnection& db, const RecalcSettings& settings, GeneralData& header,
                         EventDataArray& events, const SpeedBandArray& speedBands, const RevBandArray& revBands);

// The failure a write-back inside its caller's transaction met, shown now: the caller calls it
// once it has rolled its transaction back. Nothing when there was none.
void ShowPendingWriteBackFailure();

// The steps; each returns false after an error, whose message (Japanese, by the database's
// state code) is shown at once outside a transaction, and otherwise once the transaction has
// ended.
bool UpdateGeneralRow(DbConnection& db, const RecalcSettings& settings, GeneralData& header);
bool UpdateCruisingSpeedRow(DbConnection& db, qint32 generalId, const SpeedBandArray& counters);
bool UpdateRevValueRow(DbConnection& db, qint32 generalId, const RevBandArray& counters);
// The trip's working days (HasWorkingMng) and, the first time (LockFlag below 3), its days in the
// vehicle's and drivers' calendars, through the one writer of the rows both programs share.
bool UpdateSharedRows(DbConnection& db, const RecalcSettings& settings, const GeneralData& header);
bool RebuildGpsEvents(DbConnection& db, const RecalcSettings& settings, const GeneralData& header,
                      EventDataArray& events);
// Fuel figures of the trip's ConsumpFuel row into its General row, after the commit; false on
// any error, silently.
bool CopyConsumpFuel(DbConnection& db, const GeneralData& header);

// Elements lo..hi by Date (earliest first when ascending); equal dates may come in either order.
void SortRecordsByTime(EventDataArray& events, qint32 lo, qint32 hi, bool ascending);

// The wave products of the General row: distance × loss factor, -1 without a valid pair.
double WaveLossOf(double distance, double factor);
