#pragma once
// The base layer under the map's figures: land, sea and lakes from the GSHHG binned netCDF
// files (Debian gmt-gshhg-low / -high / -full), read with libnetcdf.
//
// The files store each shoreline cut into bins of a few minutes of arc, with the level of
// every bin corner (0 sea, 1 land, 2 lake, 3 island in a lake, 4 pond on such an island).
// Each bin's pieces are joined along the bin's edges into closed areas, so land can be
// filled over the sea colour; the shore pieces themselves are stroked on top.
//
// The coarse resolutions are read for the area around Japan at once, on first use; the full
// one is read in one-degree tiles as the view reaches them, and the last tiles are kept.
// Points are shifted from WGS84 to the Tokyo datum with the shift the place import uses, so
// they lie under the system's positions. Missing files draw nothing and report nothing.
#include "platformgui/MapColors.h"
#include <QRectF>
#include <QString>
#include <map>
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

// One closed area of a bin: odd levels are land, even levels water.
struct CoastArea {
    std::vector<QPointF> mercator;
    QRectF bounds;
    int level = 1;
};

// The lines and areas of one resolution ('c', 'l', 'i', 'h' or 'f') over one region.
struct CoastData {
    char resolution = 'l';
    bool loaded = false;   // the file was found and read
    std::vector<CoastLine> lines;
    std::vector<CoastArea> areas;   // by level, lowest first, so painting in order nests them
    size_t pointCount() const;   // of the lines
};

// Reads Japan's bins (120°–155° E, 20°–50° N) of binned_GSHHS_<res>.nc in `folder`.
// Level 1 (land and sea) become coast lines; levels 2 to 4 (lake shores, islands in lakes,
// ponds on those) lake lines. A missing or unreadable file gives empty, not loaded, data.
CoastData LoadGshhgCoast(const QString& folder, char resolution);
// The same for the bins of a region, WGS84 degrees.
CoastData LoadGshhgCoast(const QString& folder, char resolution, double west, double south, double east,
                         double north);

// The packages' folder (/usr/share/gmt-gshhg).
QString DefaultGshhgFolder();

// Longitude and latitude of every vertex of the data's lines, Tokyo datum (for tests and
// tools).
std::vector<MapPoint> CoastVertices(const CoastData& data);

// GSHHG areas and lines plus a graticule.
class GshhgCoastline : public MapBaseLayer {
public:
    explicit GshhgCoastline(QString folder);
    const QString& folder() const { return folder_; }
    // The resolution meant for a scale index: 'l' for 0, 'i' for 1 and 2, 'h' from 3 to 6
    // (1/20万), 'f' from 1/10万 on.
    static char ResolutionFor(int scaleIndex);
    // The resolution drawn at a scale index: the full one falls back to the high one when its
    // file is not installed.
    char resolutionDrawn(int scaleIndex) const;
    // The whole region of a coarse resolution ('l', 'i' or 'h'); loads when needed.
    const CoastData& data(char resolution) const;
    // What a view draws: the coarse region, or the full resolution's tiles under the view.
    std::vector<std::shared_ptr<const CoastData>> viewData(const MapProjection& proj) const;
    void paint(QPainter& p, const MapProjection& proj, const MapColors& colors) const override;

private:
    bool haveFile(char resolution) const;

    QString folder_;
    mutable std::mutex mutex_;
    mutable std::map<char, std::shared_ptr<const CoastData>> regions_;
    // Full-resolution tiles by (west degree, south degree), with the order they were last used.
    mutable std::map<std::pair<int, int>, std::pair<std::shared_ptr<const CoastData>, quint64>> tiles_;
    mutable quint64 tileUse_ = 0;
};

// One coastline per folder for the whole program, so windows opened again load nothing.
std::shared_ptr<GshhgCoastline> SharedGshhgCoastline(const QString& folder);

// The graticule alone (drawn also over the land): lines every 10°, 5°, 1°, 30′, 10′, 5′ or 1′
// depending on the scale, so a few lines cross the window.
void PaintGraticule(QPainter& p, const MapProjection& proj, const QColor& colour);
