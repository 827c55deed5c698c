#pragma once
// The map's unit layers: pins at positions, each with a colour or an icon and a comment that
// can show in a balloon beside it. The layers are drawn above every figure, the first at the
// bottom; a layer's flag is its visibility. The map view keeps one set and repaints when the
// calls say they changed something.
#include "platform/MapProjection.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

class QFontMetricsF;
class QPainter;

// A pin's comment balloon as placed in a view.
struct MapCommentBox {
    int layer = 0, unitId = 0;
    QRectF rect;
};

class MapPinLayers {
public:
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
    // False when the layer does not exist.
    bool setLayerIconSize(int layer, int width, int height);
    // An icon from an image file for addUnit; -1 when it cannot be read.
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
    // The layers from the bottom up, a layer's icon size (invalid for a missing layer), and
    // whether a unit's comment shows and its colours (False when the unit does not exist).
    std::vector<int> layerOrder() const;
    QSize layerIconSize(int layer) const;
    bool getUnitComment(int layer, int unitId, bool* shown, QColor* text, QColor* back) const;

    // Places the balloons of the pins in view so that they hide none placed before them where
    // the view leaves room (MapPinLayers.cpp says how), in drawing order.
    std::vector<MapCommentBox> placeComments(const MapProjection& proj, const QFontMetricsF& fm) const;
    // The pins in view, then their balloons in the painter's font.
    void paint(QPainter& p, const MapProjection& proj) const;
    // The topmost visible pin whose icon box holds the window point: its layer, id and position.
    bool hit(const MapProjection& proj, QPointF pt, int* layer, int* unitId, MapPoint* pos) const;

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

    std::vector<UnitLayer> unitLayers_;   // drawn first to last
    std::vector<QImage> icons_;
};
