/*
 * Paints the trip's speed strip with a marked section and a cursor line over it, and reports mouse
 * moves and presses as signals. Section and cursor are stored in strip units and scaled only while
 * painting, so they keep their place when the widget is resized. The setters change this state and
 * request a repaint.
 */
#include "map/SpeedStripView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Twips of a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

} // namespace

SpeedStripView::SpeedStripView(QWidget* parent) : QWidget(parent) {}

void SpeedStripView::updateScale(bool remake, bool bikeBands)
{
    // Without remake an existing scale is kept, even after a change of height.
    if (remake || scale_.Margin <= 0)
        scale_ = MakeStripScale(std::max(1, height()) * kTwipsPerPixel, bikeBands);
    // Set on each call, so a change of bands takes effect here even when the scale is kept.
    scale_.Factor = bikeBands ? 2.3333335 : 1.0;
    update();
}

void SpeedStripView::setCursorLine(double x, bool visible)
{
    cursorVisible_ = visible;
    // Hiding the line keeps its last position.
    if (visible)
        cursorX_ = x;
    update();
}

void SpeedStripView::showSection(double left, double width)
{
    sectionShown_ = true;
    sectionLeft_ = left;
    sectionWidth_ = width;
    update();
}

void SpeedStripView::setSectionWidth(double width)
{
    sectionWidth_ = width;
    update();
}

void SpeedStripView::hideSection()
{
    sectionShown_ = false;
    sectionWidth_ = 0;
    update();
}

double SpeedStripView::unitX(int pixelX) const
{
    // The half pixel aims at the pixel's middle, so pixelX returns the same pixel: at width 300,
    // pixel 10 becomes 10.5 / 300 of the strip and floors back to 10.
    return (pixelX + 0.5) * kStripWidth / std::max(1, width());
}

int SpeedStripView::pixelX(double unitX) const
{
    return int(std::floor(unitX * std::max(1, width()) / kStripWidth));
}

void SpeedStripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Look look = lookSource_ ? lookSource_() : Look{};
    const QSize area = size();
    PaintSpeedStrip(painter, area, TheTrip(), scale_, look.Strip);
    const double sx = area.width() / double(kStripWidth);
    const double sy = area.height() / double(scale_.Height());
    if (sectionShown_) {
        // A negative width is drawn as zero, leaving only a line at the section's left edge.
        const QRectF r(QPointF(sectionLeft_ * sx, scale_.Margin * sy),
                       QPointF((sectionLeft_ + std::max(0.0, sectionWidth_)) * sx, scale_.ZeroY() * sy));
        painter.fillRect(r, QColor(0, 192, 192, 90));
        painter.setPen(QColor(0, 192, 192));
        painter.drawRect(r);
    }
    // Drawn last so that the section's fill does not cover it.
    if (cursorVisible_) {
        painter.setPen(look.Cursor);
        painter.drawLine(QPointF(cursorX_ * sx, scale_.Margin * sy), QPointF(cursorX_ * sx, scale_.ZeroY() * sy));
    }
}

void SpeedStripView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    // The height conversion is the inverse of the vertical scaling in paintEvent.
    emit pointerMoved(unitX(int(p.x())), p.y() * scale_.Height() / std::max(1, height()));
}

void SpeedStripView::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->button(), event->modifiers(), event->globalPosition().toPoint());
}
