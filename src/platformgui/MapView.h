#pragma once
// The map widget the route map and the place picker draw on. It stands where an outside map
// component stood and offers the calls those windows make of it: the view (centre, one of 17
// scales, rotation), figure layers (route polylines, arrows, circles, texts), unit layers
// (pins with comments), hit testing, four events and rendering to an image. The maths is
// MapProjection's, the figures are MapFigures' and MapFigurePainter's, the pins MapPinLayers'.
//
// Positions are Tokyo-datum decimal degrees everywhere in this interface (longitude first);
// the "E…"/"N…" texts of the windows are converted in core/Coordinates.
//
// Painting: the base layer (background, coastlines, graticule) goes into a cached image that
// is redrawn only when the view, the size, the colours or the base data change. Each figure
// layer that did not change since the previous repaint (the route, while the marker moves)
// gets a cached image over the one below it; the layers from the lowest changed one up and
// the pins are painted on every repaint, so moving a marker costs only the marker.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include "platformgui/MapColors.h"
#include "platformgui/MapFigures.h"
#include "platformgui/MapPinLayers.h"
#include "platform/MapProjection.h"
#include <memory>
#include <vector>

class QPainter;
class MapBaseLayer;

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
    void setScrollWidth(int w) { scrollWidth_ = w; }
    // No road data exist offline: kept, shows nothing more.
    int detailedRoadMap() const { return detailedRoadMap_; }
    void setDetailedRoadMap(int v) { detailedRoadMap_ = v; }
    void setHomeVisible(bool v);    // a small cross at the centre
    void setScaleVisible(bool v);   // the scale bar at the bottom left
    bool pinActionEnabled() const { return pinAction_; }
    void setPinActionEnabled(bool on) { pinAction_ = on; }
    void setMapActionEnabled(bool on) { mapAction_ = on; }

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
    using CommentBox = MapCommentBox;
    std::vector<CommentBox> commentBoxes() const;

    // --- Misc -----------------------------------------------------------------------------
    // Repaints the overlays (and the base when it is stale).
    void refreshDraw();
    // The whole view (base and overlays) as an image of the widget's size, or of `size`.
    QImage renderToImage(QSize size = QSize()) const;
    // Paints the view into `target` (a printer page or an image) scaled to fill it.
    void render(QPainter& p, const QRect& target) const;
    using QWidget::render;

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
    void paintOverlays(QPainter& p, const MapProjection& proj) const;
    // From linked layer `firstLayer` up, then the pins and the centre cross.
    void paintOverlays(QPainter& p, const MapProjection& proj, size_t firstLayer) const;
    void paintBase(QPainter& p, const MapProjection& proj) const;
    const QImage& baseImage();
    void invalidateBase();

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
    MapPinLayers pins_;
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
