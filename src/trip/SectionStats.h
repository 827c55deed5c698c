#pragma once
// Figures of the loaded trip between two moments (a section marked on the chart or the route):
// mean running speed, revolutions per km, distance, fuel, mileage and speed-fluctuation loss.
#include "trip/TripData.h"

struct SectionStats {
    QDateTime SectionStart;
    QDateTime SectionEnd;
    double AvgSpeed = 0;
    double RevPerKm = 0;
    double SectionDist = 0;
    double LossDist = 0;
    double SectionFuel = 0;
    double SectionMileage = 0;
    double LossPerKm = 0;
    qint32 SectionSeconds = 0;
    // False when the section could not be computed (an array the walk needs is missing or
    // short): the figures are then 0 and the callers show "--" in place of each of them.
    bool Valid = false;
};

// Every member after SectionEnd to 0.
void ClearSectionStats(SectionStats& stats);

// The loss counts seconds at or above this speed: SpeedBandLimits(0) with the bike bands,
// else 20 km/h.
double SectionBaseSpeed();

// Fills the members after the two times. A start or end outside the trip, or before its page's
// first sample, leaves every figure 0 (Valid stays true: the section is simply empty).
void CalcSectionData(const GeneralData& header, const OpDataPageArray& pages, SectionStats& stats,
                     double baseSpeed = SectionBaseSpeed());
