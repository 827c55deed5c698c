#include "platform/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double EarthRadius = 6378137.0;
using MapMercator::MaxLat;

double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

} // namespace

double MapScales::MetresPerPixel(int scaleIndex)
{
    const int k = std::clamp(scaleIndex, 0, Count - 1);
    return Denominators[size_t(k)] * 0.0254 / 96.0;
}

QPointF MapMercator::Forward(MapPoint p)
{
    const double lat = Clamp(p.lat, -MaxLat, MaxLat) * Pi / 180;
    return QPointF(EarthRadius * p.lon * Pi / 180, EarthRadius * std::log(std::tan(Pi / 4 + lat / 2)));
}

MapPoint MapMercator::Inverse(QPointF m)
{
    return MapPoint{m.x() / EarthRadius * 180 / Pi, (2 * std::atan(std::exp(m.y() / EarthRadius)) - Pi / 2) * 180 / Pi};
}

double MapMercator::CosLat(double lat) { return std::cos(Clamp(lat, -MaxLat, MaxLat) * Pi / 180); }

MapProjection::MapProjection(MapPoint centre, int scaleIndex, int dir, QSize size)
    : centre_(centre), centreM_(MapMercator::Forward(centre)), scale_(std::clamp(scaleIndex, 0, MapScales::Count - 1)),
      dir_(((dir % 8) + 8) % 8), size_(size)
{
    mercPerPx_ = MapScales::MetresPerPixel(scale_) / MapMercator::CosLat(centre.lat);
    const double a = rotationDegrees() * Pi / 180;
    cos_ = std::cos(a);
    sin_ = std::sin(a);
    // Exact values for the right angles, so the four turns give back the identity.
    if (dir_ % 2 == 0) {
        cos_ = std::round(cos_);
        sin_ = std::round(sin_);
    }
}

double MapProjection::rotationDegrees() const { return double(((8 - dir_) % 8) * 45); }

QPointF MapProjection::mercatorToWindow(QPointF m) const
{
    const double dx = (m.x() - centreM_.x()) / mercPerPx_;
    const double dy = -(m.y() - centreM_.y()) / mercPerPx_;
    return QPointF(size_.width() / 2.0 + dx * cos_ - dy * sin_, size_.height() / 2.0 + dx * sin_ + dy * cos_);
}

QPointF MapProjection::toWindow(MapPoint p) const { return mercatorToWindow(MapMercator::Forward(p)); }

QPointF MapProjection::windowToMercator(QPointF px) const
{
    const double ux = px.x() - size_.width() / 2.0, uy = px.y() - size_.height() / 2.0;
    const double dx = ux * cos_ + uy * sin_;
    const double dy = -ux * sin_ + uy * cos_;
    return QPointF(centreM_.x() + dx * mercPerPx_, centreM_.y() - dy * mercPerPx_);
}

MapPoint MapProjection::fromWindow(QPointF px) const { return MapMercator::Inverse(windowToMercator(px)); }

QRectF MapProjection::mercatorBounds() const
{
    const QPointF c[4] = {windowToMercator(QPointF(0, 0)), windowToMercator(QPointF(size_.width(), 0)),
                          windowToMercator(QPointF(0, size_.height())),
                          windowToMercator(QPointF(size_.width(), size_.height()))};
    double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
    for (const QPointF& p : c) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

double MapProjection::groundPixels(double metres, double lat) const
{
    return metres / MapMercator::CosLat(lat) / mercPerPx_;
}
