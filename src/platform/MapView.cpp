#include "platform/MapView.h"

#include "platform/Coastline.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double EarthRadius = 6378137.0;
constexpr double MaxLat = 85.05112878;

double Clamp(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

// Distance in pixels from p to the segment a-b.
double SegmentDistance(QPointF p, QPointF a, QPointF b)
{
    const double vx = b.x() - a.x(), vy = b.y() - a.y();
    const double wx = p.x() - a.x(), wy = p.y() - a.y();
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0;
    t = Clamp(t, 0, 1);
    const double dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

Qt::PenStyle PenStyleOf(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

QPen FigurePen(const MapFigure& f)
{
    QPen pen(f.penColor(), std::max(1, f.penWidth()), PenStyleOf(f.penStyle()));
    // Round ends and joins cost several times as much to stroke and look the same at these widths.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

// Pixels of a radius in ground metres at a latitude.
double RadiusPixels(const MapProjection& proj, double metres, double lat)
{
    const double c = std::cos(Clamp(lat, -MaxLat, MaxLat) * Pi / 180);
    return metres / c / proj.mercatorPerPixel();
}

QRectF TextBox(const MapFigure& f, QPointF at)
{
    const QFontMetricsF fm(f.font());
    const QRectF r = fm.boundingRect(f.detail().isEmpty() ? QStringLiteral(" ") : f.detail());
    return QRectF(at.x() - r.width() / 2 - 2, at.y() - fm.height() / 2 - 1, r.width() + 4, fm.height() + 2);
}

} // namespace

// --- Scales and projection ---------------------------------------------------------------------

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

MapProjection::MapProjection(MapPoint centre, int scaleIndex, int dir, QSize size)
    : centre_(centre), centreM_(MapMercator::Forward(centre)), scale_(std::clamp(scaleIndex, 0, MapScales::Count - 1)),
      dir_(((dir % 8) + 8) % 8), size_(size)
{
    mercPerPx_ = MapScales::MetresPerPixel(scale_) / std::cos(Clamp(centre.lat, -MaxLat, MaxLat) * Pi / 180);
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

// --- Figures -----------------------------------------------------------------------------------

struct MapFigure::Cache {
    quint64 revision = 0;
    std::vector<QPointF> mercator;
    QRectF bounds;
    // Per scale index: the vertices kept, side by side so a repaint reads them in one sweep
    // (empty until first drawn at that scale).
    std::array<std::vector<QPointF>, MapScales::Count> simplified;
    std::array<bool, MapScales::Count> built{};
    // Marks: what they drew in the last view (window-sized, transparent where none lies) and
    // the part of it they cover; kept until the view or the figure changes.
    struct View {
        MapPoint centre;
        int scale = -1, dir = 0;
        QSize size;
        bool operator==(const View& o) const
        {
            return centre.lon == o.centre.lon && centre.lat == o.centre.lat && scale == o.scale && dir == o.dir
                && size == o.size;
        }
    };
    View marksView;
    QImage marksImage;
    QRect marksRect;
};

MapFigure::MapFigure(MapFigureType type) : type_(type) { font_.setPointSize(9); }

const MapFigure::Cache& MapFigure::cache() const
{
    if (!cache_ || cache_->revision != revision_) {
        auto c = std::make_shared<Cache>();
        c->revision = revision_;
        c->mercator.reserve(points_.size());
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            const QPointF m = MapMercator::Forward(points_[i]);
            c->mercator.push_back(m);
            if (i == 0) {
                x0 = x1 = m.x();
                y0 = y1 = m.y();
            } else {
                x0 = std::min(x0, m.x());
                x1 = std::max(x1, m.x());
                y0 = std::min(y0, m.y());
                y1 = std::max(y1, m.y());
            }
        }
        c->bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        cache_ = std::move(c);
    }
    return *cache_;
}

void MapFigure::touch()
{
    ++revision_;
    if (layer_)
        layer_->figureChanged();
}

void MapFigure::addPoint(double lon, double lat)
{
    points_.push_back({lon, lat});
    touch();
}

MapPoint MapFigure::point(int index) const
{
    if (index < 0 || index >= int(points_.size()))
        return {};
    return points_[size_t(index)];
}

void MapFigure::setPoint(int index, double lon, double lat)
{
    if (index < 0 || index >= int(points_.size()))
        return;
    points_[size_t(index)] = {lon, lat};
    touch();
}

void MapFigure::clearPoints()
{
    points_.clear();
    markColours_.clear();
    touch();
}

void MapFigure::addMark(double lon, double lat, QColor colour)
{
    points_.push_back({lon, lat});
    markColours_.push_back(colour.rgba());
    touch();
}

void MapFigure::addMarkRgb(double lon, double lat, QRgb rgba)
{
    points_.push_back({lon, lat});
    markColours_.push_back(rgba);
    touch();
}

void MapFigure::reserveMarks(size_t count)
{
    points_.reserve(count);
    markColours_.reserve(count);
}

QColor MapFigure::markColor(int index) const
{
    if (index < 0 || index >= int(markColours_.size()))
        return QColor();
    return QColor::fromRgba(markColours_[size_t(index)]);
}

void MapFigure::setPosition(double lon, double lat)
{
    if (points_.empty())
        points_.push_back({lon, lat});
    else
        points_[0] = {lon, lat};
    touch();
}

void MapFigure::setTag(const QString& tag) { tag_ = tag; }   // not drawn
void MapFigure::setPenColor(QColor c)
{
    penColor_ = c;
    touch();
}
void MapFigure::setPenWidth(int w)
{
    penWidth_ = std::max(0, w);
    touch();
}
void MapFigure::setPenStyle(int s)
{
    penStyle_ = s;
    touch();
}
void MapFigure::setBrushColor(QColor c)
{
    brushColor_ = c;
    touch();
}
void MapFigure::setBrushHatch(int h)
{
    brushHatch_ = h;
    touch();
}
void MapFigure::setRadius(double metres)
{
    radius_ = std::max(0.0, metres);
    touch();
}
void MapFigure::setDetail(const QString& text)
{
    detail_ = text;
    touch();
}
void MapFigure::setFont(const QFont& f)
{
    font_ = f;
    touch();
}
void MapFigure::setFontSize(int points)
{
    if (points > 0)
        font_.setPointSize(points);
    touch();
}
void MapFigure::setFrameVisible(bool v)
{
    frameVisible_ = v;
    touch();
}
void MapFigure::setMouseHitCheckWidth(int px) { hitWidth_ = std::max(0, px); }
void MapFigure::setArrowAngle(int degrees)
{
    arrowAngle_ = degrees;
    touch();
}

// --- Figure layers -----------------------------------------------------------------------------

MapFigureLayer::MapFigureLayer(QObject* parent) : QObject(parent) {}

MapFigureLayer::~MapFigureLayer()
{
    for (auto& f : figures_)
        if (f->layer_ == this)
            f->layer_ = nullptr;
}

void MapFigureLayer::clearFigure()
{
    for (auto& f : figures_)
        if (f->layer_ == this)
            f->layer_ = nullptr;
    figures_.clear();
    bump();
}

void MapFigureLayer::addFigure(std::shared_ptr<MapFigure> figure)
{
    if (!figure || std::find(figures_.begin(), figures_.end(), figure) != figures_.end())
        return;
    figure->layer_ = this;
    figures_.push_back(std::move(figure));
    bump();
}

std::shared_ptr<MapFigure> MapFigureLayer::figList(int index) const
{
    if (index < 0 || index >= int(figures_.size()))
        return nullptr;
    return figures_[size_t(index)];
}

void MapFigureLayer::moveFigureTop(int index)
{
    if (index < 0 || index >= int(figures_.size()))
        return;
    auto f = figures_[size_t(index)];
    figures_.erase(figures_.begin() + index);
    figures_.push_back(std::move(f));
    bump();
}

int MapFigureLayer::hitTest(const MapProjection& proj, QPointF at, int defaultHitWidth) const
{
    for (int i = int(figures_.size()) - 1; i >= 0; --i) {
        const MapFigure& f = *figures_[size_t(i)];
        if (f.pointCount() == 0)
            continue;
        const int width = f.mouseHitCheckWidth() > 0 ? f.mouseHitCheckWidth() : defaultHitWidth;
        switch (f.type()) {
        case MapFigureType::Polyline:
        case MapFigureType::Arrow: {
            const auto& c = f.cache();
            const double slack = width * proj.mercatorPerPixel();
            const QPointF m = proj.windowToMercator(at);
            if (m.x() < c.bounds.left() - slack || m.x() > c.bounds.right() + slack
                || m.y() < c.bounds.top() - slack || m.y() > c.bounds.bottom() + slack)
                break;
            QPointF prev = proj.mercatorToWindow(c.mercator.front());
            if (c.mercator.size() == 1 && SegmentDistance(at, prev, prev) <= width)
                return i;
            for (size_t k = 1; k < c.mercator.size(); ++k) {
                const QPointF cur = proj.mercatorToWindow(c.mercator[k]);
                if (SegmentDistance(at, prev, cur) <= width)
                    return i;
                prev = cur;
            }
            break;
        }
        case MapFigureType::Circle: {
            const QPointF centre = proj.toWindow(f.position());
            const double r = RadiusPixels(proj, f.radius(), f.position().lat);
            if (std::hypot(at.x() - centre.x(), at.y() - centre.y()) <= r + width)
                return i;
            break;
        }
        case MapFigureType::Text:
            if (TextBox(f, proj.toWindow(f.position())).contains(at))
                return i;
            break;
        case MapFigureType::Marks:
            break;
        }
    }
    return -1;
}

namespace {

// True when the painter enlarges or turns what it draws (a printer page): figures are then drawn
// as themselves, not from window-pixel shortcuts.
bool ScalingPainter(const QPainter& p)
{
    const QTransform t = p.worldTransform();
    return std::abs(t.m11()) > 1.5 || std::abs(t.m22()) > 1.5 || std::abs(t.m12()) > 0.01;
}

// Drops the kept vertices that lie within `tol` of the straight line between the kept vertices
// around them (the ends always stay), so a wiggle smaller than the tolerance costs no segments.
// Done in stretches of a few hundred vertices, whose ends stay too, so that a long winding
// route costs a bounded amount per vertex.
void StraightenKept(const std::vector<QPointF>& pts, std::vector<uint32_t>& keep, double tol)
{
    if (keep.size() < 3)
        return;
    const double tol2 = tol * tol;
    std::vector<char> stays(keep.size(), 0);
    std::vector<std::pair<size_t, size_t>> spans;
    constexpr size_t Stretch = 256;
    for (size_t a = 0; a + 1 < keep.size(); a += Stretch) {
        const size_t b = std::min(a + Stretch, keep.size() - 1);
        stays[a] = stays[b] = 1;
        spans.push_back({a, b});
    }
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b <= a + 1)
            continue;
        const QPointF A = pts[keep[a]], B = pts[keep[b]];
        const double dx = B.x() - A.x(), dy = B.y() - A.y(), len2 = dx * dx + dy * dy;
        double worst = -1;
        size_t at = a;
        for (size_t j = a + 1; j < b; ++j) {
            const QPointF P = pts[keep[j]];
            const double px = P.x() - A.x(), py = P.y() - A.y();
            double d2;
            if (len2 > 0) {
                const double cross = px * dy - py * dx;
                d2 = cross * cross / len2;
            } else {
                d2 = px * px + py * py;
            }
            if (d2 > worst) {
                worst = d2;
                at = j;
            }
        }
        if (worst > tol2) {
            stays[at] = 1;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    size_t w = 0;
    for (size_t j = 0; j < keep.size(); ++j)
        if (stays[j])
            keep[w++] = keep[j];
    keep.resize(w);
}

void PaintPolyline(QPainter& p, const MapProjection& proj, const MapFigure& f, const QRectF& view)
{
    const auto& c = f.cache();
    if (c.mercator.empty() || !c.bounds.adjusted(-1, -1, 1, 1).intersects(view))
        return;
    // Vertices within a pixel of the last kept one are dropped, then those within half a pixel
    // of the line through their neighbours, once per scale.
    auto& cache = const_cast<MapFigure::Cache&>(c);
    const int k = proj.scaleIndex();
    if (!cache.built[size_t(k)]) {
        const double latMid = MapMercator::Inverse(c.bounds.center()).lat;
        const double tol = 1.0 * MapScales::MetresPerPixel(k) / std::cos(Clamp(latMid, -MaxLat, MaxLat) * Pi / 180);
        std::vector<uint32_t> keep;
        keep.push_back(0);
        QPointF last = c.mercator[0];
        const size_t n = c.mercator.size();
        for (size_t i = 1; i < n; ++i) {
            const QPointF& m = c.mercator[i];
            if (i + 1 < n && std::abs(m.x() - last.x()) < tol && std::abs(m.y() - last.y()) < tol)
                continue;
            keep.push_back(uint32_t(i));
            last = m;
        }
        StraightenKept(c.mercator, keep, tol / 2);
        std::vector<QPointF>& kept = cache.simplified[size_t(k)];
        kept.resize(keep.size());
        for (size_t i = 0; i < keep.size(); ++i)
            kept[i] = c.mercator[keep[i]];
        cache.built[size_t(k)] = true;
    }
    const std::vector<QPointF>& kept = c.simplified[size_t(k)];
    thread_local QPolygonF poly;
    poly.resize(qsizetype(kept.size()));
    QPointF* out = poly.data();
    for (size_t i = 0; i < kept.size(); ++i)
        out[i] = proj.mercatorToWindow(kept[i]);
    const QPen pen = FigurePen(f);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (poly.size() == 1) {
        p.drawPoint(poly[0]);
        return;
    }
    // On screen a solid route goes as separate segments: the raster engine draws those without
    // building a stroke outline, and the square ends cover the joints.
    if (pen.style() == Qt::SolidLine && p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster
        && !ScalingPainter(p)) {
        thread_local std::vector<QLineF> lines;
        lines.resize(size_t(poly.size() - 1));
        for (qsizetype i = 0; i + 1 < poly.size(); ++i)
            lines[size_t(i)] = QLineF(out[i], out[i + 1]);
        p.drawLines(lines.data(), int(lines.size()));
        return;
    }
    // Stroking cost grows faster than the length of one polyline (the stroke is filled as one
    // self-crossing path), so long ones go in short overlapping pieces.
    constexpr qsizetype Piece = 64;
    for (qsizetype i = 0; i + 1 < poly.size(); i += Piece)
        p.drawPolyline(poly.constData() + i, int(std::min(Piece + 1, poly.size() - i)));
}

void PaintArrowHead(QPainter& p, const MapProjection& proj, const MapFigure& f)
{
    if (f.pointCount() < 2)
        return;
    const QPointF tip = proj.toWindow(f.point(0));
    const QPointF tail = proj.toWindow(f.point(1));
    const double len = std::hypot(tip.x() - tail.x(), tip.y() - tail.y());
    if (len <= 0)
        return;
    const double ux = (tail.x() - tip.x()) / len, uy = (tail.y() - tip.y()) / len;
    const double head = std::min(len, 12.0);
    const double a = f.arrowAngle() * Pi / 180;
    auto side = [&](double s) {
        const double ca = std::cos(s * a), sa = std::sin(s * a);
        return QPointF(tip.x() + head * (ux * ca - uy * sa), tip.y() + head * (ux * sa + uy * ca));
    };
    QPolygonF tri;
    tri << tip << side(1) << side(-1);
    p.setPen(QPen(f.penColor(), 1));
    p.setBrush(f.brushColor());
    p.drawPolygon(tri);
}

void PaintCircle(QPainter& p, const MapProjection& proj, const MapFigure& f)
{
    const QPointF centre = proj.toWindow(f.position());
    const double r = RadiusPixels(proj, f.radius(), f.position().lat);
    p.setPen(FigurePen(f));
    switch (f.brushHatch()) {
    case 1: p.setBrush(QBrush(f.brushColor(), Qt::SolidPattern)); break;
    case 4: p.setBrush(QBrush(f.brushColor(), Qt::DiagCrossPattern)); break;
    default: p.setBrush(Qt::NoBrush); break;
    }
    p.drawEllipse(centre, r, r);
}

void PaintText(QPainter& p, const MapProjection& proj, const MapFigure& f)
{
    const QPointF at = proj.toWindow(f.position());
    const QRectF box = TextBox(f, at);
    p.setFont(f.font());
    if (f.frameVisible()) {
        p.setPen(QPen(f.penColor(), 1));
        p.setBrush(Qt::white);
        p.drawRect(box);
    }
    p.setPen(f.penColor());
    p.drawText(box, Qt::AlignCenter, f.detail());
}

// One mark drawn as the figure draws it, centred on `at`, in colour c.
void PaintOneMark(QPainter& p, const MapFigure& f, QPointF at, QColor c, double radiusPx)
{
    if (f.radius() > 0) {
        QPen pen = FigurePen(f);
        pen.setColor(c);
        p.setPen(pen);
        switch (f.brushHatch()) {
        case 1: p.setBrush(QBrush(c, Qt::SolidPattern)); break;
        case 4: p.setBrush(QBrush(c, Qt::DiagCrossPattern)); break;
        default: p.setBrush(Qt::NoBrush); break;
        }
        p.drawEllipse(at, radiusPx, radiusPx);
        return;
    }
    const QRectF box = TextBox(f, at);
    p.setFont(f.font());
    if (f.frameVisible()) {
        p.setPen(QPen(c, 1));
        p.setBrush(Qt::white);
        p.drawRect(box);
    }
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, f.detail());
}

// The marks of one figure: each window pixel keeps the last mark that falls on it, and the
// kept marks are drawn in their order from one small image per colour, so a long trip's marks
// cost a pass over the points and one blit per covered pixel, not one text layout per mark.
void PaintMarks(QPainter& p, const MapProjection& proj, const MapFigure& f, const QRectF& view)
{
    const auto& c = f.cache();
    const std::vector<QRgb>& colours = f.markColours();
    const size_t n = std::min(c.mercator.size(), colours.size());
    if (n == 0)
        return;
    const bool circles = f.radius() > 0;
    const double radiusPx = circles ? RadiusPixels(proj, f.radius(), proj.centre().lat) : 0;
    const QRectF box = circles ? QRectF(-radiusPx, -radiusPx, 2 * radiusPx, 2 * radiusPx).adjusted(-2, -2, 2, 2)
                               : TextBox(f, QPointF(0, 0));
    const double reach = std::max({-box.left(), box.right(), -box.top(), box.bottom()}) + 1;
    const QRectF slackView = view.adjusted(-reach * proj.mercatorPerPixel(), -reach * proj.mercatorPerPixel(),
                                           reach * proj.mercatorPerPixel(), reach * proj.mercatorPerPixel());
    if (!c.bounds.adjusted(-1, -1, 1, 1).intersects(slackView))
        return;
    // On a scaled painter (a printer page) each mark is drawn as itself, sharp. On screen the
    // marks come from what they drew in the same view before.
    const bool direct = ScalingPainter(p);
    auto& cache = const_cast<MapFigure::Cache&>(c);
    const MapFigure::Cache::View here{proj.centre(), proj.scaleIndex(), proj.dir(), proj.size()};
    if (!direct && cache.marksView == here && !cache.marksImage.isNull()) {
        if (!cache.marksRect.isEmpty())
            p.drawImage(cache.marksRect.topLeft(), cache.marksImage, cache.marksRect);
        return;
    }

    // The grid spans the window and the marks' reach around it (at most 256 pixels).
    const int margin = int(std::min(256.0, std::ceil(reach)));
    const int gw = proj.size().width() + 2 * margin;
    const int gh = proj.size().height() + 2 * margin;
    if (gw <= 0 || gh <= 0)
        return;
    std::vector<int32_t> last(size_t(gw) * size_t(gh), -1);
    // The projection is affine in Mercator metres: its three coefficients once, then plain
    // arithmetic per mark.
    const QPointF o = proj.mercatorToWindow(QPointF(0, 0));
    const QPointF ex = proj.mercatorToWindow(QPointF(1, 0)) - o, ey = proj.mercatorToWindow(QPointF(0, 1)) - o;
    const QPointF* m = c.mercator.data();
    for (size_t i = 0; i < n; ++i) {
        const double gx = std::floor(o.x() + ex.x() * m[i].x() + ey.x() * m[i].y()) + margin;
        const double gy = std::floor(o.y() + ex.y() * m[i].x() + ey.y() * m[i].y()) + margin;
        if (gx < 0 || gy < 0 || gx >= gw || gy >= gh)
            continue;
        last[size_t(gy) * size_t(gw) + size_t(gx)] = int32_t(i);
    }
    std::vector<int32_t> kept;
    for (int32_t v : last)
        if (v >= 0)
            kept.push_back(v);
    std::sort(kept.begin(), kept.end());

    p.save();
    if (direct) {
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int32_t i : kept) {
            const QPointF w = proj.mercatorToWindow(c.mercator[size_t(i)]);
            PaintOneMark(p, f, QPointF(std::floor(w.x()) + 0.5, std::floor(w.y()) + 0.5),
                         QColor::fromRgba(colours[size_t(i)]), radiusPx);
        }
        p.restore();
        return;
    }
    QImage drawn(proj.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter dp(&drawn);
    QRect covered;
    const QRect spriteRect = box.toAlignedRect();
    std::vector<std::pair<QRgb, QImage>> sprites;
    auto spriteOf = [&](QRgb rgb) -> const QImage& {
        for (const auto& s : sprites)
            if (s.first == rgb)
                return s.second;
        QImage img(spriteRect.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter sp(&img);
        sp.setRenderHint(QPainter::Antialiasing, true);
        sp.setRenderHint(QPainter::TextAntialiasing, true);
        sp.translate(-spriteRect.topLeft() + QPointF(0.5, 0.5));
        PaintOneMark(sp, f, QPointF(0, 0), QColor::fromRgba(rgb), radiusPx);
        sp.end();
        sprites.emplace_back(rgb, std::move(img));
        return sprites.back().second;
    };
    for (int32_t i : kept) {
        const QPointF w = proj.mercatorToWindow(c.mercator[size_t(i)]);
        const QImage& img = spriteOf(colours[size_t(i)]);
        const QPoint at(int(std::floor(w.x())) + spriteRect.left(), int(std::floor(w.y())) + spriteRect.top());
        dp.drawImage(at, img);
        covered |= QRect(at, img.size());
    }
    dp.end();
    cache.marksView = here;
    cache.marksImage = std::move(drawn);
    cache.marksRect = covered & cache.marksImage.rect();
    p.restore();
    if (!cache.marksRect.isEmpty())
        p.drawImage(cache.marksRect.topLeft(), cache.marksImage, cache.marksRect);
}

} // namespace

void MapFigureLayer::paint(QPainter& p, const MapProjection& proj) const
{
    const QRectF view = proj.mercatorBounds();
    const QRectF window(QPointF(0, 0), QSizeF(proj.size()));
    for (const auto& fp : figures_) {
        const MapFigure& f = *fp;
        if (f.pointCount() == 0)
            continue;
        switch (f.type()) {
        case MapFigureType::Polyline:
            PaintPolyline(p, proj, f, view);
            break;
        case MapFigureType::Arrow:
            PaintPolyline(p, proj, f, view);
            PaintArrowHead(p, proj, f);
            break;
        case MapFigureType::Circle:
            PaintCircle(p, proj, f);
            break;
        case MapFigureType::Text:
            if (window.adjusted(-200, -50, 200, 50).contains(proj.toWindow(f.position())))
                PaintText(p, proj, f);
            break;
        case MapFigureType::Marks:
            PaintMarks(p, proj, f, view);
            break;
        }
    }
}

// --- The view ----------------------------------------------------------------------------------

MapView::MapView(QWidget* parent) : QWidget(parent)
{
    base_ = SharedGshhgCoastline(DefaultGshhgFolder());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
}

MapView::~MapView() = default;

void MapView::invalidateBase()
{
    baseStale_ = true;
    update();
}

void MapView::setMapDir(const QString& folder)
{
    mapDir_ = folder;
    base_ = SharedGshhgCoastline(folder.isEmpty() ? DefaultGshhgFolder() : folder);
    invalidateBase();
}

void MapView::setMapScale(int index)
{
    const int k = std::clamp(index, 0, MapScales::Count - 1);
    if (k != scale_) {
        scale_ = k;
        invalidateBase();
        emit changeScaleComplete();
    }
}

void MapView::setCenterX(double lon)
{
    if (lon != centre_.lon && std::isfinite(lon)) {
        centre_.lon = lon;
        invalidateBase();
    }
}

void MapView::setCenterY(double lat)
{
    if (lat != centre_.lat && std::isfinite(lat)) {
        centre_.lat = Clamp(lat, -MaxLat, MaxLat);
        invalidateBase();
    }
}

void MapView::setDir(int d)
{
    const int v = ((d % 8) + 8) % 8;
    if (v != dir_) {
        dir_ = v;
        invalidateBase();
    }
}

void MapView::jumpMap(double lon, double lat, int scale, int dir)
{
    setCenterX(lon);
    setCenterY(lat);
    setMapScale(scale);
    setDir(dir);
}

MapProjection MapView::projection() const { return MapProjection(centre_, scale_, dir_, size()); }

MapView::ViewRect MapView::getViewRect() const
{
    const MapProjection proj = projection();
    const QSizeF s(size());
    const MapPoint c[4] = {proj.fromWindow(QPointF(0, 0)), proj.fromWindow(QPointF(s.width(), 0)),
                           proj.fromWindow(QPointF(0, s.height())), proj.fromWindow(QPointF(s.width(), s.height()))};
    ViewRect r{c[0].lon, c[0].lat, c[0].lon, c[0].lat};
    for (const MapPoint& p : c) {
        r.x1 = std::min(r.x1, p.lon);
        r.x2 = std::max(r.x2, p.lon);
        r.y1 = std::min(r.y1, p.lat);
        r.y2 = std::max(r.y2, p.lat);
    }
    return r;
}

bool MapView::bearingToWin(double lon, double lat, int* x, int* y) const
{
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return false;
    const QPointF w = projection().toWindow({lon, lat});
    const double rx = std::nearbyint(w.x()), ry = std::nearbyint(w.y());
    if (std::abs(rx) > 1e9 || std::abs(ry) > 1e9)
        return false;
    if (x)
        *x = int(rx);
    if (y)
        *y = int(ry);
    return rx >= 0 && ry >= 0 && rx < width() && ry < height();
}

void MapView::setHomeVisible(bool v)
{
    homeVisible_ = v;
    update();
}

void MapView::setScaleVisible(bool v)
{
    scaleVisible_ = v;
    invalidateBase();
}

void MapView::setViewColor(int, int, int, int) {}

void MapView::setColors(const MapColors& c)
{
    colors_ = c;
    invalidateBase();
}

bool MapView::setAMTable(const QString& path)
{
    bool readable = false;
    colors_ = ReadMapColors(path, &readable);
    invalidateBase();
    return readable;
}

bool MapView::saveAMTable(const QString& path) const { return SaveMapColors(path, colors_); }

void MapView::addLinkLayer(MapFigureLayer* layer)
{
    if (!layer)
        return;
    for (const auto& l : links_)
        if (l == layer)
            return;
    links_.emplace_back(layer);
    connect(layer, &MapFigureLayer::changed, this, qOverload<>(&QWidget::update), Qt::UniqueConnection);
    update();
}

void MapView::removeLinkLayer(MapFigureLayer* layer)
{
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [&](const QPointer<MapFigureLayer>& l) { return l.isNull() || l == layer; }),
                 links_.end());
    if (layer)
        disconnect(layer, &MapFigureLayer::changed, this, nullptr);
    update();
}

// --- Unit layers -------------------------------------------------------------------------------

MapView::UnitLayer* MapView::findLayer(int layer)
{
    for (auto& l : unitLayers_)
        if (l.number == layer)
            return &l;
    return nullptr;
}

const MapView::UnitLayer* MapView::findLayer(int layer) const
{
    return const_cast<MapView*>(this)->findLayer(layer);
}

bool MapView::addLayer(int layer, bool flag, const QString& text, int number)
{
    if (findLayer(layer))
        return false;
    UnitLayer l;
    l.number = layer;
    l.flag = flag;
    l.text = text;
    l.value = number;
    unitLayers_.push_back(std::move(l));
    update();
    return true;
}

bool MapView::setLayer(int layer, bool flag, const QString& text, int number)
{
    UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    l->flag = flag;
    l->text = text;
    l->value = number;
    return true;
}

bool MapView::getLayer(int layer, bool* flag, QString* text, int* number) const
{
    const UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    if (flag)
        *flag = l->flag;
    if (text)
        *text = l->text;
    if (number)
        *number = l->value;
    return true;
}

bool MapView::deleteLayer(int layer)
{
    const auto it = std::find_if(unitLayers_.begin(), unitLayers_.end(), [&](const UnitLayer& l) { return l.number == layer; });
    if (it == unitLayers_.end())
        return false;
    unitLayers_.erase(it);
    update();
    return true;
}

void MapView::moveLayerBottom(int layer)
{
    const auto it = std::find_if(unitLayers_.begin(), unitLayers_.end(), [&](const UnitLayer& l) { return l.number == layer; });
    if (it != unitLayers_.end())
        std::rotate(unitLayers_.begin(), it, it + 1);
    update();
}

void MapView::moveLayerTop(int layer)
{
    const auto it = std::find_if(unitLayers_.begin(), unitLayers_.end(), [&](const UnitLayer& l) { return l.number == layer; });
    if (it != unitLayers_.end())
        std::rotate(it, it + 1, unitLayers_.end());
    update();
}

std::vector<int> MapView::layerOrder() const
{
    std::vector<int> order;
    for (const UnitLayer& l : unitLayers_)
        order.push_back(l.number);
    return order;
}

QSize MapView::layerIconSize(int layer) const
{
    const UnitLayer* l = findLayer(layer);
    return l ? l->iconSize : QSize();
}

bool MapView::getUnitComment(int layer, int unitId, bool* shown, QColor* text, QColor* back) const
{
    const UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    for (const Unit& u : l->units) {
        if (u.id != unitId)
            continue;
        if (shown)
            *shown = u.showComment;
        if (text)
            *text = u.commentText;
        if (back)
            *back = u.commentBack;
        return true;
    }
    return false;
}

void MapView::setLayerIconSize(int layer, int width, int height)
{
    if (UnitLayer* l = findLayer(layer)) {
        l->iconSize = QSize(std::max(1, width), std::max(1, height));
        update();
    }
}

int MapView::entryPinIcon(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        return -1;
    icons_.push_back(std::move(img));
    return int(icons_.size()) - 1;
}

bool MapView::addUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon)
{
    UnitLayer* l = findLayer(layer);
    if (!l || std::any_of(l->units.begin(), l->units.end(), [&](const Unit& u) { return u.id == unitId; }))
        return false;
    Unit u;
    u.id = unitId;
    u.pos = {lon, lat};
    u.colour = colour;
    u.comment = comment;
    u.icon = icon;
    l->units.push_back(std::move(u));
    update();
    return true;
}

bool MapView::deleteUnit(int layer, int unitId)
{
    UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    const auto it = std::find_if(l->units.begin(), l->units.end(), [&](const Unit& u) { return u.id == unitId; });
    if (it == l->units.end())
        return false;
    l->units.erase(it);
    update();
    return true;
}

bool MapView::setUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon)
{
    UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    for (Unit& u : l->units) {
        if (u.id == unitId) {
            u.pos = {lon, lat};
            u.colour = colour;
            u.comment = comment;
            u.icon = icon;
            update();
            return true;
        }
    }
    return false;
}

bool MapView::getUnit(int layer, int unitId, double* lon, double* lat, QColor* colour, QString* comment, int* icon) const
{
    const UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    for (const Unit& u : l->units) {
        if (u.id == unitId) {
            if (lon)
                *lon = u.pos.lon;
            if (lat)
                *lat = u.pos.lat;
            if (colour)
                *colour = u.colour;
            if (comment)
                *comment = u.comment;
            if (icon)
                *icon = u.icon;
            return true;
        }
    }
    return false;
}

int MapView::getUnitCount(int layer) const
{
    const UnitLayer* l = findLayer(layer);
    return l ? int(l->units.size()) : 0;
}

void MapView::showUnitComment(int layer, int unitId, bool show)
{
    if (UnitLayer* l = findLayer(layer))
        for (Unit& u : l->units)
            if (u.id == unitId)
                u.showComment = show;
    update();
}

void MapView::setCommentColor(int layer, int unitId, QColor text, QColor back)
{
    if (UnitLayer* l = findLayer(layer))
        for (Unit& u : l->units)
            if (u.id == unitId) {
                u.commentText = text;
                u.commentBack = back;
            }
    update();
}

// --- Painting ----------------------------------------------------------------------------------

namespace {

// Comments break their lines with CR LF; the balloon holds every line.
QString CommentText(const QString& comment)
{
    QString text = comment;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

QRectF MapView::iconBox(const MapProjection& proj, const UnitLayer& l, const Unit& u)
{
    const QPointF at = proj.toWindow(u.pos);
    return QRectF(at.x() - l.iconSize.width() / 2.0, at.y() - l.iconSize.height() / 2.0, l.iconSize.width(),
                  l.iconSize.height());
}

// Greedy, in drawing order: each balloon takes the first place around its pin (above right
// first, then below right, above left, below left, level right, level left, straight
// above, straight below; then the four corner places stacked one and two balloons further
// out) that lies inside the view and overlaps no balloon placed before it; failing that, the
// first that overlaps none; failing that, above right. The order is fixed so the same trip
// always looks the same.
std::vector<MapView::CommentBox> MapView::placeComments(const MapProjection& proj, const QFontMetricsF& fm) const
{
    std::vector<CommentBox> out;
    const QRectF viewRect(QPointF(0, 0), QSizeF(proj.size()));
    std::vector<QPointF> places;
    for (const UnitLayer& l : unitLayers_) {
        if (!l.flag)
            continue;
        for (const Unit& u : l.units) {
            if (!u.showComment || u.comment.isEmpty())
                continue;
            const QRectF box = iconBox(proj, l, u);
            if (!box.intersects(viewRect))
                continue;
            const QRectF t = fm.boundingRect(QRectF(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, CommentText(u.comment));
            const double w = t.width() + 8, h = t.height() + 4;
            const double right = box.right() + 2, left = box.left() - 2 - w;
            const double above = box.top() - 2 - h, below = box.bottom() + 2;
            const double level = box.center().y() - h / 2, middle = box.center().x() - w / 2;
            places = {{right, above}, {right, below}, {left, above}, {left, below},
                      {right, level}, {left, level},  {middle, above}, {middle, below}};
            for (int k = 1; k <= 2; ++k) {
                const double up = above - k * (h + 2), down = below + k * (h + 2);
                places.insert(places.end(), {{right, up}, {right, down}, {left, up}, {left, down}});
            }
            auto free = [&](const QRectF& r) {
                return std::none_of(out.begin(), out.end(), [&](const CommentBox& b) { return b.rect.intersects(r); });
            };
            std::optional<QRectF> chosen, unhidden;
            for (const QPointF& at : places) {
                const QRectF r(at, QSizeF(w, h));
                if (!free(r))
                    continue;
                if (viewRect.contains(r)) {
                    chosen = r;
                    break;
                }
                if (!unhidden)
                    unhidden = r;
            }
            out.push_back({l.number, u.id, chosen ? *chosen : unhidden ? *unhidden : QRectF(places[0], QSizeF(w, h))});
        }
    }
    return out;
}

std::vector<MapView::CommentBox> MapView::commentBoxes() const
{
    return placeComments(projection(), QFontMetricsF(font()));
}


void MapView::setBaseLayer(std::shared_ptr<MapBaseLayer> base)
{
    base_ = std::move(base);
    invalidateBase();
}

void MapView::paintBase(QPainter& p, const MapProjection& proj) const
{
    p.fillRect(QRect(QPoint(0, 0), proj.size()), colors_.background);
    if (base_)
        base_->paint(p, proj, colors_);
    else
        PaintGraticule(p, proj, colors_.graticule);
    if (scaleVisible_) {
        // A bar of a round length near 100 pixels, bottom left.
        const double mpp = MapScales::MetresPerPixel(proj.scaleIndex());
        double metres = 1;
        for (double m : {1.0, 2.0, 5.0}) {
            for (double e = 1; e <= 1e7; e *= 10)
                if (m * e / mpp <= 120 && m * e > metres)
                    metres = m * e;
        }
        const int px = int(std::lround(metres / mpp));
        const int y = proj.size().height() - 12;
        p.save();
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(10, y, 10 + px, y);
        p.drawLine(10, y - 4, 10, y);
        p.drawLine(10 + px, y - 4, 10 + px, y);
        QFont f = p.font();
        f.setPointSize(8);
        p.setFont(f);
        p.drawText(QPoint(14, y - 4), metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000) : QStringLiteral("%1 m").arg(metres));
        p.restore();
    }
}

const QImage& MapView::baseImage()
{
    if (baseStale_ || baseCache_.size() != size()) {
        baseCache_ = QImage(size(), QImage::Format_RGB32);
        QPainter p(&baseCache_);
        paintBase(p, projection());
        baseStale_ = false;
        ++baseRedraws_;
    }
    return baseCache_;
}

void MapView::paintOverlays(QPainter& p, const MapProjection& proj) const { paintOverlays(p, proj, 0); }

void MapView::paintOverlays(QPainter& p, const MapProjection& proj, size_t firstLayer) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = firstLayer; i < links_.size(); ++i)
        if (links_[i])
            links_[i]->paint(p, proj);
    const std::vector<CommentBox> boxes = placeComments(proj, QFontMetricsF(p.font()));
    size_t nextBox = 0;
    for (const UnitLayer& l : unitLayers_) {
        // The layer's flag is its visibility: the route map switches compared trips' place
        // layers off and on through it.
        if (!l.flag)
            continue;
        for (const Unit& u : l.units) {
            const QRectF box = iconBox(proj, l, u);
            if (!box.intersects(QRectF(QPointF(0, 0), QSizeF(proj.size()))))
                continue;
            if (u.icon >= 0 && u.icon < int(icons_.size())) {
                p.drawImage(box, icons_[size_t(u.icon)]);
            } else {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(u.colour.isValid() ? u.colour : QColor(Qt::red));
                p.drawEllipse(box.adjusted(2, 2, -2, -2));
            }
        }
    }
    // The balloons over every pin, in the order they were placed.
    for (const UnitLayer& l : unitLayers_) {
        if (!l.flag)
            continue;
        for (const Unit& u : l.units) {
            if (nextBox >= boxes.size())
                break;
            const CommentBox& b = boxes[nextBox];
            if (b.layer != l.number || b.unitId != u.id)
                continue;
            ++nextBox;
            p.setPen(QPen(u.commentText, 1));
            p.setBrush(u.commentBack);
            p.drawRect(b.rect);
            p.drawText(b.rect, Qt::AlignCenter, CommentText(u.comment));
        }
    }
    if (homeVisible_) {
        const QPointF c(proj.size().width() / 2.0, proj.size().height() / 2.0);
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
        p.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
    }
    p.restore();
}

void MapView::paintEvent(QPaintEvent*)
{
    const bool baseWasStale = baseStale_ || baseCache_.size() != size();
    const QImage& base = baseImage();
    std::vector<const MapFigureLayer*> ids;
    std::vector<quint64> revs;
    for (const auto& l : links_) {
        ids.push_back(l.data());
        revs.push_back(l ? l->revision() : 0);
    }
    if (baseWasStale)
        chain_.clear();
    // The images whose layers are as they were stay.
    size_t valid = 0;
    while (valid < chain_.size() && valid < ids.size() && ids[valid] && chainIds_[valid] == ids[valid]
           && chainRevs_[valid] == revs[valid])
        ++valid;
    chain_.resize(valid);
    chainIds_.resize(valid);
    chainRevs_.resize(valid);
    // A layer that did not change since the previous repaint gets an image; one that changes
    // (the marker) and those above it are painted live.
    const MapProjection proj = projection();
    while (chain_.size() < ids.size()) {
        const size_t k = chain_.size();
        if (!ids[k] || k >= lastIds_.size() || lastIds_[k] != ids[k] || lastRevs_[k] != revs[k])
            break;
        QImage img = k == 0 ? base : chain_.back();
        {
            QPainter cp(&img);
            cp.setRenderHint(QPainter::Antialiasing, true);
            links_[k]->paint(cp, proj);
        }
        chain_.push_back(std::move(img));
        chainIds_.push_back(ids[k]);
        chainRevs_.push_back(revs[k]);
        ++compositeRedraws_;
    }
    lastIds_ = std::move(ids);
    lastRevs_ = std::move(revs);
    QPainter p(this);
    p.drawImage(0, 0, chain_.empty() ? base : chain_.back());
    paintOverlays(p, proj, chain_.size());
}

// The base image is remade when its size no longer matches (baseImage).
void MapView::resizeEvent(QResizeEvent*) {}

void MapView::refreshDraw() { update(); }

QImage MapView::renderToImage(QSize s) const
{
    if (!s.isValid() || s.isEmpty())
        s = size();
    QImage img(s, QImage::Format_RGB32);
    QPainter p(&img);
    const MapProjection proj(centre_, scale_, dir_, s);
    paintBase(p, proj);
    paintOverlays(p, proj);
    return img;
}

void MapView::render(QPainter& p, const QRect& target) const
{
    const QSize s = size();
    if (s.isEmpty() || target.isEmpty())
        return;
    p.save();
    p.translate(target.topLeft());
    const double k = std::min(double(target.width()) / s.width(), double(target.height()) / s.height());
    p.scale(k, k);
    p.setClipRect(QRect(QPoint(0, 0), s));
    const MapProjection proj = projection();
    paintBase(p, proj);
    paintOverlays(p, proj);
    p.restore();
}

void MapView::copyClip() const
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setImage(renderToImage());
}

bool MapView::justifyPlaceName(const QString& address, QString* normalised) const
{
    const QString t = address.trimmed();
    if (normalised)
        *normalised = t;
    return !t.isEmpty();
}

bool MapView::getPlaceBearing(const QString&, double*, double*) const { return false; }

// --- Mouse -------------------------------------------------------------------------------------

bool MapView::pinHit(const MapProjection& proj, QPointF pt, int* layer, int* unitId, MapPoint* pos) const
{
    for (auto l = unitLayers_.rbegin(); l != unitLayers_.rend(); ++l) {
        if (!l->flag)
            continue;
        for (auto u = l->units.rbegin(); u != l->units.rend(); ++u) {
            const QPointF at = proj.toWindow(u->pos);
            const QRectF box(at.x() - l->iconSize.width() / 2.0, at.y() - l->iconSize.height() / 2.0,
                             l->iconSize.width(), l->iconSize.height());
            if (box.contains(pt)) {
                *layer = l->number;
                *unitId = u->id;
                *pos = u->pos;
                return true;
            }
        }
    }
    return false;
}

void MapView::clickAt(QPointF pt)
{
    const MapProjection proj = projection();
    if (pinAction_) {
        int layer = 0, unitId = 0;
        MapPoint pos;
        if (pinHit(proj, pt, &layer, &unitId, &pos)) {
            emit pinClick(pos.lon, pos.lat, layer, unitId);
            return;
        }
    }
    const MapPoint at = proj.fromWindow(pt);
    for (auto l = links_.rbegin(); l != links_.rend(); ++l) {
        MapFigureLayer* layer = *l;
        if (!layer || !layer->inMapActionEnabled())
            continue;
        const int idx = layer->hitTest(proj, pt, DefaultHitWidth);
        if (idx >= 0) {
            emit layer->figClick(idx, at.lon, at.lat);
            return;
        }
    }
    emit mapClick(at.lon, at.lat);
    if (mapAction_ && mapScroll_ == 2)
        jumpMap(at.lon, at.lat, scale_, dir_);
}

void MapView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragStart_ = e->position();
    dragCentre_ = centre_;
    dragging_ = true;
    dragMoved_ = false;
}

void MapView::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    if (dragging_ && mapAction_ && mapScroll_ == 1) {
        if (!dragMoved_ && std::hypot(pos.x() - dragStart_.x(), pos.y() - dragStart_.y()) >= 3)
            dragMoved_ = true;
        if (dragMoved_) {
            // The point under the pointer at the press stays under it.
            const MapProjection start(dragCentre_, scale_, dir_, size());
            const QPointF d = start.windowToMercator(pos) - start.windowToMercator(dragStart_);
            const MapPoint c = MapMercator::Inverse(MapMercator::Forward(dragCentre_) - d);
            jumpMap(c.lon, c.lat, scale_, dir_);
        }
    }
    const MapPoint at = projection().fromWindow(pos);
    emit mouseMoved(at.lon, at.lat, int(std::lround(pos.x())), int(std::lround(pos.y())));
}

void MapView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    if (!dragMoved_)
        clickAt(e->position());
}

// --- Layer helpers -----------------------------------------------------------------------------

bool GetMapLayer(const MapView* map, int layer, bool* flag, QString* text, int* number)
{
    return map && map->getLayer(layer, flag, text, number);
}

bool GetMapUnit(const MapView* map, int layer, int unitId)
{
    return map && map->getUnit(layer, unitId, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void DeleteMapLayer(MapView* map, int layer)
{
    bool flag = false;
    QString text;
    int number = 0;
    if (GetMapLayer(map, layer, &flag, &text, &number))
        map->deleteLayer(layer);
}
