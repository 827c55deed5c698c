#pragma once
// What the loaded trip shows at one second under the chart's cursor, as ready-made texts:
// speed, engine speed, mileage, distance, fuel, wave value, temperatures, G axes or position,
// the speed change over the sudden-change interval, and the state words of that second.
#include "trip/TripData.h"

struct PointReadout {
    QString SpeedText;
    qint32 SpeedChange = 0;
    QString RevText;
    QString MileageText;
    QString DistanceText;
    QString FuelText;
    QString WaveText;
    QString TempText1, TempText2, TempText3, TempText4;
    QString GXText, GYText, GZText;
    QString LatitudeText, LongitudeText;
};

// What the readouts take from the configuration; a test passes its own.
struct PointSettings {
    qint32 UnitTime = 0;     // sudden-change interval, seconds
    qint32 EcoLimit = 0;     // half-width of the wave window, seconds
    int SystemModel = 0;     // 1: positions instead of temperatures and G
    static PointSettings FromConfig();
};

void ClearPointReadout(PointReadout& readout);
void GetPointValuesAtCursor(const GeneralData& header, const OpDataPageArray& pages, const QDateTime& cursor,
                            PointReadout& readout, const PointSettings& settings = PointSettings::FromConfig());
// The state words of the second ("積載有 休憩中 " …); driverSlot becomes 0 or 1 when the second
// is inside the trip. Empty outside the trip or on any error.
QString GetPointStatusText(const GeneralData& header, const OpDataPageArray& pages, const QDateTime& cursor,
                           qint32& driverSlot);

// Lower steps for page p (1-based) and second index i.
QString CalcPointWave(const GeneralData& header, const OpDataPageArray& pages, qsizetype p, qsizetype i,
                      qint32 ecoLimit);
qint32 CalcSpeedChange(const GeneralData& header, const OpDataPageArray& pages, qsizetype p, qsizetype i,
                       qint32 unitTime);
