#include "chart/ChartMapping.h"

#include "core/ValueConverters.h"

qint32 FirstDrawIndex(double scaleLeft, qint32 pageStartSecond)
{
    if (scaleLeft <= pageStartSecond)
        return 1;
    return qint32(RoundHalfEven(scaleLeft - pageStartSecond));
}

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
    if (!mainResize || planeHeightPixels <= 0)
        return 1;
    return double(planeHeightPixels) / double(kPlaneDesignHeight);
}

double SpeedMultiplier(bool bikeBands)
{
    return bikeBands ? kBikeSpeedMultiplier : 1.0;
}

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
    return (140.0 - 20.0 * k) * heightFactor;
}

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

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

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
    pen.setWidth(0);
    return pen;
}

// One-pixel lines of one opaque colour written straight into a 32-bit image the painter draws
// on, without clipping or blending: the raster engine sets up each short segment at a cost
// far above the few pixels it fills, which made the curves most of a repaint. Anything else
// (a printer, a clip, a translucent colour) is drawn by the painter.
class PixelWriter {
public:
    static std::optional<PixelWriter> For(const QPainter& painter, const QColor& color)
    {
        QPaintDevice* device = painter.device();
        if (!device || device->devType() != QInternal::Image || color.alpha() != 255 || painter.hasClipping() ||
            painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
            return std::nullopt;
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        if ((f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) ||
            image->devicePixelRatio() != 1.0 || image->isNull())
            return std::nullopt;
        PixelWriter w;
        // The buffer the raster engine itself draws into (it took it when painting began).
        w.bits_ = const_cast<uchar*>(image->constBits());
        w.stride_ = image->bytesPerLine();
        w.width_ = image->width();
        w.height_ = image->height();
        w.value_ = color.rgba();
        return w;
    }

    void point(const QPoint& p)
    {
        if (p.x() >= 0 && p.y() >= 0 && p.x() < width_ && p.y() < height_)
            row(p.y())[p.x()] = value_;
    }

    // Both ends included, pixel for pixel as the raster engine draws a one-pixel aliased line
    // between whole-pixel points: stepping along the longer axis from the end where it is
    // smaller, the other coordinate in 16.16 fixed point from half a step in where it grows.
    void line(QPoint a, QPoint b)
    {
        int dx = b.x() - a.x();
        int dy = b.y() - a.y();
        if (dx == 0 && dy == 0) {
            point(a);
            return;
        }
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        if ((xMajor ? dx : dy) < 0) {
            std::swap(a, b);
            dx = -dx;
            dy = -dy;
        }
        const int steps = xMajor ? dx : dy;
        const qint64 inc = (qint64(xMajor ? dy : dx) << 16) / steps;
        qint64 minor = inc > 0 ? (32 * inc + 63) >> 6 : 0;
        if (xMajor) {
            for (int k = 0; k <= steps; ++k, minor += inc)
                point(QPoint(a.x() + k, a.y() + int(minor >> 16)));
        } else if (inc == 0) {
            if (a.x() < 0 || a.x() >= width_)
                return;
            for (int y = std::max(a.y(), 0), last = std::min(b.y(), height_ - 1); y <= last; ++y)
                row(y)[a.x()] = value_;
        } else {
            for (int k = 0; k <= steps; ++k, minor += inc)
                point(QPoint(a.x() + int(minor >> 16), a.y() + k));
        }
    }

private:
    PixelWriter() = default;
    quint32* row(int y) { return reinterpret_cast<quint32*>(bits_ + qsizetype(y) * stride_); }

    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    quint32 value_ = 0;
};

// A polyline in whole pixels: by the pixel writer where it can, else by the painter.
void DrawPixelPolyline(QPainter& painter, const QPolygon& chain, const QColor& color)
{
    if (chain.isEmpty())
        return;
    if (std::optional<PixelWriter> w = PixelWriter::For(painter, color)) {
        if (chain.size() == 1)
            w->point(chain.front());
        for (qsizetype i = 1; i < chain.size(); ++i)
            w->line(chain[i - 1], chain[i]);
        return;
    }
    painter.setPen(PixelPen(color));
    if (chain.size() == 1)
        painter.drawPoint(chain.front());
    else
        painter.drawPolyline(chain);
}

} // namespace

void DrawChartLines(QPainter& painter, const QLineF* lines, int count, const QColor& color)
{
    if (count <= 0)
        return;
    const PixelMapper map(painter.transform());
    painter.save();
    painter.resetTransform();
    // Segments that join end to start are drawn as one polyline; at coarse scales many
    // consecutive points fall on one pixel and add nothing.
    QPolygon chain;
    chain.reserve(count + 1);
    auto flush = [&] {
        DrawPixelPolyline(painter, chain, color);
        chain.clear();
    };
    QPointF previousEnd;
    for (int i = 0; i < count; ++i) {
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
    DrawPixelPolyline(painter, pixels, color);
    painter.restore();
}

void FillChartRect(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const PixelMapper map(painter.transform());
    const QPoint a = map(rect.topLeft());
    const QPoint b = map(rect.bottomRight());
    painter.save();
    painter.resetTransform();
    painter.fillRect(QRect(a, b), color);
    painter.restore();
}
