/*
 * Turns a list of trip numbers into the rows of the daily report. The list text is parsed into
 * integers, one SELECT is built from them, and its result is read column by column into ReportTrip
 * rows, each finished by working out its wave indices. One ReportReadOptions object must steer
 * both the statement and the reading, because optional columns are selected and fetched under the
 * same switches. A refused list, a failed query or an empty result leaves the caller's rows as
 * they were, while an error in the middle of reading hands over the rows read so far.
 */
#include "reports/daily/ReportTrip.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "reports/daily/ReportRunState.h"

#include <QStringList>
#include <cmath>

namespace DailyReport {

namespace {

// Numbers pass through single precision as everywhere in the report.
qint32 Long(const DbReader& r, const QString& c) { return ToLong(NzSingle(r.value(c))); }
qint16 Int(const DbReader& r, const QString& c) { return ToInteger(NzSingle(r.value(c))); }
float Single(const DbReader& r, const QString& c) { return NzSingle(r.value(c)); }
double Dbl(const DbReader& r, const QString& c) { return double(NzSingle(r.value(c))); }
QString Text(const DbReader& r, const QString& c) { return NzText(r.value(c)); }
// Puts 未登録 in place of an empty registration number, office or driver name, so the report shows no
// blank there.
QString OrUnregistered(const QString& text) { return text.isEmpty() ? QStringLiteral("未登録") : text; }

// "RevLo0", "RevLo500", "RevLo700" … "RevLo2500".
QStringList RevNames(const QString& prefix)
{
    // Zero stands apart because the step from 0 to 500 differs from the 200 between the others.
    // The result has 12 names: index 0 ends in 0, index 1 in 500 and index 11 in 2500.
    // ReadReportTrips relies on these positions.
    QStringList names{prefix + QStringLiteral("0")};
    for (int rpm = 500; rpm <= 2500; rpm += 200)
        names << prefix + QString::number(rpm);
    return names;
}

void ShowReadError(const QString& table, const QString& description)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the database's error
    // text is printed as it is. An empty description leaves the second line blank.
    Dialogs().message(DialogIcon::Critical, QString::fromUtf8(kReadErrorTitle),
                      QStringLiteral("[%1]データ読込エラー：0\n%2").arg(table, description));
}

} // namespace

// Takes the switches as they stand at the moment of the call. ReadReportTrips has it as default
// argument, so a call without options reads them afresh.
ReportReadOptions ReportReadOptions::FromProgram()
{
    const GlobalConfig& config = TheConfig();
    ReportReadOptions o;
    o.UseTemporarilyStop = config.UseTemporarilyStop;
    o.HasHighwayDistance = config.FeatureFlags.HasHighwayDistance;
    o.SupplyFuelReport = TheReportRun().SupplyFuelReport;
    o.WorstTotalFlg = TheReportRun().IdealSpeedReport.WorstTotalFlg;
    return o;
}

// Takes the whole text or nothing: one bad item rejects the list. Splitting keeps empty parts, so
// "1,,2", a trailing comma and an empty text each yield an item that toInt refuses, while " 12, 7"
// gives 12 and 7. With base 10 fixed, "010" is 10 and "0x10" is refused. Duplicates, zero and
// negative numbers pass.
std::optional<QList<qint32>> ParseReportIdList(const QString& text)
{
    QList<qint32> ids;
    for (const QString& item : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint32 id = item.trimmed().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        ids << id;
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

// Just digits, minus signs and commas come out of this, and they go into the SQL text as they are.
// An empty list gives an empty string, which would make IN() invalid SQL; ReadReportTrips turns
// such a list away first.
QString ReportIdListText(const QList<qint32>& ids)
{
    QStringList parts;
    for (qint32 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// Builds the column list, then the joins, then the filter. The reader fetches columns by bare
// name, so those that would clash carry aliases: D.ID becomes DriverID beside G.ID, and the two
// Name columns become DriverName and BelongName. A new column has to be added here and in
// ReadReportTrips under the same switch.
QString ReportTripSql(const QList<qint32>& ids, const ReportReadOptions& o)
{
    QStringList cols{QStringLiteral("G.ID"), QStringLiteral("G.TruckID"), QStringLiteral("G.Date"), QStringLiteral("G.StartTime"),
                     QStringLiteral("G.EndTime"), QStringLiteral("G.InputDate"), QStringLiteral("G.DrvTime"), QStringLiteral("G.Waiting"),
                     QStringLiteral("G.Distance"), QStringLiteral("G.MaxSpeed"), QStringLiteral("G.IdlingTime"), QStringLiteral("G.Idling"),
                     QStringLiteral("G.EnergyLossLow"), QStringLiteral("G.EnergyLossHigh"), QStringLiteral("G.LowDist"),
                     QStringLiteral("G.HighDist"), QStringLiteral("G.AvgMileage"), QStringLiteral("G.EnergyLoss20"),
                     QStringLiteral("G.EnergyLoss40"), QStringLiteral("G.EnergyLoss60"), QStringLiteral("G.EnergyLoss80"),
                     QStringLiteral("G.Dist0"), QStringLiteral("G.Dist20"), QStringLiteral("G.Dist40"), QStringLiteral("G.Dist60"),
                     QStringLiteral("G.Dist80"), QStringLiteral("G.Acceleration"), QStringLiteral("G.Deceleration"),
                     QStringLiteral("G.CntIdling")};
    if (o.UseTemporarilyStop)
        cols << QStringLiteral("G.HiFreqOpAcc") << QStringLiteral("G.HiFreqOpDec");
    cols << QStringLiteral("T.TruckNo") << QStringLiteral("T.RegNumber") << QStringLiteral("T.ClassID")
         << QStringLiteral("D.ID AS DriverID") << QStringLiteral("D.BelongID") << QStringLiteral("D.Name AS DriverName")
         << QStringLiteral("B.Name AS BelongName");
    for (const char* c : {"TotalOpTime", "WorkTime", "DriveTime", "OperateTime", "FerryTime", "WaitingTime", "RecessTime",
                          "OthersTime", "MaintTime", "MidNightTime"})
        cols << QStringLiteral("DT.") + QLatin1String(c);
    // High10 to High140 plus High140Over make 15 columns, one for each slot of SpeedDistHi. The
    // SpdLo and SpdHi loops below match the 11 and 15 slots of their arrays in the same way.
    for (int s = 10; s <= 140; s += 10)
        cols << QStringLiteral("CS.High%1").arg(s);
    cols << QStringLiteral("CS.High140Over");
    for (const char* c : {"Wave20Value0", "Wave20Value100", "Wave40Value0", "Wave40Value100", "Wave60Value0", "Wave60Value100",
                          "Wave80Value0", "Wave80Value100", "WaveValue0", "WaveValue100", "AcDeValue0", "AcDeValue100",
                          "AcDeDistValue0", "AcDeDistValue100", "IdlValue0", "IdlValue100", "IdlCut"})
        cols << QStringLiteral("CRH.") + QLatin1String(c);
    for (int s = 0; s <= 100; s += 10)
        cols << QStringLiteral("CRH.SpdLo%1").arg(s);
    for (int s = 0; s <= 140; s += 10)
        cols << QStringLiteral("CRH.SpdHi%1").arg(s);
    if (o.UseTemporarilyStop) {
        cols << QStringLiteral("CRH.RevPk2500") << QStringLiteral("CRH.Mil100") << QStringLiteral("CRH.Mil0");
        for (const QString& n : RevNames(QStringLiteral("RevLo")) + RevNames(QStringLiteral("RevHi")))
            cols << QStringLiteral("CRH.") + n;
        cols << QStringLiteral("CRH.RevPk0") << QStringLiteral("CRH.RevPk500");
    }
    QString sql = QStringLiteral("SELECT ") + cols.join(QLatin1Char(','));
    // These optional columns bring their own comma because the joined list before them ends
    // without one. Each needs its table joined below under the same switch, or the statement names
    // an unknown alias.
    if (o.HasHighwayDistance)
        sql += QStringLiteral(",HD.DistHigh");
    if (o.SupplyFuelReport)
        sql += QStringLiteral(",SF.MeterStart,SF.MeterEnd,SF.SupplyFuel");
    // The inner joins decide which rows exist: a trip with two driver links gives two rows. The
    // left joins just add figures, so a trip without work times, speed distribution or criteria
    // still appears, with NULL in those columns. READPAST makes SQL Server skip rows locked by
    // another transaction instead of waiting, so a trip being written at that moment can be
    // absent.
    sql += QStringLiteral(",OP.Opt1Name"
                          " FROM General AS G WITH (READPAST)"
                          " INNER JOIN Trucks AS T ON T.ID=G.TruckID"
                          " INNER JOIN DriversOfOp AS DOF WITH (READPAST)"
                          // A driver link the operator deleted gives no row.
                          " ON DOF.GeneralID=G.ID AND DOF.REC_DelFlag=0"
                          " INNER JOIN Drivers AS D ON D.ID=DOF.DriverID"
                          " LEFT JOIN DriversTime AS DT WITH (READPAST) ON DT.GeneralID=G.ID AND DT.DriverID=D.ID"
                          " LEFT JOIN Belongs AS B ON B.ID=D.BelongID"
                          " LEFT JOIN CruisingSpeed AS CS WITH (READPAST) ON CS.GeneralID=G.ID"
                          " LEFT JOIN CriterionHistory AS CRH WITH (READPAST) ON CRH.GeneralID=G.ID"
                          " LEFT JOIN OptionName AS OP ON OP.VehicleID=G.TruckID");
    if (o.HasHighwayDistance)
        sql += QStringLiteral(" LEFT JOIN HighwayDistance AS HD ON HD.GeneralID=G.ID ");
    if (o.SupplyFuelReport)
        sql += QStringLiteral(" LEFT JOIN SupplyFuel AS SF ON SF.GeneralID=G.ID ");
    // Sorting by driver first keeps one driver's trips next to each other. An id listed twice does
    // not double its rows, since IN tests membership.
    sql += QStringLiteral(" WHERE G.ID IN(") + ReportIdListText(ids) + QStringLiteral(") ORDER BY D.ID,G.ID");
    return sql;
}

// Clears the unusable bands first, then divides loss by distance. With losses 30, 50, -1, 20 and
// distances 10, 20, 5, 0, the third band is set to 0 and 0, slots 1 and 2 get 3 and 2.5, slots 3
// and 4 stay -1 for want of distance, and slot 0 gets 80 / 30 = 2.67.
void DeriveWaveFigures(ReportTrip& t, bool worstTotal)
{
    // Pointers, so that clearing a band changes the trip's own fields. Index b is one less than
    // the band's slot in WaveIndex, because slot 0 holds the bands together.
    double* losses[4] = {&t.EnergyLoss20, &t.EnergyLoss40, &t.EnergyLoss60, &t.EnergyLoss80};
    double* dists[4] = {&t.Dist20, &t.Dist40, &t.Dist60, &t.Dist80};
    for (int b = 0; b < 4; ++b) {
        // Written as a negated >= because a comparison with NaN is false; a plain < 0 would let
        // NaN through.
        if (!(*losses[b] >= 0)) {   // negative or not a number
            *losses[b] = 0;
            *dists[b] = 0;
        }
    }
    // A computed index cannot be negative, since loss and distance are checked first, so -1 is
    // free to mean "none". Resetting both arrays also clears what an earlier run on the same trip
    // left.
    t.WaveIndex.fill(-1);
    t.RawEnergyLoss.fill(0);
    // Band 0 takes its loss from AvgMileage and stays out of the sums for slot 0. A distance of 0
    // leaves the -1 instead of dividing by zero.
    if (t.Dist0 > 0 && t.AvgMileage >= 0) {
        t.WaveIndex[5] = t.AvgMileage / t.Dist0;
        if (worstTotal)
            t.RawEnergyLoss[5] = t.AvgMileage;
    }
    double lossSum = 0, distSum = 0;
    for (int b = 0; b < 4; ++b) {
        if (*dists[b] > 0 && *losses[b] >= 0) {
            t.WaveIndex[b + 1] = *losses[b] / *dists[b];
            if (worstTotal)
                t.RawEnergyLoss[b + 1] = *losses[b];
            lossSum += *losses[b];
            distSum += *dists[b];
        }
    }
    // Total loss over total distance, not the mean of the band indices: the mean of 3 and 2.5
    // would be 2.75, where this gives 2.67.
    if (distSum > 0 && lossSum >= 0) {
        t.WaveIndex[0] = lossSum / distSum;
        if (worstTotal)
            t.RawEnergyLoss[0] = lossSum;
    }
}

// Collects into a local vector and moves it into trips at the end, so earlier rows are replaced,
// not added to.
bool ReadReportTrips(DbConnection& db, const QList<qint32>& ids, std::vector<ReportTrip>& trips, const ReportReadOptions& o)
{
    if (ids.isEmpty()) {
        ShowReadError(QStringLiteral("General"), QString());
        return false;
    }
    DbReader r = db.query(ReportTripSql(ids, o));
    if (!r.ok()) {
        ShowReadError(QStringLiteral("General"), r.error());
        return false;
    }
    // Starts with one blank element so that trips begin at index 1; the totals in row 0 are not
    // filled here.
    std::vector<ReportTrip> rows(1);
    while (r.next()) {
        ReportTrip t;
        t.ID = Long(r, QStringLiteral("ID"));
        t.TruckID = Long(r, QStringLiteral("TruckID"));
        t.ClassID = Long(r, QStringLiteral("ClassID"));
        t.TruckNo = Long(r, QStringLiteral("TruckNo"));
        t.RegNumber = OrUnregistered(Text(r, QStringLiteral("RegNumber")));
        t.Driver.DriverID = Long(r, QStringLiteral("DriverID"));
        t.Driver.BelongID = Long(r, QStringLiteral("BelongID"));
        t.Driver.BelongName = OrUnregistered(Text(r, QStringLiteral("BelongName")));
        t.Driver.DriverName = OrUnregistered(Text(r, QStringLiteral("DriverName")));
        DriverWorkTime& w = t.WorkTimes;
        w.TotalOpTime = Long(r, QStringLiteral("TotalOpTime"));
        w.WorkTime = Long(r, QStringLiteral("WorkTime"));
        w.DriveTime = Long(r, QStringLiteral("DriveTime"));
        w.OperateTime = Long(r, QStringLiteral("OperateTime"));
        w.FerryTime = Long(r, QStringLiteral("FerryTime"));
        w.WaitingTime = Long(r, QStringLiteral("WaitingTime"));
        w.RecessTime = Long(r, QStringLiteral("RecessTime"));
        w.OthersTime = Long(r, QStringLiteral("OthersTime"));
        w.MaintTime = Long(r, QStringLiteral("MaintTime"));
        w.MidNightTime = Long(r, QStringLiteral("MidNightTime"));
        // Drops the time of day, so that Date stands for a calendar day; StartTime and EndTime
        // keep theirs.
        const QDateTime date = NzDate(r.value(QStringLiteral("Date")));
        t.Date = QDateTime(date.date(), QTime(0, 0));
        t.StartTime = NzDate(r.value(QStringLiteral("StartTime")));
        t.EndTime = NzDate(r.value(QStringLiteral("EndTime")));
        t.InputDate = NzDate(r.value(QStringLiteral("InputDate")));
        t.DrvTime = HmsToSec(Text(r, QStringLiteral("DrvTime")));
        t.Waiting = HmsToSec(Text(r, QStringLiteral("Waiting")));
        t.Distance = Single(r, QStringLiteral("Distance"));
        // Without the switch the column is not in the statement, so it must not be asked for and
        // the distance is 0.
        t.DistHigh = o.HasHighwayDistance ? Single(r, QStringLiteral("DistHigh")) : 0.0f;
        t.MaxSpeed = Long(r, QStringLiteral("MaxSpeed"));
        t.IdlingTime = HmsToSec(Text(r, QStringLiteral("IdlingTime")));
        t.Idling = Single(r, QStringLiteral("Idling"));
        t.EnergyLossHigh = Dbl(r, QStringLiteral("EnergyLossHigh"));
        t.EnergyLossLow = Dbl(r, QStringLiteral("EnergyLossLow"));
        t.LowDist = Dbl(r, QStringLiteral("LowDist"));
        t.HighDist = Dbl(r, QStringLiteral("HighDist"));
        t.AvgMileage = Dbl(r, QStringLiteral("AvgMileage"));
        t.EnergyLoss20 = Dbl(r, QStringLiteral("EnergyLoss20"));
        t.EnergyLoss40 = Dbl(r, QStringLiteral("EnergyLoss40"));
        t.EnergyLoss60 = Dbl(r, QStringLiteral("EnergyLoss60"));
        t.EnergyLoss80 = Dbl(r, QStringLiteral("EnergyLoss80"));
        t.Dist0 = Dbl(r, QStringLiteral("Dist0"));
        t.Dist20 = Dbl(r, QStringLiteral("Dist20"));
        t.Dist40 = Dbl(r, QStringLiteral("Dist40"));
        t.Dist60 = Dbl(r, QStringLiteral("Dist60"));
        t.Dist80 = Dbl(r, QStringLiteral("Dist80"));
        t.Acceleration = Int(r, QStringLiteral("Acceleration"));
        t.Deceleration = Int(r, QStringLiteral("Deceleration"));
        t.CntIdling = Long(r, QStringLiteral("CntIdling"));
        if (o.UseTemporarilyStop) {
            t.HiFreqOpAcc = Long(r, QStringLiteral("HiFreqOpAcc"));
            t.HiFreqOpDec = Long(r, QStringLiteral("HiFreqOpDec"));
        }
        const QString opt = Text(r, QStringLiteral("Opt1Name"));
        t.Opt1Name = opt.isEmpty() ? QStringLiteral("オプションボタン") : opt;

        // Slot 0 is High10 and slot 13 is High140; slot 14 takes High140Over.
        for (int k = 0; k < 14; ++k)
            t.SpeedDistHi[k] = Single(r, QStringLiteral("High%1").arg((k + 1) * 10));
        t.SpeedDistHi[14] = Single(r, QStringLiteral("High140Over"));
        // The shorter table shares its first ten slots, High10 to High100, with the longer one.
        // Its last slot gathers the rest: 4, 2, 0, 0 and 1 in High110 to High140Over give 7, so no
        // share is lost.
        for (int k = 0; k < 10; ++k)
            t.SpeedDistLo[k] = t.SpeedDistHi[k];
        float over = 0;
        for (int k = 10; k < 15; ++k)
            over += t.SpeedDistHi[k];
        t.SpeedDistLo[10] = over;

        ReportCriterion& c = t.TripCriterion;
        for (int k = 0; k <= 10; ++k)
            c.SpdLo[k] = Single(r, QStringLiteral("SpdLo%1").arg(k * 10));
        for (int k = 0; k <= 14; ++k)
            c.SpdHi[k] = Single(r, QStringLiteral("SpdHi%1").arg(k * 10));
        c.Wave20Value0 = Single(r, QStringLiteral("Wave20Value0"));
        c.Wave20Value100 = Single(r, QStringLiteral("Wave20Value100"));
        c.Wave40Value0 = Single(r, QStringLiteral("Wave40Value0"));
        c.Wave40Value100 = Single(r, QStringLiteral("Wave40Value100"));
        c.Wave60Value0 = Single(r, QStringLiteral("Wave60Value0"));
        c.Wave60Value100 = Single(r, QStringLiteral("Wave60Value100"));
        c.Wave80Value0 = Single(r, QStringLiteral("Wave80Value0"));
        c.Wave80Value100 = Single(r, QStringLiteral("Wave80Value100"));
        c.WaveValue0 = Single(r, QStringLiteral("WaveValue0"));
        c.WaveValue100 = Single(r, QStringLiteral("WaveValue100"));
        c.AcDeValue0 = Single(r, QStringLiteral("AcDeValue0"));
        c.AcDeValue100 = Single(r, QStringLiteral("AcDeValue100"));
        c.AcDeDistValue0 = Single(r, QStringLiteral("AcDeDistValue0"));
        c.AcDeDistValue100 = Single(r, QStringLiteral("AcDeDistValue100"));
        c.IdlValue0 = Single(r, QStringLiteral("IdlValue0"));
        c.IdlValue100 = Single(r, QStringLiteral("IdlValue100"));
        c.IdlCut = Int(r, QStringLiteral("IdlCut"));
        if (o.UseTemporarilyStop) {
            // RevPk2500 chooses between stored and default values: at 0 the other columns of this
            // block are ignored, the limits become 100 and 0, and each weight becomes 1.
            if (Single(r, QStringLiteral("RevPk2500")) == 0) {
                c.Mil100 = 100;
                c.Mil0 = 0;
                c.WeightLo.fill(1);
                c.WeightHi.fill(1);
            } else {
                c.Mil100 = Single(r, QStringLiteral("Mil100"));
                c.Mil0 = Single(r, QStringLiteral("Mil0"));
                // The 26 stored weights do not split evenly by name. RevLo0 to RevLo2300 fill
                // WeightLo, RevLo2500 opens WeightHi at slot 0, RevHi0 to RevHi2500 take slots 1
                // to 12, and RevPk0 and RevPk500 take 13 and 14.
                const QStringList lo = RevNames(QStringLiteral("RevLo"));
                const QStringList hi = RevNames(QStringLiteral("RevHi"));
                for (int k = 0; k <= 10; ++k)
                    c.WeightLo[k] = Single(r, lo[k]);
                c.WeightHi[0] = Single(r, lo[11]);
                for (int k = 0; k < 12; ++k)
                    c.WeightHi[k + 1] = Single(r, hi[k]);
                c.WeightHi[13] = Single(r, QStringLiteral("RevPk0"));
                c.WeightHi[14] = Single(r, QStringLiteral("RevPk500"));
            }
        }
        // Needs the band losses and distances set above, and must run before the row is moved into
        // the list.
        DeriveWaveFigures(t, o.WorstTotalFlg);
        // Keeps the distributions as read; without the switch these copies stay at zero.
        if (o.WorstTotalFlg) {
            t.RawSpeedDistHi = t.SpeedDistHi;
            t.RawSpeedDistLo = t.SpeedDistLo;
        }
        // Kept as text, so these three do not pass through single precision like the other
        // figures.
        if (o.SupplyFuelReport) {
            t.MeterStart = Text(r, QStringLiteral("MeterStart"));
            t.MeterEnd = Text(r, QStringLiteral("MeterEnd"));
            t.SupplyFuel = Text(r, QStringLiteral("SupplyFuel"));
        }
        rows.push_back(std::move(t));
    }
    // The loop can end at the last row or on an error, and ok() tells the two apart. State and
    // error text are both taken before the reader is closed.
    const bool ok = r.ok();
    const QString why = r.error();
    r.close();
    if (!ok) {
        // Rows already read stay, as they were filled in place.
        trips = std::move(rows);
        ShowReadError(QStringLiteral("General"), why);
        return false;
    }
    // Nothing but the blank row 0 means that no trip matched; trips is left untouched.
    if (rows.size() < 2) {
        ShowReadError(QStringLiteral("General"), QString());
        return false;
    }
    trips = std::move(rows);
    return true;
}

} // namespace DailyReport
