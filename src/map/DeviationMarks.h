#pragma once
// The ideal-speed deviation marks of the route map: every second whose speed departs from the
// trip's ideal speed by the width or more gets a mark at its position, in the colour of its
// speed band ("●" texts, or circles sized by the map scale with the older map controls).
// The deviation search sets the width and the dead zone through the map window.
#include "trip/TripData.h"

#include <QColor>
#include <array>
#include <memory>
#include <vector>

class MapFigure;
class MapFigureLayer;

struct DeviationMarkOptions {
    int Kairi_Haba = 0;       // km/h; 0: no marks
    int Kairi_Davidoru = 0;   // km/h; slower seconds never count
    int MapVersion = 2;       // 1 circles, otherwise "●" texts
    int MapScale = 10;        // the map's scale index, for the circles' radius
    bool BikeBands = false;
    std::array<QColor, 6> BandColors;   // Root0 .. Root100
    // The band colours and the map version of the configuration.
    static DeviationMarkOptions FromConfig(int haba, int davidoru, int mapScale);
};

// Radius in metres of a circle mark at a map scale index (0 = 1/1280万 .. 16 = 1/1000);
// indexes outside the table take the nearest end.
int DeviationMarkRadius(int scaleIndex);

// Speed minus ideal speed rounded to a whole number, halves to the even number; 0 when the
// speed is below the dead zone.
int SpeedDeviation(quint8 speed, double idealSpeed, int deadZone);

struct DeviationMark {
    qint32 Latitude = 0;    // 1/1000 minute, Tokyo datum
    qint32 Longitude = 0;
    int Band = 0;           // 0..5
    qsizetype Page = 0;
    qsizetype Second = 0;   // 1-based second of the page
};

// The marked seconds in trip order. Card data read the position sample covering the second,
// (second - 1) / 10 + 1; verification data have no positions and give none; a second whose
// heading says "no fix" is skipped.
std::vector<DeviationMark> FindDeviationMarks(const TripRecords& trip, const DeviationMarkOptions& options);

// One figure holding all the marks (the figure layer keeps them compactly and draws them in
// one pass); nullptr when there are none.
std::shared_ptr<MapFigure> DeviationMarkFigure(const std::vector<DeviationMark>& marks,
                                               const DeviationMarkOptions& options);

// Adds the trip's marks to the layer; nothing when the width is 0. Returns the marks added.
qsizetype DrawDeviationMarks(MapFigureLayer& layer, const TripRecords& trip, const DeviationMarkOptions& options);
