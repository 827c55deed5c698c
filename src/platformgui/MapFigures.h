#pragma once
// The figures drawn over the map (route polylines, arrows, circles, texts, marks) and the
// layers that hold them. A layer is linked into one or more map views, which repaint when it
// or a figure on it changes; MapFigurePainter draws them.
#include "platform/MapProjection.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QPainter;

// Figure kinds; the numbers are what the figure reports as its type.
enum class MapFigureType {
    Polyline = 3,   // a route polyline
    Text = 5,       // a text at one point ("●" marks)
    Circle = 6,     // a circle with a radius in metres
    Arrow = 8,      // a polyline with an arrow head at point 0
    Marks = 9,      // many marks at many points, one colour each (see MapFigure::addMarkRgb)
};

class MapFigureLayer;

// One figure. Changing a figure that is on a layer repaints the views showing that layer.
class MapFigure {
public:
    explicit MapFigure(MapFigureType type);
    MapFigureType type() const { return type_; }

    // Polylines and arrows: the vertices.
    void addPoint(double lon, double lat);
    int pointCount() const { return int(points_.size()); }
    MapPoint point(int index) const;            // {0, 0} outside the range
    double pointX(int index) const { return point(index).lon; }
    double pointY(int index) const { return point(index).lat; }
    void setPoint(int index, double lon, double lat);   // ignored outside the range
    const std::vector<MapPoint>& points() const { return points_; }
    // Marks: one point and one colour per mark, all drawn alike: as the figure's text (Detail
    // and font, as a text figure draws it) or, with a radius above 0, as circles of that radius
    // in the brush hatch; pen and brush take the mark's colour. Hundreds of thousands stay
    // compact (a point and a colour each) and are drawn in one pass that paints each window
    // pixel's last mark only. Marks are not hit by clicks: a click goes to what lies below.
    void addMarkRgb(double lon, double lat, QRgb rgba);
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
    void setArrowLength(double metres) { arrowLength_ = metres; }
    void setArrowType(int v) { arrowType_ = v; touch(); }
    int arrowAngle() const { return arrowAngle_; }
    void setArrowAngle(int degrees);
    void setArrowDir(int v) { arrowDir_ = v; touch(); }
    void setArrowUnitType(int v) { arrowUnitType_ = v; }

    // Bumped by every change; the layer's caches key on it.
    quint64 revision() const { return revision_; }

    // Mercator vertices, bounds and the per-scale simplification, rebuilt when the revision
    // changes.
    struct Cache;
    const Cache& cache() const;
    // The box a text (or a mark drawn as text) takes centred on a window point, frame included.
    QRectF textBox(QPointF at) const;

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

// What a figure keeps between repaints, rebuilt when its revision changes: the Mercator
// vertices and their bounds, and what MapFigurePainter fills in as it draws.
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
    // Paints every figure (culled and simplified as MapFigurePainter says).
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
