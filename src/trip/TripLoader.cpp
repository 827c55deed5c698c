/*
 * Fills the trip records from the database, starting from nothing but the ID in the header.
 * LoadOpData runs the steps in the order their inputs need: drivers and header first, then events
 * and pages, then option names, the vehicle's mean and the roll calls, which use the driver and
 * truck IDs. A failure of the header or page step clears all the records. Drivers, option names,
 * the mean and roll calls do not fail the load on a query error; they are left as they were,
 * defaulted, zero or empty.
 */
#include "trip/TripLoader.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "trip/DayPages.h"
#include "trip/EventStrips.h"

#include <new>

namespace {

const QString kLoadErrorTitle = QStringLiteral("運行データ読込エラー");

qint32 NzLong(const QVariant& v)
{
    return ToLong(NzNumber(v));
}

// Also covers a driver whose BelongID matches no Belongs row, since the outer join then delivers a
// null name.
QString NameOrUnregistered(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("未登録") : name;
}

} // namespace

void ReadTripDrivers(DbConnection& db, GeneralData& header)
{
    // The inner join drops an entry whose driver is no longer in Drivers, and the next driver then
    // moves up a slot. READPAST makes SQL Server skip rows locked by other transactions instead of
    // waiting for them.
    const QString sql = QStringLiteral("SELECT D.ID,D.BelongID,D.Name AS DriverName,B.Name AS BelongName")
        + QStringLiteral(" FROM DriversOfOp AS DOF") + QStringLiteral(" WITH (READPAST)")
        + QStringLiteral(" INNER JOIN Drivers AS D ON D.ID=DOF.DriverID")
        + QStringLiteral(" LEFT JOIN Belongs AS B ON B.ID=D.BelongID")
        + QStringLiteral(" WHERE DOF.GeneralID=") + QString::number(header.ID) + QStringLiteral(" ORDER BY DOF.ID");
    DbReader r = db.query(sql);
    // A slot without a row keeps its earlier content, so the header should come in with cleared
    // drivers.
    for (size_t slot = 0; slot < 2 && r.next(); ++slot) {
        TripDriver& d = header.Drivers[slot];
        d.DriverID = NzLong(r.value(QStringLiteral("ID")));
        d.BelongID = NzLong(r.value(QStringLiteral("BelongID")));
        d.BelongName = NameOrUnregistered(NzText(r.value(QStringLiteral("BelongName"))));
        d.DriverName = NameOrUnregistered(NzText(r.value(QStringLiteral("DriverName"))));
    }
}

bool ReadTripHeader(DbConnection& db, const TripLoadSettings& settings, GeneralData& h, QString* error)
{
    const bool model1 = settings.SystemModel == 1;
    // The vehicle is joined with an inner join, so a trip whose TruckID has no Trucks row returns
    // nothing and counts as a failed load. Trucks.Type is requested only in system model 1, and
    // the reads below follow the same condition.
    const QString sql = QStringLiteral("SELECT G.*") + QStringLiteral(",T.TruckNo,T.RegNumber,T.DepreciationRate")
        + (model1 ? QStringLiteral(",T.Type") : QString()) + QStringLiteral(" FROM General AS G")
        + QStringLiteral(" WITH (READPAST)") + QStringLiteral(" INNER JOIN Trucks AS T ON T.ID=G.TruckID")
        + QStringLiteral(" WHERE G.ID=") + QString::number(h.ID);
    DbReader r = db.query(sql);
    if (!r.ok() || !r.next()) {
        // One text serves both cases: after a failed query the database's error follows the line
        // break, while for a missing row nothing follows it.
        const QString text = QStringLiteral("[General]データ読込エラー：0\n") + (r.ok() ? QString() : r.error());
        Dialogs().message(DialogIcon::Critical, kLoadErrorTitle, text);
        if (error)
            *error = text;
        return false;
    }
    auto v = [&r](const char* column) { return r.value(QLatin1String(column)); };
    // These columns are read as text durations and converted to seconds, the unit of the header's
    // time fields.
    auto hms = [&](const char* column) { return HmsToSec(NzText(v(column))); };

    h.TruckID = NzLong(v("TruckID"));
    h.TruckNo = NzLong(v("TruckNo"));
    h.RegNumber = NameOrUnregistered(NzText(v("RegNumber")));
    // Only the calendar day is kept; the time is forced to midnight, so trips of the same day
    // compare equal.
    h.Date = QDateTime(NzDate(v("Date")).date(), QTime(0, 0));
    h.StartTime = NzDate(v("StartTime"));
    h.EndTime = NzDate(v("EndTime"));
    h.InputDate = NzDate(v("InputDate"));
    h.DepreciationRate = NzNumber(v("DepreciationRate"));
    if (model1)
        h.IsBusinessBike = NzNumber(v("Type")) != 0;
    h.DrvTime = hms("DrvTime");
    h.Waiting = hms("Waiting");
    h.IdlingTime = hms("IdlingTime");
    h.Distance = NzSingle(v("Distance"));
    h.AccFlow = NzSingle(v("AccFlow"));
    h.MaxSpeed = NzLong(v("MaxSpeed"));
    h.MaxRev = NzLong(v("MaxRev"));
    h.Idling = NzSingle(v("Idling"));
    h.Mileage = NzSingle(v("Mileage"));
    if (model1) {
        h.WaveLikeHighCnt = NzSingle(v("WaveLikeHighCnt"));
        h.WaveLikeLowCnt = NzSingle(v("WaveLikeLowCnt"));
    }
    h.AccumRevo = NzNumber(v("AccumRevo"));
    h.AccFlowWhileIdle = NzNumber(v("AccFlowWhileIdle"));
    h.EmptyLoadDist = NzNumber(v("EmptyLoadDist"));
    h.EnergyLossHigh = NzNumber(v("EnergyLossHigh"));
    h.EnergyLossLow = NzNumber(v("EnergyLossLow"));
    h.LowDist = NzNumber(v("LowDist"));
    h.HighDist = NzNumber(v("HighDist"));
    h.LowAccFlow = NzNumber(v("LowAccFlow"));
    h.HighAccFlow = NzNumber(v("HighAccFlow"));
    h.AccumRevoEx = NzNumber(v("AccumRevoEx"));
    h.PtoIdlTime = hms("PtoIdlTime");
    h.FlowWhileIdlPto = NzNumber(v("FlowWhileIdlPto"));
    h.WindingFromGsensor = NzNumber(v("WindingFromGsensor"));
    h.AvgMileage = NzNumber(v("AvgMileage"));
    h.EnergyLoss20 = NzNumber(v("EnergyLoss20"));
    h.EnergyLoss40 = NzNumber(v("EnergyLoss40"));
    h.EnergyLoss60 = NzNumber(v("EnergyLoss60"));
    h.EnergyLoss80 = NzNumber(v("EnergyLoss80"));
    h.Dist0 = NzNumber(v("Dist0"));
    h.Dist20 = NzNumber(v("Dist20"));
    h.Dist40 = NzNumber(v("Dist40"));
    h.Dist60 = NzNumber(v("Dist60"));
    h.Dist80 = NzNumber(v("Dist80"));
    h.Acceleration = ToInteger(NzNumber(v("Acceleration")));
    h.Deceleration = ToInteger(NzNumber(v("Deceleration")));
    h.LtRtFromGsensor = NzLong(v("LtRtFromGsensor"));
    h.LockFlag = NzLong(v("LockFlag"));
    // The column is read only when the schema feature is on. The flag decides further down whether
    // the counters and Pre limits are read at all.
    if (settings.HasMileage)
        h.MileageFlg = NzLong(v("MileageFlg"));
    h.flgOrvane = NzLong(v("flgOrvane"));
    // Only Orvane card trips may carry the flag. This must stay after the read of flgOrvane and
    // before the test below, so that other trips skip the block and keep their counters and limits
    // untouched.
    if (h.flgOrvane != 1)
        h.MileageFlg = 0;
    if (h.MileageFlg == 1) {
        h.CntStart = NzLong(v("CntStart"));
        h.CntLowSpdOv = NzLong(v("CntLowSpdOv"));
        h.CntHighSpdOv = NzLong(v("CntHighSpdOv"));
        h.CntIdling = NzLong(v("CntIdling"));
        h.PreLowLimit = NzNumber(v("PreLowLimit"));
        h.PreLowReset = NzNumber(v("PreLowReset"));
        h.PreHighLimit = NzNumber(v("PreHighLimit"));
        h.PreHighReset = NzNumber(v("PreHighReset"));
        h.PreStart = NzNumber(v("PreStart"));
        h.PreAcc = NzNumber(v("PreAcc"));
        h.PreDec = NzNumber(v("PreDec"));
        h.PreDeadZone = NzNumber(v("PreDeadZone"));
        h.PreMaxG = NzNumber(v("PreMaxG"));
        h.PreSteering = NzNumber(v("PreSteering"));
    }
    // Zeroed first, so that counts left from another trip cannot remain when the temporary-stop
    // setting is off and the columns are not read.
    h.HiFreqOpAcc = 0;
    h.HiFreqOpDec = 0;
    if (settings.UseTemporarilyStop) {
        h.HiFreqOpAcc = NzLong(v("HiFreqOpAcc"));
        h.HiFreqOpDec = NzLong(v("HiFreqOpDec"));
    }
    return true;
}

qint32 OptionNameOwnerId(const GeneralData& trip, int systemModel)
{
    // Both IDs must be loaded before this is asked. A trip without a driver gives 0 in system
    // model 1, for which ReadOptionNames uses the default names.
    return systemModel == 1 ? trip.Drivers[0].DriverID : trip.TruckID;
}

void ReadOptionNames(DbConnection& db, qint32 ownerId, std::array<QString, 6>& names, int systemModel)
{
    auto defaults = [&names] {
        for (int i = 0; i < 6; ++i)
            names[size_t(i)] = DefaultOptionName(i);
    };
    if (ownerId <= 0) {
        defaults();
        return;
    }
    DbReader r = db.query(QStringLiteral("SELECT * FROM OptionName") + QStringLiteral(" WHERE VehicleID=")
                          + QString::number(ownerId));
    if (!r.ok() || !r.next()) {
        defaults();
        return;
    }
    for (int i = 0; i < 6; ++i) {
        // The columns run from Opt1Name to Opt6Name, one above the array index. An empty name or
        // "untitled" counts as not set: system model 1 blanks the entry, while other models keep
        // what the caller had in it, such as the default from ClearOpData.
        const QString name = NzText(r.value(QStringLiteral("Opt%1Name").arg(i + 1)));
        if (!name.isEmpty() && name != QLatin1String("untitled"))
            names[size_t(i)] = name;
        else if (systemModel == 1)
            names[size_t(i)] = QString();
    }
}

double ReadVehicleMeanMileage(DbConnection& db, qint32 truckId)
{
    if (truckId < 1)
        return 0;
    // Summing before dividing weights each trip by its fuel. Trips of 100 over 20 and 300 over 40
    // give 400 / 60 = 6.67, not 6.25, the mean of their own ratios 5 and 7.5. The conditions leave
    // out trips that have only one of the two values, which would distort the quotient.
    DbReader r = db.query(QStringLiteral("SELECT SUM(Distance) AS Dist,SUM(AccFlow) AS Flow")
                          + QStringLiteral(" FROM General") + QStringLiteral(" WITH (READPAST)")
                          + QStringLiteral(" WHERE TruckID=") + QString::number(truckId)
                          + QStringLiteral(" AND Distance IS NOT NULL") + QStringLiteral(" AND AccFlow IS NOT NULL")
                          + QStringLiteral(" AND Distance>0") + QStringLiteral(" AND AccFlow>0"));
    if (!r.ok() || !r.next())
        return 0;
    const double dist = NzNumber(r.value(QStringLiteral("Dist")));
    const double flow = NzNumber(r.value(QStringLiteral("Flow")));
    // A sum over no rows still returns one row, holding nulls, so the case of no usable trip is
    // caught by this test and not by next().
    return flow > 0 ? dist / flow : 0;
}

qsizetype CountRollCallAnswers(const std::vector<TenkoAnswerRow>& rows, qint32 tenkoLogId)
{
    qsizetype n = 0;
    for (qsizetype i = 1; i < qsizetype(rows.size()); ++i)
        if (rows[size_t(i)].TenkoLogID == tenkoLogId)
            ++n;
    return n;
}

void ReadRollCallAnswers(DbConnection& db, TenkoDataArray& rollCalls)
{
    // The answers of all roll calls are fetched with one query and shared out afterwards, which
    // saves a query per roll call.
    QStringList ids;
    for (qsizetype i = 1; i <= Ubound(rollCalls); ++i)
        ids << QString::number(rollCalls[size_t(i)].TenkoLogID);
    // Without this return the statement would contain an empty IN list, which is a syntax error.
    if (ids.isEmpty())
        return;
    DbReader r = db.query(QStringLiteral("SELECT * FROM TenkoAns") + QStringLiteral(" WITH (READPAST)")
                          + QStringLiteral(" WHERE TenkoLogID IN(") + ids.join(QLatin1Char(','))
                          + QStringLiteral(")") + QStringLiteral(" ORDER BY TenkoLogID,SeqNo"));
    if (!r.ok()) {
        // The roll calls go too, so that none is shown as if it had been left unanswered.
        rollCalls = EmptyArray<TenkoData>();
        return;
    }
    std::vector<TenkoAnswerRow> rows(1);
    while (r.next())
        rows.push_back({NzLong(r.value(QStringLiteral("TenkoLogID"))), NzLong(r.value(QStringLiteral("SeqNo"))),
                        NzLong(r.value(QStringLiteral("Ans")))});
    r.close();
    for (qsizetype i = 1; i <= Ubound(rollCalls); ++i) {
        TenkoData& rc = rollCalls[size_t(i)];
        // Counting first gives the exact size to reserve and tells the loop below when to stop. A
        // roll call without answers keeps its element 0 alone.
        const qsizetype count = CountRollCallAnswers(rows, rc.TenkoLogID);
        if (count <= 0)
            continue;
        rc.Answers.assign(1, TenkoAnswer());
        rc.Answers.reserve(size_t(count) + 1);
        // Rows arrive sorted by SeqNo within a roll call, so the answers keep that order. With
        // rows for roll calls 5, 5 and 7, roll call 5 has a count of 2 and the loop ends after the
        // second row, before reaching 7.
        for (qsizetype j = 1; j < qsizetype(rows.size()) && Ubound(rc.Answers) < count; ++j)
            if (rows[size_t(j)].TenkoLogID == rc.TenkoLogID)
                rc.Answers.push_back({rows[size_t(j)].SeqNo, rows[size_t(j)].Ans});
    }
}

void ReadRollCalls(DbConnection& db, bool hasTenko, const GeneralData& header, TenkoDataArray& rollCalls)
{
    if (!hasTenko)
        return;
    // Emptied only after the hasTenko test. From here on a failed query leaves an empty list, not
    // the roll calls of an earlier trip.
    rollCalls = EmptyArray<TenkoData>();
    DbReader r = db.query(QStringLiteral("SELECT * FROM TenkoLog") + QStringLiteral(" WITH (READPAST)")
                          + QStringLiteral(" WHERE GeneralID=") + QString::number(header.ID)
                          + QStringLiteral(" ORDER BY TenkoLogID"));
    if (!r.ok())
        return;
    while (r.next()) {
        TenkoData t;
        t.TenkoLogID = NzLong(r.value(QStringLiteral("TenkoLogID")));
        t.TenkoID = NzLong(r.value(QStringLiteral("TenkoID")));
        const qint32 driverId = NzLong(r.value(QStringLiteral("DriverID")));
        t.RCDate = NzDate(r.value(QStringLiteral("RCDate")));
        t.Latitude = NzLong(r.value(QStringLiteral("Latitude")));
        t.Longitude = NzLong(r.value(QStringLiteral("Longitude")));
        t.EventSeqNo = NzLong(r.value(QStringLiteral("EventSeqNo")));
        t.ReverseFlg = NzLong(r.value(QStringLiteral("ReverseFlg")));
        t.AlclAns = NzLong(r.value(QStringLiteral("AlclAns")));
        // The slot is found by comparing with the header's drivers, so ReadTripDrivers must have
        // run. A driver matching neither slot is put in slot 0.
        t.DriverSlot = header.Drivers[0].DriverID == driverId ? 0 : header.Drivers[1].DriverID == driverId ? 1 : 0;
        rollCalls.push_back(std::move(t));
    }
    r.close();
    if (Ubound(rollCalls) < 1)
        return;
    ReadRollCallAnswers(db, rollCalls);
}

bool LoadOpData(DbConnection& db, const TripLoadSettings& settings, GeneralData& header,
                OpDataPageArray& pages, EventDataArray& events, TenkoDataArray& rollCalls, QString* error)
{
    if (header.ID <= 0)
        return false;
    // Clearing resets the header's ID as well, so a caller that wants to retry or name the trip
    // must keep its own copy of the ID.
    auto failed = [&] {
        ClearOpData(header, pages, events, rollCalls);
        return false;
    };
    try {
        ReadTripDrivers(db, header);
        if (!ReadTripHeader(db, settings, header, error))
            return failed();
        // Events are read before the pages because the page step takes both the event array and
        // this flag.
        const bool tripHasEvents = ReadTripEvents(db, header, events);
        if (!ReadTripPages(db, header, pages, events, tripHasEvents, settings.MileConvert, error))
            return failed();
        // Needs the first driver or the TruckID, both filled in by the steps above.
        ReadOptionNames(db, OptionNameOwnerId(header, settings.SystemModel),
                        header.OptionNames, settings.SystemModel);
        header.VehicleMeanMileage = ReadVehicleMeanMileage(db, header.TruckID);
        ReadRollCalls(db, settings.HasTenko, header, rollCalls);
        return true;
    } catch (const std::bad_alloc&) {
        // Only a lack of memory is handled here. Any other exception passes to the caller without
        // the records being cleared.
        const QString text = QStringLiteral("[OpData]データ読込エラー：7\nメモリが不足しています。");
        Dialogs().message(DialogIcon::Critical, kLoadErrorTitle, text);
        if (error)
            *error = text;
        return failed();
    }
}

bool LoadOpData(GeneralData& header, OpDataPageArray& pages, EventDataArray& events, TenkoDataArray& rollCalls)
{
    return LoadOpData(TheDb(), TripLoadSettings::FromConfig(), header, pages, events, rollCalls);
}
