#pragma once
// The statistics steps of a trip recalculation: speed and distance with the two distributions,
// idling, and engine revolutions per kilometre. The walks themselves are the ones the import
// server runs (shared/DaySeries.h), here over the loaded day pages, so that a recalculated trip
// keeps the figures it was imported with.
#include "core/GlobalConfig.h"
#include "shared/DaySeries.h"
#include "trip/TripData.h"

#include <array>
#include <vector>

using SpeedBandArray = std::array<qint32, 26>;
using RevBandArray = std::array<qint32, 24>;

// What the recalculation reads of the configuration; a batch or a test passes its own.
struct RecalcSettings {
    PreferenceConfig Preference;
    AccumRevoExConfig AccumRevoEx;
    bool UseTemporarilyStop = false;
    bool HasMileage = false;
    bool HasConsumpFuel = false;
    bool HasWorkingMng = false;
    bool HasHighwayDistance = false;
    int SystemModel = 0;
    qint32 PlaceRadius = 0;   // metres within which an event's position names a place
    static RecalcSettings FromConfig();
};

inline bool IsGpsLoggerData(const GeneralData& header) { return header.flgOrvane >= 100; }

// The loaded pages 1..last as series for the shared walks: views into the pages (keep them
// alive). A page stored without engine speeds (logger data) reads as engine speed 0. Past a cut
// event file's end the states read as the import read them: off, and the load unknown.
struct TripSeries {
    std::vector<PageSeries> Pages;
    std::vector<std::vector<quint8>> ZeroRevolutions;
    std::vector<std::vector<quint8>> CutStrips;
};
TripSeries TripPageSeries(const OpDataPageArray& pages);

// Each step sets its header fields (see the recalculation) and returns false after an error,
// which it has shown with the lead of the step.
bool CalcSpeedStatistics(GeneralData& header, const OpDataPageArray& pages, const RecalcSettings& settings,
                         SpeedBandArray& speedBands, RevBandArray& revBands);
bool CalcIdlingStatistics(GeneralData& header, const OpDataPageArray& pages, const RecalcSettings& settings);
bool CalcRevolutionsPerKm(GeneralData& header, const OpDataPageArray& pages, const RecalcSettings& settings);

// "<lead><number>\n<description>" in a critical box under the title.
void ShowRecalcError(const QString& title, const QString& lead, const std::exception& e);
