#pragma once
// The wave ranking's own readers: the wave criteria snapshots of the period, its trips as
// WaveTripRow records and their drivers. Narrower twins of the evaluation readers: always the
// snapshots and the start time, the vehicle type from the bike bands, logger data only in the
// GPS-logger model, and in organisation mode the drivers filtered by their six-digit belong code.
// Trip and driver arrays are numbered from 1 with an empty element 0; criteria from 0.
#include "core/BatchCondition.h"
#include "core/DbConnection.h"
#include "core/WaveTripRow.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <array>

struct GlobalConfig;

namespace WaveRanking {

struct WaveCriterion {
    QString Name;   // upper case
    float Wave20Value0 = 0;
    float Wave20Value100 = 0;
    float Wave40Value0 = 0;
    float Wave40Value100 = 0;
    float Wave60Value0 = 0;
    float Wave60Value100 = 0;
    float Wave80Value0 = 0;
    float Wave80Value100 = 0;
    float WaveValue0 = 0;
    float WaveValue100 = 0;
};

struct WaveDriver {
    qint32 DriverID = 0;
    QString DriverName;
    qint32 BelongID = 0;
    QString BelongName;
    bool Rec_DelFlag = false;
};

// The program-wide switches these readers follow.
struct WaveReadOptions {
    qint32 SystemModel = 0;          // 1: only logger data (flgOrvane >= 100)
    bool RankingOptPrint = false;    // read the button-event counts
    bool BikeBands = false;          // business motorcycles (Type 1) instead of trucks
    bool OrganisationMode = false;   // belong IDs are six-digit organisation codes
    std::array<qint32, 4> OrgSelectionIds{};
    DbEngine Engine = DbEngine::PostgreSql;
    static WaveReadOptions FromConfig(const GlobalConfig& config, const OrgSelection& selection, DbEngine engine);
};

struct WaveQuery {
    QString Sql;
    QVariantList Params;
};

// "03____" for level 1 = 3 and levels 2 and 3 not chosen: two characters per level, "__" for 0.
QString OrgBelongPattern(const std::array<qint32, 4>& ids);

bool ReadCriterion(DbConnection& db, const BatchCondition& condition, const WaveReadOptions& options,
                   QVector<WaveCriterion>& criteria);
WaveQuery GetGeneralSql(const BatchCondition& condition, const WaveReadOptions& options);
// True with the rows read, sorted by start time then ID. False after "No Data" (array left as
// it was) or after an error message (array reset to the empty element 0).
bool ReadGeneral(DbConnection& db, const WaveQuery& query, const WaveReadOptions& options, QVector<WaveTripRow>& trips);
void SortWaveTrips(QVector<WaveTripRow>& trips, int first, int last, bool ascending);
// The drivers of the trips starting in [from, to], by driver ID; false when there are none.
bool GetDriverList(const QVector<WaveTripRow>& trips, QVector<WaveDriver>& drivers, const QDateTime& from,
                   const QDateTime& to);

// Each driver's trips of [from, to] by start time, in the array's order, each list numbered
// from 1 like the array: built in one pass, so a run need not scan the whole array per driver.
QHash<qint32, QVector<WaveTripRow>> WaveTripsByDriver(const QVector<WaveTripRow>& trips, const QDateTime& from,
                                                      const QDateTime& to);

}   // namespace WaveRanking
