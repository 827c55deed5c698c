/*
 * Reads shorelines from binned GSHHS netCDF files, turns them into Mercator lines and filled
 * areas, caches them and paints them with a graticule. The loader works through the bins row by
 * row, projects the shore pieces, and joins those that cross a bin's edges into closed polygons.
 * GshhgCoastline keeps the loaded data, one set per coarse resolution and one-degree tiles for the
 * full one, both guarded by mutex_. Painting asks viewData for the parts in view and holds shared
 * pointers to them, so dropping a tile from the cache cannot pull data from under a paint in
 * progress.
 */
#include "platformgui/Coastline.h"

#include "platform/Datum.h"
#include "platform/MapProjection.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <map>
#include <netcdf.h>

namespace {

// The area read at the coarse resolutions: Japan with its outlying islands and the
// neighbouring coasts in view.
constexpr double WestLon = 120, EastLon = 155, SouthLat = 20, NorthLat = 50;
// The bins' relative coordinates run from 0 to this along each edge.
constexpr int MaxDelta = 65535;
// Full-resolution tiles kept: a few views' worth.
constexpr size_t KeptTiles = 48;

// Clears ok on failure but does not set it on success, so a caller sets it to true once, reads
// several values and tests it at the end.
int ReadScalar(int nc, const char* name, bool* ok)
{
    int var = 0, v = 0;
    if (nc_inq_varid(nc, name, &var) != NC_NOERR || nc_get_var_int(nc, var, &v) != NC_NOERR)
        *ok = false;
    return v;
}

// Declared without a body: the two specialisations below supply int and short, each with the
// netCDF call of its type.
template <typename T>
bool ReadRange(int nc, const char* name, size_t start, size_t count, std::vector<T>* out);

template <>
bool ReadRange<int>(int nc, const char* name, size_t start, size_t count, std::vector<int>* out)
{
    int var = 0;
    // The buffer gets its full size before netCDF writes into it. A count of 0 leaves it empty and
    // succeeds without looking up the variable.
    out->assign(count, 0);
    if (count == 0)
        return true;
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

// Closes the file on every way out of the loader, including the early returns. An id of -1 means
// there is nothing to close.
struct NcFile {
    int id = -1;
    ~NcFile()
    {
        if (id >= 0)
            nc_close(id);
    }
};

// One piece of shore inside a bin, in the bin's relative coordinates. Sides are numbered
// counter-clockwise from the south (0 south, 1 east, 2 north, 3 west); 4 means the piece is
// a closed ring inside the bin.
struct Piece {
    int level = 0, entry = 4, exit = 4;
    // dx and dy point into the loader's buffers for the current row and own nothing, so a Piece
    // must not be used after the next row has been read.
    const short* dx = nullptr;
    const short* dy = nullptr;
    size_t n = 0;
    // The coordinates are unsigned 16-bit values held in shorts; without the cast everything above
    // 32767 would come out negative (-1 stands for 65535).
    int x(size_t i) const { return uint16_t(dx[i]); }
    int y(size_t i) const { return uint16_t(dy[i]); }
};

// Where a point on a side lies along it, counted counter-clockwise from the side's first
// corner, so that walking the edge counter-clockwise meets larger values.
int SidePosition(int side, int x, int y)
{
    // Going counter-clockwise, x rises along the south side and y along the east, while both fall
    // on the other two. A point on the north side at x = 65535 is therefore at position 0, next to
    // the north-east corner, and one at x = 0 is at 65535.
    switch (side) {
    case 0: return x;
    case 1: return y;
    case 2: return MaxDelta - x;
    default: return MaxDelta - y;
    }
}

// The corners in the files' order: south-west, south-east, north-east, north-west. The side
// s ends at corner s + 1.
constexpr int CornerX[4] = {0, MaxDelta, MaxDelta, 0};
constexpr int CornerY[4] = {0, 0, MaxDelta, MaxDelta};

// A closed polygon still in the bin's relative coordinates; the last point is not repeated.
struct RawArea {
    std::vector<std::pair<int, int>> points;
    int level = 1;
};

// Joins the pieces that cross the bin's edges into closed areas of the land side: from each
// piece's exit, the edge is followed counter-clockwise to the next entry, past corners, until
// the first piece is met again. The area takes the odd level at or below the lowest level it
// touches (pieces and corners), as the files' pieces keep the higher level on their left.
void JoinCrossingPieces(const std::vector<Piece>& pieces, const int nodeLevel[4], std::vector<RawArea>* out)
{
    // Rings that close inside the bin have neither entry nor exit side and are left to the caller.
    std::vector<size_t> crossing;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].entry < 4 && pieces[i].exit < 4)
            crossing.push_back(i);
    // A piece goes into one area at most; a loop started from a piece already taken would produce
    // the same area again.
    std::vector<bool> used(pieces.size(), false);
    for (size_t first : crossing) {
        if (used[first])
            continue;
        used[first] = true;
        RawArea area;
        // Lowest level met so far along this area's outline; pieces and corners both pull it down.
        int low = pieces[first].level;
        auto append = [&](const Piece& pc) {
            for (size_t j = 0; j < pc.n; ++j)
                area.points.emplace_back(pc.x(j), pc.y(j));
        };
        append(pieces[first]);
        const Piece* cur = &pieces[first];
        int side = cur->exit;
        // The search goes on from where the piece leaves the bin, and pos only grows along a side.
        int pos = SidePosition(side, cur->x(cur->n - 1), cur->y(cur->n - 1));
        bool closed = false;
        // Each step takes a piece or turns a corner: damaged data cannot loop for ever.
        for (size_t guard = 0; guard < 4 * (crossing.size() + 2) && !closed; ++guard) {
            size_t best = pieces.size();
            // One above the highest position, so that an entry exactly at the end of a side can
            // still be chosen.
            int bestPos = MaxDelta + 1;
            for (size_t j : crossing) {
                const Piece& pc = pieces[j];
                // The first piece stays a candidate although it is marked used, because meeting it
                // again is what closes the area.
                if (pc.entry != side || (used[j] && j != first))
                    continue;
                const int p = SidePosition(side, pc.x(0), pc.y(0));
                // Takes the nearest entry at or ahead of the current position. Equality counts, so
                // a piece that enters exactly where the last one left is not missed.
                if (p >= pos && p < bestPos) {
                    best = j;
                    bestPos = p;
                }
            }
            // No entry lies ahead on this side, so the outline turns the corner and starts the
            // next side at 0. A lone piece that enters from the west and leaves in the south thus
            // collects the south-east, north-east and north-west corners before it finds its own
            // entry on the west side.
            if (best == pieces.size()) {
                const int corner = (side + 1) % 4;
                area.points.emplace_back(CornerX[corner], CornerY[corner]);
                low = std::min(low, nodeLevel[corner]);
                // Side s starts at corner s, so the corner's index is also that of the next side.
                side = corner;
                pos = 0;
                continue;
            }
            if (best == first) {
                closed = true;
                break;
            }
            used[best] = true;
            cur = &pieces[best];
            append(*cur);
            low = std::min(low, cur->level);
            side = cur->exit;
            pos = SidePosition(side, cur->x(cur->n - 1), cur->y(cur->n - 1));
        }
        // An outline that ran out of steps or has too few points is dropped; its pieces stay
        // marked as used and are not tried again.
        if (!closed || area.points.size() < 3)
            continue;
        // Rounds an even level down to the land level below it: 2 becomes 1, 3 stays 3 and 4
        // becomes 3. Levels 0 and 1 both give 1.
        area.level = low <= 1 ? 1 : 2 * ((low - 1) / 2) + 1;
        out->push_back(std::move(area));
    }
}

// Converts a bin's relative coordinates to Tokyo-datum Web Mercator metres.
struct BinFrame {
    // South-west corner in WGS84 degrees, and degrees per relative step. x may run past 65535,
    // which the loader uses for rectangles several bins wide.
    double lonSw = 0, latSw = 0, unit = 0;
    QPointF operator()(double x, double y) const
    {
        MapPoint t;
        // The datum shift works on degrees, so it has to come before the projection.
        Wgs84ToTokyo(lonSw + x * unit, latSw + y * unit, &t.lon, &t.lat);
        return MapMercator::Forward(t);
    }
};

QRectF BoundsOf(const std::vector<QPointF>& pts)
{
    // Needs at least one point. The callers ensure it: lines and rings have two or more, joined
    // areas three or more and rectangles four.
    double x0 = pts.front().x(), x1 = x0, y0 = pts.front().y(), y1 = y0;
    for (const QPointF& m : pts) {
        x0 = std::min(x0, m.x());
        x1 = std::max(x1, m.x());
        y0 = std::min(y0, m.y());
        y1 = std::max(y1, m.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void AddArea(CoastData* data, std::vector<QPointF> pts, int level)
{
    CoastArea a;
    // The bounds must be taken before the points are moved out of pts.
    a.bounds = BoundsOf(pts);
    a.mercator = std::move(pts);
    a.level = level;
    data->areas.push_back(std::move(a));
}

} // namespace

size_t CoastData::pointCount() const
{
    // Counts the points of the shore lines; those of the filled areas are not included.
    size_t n = 0;
    for (const CoastLine& l : lines)
        n += l.mercator.size();
    return n;
}

QString DefaultGshhgFolder() { return QStringLiteral("/usr/share/gmt-gshhg"); }

static QString CoastFile(const QString& folder, char resolution)
{
    return QDir(folder).filePath(QStringLiteral("binned_GSHHS_%1.nc").arg(QLatin1Char(resolution)));
}

CoastData LoadGshhgCoast(const QString& folder, char resolution)
{
    // Coarse resolutions are loaded once for this whole fixed region rather than per view.
    return LoadGshhgCoast(folder, resolution, WestLon, SouthLat, EastLon, NorthLat);
}

CoastData LoadGshhgCoast(const QString& folder, char resolution, double west, double south, double east, double north)
{
    CoastData data;
    // Set before the first check, so that even an empty result tells which resolution was asked
    // for.
    data.resolution = resolution;
    const QString path = CoastFile(folder, resolution);
    if (folder.isEmpty() || !QFile::exists(path))
        return data;
    NcFile nc;
    if (nc_open(QFile::encodeName(path).constData(), NC_NOWRITE, &nc.id) != NC_NOERR) {
        // After a failed open there is no file to close, so the id is put back to the value the
        // destructor skips.
        nc.id = -1;
        return data;
    }
    bool ok = true;
    const int binMinutes = ReadScalar(nc.id, "Bin_size_in_minutes", &ok);
    const int binsX = ReadScalar(nc.id, "N_bins_in_360_longitude_range", &ok);
    const int binsY = ReadScalar(nc.id, "N_bins_in_180_degree_latitude_range", &ok);
    // Zero or negative sizes would break the divisions and the index arithmetic below.
    if (!ok || binMinutes <= 0 || binsX <= 0 || binsY <= 0)
        return data;
    const double binDeg = binMinutes / 60.0;
    const double unit = binDeg / double(MaxDelta);   // the relative coordinates' step
    // The small offsets keep a limit that lies on a bin edge from slipping into the next bin
    // through rounding. With bins of 300 minutes, 120 to 155 degrees gives columns 24 to 30, and
    // latitudes 50 down to 20 give rows 8 to 13. The clamps cut off whatever lies outside the
    // file's grid; nothing wraps around.
    const int col0 = std::max(0, int(std::floor(west / binDeg + 1e-9)));
    const int col1 = std::min(binsX - 1, int(std::ceil(east / binDeg - 1e-9)) - 1);
    // Rows count from the north pole down.
    const int row0 = std::max(0, int(std::floor((90 - north) / binDeg + 1e-9)));
    const int row1 = std::min(binsY - 1, int(std::ceil((90 - south) / binDeg - 1e-9)) - 1);
    if (col1 < col0 || row1 < row0)
        return data;

    // Declared outside the loop so that the rows reuse the same memory.
    std::vector<int> firstSeg, segInfo, firstPoint;
    std::vector<short> segCount, nodeInfo, dx, dy;
    std::vector<Piece> pieces;
    std::vector<RawArea> joined;
    for (int row = row0; row <= row1; ++row) {
        // The bins of one row lie next to each other, and so do their segments and points.
        const size_t bin0 = size_t(row) * binsX + col0;
        const size_t nBins = size_t(col1 - col0 + 1);
        if (!ReadRange(nc.id, "Id_of_first_segment_in_a_bin", bin0, nBins, &firstSeg)
            || !ReadRange(nc.id, "N_segments_in_a_bin", bin0, nBins, &segCount)
            || !ReadRange(nc.id, "Embedded_node_levels_in_a_bin", bin0, nBins, &nodeInfo))
            return data;
        // Start value for "no segment yet": the first minimum replaces it. If the row has no
        // segments, segEnd stays below it and nothing more is read.
        size_t seg0 = size_t(-1), segEnd = 0;
        for (size_t b = 0; b < nBins; ++b) {
            // The first-segment id of an empty bin is ignored, so it cannot widen the range to be
            // read.
            if (uint16_t(segCount[b]) == 0)
                continue;
            seg0 = std::min(seg0, size_t(firstSeg[b]));
            segEnd = std::max(segEnd, size_t(firstSeg[b]) + size_t(uint16_t(segCount[b])));
        }
        size_t pt0 = size_t(-1), ptEnd = 0;
        if (segEnd > seg0) {
            if (!ReadRange(nc.id, "Embedded_npts_levels_exit_entry_for_a_segment", seg0, segEnd - seg0, &segInfo)
                || !ReadRange(nc.id, "Id_of_first_point_in_a_segment", seg0, segEnd - seg0, &firstPoint))
                return data;
            for (size_t s = 0; s < segInfo.size(); ++s) {
                // A segment's word packs the point count from bit 9 up, then three bits each for
                // level, entry and exit. The value 5208 is 10 * 512 + 1 * 64 + 3 * 8 + 0: ten
                // points of level 1 that enter from the west and leave in the south.
                const size_t n = size_t(uint32_t(segInfo[s]) >> 9);
                pt0 = std::min(pt0, size_t(firstPoint[s]));
                ptEnd = std::max(ptEnd, size_t(firstPoint[s]) + n);
            }
            if (ptEnd > pt0
                && (!ReadRange(nc.id, "Relative_longitude_from_SW_corner_of_bin", pt0, ptEnd - pt0, &dx)
                    || !ReadRange(nc.id, "Relative_latitude_from_SW_corner_of_bin", pt0, ptEnd - pt0, &dy)))
                return data;
        }
        // Row 0 touches the north pole, so a row's southern edge is one bin further down: row 8
        // with 5-degree bins starts at 45 degrees north.
        const double latSw = 90 - (row + 1) * binDeg;
        // Bins wholly of one land level are joined along the row into one rectangle.
        int runStart = -1, runLevel = 0;
        // Emits the open rectangle up to, but not including, endCol, and does nothing when none is
        // open. Three bins in a run make a width of 3 * 65535 relative units.
        auto closeRun = [&](int endCol) {
            if (runStart < 0)
                return;
            const BinFrame f{runStart * binDeg, latSw, unit};
            const double w = double(endCol - runStart) * MaxDelta;
            AddArea(&data, {f(0, 0), f(w, 0), f(w, MaxDelta), f(0, MaxDelta)}, runLevel);
            runStart = -1;
        };
        for (size_t b = 0; b < nBins; ++b) {
            const int col = col0 + int(b);
            const BinFrame frame{col * binDeg, latSw, unit};
            const uint16_t info = uint16_t(nodeInfo[b]);
            // Four corner levels of three bits each, south-west in the highest bits and north-west
            // in the lowest, the order JoinCrossingPieces expects. Level 1 at each corner is 512 +
            // 64 + 8 + 1 = 585.
            const int nodeLevel[4] = {(info >> 9) & 7, (info >> 6) & 7, (info >> 3) & 7, info & 7};
            pieces.clear();
            for (int k = 0; k < uint16_t(segCount[b]); ++k) {
                // Segment ids count through the whole file while segInfo starts at the row's first
                // one, hence the subtraction; point ids are shifted by pt0 in the same way.
                const size_t s = size_t(firstSeg[b]) + size_t(k) - seg0;
                const uint32_t si = uint32_t(segInfo[s]);
                Piece pc;
                pc.n = si >> 9;
                pc.level = int((si >> 6) & 7);
                pc.entry = int((si >> 3) & 7);
                pc.exit = int(si & 7);
                // Dropping such segments here guarantees the later code a first and a last point
                // in each piece.
                if (pc.n < 2 || pc.level < 1)
                    continue;
                const size_t p0 = size_t(firstPoint[s]) - pt0;
                pc.dx = dx.data() + p0;
                pc.dy = dy.data() + p0;
                pieces.push_back(pc);
                CoastLine line;
                // Level 1 is the sea shore. Everything above is drawn in the lake colour,
                // including the shores of islands in lakes.
                line.lake = pc.level >= 2;
                line.mercator.reserve(pc.n);
                for (size_t j = 0; j < pc.n; ++j)
                    line.mercator.push_back(frame(pc.x(j), pc.y(j)));
                line.bounds = BoundsOf(line.mercator);
                data.lines.push_back(std::move(line));
            }
            const bool crossed = std::any_of(pieces.begin(), pieces.end(), [](const Piece& pc) { return pc.entry < 4; });
            // Without a shore across its edges the bin has one level along its whole border, so a
            // single corner is enough to tell it.
            const int uniform = nodeLevel[0];
            const bool wholeLand = !crossed && uniform % 2 == 1;
            // The old run is closed before a new one can open, so a change of land level ends one
            // rectangle and starts another at the same column. Levels 1, 1, 2, 1 in columns 24 to
            // 27 give one rectangle over 24 and 25 and another that starts at 27.
            if (!wholeLand || uniform != runLevel)
                closeRun(col);
            if (wholeLand && runStart < 0) {
                runStart = col;
                runLevel = uniform;
            }
            joined.clear();
            if (crossed)
                JoinCrossingPieces(pieces, nodeLevel, &joined);
            // Rings inside the bin are areas by themselves and keep their own level. An even one,
            // such as a lake, is later painted in the background colour over the surrounding land.
            for (const Piece& pc : pieces) {
                if (pc.entry < 4)
                    continue;
                RawArea ring;
                ring.level = pc.level;
                for (size_t j = 0; j < pc.n; ++j)
                    ring.points.emplace_back(pc.x(j), pc.y(j));
                joined.push_back(std::move(ring));
            }
            for (const RawArea& a : joined) {
                std::vector<QPointF> pts;
                pts.reserve(a.points.size());
                for (const auto& [x, y] : a.points)
                    pts.push_back(frame(x, y));
                AddArea(&data, std::move(pts), a.level);
            }
        }
        // A run that reaches the last column has no following bin to end it.
        closeRun(col1 + 1);
    }
    // Puts lower levels first, so that enclosing areas come before what lies inside them; areas of
    // the same level keep their reading order.
    std::stable_sort(data.areas.begin(), data.areas.end(),
                     [](const CoastArea& a, const CoastArea& b) { return a.level < b.level; });
    // Reached when every row has been read. A read error returns earlier, without this mark, and
    // may leave the rows converted so far, unsorted.
    data.loaded = true;
    return data;
}

std::vector<MapPoint> CoastVertices(const CoastData& data)
{
    std::vector<MapPoint> out;
    out.reserve(data.pointCount());
    // Only the projection is undone here; the datum shift applied while loading stays in the
    // coordinates.
    for (const CoastLine& l : data.lines)
        for (const QPointF& m : l.mercator)
            out.push_back(MapMercator::Inverse(m));
    return out;
}

GshhgCoastline::GshhgCoastline(QString folder) : folder_(std::move(folder)) {}

// Index 0 and below use 'l', 1 and 2 use 'i', 3 to 6 use 'h', and larger ones 'f'.
char GshhgCoastline::ResolutionFor(int scaleIndex)
{
    if (scaleIndex <= 0)
        return 'l';
    if (scaleIndex <= 2)
        return 'i';
    return scaleIndex <= 6 ? 'h' : 'f';
}

bool GshhgCoastline::haveFile(char resolution) const
{
    return !folder_.isEmpty() && QFile::exists(CoastFile(folder_, resolution));
}

char GshhgCoastline::resolutionDrawn(int scaleIndex) const
{
    const char r = ResolutionFor(scaleIndex);
    // Only 'f' has a substitute. The other letters are returned without looking for their file,
    // and 'h' is not checked either when it stands in for 'f'.
    return r == 'f' && !haveFile('f') ? 'h' : r;
}

const CoastData& GshhgCoastline::data(char resolution) const
{
    // The lock is held while loading, so a second thread waits for the result instead of reading
    // the file again. An unsuccessful load fills the slot too and is not repeated. Filled slots
    // are not replaced here, so the returned reference stays good after the lock is released.
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<const CoastData>& slot = regions_[resolution];
    if (!slot)
        slot = std::make_shared<CoastData>(LoadGshhgCoast(folder_, resolution));
    return *slot;
}

std::vector<std::shared_ptr<const CoastData>> GshhgCoastline::viewData(const MapProjection& proj) const
{
    const char res = resolutionDrawn(proj.scaleIndex());
    if (res != 'f') {
        // Fills the slot under its own lock. It has to finish before the lock below is taken,
        // because mutex_ is not recursive.
        data(res);
        std::lock_guard<std::mutex> lock(mutex_);
        return {regions_[res]};
    }
    // The view's corners in WGS84 degrees; the datum shift is a few hundred metres, so a
    // hundredth of a degree around covers it.
    const QRectF b = proj.mercatorBounds();
    const MapPoint a = MapMercator::Inverse(b.topLeft()), c = MapMercator::Inverse(b.bottomRight());
    // Tiles are named by the whole degrees of their south-west corner. A view from 139.5 to 140.2
    // east needs floor(139.49) = 139 to floor(140.21) = 140, so two columns.
    const int w = int(std::floor(std::min(a.lon, c.lon) - 0.01)), e = int(std::floor(std::max(a.lon, c.lon) + 0.01));
    const int s = int(std::floor(std::min(a.lat, c.lat) - 0.01)), n = int(std::floor(std::max(a.lat, c.lat) + 0.01));
    std::vector<std::shared_ptr<const CoastData>> out;
    // A view needing more tiles than the cache keeps gets none, so no coast is drawn: 7 by 7
    // degrees would be 49 tiles against 48.
    if ((e - w + 1) * (n - s + 1) > int(KeptTiles))
        return out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int lat = s; lat <= n; ++lat) {
        for (int lon = w; lon <= e; ++lon) {
            auto& slot = tiles_[{lon, lat}];
            if (!slot.first)
                slot.first = std::make_shared<CoastData>(LoadGshhgCoast(folder_, 'f', lon, lat, lon + 1, lat + 1));
            // The counter rises with each use, so the smallest number marks the tile that has gone
            // unused longest.
            slot.second = ++tileUse_;
            out.push_back(slot.first);
        }
    }
    // The tiles of this view have just received the highest numbers and there are at most
    // KeptTiles of them, so the ones dropped come from earlier views.
    while (tiles_.size() > KeptTiles) {
        auto oldest = std::min_element(tiles_.begin(), tiles_.end(),
                                       [](const auto& x, const auto& y) { return x.second.second < y.second.second; });
        tiles_.erase(oldest);
    }
    return out;
}

std::shared_ptr<GshhgCoastline> SharedGshhgCoastline(const QString& folder)
{
    static std::mutex m;
    // Kept for the program's life: a few megabytes at most, and a window opened again loads
    // nothing.
    static std::map<QString, std::shared_ptr<GshhgCoastline>> shared;
    // Guards the map alone; loading happens later, under the lock of the object itself. Callers
    // with the same folder get the same object and so share its data.
    std::lock_guard<std::mutex> lock(m);
    std::shared_ptr<GshhgCoastline>& c = shared[folder];
    if (!c)
        c = std::make_shared<GshhgCoastline>(folder);
    return c;
}

namespace {

// The window points of a Mercator line, dropping vertices closer than `minStep` to the last
// kept one (they add nothing at this scale).
void ToWindow(const std::vector<QPointF>& merc, const MapProjection& proj, double minStep, QPolygonF* out)
{
    out->clear();
    // The line must have at least one point.
    QPointF last = merc.front();
    out->append(proj.mercatorToWindow(last));
    const size_t n = merc.size();
    for (size_t i = 1; i < n; ++i) {
        const QPointF& m = merc[i];
        // The distance is measured from the last kept vertex, not the previous one, so small steps
        // add up: with minStep 10 and points at 0, 4, 8, 12 and 30 the points 0, 12 and 30 remain.
        // The final vertex is always kept, so a line still ends exactly where its continuation in
        // the next bin begins.
        if (i + 1 < n && std::abs(m.x() - last.x()) < minStep && std::abs(m.y() - last.y()) < minStep)
            continue;
        last = m;
        out->append(proj.mercatorToWindow(m));
    }
}

} // namespace

void GshhgCoastline::paint(QPainter& p, const MapProjection& proj, const MapColors& colors) const
{
    const std::vector<std::shared_ptr<const CoastData>> parts = viewData(proj);
    const QRectF view = proj.mercatorBounds();
    // Half a pixel in Mercator units: dropping vertices closer than that does not visibly change
    // the outline.
    const double minStep = proj.mercatorPerPixel() * 0.5;
    QPolygonF poly;
    p.save();
    // Areas first, without antialiasing: neighbouring bins share their edges exactly, and
    // antialiased edges would leave hairlines of sea between them. The shore lines drawn
    // after smooth the outline.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    // The level loop is outside the loop over parts, so that a lake in one tile cannot be covered
    // by land drawn later from another. Odd levels are land; even ones are water, which puts the
    // background back.
    for (int level = 1; level <= 4; ++level) {
        p.setBrush(level % 2 == 1 ? colors.land : colors.background);
        for (const auto& d : parts) {
            for (const CoastArea& a : d->areas) {
                if (a.level != level || !a.bounds.intersects(view))
                    continue;
                ToWindow(a.mercator, proj, minStep, &poly);
                p.drawPolygon(poly);
            }
        }
    }
    // Drawn between the areas and the shore lines, so the grid shows on land yet does not cut
    // through the coast.
    PaintGraticule(p, proj, colors.graticule);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    // Sea shores first and lake shores second, which needs just one pen per pass.
    for (int pass = 0; pass < 2; ++pass) {
        const bool lake = pass == 1;
        p.setPen(QPen(lake ? colors.lake : colors.coast, 1));
        for (const auto& d : parts) {
            for (const CoastLine& l : d->lines) {
                if (l.lake != lake || !l.bounds.intersects(view))
                    continue;
                ToWindow(l.mercator, proj, minStep, &poly);
                p.drawPolyline(poly);
            }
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
    // Mercator grows without limit towards the poles, so the lines end at 85 degrees.
    const double south = std::max(-85.0, std::min(sw.lat, ne.lat)), north = std::min(85.0, std::max(sw.lat, ne.lat));
    const double span = std::max(east - west, north - south);
    static const double steps[] = {1.0 / 3600, 5.0 / 3600, 10.0 / 3600, 30.0 / 3600, 1.0 / 60, 5.0 / 60,
                                   10.0 / 60,  30.0 / 60,  1,           2,           5,        10};
    double step = 10;
    for (double s : steps) {
        // Takes the finest step that divides the longer side of the view into at most 12 parts. A
        // span of 3 degrees gives 18 parts at 10 minutes, which is too many, and 6 at 30 minutes,
        // which is chosen. If none fits, the step stays at 10 degrees.
        if (span / s <= 12) {
            step = s;
            break;
        }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colour, 1, Qt::DotLine));
    // Starts at a multiple of the step at or before the view's edge, so the grid lines stay on
    // round degrees when the map is moved.
    for (double lon = std::floor(west / step) * step; lon <= east; lon += step)
        p.drawLine(proj.toWindow({lon, south}), proj.toWindow({lon, north}));
    for (double lat = std::floor(south / step) * step; lat <= north; lat += step)
        p.drawLine(proj.toWindow({west, lat}), proj.toWindow({east, lat}));
    p.restore();
}
