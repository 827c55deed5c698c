#pragma once
// The deletions: emptying every table, and the purge of old trips with their rows in every
// per-trip table. Each runs in one transaction and deletes all or nothing.
#include "dbadmin/DbJob.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class DbConnection;

// Empties every table of `tables` ("全削除").
JobResult DeleteAllTables(DbConnection& db, const QStringList& tables);

// Deletes every trip that started before `cutoff` (every trip when it is not valid) with its rows
// in every per-trip table; delivery entries are detached (GeneralID 0). `tripCount` receives how
// many trips went. A failure reads "データ削除に失敗しました。" with the reason.
JobResult PurgeTrips(DbConnection& db, const QDateTime& cutoff, int* tripCount = nullptr,
                     const JobProgress& progress = {});
// The tables the purge deletes from, in order, among those that exist (General last).
QStringList PurgeCascade(DbConnection& db);
// "yyyy/MM/01 00:00:00" of the month picked: the first instant that is kept.
QDateTime PurgeCutoff(const QDate& picked);
