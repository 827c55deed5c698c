#pragma once
// The check that a stored trip, loaded and recalculated as the analysis program does, gives
// back every figure the import registered, and the rows it compares. Shared by the tests that
// import through the real import server. The program links zz_recalccheck.
#include <QString>
#include <QStringList>

class DbConnection;
struct RecalcSettings;

// The rows of `table` whose `key` is the trip, in a stable order, each column as
// "table.column=value"; the dates of writing and the columns in `skip` (lower case) left out.
QStringList TripRows(DbConnection& db, const QString& table, const QString& key, qint32 id,
                     const QStringList& skip = {});
// Every figure of the trip that the recalculation writes: General and its CruisingSpeed,
// RevValue and EventLog rows.
QStringList TripFigures(DbConnection& db, qint32 id);
// Every trip and what hangs on it taken away, so that the next one is registered afresh.
void ClearTrips(DbConnection& db);
// Loads the stored trip and recalculates it: every figure the import registered comes back,
// compared column by column so that a difference names its column.
void ExpectRecalculationKeeps(DbConnection& db, qint32 id, const RecalcSettings& settings);
