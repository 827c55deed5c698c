/*
 * Paints a usage bar in layers: the cleared background, a white trough with black edges, the
 * shaded fill, the edges again along the fill, and the reserve mark last so that it stays visible
 * on top. Horizontal positions are counted in thousandths of the box width.
 */
#include "coregui/UsageGauge.h"

#include "core/ValueConverters.h"

#include <QPainter>
#include <cmath>

void DrawUsageGauge(QPainter& painter, const QRectF& box, double capacity, double used, double reserve)
{
    painter.save();
    painter.fillRect(box, painter.background());
    // Written as a negation so that a NaN capacity is caught too; capacity <= 0 would let it
    // through.
    if (!(capacity > 0) || !std::isfinite(used)) {
        painter.restore();
        return;
    }
    const double left = box.left();
    const double width = box.width();
    const double unit = width / 1000.0;
    // Per mille to one tenth of a percent, as the bar's text shows it.
    const double usedMille = Val(FormatFixed(used / capacity * 100.0, 1)) * 10.0;
    const double top = box.top() + box.height() / 6.0;
    const double bottom = box.top() + box.height() - box.height() / 6.0;

    painter.fillRect(QRectF(QPointF(left, top), QPointF(left + width, bottom)), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QPointF(left, top), QPointF(left + width, top));
    painter.drawLine(QPointF(left, bottom), QPointF(left + width, bottom));

    // With capacity 3, used 1 and a width of 500, 33.3 percent gives 333 per mille, and at 0.5
    // units each the bar ends 166.5 from the left.
    const double barEnd = left + unit * usedMille;
    const qint64 h = qint64(RoundHalfEven(bottom - top));
    // Boxes lower than 32 units would give a step of 0; one line per shade then.
    const qint64 step = qMax<qint64>(1, (h / 2) / 16);
    int red = 0, green = 0;
    for (qint64 i = 1; i <= h / 2; ++i) {
        painter.setPen(QPen(QColor(red, green, 255), 1));
        painter.drawLine(QPointF(left, top + i), QPointF(barEnd, top + i));
        painter.drawLine(QPointF(left, bottom - i), QPointF(barEnd, bottom - i));
        // White takes 15 steps of 17. With h = 64 the step is 2, so the loop ends at i = 30 and
        // the middle keeps the trough's white.
        if (i % step == 0) {
            red = qMin(255, red + 17);
            green = qMin(255, green + 17);
        }
        if (red >= 255 && green >= 255)
            break;
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QPointF(left, top), QPointF(barEnd, top));
    painter.drawLine(QPointF(left, bottom), QPointF(barEnd, bottom));

    if (reserve > 0) {
        const double markMille = Val(FormatFixed((capacity - reserve) / capacity * 100.0, 1)) * 10.0;
        const double x = left + unit * markMille;
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
    }
    painter.restore();
}
