/*
 * Picks a trip's distance source and sums its speed bands.
 */
#include "shared/TripDistance.h"

bool UsesBandDistance(int dataKind, bool highwayDistanceModel)
{
    return highwayDistanceModel && dataKind >= 100;
}

double BandDistanceSum(const std::array<double, 5>& bands)
{
    double sum = 0;
    // NaN fails this test too, so it adds nothing.
    for (const double d : bands)
        if (d > 0)
            sum += d;
    return sum;
}
