#pragma once
// The opened trip's route as the map draws it: runs of positions in one speed band, each a
// polyline in its band's colour (or its trip's colour when several trips are compared), broken
// where the position jumps by 1 km or more (or not at all), and the part inside a marked
// section as one wide highlight. Each vertex remembers the page and position it was drawn
// from, so that a click on the route finds exactly the position drawn there.
#include "trip/TripData.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// Band 0..5 of a speed (limits 20, 40, 60, 80, 100 km/h, or 10 .. 50 with bike bands). True,
// storing it in `band`, when it differs from the band passed in.
bool GetSpeedBand(quint8 speed, int& band, bool bikeBands);
// The six legend captions "0～20" .. "100km/h～" (bike: "0～10" .. "50km/h～").
QStringList SpeedLegendCaptions(bool bikeBands);

struct RouteVertex {
    qint32 Latitude = 0;    // 1/1000 minute, Tokyo datum
    qint32 Longitude = 0;
    qsizetype Page = 0;     // where the vertex was drawn from
    qsizetype Position = 0;
};

struct RoutePolyline {
    std::vector<RouteVertex> Points;
    QColor Color;
    int PenWidth = 3;
    QString Tag;   // "page,position" of the run's first drawn position, or the trip number
};

struct RouteOptions {
    bool BikeBands = false;
    std::array<QColor, 6> BandColors;   // Root0 .. Root100
    // The trip drawn in a comparison (1..15) and its colour; 0 for a single trip.
    int MultiTripIndex = 0;
    QColor TripColor;
    // The marked section, both ends included.
    std::optional<std::pair<QDateTime, QDateTime>> Section;
    // The band colours of the configuration.
    static RouteOptions FromConfig();
};

struct TripRoute {
    std::vector<RoutePolyline> Lines;   // in drawing order
    RoutePolyline Section;              // empty without a section or without positions in it
};

// Speed index (1-based) of position sample i: i for GPS-logger data, else (i - 1) x 10 + 1 cut
// to the page's last speed.
qsizetype RouteSpeedIndex(const GeneralData& header, const OpDataPage& page, qsizetype position);

TripRoute BuildTripRoute(const TripRecords& trip, const RouteOptions& options);

// Index of the vertex nearest to a click (Tokyo-datum milli-minutes), by the distance the
// system measures; on equal distances the earlier vertex. 0 for an empty polyline.
int NearestRouteVertex(const RoutePolyline& line, qint32 latitude, qint32 longitude);

// Second (1-based) at which a position begins: the position itself, or 10 (p - 1) + 1 for card
// data whose positions cover ten seconds.
qsizetype PositionFirstSecond(const GeneralData& header, qsizetype position);
