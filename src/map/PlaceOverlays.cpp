/*
 * Draws two kinds of places onto a map layer the caller supplies. LoadNonEvalPlaces fills a list
 * from the database for DrawNonEvalCircles, while DrawStopPlaceMarks works on whatever list it is
 * given. Both drawing functions only append figures, so calling one twice on the same layer
 * doubles its marks. Positions stay in 1/1000 minute in the lists and become degrees only while
 * drawing.
 */
#include "map/PlaceOverlays.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "platformgui/MapView.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

double Degrees(qint32 milliMinutes)
{
    // The divisor is a double, so the fraction survives: 8,130,000 gives 135.5 degrees.
    return milliMinutes / 60000.0;
}

} // namespace

bool LoadNonEvalPlaces(DbConnection& db, PlaceList& places)
{
    // Replaces whatever an earlier load left, so loading again into the same list does not add the
    // places twice.
    places.assign(1, PlaceData());
    DbReader r = db.query(QStringLiteral("SELECT ID,Name,Latitude,Longitude FROM Places WHERE REC_DelFlag=0 AND "
                                         "SUBSTRING(Name,1,3) = '非評価'"));
    if (!r.ok())
        return false;
    while (r.next()) {
        PlaceData p;
        p.ID = ToLong(NzNumber(r.value(0)));
        p.Name = NzText(r.value(1));
        // A skipped row leaves no gap in the list, so an index is not a row number; identify a
        // place by its ID.
        if (!PlacePositionToMilliMinutes(NzText(r.value(2)), &p.Latitude)
            || !PlacePositionToMilliMinutes(NzText(r.value(3)), &p.Longitude))
            continue;
        places.push_back(std::move(p));
    }
    return true;
}

void DrawNonEvalCircles(MapFigureLayer& layer, const PlaceList& places, int radiusMetres)
{
    // Index 0 is the placeholder without a position of its own; starting at 1 also covers an empty
    // list.
    for (size_t i = 1; i < places.size(); ++i) {
        const PlaceData& p = places[i];
        auto fig = std::make_shared<MapFigure>(MapFigureType::Circle);
        fig->setBrushHatch(4);
        fig->setPenColor(QColor(0, 255, 0));
        fig->setBrushColor(QColor(0, 192, 0));
        fig->setPenWidth(1);
        fig->setRadius(radiusMetres);
        fig->setShowScale(0);
        fig->setPosition(Degrees(p.Longitude), Degrees(p.Latitude));
        layer.addFigure(std::move(fig));
    }
}

QColor StopSlotColor(int slot)
{
    static const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 255)};
    // A slot outside 0..3 takes the nearest end colour instead of reading past the table.
    return colours[std::clamp(slot, 0, 3)];
}

std::pair<int, int> StopTickBearings(int direction, int angle)
{
    // Direction 10 with angle 30 gives -20, so 340; then 340 + 60 = 400 becomes 40. Each bearing
    // is corrected by one turn at most, which is enough for directions 0..359 and angles 0..180.
    int b = direction - angle;
    if (b < 0)
        b += 360;
    int second = b + 2 * angle;
    if (second > 359)
        second -= 360;
    return {b, second};
}

void DrawStopPlaceMarks(MapFigureLayer& layer, const PlaceList& places)
{
    constexpr double kPi = 3.14159265358979;
    for (size_t i = 1; i < places.size(); ++i) {
        const PlaceData& p = places[i];
        const double lon = Degrees(p.Longitude), lat = Degrees(p.Latitude);
        for (int slot = 0; slot < 4; ++slot) {
            // The first -1 ends this place's slots, so slots must be filled from the front to be
            // drawn.
            if (p.StopDirection[size_t(slot)] == -1)
                break;
            const QColor colour = StopSlotColor(slot);
            const int radius = p.StopRadius[size_t(slot)];
            auto circle = std::make_shared<MapFigure>(MapFigureType::Circle);
            circle->setBrushHatch(0);
            circle->setPenColor(colour);
            circle->setPenWidth(1);
            circle->setRadius(radius);
            circle->setShowScale(0);
            circle->setPosition(lon, lat);
            layer.addFigure(std::move(circle));
            const auto [b1, b2] = StopTickBearings(p.StopDirection[size_t(slot)], p.StopAngle[size_t(slot)]);
            for (const int b : {b1, b2}) {
                const double t = b * kPi / 180;
                // The tick stands on the side the vehicle comes from: the offsets are east and
                // north, rounded to whole metres as the map library takes them.
                auto at = [&](double r) {
                    // Both offsets are negated, so the point lies opposite the bearing: bearing 90
                    // at r = 55 gives 55 m west and 0 m north.
                    double x = 0, y = 0;
                    OffsetMetres(lon, lat, std::nearbyint(-std::sin(t) * r), std::nearbyint(-std::cos(t) * r), &x, &y);
                    return MapPoint{x, y};
                };
                const MapPoint inner = at(radius - 5), outer = at(radius + 5);
                auto tick = std::make_shared<MapFigure>(MapFigureType::Polyline);
                tick->setPenColor(colour);
                tick->setPenWidth(2);
                tick->setPenStyle(3);
                tick->addPoint(inner.lon, inner.lat);
                tick->addPoint(outer.lon, outer.lat);
                layer.addFigure(std::move(tick));
            }
        }
    }
}
