/*
 * Shows the map in a widget: a cached base picture, the linked figure layers over it, then the
 * pins and an optional centre cross. Centre, scale and direction are the shared state;
 * projection() joins them with the widget size into the transform used for painting, hit tests and
 * mouse reports. Changes to what the base shows go through invalidateBase, and paintEvent later
 * rebuilds what is out of date, keeping composited images of figure layers that have stopped
 * changing. A mouse press, its moves and its release become either a drag or a click, and a click
 * is offered to the pins, then the figure layers, then the map itself. renderToImage and render
 * draw everything directly and leave the caches alone.
 */
#include "platformgui/MapView.h"

#include "platformgui/Coastline.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

MapView::MapView(QWidget* parent) : QWidget(parent)
{
    base_ = SharedGshhgCoastline(DefaultGshhgFolder());
    // Move events must arrive with no button held too, for mouseMoved to follow the pointer.
    setMouseTracking(true);
    // paintEvent covers the whole widget with an image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
}

MapView::~MapView() = default;

// Marks the base for rebuilding but does no drawing; baseImage does that at the next repaint, so
// several changes in a row cost one rebuild.
void MapView::invalidateBase()
{
    baseStale_ = true;
    update();
}

void MapView::setMapDir(const QString& folder)
{
    mapDir_ = folder;
    // An empty folder selects the default data, while mapDir_ keeps the empty string as given.
    base_ = SharedGshhgCoastline(folder.isEmpty() ? DefaultGshhgFolder() : folder);
    invalidateBase();
}

void MapView::setMapScale(int index)
{
    // Out-of-range indexes are clamped, so asking for -3 selects 0. The signal goes out only when
    // the clamped index differs from the current one.
    const int k = std::clamp(index, 0, MapScales::Count - 1);
    if (k != scale_) {
        scale_ = k;
        invalidateBase();
        emit changeScaleComplete();
    }
}

void MapView::setCenterX(double lon)
{
    // NaN compares unequal to everything and would pass the first test, so isfinite is what keeps
    // it and infinities out of the centre.
    if (lon != centre_.lon && std::isfinite(lon)) {
        centre_.lon = lon;
        invalidateBase();
    }
}

void MapView::setCenterY(double lat)
{
    if (lat != centre_.lat && std::isfinite(lat)) {
        // Held within the projection's latitude limit, as Mercator runs to infinity at the poles.
        centre_.lat = std::clamp(lat, -MapMercator::MaxLat, MapMercator::MaxLat);
        invalidateBase();
    }
}

void MapView::setDir(int d)
{
    // Wraps into 0 to 7. The remainder of a negative number is negative or zero in C++, hence the
    // added 8: -1 gives -1 + 8 = 7, and 9 gives 1.
    const int v = ((d % 8) + 8) % 8;
    if (v != dir_) {
        dir_ = v;
        invalidateBase();
    }
}

// Each setter ignores a value that changes nothing, and Qt merges their update() calls into one
// repaint. The centre is set before the scale, so a changeScaleComplete handler already sees the
// new centre.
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
    // Starts from one corner and widens over all four, so nothing is assumed about which corner
    // holds the smallest longitude or latitude.
    ViewRect r{c[0].lon, c[0].lat, c[0].lon, c[0].lat};
    for (const MapPoint& p : c) {
        r.x1 = std::min(r.x1, p.lon);
        r.x2 = std::max(r.x2, p.lon);
        r.y1 = std::min(r.y1, p.lat);
        r.y2 = std::max(r.y2, p.lat);
    }
    return r;
}

// There are two ways to get False: for a position that is not finite or lands absurdly far away x
// and y stay untouched, while for one merely outside the window they are still filled in.
bool MapView::bearingToWin(double lon, double lat, int* x, int* y) const
{
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return false;
    const QPointF w = projection().toWindow({lon, lat});
    const double rx = std::nearbyint(w.x()), ry = std::nearbyint(w.y());
    // Keeps the conversion to int below within range; a larger double would be undefined
    // behaviour.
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
    // The centre cross is an overlay, so a plain repaint is enough.
    homeVisible_ = v;
    update();
}

void MapView::setScaleVisible(bool v)
{
    // The scale bar is painted into the base image, so that has to be remade.
    scaleVisible_ = v;
    invalidateBase();
}

void MapView::setColors(const MapColors& c)
{
    colors_ = c;
    invalidateBase();
}

bool MapView::setAMTable(const QString& path)
{
    bool readable = false;
    // The colours returned are taken over even when the file was not readable; the result only
    // tells the caller which case it was.
    colors_ = ReadMapColors(path, &readable);
    invalidateBase();
    return readable;
}

bool MapView::saveAMTable(const QString& path) const { return SaveMapColors(path, colors_); }

// Links each layer once, and the last one linked is drawn on top. The list holds QPointers, so a
// layer destroyed elsewhere turns into a null entry, which painting and clicks skip.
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
    // Also sweeps out entries whose layer has since been destroyed.
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [&](const QPointer<MapFigureLayer>& l) { return l.isNull() || l == layer; }),
                 links_.end());
    if (layer)
        disconnect(layer, &MapFigureLayer::changed, this, nullptr);
    update();
}

// --- Unit layers -------------------------------------------------------------------------------

bool MapView::addLayer(int layer, bool flag, const QString& text, int number)
{
    // update() is called only on success, so a refused call costs no repaint.
    if (!pins_.addLayer(layer, flag, text, number))
        return false;
    update();
    return true;
}

bool MapView::setLayer(int layer, bool flag, const QString& text, int number)
{
    return pins_.setLayer(layer, flag, text, number);
}

bool MapView::getLayer(int layer, bool* flag, QString* text, int* number) const
{
    return pins_.getLayer(layer, flag, text, number);
}

bool MapView::deleteLayer(int layer)
{
    if (!pins_.deleteLayer(layer))
        return false;
    update();
    return true;
}

void MapView::moveLayerBottom(int layer)
{
    pins_.moveLayerBottom(layer);
    update();
}

void MapView::moveLayerTop(int layer)
{
    pins_.moveLayerTop(layer);
    update();
}

std::vector<int> MapView::layerOrder() const { return pins_.layerOrder(); }

QSize MapView::layerIconSize(int layer) const { return pins_.layerIconSize(layer); }

bool MapView::getUnitComment(int layer, int unitId, bool* shown, QColor* text, QColor* back) const
{
    return pins_.getUnitComment(layer, unitId, shown, text, back);
}

void MapView::setLayerIconSize(int layer, int width, int height)
{
    if (pins_.setLayerIconSize(layer, width, height))
        update();
}

int MapView::entryPinIcon(const QString& path) { return pins_.entryPinIcon(path); }

bool MapView::addUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon)
{
    if (!pins_.addUnit(layer, unitId, lon, lat, colour, comment, icon))
        return false;
    update();
    return true;
}

bool MapView::deleteUnit(int layer, int unitId)
{
    if (!pins_.deleteUnit(layer, unitId))
        return false;
    update();
    return true;
}

bool MapView::setUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon)
{
    if (!pins_.setUnit(layer, unitId, lon, lat, colour, comment, icon))
        return false;
    update();
    return true;
}

bool MapView::getUnit(int layer, int unitId, double* lon, double* lat, QColor* colour, QString* comment, int* icon) const
{
    return pins_.getUnit(layer, unitId, lon, lat, colour, comment, icon);
}

int MapView::getUnitCount(int layer) const { return pins_.getUnitCount(layer); }

void MapView::showUnitComment(int layer, int unitId, bool show)
{
    pins_.showUnitComment(layer, unitId, show);
    update();
}

void MapView::setCommentColor(int layer, int unitId, QColor text, QColor back)
{
    pins_.setCommentColor(layer, unitId, text, back);
    update();
}

// Measured in the widget's font, which is also what a painter opened on the widget starts with.
std::vector<MapView::CommentBox> MapView::commentBoxes() const
{
    return pins_.placeComments(projection(), QFontMetricsF(font()));
}

// --- Painting ----------------------------------------------------------------------------------

void MapView::setBaseLayer(std::shared_ptr<MapBaseLayer> base)
{
    base_ = std::move(base);
    invalidateBase();
}

void MapView::paintBase(QPainter& p, const MapProjection& proj) const
{
    // Filled first because a new QImage holds undefined pixels, and the base layer may not cover
    // all of it.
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
            // Keeps the largest 1, 2 or 5 times a power of ten that is at most 120 pixels long. At
            // 50 metres a pixel the limit is 6000 m, so 5000 m wins: a bar of 100 pixels labelled
            // 5 km.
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

// Rebuilds lazily, when marked stale or when the widget size has changed. The reference is to the
// cache member itself, so a caller that wants to draw on it must copy it first.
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

// firstLayer skips the lower figure layers that paintEvent already has in a composited image; 0
// draws them all. Pins follow the figures so that they lie above every one.
void MapView::paintOverlays(QPainter& p, const MapProjection& proj, size_t firstLayer) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = firstLayer; i < links_.size(); ++i)
        if (links_[i])
            links_[i]->paint(p, proj);
    pins_.paint(p, proj);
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
    // Read before baseImage(), which clears the flag; afterwards nothing would show that the
    // composites stand on an old base.
    const bool baseWasStale = baseStale_ || baseCache_.size() != size();
    const QImage& base = baseImage();
    std::vector<const MapFigureLayer*> ids;
    std::vector<quint64> revs;
    for (const auto& l : links_) {
        ids.push_back(l.data());
        // The revision tells whether a layer changed between repaints; a destroyed layer counts as
        // 0 and its null id keeps it from being cached.
        revs.push_back(l ? l->revision() : 0);
    }
    // Every composite contains the base, so a new base makes all of them useless.
    if (baseWasStale)
        chain_.clear();
    // The images whose layers are as they were stay.
    size_t valid = 0;
    // Only an unbroken run from the bottom can stay, because chain_[k] shows the base with layers
    // 0 to k: one changed layer spoils its own image and those above.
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
        // Stops at the first layer that is gone, new in this place or changed since the last
        // repaint. With three layers and the top one moving, chain_ settles at two images and one
        // layer is painted live. If the bottom one changes, all three are painted live once, and
        // the next unchanged repaint rebuilds three images.
        if (!ids[k] || k >= lastIds_.size() || lastIds_[k] != ids[k] || lastRevs_[k] != revs[k])
            break;
        // QImage shares its pixels until written to, so painting on this copy leaves the base or
        // the image below intact.
        QImage img = k == 0 ? base : chain_.back();
        {
            QPainter cp(&img);
            cp.setRenderHint(QPainter::Antialiasing, true);
            links_[k]->paint(cp, proj);
        }
        // The painter's scope has closed by now, so drawing on the image has ended before it is
        // moved.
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

// Keeps the centre, scale and direction, so a larger size shows more of the map rather than a
// magnified view. An invalid or empty size falls back to the widget's.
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
    // The smaller ratio keeps the proportions and fits the view inside the target: an 800 by 600
    // view in a 1600 by 900 target gets min(2, 1.5) = 1.5 and fills 1200 by 900, from the top left
    // corner.
    const double k = std::min(double(target.width()) / s.width(), double(target.height()) / s.height());
    p.scale(k, k);
    // Set after the scaling, so it is in view coordinates and cuts off figures that reach beyond
    // the view.
    p.setClipRect(QRect(QPoint(0, 0), s));
    const MapProjection proj = projection();
    paintBase(p, proj);
    paintOverlays(p, proj);
    p.restore();
}

// --- Mouse -------------------------------------------------------------------------------------

void MapView::clickAt(QPointF pt)
{
    const MapProjection proj = projection();
    if (pinAction_) {
        int layer = 0, unitId = 0;
        MapPoint pos;
        // Pins are asked first since they are drawn above the figures. The signal carries the
        // pin's own position, not the clicked one.
        if (pins_.hit(proj, pt, &layer, &unitId, &pos)) {
            emit pinClick(pos.lon, pos.lat, layer, unitId);
            return;
        }
    }
    const MapPoint at = proj.fromWindow(pt);
    // From the last linked layer down, so that the topmost takes the click. Layers with
    // InMapActionEnabled off let it through to what lies below. Returning right after the signal
    // means the loop never resumes after a handler that may have changed links_.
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
    // In this scroll mode a click on empty map also recentres there, after mapClick has gone out.
    if (mapAction_ && mapScroll_ == 2)
        jumpMap(at.lon, at.lat, scale_, dir_);
}

void MapView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragStart_ = e->position();
    // The centre at the press is kept because the map's own centre moves during the drag.
    dragCentre_ = centre_;
    dragging_ = true;
    dragMoved_ = false;
}

void MapView::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    if (dragging_ && mapAction_ && mapScroll_ == 1) {
        // Less than 3 pixels of travel still counts as a click, which absorbs a shaky hand. Once
        // passed, the drag stays a drag even if the pointer returns.
        if (!dragMoved_ && std::hypot(pos.x() - dragStart_.x(), pos.y() - dragStart_.y()) >= 3)
            dragMoved_ = true;
        if (dragMoved_) {
            // The point under the pointer at the press stays under it.
            const MapProjection start(dragCentre_, scale_, dir_, size());
            // Both points go through the projection of the press, so each move gives the full
            // shift since then and no rounding builds up. The centre moves against the pointer,
            // hence the subtraction below.
            const QPointF d = start.windowToMercator(pos) - start.windowToMercator(dragStart_);
            const MapPoint c = MapMercator::Inverse(MapMercator::Forward(dragCentre_) - d);
            jumpMap(c.lon, c.lat, scale_, dir_);
        }
    }
    // A fresh projection, so the position reported already takes in the shift made above.
    const MapPoint at = projection().fromWindow(pos);
    emit mouseMoved(at.lon, at.lat, int(std::lround(pos.x())), int(std::lround(pos.y())));
}

void MapView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    // dragMoved_ is set only while drag scrolling is on; in the other modes a release counts as a
    // click at the release point however far the pointer went.
    if (!dragMoved_)
        clickAt(e->position());
}

// --- Layer helpers -----------------------------------------------------------------------------

bool GetMapLayer(const MapView* map, int layer, bool* flag, QString* text, int* number)
{
    // A null map answers False, so callers need no check of their own; the outputs are then left
    // alone.
    return map && map->getLayer(layer, flag, text, number);
}

bool GetMapUnit(const MapView* map, int layer, int unitId)
{
    // Asks only whether the unit exists; getUnit accepts nullptr for each output.
    return map && map->getUnit(layer, unitId, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void DeleteMapLayer(MapView* map, int layer)
{
    bool flag = false;
    QString text;
    int number = 0;
    // A null map or a missing layer makes this a no-op, and no repaint is requested.
    if (GetMapLayer(map, layer, &flag, &text, &number))
        map->deleteLayer(layer);
}
