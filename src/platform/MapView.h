#pragma once
// The map widget the route map and the place picker draw on. It stands where an outside map
// component stood and offers the calls those windows make of it: the view (centre, one of 17
// scales, rotation), figure layers (route polylines, arrows, circles, texts), unit layers
// (pins with comments), hit testing, four events and rendering to an image.
//
// Positions are Tokyo-datum decimal degrees everywhere in this interface (longitude first);
// the "E…"/"N…" texts of the windows are converted in core/Coordinates.
//
// The view is Web Mercator. Scale index k shows the scale table's denominator at 96 dpi at the
// view centre: metres per pixel on the ground = denominator × 0.0254 / 96 there. dir d (0, 2, 4
// or 6; any 0..7 works) turns the map (8 − d) × 45° clockwise, so 0 is north up and 6 puts
// north on the right.
//
// Painting: the base layer (background, coastlines, graticule) goes into a cached image that
// is redrawn only when the view, the size, the colours or the base data change. Each figure
// layer that did not change since the previous repaint (the route, while the marker moves)
// gets a cached image over the one below it; the layers from the lowest changed one up and
// the pins are painted on every repaint, so moving a marker costs only the marker. Long
// polylines are simplified once per scale (MapView.cpp says how) and culled by their bounding
// box; a marks figure keeps what it drew until the view or the figure changes.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include "platform/MapColors.h"
#include <array>
#include <map>
#include <memory>
#include <vector>

class QPainter;
class QFontMetricsF;
class MapBaseLayer;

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
QPointF Forward(MapPoint p);   // metres, y up
MapPoint Inverse(QPointF m);
} // namespace MapMercator

// The view's geometry as a value: what MapView paints with and tests can compute with.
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

private:
    MapPoint centre_;
    QPointF centreM_;
    int scale_ = 10;
    int dir_ = 0;
    QSize size_;
    double mercPerPx_ = 1;
    double cos_ = 1, sin_ = 0;   // of the clockwise turn
};

// Figure kinds; the numbers are what the figure reports as its type.
enum class MapFigureType {
    Polyline = 3,   // a route polyline
    Text = 5,       // a text at one point ("●" marks)
    Circle = 6,     // a circle with a radius in metres
    Arrow = 8,      // a polyline with an arrow head at point 0
    Marks = 9,      // many marks at many points, one colour each (see MapFigure::addMark)
};

class MapFigureLayer;

// One figure. Changing a figure that is on a layer repaints the views showing that layer.
class MapFigure {
public:
    explicit MapFigure(MapFigureType type);
    MapFigureType type() const { return type_; }
    int figureType() const { return int(type_); }

    // Polylines and arrows: the vertices.
    void addPoint(double lon, double lat);
    int pointCount() const { return int(points_.size()); }
    MapPoint point(int index) const;            // {0, 0} outside the range
    double pointX(int index) const { return point(index).lon; }
    double pointY(int index) const { return point(index).lat; }
    void setPoint(int index, double lon, double lat);   // ignored outside the range
    void clearPoints();
    const std::vector<MapPoint>& points() const { return points_; }
    // Marks: one point and one colour per mark, all drawn alike: as the figure's text (Detail
    // and font, as a text figure draws it) or, with a radius above 0, as circles of that radius
    // in the brush hatch; pen and brush take the mark's colour. Hundreds of thousands stay
    // compact (a point and a colour each) and are drawn in one pass that paints each window
    // pixel's last mark only. Marks are not hit by clicks: a click goes to what lies below.
    void addMark(double lon, double lat, QColor colour);
    void addMarkRgb(double lon, double lat, QRgb rgba);   // the same with the colour as stored
    void reserveMarks(size_t count);
    QColor markColor(int index) const;   // invalid outside the range
    const std::vector<QRgb>& markColours() const { return markColours_; }
    // Texts and circles: their one position (point 0; a polyline's first vertex).
    void setPosition(double lon, double lat);
    MapPoint position() const { return point(0); }

    const QString& tag() const { return tag_; }
    void setTag(const QString& tag);
    QColor penColor() const { return penColor_; }
    void setPenColor(QColor c);
    // Pixels; 0 draws a one-pixel line.
    int penWidth() const { return penWidth_; }
    void setPenWidth(int w);
    // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none.
    int penStyle() const { return penStyle_; }
    void setPenStyle(int s);
    QColor brushColor() const { return brushColor_; }
    void setBrushColor(QColor c);
    // Circles: 0 hollow, 1 solid, 4 crossed; other values draw hollow.
    int brushHatch() const { return brushHatch_; }
    void setBrushHatch(int h);
    double radius() const { return radius_; }   // circles, metres on the ground
    void setRadius(double metres);
    // Texts: the text, its font (default: the application font at 9 pt) and an optional frame.
    const QString& detail() const { return detail_; }
    void setDetail(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& f);
    void setFontSize(int points);
    bool frameVisible() const { return frameVisible_; }
    void setFrameVisible(bool v);
    // Kept and reported; the figures are drawn the same at every scale either way.
    int showScale() const { return showScale_; }
    void setShowScale(int v) { showScale_ = v; }
    // Pixels from the line within which a click hits the figure (polylines and arrows; texts
    // and circles are hit inside their box or disc). 0 takes the view's own width (6).
    int mouseHitCheckWidth() const { return hitWidth_; }
    void setMouseHitCheckWidth(int px);
    // Arrows: length in metres (kept for the callers, the drawn length is point 0 to point 1)
    // and the head's settings; the head is drawn at point 0 with ArrowAngle degrees each side.
    double arrowLength() const { return arrowLength_; }
    void setArrowLength(double metres) { arrowLength_ = metres; }
    int arrowType() const { return arrowType_; }
    void setArrowType(int v) { arrowType_ = v; touch(); }
    int arrowAngle() const { return arrowAngle_; }
    void setArrowAngle(int degrees);
    int arrowDir() const { return arrowDir_; }
    void setArrowDir(int v) { arrowDir_ = v; touch(); }
    int arrowUnitType() const { return arrowUnitType_; }
    void setArrowUnitType(int v) { arrowUnitType_ = v; }

    // Bumped by every change; the layer's caches key on it.
    quint64 revision() const { return revision_; }

    // Mercator vertices, bounds and the per-scale simplification, rebuilt when the revision
    // changes.
    struct Cache;
    const Cache& cache() const;

private:
    friend class MapFigureLayer;
    void touch();
    mutable std::shared_ptr<Cache> cache_;
    MapFigureType type_;
    std::vector<MapPoint> points_;
    std::vector<QRgb> markColours_;
    QString tag_;
    QColor penColor_ = Qt::black;
    int penWidth_ = 1;
    int penStyle_ = 0;
    QColor brushColor_ = Qt::black;
    int brushHatch_ = 0;
    double radius_ = 0;
    QString detail_;
    QFont font_;
    bool frameVisible_ = false;
    int showScale_ = 1;
    int hitWidth_ = 0;
    double arrowLength_ = 0;
    int arrowType_ = 3, arrowAngle_ = 15, arrowDir_ = 2, arrowUnitType_ = 1;
    quint64 revision_ = 1;
    MapFigureLayer* layer_ = nullptr;
};

// A layer of figures linked into one or more views. Its events ("FigClick") come from the
// views it is linked into while InMapActionEnabled is on.
class MapFigureLayer : public QObject {
    Q_OBJECT
public:
    explicit MapFigureLayer(QObject* parent = nullptr);
    ~MapFigureLayer() override;

    void clearFigure();
    // The layer keeps the figure; adding the same figure twice keeps one copy.
    void addFigure(std::shared_ptr<MapFigure> figure);
    int getFigureCount() const { return int(figures_.size()); }
    // Index from 0; nullptr outside the range.
    std::shared_ptr<MapFigure> figList(int index) const;
    // Moves the figure to the end of the list, drawn last (on top); ignored outside the range.
    void moveFigureTop(int index);
    bool inMapActionEnabled() const { return inMapAction_; }
    void setInMapActionEnabled(bool on) { inMapAction_ = on; }

    // Index of the topmost figure hit at a window point of the projection, or -1.
    // defaultHitWidth applies to figures whose own hit width is 0.
    int hitTest(const MapProjection& proj, QPointF windowPoint, int defaultHitWidth) const;
    // Paints every figure (culled and simplified as the header says).
    void paint(QPainter& p, const MapProjection& proj) const;
    // Bumped by every change of the list or of a figure on it.
    quint64 revision() const { return revision_; }

signals:
    // "FigClick": list index of the clicked figure and the clicked position.
    void figClick(int figureIndex, double lon, double lat);
    // Any figure or the list changed.
    void changed();

private:
    friend class MapFigure;
    friend class MapView;
    void figureChanged() { bump(); }
    void bump()
    {
        ++revision_;
        emit changed();
    }
    std::vector<std::shared_ptr<MapFigure>> figures_;
    quint64 revision_ = 1;
    bool inMapAction_ = false;
};

// The map widget.
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // --- View -------------------------------------------------------------------------
    // The base map's data folder; an empty text means the installed packages' folder. A folder
    // without the coastline files gives the graticule alone, without an error.
    QString mapDir() const { return mapDir_; }
    void setMapDir(const QString& folder);
    int mapScale() const { return scale_; }
    void setMapScale(int index);   // clamped to 0..16
    double centerX() const { return centre_.lon; }
    double centerY() const { return centre_.lat; }
    void setCenterX(double lon);
    void setCenterY(double lat);
    int dir() const { return dir_; }
    void setDir(int d);            // taken modulo 8
    // Centres the view there at the scale and direction.
    void jumpMap(double lon, double lat, int scale, int dir);
    // The four corner texts' positions: the minimum and maximum longitude and latitude over
    // the window's four corners (so x1 < x2 and y1 < y2 whatever the rotation).
    struct ViewRect {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    ViewRect getViewRect() const;
    // Window pixel of a position (rounded half to even); True when it lies inside the window.
    bool bearingToWin(double lon, double lat, int* x, int* y) const;
    MapProjection projection() const;

    // Pan modes: 0 none, 1 drag to pan, 2 a click centres there. ScrollWidth is kept for the
    // callers.
    int mapScroll() const { return mapScroll_; }
    void setMapScroll(int mode) { mapScroll_ = mode; }
    int scrollWidth() const { return scrollWidth_; }
    void setScrollWidth(int w) { scrollWidth_ = w; }
    // No road data exist offline: kept, shows nothing more.
    int detailedRoadMap() const { return detailedRoadMap_; }
    void setDetailedRoadMap(int v) { detailedRoadMap_ = v; }
    bool homeVisible() const { return homeVisible_; }
    void setHomeVisible(bool v);    // a small cross at the centre
    bool scaleVisible() const { return scaleVisible_; }
    void setScaleVisible(bool v);   // the scale bar at the bottom left
    bool pinActionEnabled() const { return pinAction_; }
    void setPinActionEnabled(bool on) { pinAction_ = on; }
    bool mapActionEnabled() const { return mapAction_; }
    void setMapActionEnabled(bool on) { mapAction_ = on; }
    // Kept for the callers (the view colours of the base map are the colour table's).
    void setViewColor(int a, int b, int c, int d);

    // --- Colours of the base map ("TachoMapColor.inf", see MapColors.h) --------------------
    MapColors colors() const { return colors_; }
    void setColors(const MapColors& c);
    // Reads the colour table file; what cannot be read keeps its default. False when the file
    // could not be read at all (the defaults are then in force).
    bool setAMTable(const QString& path);
    // Writes the current colours to the file. False when it could not be written.
    bool saveAMTable(const QString& path) const;

    // --- Figure layers --------------------------------------------------------------------
    // Linked layers are drawn in the order linked, the first at the bottom; the unit layers'
    // pins are drawn above all figure layers. Linking a layer twice keeps one link.
    void addLinkLayer(MapFigureLayer* layer);
    void removeLinkLayer(MapFigureLayer* layer);
    // Hit width for figures that have none of their own: 6 pixels.
    static constexpr int DefaultHitWidth = 6;

    // --- Unit layers (pins) ---------------------------------------------------------------
    // A layer has a number and three values of the caller's (a flag, a text, a number).
    // False when the layer exists already.
    bool addLayer(int layer, bool flag, const QString& text, int number);
    // Changes an existing layer's values; False when there is none.
    bool setLayer(int layer, bool flag, const QString& text, int number);
    // True and the layer's values when it exists.
    bool getLayer(int layer, bool* flag, QString* text, int* number) const;
    // False when there was no such layer.
    bool deleteLayer(int layer);
    void moveLayerBottom(int layer);
    void moveLayerTop(int layer);
    bool layerAbove() const { return layerAbove_; }
    void setLayerAbove(bool v) { layerAbove_ = v; }   // kept; pins are always above the figures
    void setLayerIconSize(int layer, int width, int height);
    // An icon from an image file for AddUnit; -1 when it cannot be read.
    int entryPinIcon(const QString& path);
    // icon -1 takes the layer's own mark (a coloured disc). False when the layer does not
    // exist or the unit id is taken on it.
    bool addUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon);
    // Removes a unit; False when the layer or the unit does not exist.
    bool deleteUnit(int layer, int unitId);
    // Changes an existing unit; False when it does not exist.
    bool setUnit(int layer, int unitId, double lon, double lat, QColor colour, const QString& comment, int icon);
    // True and its values when the unit exists (any output may be nullptr).
    bool getUnit(int layer, int unitId, double* lon, double* lat, QColor* colour, QString* comment,
                 int* icon) const;
    int getUnitCount(int layer) const;   // 0 for a missing layer
    void showUnitComment(int layer, int unitId, bool show);
    void setCommentColor(int layer, int unitId, QColor text, QColor back);
    // What the calls above set, for the callers' checks: the unit layers from the bottom up,
    // a layer's icon size, whether a unit's comment shows and its colours (False when the unit
    // does not exist).
    std::vector<int> layerOrder() const;
    QSize layerIconSize(int layer) const;   // invalid for a missing layer
    bool getUnitComment(int layer, int unitId, bool* shown, QColor* text, QColor* back) const;
    // The balloons of the pins in view as they are drawn in the current view, in drawing
    // order, with the widget's font.
    struct CommentBox {
        int layer = 0, unitId = 0;
        QRectF rect;
    };
    std::vector<CommentBox> commentBoxes() const;

    // --- Misc -----------------------------------------------------------------------------
    // Repaints the overlays (and the base when it is stale).
    void refreshDraw();
    // The whole view (base and overlays) as an image of the widget's size, or of `size`.
    QImage renderToImage(QSize size = QSize()) const;
    // Paints the view into `target` (a printer page or an image) scaled to fill it.
    void render(QPainter& p, const QRect& target) const;
    using QWidget::render;
    void copyClip() const;   // the rendered view to the clipboard

    // Address search: there are no address data, so nothing is ever found.
    // JustifyPlaceName: the trimmed text and True when it is not empty.
    bool justifyPlaceName(const QString& address, QString* normalised) const;
    bool getPlaceBearing(const QString& text, double* lon, double* lat) const;

    // The base layer (coastlines); replaced by tests. The view does not own a shared one.
    void setBaseLayer(std::shared_ptr<MapBaseLayer> base);
    std::shared_ptr<MapBaseLayer> baseLayer() const { return base_; }
    // How often the cached base image and the cached figure layers were drawn (for tests of
    // the caches).
    int baseRedrawCount() const { return baseRedraws_; }
    int layerCacheRedrawCount() const { return compositeRedraws_; }

signals:
    // "OnMapClick": a left click on the map not taken by a pin or a figure.
    void mapClick(double lon, double lat);
    // "MouseMove": the pointer's position and its window pixel.
    void mouseMoved(double lon, double lat, int x, int y);
    // "OnPinClick": the pin's position, its layer number and unit id (PinActionEnabled).
    void pinClick(double lon, double lat, int layer, int unitId);
    // "OnChangeScaleComplete": the scale index has changed (by any caller).
    void changeScaleComplete();
    // "FigClick" is emitted by the clicked figure layer (MapFigureLayer::figClick).

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

public:
    // The click handling as the mouse events run it, for tests and the key-driven callers:
    // pins first, then figure layers from the top, then the map.
    void clickAt(QPointF windowPoint);

private:
    struct Unit {
        int id = 0;
        MapPoint pos;
        QColor colour;
        QString comment;
        int icon = -1;
        bool showComment = false;
        QColor commentText = Qt::black, commentBack = QColor(255, 255, 225);
    };
    struct UnitLayer {
        int number = 0;
        bool flag = false;
        QString text;
        int value = 0;
        QSize iconSize = QSize(16, 16);
        std::vector<Unit> units;
    };
    static QRectF iconBox(const MapProjection& proj, const UnitLayer& l, const Unit& u);
    UnitLayer* findLayer(int layer);
    const UnitLayer* findLayer(int layer) const;
    void paintOverlays(QPainter& p, const MapProjection& proj) const;
    // From linked layer `firstLayer` up, then the pins and the centre cross.
    void paintOverlays(QPainter& p, const MapProjection& proj, size_t firstLayer) const;
    void paintBase(QPainter& p, const MapProjection& proj) const;
    // Places the balloons of the pins in view so that they hide none placed before them where
    // the view leaves room (see MapView.cpp).
    std::vector<CommentBox> placeComments(const MapProjection& proj, const QFontMetricsF& fm) const;
    const QImage& baseImage();
    void invalidateBase();
    bool pinHit(const MapProjection& proj, QPointF pt, int* layer, int* unitId, MapPoint* pos) const;

    QString mapDir_;
    MapPoint centre_{139.76, 35.68};
    int scale_ = 10;
    int dir_ = 0;
    int mapScroll_ = 0, scrollWidth_ = 0, detailedRoadMap_ = 0;
    bool homeVisible_ = true, scaleVisible_ = true, pinAction_ = false, mapAction_ = true;
    bool layerAbove_ = false;
    MapColors colors_;
    std::shared_ptr<MapBaseLayer> base_;
    std::vector<QPointer<MapFigureLayer>> links_;
    std::vector<UnitLayer> unitLayers_;   // drawn first to last
    std::vector<QImage> icons_;
    QImage baseCache_;
    bool baseStale_ = true;
    int baseRedraws_ = 0;
    // Cached images of the figure layers: chain_[k] is the base with linked layers 0..k drawn,
    // made while those layers were at chainIds_/chainRevs_. A changed layer drops its image
    // and those above it; the images below stay.
    std::vector<QImage> chain_;
    std::vector<const MapFigureLayer*> chainIds_;
    std::vector<quint64> chainRevs_;
    std::vector<const MapFigureLayer*> lastIds_;
    std::vector<quint64> lastRevs_;   // at the previous repaint
    int compositeRedraws_ = 0;
    QPointF dragStart_;
    MapPoint dragCentre_;
    bool dragging_ = false, dragMoved_ = false;
};

// The three layer helpers the windows use to ask before they add or remove.
// True when the layer exists; the outputs then hold its values.
bool GetMapLayer(const MapView* map, int layer, bool* flag, QString* text, int* number);
// True when the unit exists on the layer.
bool GetMapUnit(const MapView* map, int layer, int unitId);
// Deletes the layer when it exists; silent otherwise.
void DeleteMapLayer(MapView* map, int layer);
