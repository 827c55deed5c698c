#pragma once
// Readers of the driving evaluation: the trips, criteria templates and drivers of a period,
// and the small look-ups around them. Trip and driver arrays are numbered from 1 with an
// empty element 0; the criteria array from 0. Every value in the SQL is bound.
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "evaluation/EvalRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVector>

struct EvaluationContext;

// The program's title, used for the readers' error messages.
inline const QString kEvalProgramTitle = QStringLiteral("ロダミナ");

struct EvalQuery {
    QString Sql;
    QVariantList Params;
};

// One entry of a pick list: the shown text and its item data.
struct PickItem {
    QString Text;
    qint32 Data = 0;
};

void ClearQueryCondition(QueryCondition& condition);

// The trip query of a period: by start time (refDateIsStart) or end time.
EvalQuery GetGeneralSql(const QueryCondition& condition, bool refDateIsStart, const EvaluationContext& ctx);
// Reads the trips; True with at least one row. False after "No Data" (array left as it was)
// or after an error message (array reset to the empty element 0).
bool P_ReadGeneral(DbConnection& db, const EvalQuery& query, const EvaluationContext& ctx, QVector<EvalTripRecord>& trips);
// Sorts [first, last] by start time, then trip ID.
void SortTripsByStart(QVector<EvalTripRecord>& trips, int first, int last, bool ascending);

// On PostgreSQL the template names are joined without regard to case, as SQL Server's
// collation joins them.
EvalQuery GetCriterionSql(const EvaluationContext& ctx, DbEngine engine = DbEngine::SqlServer);
// The snapshots of the trips the trip query of the same condition and basis returns.
EvalQuery GetCriterionHistorySql(const QueryCondition& condition, bool refDateIsStart);
bool ReadCriterion(DbConnection& db, const QueryCondition& condition, bool refDateIsStart, const EvaluationContext& ctx,
                   QVector<EvalCriterion>& criteria);

// The drivers with a trip in [from, to] by the reference time of the basis.
bool P_GetDriverList(const QVector<EvalTripRecord>& trips, QVector<EvalDriver>& drivers, const QDateTime& from,
                     const QDateTime& to, bool refDateIsStart);

// The positions (ascending) of each driver's records in a sorted trip array; built once per run.
using TripIndexByDriver = QHash<qint32, QVector<int>>;
TripIndexByDriver BuildTripIndexByDriver(const QVector<EvalTripRecord>& trips);
// One driver's trips of [from, to] by the basis's reference time, copied into result (from 1).
bool FilterDriverTrips(const EvalDriver& driver, const QVector<EvalTripRecord>& trips, QVector<EvalTripRecord>& result,
                       const QDateTime& from, const QDateTime& to, bool refDateIsStart,
                       const TripIndexByDriver* index = nullptr);

QList<PickItem> FillBelongCombo(DbConnection& db);
QList<PickItem> FillDriverCombo(DbConnection& db, const QueryCondition& condition, bool refDateIsStart);

int FindCriterion(const QVector<EvalCriterion>& criteria, const QString& name);   // -1 when absent
QString GetWeekdayKanji(const QString& dateText);
