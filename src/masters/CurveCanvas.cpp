/*
 * Draws a speed distribution as draggable points over a grid and turns a drag back into values.
 * values_ holds the shares and tops_ the matching point positions in twips; setValues derives the
 * second from the first, and both must keep the same length. A press finds the point with pointAt
 * and stores it in held_, moves change that bin and emit valueDragged, and a release clears held_.
 * Painting only reads this state.
 */
#include "masters/CurveCanvas.h"

#include "masters/DrawGraph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace DrawGraph;

namespace {
constexpr double kTwipsPerPixel = 15.0;
// Leaves room for the bin captions, whose boxes end at 3980 + 60 + 620 = 4660.
constexpr int kHeight = 4750;
const QColor kPointColour(220, 0, 0);
const QColor kCurveColour(0, 0, 200);
const QColor kGridColour(192, 192, 192);
} // namespace

CurveCanvas::CurveCanvas(QWidget* parent) : QWidget(parent)
{
    setBinCount(kLowBins);
    // Qt then does not clear the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void CurveCanvas::setBinCount(int bins)
{
    values_ = QVector<float>(bins, 0.0f);
    // The points start on the zero line, with their tops at 3980 - 90 = 3890.
    tops_ = QVector<int>(bins, ValueToY(0) - kHalfPoint);
    held_ = -1;
    updateGeometry();
    update();
}

// held_ is left alone, because a drag calls this on each move and must not lose its point. A value
// of 0.5 gives y 2230 and top 2140.
void CurveCanvas::setValues(const QVector<float>& values)
{
    values_ = values;
    tops_.resize(values_.size());
    for (int i = 0; i < values_.size(); ++i)
        tops_[i] = ValueToY(values_[i]) - kHalfPoint;
    update();
}

int CurveCanvas::topOf(int bin) const
{
    // An index out of range gives the position of the value 0.
    return tops_.value(bin, kBottom - kHalfPoint);
}

QPoint CurveCanvas::pointCentre(int bin) const
{
    return QPoint(BinX(bin), topOf(bin) + kHalfPoint);
}

QPoint CurveCanvas::pointCentrePixels(int bin) const
{
    const QPoint c = pointCentre(bin);
    return QPoint(int(std::lround(c.x() / kTwipsPerPixel)), int(std::lround(c.y() / kTwipsPerPixel)));
}

int CurveCanvas::pointAt(const QPoint& pixel) const
{
    const double x = pixel.x() * kTwipsPerPixel, y = pixel.y() * kTwipsPerPixel;
    // The mark's circle, with a pixel to spare.
    const double reach = kHalfPoint + kTwipsPerPixel;
    // The reach is 90 + 15 = 105 twips, or 7 pixels. Bins lie 350 twips apart, so two circles
    // never overlap and the first hit is the only one.
    for (int i = 0; i < values_.size(); ++i) {
        const QPoint c = pointCentre(i);
        if (std::hypot(x - c.x(), y - c.y()) <= reach)
            return i;
    }
    return -1;
}

QSize CurveCanvas::sizeHint() const
{
    // 11 bins give 4100 + 1000 = 5100 twips, or 340 pixels. The 1000 makes room for the unit text
    // to the right of the last bin.
    const int width = BinX(int(values_.size()) - 1) + 1000;
    return QSize(int(std::ceil(width / kTwipsPerPixel)), int(std::ceil(kHeight / kTwipsPerPixel)));
}

void CurveCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int bin = pointAt(event->position().toPoint());
    if (bin < 0)
        return;
    held_ = bin;
    percentText_ = PercentText(topOf(bin) + kHalfPoint);
    statsText_ = FormatDistStats(values_);
    update();
}

void CurveCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (held_ < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // The centre follows the mouse's place within the mark, counted from the mark's centre:
    // top + half + (mouse y - top).
    const double mouseY = event->position().y() * kTwipsPerPixel;
    int centre = int(std::lround(mouseY)) + kHalfPoint;
    // Stops the point at the 0 and 100 % lines, so YToValue below gives 0 to 1.
    centre = qBound(kTop, centre, kBottom);
    tops_[held_] = centre - kHalfPoint;
    percentText_ = PercentText(centre);
    const float value = YToValue(centre);
    const int bin = held_;
    values_[bin] = value;
    // The value is stored before the signal, so a slot that calls values() sees it. The redraw
    // below uses values_ as the slot leaves it.
    emit valueDragged(bin, value);
    // The curve and every point are drawn again from the values.
    setValues(values_);
    // update() only schedules the painting, so a text set after setValues still appears together
    // with the new curve.
    statsText_ = FormatDistStats(values_);
}

void CurveCanvas::mouseReleaseEvent(QMouseEvent*)
{
    release();
}

void CurveCanvas::release()
{
    // The label texts stay as they are; held_ alone decides whether they are drawn.
    held_ = -1;
    update();
}

void CurveCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
    QFont f = font();
    // In the scaled painter 165 units come out as 11 pixels.
    f.setPixelSize(165);
    p.setFont(f);
    const int bins = int(values_.size());
    const int right = BinX(bins - 1);

    QPen grid(kGridColour);
    // A cosmetic pen ignores the scaling; otherwise a line of width 1 would shrink to a fifteenth
    // of a pixel.
    grid.setCosmetic(true);
    p.setPen(grid);
    for (int k = 0; k <= 10; ++k) {
        // A tenth of the height is 3500 / 10 = 350, the same number as kBinWidth, so changing the
        // bin width would also move these lines.
        const int y = kBottom - kBinWidth * k;
        p.drawLine(kLeft, y, right, y);
    }
    for (int i = 0; i < bins; ++i)
        p.drawLine(BinX(i), kTop, BinX(i), kBottom);

    p.setPen(Qt::black);
    for (int k = 0; k <= 10; ++k) {
        const int y = kBottom - kBinWidth * k;
        p.drawText(QRect(0, y - 120, kLeft - 60, 240), Qt::AlignRight | Qt::AlignVCenter, QString::number(10 * k));
    }
    p.drawText(QRect(0, kTop - 420, kLeft + 200, 220), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("[%]"));
    // Bin captions below the axis: lower bound, wave dash and upper bound, one under the other.
    for (int i = 0; i < bins; ++i) {
        // The last bin is open upwards and shows its lower bound alone: 100 with 11 bins.
        const QString text = i < bins - 1
            ? QString::number(10 * i) + QStringLiteral("\n～\n") + QString::number(10 * i + 10)
            : QString::number(10 * i);
        p.drawText(QRect(BinX(i) - 175, kBottom + 60, 350, 620), Qt::AlignHCenter | Qt::AlignTop, text);
    }
    // Under the last bin's caption, which has one line only.
    p.drawText(QRect(right - 100, kBottom + 300, 1000, 240), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("[ｋｍ/ｈ]"));

    // The curve: a dot at the first sample, then a line from each sample to the next. Samples
    // beyond 0 or 1 are drawn along the edge.
    QPen curve(kCurveColour);
    curve.setCosmetic(true);
    curve.setWidth(1);
    p.setPen(curve);
    const QVector<QPoint> samples = SmoothCurveSamples(values_);
    if (!samples.isEmpty()) {
        p.drawPoint(samples.first());
        for (int i = 1; i < samples.size(); ++i)
            p.drawLine(samples[i - 1], samples[i]);
    }

    // Switched on after the grid and the curve, so those are drawn without smoothing.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kPointColour);
    for (int i = 0; i < bins; ++i)
        p.drawEllipse(QRect(BinX(i) - kPointSize / 2, topOf(i), kPointSize, kPointSize));

    if (held_ >= 0) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        const QPoint c = pointCentre(held_);
        QRect label(c.x() + kPointSize / 2 + 30, topOf(held_) - 30, 900, 240);
        // With 11 bins the limit is 4100 + 650 = 4750. For bin 8 at x 3400 the label ends at 4419
        // and stays on the right; for bin 9 at 3750 it would end at 4769 and moves to the left of
        // its point.
        if (label.right() > BinX(bins - 1) + 650)
            label.moveRight(c.x() - kPointSize / 2 - 30);
        p.fillRect(label, QColor(255, 255, 225));
        p.drawText(label, Qt::AlignCenter, percentText_);
        p.drawText(QRect(kLeft, 20, right - kLeft + 600, 240), Qt::AlignLeft | Qt::AlignVCenter, statsText_);
    }
}
