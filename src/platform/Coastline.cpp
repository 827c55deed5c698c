/*
 * Reads coastlines from the binned GSHHG netCDF files and paints them with a grid of meridians and
 * parallels behind them. Loading walks the rows of bins covering a fixed area, follows the file's
 * indexes from bin to segment to point, and stores each segment as a projected polyline with its
 * bounds. Painting picks a resolution from the map scale, takes that data from a cache filled on
 * first use, and draws the segments in view. One shared object per folder lets several windows use
 * the same loaded data, with mutexes guarding both levels of caching.
 */
#include "platform/Coastline.h"

#include "platform/Datum.h"
#include "platform/MapView.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <map>
#include <netcdf.h>

namespace {

// The area read: Japan with its outlying islands and the neighbouring coasts in view.
constexpr double WestLon = 120, EastLon = 155, SouthLat = 20, NorthLat = 50;

// Only ever clears *ok, so several reads can share one flag that is tested once at the end.
int ReadScalar(int nc, const char* name, bool* ok)
{
    int var = 0, v = 0;
    if (nc_inq_varid(nc, name, &var) != NC_NOERR || nc_get_var_int(nc, var, &v) != NC_NOERR)
        *ok = false;
    return v;
}

// Only declared here: the int and short versions below pick the matching netCDF call, and another
// type would fail to link.
template <typename T>
bool ReadRange(int nc, const char* name, size_t start, size_t count, std::vector<T>* out);

template <>
bool ReadRange<int>(int nc, const char* name, size_t start, size_t count, std::vector<int>* out)
{
    int var = 0;
    out->assign(count, 0);
    if (count == 0)
        return true;
    // The calls expect arrays of start and count, one element per dimension; the addresses of the
    // two parameters serve because these variables have a single dimension.
    return nc_inq_varid(nc, name, &var) == NC_NOERR
        && nc_get_vara_int(nc, var, &start, &count, out->data()) == NC_NOERR;
}

template <>
bool ReadRange<short>(int nc, const char* name, size_t start, size_t count, std::vector<short>* out)
{
    int var = 0;
    out->assign(count, 0);
    if (count == 0)
        return true;
    return nc_inq_varid(nc, name, &var) == NC_NOERR
        && nc_get_vara_short(nc, var, &start, &count, out->data()) == NC_NOERR;
}

// Closes the file on each return path of the loader; an id of -1 means there is nothing to close.
struct NcFile {
    int id = -1;
    ~NcFile()
    {
        if (id >= 0)
            nc_close(id);
    }
};

} // namespace

size_t CoastData::pointCount() const
{
    size_t n = 0;
    for (const CoastLine& l : lines)
        n += l.mercator.size();
    return n;
}

QString DefaultGshhgFolder() { return QStringLiteral("/usr/share/gmt-gshhg"); }

CoastData LoadGshhgCoast(const QString& folder, char resolution)
{
    CoastData data;
    data.resolution = resolution;
    const QString path = QDir(folder).filePath(QStringLiteral("binned_GSHHS_%1.nc").arg(QLatin1Char(resolution)));
    // An empty folder is caught separately, because QDir would take it as the current directory.
    if (folder.isEmpty() || !QFile::exists(path))
        return data;
    NcFile nc;
    if (nc_open(QFile::encodeName(path).constData(), NC_NOWRITE, &nc.id) != NC_NOERR) {
        nc.id = -1;
        return data;
    }
    bool ok = true;
    const int binMinutes = ReadScalar(nc.id, "Bin_size_in_minutes", &ok);
    const int binsX = ReadScalar(nc.id, "N_bins_in_360_longitude_range", &ok);
    const int binsY = ReadScalar(nc.id, "N_bins_in_180_degree_latitude_range", &ok);
    if (!ok || binMinutes <= 0 || binsX <= 0 || binsY <= 0)
        return data;
    const double binDeg = binMinutes / 60.0;
    const double unit = binDeg / 65535.0;   // the relative coordinates' step
    // Columns and rows are rounded outward to whole bins, both ends included. With bins of 300
    // minutes, binDeg is 5: 120 to 155 degrees gives columns 24 to 30, and 50 down to 20 degrees
    // north gives rows 8 to 13.
    const int col0 = int(std::floor(WestLon / binDeg));
    const int col1 = std::min(binsX - 1, int(std::ceil(EastLon / binDeg)) - 1);
    // Rows count from the north pole down.
    const int row0 = int(std::floor((90 - NorthLat) / binDeg));
    const int row1 = std::min(binsY - 1, int(std::ceil((90 - SouthLat) / binDeg)) - 1);

    std::vector<int> firstSeg, segInfo, firstPoint;
    std::vector<short> segCount, dx, dy;
    for (int row = row0; row <= row1; ++row) {
        // The bins of one row lie next to each other, and so do their segments and points.
        const size_t bin0 = size_t(row) * binsX + col0;
        const size_t nBins = size_t(col1 - col0 + 1);
        if (!ReadRange(nc.id, "Id_of_first_segment_in_a_bin", bin0, nBins, &firstSeg)
            || !ReadRange(nc.id, "N_segments_in_a_bin", bin0, nBins, &segCount))
            return data;
        const size_t seg0 = size_t(firstSeg.front());
        size_t segEnd = seg0;
        // The end is the furthest segment of any bin in the row, so one read covers them all. The
        // count is stored unsigned in a signed short, hence the cast.
        for (size_t b = 0; b < nBins; ++b)
            segEnd = std::max(segEnd, size_t(firstSeg[b]) + size_t(uint16_t(segCount[b])));
        if (segEnd == seg0)
            continue;
        if (!ReadRange(nc.id, "Embedded_npts_levels_exit_entry_for_a_segment", seg0, segEnd - seg0, &segInfo)
            || !ReadRange(nc.id, "Id_of_first_point_in_a_segment", seg0, segEnd - seg0, &firstPoint))
            return data;
        // Starts as the largest size_t so that the first segment sets it. If the segments hold no
        // points, ptEnd does not pass pt0 and the row is skipped.
        size_t pt0 = size_t(-1), ptEnd = 0;
        for (size_t s = 0; s < segInfo.size(); ++s) {
            const size_t n = size_t(uint32_t(segInfo[s]) >> 9);
            pt0 = std::min(pt0, size_t(firstPoint[s]));
            ptEnd = std::max(ptEnd, size_t(firstPoint[s]) + n);
        }
        if (ptEnd <= pt0)
            continue;
        if (!ReadRange(nc.id, "Relative_longitude_from_SW_corner_of_bin", pt0, ptEnd - pt0, &dx)
            || !ReadRange(nc.id, "Relative_latitude_from_SW_corner_of_bin", pt0, ptEnd - pt0, &dy))
            return data;
        for (size_t b = 0; b < nBins; ++b) {
            const double lonSw = (col0 + int(b)) * binDeg;
            const double latSw = 90 - (row + 1) * binDeg;
            for (int k = 0; k < uint16_t(segCount[b]); ++k) {
                // The index is relative to seg0, because segInfo and firstPoint hold only this
                // row's segments; p0 below is relative to pt0 in the same way.
                const size_t s = size_t(firstSeg[b]) + size_t(k) - seg0;
                // The point count sits above bit 9 and the level in bits 6 to 8. For example 2688
                // is 5 * 512 + 2 * 64: five points, level 2, drawn as a lake.
                const uint32_t info = uint32_t(segInfo[s]);
                const size_t n = info >> 9;
                const int level = int((info >> 6) & 7);
                // A line needs two points. Dropping shorter segments here is also what lets
                // paint() take front() of each line without a check.
                if (n < 2 || level < 1)
                    continue;
                CoastLine line;
                line.lake = level >= 2;
                line.mercator.reserve(n);
                const size_t p0 = size_t(firstPoint[s]) - pt0;
                for (size_t j = 0; j < n; ++j) {
                    // Offsets use the full 16 bits: 40000 arrives as -25536 and the cast restores
                    // it. 0 is the bin's south-west corner and 65535 its far edge, so segments of
                    // neighbouring bins meet.
                    const double lon = lonSw + uint16_t(dx[p0 + j]) * unit;
                    const double lat = latSw + uint16_t(dy[p0 + j]) * unit;
                    MapPoint t;
                    // The datum shift comes before the projection, so the stored points, their
                    // bounds and the result of CoastVertices all carry shifted positions, not the
                    // file's own.
                    Wgs84ToTokyo(lon, lat, &t.lon, &t.lat);
                    line.mercator.push_back(MapMercator::Forward(t));
                }
                line.bounds = QPolygonF(QList<QPointF>(line.mercator.begin(), line.mercator.end())).boundingRect();
                data.lines.push_back(std::move(line));
            }
        }
    }
    // Reached only when every row was read. A failure part way returns earlier, with the lines
    // gathered so far still in the result.
    data.loaded = true;
    return data;
}

std::vector<MapPoint> CoastVertices(const CoastData& data)
{
    std::vector<MapPoint> out;
    out.reserve(data.pointCount());
    for (const CoastLine& l : data.lines)
        for (const QPointF& m : l.mercator)
            out.push_back(MapMercator::Inverse(m));
    return out;
}

GshhgCoastline::GshhgCoastline(QString folder) : folder_(std::move(folder)) {}

// Scale index 0 or less gives 'l', 1 and 2 give 'i', and 3 upward gives 'h', one letter for each
// slot in data().
char GshhgCoastline::ResolutionFor(int scaleIndex)
{
    if (scaleIndex <= 0)
        return 'l';
    return scaleIndex <= 2 ? 'i' : 'h';
}

// The lock is held during the load, so a second thread waits instead of reading the same file
// again. A load that found nothing fills the slot too and is not repeated.
const CoastData& GshhgCoastline::data(char resolution) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<CoastData>& slot = resolution == 'l' ? low_ : resolution == 'i' ? mid_ : high_;
    if (!slot)
        slot = std::make_unique<CoastData>(LoadGshhgCoast(folder_, resolution));
    return *slot;
}

std::shared_ptr<GshhgCoastline> SharedGshhgCoastline(const QString& folder)
{
    static std::mutex m;
    // Kept for the program's life: a few megabytes at most, and a window opened again loads
    // nothing.
    static std::map<QString, std::shared_ptr<GshhgCoastline>> shared;
    std::lock_guard<std::mutex> lock(m);
    std::shared_ptr<GshhgCoastline>& c = shared[folder];
    if (!c)
        c = std::make_shared<GshhgCoastline>(folder);
    return c;
}

void GshhgCoastline::paint(QPainter& p, const MapProjection& proj, const MapColors& colors) const
{
    // The grid goes first so that the coast lies on top, and it appears even when no coast data
    // was found.
    PaintGraticule(p, proj, colors.graticule);
    const CoastData& d = data(ResolutionFor(proj.scaleIndex()));
    if (d.lines.empty())
        return;
    const QRectF view = proj.mercatorBounds();
    // Vertices closer than half a pixel to the last drawn one add nothing.
    const double minStep = proj.mercatorPerPixel() * 0.5;
    QPolygonF poly;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Lakes are drawn in a second pass, so their lines end up over the coast.
    for (int pass = 0; pass < 2; ++pass) {
        const bool lake = pass == 1;
        p.setPen(QPen(lake ? colors.lake : colors.coast, 1));
        for (const CoastLine& l : d.lines) {
            if (l.lake != lake || !l.bounds.intersects(view))
                continue;
            poly.clear();
            QPointF last = l.mercator.front();
            poly.append(proj.mercatorToWindow(last));
            const size_t n = l.mercator.size();
            for (size_t i = 1; i < n; ++i) {
                const QPointF& m = l.mercator[i];
                // Distance is measured from the last vertex kept, not the previous one, so small
                // steps add up until one is drawn. With minStep 50, an offset of 30 and 40 is
                // skipped and one of 30 and 60 is kept. The final vertex always stays, so the line
                // reaches its true end.
                if (i + 1 < n && std::abs(m.x() - last.x()) < minStep && std::abs(m.y() - last.y()) < minStep)
                    continue;
                last = m;
                poly.append(proj.mercatorToWindow(m));
            }
            p.drawPolyline(poly);
        }
    }
    p.restore();
}

void PaintGraticule(QPainter& p, const MapProjection& proj, const QColor& colour)
{
    const QRectF b = proj.mercatorBounds();
    const MapPoint sw = MapMercator::Inverse(QPointF(b.left(), b.top()));
    const MapPoint ne = MapMercator::Inverse(QPointF(b.right(), b.bottom()));
    const double west = std::min(sw.lon, ne.lon), east = std::max(sw.lon, ne.lon);
    // Mercator runs to infinity at the poles, so latitudes are held within 85 degrees.
    const double south = std::max(-85.0, std::min(sw.lat, ne.lat)), north = std::min(85.0, std::max(sw.lat, ne.lat));
    const double span = std::max(east - west, north - south);
    static const double steps[] = {1.0 / 3600, 5.0 / 3600, 10.0 / 3600, 30.0 / 3600, 1.0 / 60, 5.0 / 60,
                                   10.0 / 60,  30.0 / 60,  1,           2,           5,        10};
    // The steps ascend, so the first that fits is the finest with at most 12 intervals over the
    // longer side. A span of 7 degrees gives 14 at half a degree and 7 at one degree, so one
    // degree is taken; beyond 120 degrees the step stays 10.
    double step = 10;
    for (double s : steps) {
        if (span / s <= 12) {
            step = s;
            break;
        }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colour, 1, Qt::DotLine));
    // Starting at a multiple of the step ties the lines to round coordinates, so they stay put
    // when the map is moved. From 138.3 with step 0.5 the first is 138.0, just outside the view.
    for (double lon = std::floor(west / step) * step; lon <= east; lon += step)
        p.drawLine(proj.toWindow({lon, south}), proj.toWindow({lon, north}));
    for (double lat = std::floor(south / step) * step; lat <= north; lat += step)
        p.drawLine(proj.toWindow({west, lat}), proj.toWindow({east, lat}));
    p.restore();
}
