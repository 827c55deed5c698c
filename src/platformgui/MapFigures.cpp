/*
 * Holds the map figures' data and the layers that order and search them. A setter that alters what
 * is drawn goes through touch(), which raises the figure's revision and tells its layer; the next
 * cache() call sees the new revision and projects the points again. Painting and hit testing both
 * work from that cache, which the painter also fills with simplified lines and drawn marks.
 * Figures are shared with their layers, and each keeps a plain pointer back to the layer that
 * added it last.
 */
#include "platformgui/MapFigures.h"

#include "platformgui/MapFigurePainter.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace {

// Distance in pixels from p to the segment a-b.
double SegmentDistance(QPointF p, QPointF a, QPointF b)
{
    const double vx = b.x() - a.x(), vy = b.y() - a.y();
    const double wx = p.x() - a.x(), wy = p.y() - a.y();
    const double len2 = vx * vx + vy * vy;
    // The clamp keeps the nearest point on the segment: for a=(0,0), b=(10,0), p=(13,4), t is 1.3,
    // cut to 1, and the distance is 5. With a equal to b, t is 0 and the distance to a results.
    double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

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
            // The first point starts the box; growing it from the zeros would stretch it to the
            // Mercator origin.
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
        // The cache is replaced whole, so the painter's simplified lines and marks image for the
        // old revision go with it. A reference from an earlier cache() call must not be kept
        // across a change.
        cache_ = std::move(c);
    }
    return *cache_;
}

QRectF MapFigure::textBox(QPointF at) const
{
    const QFontMetricsF fm(font_);
    // A space stands in for empty text. The box is centred on the point with 2 pixels added at
    // each side and 1 above and below, so a 30 by 12 text gets 34 by 14.
    const QRectF r = fm.boundingRect(detail_.isEmpty() ? QStringLiteral(" ") : detail_);
    return QRectF(at.x() - r.width() / 2 - 2, at.y() - fm.height() / 2 - 1, r.width() + 4, fm.height() + 2);
}

void MapFigure::touch()
{
    // The revision rises before the layer is told, so a repaint started by the notice cannot use
    // the old cache.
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

void MapFigure::addMarkRgb(double lon, double lat, QRgb rgba)
{
    // Points and colours are paired by index and must grow together; the painter stops at the
    // shorter list.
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
    // Zero is kept here, but the painter still strokes at least one pixel wide.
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
    // Zero also has a meaning for marks: they are then drawn as the detail text instead of
    // circles.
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
// No touch() here, since the width matters to hit testing alone; 0 selects the caller's default
// width.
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
    // Figures can outlive the layer, so their back pointers are cleared. One that has since been
    // added to another layer points there and is left alone.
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
    // This copy keeps the figure alive while its slot is erased; the end of the list is drawn
    // last, hence on top.
    auto f = figures_[size_t(index)];
    figures_.erase(figures_.begin() + index);
    figures_.push_back(std::move(f));
    bump();
}

int MapFigureLayer::hitTest(const MapProjection& proj, QPointF at, int defaultHitWidth) const
{
    // Runs from the last figure down, so the topmost one hit wins.
    for (int i = int(figures_.size()) - 1; i >= 0; --i) {
        const MapFigure& f = *figures_[size_t(i)];
        if (f.pointCount() == 0)
            continue;
        const int width = f.mouseHitCheckWidth() > 0 ? f.mouseHitCheckWidth() : defaultHitWidth;
        switch (f.type()) {
        case MapFigureType::Polyline:
        case MapFigureType::Arrow: {
            const auto& c = f.cache();
            // The pixel width becomes Mercator metres for a cheap box test before the walk over
            // the segments: 5 pixels at 10 metres each give 50. The break below leaves just the
            // switch, so the search goes on with the next figure down.
            const double slack = width * proj.mercatorPerPixel();
            const QPointF m = proj.windowToMercator(at);
            if (m.x() < c.bounds.left() - slack || m.x() > c.bounds.right() + slack
                || m.y() < c.bounds.top() - slack || m.y() > c.bounds.bottom() + slack)
                break;
            QPointF prev = proj.mercatorToWindow(c.mercator.front());
            // A lone point has no segment for the loop below, so it is tested as one of zero
            // length.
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
            const double r = proj.groundPixels(f.radius(), f.position().lat);
            // The whole disc counts, filled or not: a radius of 40 pixels with a width of 5 is hit
            // up to 45 from the centre.
            if (std::hypot(at.x() - centre.x(), at.y() - centre.y()) <= r + width)
                return i;
            break;
        }
        case MapFigureType::Text:
            if (f.textBox(proj.toWindow(f.position())).contains(at))
                return i;
            break;
        case MapFigureType::Marks:
            // Marks are never hit, so a click on them reaches the figures below.
            break;
        }
    }
    return -1;
}

void MapFigureLayer::paint(QPainter& p, const MapProjection& proj) const { PaintMapFigures(p, proj, figures_); }
