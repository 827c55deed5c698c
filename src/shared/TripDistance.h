#pragma once
// The distance a trip is registered with, decided once for the import server's registration and
// the analysis program's write-back, so that a recalculated trip keeps the distance it was
// imported with.
#include <array>

// In the highway-distance model a logger trip's distance is the sum of its speed bands' distances;
// every other trip keeps the distance of its page counter. The model is the one the analysis
// program runs in: table HighwayDistance present and table DeliveryResults absent (the first model
// table found decides it).
bool UsesBandDistance(int dataKind, bool highwayDistanceModel);

// The sum of the band distances (km, band order 0, 20, 40, 60, 80) that are above 0.
double BandDistanceSum(const std::array<double, 5>& bands);
