/*
 * Reads the trips and criteria templates of a period from the database into records, and offers
 * the selections and pick lists built on them. The SQL functions return text plus bound values;
 * ReadCriterion and P_ReadGeneral run them, find columns by name and hand over a local list only
 * after a full read. Both take template names from the same source, history or truck, so that
 * FindCriterion can match them. Trip lists hold a placeholder at element 0 and real trips from
 * element 1, and the per-driver selection needs them in ascending start order.
 */
#include "evaluation/EvalReaders.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "evaluation/DriverLookup.h"
#include "evaluation/EvalContext.h"
#include "evaluation/EvalScoring.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace {

void ShowError(const QString& procedure, const QString& description)
{
    Dialogs().message(DialogIcon::None, kEvalProgramTitle,
                      procedure + QStringLiteral(" でエラーが発生しました\n") + description);
}

// Runs pending events so the window keeps reacting around the blocking database calls. Event
// handlers can therefore run in the middle of a read; because the readers fill a local list, such
// a handler finds no half-filled result.
void Yield()
{
    QCoreApplication::processEvents();
}

// Column positions of a reader, looked up once by name (without regard to case).
class Columns {
public:
    explicit Columns(const DbReader& r)
    {
        // Names are stored in lower case because databases differ in the case they report;
        // PostgreSQL folds unquoted names to lower case. If two columns share a name the later
        // position wins, so a query must give the columns it reads distinct names or aliases.
        for (int i = 0; i < r.columnCount(); ++i)
            index_.insert(r.columnName(i).toLower(), i);
    }
    // Gives -1 for a column the query did not select. The readers look up optional columns
    // unconditionally but read their values only under the matching context flag.
    int operator()(const QString& name) const { return index_.value(name.toLower(), -1); }

private:
    QHash<QString, int> index_;
};

float F(const DbReader& r, int col) { return static_cast<float>(NzNumber(r.value(col))); }
qint32 I(const DbReader& r, int col) { return static_cast<qint32>(NzNumber(r.value(col))); }

// The same lists serve the select list (with a table prefix) and the lookup of result columns
// (with an empty prefix), so a name added to a list is both selected and found.
QStringList Names(const char* prefix, std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(prefix) + QString::fromLatin1(n);
    return out;
}

// The position in the list is the bin index in EvalCriterion: SpdLo0 fills SpdLo[0] and SpdLo100
// fills SpdLo[10]. The loop limits 11, 15 and 12 in ReadCriterion must agree with the lengths of
// these lists.
const std::initializer_list<const char*> kSpdLo = {"SpdLo0", "SpdLo10", "SpdLo20", "SpdLo30", "SpdLo40", "SpdLo50",
                                                   "SpdLo60", "SpdLo70", "SpdLo80", "SpdLo90", "SpdLo100"};
const std::initializer_list<const char*> kSpdHi = {"SpdHi0",  "SpdHi10",  "SpdHi20",  "SpdHi30", "SpdHi40",
                                                   "SpdHi50", "SpdHi60",  "SpdHi70",  "SpdHi80", "SpdHi90",
                                                   "SpdHi100", "SpdHi110", "SpdHi120", "SpdHi130", "SpdHi140"};
const std::initializer_list<const char*> kRevSteps = {"0",    "500",  "700",  "900",  "1100", "1300",
                                                      "1500", "1700", "1900", "2100", "2300", "2500"};
// The order must match the pointer array in ReadCriterion, which pairs these names with their
// fields by position; a name moved here alone would load its value into another field.
const std::initializer_list<const char*> kTmpAdd = {
    "Wave20Value0", "Wave20Value100", "Wave40Value0", "Wave40Value100", "Wave60Value0", "Wave60Value100",
    "Wave80Value0", "Wave80Value100", "WaveValue0",   "WaveValue100",   "AcDeValue0",   "AcDeValue100",
    "AcDeDistValue0", "AcDeDistValue100", "IdlValue0", "IdlValue100"};

QStringList RevNames(const char* prefix, const char* kind)
{
    QStringList out;
    for (const char* s : kRevSteps)
        out << QString::fromLatin1(prefix) + QString::fromLatin1(kind) + QString::fromLatin1(s);
    return out;
}

// The distribution and engine-speed columns of a criteria query, with the given table prefix.
QString CriterionDistributionColumns(const char* prefix)
{
    QStringList cols = Names(prefix, kSpdLo) + Names(prefix, kSpdHi) + RevNames(prefix, "RevLo") +
                       RevNames(prefix, "RevHi") + RevNames(prefix, "RevPk");
    return QStringLiteral(",") + cols.join(QLatin1Char(','));
}

// A driver belongs to [from, to] of a trip by the basis's reference time.
const QDateTime& RefTime(const EvalTripRecord& t, bool refDateIsStart)
{
    return refDateIsStart ? t.StartTime : t.EndTime;
}

} // namespace

void ClearQueryCondition(QueryCondition& condition)
{
    // A BelongID of 0 means no restriction, since the queries filter by it only when it is above
    // 0.
    condition.BelongID = 0;
    condition.FromDate = NullDate();
    condition.ToDate = NullDate();
}

// The placeholders are positional, so Params must be filled in the order in which the question
// marks appear in the text: the belong id, when there is one, sits in the join and comes before
// the two period limits.
EvalQuery GetGeneralSql(const QueryCondition& condition, bool refDateIsStart, const EvaluationContext& ctx)
{
    EvalQuery q;
    QString& s = q.Sql;
    s = QStringLiteral("SELECT G.ID,G.StartTime,G.EndTime"
                       ",G.TruckID,G.MaxRev,G.Distance"
                       ",G.EnergyLossLow,G.EnergyLossHigh"
                       ",G.LowDist,G.HighDist"
                       ",G.EnergyLoss20,G.EnergyLoss40,G.EnergyLoss60,G.EnergyLoss80"
                       ",G.Dist0,G.Dist20,G.Dist40,G.Dist60,G.Dist80"
                       ",G.Acceleration,G.Deceleration"
                       ",G.Waiting,G.Idling"
                       ",G.IdlingTime,G.PtoIdlTime"
                       ",G.AccFlow,G.AccFlowWhileIdle,G.FlowWhileIdlPto"
                       ",G.AccumRevoEx"
                       ",G.flgOrvane");
    if (ctx.SystemModel == 1)
        s += QStringLiteral(",Type");
    if (ctx.UseTemporarilyStop)
        s += QStringLiteral(",G.HiFreqOpAcc,G.HiFreqOpDec");
    if (ctx.HasMileage)
        s += QStringLiteral(",G.MileageFlg,G.CntStart,G.CntLowSpdOv,G.CntHighSpdOv,G.CntIdling");
    s += QStringLiteral(",T.H_TON,T.RegNumber");
    // With a history the template is the one recorded for the trip itself, otherwise the one
    // entered for its truck. Both get the alias TemplateName, so the reader needs no separate
    // case.
    s += ctx.HasCriterionHistory ? QStringLiteral(",CRH.CriterionID") : QStringLiteral(",T.H_RES_01");
    s += QStringLiteral(" AS TemplateName");
    s += QStringLiteral(",D.ID AS DriverID,D.Name AS DriverName,D.Rec_DelFlag"
                        ",B.ID AS BelongID,B.Name AS BelongName");
    s += QStringLiteral(",CS.Low10,CS.Low20,CS.Low30,CS.Low40,CS.Low50,CS.Low60"
                        ",CS.Low70,CS.Low80,CS.Low90,CS.Low100,CS.Low100Over"
                        ",CS.High10,CS.High20,CS.High30,CS.High40,CS.High50,CS.High60"
                        ",CS.High70,CS.High80,CS.High90,CS.High100,CS.High110"
                        ",CS.High120,CS.High130,CS.High140,CS.High140Over");
    // These share the Low and High stems with the speed bins above, but the numbers differ (Low50
    // there, Low500 here), so the lookup by bare name stays unambiguous.
    s += QStringLiteral(",RV.Low500,RV.Low700,RV.Low900,RV.Low1100,RV.Low1300,RV.Low1500"
                        ",RV.Low1700,RV.Low1900,RV.Low2100,RV.Low2300,RV.Low2500,RV.Low2500Over"
                        ",RV.High500,RV.High700,RV.High900,RV.High1100,RV.High1300,RV.High1500"
                        ",RV.High1700,RV.High1900,RV.High2100,RV.High2300,RV.High2500,RV.High2500Over");
    s += QStringLiteral(",POR.under500,POR.under700,POR.under900,POR.under1100,POR.under1300"
                        ",POR.under1500,POR.under1700,POR.under1900,POR.under2100,POR.under2300"
                        ",POR.under2500,POR.over2500");
    // A trip with several drivers comes back once per driver, with the same ID but another
    // DriverID. The inner joins drop trips without a driver or truck record; the left joins keep
    // trips whose belong or distribution rows are missing, with nulls in those columns.
    s += QStringLiteral(" FROM General AS G"
                        " INNER JOIN DriversOfOp AS DOF"
                        " ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"
                        " INNER JOIN Drivers AS D"
                        " ON D.ID=DOF.DriverID"
                        " AND D.ID>0");
    if (condition.BelongID > 0) {
        s += QStringLiteral(" AND D.BelongID=?");
        q.Params << condition.BelongID;
    }
    s += QStringLiteral(" LEFT JOIN Belongs AS B"
                        " ON B.ID=D.BelongID"
                        " INNER JOIN Trucks AS T"
                        " ON T.ID=G.TruckID"
                        " LEFT JOIN CruisingSpeed AS CS"
                        " ON CS.GeneralID=G.ID"
                        " LEFT JOIN RevValue AS RV"
                        " ON RV.GeneralID=G.ID"
                        " LEFT JOIN PeakOfRev AS POR"
                        " ON POR.GeneralID=G.ID");
    if (ctx.HasCriterionHistory)
        s += QStringLiteral(" LEFT JOIN CriterionHistory AS CRH ON CRH.GeneralID=G.ID");
    s += QStringLiteral(" WHERE G.Distance>0 AND G.ManualFlag=0 AND G.Rec_DelFlag=0");
    s += refDateIsStart ? QStringLiteral(" AND G.StartTime") : QStringLiteral(" AND G.EndTime");
    // The period is bound, not written as the locale's date text.
    s += QStringLiteral(" BETWEEN ? AND ?");
    q.Params << condition.FromDate << condition.ToDate;
    // Modes other than 0 and 1 add no condition and let every type through. A null Type counts as
    // 0 here and is left out in mode 1.
    if (ctx.BBMode == 0)
        s += QStringLiteral(" AND (Type IS NULL OR TYPE = 0)");
    else if (ctx.BBMode == 1)
        s += QStringLiteral(" AND Type = 1");
    return q;
}

// Fills trips from element 1, sorted by start time. A query or read error resets trips to the bare
// placeholder and returns false; a period without trips shows a notice and returns false with the
// caller's list as it was.
bool P_ReadGeneral(DbConnection& db, const EvalQuery& query, const EvaluationContext& ctx, QVector<EvalTripRecord>& trips)
{
    Yield();
    DbReader r = db.query(query.Sql, query.Params);
    Yield();
    if (!r.ok()) {
        trips = QVector<EvalTripRecord>(1);
        ShowError(QStringLiteral("P_ReadGeneral"), r.error());
        return false;
    }
    const Columns c(r);
    const int cID = c("ID"), cStart = c("StartTime"), cEnd = c("EndTime"), cTruck = c("TruckID"),
              cDist = c("Distance"), cELLow = c("EnergyLossLow"), cELHigh = c("EnergyLossHigh"),
              cLowDist = c("LowDist"), cHighDist = c("HighDist"), cAcc = c("Acceleration"),
              cDec = c("Deceleration"), cWaiting = c("Waiting"), cIdling = c("Idling"), cIdlTime = c("IdlingTime"),
              cPto = c("PtoIdlTime"), cAccFlow = c("AccFlow"), cAccFlowIdle = c("AccFlowWhileIdle"),
              cFlowPto = c("FlowWhileIdlPto"), cRevoEx = c("AccumRevoEx"), cOrvane = c("flgOrvane"),
              cType = c("Type"), cOpAcc = c("HiFreqOpAcc"), cOpDec = c("HiFreqOpDec"), cMilFlg = c("MileageFlg"),
              cCntStart = c("CntStart"), cCntLow = c("CntLowSpdOv"), cCntHigh = c("CntHighSpdOv"),
              cCntIdl = c("CntIdling"), cTon = c("H_TON"), cReg = c("RegNumber"), cTpl = c("TemplateName"),
              cDrv = c("DriverID"), cDrvName = c("DriverName"), cDel = c("Rec_DelFlag"), cBel = c("BelongID"),
              cBelName = c("BelongName");
    const int cEL[4] = {c("EnergyLoss20"), c("EnergyLoss40"), c("EnergyLoss60"), c("EnergyLoss80")};
    const int cD[4] = {c("Dist20"), c("Dist40"), c("Dist60"), c("Dist80")};
    const char* highNames[] = {"High10", "High20", "High30",  "High40",  "High50",  "High60",  "High70",     "High80",
                               "High90", "High100", "High110", "High120", "High130", "High140", "High140Over"};
    int cHigh[15];
    for (int i = 0; i < 15; ++i)
        cHigh[i] = c(QString::fromLatin1(highNames[i]));
    int cRvLow[12], cRvHigh[12], cPor[12];
    const char* revSteps[] = {"500", "700", "900", "1100", "1300", "1500", "1700", "1900", "2100", "2300", "2500", "2500Over"};
    const char* porNames[] = {"under500",  "under700",  "under900",  "under1100", "under1300", "under1500",
                              "under1700", "under1900", "under2100", "under2300", "under2500", "over2500"};
    for (int i = 0; i < 12; ++i) {
        cRvLow[i] = c(QStringLiteral("Low") + QString::fromLatin1(revSteps[i]));
        cRvHigh[i] = c(QStringLiteral("High") + QString::fromLatin1(revSteps[i]));
        cPor[i] = c(QString::fromLatin1(porNames[i]));
    }

    // Element 0 is a default record, so that real trips count from 1 as the other functions here
    // expect. A size of 1 therefore means no trips.
    QVector<EvalTripRecord> read(1);
    while (r.next()) {
        EvalTripRecord t;
        t.ID = I(r, cID);
        t.StartTime = NzDate(r.value(cStart));
        t.EndTime = NzDate(r.value(cEnd));
        t.TruckID = I(r, cTruck);
        t.WeightClass = I(r, cTon);
        // Classes above 5 fall back to 0, so 5 stays and 6 becomes 0.
        if (t.WeightClass > 5)
            t.WeightClass = 0;
        t.RegNumber = NzText(r.value(cReg));
        t.TemplateName = NzText(r.value(cTpl)).toUpper();
        t.DriverID = I(r, cDrv);
        t.DriverName = NzText(r.value(cDrvName));
        t.Retired = NzNumber(r.value(cDel)) != 0;
        t.BelongID = I(r, cBel);
        t.BelongName = NzText(r.value(cBelName));
        t.EnergyLossLow = F(r, cELLow);
        t.EnergyLossHigh = F(r, cELHigh);
        t.MaxRev = 1;   // every trip's engine-speed distributions are used
        t.Distance = F(r, cDist);
        t.LowDist = F(r, cLowDist);
        t.HighDist = F(r, cHighDist);
        // Losses and distances are corrected together, and the record keeps the corrected bands
        // with the sums returned alongside them, not the raw column values.
        const WaveBands bands = CorrectWaveBands({F(r, cEL[0]), F(r, cEL[1]), F(r, cEL[2]), F(r, cEL[3])},
                                                 {F(r, cD[0]), F(r, cD[1]), F(r, cD[2]), F(r, cD[3])});
        t.EnergyLoss20 = bands.EnergyLoss[0];
        t.EnergyLoss40 = bands.EnergyLoss[1];
        t.EnergyLoss60 = bands.EnergyLoss[2];
        t.EnergyLoss80 = bands.EnergyLoss[3];
        t.Dist20 = bands.Dist[0];
        t.Dist40 = bands.Dist[1];
        t.Dist60 = bands.Dist[2];
        t.Dist80 = bands.Dist[3];
        t.EnergyLossSum = bands.EnergyLossSum;
        t.DistSum = bands.DistSum;
        if (ctx.UseTemporarilyStop) {
            t.HiFreqOpAcc = I(r, cOpAcc);
            t.HiFreqOpDec = I(r, cOpDec);
        }
        t.Acceleration = F(r, cAcc);
        t.Deceleration = F(r, cDec);
        t.AccDecSum = t.Acceleration + t.Deceleration;
        t.Waiting = static_cast<float>(HmsToSec(NzText(r.value(cWaiting))));
        t.IdlingTime = HmsToSec(NzText(r.value(cIdlTime)));
        t.PtoIdlTime = HmsToSec(NzText(r.value(cPto)));
        // Idling is a percentage of the waiting time, so Waiting must be set first: 600 seconds of
        // waiting at 25 give 150 seconds.
        t.IdlingSeconds = t.Waiting * F(r, cIdling) / 100.0f;
        t.AccFlow = F(r, cAccFlow);
        t.AccFlowWhileIdle = F(r, cAccFlowIdle);
        t.FlowWhileIdlPto = F(r, cFlowPto);
        t.AccumRevoEx = F(r, cRevoEx);
        t.flgOrvane = I(r, cOrvane);
        if (ctx.HasMileage) {
            t.MileageFlg = I(r, cMilFlg);
            t.CntStart = I(r, cCntStart);
            t.CntLowSpdOv = I(r, cCntLow);
            t.CntHighSpdOv = I(r, cCntHigh);
            t.CntIdling = I(r, cCntIdl);
        }
        // The ordinary-road bins are not used: both criteria apply to the one 15-bin
        // distribution, folded at 100 km/h for the ordinary road.
        for (int i = 0; i < 15; ++i)
            t.CruisingHigh[i] = F(r, cHigh[i]);
        for (int i = 0; i < 10; ++i)
            t.CruisingLow[i] = t.CruisingHigh[i];
        // The five bins from 100 km/h up are added into the last one. With 3, 2, 1, 0 and 0 there,
        // bin 10 becomes 6, and the total over all bins stays the same.
        t.CruisingLow[10] = t.CruisingHigh[10] + t.CruisingHigh[11] + t.CruisingHigh[12] + t.CruisingHigh[13] +
                            t.CruisingHigh[14];
        for (int i = 0; i < 12; ++i) {
            t.RevValueLow[i] = F(r, cRvLow[i]);
            t.RevValueHigh[i] = F(r, cRvHigh[i]);
            t.PeakOfRev[i] = F(r, cPor[i]);
        }
        if (ctx.SystemModel == 1)
            t.IsBike = NzNumber(r.value(cType)) != 0;
        read.append(std::move(t));
    }
    // The end of the loop does not tell a finished read from a broken one, so the error text is
    // checked afterwards. It is copied before close() so that the check does not depend on a
    // closed reader.
    const QString readError = r.error();
    r.close();
    if (!readError.isEmpty()) {
        trips = QVector<EvalTripRecord>(1);
        ShowError(QStringLiteral("P_ReadGeneral"), readError);
        return false;
    }
    if (read.size() <= 1) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("No Data"), QStringLiteral("運行データがありません。"));
        return false;
    }
    Yield();
    // FilterDriverTrips stops at the first trip that starts after its period, so without this
    // ascending order it would miss trips.
    SortTripsByStart(read, 0, static_cast<int>(read.size()) - 1, true);
    trips = std::move(read);
    return true;
}

void SortTripsByStart(QVector<EvalTripRecord>& trips, int first, int last, bool ascending)
{
    DriverLookup::SortTripsByStart(trips, first, last, ascending);
}

// Gives one row per truck, not per template: trucks that share a template repeat it, and a truck
// without a matching template yields a row with null criteria columns. FindCriterion takes the
// first match, so the repeats do not change its result.
EvalQuery GetCriterionSql(const EvaluationContext& ctx, DbEngine engine)
{
    EvalQuery q;
    QString& s = q.Sql;
    s = QStringLiteral("SELECT T.ID,CR.REC_Update,CR.CriterionID,CR.Mil0,CR.Mil100,CR.Revex0,CR.Revex100");
    if (ctx.HasCo2Column)
        s += QStringLiteral(",CR.AveMileage");
    if (ctx.HasTmpAddColumns)
        s += QStringLiteral(",") + Names("CR.", kTmpAdd).join(QLatin1Char(','));
    if (ctx.HasIdlCut)
        s += QStringLiteral(",CR.IdlCut");
    s += CriterionDistributionColumns("CR.");
    // PostgreSQL normally compares text with regard to case, so both sides are upper-cased there.
    // The other branch leaves case to the database's own comparison.
    if (engine == DbEngine::PostgreSql)
        s += QStringLiteral(" FROM Trucks AS T LEFT JOIN Criterion AS CR ON UPPER(CR.CriterionID)=UPPER(T.H_RES_01)");
    else
        s += QStringLiteral(" FROM Trucks AS T LEFT JOIN Criterion AS CR ON CR.CriterionID=T.H_RES_01");
    return q;
}

// DISTINCT merges the trips' copies of a template only where all selected values agree, so a
// template changed during the period can appear in several versions under one name. There is no
// belong filter: the templates of all belongs in the period are read, whichever belong the trip
// query is limited to.
EvalQuery GetCriterionHistorySql(const QueryCondition& condition, bool refDateIsStart)
{
    EvalQuery q;
    QString& s = q.Sql;
    s = QStringLiteral("SELECT DISTINCT CRH.CriterionID,CRH.Mil0,CRH.Mil100,CRH.Revex0,CRH.Revex100,CRH.AveMileage,") +
        Names("CRH.", kTmpAdd).join(QLatin1Char(',')) + QStringLiteral(",CRH.IdlCut");
    s += CriterionDistributionColumns("CRH.");
    s += QStringLiteral(" FROM General AS G INNER JOIN CriterionHistory AS CRH ON CRH.GeneralID=G.ID"
                        " WHERE G.ManualFlag=0 AND G.Rec_DelFlag=0");
    // The same reference time as the trip query, or a trip read by its end time but started
    // before the period would find no template.
    s += refDateIsStart ? QStringLiteral(" AND G.StartTime") : QStringLiteral(" AND G.EndTime");
    s += QStringLiteral(" BETWEEN ? AND ?");
    q.Params << condition.FromDate << condition.ToDate;
    return q;
}

// criteria is emptied at the start and filled only on full success, so a false return leaves it
// empty.
bool ReadCriterion(DbConnection& db, const QueryCondition& condition, bool refDateIsStart, const EvaluationContext& ctx,
                   QVector<EvalCriterion>& criteria)
{
    criteria.clear();
    // This choice must agree with the source of TemplateName in GetGeneralSql; trip names from one
    // source could go unmatched among templates from the other.
    const EvalQuery q = ctx.HasCriterionHistory ? GetCriterionHistorySql(condition, refDateIsStart) : GetCriterionSql(ctx, db.engine());
    DbReader r = db.query(q.Sql, q.Params);
    Yield();
    if (!r.ok()) {
        ShowError(QStringLiteral("ReadCriterion"), r.error());
        return false;
    }
    const Columns c(r);
    auto cols = [&](const QStringList& names) {
        QVector<int> out;
        for (const QString& n : names)
            out << c(n);
        return out;
    };
    const QVector<int> cSpdLo = cols(Names("", kSpdLo)), cSpdHi = cols(Names("", kSpdHi)),
                       cRevLo = cols(RevNames("", "RevLo")), cRevHi = cols(RevNames("", "RevHi")),
                       cRevPk = cols(RevNames("", "RevPk")), cTmp = cols(Names("", kTmpAdd));
    const int cName = c("CriterionID"), cMil0 = c("Mil0"), cMil100 = c("Mil100"), cRevex0 = c("Revex0"),
              cRevex100 = c("Revex100"), cAve = c("AveMileage"), cIdlCut = c("IdlCut");

    QVector<EvalCriterion> read;
    while (r.next()) {
        EvalCriterion e;
        e.Name = NzText(r.value(cName)).toUpper();
        e.Mil0 = F(r, cMil0);
        e.Mil100 = F(r, cMil100);
        e.Revex0 = F(r, cRevex0);
        e.Revex100 = F(r, cRevex100);
        if (ctx.HasCo2Column)
            e.AveMileage = F(r, cAve);
        if (ctx.HasTmpAddColumns) {
            float* tmp[] = {&e.Wave20Value0, &e.Wave20Value100, &e.Wave40Value0,   &e.Wave40Value100,
                            &e.Wave60Value0, &e.Wave60Value100, &e.Wave80Value0,   &e.Wave80Value100,
                            &e.WaveValue0,   &e.WaveValue100,   &e.AcDeValue0,     &e.AcDeValue100,
                            &e.AcDeDistValue0, &e.AcDeDistValue100, &e.IdlValue0, &e.IdlValue100};
            for (int i = 0; i < 16; ++i)
                *tmp[i] = F(r, cTmp[i]);
        }
        if (ctx.HasIdlCut)
            e.IdlCut = static_cast<qint16>(NzNumber(r.value(cIdlCut)));
        for (int i = 0; i < 11; ++i)
            e.SpdLo[i] = F(r, cSpdLo[i]);
        for (int i = 0; i < 15; ++i)
            e.SpdHi[i] = F(r, cSpdHi[i]);
        for (int i = 0; i < 12; ++i) {
            e.RevLo[i] = F(r, cRevLo[i]);
            e.RevHi[i] = F(r, cRevHi[i]);
            e.RevPk[i] = F(r, cRevPk[i]);
        }
        if (ctx.UseTemporarilyStop) {
            // In stop mode the engine-speed columns carry the speed bins' weights and the
            // mileage columns the stop thresholds; RevPk2500 = 0 marks a template never set up.
            if (e.RevPk[11] == 0.0f) {
                // A template not set up gets thresholds of 100 and 0 and a weight of 1 for each
                // speed bin, so that no bin counts more than another.
                e.TmpStopValue100 = 100;
                e.TmpStopValue0 = 0;
                e.SpdLoWeight.fill(1.0f);
                e.SpdHiWeight.fill(1.0f);
            } else {
                // The 26 weights, 11 for SpdLo and 15 for SpdHi, lie end to end over RevLo, RevHi
                // and the first two RevPk values. The copies come from the record itself, so this
                // block has to follow the loops that fill it.
                e.TmpStopValue100 = e.Mil100;
                e.TmpStopValue0 = e.Mil0;
                for (int i = 0; i < 11; ++i)
                    e.SpdLoWeight[i] = e.RevLo[i];
                e.SpdHiWeight[0] = e.RevLo[11];
                // Shifted by one, because RevLo[11] already took bin 0: RevHi[0] goes to bin 1 and
                // RevHi[11] to bin 12, which leaves bins 13 and 14 for RevPk. RevPk[11] is not
                // used as a weight and can serve as the set-up mark.
                for (int i = 0; i < 12; ++i)
                    e.SpdHiWeight[1 + i] = e.RevHi[i];
                e.SpdHiWeight[13] = e.RevPk[0];
                e.SpdHiWeight[14] = e.RevPk[1];
            }
        }
        read.append(std::move(e));
    }
    const QString readError = r.error();
    r.close();
    if (!readError.isEmpty()) {
        ShowError(QStringLiteral("ReadCriterion"), readError);
        return false;
    }
    if (read.isEmpty()) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("No Template"),
                          QStringLiteral("評価基準テンプレートがありません。"));
        return false;
    }
    Yield();
    criteria = std::move(read);
    return true;
}

// Collect gets two callbacks: the first decides whether a trip counts for the period, both limits
// included, and the second builds the driver entry from the trip's own fields, without another
// query.
bool P_GetDriverList(const QVector<EvalTripRecord>& trips, QVector<EvalDriver>& drivers, const QDateTime& from,
                     const QDateTime& to, bool refDateIsStart)
{
    return DriverLookup::Collect(
        trips, drivers,
        [&](const EvalTripRecord& t) {
            // The same reference time as the per-driver selection, so that a trip taken for the
            // month also puts its driver in the month's list.
            const QDateTime& ref = RefTime(t, refDateIsStart);
            return ref >= from && ref <= to;
        },
        [](const EvalTripRecord& t) {
            EvalDriver d;
            d.DriverID = t.DriverID;
            d.DriverName = t.DriverName;
            d.BelongID = t.BelongID;
            d.BelongName = t.BelongName;
            d.Retired = t.Retired;
            return d;
        });
}

// Positions are appended in rising order, so each driver's list keeps the start order
// FilterDriverTrips relies on. The index holds positions, not records: after trips is sorted or
// changed it must be built again.
TripIndexByDriver BuildTripIndexByDriver(const QVector<EvalTripRecord>& trips)
{
    TripIndexByDriver index;
    for (int i = 1; i < trips.size(); ++i)
        index[trips[i].DriverID].append(i);
    return index;
}

// Copies one driver's trips of the period into result, from element 1, and returns true when there
// is at least one. The index only shortens the scan and must have been built from this same trips
// list; with a null index the trips are walked in order, with the same result.
bool FilterDriverTrips(const EvalDriver& driver, const QVector<EvalTripRecord>& trips, QVector<EvalTripRecord>& result,
                       const QDateTime& from, const QDateTime& to, bool refDateIsStart, const TripIndexByDriver* index)
{
    result = QVector<EvalTripRecord>(1);
    // Returns false to end the scan and true to go on, whether or not the trip was taken.
    auto take = [&](int i) {
        const EvalTripRecord& t = trips[i];
        // The start time ends the scan even when the end time is the reference, which presumes
        // that no trip ends before it starts. A trip that starts before the period and ends inside
        // it is taken by end time but passed over by start time.
        if (t.StartTime > to)
            return false;   // sorted by start: no later record can qualify
        if (t.DriverID != driver.DriverID)
            return true;
        const QDateTime& ref = RefTime(t, refDateIsStart);
        if (ref >= from && ref <= to)
            result.append(t);
        return true;
    };
    if (index) {
        const auto it = index->constFind(driver.DriverID);
        if (it != index->constEnd()) {
            for (int i : it.value()) {
                if (!take(i))
                    break;
            }
        }
    } else {
        for (int i = 1; i < trips.size(); ++i) {
            if (!take(i))
                break;
        }
    }
    return result.size() > 1;
}

namespace {

// Gives the caller a one-item list, so the combo still has an entry after a failure. A timeout
// gets its own text asking the user to try again later; the text in what appears only for other
// errors.
QList<PickItem> ComboFailure(DbConnection& db, const DbReader& r, const QString& what, const PickItem& fallback)
{
    const QString text = db.lastErrorWasTimeout()
                             ? QStringLiteral("時間切れです\n時間をおいて試してください")
                             : what + QStringLiteral("\n") + r.error();
    Dialogs().message(DialogIcon::None, kEvalProgramTitle, text);
    return {fallback};
}

} // namespace

// The first entry, with id 0, stands for all belongs; used as BelongID it adds no filter to the
// queries. A failure partway drops the rows already read and returns this entry alone.
QList<PickItem> FillBelongCombo(DbConnection& db)
{
    QList<PickItem> items{{QStringLiteral("全所属"), 0}};
    DbReader r = db.query(QStringLiteral("SELECT ID,Name FROM Belongs WHERE REC_DelFlag=0 ORDER BY ID"));
    if (!r.ok())
        return ComboFailure(db, r, QStringLiteral("所属取得時にエラーが発生しました"), items.first());
    while (r.next()) {
        const qint32 id = static_cast<qint32>(NzNumber(r.value(0)));
        const QVariant name = r.value(1);
        // A null name is replaced by the id, so belong 12 appears as "12".
        items.append({name.isNull() ? QString::number(id) : NzText(name), id});
    }
    if (!r.error().isEmpty())
        return ComboFailure(db, r, QStringLiteral("所属取得時にエラーが発生しました"), items.first());
    return items;
}

QList<PickItem> FillDriverCombo(DbConnection& db, const QueryCondition& condition, bool refDateIsStart)
{
    // The id -1 marks the entry returned when no driver is found or the query fails, so the list
    // is never empty.
    const PickItem none{QStringLiteral("-----"), -1};
    QString s = QStringLiteral("SELECT DISTINCT DOF.DriverID AS ID,D.Name"
                               " FROM General AS G"
                               " INNER JOIN DriversOfOp AS DOF"
                               " ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"
                               " INNER JOIN Drivers AS D"
                               " ON D.ID=DOF.DriverID");
    QVariantList params;
    if (condition.BelongID > 0) {
        s += QStringLiteral(" AND D.BelongID=?");
        params << condition.BelongID;
    }
    s += QStringLiteral(" AND D.ID>0"
                        " WHERE G.ID>0 AND G.Distance>0 AND G.ManualFlag=0 AND G.Rec_DelFlag=0");
    // Whole days, by the same reference time as the evaluation's driver list.
    s += refDateIsStart ? QStringLiteral(" AND G.StartTime BETWEEN ? AND ?") : QStringLiteral(" AND G.EndTime BETWEEN ? AND ?");
    // The time of day in the condition is dropped: a from time of 14:30 becomes 00:00:00 and a to
    // time of 09:00 becomes 23:59:59, so trips from the whole first and last day are included.
    params << QDateTime(condition.FromDate.date(), QTime(0, 0, 0)) << QDateTime(condition.ToDate.date(), QTime(23, 59, 59));
    s += QStringLiteral(" ORDER BY DOF.DriverID");
    DbReader r = db.query(s, params);
    if (!r.ok())
        return ComboFailure(db, r, QStringLiteral("ドライバー名取得時にエラーが発生しました"), none);
    QList<PickItem> items;
    while (r.next()) {
        const qint32 id = static_cast<qint32>(NzNumber(r.value(0)));
        QString name = NzText(r.value(1));
        // A driver without a name is shown by id, for example 12乗務員.
        if (name.isEmpty())
            name = QString::number(id) + QStringLiteral("乗務員");
        items.append({name, id});
    }
    if (!r.error().isEmpty())
        return ComboFailure(db, r, QStringLiteral("ドライバー名取得時にエラーが発生しました"), none);
    if (items.isEmpty())
        items.append(none);
    return items;
}

// Linear search that returns the first match, or -1. Both sides are upper-cased here, so the match
// ignores case even for a list that did not come from ReadCriterion.
int FindCriterion(const QVector<EvalCriterion>& criteria, const QString& name)
{
    const QString upper = name.toUpper();
    for (int i = 0; i < criteria.size(); ++i) {
        if (criteria[i].Name.toUpper() == upper)
            return i;
    }
    return -1;
}

QString GetWeekdayKanji(const QString& dateText)
{
    const auto dt = ParseDateTimeText(dateText);
    // This check must come before the table access: Qt's dayOfWeek() gives 0 for an invalid date,
    // which would index position -1. Unreadable text yields a null string.
    if (!dt || !dt->isValid())
        return {};
    static const char* const names[] = {"月", "火", "水", "木", "金", "土", "日"};   // Qt: Monday = 1
    // Wednesday is 3 in Qt and so picks names[2]. The literals are decoded as UTF-8, so the
    // compiler has to store them in that encoding.
    return QString::fromUtf8(names[dt->date().dayOfWeek() - 1]);
}
