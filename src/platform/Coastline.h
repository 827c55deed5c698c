#pragma once
// The base layer under the map's figures: coastlines and lake shores from the GSHHG binned
// netCDF files (Debian gmt-gshhg-low / gmt-gshhg-high), read with libnetcdf.
//
// Only the bins around Japan are read, once per resolution, on first use; their points are
// shifted from WGS84 to the Tokyo datum with the shift the place import uses, so they lie
// under the system's positions. Scale indexes 0 use the low resolution, 1 and 2 the
// intermediate one and 3 on the high one. Missing files draw nothing and report nothing.
#include "platform/MapColors.h"
#include <QRectF>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;
class MapProjection;
struct MapPoint;

// What MapView draws under the figures, after filling the background.
class MapBaseLayer {
public:
    virtual ~MapBaseLayer() = default;
    virtual void paint(QPainter& p, const MapProjection& proj, const MapColors& colors) const = 0;
};

// One line of the coast or a lake shore, Tokyo datum, in Web Mercator metres (for drawing)
// and with its bounding box.
struct CoastLine {
    std::vector<QPointF> mercator;
    QRectF bounds;
    bool lake = false;
};

// The lines of one resolution ('l', 'i' or 'h'), read from `folder`.
struct CoastData {
    char resolution = 'l';
    bool loaded = false;   // the file was found and read
    std::vector<CoastLine> lines;
    size_t pointCount() const;
};

// Reads Japan's bins (120°–155° E, 20°–50° N) of binned_GSHHS_<res>.nc in `folder`.
// Level 1 (land and sea) become coast lines; levels 2 to 4 (lake shores, islands in lakes,
// ponds on those) lake lines. A missing or unreadable file gives empty, not loaded, data.
CoastData LoadGshhgCoast(const QString& folder, char resolution);

// The packages' folder (/usr/share/gmt-gshhg).
QString DefaultGshhgFolder();

// Longitude and latitude of every vertex of the data, Tokyo datum (for tests and tools).
std::vector<MapPoint> CoastVertices(const CoastData& data);

// GSHHG lines plus a graticule. Each resolution is loaded once, when first drawn or asked for.
class GshhgCoastline : public MapBaseLayer {
public:
    explicit GshhgCoastline(QString folder);
    const QString& folder() const { return folder_; }
    // The resolution drawn at a scale index: 'l' for 0, 'i' for 1 and 2, 'h' from 3.
    static char ResolutionFor(int scaleIndex);
    // Loads when needed.
    const CoastData& data(char resolution) const;
    void paint(QPainter& p, const MapProjection& proj, const MapColors& colors) const override;

private:
    QString folder_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<CoastData> low_, mid_, high_;
};

// One coastline per folder for the whole program, so windows opened again load nothing.
std::shared_ptr<GshhgCoastline> SharedGshhgCoastline(const QString& folder);

// The graticule alone (drawn also under the coast): lines every 10°, 5°, 1°, 30′, 10′, 5′ or 1′
// depending on the scale, so a few lines cross the window.
void PaintGraticule(QPainter& p, const MapProjection& proj, const QColor& colour);
