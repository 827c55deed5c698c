/*
 * Builds the ranking's SQL and turns the results into criteria, trip and driver arrays. The
 * criteria are read first, and a period without any ends the run before its trips are queried.
 * GetGeneralSql writes the text and its positional parameters together, and ReadGeneral runs them,
 * corrects the speed bands and sorts the trips by start. Driver lists and per-driver groups are
 * then derived from that array in memory, without another query. The same options must be used for
 * building and reading, since they decide which columns exist.
 */
#include "evaluation/WaveRankingInputs.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "evaluation/DriverLookup.h"
#include "evaluation/EvalScoring.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace WaveRanking {

namespace {
const QString kAppTitle = QStringLiteral("ロダミナ");

void errorBox(const char* procedure, const QString& description)
{
    Dialogs().message(DialogIcon::None, kAppTitle,
                      QString::fromLatin1(procedure) + QStringLiteral(" でエラーが発生しました\n") + description);
}

}

WaveReadOptions WaveReadOptions::FromConfig(const GlobalConfig& config, const OrgSelection& selection, DbEngine engine)
{
    WaveReadOptions o;
    o.SystemModel = config.LoginInfo.SystemModel;
    o.RankingOptPrint = config.RankingOptPrint;
    o.BikeBands = config.BikeBands;
    o.OrganisationMode = config.FeatureFlags.HasHighwayDistance;
    o.OrgSelectionIds = selection.Ids;
    o.Engine = engine;
    return o;
}

// Builds a LIKE pattern in which each "_" stands for exactly one character, so an open level still
// takes up its two digits. IDs {3, 12, 0} give "0312__", which matches 031200 to 031299. The
// fourth ID is not used, and an ID above 99 would make the pattern too long to match a six-digit
// code.
QString OrgBelongPattern(const std::array<qint32, 4>& ids)
{
    QString pattern;
    for (int level = 0; level < 3; ++level)
        pattern += ids[level] == 0 ? QStringLiteral("__") : QStringLiteral("%1").arg(ids[level], 2, 10, QLatin1Char('0'));
    return pattern;
}

bool ReadCriterion(DbConnection& db, const BatchCondition& condition, const WaveReadOptions& options,
                   QVector<WaveCriterion>& criteria)
{
    criteria.clear();
    // DISTINCT folds the snapshots of many trips into one row per set of values. A template whose
    // limits changed within the period therefore appears once for each version.
    QString sql = QStringLiteral(
        "SELECT DISTINCT CRH.CriterionID"
        ",CRH.Wave20Value0,CRH.Wave20Value100,CRH.Wave40Value0,CRH.Wave40Value100"
        ",CRH.Wave60Value0,CRH.Wave60Value100,CRH.Wave80Value0,CRH.Wave80Value100"
        ",CRH.WaveValue0,CRH.WaveValue100"
        " FROM General AS G WITH (READPAST)"
        " INNER JOIN CriterionHistory AS CRH WITH (READPAST)"
        " ON CRH.GeneralID=G.ID"
        " WHERE G.ManualFlag=0 AND G.Rec_DelFlag=0");
    if (options.SystemModel == 1)
        sql += QStringLiteral(" AND G.flgOrvane>=100");
    sql += QStringLiteral(" AND G.StartTime BETWEEN ? AND ?");
    DbReader r = db.query(sql, {condition.FromDate, condition.ToDate});
    if (!r.ok()) {
        errorBox("ReadCriterion", r.error());
        return false;
    }
    QVector<WaveCriterion> rows;
    while (r.next()) {
        WaveCriterion c;
        // Upper case here and for TemplateName in ReadGeneral, so the two names are spelled alike.
        c.Name = NzText(r.value(0)).toUpper();
        // The order must follow the SELECT list: entry i receives column i + 1, because column 0
        // is the name. Wave20Value0 is entry 0 and column 1, WaveValue100 entry 9 and column 10.
        float* values[] = {&c.Wave20Value0, &c.Wave20Value100, &c.Wave40Value0, &c.Wave40Value100, &c.Wave60Value0,
                           &c.Wave60Value100, &c.Wave80Value0, &c.Wave80Value100, &c.WaveValue0, &c.WaveValue100};
        for (int i = 0; i < 10; ++i)
            *values[i] = NzSingle(r.value(i + 1));
        rows.append(c);
    }
    if (rows.isEmpty()) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("No Template"),
                          QStringLiteral("評価基準テンプレートがありません。"));
        return false;
    }
    // Assigned only after a complete read; on both failure paths the caller's list stays empty
    // from the clear at the top.
    criteria = std::move(rows);
    return true;
}

// Placeholders are bound by position, so each value must be appended to Params in the order its
// "?" appears in the text: belong ID if used, from, to, then the belong pattern if used. A new
// condition has to add its text and its value at the same point.
WaveQuery GetGeneralSql(const BatchCondition& condition, const WaveReadOptions& options)
{
    WaveQuery q;
    QString& s = q.Sql;
    s = QStringLiteral(
        "SELECT G.ID,G.StartTime,G.EndTime,G.Distance"
        ",G.EnergyLoss20,G.EnergyLoss40,G.EnergyLoss60,G.EnergyLoss80"
        ",G.Dist0,G.Dist20,G.Dist40,G.Dist60,G.Dist80"
        ",G.Acceleration,G.Deceleration"
        ",CRH.CriterionID AS TemplateName"
        ",D.ID AS DriverID,D.Name AS DriverName,D.Rec_DelFlag"
        ",B.ID AS BelongID,B.Name AS BelongName");
    if (options.RankingOptPrint) {
        // Button events of code 51 that are not deleted.
        s += QStringLiteral(",(Select Count(GeneralID) From EventLog "
                            "Where GeneralID = G.ID AND EventNo = 51 AND REC_DelFlag = 0) AS EventCount");
    }
    // The inner joins drop trips without a live driver assignment, without a driver ID above 0 or
    // without a vehicle.
    s += QStringLiteral(
        " FROM General AS G WITH (READPAST)"
        " INNER JOIN DriversOfOp AS DOF WITH (READPAST)"
        " ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"
        " INNER JOIN Drivers AS D"
        " ON D.ID=DOF.DriverID AND D.ID>0");
    // Outside organisation mode the belong is compared by its ID; 0 or less means all belongs.
    if (!options.OrganisationMode && condition.BelongID >= 1) {
        s += QStringLiteral(" AND D.BelongID=?");
        q.Params << condition.BelongID;
    }
    s += QStringLiteral(" LEFT JOIN Belongs AS B ON B.ID=D.BelongID"
                        " INNER JOIN Trucks AS T ON T.ID=G.TruckID");
    // Still part of the ON clause of the Trucks join. A vehicle with no type counts as a truck,
    // hence the NULL test; a plain comparison with 0 would lose it.
    s += options.BikeBands ? QStringLiteral(" AND (T.Type = 1)") : QStringLiteral(" AND (T.Type IS NULL OR T.TYPE = 0)");
    // A left join, so a trip without a criterion snapshot is still returned, with a NULL template
    // name.
    s += QStringLiteral(" LEFT JOIN CriterionHistory AS CRH WITH (READPAST)"
                        " ON CRH.GeneralID=G.ID"
                        " WHERE G.Distance>0 AND G.ManualFlag=0 AND G.Rec_DelFlag=0");
    if (options.SystemModel == 1)
        s += QStringLiteral(" AND G.flgOrvane>=100");
    s += QStringLiteral(" AND G.StartTime BETWEEN ? AND ?");
    q.Params << condition.FromDate << condition.ToDate;
    if (options.OrganisationMode) {
        // Here BelongID only switches the filter on; the levels to match come from
        // OrgSelectionIds. Padding to six digits is needed because the stored number has no
        // leading zero: 30112 must read 030112 to match "03____".
        if (condition.BelongID > 0) {
            // The six-digit belong code, written for each engine.
            s += options.Engine == DbEngine::PostgreSql
                     ? QStringLiteral(" AND LPAD(CAST(D.BelongID AS varchar),6,'0') LIKE ?")
                     : QStringLiteral(" AND RIGHT('000000'+CONVERT(varchar,D.BelongID),6) LIKE ?");
            q.Params << OrgBelongPattern(options.OrgSelectionIds);
        }
        // Applies even when no belong is chosen. The modulo drops codes that name a first level
        // alone: 30000 % 10000 is 0 and is excluded, while 30100 leaves 100 and stays.
        s += QStringLiteral(" AND D.BelongID BETWEEN 10000 AND 999999  AND (D.BelongID % 10000) <> 0 ");
    }
    return q;
}

bool ReadGeneral(DbConnection& db, const WaveQuery& query, const WaveReadOptions& options, QVector<WaveTripRow>& trips)
{
    DbReader r = db.query(query.Sql, query.Params);
    if (!r.ok()) {
        errorBox("ReadGeneral", r.error());
        trips = QVector<WaveTripRow>(1);
        return false;
    }
    // Element 0 is the placeholder, so a size of 1 after the loop means that no trip was read.
    QVector<WaveTripRow> rows(1);
    while (r.next()) {
        WaveTripRow t;
        t.ID = static_cast<qint32>(NzInteger(r.value(QStringLiteral("ID"))));
        t.StartTime = NzDate(r.value(QStringLiteral("StartTime")));
        t.EndTime = NzDate(r.value(QStringLiteral("EndTime")));
        t.TemplateName = NzText(r.value(QStringLiteral("TemplateName"))).toUpper();
        t.DriverID = static_cast<qint32>(NzInteger(r.value(QStringLiteral("DriverID"))));
        t.DriverName = NzText(r.value(QStringLiteral("DriverName")));
        t.Rec_DelFlag = NzNumber(r.value(QStringLiteral("Rec_DelFlag"))) != 0;
        t.BelongID = static_cast<qint32>(NzInteger(r.value(QStringLiteral("BelongID"))));
        t.BelongName = NzText(r.value(QStringLiteral("BelongName")));
        t.Distance = NzSingle(r.value(QStringLiteral("Distance")));
        t.Acceleration = ToLong(NzNumber(r.value(QStringLiteral("Acceleration"))));
        t.Deceleration = ToLong(NzNumber(r.value(QStringLiteral("Deceleration"))));
        // The EventCount column is in the query only under this switch, so it must not be asked
        // for otherwise.
        if (options.RankingOptPrint)
            t.EventCount = ToLong(NzNumber(r.value(QStringLiteral("EventCount"))));
        // The four bands go in together, 20 to 80 km/h, and the corrected figures come back in the
        // same order. The trip's totals are taken from that result too, so they belong to the
        // corrected bands and not to the raw columns.
        const WaveBands bands = CorrectWaveBands(
            {NzSingle(r.value(QStringLiteral("EnergyLoss20"))), NzSingle(r.value(QStringLiteral("EnergyLoss40"))),
             NzSingle(r.value(QStringLiteral("EnergyLoss60"))), NzSingle(r.value(QStringLiteral("EnergyLoss80")))},
            {NzSingle(r.value(QStringLiteral("Dist20"))), NzSingle(r.value(QStringLiteral("Dist40"))),
             NzSingle(r.value(QStringLiteral("Dist60"))), NzSingle(r.value(QStringLiteral("Dist80")))});
        t.EnergyLoss20 = bands.EnergyLoss[0];
        t.EnergyLoss40 = bands.EnergyLoss[1];
        t.EnergyLoss60 = bands.EnergyLoss[2];
        t.EnergyLoss80 = bands.EnergyLoss[3];
        t.Dist20 = bands.Dist[0];
        t.Dist40 = bands.Dist[1];
        t.Dist60 = bands.Dist[2];
        t.Dist80 = bands.Dist[3];
        t.EnergyLossTotal = bands.EnergyLossSum;
        t.DistTotal = bands.DistSum;
        rows.append(std::move(t));
    }
    if (rows.size() == 1) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("No Data"), QStringLiteral("運行データがありません。"));
        return false;
    }
    // WaveRankingRun::SelectDriverTrips stops at the first trip past its period and relies on this
    // ascending order. The range starts at 1 to keep the placeholder in front.
    SortWaveTrips(rows, 1, static_cast<int>(rows.size()) - 1, true);
    trips = std::move(rows);
    return true;
}

void SortWaveTrips(QVector<WaveTripRow>& trips, int first, int last, bool ascending)
{
    DriverLookup::SortTripsByStart(trips, first, last, ascending);
}

bool GetDriverList(const QVector<WaveTripRow>& trips, QVector<WaveDriver>& drivers, const QDateTime& from,
                   const QDateTime& to)
{
    // Both ends are included, so a trip starting exactly at from or to counts.
    return DriverLookup::Collect(
        trips, drivers, [&](const WaveTripRow& t) { return t.StartTime >= from && t.StartTime <= to; },
        [](const WaveTripRow& t) {
            return WaveDriver {t.DriverID, t.DriverName, t.BelongID, t.BelongName, t.Rec_DelFlag};
        });
}

QHash<qint32, QVector<WaveTripRow>> WaveTripsByDriver(const QVector<WaveTripRow>& trips, const QDateTime& from,
                                                      const QDateTime& to)
{
    QHash<qint32, QVector<WaveTripRow>> byDriver;
    for (int i = 1; i < trips.size(); ++i) {
        const WaveTripRow& t = trips[i];
        if (t.StartTime < from || t.StartTime > to)
            continue;
        QVector<WaveTripRow>& list = byDriver[t.DriverID];
        // operator[] creates an empty list for a driver met for the first time. Only then is the
        // placeholder added, so that driver's first trip lands at index 1.
        if (list.isEmpty())
            list.resize(1);   // the empty element 0
        list.append(t);
    }
    return byDriver;
}

}   // namespace WaveRanking
