/*
 * Computes scroll positions, visible row ranges and row colours for the list from plain numbers,
 * holding no state of its own.
 */
#include "triplist/TripListPaging.h"

#include "core/ValueConverters.h"

#include <algorithm>
#include <cstdlib>

TripScrollSetup ScrollSetupFor(int n)
{
    TripScrollSetup s;
    // 30 rows give a maximum of 7, and position 7 then shows rows 8 to 30 in PageAt.
    s.Maximum = n <= kTripPageRows ? 0 : n - kTripPageRows;
    s.LargeChange = s.Maximum == 0 ? 1 : kTripPageRows;
    s.Enabled = s.Maximum >= 1;
    return s;
}

int WheelScrollTarget(int v, int max, int notches)
{
    // Worked out in 64 bits, so a large notch count cannot overflow before the clamp.
    const qint64 step = qint64(kWheelRowsPerNotch) * std::abs(qint64(notches));
    if (notches > 0)
        return v < 1 ? v : int(std::max<qint64>(0, v - step));
    return v >= max ? v : int(std::min<qint64>(max, v + step));
}

int EdgeKeyTarget(int v, int max, bool down, bool focusOnEdgeItem)
{
    if (!focusOnEdgeItem)
        return v;
    if (down)
        return v < max ? v + 1 : v;
    return v > 0 ? v - 1 : v;
}

TripPage PageAt(int v, int n)
{
    return {v + 1, std::min(n, v + kTripPageRows)};
}

QColor HighwayRowColour(const TripListRow& r)
{
    const double ordinary = double(r.DistSum) - Val(r.DistHigh);
    return (ordinary > 250 || r.DrvTime > 21600) ? QColor(255, 0, 0) : QColor(0, 0, 0);
}
