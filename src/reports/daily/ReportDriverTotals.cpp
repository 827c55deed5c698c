/*
 * Sums the trip rows of one driver into row 0 and turns the sums into means and indices.
 * BuildDriverTotal picks the rows, adds each through AddRow and counts it in DriverTripCount;
 * FinishDriverTotal then divides by that count and by the summed distances. The two must run in
 * this order and once each per total, since between them the wave slots of row 0 hold summed
 * losses, and a second finish would divide again. The count is shared through a static variable,
 * so it always belongs to the latest build.
 */
#include "reports/daily/ReportDriverTotals.h"

#include "core/ValueConverters.h"
#include "reports/daily/ReportRunState.h"

#include <limits>

namespace DailyReport {

namespace {

// A sum that no longer fits its field: the summing stops there.
struct SumOverflow {};

// The sum is formed in 64 bits and checked before it is stored, so a failing addition leaves the
// total as it was. For a qint16, 32000 + 1000 is over 32767 and throws with 32000 kept.
template <typename T>
void AddChecked(T& total, qint64 value)
{
    const qint64 sum = static_cast<qint64>(total) + value;
    if (sum > std::numeric_limits<T>::max() || sum < std::numeric_limits<T>::min())
        throw SumOverflow{};
    total = static_cast<T>(sum);
}

void AddWorkTimes(DriverWorkTime& t, const DriverWorkTime& r)
{
    AddChecked(t.TotalOpTime, r.TotalOpTime);
    AddChecked(t.WorkTime, r.WorkTime);
    AddChecked(t.DriveTime, r.DriveTime);
    AddChecked(t.OperateTime, r.OperateTime);
    AddChecked(t.FerryTime, r.FerryTime);
    AddChecked(t.WaitingTime, r.WaitingTime);
    AddChecked(t.RecessTime, r.RecessTime);
    AddChecked(t.OthersTime, r.OthersTime);
    AddChecked(t.MaintTime, r.MaintTime);
    AddChecked(t.MidNightTime, r.MidNightTime);
}

// Negative band distances count as 0, so that they cannot reduce the sum.
double Positive(double v) { return v > 0 ? v : 0; }

void AddRow(ReportTrip& t, const ReportTrip& r)
{
    // These fields are overwritten by each row, so the total ends up with those of the last row
    // added.
    t.ID = r.ID;
    t.TruckID = r.TruckID;
    t.TruckNo = r.TruckNo;
    t.RegNumber = r.RegNumber;
    t.Driver = r.Driver;
    t.InputDate = r.InputDate;
    // The total spans from the earliest start to the latest end; a time not yet valid is replaced
    // by the row's.
    if (!t.StartTime.isValid() || t.StartTime > r.StartTime)
        t.StartTime = r.StartTime;
    if (!t.EndTime.isValid() || t.EndTime < r.EndTime)
        t.EndTime = r.EndTime;
    AddChecked(t.DrvTime, r.DrvTime);
    AddChecked(t.Waiting, r.Waiting);
    AddChecked(t.IdlingTime, r.IdlingTime);
    AddChecked(t.CntIdling, r.CntIdling);
    AddChecked(t.EventCount, r.EventCount);
    AddWorkTimes(t.WorkTimes, r.WorkTimes);
    t.Idling += r.Idling;
    AddChecked(t.Acceleration, r.Acceleration);
    AddChecked(t.Deceleration, r.Deceleration);
    t.MaxSpeed = std::max(t.MaxSpeed, r.MaxSpeed);
    t.EnergyLossHigh = std::max(t.EnergyLossHigh, r.EnergyLossHigh);
    t.EnergyLossLow = std::max(t.EnergyLossLow, r.EnergyLossLow);
    t.Dist0 += r.Dist0;
    t.Dist20 += Positive(r.Dist20);
    t.Dist40 += Positive(r.Dist40);
    t.Dist60 += Positive(r.Dist60);
    t.Dist80 += Positive(r.Dist80);
    t.Distance += static_cast<float>(r.Dist0 + Positive(r.Dist20) + Positive(r.Dist40) + Positive(r.Dist60) +
                                     Positive(r.Dist80));
    // Until the totals are finished the wave slots hold summed losses.
    t.WaveIndex[0] += r.RawEnergyLoss[0];
    // A negative index marks a band without a value for this row, and its loss stays out of the
    // sum.
    for (size_t k = 1; k <= 5; ++k)
        if (r.WaveIndex[k] >= 0)
            t.WaveIndex[k] += r.RawEnergyLoss[k];
    // The raw distributions are added because CalcGrade may already have normalised the row's own
    // ones in place.
    for (size_t k = 0; k < t.SpeedDistLo.size(); ++k)
        t.SpeedDistLo[k] += r.RawSpeedDistLo[k];
    for (size_t k = 0; k < t.SpeedDistHi.size(); ++k)
        t.SpeedDistHi[k] += r.RawSpeedDistHi[k];
    // Both end seconds count: 08:00:00 to 08:00:59 gives 60.
    AddChecked(t.TotalSeconds, r.StartTime.secsTo(r.EndTime) + 1);
}

} // namespace

qint32& DriverTripCount()
{
    static qint32 count = 0;
    return count;
}

void CopyCriterionToTotalRow(std::vector<ReportTrip>& trips, int index)
{
    // An index outside the rows leaves row 0 unchanged.
    if (trips.empty() || index < 0 || static_cast<size_t>(index) >= trips.size())
        return;
    const ReportCriterion& from = trips[static_cast<size_t>(index)].TripCriterion;
    ReportCriterion& to = trips[0].TripCriterion;
    to.SpdLo = from.SpdLo;
    to.SpdHi = from.SpdHi;
    to.Wave20Value0 = from.Wave20Value0;
    to.Wave20Value100 = from.Wave20Value100;
    to.Wave40Value0 = from.Wave40Value0;
    to.Wave40Value100 = from.Wave40Value100;
    to.Wave60Value0 = from.Wave60Value0;
    to.Wave60Value100 = from.Wave60Value100;
    to.Wave80Value0 = from.Wave80Value0;
    to.Wave80Value100 = from.Wave80Value100;
    to.WaveValue0 = from.WaveValue0;
    to.WaveValue100 = from.WaveValue100;
    to.AcDeValue0 = from.AcDeValue0;
    to.AcDeValue100 = from.AcDeValue100;
    to.AcDeDistValue0 = from.AcDeDistValue0;
    to.AcDeDistValue100 = from.AcDeDistValue100;
    to.IdlValue0 = from.IdlValue0;
    to.IdlValue100 = from.IdlValue100;
    to.IdlCut = from.IdlCut;
}

void BuildDriverTotal(std::vector<ReportTrip>& trips, qint32 driverID)
{
    // Reset before the check for empty rows, so that FinishDriverTotal cannot pick up the count of
    // an earlier driver.
    DriverTripCount() = 0;
    if (trips.empty())
        return;
    const qint32 truckID = TheReportRun().ReportTruckID;
    QStringList dates;
    bool criterionCopied = false;
    ReportTrip& total = trips[0];
    try {
        for (size_t r = 1; r < trips.size(); ++r) {
            const ReportTrip& row = trips[r];
            // With a driver given, the vehicle must match too; otherwise neither is looked at.
            if (driverID > 0 && (row.Driver.DriverID != driverID || row.TruckID != truckID))
                continue;
            if (!criterionCopied) {
                // The reference to row 0 stays valid, since the copy changes fields and never the
                // vector's size.
                CopyCriterionToTotalRow(trips, static_cast<int>(r));
                criterionCopied = true;
            }
            AddRow(total, row);
            const QDate first = row.StartTime.date();
            // A trip from 23:00 on the 1st to 02:00 on the 3rd has two boundaries and so covers
            // three dates.
            const qint64 boundaries = first.daysTo(row.EndTime.date());
            for (qint64 d = 0; d <= boundaries; ++d) {
                const QString day = first.addDays(d).toString(QStringLiteral("yyyyMMdd"));
                // A date shared by several trips is counted once.
                if (!dates.contains(day))
                    dates << day;
            }
            // Reached after the whole row was added. A row that overflows is not counted, although
            // its fields before the overflow stay in the sums.
            ++DriverTripCount();
        }
    } catch (const SumOverflow&) {
        // TotalDays is not set in this case, while the count keeps the rows completed so far.
        return;
    }
    total.TotalDays = static_cast<qint32>(dates.size());
}

void FinishDriverTotal(std::vector<ReportTrip>& trips, qint32 /*driverID*/)
{
    const qint32 count = DriverTripCount();
    if (trips.empty() || count == 0)
        return;
    ReportTrip& t = trips[0];
    // Halves go to the even number: 5 over two trips is 2.5 and becomes 2.
    t.Acceleration = static_cast<qint16>(RoundHalfEven(static_cast<double>(t.Acceleration) / count));
    t.Deceleration = static_cast<qint16>(RoundHalfEven(static_cast<double>(t.Deceleration) / count));
    // The summed band distances stand for Distance - Dist0 without its single-precision noise.
    const double bands = t.Dist20 + t.Dist40 + t.Dist60 + t.Dist80;
    t.WaveIndex[0] = bands > 0 ? t.WaveIndex[0] / bands : -1;
    // Each slot is divided by its own band's distance: a summed loss of 30 over a Dist20 of 12
    // gives 2.5 in slot 1. Slot 5 belongs to Dist0, which the overall index leaves out; entry 0 is
    // not used.
    const double dists[6] = {0, t.Dist20, t.Dist40, t.Dist60, t.Dist80, t.Dist0};
    for (size_t k = 1; k <= 5; ++k)
        t.WaveIndex[k] = (t.WaveIndex[k] >= 0 && dists[k] > 0) ? t.WaveIndex[k] / dists[k] : -1;
}

} // namespace DailyReport
