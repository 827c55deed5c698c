#pragma once
// The map's projection: positions to window pixels and back for one view, as plain maths the
// widget, the figures, the pins and the base layer all draw with and tests can compute with.
//
// Positions are Tokyo-datum decimal degrees (longitude first). The view is Web Mercator.
// Scale index k shows the scale table's denominator at 96 dpi at the view centre: metres per
// pixel on the ground = denominator × 0.0254 / 96 there. dir d (0, 2, 4 or 6; any 0..7 works)
// turns the map (8 − d) × 45° clockwise, so 0 is north up and 6 puts north on the right.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <array>

// One position, Tokyo datum, decimal degrees.
struct MapPoint {
    double lon = 0;
    double lat = 0;
};

// The 17 scales: index 0 is 1/12,800,000 ("1/1280万"), 16 is 1/1000.
namespace MapScales {
constexpr int Count = 17;
constexpr std::array<int, Count> Denominators = {12800000, 6400000, 3200000, 1600000, 800000, 400000,
                                                 200000,   100000,  50000,   25000,   12500,  6200,
                                                 3000,     2500,    2000,    1500,    1000};
// Ground metres per pixel at the view centre for a scale index (clamped to 0..16).
double MetresPerPixel(int scaleIndex);
} // namespace MapScales

// Web Mercator on the WGS84 sphere radius, applied to the datum-neutral degrees (the map is a
// picture; distances are the job of core/Coordinates).
namespace MapMercator {
// The latitude the projection reaches each way; positions beyond are taken as at it.
constexpr double MaxLat = 85.05112878;
QPointF Forward(MapPoint p);   // metres, y up
MapPoint Inverse(QPointF m);
// Cosine of a latitude (clamped to ±MaxLat): ground metres = Mercator metres × this there.
double CosLat(double lat);
} // namespace MapMercator

// The view's geometry as a value.
class MapProjection {
public:
    MapProjection() = default;
    MapProjection(MapPoint centre, int scaleIndex, int dir, QSize size);
    MapPoint centre() const { return centre_; }
    int scaleIndex() const { return scale_; }
    int dir() const { return dir_; }
    QSize size() const { return size_; }
    // Clockwise turn of the map in degrees: (8 − dir) × 45 modulo 360.
    double rotationDegrees() const;
    // Mercator metres per pixel (ground metres per pixel / cos(centre latitude)).
    double mercatorPerPixel() const { return mercPerPx_; }
    QPointF toWindow(MapPoint p) const;        // pixel position, fractional
    QPointF mercatorToWindow(QPointF m) const; // from Forward() metres
    MapPoint fromWindow(QPointF px) const;
    QPointF windowToMercator(QPointF px) const;
    // The Mercator rectangle that holds the whole (possibly turned) window.
    QRectF mercatorBounds() const;
    // Pixels of a length in ground metres at a latitude.
    double groundPixels(double metres, double lat) const;

private:
    MapPoint centre_;
    QPointF centreM_;
    int scale_ = 10;
    int dir_ = 0;
    QSize size_;
    double mercPerPx_ = 1;
    double cos_ = 1, sin_ = 0;   // of the clockwise turn
};
