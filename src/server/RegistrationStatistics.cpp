// Statistics rows of an operation day (OpDataSub, CruisingSpeed, RevValue, PeakOfRev, GSensorAV,
// DriversTime), the criterion history and the data-check warnings.
#include "server/Registration.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

namespace kvx {

namespace {

// Stores figures already worked out for an operation day, together with the criteria used and the
// data-check warnings. The functions share one pattern: take the day from request.Ops, start a row
// with its GeneralID, add the values and hand the row to InsertRow or InsertRows. Band columns are
// paired with array elements purely by index; AddCounts makes the compiler reject lists of
// different length, but not a changed order. Switched-off or absent optional tables count as
// success. Warnings are the exception to the pattern: they carry no GeneralID and report no
// failure to the caller.
template <size_t N>
void AddCounts(RowInsert& row, const std::array<const char*, N>& names, const std::array<int32_t, N>& counts)
{
    for (size_t i = 0; i < N; ++i)
        row.add(QLatin1String(names[i]), counts[i]);
}

// Used in two ways: InsertRevValue puts Low or High before all twelve, while InsertPeakOfRev puts
// under before the first eleven and names the last column itself. Changing an entry therefore
// changes column names in both tables.
const std::array<const char*, 12> kRevBands = {"500", "700", "900", "1100", "1300", "1500",
                                               "1700", "1900", "2100", "2300", "2500", "2500Over"};

} // namespace

bool InsertOpDataSub(RegistrationEnv env, const ReadRequest& request, int day, const SamplePages& pages,
                     QString& message)
{
    // An optional table: tested for at every call, a failed test counting as a missing table.
    const bool exists = IgnorableStep(env.Db, [&] { return ExistsTable(env.Db, QStringLiteral("OpDataSub")); });
    // Without the table there is nothing to store, and the import goes on as if the rows had been
    // written.
    if (!exists)
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    std::vector<RowInsert> rows;
    // Pages are numbered from 1 within the day by the same formula as in InsertOpData, so a row
    // here matches the OpData row with the same GeneralID and Page.
    for (int p = op.FirstPage; p <= op.LastPage; ++p) {
        const SamplePage& page = pages.at(size_t(p));
        RowInsert row(QStringLiteral("OpDataSub"));
        // The three idle flows are divided by 1000 before rounding, so 2345 becomes 2.345; the
        // cast to double keeps the fraction. PageAccFlow is stored without that division, so the
        // two must not be treated as having the same scale.
        row.add(QStringLiteral("GeneralID"), op.GeneralID)
            .add(QStringLiteral("Page"), p - op.FirstPage + 1)
            .add(QStringLiteral("DrvTime"), page.DrvTime)
            .add(QStringLiteral("Waiting"), page.Waiting)
            .add(QStringLiteral("Distance"), value::Fixed1(page.PageDistance))
            .add(QStringLiteral("AccFlow"), value::Rounded3(page.PageAccFlow))
            .add(QStringLiteral("IdlingTime"), page.IdlingTime)
            .add(QStringLiteral("AccFlowWhileIdle"), value::Rounded3(double(page.AccFlowWhileIdle) / 1000))
            .add(QStringLiteral("PtoIdlTime"), page.PtoIdlTime)
            .add(QStringLiteral("FlowWhileIdlPto"), value::Rounded3(double(page.FlowWhileIdlPto) / 1000))
            .add(QStringLiteral("WorkIdlTime"), page.WorkIdlTime)
            .add(QStringLiteral("FlowWhileIdlWork"), value::Rounded3(double(page.FlowWhileIdlWork) / 1000))
            .add(QStringLiteral("Latitude"), page.PageLatitude)
            .add(QStringLiteral("Longitude"), page.PageLongitude)
            .add(QStringLiteral("Location"), value::Text(page.Location));
        rows.push_back(std::move(row));
    }
    return InsertRows(env, request.TruckID, rows, QStringLiteral("InsertOpDataSub"), QStringLiteral("OpDataSub"),
                      message);
}

bool InsertCruisingSpeed(RegistrationEnv env, const ReadRequest& request, int day, QString& message)
{
    // The order must follow op.CruisingSpeed: elements 0 to 10 are the eleven Low bands and 11 to
    // 25 the fifteen High bands. Element 10 is thus Low100Over and element 11 High10.
    static const std::array<const char*, 26> names = {
        "Low10",  "Low20",  "Low30",  "Low40",  "Low50",   "Low60",   "Low70",   "Low80",   "Low90",
        "Low100", "Low100Over", "High10", "High20", "High30", "High40", "High50", "High60", "High70",
        "High80", "High90", "High100", "High110", "High120", "High130", "High140", "High140Over"};
    const OperationDay& op = request.Ops.at(size_t(day));
    RowInsert row(QStringLiteral("CruisingSpeed"));
    row.add(QStringLiteral("GeneralID"), op.GeneralID);
    AddCounts(row, names, op.CruisingSpeed);
    return InsertRow(env, request.TruckID, row,
                     QStringLiteral("InsertCruisingSpeed"), QStringLiteral("CruisingSpeed"), message);
}

bool InsertRevValue(RegistrationEnv env, const ReadRequest& request, int day, QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    RowInsert row(QStringLiteral("RevValue"));
    row.add(QStringLiteral("GeneralID"), op.GeneralID);
    // The first index of RevValue selects the prefix and the second the band: RevValue[0][0] goes
    // to Low500 and RevValue[1][2] to High900, 24 columns in all.
    for (int road = 0; road < 2; ++road)
        for (size_t i = 0; i < 12; ++i)
            row.add((road ? QStringLiteral("High") : QStringLiteral("Low")) + QLatin1String(kRevBands[i]),
                    op.RevValue[size_t(road)][i]);
    return InsertRow(env, request.TruckID, row, QStringLiteral("InsertRevValue"), QStringLiteral("RevValue"), message);
}

bool InsertPeakOfRev(RegistrationEnv env, const ReadRequest& request, int day, QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    RowInsert row(QStringLiteral("PeakOfRev"));
    row.add(QStringLiteral("GeneralID"), op.GeneralID);
    // Elements 0 to 10 become under500 to under2500.
    for (size_t i = 0; i < 11; ++i)
        row.add(QStringLiteral("under") + QLatin1String(kRevBands[i]), op.PeakOfRev[i]);
    // The twelfth band is written by hand because its column does not follow the pattern: the loop
    // would have produced under2500Over.
    row.add(QStringLiteral("over2500"), op.PeakOfRev[11]);
    return InsertRow(env, request.TruckID, row,
                     QStringLiteral("InsertPeakOfRev"), QStringLiteral("PeakOfRev"), message);
}

bool InsertGSensorAV(RegistrationEnv env, const ReadRequest& request, int day, QString& message)
{
    // The configuration flag decides this without asking the database, unlike the check for
    // OpDataSub.
    if (!env.Config.HasGSensorAv)
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    RowInsert row(QStringLiteral("GSensorAV"));
    row.add(QStringLiteral("GeneralID"), op.GeneralID);
    const char* axes[] = {"x", "y", "z"};
    // The axis index picks both the column names and the values, so axes must stay in the order of
    // op.GSensorAV. Three axes of 11 bands give 33 columns after GeneralID.
    for (size_t a = 0; a < 3; ++a) {
        const std::array<QString, 11> names = GBandColumns(QLatin1String(axes[a]));
        for (size_t i = 0; i < 11; ++i)
            row.add(names[i], op.GSensorAV[a][i]);
    }
    return InsertRow(env, request.TruckID, row,
                     QStringLiteral("InsertGSensorAV"), QStringLiteral("GSensorAV"), message);
}

// Writes one row of working times for each of the first two driver slots that is filled. Start,
// end and date come from the day and are the same in both rows; only the driver and the durations
// differ.
bool InsertDriversTime(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                       QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    const std::optional<QDateTime> parsed = ParseDateTimeText(recordTime);
    // Text that cannot be parsed does not fail the import: the local stamp takes its place. The
    // value is chosen once, before the loop, and serves both REC_NewDate and REC_UpDate of both
    // rows.
    const QVariant stamp = parsed ? value::DateTime(*parsed) : value::LocalStamp();
    for (size_t slot = 0; slot < 2; ++slot) {
        const ImportDriver& driver = request.Drivers[slot];
        // The slot is skipped rather than ending the loop, so a second driver is stored even when
        // the first slot is empty. Drivers and DriverTimes share the slot number and must not be
        // compacted separately.
        if (driver.DriverID <= 0)
            continue;
        const DriverWorkTime& w = op.DriverTimes[slot];
        RowInsert row(QStringLiteral("DriversTime"));
        row.add(QStringLiteral("GeneralID"), op.GeneralID)
            .add(QStringLiteral("DriverID"), driver.DriverID)
            .add(QStringLiteral("StartTime"), value::DateTime(op.StartTime))
            .add(QStringLiteral("EndTime"), value::DateTime(op.EndTime))
            .add(QStringLiteral("TotalOpTime"), w.TotalOpTime)
            .add(QStringLiteral("WorkTime"), w.WorkTime)
            .add(QStringLiteral("DriveTime"), w.DriveTime)
            .add(QStringLiteral("OperateTime"), w.OperateTime)
            .add(QStringLiteral("WaitingTime"), w.WaitingTime)
            .add(QStringLiteral("FerryTime"), w.FerryTime)
            .add(QStringLiteral("RecessTime"), w.RecessTime)
            .add(QStringLiteral("OthersTime"), w.OthersTime)
            .add(QStringLiteral("MaintTime"), w.MaintTime)
            .add(QStringLiteral("MidNightTime"), w.MidNightTime)
            .add(QStringLiteral("Date"), value::Date(op.Date))
            .add(QStringLiteral("REC_NewDate"), stamp)
            .add(QStringLiteral("REC_UpDate"), stamp)
            .add(QStringLiteral("REC_DelFlag"), 0);
        if (!InsertRow(env, request.TruckID, row,
                       QStringLiteral("InsertDriversTime"), QStringLiteral("DriversTime"), message))
            return false;
    }
    return true;
}

// Keeps a copy of the criterion values with the day, so the row still shows them if the criterion
// is edited later.
bool InsertCriterionHistory(RegistrationEnv env, const ReadRequest& request, int day, QString& message)
{
    // A request without a template name has no history row, even when the table exists.
    if (!env.Config.HasCriterionHistory || request.TemplateName.isEmpty())
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    const CriterionValues& c = request.Criterion;
    RowInsert row(QStringLiteral("CriterionHistory"));
    // Captures the row by reference, so every call appends a column at once and the order of the
    // calls below is the order of the columns.
    auto real = [&row](const char* name, float v) { row.add(QLatin1String(name), value::Single(v)); };
    row.add(QStringLiteral("GeneralID"), op.GeneralID).add(QStringLiteral("CriterionID"), value::Text(c.CriterionID));
    real("Mil0", c.Mil0);
    real("Mil100", c.Mil100);
    real("Revex0", c.Revex0);
    real("Revex100", c.Revex100);
    real("AveMileage", c.AveMileage);
    real("Wave20Value0", c.Wave20Value0);
    real("Wave20Value100", c.Wave20Value100);
    real("Wave40Value0", c.Wave40Value0);
    real("Wave40Value100", c.Wave40Value100);
    real("Wave60Value0", c.Wave60Value0);
    real("Wave60Value100", c.Wave60Value100);
    real("Wave80Value0", c.Wave80Value0);
    real("Wave80Value100", c.Wave80Value100);
    real("WaveValue0", c.WaveValue0);
    real("WaveValue100", c.WaveValue100);
    real("AcDeValue0", c.AcDeValue0);
    real("AcDeValue100", c.AcDeValue100);
    real("AcDeDistValue0", c.AcDeDistValue0);
    real("AcDeDistValue100", c.AcDeDistValue100);
    real("IdlValue0", c.IdlValue0);
    real("IdlValue100", c.IdlValue100);
    row.add(QStringLiteral("IdlCut"), int(c.IdlCut));
    // Generic because the band lists differ in type and length. The loop runs over the names, so
    // each value array needs at least as many elements as its list of names.
    auto band = [&row](const auto& names, const auto& values) {
        for (size_t i = 0; i < names.size(); ++i)
            row.add(names[i], value::Single(values[i]));
    };
    band(SpdLoColumns(), c.SpdLo);
    band(SpdHiColumns(), c.SpdHi);
    band(RevColumns(QStringLiteral("RevLo")), c.RevLo);
    band(RevColumns(QStringLiteral("RevHi")), c.RevHi);
    band(RevColumns(QStringLiteral("RevPk")), c.RevPk);
    // The G-sensor bands are added only under the flag that also governs InsertGSensorAV. Only x
    // and y are written here, whereas that function also writes z.
    if (env.Config.HasGSensorAv) {
        band(GBandColumns(QStringLiteral("x")), c.x);
        band(GBandColumns(QStringLiteral("y")), c.y);
    }
    return InsertRow(env, request.TruckID, row,
                     QStringLiteral("InsertCriterionHistory"), QStringLiteral("CriterionHistory"),
               message);
}

// Returns nothing because the caller has no failure to act on: problems are only logged. The rows
// identify the trip by truck and by start and end time.
void InsertAlldataWarn(RegistrationEnv env, const ReadRequest& request, int day, const AlldataWarnItems& warnings)
{
    // A negative BreakTime switches the warnings off, while 0 leaves them on. A list of fewer than
    // two elements holds no warning, since index 0 is not read.
    if (env.Config.BreakTime < 0 || warnings.size() < 2)
        return;
    const OperationDay& op = request.Ops.at(size_t(day));
    // Every warning is stored under the first driver slot, whether or not its DriverID is
    // positive.
    const ImportDriver& driver = request.Drivers[0];
    for (size_t i = 1; i < warnings.size(); ++i) {
        const AlldataWarnItem& w = warnings[i];
        RowInsert row(QStringLiteral("AlldataWarn"));
        // An invalid OcDate is replaced by NoDate(), so the column gets that fixed date instead of
        // an invalid one. Note that flgOrvane receives the whole DataKind number, not just 0 or 1.
        row.add(QStringLiteral("TruckID"), request.TruckID)
            .add(QStringLiteral("StartTime"), value::DateTime(op.StartTime))
            .add(QStringLiteral("EndTime"), value::DateTime(op.EndTime))
            .add(QStringLiteral("Warning"), w.Warning)
            .add(QStringLiteral("Sensor"), w.Sensor)
            .add(QStringLiteral("OcDate"), value::DateTime(w.OcDate.isValid() ? w.OcDate : NoDate()))
            .add(QStringLiteral("RegNumber"), value::Text(request.RegNumber))
            .add(QStringLiteral("DriverID"), driver.DriverID)
            .add(QStringLiteral("DrName"), value::Text(driver.Name))
            .add(QStringLiteral("Latitude"), value::Text(w.Latitude))
            .add(QStringLiteral("Longitude"), value::Text(w.Longitude))
            .add(QStringLiteral("Place"), value::Text(w.Place))
            .add(QStringLiteral("WarnValue"), value::Single(w.WarnValue))
            .add(QStringLiteral("flgOrvane"), request.DataKind)
            .add(QStringLiteral("REC_UpDate"), value::LocalStamp());
        // A warning never fails the import; in its own savepoint a failing one cannot abort
        // the registration's transaction either.
        const bool ok = IgnorableStep(env.Db, [&] {
            if (env.Db.execute(row.sql(), row.values()))
                return true;
            LogDbError(request.TruckID, QStringLiteral("InsertAlldataWarn"), env.Db);
            return false;
        });
        // The first failure ends the loop, so one persistent cause, such as a missing table, is
        // logged once and not for every warning. Warnings stored before it are kept.
        if (!ok)
            return;
    }
}

} // namespace kvx
