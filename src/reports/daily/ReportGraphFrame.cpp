#include "reports/daily/ReportGraphFrame.h"

#include "core/CommonHelpers.h"
#include "core/SettingsStore.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace DailyReport {

namespace {

QFont LabelFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

}  // namespace

int GraphTwipsToPixels(int twips)
{
    return static_cast<int>(std::lround(twips * static_cast<double>(kGraphDotsPerInch) / 1440.0));
}

QImage NewReportGraphImage(int heightTwips)
{
    QImage image(GraphTwipsToPixels(kGraphWidthTwips), GraphTwipsToPixels(heightTwips), QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(kGraphDotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

QColor ReportSpeedLineColour()
{
    bool ok = false;
    const double value = GetIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"),
                                       QStringLiteral("GrpColor"), QStringLiteral("0"))
                             .trimmed()
                             .toDouble(&ok);
    return ok && value == 1 ? QColor(0, 96, 192) : QColor(Qt::black);
}

ReportGraphSurface::ReportGraphSurface(QImage& image, double userHeight)
    : image_(image),
      userHeight_(userHeight),
      sx_(image.width() / kGraphUserWidth),
      sy_(image.height() / userHeight)
{
}

ReportGraphSurface::~ReportGraphSurface() { finish(); }

QPointF ReportGraphSurface::toPixel(double x, double y) const { return {x * sx_, y * sy_}; }

QPainter& ReportGraphSurface::painter()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setBrush(Qt::NoBrush);
    }
    return *painter_;
}

void ReportGraphSurface::finish()
{
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

void ReportGraphSurface::clear()
{
    finish();
    image_.fill(Qt::white);
}

// A width-1 pen is one screen pixel of the old display: three dots at the print resolution.
static QPen GraphPen(const QColor& colour, bool dotted, int width)
{
    QPen pen(colour);
    pen.setCosmetic(true);
    pen.setWidthF(3.0 * width);
    pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void ReportGraphSurface::line(double x1, double y1, double x2, double y2, const QColor& colour, bool dotted,
                              int width)
{
    QPainter& p = painter();
    p.setPen(GraphPen(colour, dotted, width));
    p.drawLine(toPixel(x1, y1), toPixel(x2, y2));
}

void ReportGraphSurface::box(double x1, double y1, double x2, double y2)
{
    QPainter& p = painter();
    p.setPen(GraphPen(Qt::black, false, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(toPixel(x1, y1), toPixel(x2, y2)));
}

double ReportGraphSurface::textWidth(const QString& text, double points) const
{
    return QFontMetricsF(LabelFont(points), &image_).horizontalAdvance(text) / sx_;
}

double ReportGraphSurface::textHeight(double points) const
{
    return QFontMetricsF(LabelFont(points), &image_).height() / sy_;
}

void ReportGraphSurface::text(double x, double y, const QString& text, double points, const QColor& colour)
{
    QPainter& p = painter();
    const QFont font = LabelFont(points);
    p.setFont(font);
    p.setPen(colour);
    const QFontMetricsF metrics(font, &image_);
    const QPointF at = toPixel(x, y);
    p.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
}

bool ReportGraphSurface::save(const QString& path)
{
    finish();
    if (ExistsPath(path, false))
        DeletePath(path, false);
    return image_.save(path, "BMP");
}

void ReportGraphFrame::drawGrid(const GraphGridLayout& layout)
{
    surface_.clear();
    for (int i = 1; i <= layout.lines; ++i) {
        const double y = 20 + (i - 1) * layout.gap;
        surface_.line(i == 1 ? 0 : kGraphLeft, y, kGraphUserWidth, y, Qt::black, i >= 2);
        const bool unit = i == 1;
        const QString label = unit ? QStringLiteral("km/h") : QString::number(layout.numberLabel(i));
        const double points = unit ? layout.unitFontPoints : layout.numberFontPoints;
        const double top = y - surface_.textHeight(points) + (unit ? 0 : 5);
        surface_.text(kGraphLeft - surface_.textWidth(label, points) - 300, top, label, points,
                      layout.labelColour);
    }
}

void ReportGraphFrame::drawBox(double bottom) { surface_.box(0, 0, 0.999 * kGraphUserWidth, bottom); }

ReportGraphFrame::Join ReportGraphFrame::JoinOf(qint16 previousDirection, qint16 direction)
{
    const bool before = HasPositionFix(previousDirection);
    const bool now = HasPositionFix(direction);
    if (before && now)
        return Join::Segment;
    if (!before && !now)
        return Join::ZeroLine;
    return Join::None;
}

bool ReportGraphFrame::join(double x1, double y1, qint16 previousDirection, double x2, double y2,
                            qint16 direction, double zeroLineY, const QColor& colour, int width, bool skip)
{
    switch (JoinOf(previousDirection, direction)) {
    case Join::Segment:
        if (!skip)
            surface_.line(x1, y1, x2, y2, colour, false, width);
        return true;
    case Join::ZeroLine:
        if (!skip && zeroLineY >= 0)
            surface_.line(x1, zeroLineY, x2, zeroLineY, colour, false, width);
        return true;
    case Join::None:
        break;
    }
    return false;
}

QString ReportGraphFrame::PicturePath(const QString& prefix, int n)
{
    return prefix + QString::number(n) + QStringLiteral(".bmp");
}

bool ReportGraphFrame::savePicture(const QString& prefix, int n) { return surface_.save(PicturePath(prefix, n)); }

}  // namespace DailyReport
