/*
 * Holds the drawn day page as an image and lays the section and the cursor over it at paint time.
 * redrawChart() and clearPicture() refill the image, while setCursorLine() and setSection() only
 * request a repaint of the pixels they touch. The setters for trip, geometry, switches and
 * settings just store their value, so redrawChart() has to follow before the picture matches them.
 */
#include "chart/GraphPlaneWidget.h"

#include "chart/ChartFrameItem.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

GraphPlaneWidget::GraphPlaneWidget(QWidget* parent) : QWidget(parent), trip_(&TheTrip())
{
    setObjectName(QStringLiteral("GraphPlane"));
    // Qt no longer erases the background, so paintEvent() has to cover the whole exposed
    // rectangle, which both of its branches do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(200, 100);
    resize(kPlaneDesignWidth, kPlaneDesignHeight);
}

void GraphPlaneWidget::redrawChart()
{
    hasPage_ = false;
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (!trip_ || trip_->General.ID < 1) {
        clearPicture();
        return;
    }
    const qsizetype p = trip_->General.CurrentPage;
    // Pages count from 1 and index the vector directly, so element 0 is not a page.
    if (p < 1 || p > Ubound(trip_->OpDataPages)) {
        clearPicture();
        return;
    }
    picture_ = RenderChartPage(size, trip_->General, trip_->OpDataPages[size_t(p)], geometry_, view_, settings_);
    hasPage_ = true;
    update();
}

void GraphPlaneWidget::clearPicture()
{
    hasPage_ = false;
    // The picture of the same size is painted over: a fresh one costs the first touch of its
    // memory, which on opening a trip comes on top of the load.
    const QSize wanted = size().expandedTo(QSize(1, 1));
    if (picture_.size() != wanted || picture_.format() != QImage::Format_RGB32)
        picture_ = QImage(wanted, QImage::Format_RGB32);
    picture_.fill(settings_.slot(0));
    update();
}

void GraphPlaneWidget::setCursorLine(double second, bool visible)
{
    // The old strip is worked out before the fields change; afterwards its place would be lost and
    // the old line would stay on screen.
    const QRect before = cursorVisible_ ? cursorStrip(cursorSecond_) : QRect();
    cursorSecond_ = second;
    cursorVisible_ = visible;
    const QRect after = cursorVisible_ ? cursorStrip(cursorSecond_) : QRect();
    if (!before.isNull())
        update(before);
    if (!after.isNull())
        update(after);
}

void GraphPlaneWidget::setSection(bool visible, double left, double width)
{
    const QRect before = sectionVisible_ ? sectionStrip() : QRect();
    sectionVisible_ = visible;
    sectionLeft_ = left;
    sectionWidth_ = width;
    const QRect after = sectionVisible_ ? sectionStrip() : QRect();
    update(before.united(after));
}

qint32 GraphPlaneWidget::secondAt(int x) const
{
    const int w = std::max(1, width());
    // At 24 hours the scale is 86550 wide, so pixel 500 of 1000 gives 43275. Pixels in the right
    // margin give seconds past the visible span.
    return qint32(std::lround(geometry_.ScaleLeft + double(x) * geometry_.ScaleWidth / w));
}

QRect GraphPlaneWidget::cursorStrip(double second) const
{
    const int x = int(std::floor(PixelX(geometry_, size(), second)));
    return QRect(x - 2, 0, 5, height());
}

QRect GraphPlaneWidget::sectionStrip() const
{
    const double x0 = PixelX(geometry_, size(), sectionLeft_);
    const double x1 = PixelX(geometry_, size(), sectionLeft_ + sectionWidth_);
    // min and abs accept a negative width, and two spare pixels on the left cover the edge line.
    return QRect(int(std::floor(std::min(x0, x1))) - 2, 0, int(std::ceil(std::abs(x1 - x0))) + 5, height());
}

QImage GraphPlaneWidget::grabPlane()
{
    QImage image(size(), QImage::Format_RGB32);
    render(&image);
    return image;
}

void GraphPlaneWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = event->rect();
    if (picture_.size() == size())
        painter.drawImage(r, picture_, r);
    else
        painter.fillRect(r, settings_.slot(0));
    if (!sectionVisible_ && !cursorVisible_)
        return;
    // The clip is set before the transform because r is in pixels, while the two items draw in
    // chart units.
    painter.setClipRect(r);
    painter.setTransform(ChartTransform(geometry_, size()));
    if (sectionVisible_)
        ChartSectionItem::paint(painter, geometry_, sectionLeft_, sectionWidth_, settings_.slot(7));
    if (cursorVisible_)
        ChartCursorItem::paint(painter, geometry_, cursorSecond_, settings_.slot(6));
}

void GraphPlaneWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // hasPage_ tells whether the picture shows a page, so a cleared chart stays empty when
    // resized.
    if (hasPage_)
        redrawChart();
    else
        clearPicture();
}

void GraphPlaneWidget::mouseMoveEvent(QMouseEvent* event)
{
    emit pointerMoved(secondAt(int(event->position().x())), event->buttons());
}
