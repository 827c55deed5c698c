#pragma once
// The trip list's one statement (four layouts, the feature flags of the run), its period
// bounds, and the reading of its rows into TripRows with the values computed on the way
// (wave index, band distance total, hand-entered fuel).
#include "triplist/TripListRow.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>

class DbConnection;
class DbReader;

struct TripPeriod {
    QDateTime Start;
    QDateTime End;
};

// The picked day and the seven days before it (eight calendar days).
TripPeriod WeekPeriod(const QDate& day);
// The calendar month of the day, first day 00:00:00 to last day 23:59:59.
TripPeriod MonthPeriod(const QDate& day);

// What the dialog's controls say: the period and the two vehicle-number boxes as typed.
struct TripListFilter {
    TripPeriod Period;
    QString From;
    QString To;
};

struct SqlStatement {
    QString Sql;
    QVariantList Params;
};

// The list statement. The period and the vehicle numbers travel as bound parameters.
SqlStatement BuildTripListSql(const TripListOptions& options, const TripListFilter& filter);

struct TripListResult {
    bool Ok = true;
    bool TimedOut = false;
    QString Error;
    // The message the dialog shows for a failure.
    QString message() const;
};

// Runs the statement and replaces rows with what it returns (element 0 first), sorted by ID,
// largest first. counted(rows) is called once, with the statement's whole row count, when the
// first row arrives (before any progress); progress(rowsRead) every `progressEvery` rows. On
// failure rows holds element 0 only.
TripListResult LoadTripRows(DbConnection& db, const TripListOptions& options, const SqlStatement& statement,
                            TripRows& rows, const std::function<void(int)>& progress = {}, int progressEvery = 500,
                            const std::function<void(qint64)>& counted = {});

// Wave index and band distance total of one trip from its distance and the four bands'
// energy losses and distances (bands 20, 40, 60, 80); dist0 is the 0-20 km/h band distance.
void ComputeWaveIndex(float distance, const float energyLoss[4], const float bandDist[4], float dist0,
                      float& waveIndex, float& distSum);
