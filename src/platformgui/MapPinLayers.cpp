/*
 * Keeps numbered layers of pins and draws them with their comment balloons. The order of
 * unitLayers_ and of the units in a layer is shared by everything here: painting runs through it
 * forwards, so later entries lie on top, and hit testing runs through it backwards. Calls that
 * name a layer look it up by number, and most of them report a missing layer or unit through their
 * return value. Balloon places are not stored: placeComments works them out afresh from the
 * projection and the font, and paint pairs its result with the pins by walking the same order
 * again.
 */
#include "platformgui/MapPinLayers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <optional>

// Linear search by number. The pointer aims into unitLayers_, so it holds only until a layer is
// added, erased or moved.
MapPinLayers::UnitLayer* MapPinLayers::findLayer(int layer)
{
    for (auto& l : unitLayers_)
        if (l.number == layer)
            return &l;
    return nullptr;
}

const MapPinLayers::UnitLayer* MapPinLayers::findLayer(int layer) const
{
    // The cast is harmless because the non-const search changes nothing; the result becomes const
    // again on return.
    return const_cast<MapPinLayers*>(this)->findLayer(layer);
}

// A new layer goes to the end of the list, which puts it above the others. Numbers stay unique
// because an existing one is refused here.
bool MapPinLayers::addLayer(int layer, bool flag, const QString& text, int number)
{
    if (findLayer(layer))
        return false;
    UnitLayer l;
    l.number = layer;
    l.flag = flag;
    l.text = text;
    l.value = number;
    unitLayers_.push_back(std::move(l));
    return true;
}

// Replaces just the three caller values; the layer's units, icon size and place in the order stay.
bool MapPinLayers::setLayer(int layer, bool flag, const QString& text, int number)
{
    UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    l->flag = flag;
    l->text = text;
    l->value = number;
    return true;
}

// The outputs are written only when the layer exists, and each may be nullptr.
bool MapPinLayers::getLayer(int layer, bool* flag, QString* text, int* number) const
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

// The layer's units go with it, as they are stored inside it.
bool MapPinLayers::deleteLayer(int layer)
{
    const auto it = std::find_if(unitLayers_.begin(), unitLayers_.end(), [&](const UnitLayer& l) { return l.number == layer; });
    if (it == unitLayers_.end())
        return false;
    unitLayers_.erase(it);
    return true;
}

void MapPinLayers::moveLayerBottom(int layer)
{
    const auto it = std::find_if(unitLayers_.begin(), unitLayers_.end(), [&](const UnitLayer& l) { return l.number == layer; });
    // Rotating the range that ends with the layer brings it to the front and shifts those before
    // it up by one, keeping their order: moving 3 in 1, 2, 3, 4 gives 3, 1, 2, 4.
    if (it != unitLayers_.end())
        std::rotate(unitLayers_.begin(), it, it + 1);
}

void MapPinLayers::moveLayerTop(int layer)
{
    const auto it = std::find_if(unitLayers_.begin(), unitLayers_.end(), [&](const UnitLayer& l) { return l.number == layer; });
    // The mirror case: moving 2 in 1, 2, 3, 4 gives 1, 3, 4, 2.
    if (it != unitLayers_.end())
        std::rotate(it, it + 1, unitLayers_.end());
}

std::vector<int> MapPinLayers::layerOrder() const
{
    std::vector<int> order;
    for (const UnitLayer& l : unitLayers_)
        order.push_back(l.number);
    return order;
}

QSize MapPinLayers::layerIconSize(int layer) const
{
    const UnitLayer* l = findLayer(layer);
    return l ? l->iconSize : QSize();
}

// Reports the stored switch, not whether a balloon is on screen: a unit with an empty comment can
// answer shown and still get none.
bool MapPinLayers::getUnitComment(int layer, int unitId, bool* shown, QColor* text, QColor* back) const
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

bool MapPinLayers::setLayerIconSize(int layer, int width, int height)
{
    UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    // At least one pixel each way: a box of zero width or height intersects nothing, so its pins
    // would be neither drawn nor hit.
    l->iconSize = QSize(std::max(1, width), std::max(1, height));
    return true;
}

int MapPinLayers::entryPinIcon(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        return -1;
    // The index returned is the handle units store. Icons are only ever appended, so earlier
    // indexes stay good; reading the same file twice gives two entries.
    icons_.push_back(std::move(img));
    return int(icons_.size()) - 1;
}

bool MapPinLayers::addUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon)
{
    UnitLayer* l = findLayer(layer);
    // Ids need to be unique within a layer only. paint relies on this when it matches balloons to
    // units by layer number and id.
    if (!l || std::any_of(l->units.begin(), l->units.end(), [&](const Unit& u) { return u.id == unitId; }))
        return false;
    Unit u;
    u.id = unitId;
    u.pos = {lon, lat};
    u.colour = colour;
    u.comment = comment;
    // Stored unchecked: paint draws the coloured disc for an index outside icons_. The comment
    // starts hidden until showUnitComment.
    u.icon = icon;
    l->units.push_back(std::move(u));
    return true;
}

bool MapPinLayers::deleteUnit(int layer, int unitId)
{
    UnitLayer* l = findLayer(layer);
    if (!l)
        return false;
    const auto it = std::find_if(l->units.begin(), l->units.end(), [&](const Unit& u) { return u.id == unitId; });
    if (it == l->units.end())
        return false;
    l->units.erase(it);
    return true;
}

// Keeps the unit's place in the drawing order, and also its comment switch and comment colours,
// which have setters of their own.
bool MapPinLayers::setUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon)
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
            return true;
        }
    }
    return false;
}

bool MapPinLayers::getUnit(int layer, int unitId, double* lon, double* lat, QColor* colour, QString* comment, int* icon) const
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

int MapPinLayers::getUnitCount(int layer) const
{
    const UnitLayer* l = findLayer(layer);
    return l ? int(l->units.size()) : 0;
}

// A missing layer or unit is silently ignored. Ids are unique on a layer, so the loop changes one
// unit at most.
void MapPinLayers::showUnitComment(int layer, int unitId, bool show)
{
    if (UnitLayer* l = findLayer(layer))
        for (Unit& u : l->units)
            if (u.id == unitId)
                u.showComment = show;
}

void MapPinLayers::setCommentColor(int layer, int unitId, QColor text, QColor back)
{
    if (UnitLayer* l = findLayer(layer))
        for (Unit& u : l->units)
            if (u.id == unitId) {
                u.commentText = text;
                u.commentBack = back;
            }
}

namespace {

// Comments break their lines with CR LF; the balloon holds every line.
QString CommentText(const QString& comment)
{
    // Both the measuring in placeComments and the drawing in paint go through here, so a balloon
    // is sized for exactly the text it gets.
    QString text = comment;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

QRectF MapPinLayers::iconBox(const MapProjection& proj, const UnitLayer& l, const Unit& u)
{
    // The position is the middle of the icon, not its tip or a corner.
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
std::vector<MapCommentBox> MapPinLayers::placeComments(const MapProjection& proj, const QFontMetricsF& fm) const
{
    std::vector<MapCommentBox> out;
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
            // No word wrap is asked for, so lines break only at the comment's own line ends; the
            // large rectangle is just room to measure in.
            const QRectF t = fm.boundingRect(QRectF(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, CommentText(u.comment));
            // The margin is 4 pixels left and right and 2 above and below once the text is
            // centred. For a 16 by 16 icon at (100, 100) and a text of 52 by 16, w is 60 and h 20,
            // so right is 118, left 38, above 78, below 118, level 98 and middle 78.
            const double w = t.width() + 8, h = t.height() + 4;
            const double right = box.right() + 2, left = box.left() - 2 - w;
            const double above = box.top() - 2 - h, below = box.bottom() + 2;
            const double level = box.center().y() - h / 2, middle = box.center().x() - w / 2;
            places = {{right, above}, {right, below}, {left, above}, {left, below},
                      {right, level}, {left, level},  {middle, above}, {middle, below}};
            for (int k = 1; k <= 2; ++k) {
                // Steps by this balloon's own height plus a 2 pixel gap: with above at 78 and h at
                // 20, up is 56 and then 34.
                const double up = above - k * (h + 2), down = below + k * (h + 2);
                places.insert(places.end(), {{right, up}, {right, down}, {left, up}, {left, down}});
            }
            // Looks at balloons only, so one may cover a neighbouring pin. Boxes that merely share
            // an edge do not count as overlapping.
            auto free = [&](const QRectF& r) {
                return std::none_of(out.begin(), out.end(), [&](const MapCommentBox& b) { return b.rect.intersects(r); });
            };
            // chosen is free and wholly in view and ends the search; unhidden remembers the first
            // free place that sticks out of the view, in case no better one follows.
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
            // Each pin that passed the checks above gets exactly one entry, even when every place
            // is taken. paint depends on that and on the order.
            out.push_back({l.number, u.id, chosen ? *chosen : unhidden ? *unhidden : QRectF(places[0], QSizeF(w, h))});
        }
    }
    return out;
}

// Walks layers and units backwards, so the pin painted last wins. The whole icon rectangle counts,
// including the corners around a disc; balloons do not. The outputs are written only on a hit.
bool MapPinLayers::hit(const MapProjection& proj, QPointF pt, int* layer, int* unitId, MapPoint* pos) const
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

void MapPinLayers::paint(QPainter& p, const MapProjection& proj) const
{
    // Placed before any drawing, with the painter's current font, which the balloon texts below
    // then use.
    const std::vector<MapCommentBox> boxes = placeComments(proj, QFontMetricsF(p.font()));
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
            // Catches both -1 and an index that no loaded icon has.
            if (u.icon >= 0 && u.icon < int(icons_.size())) {
                p.drawImage(box, icons_[size_t(u.icon)]);
            } else {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(u.colour.isValid() ? u.colour : QColor(Qt::red));
                // Inset by 2 pixels a side, so a 16 by 16 icon box holds a disc of 12 by 12.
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
            const MapCommentBox& b = boxes[nextBox];
            // boxes holds a subset of the units in this same order, so a unit that does not match
            // the next box has no balloon, and the box waits for its owner. Changing the loop
            // order here or in placeComments alone would lose balloons.
            if (b.layer != l.number || b.unitId != u.id)
                continue;
            ++nextBox;
            p.setPen(QPen(u.commentText, 1));
            p.setBrush(u.commentBack);
            p.drawRect(b.rect);
            p.drawText(b.rect, Qt::AlignCenter, CommentText(u.comment));
        }
    }
}
