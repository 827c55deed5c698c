#pragma once
// One row of the daily report per trip and driver (rows 1..N in driver, then trip order; row 0
// is the driver-totals row), and its reader, which fills all rows of a report in one query.
#include "server/readers/ServerTrip.h"
#include "trip/TripData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class DbConnection;

namespace DailyReport {

// The message shown when the trip list is empty or not a list of whole numbers.
inline constexpr const char* kBadIdListText = "指定された日報IDが不正です。";
inline constexpr const char* kReadErrorTitle = "運行データ読込エラー";

// The criteria the trip was imported with (its CriterionHistory row).
struct ReportCriterion {
    std::array<float, 11> SpdLo{};
    std::array<float, 15> SpdHi{};
    float Wave20Value0 = 0, Wave20Value100 = 0, Wave40Value0 = 0, Wave40Value100 = 0;
    float Wave60Value0 = 0, Wave60Value100 = 0, Wave80Value0 = 0, Wave80Value100 = 0;
    float WaveValue0 = 0, WaveValue100 = 0, AcDeValue0 = 0, AcDeValue100 = 0;
    float AcDeDistValue0 = 0, AcDeDistValue100 = 0, IdlValue0 = 0, IdlValue100 = 0;
    qint16 IdlCut = 0;
    // Temporary-stop thresholds and weights; read only with temporary-stop checking.
    float Mil100 = 0, Mil0 = 0;
    std::array<float, 11> WeightLo{};
    std::array<float, 15> WeightHi{};
};

struct ItemScore {
    float Score = 0;
    QString Grade;
};

struct ReportTrip {
    qint32 ID = 0;
    qint32 TruckID = 0;
    qint32 ClassID = 0;
    qint32 TruckNo = 0;
    QString RegNumber;
    TripDriver Driver;
    DriverWorkTime WorkTimes;
    QDateTime Date, StartTime, EndTime, InputDate;
    qint32 DrvTime = 0, Waiting = 0;        // seconds
    float Distance = 0;
    float DistHigh = 0;
    qint32 MaxSpeed = 0;
    qint32 IdlingTime = 0;                  // seconds
    float Idling = 0;
    double EnergyLossHigh = 0, EnergyLossLow = 0, LowDist = 0, HighDist = 0;
    // Per band: (0) bands 20..80 together, (1) 20, (2) 40, (3) 60, (4) 80, (5) band 0; -1 none.
    std::array<double, 6> WaveIndex{};
    double AvgMileage = 0;
    double EnergyLoss20 = 0, EnergyLoss40 = 0, EnergyLoss60 = 0, EnergyLoss80 = 0;
    double Dist0 = 0, Dist20 = 0, Dist40 = 0, Dist60 = 0, Dist80 = 0;
    qint32 HiFreqOpAcc = 0, HiFreqOpDec = 0;
    QString Opt1Name;
    qint16 Acceleration = 0, Deceleration = 0;
    qint32 CntIdling = 0;
    std::array<float, 11> SpeedDistLo{};
    std::array<float, 15> SpeedDistHi{};
    bool IsHighway = false;
    ReportCriterion TripCriterion;
    std::array<ItemScore, 12> Scores{};
    qint32 EventCount = 0, FirstEvent = 0, LastEvent = 0;
    std::array<double, 5> WaveDist{};
    std::array<double, 6> RawEnergyLoss{};
    std::array<float, 11> RawSpeedDistLo{};
    std::array<float, 15> RawSpeedDistHi{};
    qint32 TotalDays = 0, TotalSeconds = 0;
    QString MeterStart, MeterEnd, SupplyFuel;
};

// The switches the reader follows; FromProgram() takes them from the program's configuration
// and the report run state.
struct ReportReadOptions {
    bool UseTemporarilyStop = false;
    bool HasHighwayDistance = false;
    bool SupplyFuelReport = false;
    bool WorstTotalFlg = false;
    static ReportReadOptions FromProgram();
};

// The trip list as whole numbers: blanks around each item allowed; nullopt when the list is
// empty or an item is not a whole number in range.
std::optional<QList<qint32>> ParseReportIdList(const QString& text);
// "1,2,3": the IN list made from the numbers.
QString ReportIdListText(const QList<qint32>& ids);

// The statement of the reader.
QString ReportTripSql(const QList<qint32>& ids, const ReportReadOptions& options);

// Fills rows 1..N (and an empty row 0); false after its own message ("[General]データ読込エラー：")
// when the query fails or returns no row. Soft-deleted driver links give no row.
bool ReadReportTrips(DbConnection& db, const QList<qint32>& ids, std::vector<ReportTrip>& trips,
                     const ReportReadOptions& options = ReportReadOptions::FromProgram());

// The band rule and wave indices of a row whose band figures were just read (negative energy
// loss → the band's loss and distance 0; slots -1 where not computable; the raw losses when
// wanted).
void DeriveWaveFigures(ReportTrip& trip, bool worstTotal);

} // namespace DailyReport
