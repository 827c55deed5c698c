/*
 * Turns a trip's recorded positions into coloured polylines and finds the vertex nearest to a
 * click. BuildTripRoute walks pages and positions in order, takes each position's speed through
 * RouteSpeedIndex and lets GetSpeedBand decide when a new run begins. Its options carry the
 * colours, which FromConfig reads from the configuration. Pages, positions and speeds are indexed
 * from 1, whereas the vertices of a line are indexed from 0.
 */
#include "map/RouteDrawing.h"

#include "core/ChartColors.h"
#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "map/MapTables.h"

#include <algorithm>
#include <limits>

bool GetSpeedBand(quint8 speed, int& band, bool bikeBands)
{
    const int step = bikeBands ? 10 : 20;
    // A limit belongs to the band above it: 19 km/h is band 0, 20 is band 1, and everything from
    // 100 up is cut to band 5. With bike bands 35 km/h is band 3.
    const int b = std::min(int(speed) / step, 5);
    if (b == band)
        return false;
    band = b;
    return true;
}

QStringList SpeedLegendCaptions(bool bikeBands)
{
    if (bikeBands)
        return {QStringLiteral("0～10"), QStringLiteral("10～20"), QStringLiteral("20～30"), QStringLiteral("30～40"),
                QStringLiteral("40～50"), QStringLiteral("50km/h～")};
    return {QStringLiteral("0～20"), QStringLiteral("20～40"), QStringLiteral("40～60"), QStringLiteral("60～80"),
            QStringLiteral("80～100"), QStringLiteral("100km/h～")};
}

RouteOptions RouteOptions::FromConfig()
{
    const GlobalConfig& config = TheConfig();
    RouteOptions options;
    options.BikeBands = config.BikeBands;
    // Entries 46 to 51 of the chart colours are the six bands, lowest speed first.
    for (size_t b = 0; b < 6; ++b)
        options.BandColors[b] = MapColorFromStored(config.ColorConfig.ChartColors[46 + b]);
    // A selection of one trip or none counts as a single trip, whatever index the configuration
    // still holds.
    options.MultiTripIndex = config.MultiTripSelection.CountCopy > 1 ? config.MultiTripIndex : 0;
    if (options.MultiTripIndex > 0 && options.MultiTripIndex <= 15)
        options.TripColor = MapColorFromStored(config.MultiTripSelection.Colors[size_t(options.MultiTripIndex)]);
    return options;
}

qsizetype RouteSpeedIndex(const GeneralData& header, const OpDataPage& page, qsizetype position)
{
    if (header.flgOrvane >= 100)
        return position;
    // Position 3 reads speed 21. On a page with 58 speeds, position 7 would read 61 and is cut to
    // 58.
    return std::min<qsizetype>((position - 1) * 10 + 1, Ubound(page.Speed));
}

qsizetype PositionFirstSecond(const GeneralData& header, qsizetype position)
{
    if (header.flgOrvane == 0 || header.flgOrvane == 1)
        return 10 * (position - 1) + 1;
    return position;
}

TripRoute BuildTripRoute(const TripRecords& trip, const RouteOptions& options)
{
    TripRoute route;
    const GeneralData& g = trip.General;
    const bool multi = options.MultiTripIndex > 0;
    RoutePolyline current;
    auto setBand = [&](RoutePolyline& line, int band, qsizetype page, qsizetype position) {
        // A compared trip is still split where its band changes, but its runs share one colour and
        // the trip number as tag.
        if (multi) {
            line.Color = options.TripColor;
            line.Tag = QString::number(options.MultiTripIndex);
        } else {
            line.Color = options.BandColors[size_t(std::clamp(band, 0, 5))];
            line.Tag = QStringLiteral("%1,%2").arg(page).arg(position);
        }
    };
    auto flush = [&] {
        route.Lines.push_back(std::move(current));
        // A moved-from polyline has no dependable content, so a new one is assigned; this also
        // resets colour and tag.
        current = RoutePolyline{};
    };
    qint32 prevLat = -1, prevLon = -1;
    qsizetype prevPage = 0, prevPos = 0;
    // No real band is -1, so the first drawn sample always counts as a change and gets its colour
    // and tag before its point is added.
    int band = -1;
    for (qsizetype p = 1; p <= Ubound(trip.OpDataPages); ++p) {
        const OpDataPage& pg = trip.OpDataPages[size_t(p)];
        // The shortest of the three arrays sets the limit, so i is valid in each of them.
        const qsizetype last = std::min({Ubound(pg.Latitude), Ubound(pg.Longitude), Ubound(pg.Direction)});
        for (qsizetype i = 1; i <= last; ++i) {
            // Such a sample is passed over without touching the previous position, so the line
            // runs straight from the sample before it to the next usable one.
            if (std::abs(int(pg.Direction[size_t(i)])) >= 3600)
                continue;
            const qint32 lat = pg.Latitude[size_t(i)];
            const qint32 lon = pg.Longitude[size_t(i)];
            // A standing vehicle adds one vertex, not one per sample. Repeats are also not tested
            // against the section.
            if (lat == prevLat && lon == prevLon && !(prevLat == -1 && prevLon == -1))
                continue;
            if (prevLat >= 0 && prevLon >= 0) {
                const double d = CalcDistance(prevLon, prevLat, lon, lat, true) * 1000.0;
                // Metres. The sample that breaks the line serves only as reference for the next
                // distance, and band -1 makes the next drawn sample open a new run.
                if (d == 0 || d >= 1000) {
                    prevLat = lat, prevLon = lon, prevPage = p, prevPos = i;
                    if (!current.Points.empty())
                        flush();
                    band = -1;
                    continue;
                }
            }
            const qsizetype si = RouteSpeedIndex(g, pg, i);
            // An index outside the page's speeds counts as speed 0 and so falls in band 0.
            const quint8 speed = si >= 1 && si <= Ubound(pg.Speed) ? pg.Speed[size_t(si)] : 0;
            if (GetSpeedBand(speed, band, options.BikeBands)) {
                if (!current.Points.empty()) {
                    flush();
                    setBand(current, band, p, i);
                    // The new run starts at the previous position so that the runs join without a
                    // gap. With A and B in band 1 and C in band 2, the lines are A-B and B-C, and
                    // the second one's tag names C.
                    current.Points.push_back({prevLat, prevLon, prevPage, prevPos});
                } else {
                    setBand(current, band, p, i);
                }
            }
            current.Points.push_back({lat, lon, p, i});
            if (options.Section) {
                // The sample's own time, also for card data whose positions cover ten seconds.
                const QDateTime at = pg.PageStart.addSecs(si - 1);
                if (at >= options.Section->first && at <= options.Section->second)
                    route.Section.Points.push_back({lat, lon, p, i});
            }
            prevLat = lat, prevLon = lon, prevPage = p, prevPos = i;
        }
    }
    // The last run has no band change or jump after it to close it.
    if (!current.Points.empty())
        flush();
    route.Section.Color = QColor(0, 192, 192);
    route.Section.PenWidth = 12;
    return route;
}

int NearestRouteVertex(const RoutePolyline& line, qint32 latitude, qint32 longitude)
{
    int best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (size_t j = 0; j < line.Points.size(); ++j) {
        const RouteVertex& v = line.Points[j];
        // CalcDistance takes longitude before latitude, the reverse of this function's own
        // parameters.
        const double d = CalcDistance(longitude, latitude, v.Longitude, v.Latitude, true) * 1000.0;
        if (d < bestD) {
            bestD = d;
            best = int(j);
        }
    }
    return best;
}
