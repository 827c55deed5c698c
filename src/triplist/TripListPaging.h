#pragma once
// The trip list shows 23 rows at a time, chosen by its own scroll bar: the bar's set-up for N
// rows, the wheel and edge-key moves, and the colour of a row in the HighwayDistance layout.
#include "triplist/TripListRow.h"

#include <QColor>

constexpr int kTripPageRows = 23;
constexpr int kWheelRowsPerNotch = 3;

struct TripScrollSetup {
    int Maximum = 0;
    int LargeChange = 1;
    bool Enabled = false;
};
TripScrollSetup ScrollSetupFor(int rowCount);

// Position after `notches` wheel notches (positive away from the user) at position v of 0..max.
int WheelScrollTarget(int v, int max, int notches);
// Position after Down (down true) or Up in the list: rows move under the focus only when the
// focus sits on the last (Down) or first (Up) visible item.
int EdgeKeyTarget(int v, int max, bool down, bool focusOnEdgeItem);

// First and last row index (1-based) shown at position v of rowCount rows; first > last when none.
struct TripPage {
    int First = 1;
    int Last = 0;
};
TripPage PageAt(int v, int rowCount);

// Red when the ordinary-road distance (DistSum less DistHigh) is over 250 km or the driving time
// over 6 hours; black otherwise.
QColor HighwayRowColour(const TripListRow& row);
