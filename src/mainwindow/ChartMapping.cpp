/*
 * Turns chart geometry into sample indexes, scale positions and colours, and draws chart lines and
 * rectangles on exact device pixels. SetDrawWindow works out the first index before the last,
 * which builds on it, and stores both in the geometry and in the trip header. The drawing
 * functions share one pattern: they take the painter's transform, map the points to whole pixels
 * themselves, draw with the transform reset, and restore the painter.
 */
#include "mainwindow/ChartMapping.h"

#include "core/ValueConverters.h"

// Sample indexes count from 1, so a left edge at or before the page start gives 1. With a page
// starting at 3600 and a left edge at 3700 the result is 100.
qint32 FirstDrawIndex(double scaleLeft, qint32 pageStartSecond)
{
    if (scaleLeft <= pageStartSecond)
        return 1;
    return qint32(RoundHalfEven(scaleLeft - pageStartSecond));
}

// A width of 600 from index 100 gives 701. The result is not limited to the samples the page has,
// so a loop over it needs its own bound.
qint32 LastDrawIndex(double scaleWidth, qint32 firstDrawIndex)
{
    return qint32(RoundHalfEven(scaleWidth + firstDrawIndex + 1));
}

void SetDrawWindow(ChartGeometry& geometry, GeneralData& header)
{
    geometry.FirstDrawIndex = FirstDrawIndex(geometry.ScaleLeft, geometry.PageStartSecond);
    geometry.LastDrawIndex = LastDrawIndex(geometry.ScaleWidth, geometry.FirstDrawIndex);
    header.FirstDrawIndex = geometry.FirstDrawIndex;
    header.LastDrawIndex = geometry.LastDrawIndex;
}

double ChartHeightFactorFor(int planeHeightPixels, bool mainResize)
{
    // A height of 0 or less, as before the first layout, counts as unscaled, so the chart is not
    // squeezed to nothing.
    if (!mainResize || planeHeightPixels <= 0)
        return 1;
    return double(planeHeightPixels) / double(kPlaneDesignHeight);
}

double SpeedMultiplier(bool bikeBands)
{
    return bikeBands ? kBikeSpeedMultiplier : 1.0;
}

// Divides the height zeroY into 7 steps of 20, or 6 steps of 10 for the bike bands. With zeroY =
// 140 and 7 steps, the first grid line lies at 120 and the label "140" at 0. With 6 steps the
// seventh label would fall above the chart, so it is hidden.
SpeedScaleLayout LayoutSpeedScale(bool bikeBands, double zeroY)
{
    SpeedScaleLayout l;
    l.Steps = bikeBands ? 6 : 7;
    l.Line6Visible = !bikeBands;
    // The product is formed in full width: at a tall window a 16-bit product overflowed and
    // left the grid where it was.
    for (int k = 1; k <= 5; ++k)
        l.GridY[size_t(k - 1)] = zeroY - (zeroY * k) / l.Steps;
    const int step = bikeBands ? 10 : 20;
    for (int i = 1; i <= 7; ++i) {
        l.Labels[size_t(i - 1)] = QString::number(step * i);
        l.LabelVisible[size_t(i - 1)] = i <= l.Steps;
        l.LabelY[size_t(i - 1)] = zeroY - (zeroY * i) / l.Steps;
    }
    return l;
}

double GridLineY(int k, double heightFactor)
{
    // At factor 1, k = 0 gives 140, the bottom, and k = 7 gives 0, the top.
    return (140.0 - 20.0 * k) * heightFactor;
}

// Red is the lowest byte, then green, then blue: 255 is pure red. A set top bit means that the low
// byte is the number of a system colour instead.
QColor ColorFromStored(qint32 stored)
{
    const quint32 v = quint32(stored);
    if (v & 0x80000000u) {
        // The few system colours the slots use: window background, window text, button text.
        switch (v & 0xFF) {
        case 5: return QColor(255, 255, 255);
        case 8: return QColor(0, 0, 0);
        case 18: return QColor(0, 0, 0);
        default: return QColor(192, 192, 192);
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <vector>

namespace {

// Uses only the scale and shift of the transform, so a rotated or sheared painter is not
// supported. With a scale of 0.5 and a shift of 10, x = 25 maps to 22.5 and rounds to 23.
struct PixelMapper {
    explicit PixelMapper(const QTransform& t) : t_(t) {}
    QPoint operator()(const QPointF& p) const
    {
        return QPoint(qRound(p.x() * t_.m11() + t_.dx()), qRound(p.y() * t_.m22() + t_.dy()));
    }
    QTransform t_;
};

QPen PixelPen(const QColor& color)
{
    QPen pen(color);
    // Width 0 is Qt's cosmetic pen, one pixel wide under whatever transform is set.
    pen.setWidth(0);
    return pen;
}

} // namespace

void DrawChartLines(QPainter& painter, const QLineF* lines, int count, const QColor& color)
{
    if (count <= 0)
        return;
    // Must be taken before resetTransform, which would leave only the identity to map with.
    const PixelMapper map(painter.transform());
    painter.save();
    painter.resetTransform();
    painter.setPen(PixelPen(color));
    // Segments that join end to start are drawn as one polyline; at coarse scales many
    // consecutive points fall on one pixel and add nothing.
    QPolygon chain;
    chain.reserve(count + 1);
    auto flush = [&] {
        // A chain that shrank to one pixel is drawn as a point; otherwise a very short line would
        // vanish at coarse scales.
        if (chain.size() == 1)
            painter.drawPoint(chain.front());
        else if (chain.size() > 1)
            painter.drawPolyline(chain);
        chain.clear();
    };
    QPointF previousEnd;
    for (int i = 0; i < count; ++i) {
        // The ends are compared in chart coordinates, before rounding, and a segment that starts
        // elsewhere begins a new chain. Gaps in the data therefore stay open.
        if (i == 0 || lines[i].p1() != previousEnd) {
            flush();
            chain << map(lines[i].p1());
        }
        const QPoint q = map(lines[i].p2());
        if (chain.back() != q)
            chain << q;
        previousEnd = lines[i].p2();
    }
    flush();
    painter.restore();
}

void DrawChartPolyline(QPainter& painter, const QPolygonF& points, const QColor& color)
{
    if (points.isEmpty())
        return;
    const PixelMapper map(painter.transform());
    QPolygon pixels;
    pixels.reserve(points.size());
    for (const QPointF& p : points) {
        const QPoint q = map(p);
        // Points falling on the same pixel add nothing to the line.
        if (pixels.isEmpty() || pixels.back() != q)
            pixels << q;
    }
    painter.save();
    painter.resetTransform();
    painter.setPen(PixelPen(color));
    if (pixels.size() == 1)
        painter.drawPoint(pixels.front());
    else
        painter.drawPolyline(pixels);
    painter.restore();
}

void FillChartRect(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const PixelMapper map(painter.transform());
    const QPoint a = map(rect.topLeft());
    const QPoint b = map(rect.bottomRight());
    painter.save();
    painter.resetTransform();
    // A QRect built from two corners includes both: from pixel 10 to pixel 20 it covers 11 pixels,
    // and a rectangle of no width still shows one column.
    painter.fillRect(QRect(a, b), color);
    painter.restore();
}
