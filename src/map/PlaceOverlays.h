#pragma once
// Figures under the route for two kinds of registered places: the non-evaluation places
// (names beginning with "非評価") as green crossed circles of the dead-zone radius, and the
// temporary-stop places as one circle per defined approach with two dashed ticks across its
// edge that mark the approach sector.
#include "core/Places.h"

#include <QColor>
#include <utility>

class DbConnection;
class MapFigureLayer;

// The undeleted places whose name begins with "非評価", in row order from index 1 (index 0 the
// empty placeholder). A row whose position text cannot be read is left out; a failing query
// leaves the placeholder alone. False when the query failed.
bool LoadNonEvalPlaces(DbConnection& db, PlaceList& places);

// A crossed green circle of `radiusMetres` per place with a position.
void DrawNonEvalCircles(MapFigureLayer& layer, const PlaceList& places, int radiusMetres);

// The colour of approach slot 0..3.
QColor StopSlotColor(int slot);
// The bearings (degrees 0..359) of the two ticks of an approach: direction − angle (plus 360
// below 0) and that plus twice the angle (minus 360 above 359).
std::pair<int, int> StopTickBearings(int direction, int angle);
// Per place, per approach slot up to the first undefined one: a circle of the slot's radius
// and the two ticks from 5 m inside to 5 m outside the circle.
void DrawStopPlaceMarks(MapFigureLayer& layer, const PlaceList& places);
