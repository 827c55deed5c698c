/*
 * Lays out and draws the map's two prints. For the composed page the geometry is worked out first,
 * from the sheet's proportions and the pictures' pixel sizes; a page writer then turns those user
 * units into device pixels while the pictures, heading and foot texts are placed. For the map
 * alone the view is rendered to an image and drawn at the size that keeps its scale. Both check
 * their pictures before they hand a drawing callback to the job runner, so a null picture returns
 * false with no job begun.
 */
#include "map/MapPrinting.h"

#include "coregui/WindowHelpers.h"
#include "platformgui/MapView.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <stdexcept>

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(double v)
{
    return int(std::nearbyint(v));
}

// A page in the user scale of the page's table, with text output that moves a current
// position: a print leaves the position after the text, an ended line goes back to x 0 one
// line lower.
class PageWriter {
public:
    // The factors are device pixels per user unit: 4992 pixels across a scale of 832 give 6. Only
    // the family is taken from the painter's font, so SetFont must run before text is measured or
    // printed.
    PageWriter(QPainter& p, const MapPrintGeometry& g) : p_(p)
    {
        const QPaintDevice* dev = p.device();
        sx_ = dev->width() / g.ScaleWidth;
        sy_ = dev->height() / g.ScaleHeight;
        font_ = QFont(p.font().family());
    }
    QRectF Device(double x, double y, double w, double h) const { return QRectF(x * sx_, y * sy_, w * sx_, h * sy_); }
    // The picture's own pixel count serves as its size in user units, so an 800-pixel map covers
    // 800 units whatever the printer's resolution.
    void Image(double x, double y, const QImage& img)
    {
        p_.drawImage(Device(x, y, img.width(), img.height()), img);
    }
    void Frame(double x, double y, double w, double h, QColor colour = Qt::black)
    {
        // A pen of width 0 is cosmetic: the line stays one device pixel thick at any scale.
        p_.setPen(QPen(colour, 0));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(Device(x, y, w, h));
    }
    void Fill(double x, double y, double w, double h, QColor colour) { p_.fillRect(Device(x, y, w, h), colour); }
    void SetFont(int points, bool bold)
    {
        font_.setPointSize(points);
        font_.setBold(bold);
    }
    void SetColour(QColor c) { colour_ = c; }
    // Measured against the print device and turned back into user units, so it equals the distance
    // Print moves x for the same text and font.
    double Width(const QString& text) const
    {
        return QFontMetricsF(font_, p_.device()).horizontalAdvance(text) / sx_;
    }
    void Print(const QString& text, bool endLine)
    {
        const QFontMetricsF m(font_, p_.device());
        p_.setFont(font_);
        p_.setPen(colour_);
        // drawText expects the baseline, so the ascent is added to let y mean the top of the line.
        p_.drawText(QPointF(x * sx_, y * sy_ + m.ascent()), text);
        x += m.horizontalAdvance(text) / sx_;
        if (endLine) {
            x = 0;
            y += m.height() / sy_;
        }
    }
    double x = 0, y = 0;

private:
    QPainter& p_;
    double sx_ = 1, sy_ = 1;
    QFont font_;
    QColor colour_ = Qt::black;
};

// Text that is already long enough comes back whole and is not cut; "45" padded to 3 places gives
// " 45".
QString PadLeft(const QString& text, int places)
{
    return text.size() >= places ? text : QString(places - text.size(), QLatin1Char(' ')) + text;
}

// Draws in layers, where later items cover earlier ones: map, heading band, strip with cursor,
// dialog snapshot, then the texts. The callback runs straight after the map, so an exception from
// it leaves a job that has already begun drawing.
void DrawPage(QPainter& painter, const MapPrintGeometry& g, const MapPrintPage& page,
              const std::function<void()>& afterDrawingBegan)
{
    PageWriter w(painter, g);
    const double Mw = page.Map.width(), Mh = page.Map.height();
    const double c = g.c, U = g.U;
    w.Image(0, g.b, page.Map);
    if (afterDrawingBegan)
        afterDrawingBegan();
    w.Fill(0, 0, g.W, g.b, QColor(255, 255, 192));
    w.Frame(0, g.b, Mw, Mh);
    const double Cw = page.Strip.width(), Ch = page.Strip.height();
    if (page.StripShown) {
        w.Image(0, g.S, page.Strip);
        w.Frame(0, g.S, Cw, Ch);
        if (page.CursorVisible && page.StripScaleWidth > 0 && page.StripScaleHeight > 0) {
            // The cursor bar is U / 1650 wide, so stepping back half of that centres it on its
            // position. The strip's own scale is mapped onto the picture's size; the test above
            // keeps both divisors positive.
            const double x = page.CursorX1 * Cw / page.StripScaleWidth - U / 3300;
            const double y = g.S + page.CursorY1 * Ch / page.StripScaleHeight;
            w.Fill(x, y, U / 1650, (page.CursorY2 - page.CursorY1) * Ch / page.StripScaleHeight, QColor(255, 0, 0));
        }
    }
    if (!page.Dialog.isNull() && page.WindowWidth > 0)
        w.Image(Round(double(page.DialogLeft - page.WindowLeft) * Mw / page.WindowWidth), g.b, page.Dialog);

    const int textSize = g.Portrait ? 7 : 10;
    const int legendSize = g.Portrait ? 5 : 8;
    w.SetFont(textSize, false);
    w.x = 0;
    if (page.TripCount <= 1) {
        const QString captions[4] = {QStringLiteral("日付"), QStringLiteral("時間"), QStringLiteral("速度"),
                                     QStringLiteral("波状")};
        const QString values[4] = {page.Day, page.Time, PadLeft(page.Speed, 3), PadLeft(page.Wave, 6)};
        for (int i = 0; i < 4; ++i) {
            w.SetColour(Qt::black);
            w.SetFont(textSize, false);
            w.y = g.H;
            w.Print(QStringLiteral(" ") + captions[i] + QStringLiteral(" "), false);
            // Only the box's left edge is rounded, and the width below makes up the difference. A
            // position of 61.4 with a 40-unit value gives a box from 61, 40.4 wide, and the value
            // is then printed from 61.
            const double x0 = Round(w.x);
            const QColor valueColour = i < 3 ? QColor(255, 255, 0) : QColor(255, 0, 0);
            w.SetColour(valueColour);
            w.SetFont(textSize, true);
            const QString value = QStringLiteral(" ") + values[i] + QStringLiteral(" ");
            const double across = w.x + w.Width(value) - x0;
            w.Fill(x0, c / 238, across, c / 54, i < 3 ? QColor(Qt::black) : QColor(255, 255, 255));
            w.Frame(x0, c / 238, across, c / 54);
            w.x = x0;
            w.y = c / 238;
            w.Print(value, false);
            w.SetColour(Qt::black);
            w.SetFont(textSize, false);
            w.Print(i == 2 ? QStringLiteral(" Km/h   ") : QStringLiteral("   "), false);
        }
        w.SetFont(legendSize, true);
        const QStringList bands = PrintBandTexts(page.BikeBands);
        for (int k = 0; k < 6; ++k) {
            // The six swatches fill the right half in steps of a twelfth: with U = 1200 they start
            // at 600, 700 and so on to 1100.
            const double bx = U / 2 + k * U / 12;
            w.Fill(bx, c / 120, U / 48, c / 100, page.BandColors[size_t(k)]);
            w.Frame(bx, c / 120, U / 48, c / 100);
            w.x = bx + U / 48;
            w.y = c / 400 + g.H;
            w.Print(QStringLiteral(" ") + bands[k], false);
        }
    } else {
        // The colour and id arrays hold 16 entries with trips counted from 1, so 15 is the last
        // valid index. In this branch n is at least 2, which keeps the division by n below sound.
        const int n = std::min(page.TripCount, 15);
        w.SetFont(legendSize, true);
        w.SetColour(Qt::black);
        for (int k = 0; k < n; ++k) {
            const double bx = U / 200 + k * U / n;
            w.Fill(bx, 0, U / 48, c / 100, page.TripColors[size_t(k + 1)]);
            w.Frame(bx, 0, U / 48, c / 100);
            w.x = bx + U / 48;
            w.y = 0;
            w.Print(QStringLiteral(" ") + QString::number(k + 1), true);
            // Ending the line above set x to 0 and moved y one line down; x has to return to the
            // swatch's column before the id is printed under the number.
            w.x = bx;
            w.Print(page.TripIds[size_t(k + 1)].left(18), false);
        }
    }
    w.SetFont(textSize, true);
    w.SetColour(Qt::black);
    w.x = 0;
    // The foot text starts below the strip, or directly below the map when no strip is shown,
    // because S is the map's lower edge.
    w.y = c / 238 + g.S + (page.StripShown ? Ch : 0);
    w.Print(QStringLiteral(" ") + page.MapScaleText + QStringLiteral("   "), false);
    if (page.StripShown)
        w.Print(page.TimeScaleText, true);
}


} // namespace

// Example: a portrait page of 11900 by 16840 twips with an 800-wide map and no strip has r =
// 0.7067 and a scale width of 832. That gives c = 588, a scale height of 1176, b = 16 and H = 2.
// Without the strip the scale is 4% wider than the map, which leaves a margin on the right.
MapPrintGeometry ComputeMapPrintGeometry(bool portrait, double pageWidthTwips, double pageHeightTwips, QSize map,
                                         bool stripShown, QSize strip)
{
    MapPrintGeometry g;
    g.Portrait = portrait;
    const double pw = std::trunc(pageWidthTwips), ph = std::trunc(pageHeightTwips);
    g.r = portrait ? pw / ph : ph / pw;
    g.k = portrait ? 2 : 1;
    const double widen = stripShown ? 1.0 : 1.04;
    g.W = stripShown ? strip.width() : map.width();
    g.U = Round(g.W);
    g.c = Round(g.r * g.W * widen);
    g.ScaleWidth = g.W * widen;
    g.ScaleHeight = Round(g.k * g.r * g.W * widen);
    g.b = Round(g.c / 36.0);
    g.S = Round(g.b + map.height());
    g.H = Round(g.c / 236.0);
    return g;
}

// The order must match BandColors, since the page pairs text and swatch by index.
QStringList PrintBandTexts(bool bikeBands)
{
    if (bikeBands)
        return {QStringLiteral("0～10"),  QStringLiteral("10～20"), QStringLiteral("20～30"),
                QStringLiteral("30～40"), QStringLiteral("40～50"), QStringLiteral("50km/h～")};
    return {QStringLiteral("0～20"),  QStringLiteral("20～40"),  QStringLiteral("40～60"),
            QStringLiteral("60～80"), QStringLiteral("80～100"), QStringLiteral("100km/h～")};
}

bool PrintRouteMapPage(QPrinter& printer, const MapPrintPage& page, const std::function<void()>& afterDrawingBegan)
{
    if (page.Map.isNull() || (page.StripShown && page.Strip.isNull()))
        return false;
    const QRectF full = printer.pageLayout().fullRect(QPageLayout::Point);
    const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    // One point is 20 twips, hence the factor on both sides.
    const MapPrintGeometry g =
        ComputeMapPrintGeometry(portrait, full.width() * 20, full.height() * 20, page.Map.size(), page.StripShown,
                                page.Strip.size());
    // The page writer divides by both extents, so an empty scale is refused before a job starts.
    if (g.ScaleWidth <= 0 || g.ScaleHeight <= 0)
        return false;
    return PrintWholeJob(printer, [&](QPainter& painter) { DrawPage(painter, g, page, afterDrawingBegan); });
}

bool PrintSelectedMap(QPrinter& printer, MapView& map, const std::function<void()>& afterDrawingBegan)
{
    // The map drawn at 96 pixels to the inch, the resolution its scales are defined at, over
    // the printable area; placed on paper at that size it is true to scale.
    const QRectF paint = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    // A printable width of 190 mm gives 718 pixels. The lower bound of 1 keeps the requested image
    // from being empty.
    const QSize pixels(std::max(1, Round(paint.width() / 25.4 * 96)), std::max(1, Round(paint.height() / 25.4 * 96)));
    const int dir = map.dir();
    map.setDir(0);
    QImage image;
    // An exception is swallowed here so that the view's rotation is restored on every path; the
    // image then stays null and the print returns false.
    try {
        image = map.renderToImage(pixels);
    } catch (...) {
    }
    map.setDir(dir);
    if (image.isNull())
        return false;
    return PrintWholeJob(printer, [&](QPainter& painter) {
        const QPaintDevice* dev = painter.device();
        // At 600 dots per inch one map pixel covers 6.25 device pixels. The height uses the
        // vertical resolution, as the two may differ.
        const double perPixel = dev->logicalDpiX() / 96.0;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, image.width() * perPixel, image.height() * dev->logicalDpiY() / 96.0), image);
        if (afterDrawingBegan)
            afterDrawingBegan();
    });
}

// One hook serves the whole program. It is returned by reference, so assigning to the result sets
// it for later prints.
std::function<void()>& MapPrintInterruption()
{
    static std::function<void()> hook;
    return hook;
}
