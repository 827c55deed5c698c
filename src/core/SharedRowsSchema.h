#pragma once
// What this system adds to the tables of a database made before it (an older installation's, or
// an earlier version's), brought in when either program opens the database:
// - `OpData.Holes`, so that every card trip imported from then on keeps its holes for the
//   analysis program's recalculation;
// - one row per key of the rows several writers add to (the month calendars, the working days,
//   the month costs): duplicate rows an earlier writer left are merged into one, and then the
//   unique key is added.
// Where the database does not let this program change a table (a role without the rights), the
// writers stay right without the key (LockedRows takes a lock on the key before it looks for the
// row); what is missing is told to the administrator.
#include <QString>
#include <QStringList>

#include <vector>

class DbConnection;

// One table whose rows several writers add to, and the columns of its key.
struct SharedRowsTable {
    QString Table;
    QStringList Key;
};
const std::vector<SharedRowsTable>& SharedRowsTables();

struct SharedRowsUpgrade {
    bool HolesColumn = false;   // OpData.Holes is there (afterwards)
    int MergedKeys = 0;         // keys whose duplicate rows were merged into one
    QStringList Added;          // what was added: "OpData.Holes", "DrvCalendar(ID,Years)"...
    QStringList Missing;        // what could not be added, each with the database's reason
    QStringList Postponed;      // what another program's transaction kept busy: left for a later start
    // For the administrator: what is missing and what it costs; empty when nothing is.
    QString notice() const;
};

// Brings the database to what the code needs, each table in a transaction of its own, in the
// writers' order (SharedRows.h). Runs at every start; a database that has everything, or whose
// tables this login may not change and that holds no duplicates, costs a few queries and locks
// nothing. A table lock is waited for a short while only (never a start behind another
// program's transaction): what it gave up goes to Postponed.
SharedRowsUpgrade UpgradeSharedRows(DbConnection& db);

// Whether `table` has a unique index on exactly `columns` (in any order).
bool HasUniqueKey(DbConnection& db, const QString& table, const QStringList& columns, bool* ok = nullptr);
