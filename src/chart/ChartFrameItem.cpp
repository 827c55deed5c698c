/*
 * Computes and draws the parts that belong to the plane rather than to the samples: background,
 * frame, cursor line and section rectangle. The geometry functions return chart coordinates
 * without touching a painter, and the matching paint functions draw what they return. Frame and
 * background go through the whole-pixel helpers, while cursor and section use a pen under the
 * transform the painter already carries.
 */
#include "chart/ChartFrameItem.h"

#include <QPainter>
#include <QPen>

namespace {

QPen Cosmetic(const QColor& c)
{
    QPen pen(c);
    // Cosmetic keeps the pen one device pixel wide; otherwise the scaling from seconds to pixels
    // would stretch it.
    pen.setCosmetic(true);
    pen.setWidth(1);
    return pen;
}

} // namespace

std::vector<QLineF> ChartFrameItem::lines(const ChartGeometry& g, const SpeedScaleLayout& layout)
{
    std::vector<QLineF> out;
    const double left = g.ScaleLeft;
    const double span = g.VisibleSpan;
    const double right = left + span;
    const double f = g.HeightFactor;
    // On a plane 281 pixels high with factor 1, 140 units map to row 280, the last one; the full
    // 140.5 would map to 281, just outside.
    const double bottom = 140.0 * f;
    // Shape1(1): the border over the span's width.
    out.emplace_back(left, 0, right, 0);
    out.emplace_back(right, 0, right, bottom);
    out.emplace_back(right, bottom, left, bottom);
    out.emplace_back(left, bottom, left, 0);
    for (double y : layout.GridY)
        out.emplace_back(left, y, right, y);
    // On the six-step scale a sixth line would fall on the top border, so it is drawn for seven
    // steps only.
    if (layout.Line6Visible)
        out.emplace_back(left, GridLineY(6, f), right, GridLineY(6, f));
    for (int k = 1; k <= 11; ++k) {
        const double x = left + span * k / 12.0;
        out.emplace_back(x, 0, x, bottom);
    }
    for (int m = 1; m < 72; ++m) {
        // Every sixth tick would fall on a full-height line: 6/72 is 1/12.
        if (m % 6 == 0)
            continue;
        const double x = left + span * m / 72.0;
        out.emplace_back(x, 136.0 * f, x, 140.0 * f);
    }
    return out;
}

void ChartFrameItem::paintBackground(QPainter& painter, const ChartGeometry& g, const QColor& back)
{
    FillChartRect(painter, QRectF(g.ScaleLeft, 0, g.ScaleWidth, g.scaleHeight()), back);
}

void ChartFrameItem::paint(QPainter& painter, const ChartGeometry& g, const SpeedScaleLayout& layout,
                           const QColor& line)
{
    const std::vector<QLineF> l = lines(g, layout);
    DrawChartLines(painter, l.data(), int(l.size()), line);
}

QLineF ChartCursorItem::line(const ChartGeometry& g, double second)
{
    return QLineF(second, 0, second, g.scaleHeight());
}

void ChartCursorItem::paint(QPainter& painter, const ChartGeometry& g, double second, const QColor& color)
{
    painter.setPen(Cosmetic(color));
    painter.drawLine(line(g, second));
}

QRectF ChartSectionItem::rect(const ChartGeometry& g, double left, double width)
{
    return QRectF(left, 0, width, 140.0 * g.HeightFactor);
}

void ChartSectionItem::paint(QPainter& painter, const ChartGeometry& g, double left, double width,
                             const QColor& color)
{
    QColor fill = color;
    // An alpha of 60 out of 255 lets the curves under the section show through.
    fill.setAlpha(60);
    painter.setPen(Cosmetic(color));
    painter.setBrush(fill);
    painter.drawRect(rect(g, left, width));
    painter.setBrush(Qt::NoBrush);
}
