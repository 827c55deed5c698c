#pragma once
// The running distance count of a loaded trip, which the main window fills after a load.
#include "trip/TripData.h"

// For every page and every Distance element from index 1: the counter read as unsigned 16-bit
// plus an offset that grows by 65536 whenever the sum would fall below the previous result
// (the first comparison is against the first value read as signed).
void FillDistanceTotal(OpDataPageArray& pages);
