#pragma once
// The route order and colours of compared trips on the route map: each trip's polylines carry
// its number as their tag, so a trip's routes can be brought above the others, and two trips'
// colours swapped by dropping one legend label onto another.
#include "core/GlobalConfig.h"

#include <QPoint>
#include <QRect>
#include <vector>

class MapFigureLayer;

// Moves the polylines tagged with trip n to the top of the layer; marks, circles and other
// trips' polylines keep their places. Nothing when n lies outside 1..tripCount (false).
bool RaiseTripRoutes(MapFigureLayer& layer, int n, int tripCount);

// Swaps the colours of trips a and b (1..15) in the selection and gives their polylines the
// new colours. Nothing when a equals b or either lies outside 1..15 (false).
bool SwapTripColours(MultiTripSelection& selection, MapFigureLayer& layer, int a, int b);

// The first legend swatch (0-based) whose rectangle holds the point, edges included; -1 when
// none does.
int LegendSwatchAt(const std::vector<QRect>& swatches, QPoint at);

// The trip a digit key brings to the top: keys 1..9 give 1..9, key 0 gives 10; 0 for others.
int TripNumberOfKey(int qtKey);
