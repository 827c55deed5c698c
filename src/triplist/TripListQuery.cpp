/*
 * Builds the trip list's SELECT from the options and the filter, runs it and fills the rows that
 * the list and the CSV export show. The same TripListOptions must be used for the statement and
 * for the load, since each flag adds columns in BuildTripListSql and makes ReadRow read them.
 * Columns are found by name, so their order in the SELECT is free but their aliases are not. Each
 * row gets its wave index and distance total while it is read, and the whole list is sorted by ID
 * column at the end.
 */
#include "triplist/TripListQuery.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "triplist/TripListSort.h"

#include <QTime>
#include <array>
#include <cmath>

// Several flags may be set at once; the first one tested decides the layout. The others still add
// their columns and joins to the query.
TripListLayout TripListOptions::layout() const
{
    if (HasDeliveryResults)
        return TripListLayout::DeliveryResults;
    if (HasHighwayDistance)
        return TripListLayout::HighwayDistance;
    if (HasSupplyFuel)
        return TripListLayout::SupplyFuel;
    return TripListLayout::Standard;
}

// One-based, and must point at the ID caption in TripListColumns; LoadTripRows sorts by it.
int TripListOptions::idColumn() const { return layout() == TripListLayout::HighwayDistance ? 2 : 4; }

// Counts the hidden index column too and must equal the size of the vector from TripListColumns.
int TripListOptions::columnCount() const
{
    const TripListLayout l = layout();
    return (l == TripListLayout::DeliveryResults || l == TripListLayout::HighwayDistance) ? 12 : 11;
}

// Copies the settings, so a list keeps the options it was made with when the configuration changes
// later.
TripListOptions TripListOptions::FromConfig()
{
    const GlobalConfig& c = TheConfig();
    TripListOptions o;
    o.SystemModel = c.LoginInfo.SystemModel;
    o.BBMode = c.BBMode;
    o.NaviFlg = c.PreferenceConfig.NaviFlg;
    o.HasDeliveryResults = c.FeatureFlags.HasDeliveryResults;
    o.HasHighwayDistance = c.FeatureFlags.HasHighwayDistance;
    o.HasSupplyFuel = c.FeatureFlags.HasSupplyFuel;
    o.HasConsumpFuel = c.FeatureFlags.HasConsumpFuel;
    o.DriversTimeColumns = c.DriversTimeColumns;
    return o;
}

// For 15 March the period runs from 8 March 00:00:00 to 15 March 23:59:59.
TripPeriod WeekPeriod(const QDate& day)
{
    return {QDateTime(day.addDays(-7), QTime(0, 0, 0)), QDateTime(day, QTime(23, 59, 59))};
}

TripPeriod MonthPeriod(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    // The day before the first of the next month is the last of this one whatever its length: for
    // 10 February 2024 that is 29 February.
    return {QDateTime(first, QTime(0, 0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59))};
}

namespace {
bool Filled(const QString& box) { return !box.trimmed().isEmpty(); }
// The boxes take digits only; a stray text still binds as its leading number, never as SQL.
qint32 VehicleNumber(const QString& box) { return qint32(Val(box.trimmed())); }
} // namespace

// Markers are bound by position, so each value must join Params in the order its marker enters the
// text: vehicle numbers first, then the period. A flag's columns and its join belong together, as
// the columns use the join's alias. The rows are trips per driver: a trip with two live driver
// links appears twice, and one with none does not appear.
SqlStatement BuildTripListSql(const TripListOptions& o, const TripListFilter& f)
{
    SqlStatement s;
    QString& q = s.Sql;
    q = QStringLiteral("SELECT G.ID,G.TruckID,G.StartTime,G.EndTime"
                       ",G.Distance,G.AccFlow,G.Mileage,G.Idling,G.InputDate,G.flgOrvane"
                       ",G.EnergyLoss20,G.EnergyLoss40,G.EnergyLoss60,G.EnergyLoss80"
                       ",G.Dist0,G.Dist20,G.Dist40,G.Dist60,G.Dist80"
                       ",D.ID AS DriverID,D.Name,T.TruckNo,T.RegNumber");
    if (o.SystemModel == 1)
        q += QStringLiteral(",G.Acceleration,G.Deceleration,T.Type");
    if (o.HasDeliveryResults)
        q += QStringLiteral(",DR.DeliveryInstNo AS DeliveryInstNo");
    if (o.HasHighwayDistance)
        q += QStringLiteral(",HD.DistHigh AS DistHigh,G.DrvTime AS DrvTime,B.ID   AS BelongCode,B.Name AS BelongName");
    if (o.DriversTimeColumns)
        q += QStringLiteral(",DT.DriveTime AS DriveTime,G.Waiting AS Waiting,G.IdlingTime AS IdlingTime");
    // The alias keeps the entered fuel apart from G.AccFlow, because Cols tells columns apart by
    // name only.
    if (o.HasConsumpFuel)
        q += QStringLiteral(",CF.AccFlow AS InputAccFlow");
    if (o.HasSupplyFuel)
        q += QStringLiteral(",SF.SupplyFuel");
    // The whole count rides on every row: the progress bar has its maximum with the first row,
    // where a count statement of its own ran the whole join a second time.
    q += QStringLiteral(",COUNT(*) OVER () AS RowsInList");
    // Each listed trip's drivers are looked up through the index on their trip, in registration
    // order; the ordered subquery keeps PostgreSQL from turning this back into a join that reads
    // the driver links of every trip.
    q += QStringLiteral(" FROM General AS G WITH (READPAST)"
                        " CROSS APPLY (SELECT DD.ID, DD.Name, DD.BelongID FROM DriversOfOp AS DOF WITH (READPAST)"
                        " INNER JOIN Drivers AS DD ON DD.ID=DOF.DriverID"
                        " WHERE DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0 ORDER BY DOF.ID OFFSET 0 ROWS) AS D");
    // An inner join, so in this layout a driver whose BelongID matches no row of Belongs drops out
    // of the list.
    if (o.HasHighwayDistance)
        q += QStringLiteral(" INNER JOIN Belongs AS B ON B.ID=D.BelongID");
    // The entry tables are joined with LEFT JOIN, so trips without an entry stay in the list and
    // their entry columns come back null.
    if (o.HasDeliveryResults)
        q += QStringLiteral(" LEFT JOIN DeliveryResults AS DR ON DR.GeneralID=G.ID");
    if (o.HasHighwayDistance)
        q += QStringLiteral(" LEFT JOIN HighwayDistance AS HD ON HD.GeneralID=G.ID");
    // Matches the driver as well as the trip; by trip alone, each driver of a shared trip would be
    // paired with the times of all of them.
    if (o.DriversTimeColumns)
        q += QStringLiteral(" LEFT JOIN DriversTime AS DT ON DT.GeneralID=G.ID AND DT.DriverID=D.ID");
    if (o.HasConsumpFuel)
        q += QStringLiteral(" LEFT JOIN ConsumpFuel AS CF ON CF.GeneralID=G.ID");
    if (o.HasSupplyFuel)
        q += QStringLiteral(" LEFT JOIN SupplyFuel AS SF ON SF.GeneralID=G.ID");
    q += QStringLiteral(" INNER JOIN Trucks AS T ON T.ID=G.TruckID");
    const bool from = Filled(f.From), to = Filled(f.To);
    // Two filled boxes give a range with both ends included, while a single one, whichever it is,
    // asks for exactly that vehicle. The conditions extend the ON clause of the Trucks join, so
    // they must follow it directly, before the WHERE.
    if (from && to) {
        q += QStringLiteral(" AND T.TruckNo>=? AND T.TruckNo<=?");
        s.Params << VehicleNumber(f.From) << VehicleNumber(f.To);
    } else if (from || to) {
        q += QStringLiteral(" AND T.TruckNo=?");
        s.Params << VehicleNumber(from ? f.From : f.To);
    }
    q += QStringLiteral(" WHERE G.ManualFlag=0 AND G.Rec_DelFlag=0");
    if (o.SystemModel == 1)
        q += QStringLiteral(" AND G.flgOrvane>=100");
    else if (!o.NaviFlg)
        q += QStringLiteral(" AND G.flgOrvane<=1");
    // BETWEEN includes both ends, which is why the period helpers end at 23:59:59 and not at the
    // next midnight.
    q += QStringLiteral(" AND G.StartTime BETWEEN ? AND ?");
    s.Params << f.Period.Start << f.Period.End;
    // BBMode 0 keeps vehicles whose Type is null or 0, in step with ReadRow, which takes a null
    // Type as not BB. Values other than 0 and 1 add no condition and list both kinds.
    if (o.SystemModel == 1) {
        if (o.BBMode == 0)
            q += QStringLiteral(" AND (Type IS NULL OR TYPE = 0)");
        else if (o.BBMode == 1)
            q += QStringLiteral(" AND Type = 1");
    }
    return s;
}

QString TripListResult::message() const
{
    if (TimedOut)
        return QStringLiteral("時間切れになりました\n少し時間をおいてからもう一度試してください");
    return QStringLiteral("運行データ一覧作成中\n") + Error;
}

// The index is the sum of the losses over the sum of the distances of the bands that count. With
// losses 2, 3, -1, 4, band distances 10, 30, 50, 0 and dist0 5, only the first two bands count:
// the index is 5 / 40 = 0.125 and distSum is 5 + 40 = 45. An index of -1 means there was nothing
// to compute.
void ComputeWaveIndex(float distance, const float energyLoss[4], const float bandDist[4], float dist0,
                      float& waveIndex, float& distSum)
{
    waveIndex = -1;
    distSum = 0;
    // Written as a negation so that a NaN distance also leaves here.
    if (!(distance > 0))
        return;
    waveIndex = 0;
    double s = 0;
    for (int b = 0; b < 4; ++b) {
        // A band without distance or with a negative loss (not computed) counts in neither sum.
        if (bandDist[b] > 0 && energyLoss[b] >= 0) {
            s += bandDist[b];
            waveIndex += energyLoss[b];
        }
    }
    // Without any counting band s is 0, and the test avoids dividing by it.
    waveIndex = s > 0 ? float(waveIndex / s) : -1.0f;
    // The total as its one-decimal text reads back: the tenths rounded half to even, divided
    // by ten (the nearest double to the printed value); no text is made for ordinary sizes.
    const double total = double(dist0) + s;
    // A total of 45.25 gives 452.5 tenths, rounded to the even 452, and so 45.2.
    const double tenths = RoundHalfEven(total * 10.0);
    // Adding 0.0 turns a negative zero into a plain one. Totals that are not finite or are too
    // large for this path go through the text instead.
    if (std::isfinite(tenths) && std::fabs(tenths) < 1e15)
        distSum = float(tenths / 10.0 + 0.0);
    else
        distSum = float(Val(FormatFixed(total, 1)));
}

namespace {

// Column positions of the reader, looked up once per statement.
struct Cols {
    // -1 marks a column the statement did not select; At relies on it.
    int ID = -1, TruckID = -1, StartTime = -1, EndTime = -1, Distance = -1, AccFlow = -1, Mileage = -1,
        Idling = -1, InputDate = -1, flgOrvane = -1, DriverID = -1, Name = -1, TruckNo = -1, RegNumber = -1,
        Acceleration = -1, Deceleration = -1, Type = -1, DeliveryInstNo = -1, DistHigh = -1, DrvTime = -1,
        BelongCode = -1, BelongName = -1, DriveTime = -1, Waiting = -1, IdlingTime = -1, InputAccFlow = -1,
        SupplyFuel = -1, Dist0 = -1, RowsInList = -1;
    std::array<int, 4> Loss{-1, -1, -1, -1}, Dist{-1, -1, -1, -1};

    // Both sides are compared in lower case, so the spelling the driver returns does not matter. A
    // new column in BuildTripListSql needs an entry here, in lower case, or it stays at -1 and
    // reads as null.
    explicit Cols(const DbReader& r)
    {
        const std::pair<const char*, int*> names[] = {
            {"id", &ID}, {"truckid", &TruckID}, {"starttime", &StartTime}, {"endtime", &EndTime},
            {"distance", &Distance}, {"accflow", &AccFlow}, {"mileage", &Mileage}, {"idling", &Idling},
            {"inputdate", &InputDate}, {"flgorvane", &flgOrvane}, {"driverid", &DriverID}, {"name", &Name},
            {"truckno", &TruckNo}, {"regnumber", &RegNumber}, {"acceleration", &Acceleration},
            {"deceleration", &Deceleration}, {"type", &Type}, {"deliveryinstno", &DeliveryInstNo},
            {"disthigh", &DistHigh}, {"drvtime", &DrvTime}, {"belongcode", &BelongCode},
            {"belongname", &BelongName}, {"drivetime", &DriveTime}, {"waiting", &Waiting},
            {"idlingtime", &IdlingTime}, {"inputaccflow", &InputAccFlow}, {"supplyfuel", &SupplyFuel},
            {"dist0", &Dist0}, {"energyloss20", &Loss[0]}, {"energyloss40", &Loss[1]},
            {"energyloss60", &Loss[2]}, {"energyloss80", &Loss[3]}, {"dist20", &Dist[0]}, {"dist40", &Dist[1]},
            {"dist60", &Dist[2]}, {"dist80", &Dist[3]}, {"rowsinlist", &RowsInList}};
        for (int i = 0; i < r.columnCount(); ++i) {
            const QString n = r.columnName(i).toLower();
            for (const auto& [name, slot] : names)
                if (*slot < 0 && n == QLatin1String(name)) {
                    *slot = i;
                    break;
                }
        }
    }
};

// Gives a null value for a column that was not selected, so ReadRow never asks the reader for
// column -1.
QVariant At(const DbReader& r, int col) { return col >= 0 ? r.value(col) : QVariant(); }
qint32 Whole(const QVariant& v) { return qint32(NzInteger(v)); }

// NzDate, without building a second date-time when the driver's one is already whole seconds:
// each local date-time built costs a time-zone look-up, and a list reads three per row.
QDateTime WholeSecondDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid() && dt.time().msec() == 0)
            return dt;
    }
    return NzDate(v);
}

// Fields of an option that is off are not touched and keep the defaults of a new row, so row must
// be freshly made.
void ReadRow(const DbReader& r, const Cols& c, const TripListOptions& o, TripListRow& row)
{
    row.ID = Whole(At(r, c.ID));
    row.TruckID = Whole(At(r, c.TruckID));
    row.TruckNo = Whole(At(r, c.TruckNo));
    row.RegNumber = NzText(At(r, c.RegNumber));
    row.DriverID = Whole(At(r, c.DriverID));
    row.Name = NzText(At(r, c.Name));
    row.StartTime = WholeSecondDate(At(r, c.StartTime));
    row.EndTime = WholeSecondDate(At(r, c.EndTime));
    row.Distance = NzSingle(At(r, c.Distance));
    row.AccFlow = NzSingle(At(r, c.AccFlow));
    row.Mileage = NzSingle(At(r, c.Mileage));
    row.Idling = NzSingle(At(r, c.Idling));
    row.InputDate = WholeSecondDate(At(r, c.InputDate));
    row.flgOrvane = Whole(At(r, c.flgOrvane));
    if (o.SystemModel == 1) {
        row.Acceleration = qint16(NzInteger(At(r, c.Acceleration)));
        row.Deceleration = qint16(NzInteger(At(r, c.Deceleration)));
        row.IsBB = NzSingle(At(r, c.Type)) != 0;
    }
    if (o.HasDeliveryResults)
        row.DeliveryInstNo = NzText(At(r, c.DeliveryInstNo));
    if (o.HasHighwayDistance) {
        row.DistHigh = NzText(At(r, c.DistHigh));
        row.DrvTime = HmsToSec(NzText(At(r, c.DrvTime)));
        row.BelongCode = Whole(At(r, c.BelongCode));
        row.BelongName = NzText(At(r, c.BelongName));
    }
    if (o.DriversTimeColumns) {
        row.DriveTime = Whole(At(r, c.DriveTime));
        row.Waiting = HmsToSec(NzText(At(r, c.Waiting)));
        row.IdlingTime = HmsToSec(NzText(At(r, c.IdlingTime)));
    }
    float loss[4], dist[4];
    for (int b = 0; b < 4; ++b) {
        loss[b] = NzSingle(At(r, c.Loss[size_t(b)]));
        dist[b] = NzSingle(At(r, c.Dist[size_t(b)]));
    }
    // Comes after row.Distance is set, which decides whether there is an index at all.
    ComputeWaveIndex(row.Distance, loss, dist, NzSingle(At(r, c.Dist0)), row.WaveIndex, row.DistSum);
    if (o.HasConsumpFuel) {
        const QVariant entered = At(r, c.InputAccFlow);
        // An entered value replaces the recorded fuel even when it is 0; a trip recorded with no
        // fuel is flagged without an entry too. The consumption is then worked out again: 100 km
        // on an entered 25 litres gives 4 km/L, and 0 litres gives 0 instead of a division by
        // zero.
        if (row.AccFlow == 0 || !entered.isNull()) {
            row.InputFuelFlag = true;
            row.AccFlow = NzSingle(entered);
            row.Mileage = row.AccFlow == 0 ? 0.0f : row.Distance / row.AccFlow;
        }
    }
    if (o.HasSupplyFuel) {
        const QVariant v = At(r, c.SupplyFuel);
        // Null stays an empty text, so a trip without a supply entry shows a blank cell and not a
        // zero.
        row.SupplyFuel = v.isNull() ? QString() : NzText(v);
    }
}

} // namespace

// Clears rows first, so a failed query does not leave the previous list behind. Trips are appended
// after the element that ResetTripRows leaves at index 0 and so sit at 1 to n, the range that the
// sort, the paging and the CSV export count in. Both callbacks may be empty and run inside this
// call, between the reads.
TripListResult LoadTripRows(DbConnection& db, const TripListOptions& options, const SqlStatement& statement,
                            TripRows& rows, const std::function<void(int)>& progress, int progressEvery,
                            const std::function<void(qint64)>& counted)
{
    ResetTripRows(rows);
    TripListResult result;
    DbReader reader = db.query(statement.Sql, statement.Params);
    if (!reader.ok()) {
        result.Ok = false;
        result.TimedOut = db.lastErrorWasTimeout();
        result.Error = reader.error();
        return result;
    }
    const Cols cols(reader);
    int n = 0;
    while (reader.next()) {
        if (n == 0) {
            // Sized once: growing a vector of rows copies them all each time.
            const qint64 total = NzInteger(At(reader, cols.RowsInList));
            // The extra place is for element 0: 500 trips reserve 501. A missing or implausible
            // count falls back to 4096; the vector can still grow past that.
            rows.reserve(total > 0 && total < 10000000 ? size_t(total) + 1 : 4096);
            // Called once, before the first row is stored, and not at all for an empty list.
            if (counted)
                counted(total);
        }
        // The row is filled in place; the reference is not kept, as a later emplace_back may move
        // the elements.
        ReadRow(reader, cols, options, rows.emplace_back());
        ++n;
        // The test for progressEvery above 0 must come before the remainder, which would otherwise
        // divide by zero.
        if (progress && progressEvery > 0 && n % progressEvery == 0)
            progress(n);
    }
    // The reader is finished before sorting, which needs only the rows in memory.
    reader.close();
    if (n > 0)
        SortTripRows(rows, options, options.idColumn(), 1, n, false);
    // Reports the final count even when it is 0 or no multiple of progressEvery, so the display
    // ends on the true number.
    if (progress)
        progress(n);
    return result;
}
