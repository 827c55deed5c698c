/*
 * Paints one day page in a single pass: it installs the transform from seconds and chart units to
 * pixels, fills the background, then has the strip and curve items draw themselves in a fixed
 * order. The switches decide which series run and the settings supply the stored colours. The
 * items take their sample range from the geometry, so its draw window must be set before painting.
 * PixelX and PixelY repeat the transform's arithmetic for single positions, and the three must
 * stay in step.
 */
#include "chart/ChartPagePainter.h"

#include "chart/ChartChannelCurveItem.h"
#include "chart/ChartFrameItem.h"
#include "chart/ChartSpeedCurveItem.h"
#include "chart/ChartStripItem.h"
#include "core/ChartColors.h"
#include "core/GlobalConfig.h"

#include <QPainter>

ChartSeriesSwitches ChartSeriesSwitches::All()
{
    ChartSeriesSwitches s;
    s.EventStrips = true;
    // Entry 3 stays off; PaintChartPage has no branch that reads it.
    s.ViewData = {true, true, true, false, true, true};
    s.Temp = {true, true, true, true};
    s.Gsen = {true, true, true};
    return s;
}

ChartPaintSettings ChartPaintSettings::Defaults()
{
    ChartPaintSettings s;
    const auto& table = ChartColorSlots();
    // The table's size alone bounds the loop, so it must not exceed the 52 entries of Colors.
    for (size_t i = 0; i < table.size(); ++i)
        s.Colors[i] = table[i].Default;
    return s;
}

ChartPaintSettings ChartPaintSettings::FromConfig()
{
    ChartPaintSettings s;
    const GlobalConfig& c = TheConfig();
    s.BikeBands = c.BikeBands;
    s.Colors = c.ColorConfig.ChartColors;
    return s;
}

QTransform ChartTransform(const ChartGeometry& g, const QSize& size)
{
    const double sx = size.width() / g.ScaleWidth;
    const double sy = size.height() / g.scaleHeight();
    // The offset brings the first visible second to pixel 0. With ScaleLeft 0, ScaleWidth 86550
    // and a width of 577, a pixel covers 150 seconds, so second 86400 lands on column 576, the
    // last one.
    return QTransform(sx, 0, 0, sy, -g.ScaleLeft * sx, 0);
}

double PixelX(const ChartGeometry& g, const QSize& size, double second)
{
    return (second - g.ScaleLeft) * size.width() / g.ScaleWidth;
}

double PixelY(const ChartGeometry& g, const QSize& size, double units)
{
    return units * size.height() / g.scaleHeight();
}

void PaintChartPage(QPainter& painter, const QSize& size, const GeneralData& header, const OpDataPage& page,
                    const ChartGeometry& g, const ChartSeriesSwitches& view, const ChartPaintSettings& s)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // This replaces any transform the caller had set, until the restore at the end. The drawing
    // helpers read back only its scale and offset, so a rotation or shear added here would be
    // lost.
    painter.setTransform(ChartTransform(g, size));
    ChartFrameItem::paintBackground(painter, g, s.slot(0));

    const int dataKind = header.flgOrvane;
    auto strip = [&](int kind) {
        // A null strip is skipped, so a kind without data leaves its row as background.
        if (const auto* data = ChartStripItem::StripOf(page, kind))
            ChartStripItem(kind).paint(painter, g, *data, dataKind);
    };
    // Kind 25 is drawn whatever the EventStrips switch says.
    strip(25);
    if (view.EventStrips)
        for (int kind : kEventStripOrder)
            strip(kind);

    if (view.ViewData[0])
        ChartSpeedCurveItem(ChartSpeedCurveItem::Speed).paint(painter, g, page, dataKind, s.BikeBands, s.slot(1));
    if (view.ViewData[1])
        ChartSpeedCurveItem(ChartSpeedCurveItem::Revolution)
            .paint(painter, g, page, dataKind, s.BikeBands, s.slot(2));
    if (view.ViewData[2])
        ChartSpeedCurveItem(ChartSpeedCurveItem::IdealSpeed)
            .paint(painter, g, page, dataKind, s.BikeBands, QColor(255, 255, 255));
    if (view.ViewData[4])
        ChartChannelCurveItem(4).paint(painter, g, page, header, s.slot(4));
    if (view.ViewData[5])
        ChartChannelCurveItem(15).paint(painter, g, page, header, s.slot(3));
    // Only the first two temperatures take their colours from slots; the other two are fixed.
    const QColor tempColors[4] = {s.slot(29), s.slot(31), QColor(255, 0, 255), QColor(0, 255, 255)};
    for (int t = 0; t < 4; ++t)
        if (view.Temp[size_t(t)])
            ChartChannelCurveItem(8 + t).paint(painter, g, page, header, tempColors[t]);
    if (view.Gsen[0]) {
        ChartChannelCurveItem(12).paint(painter, g, page, header, QColor(255, 0, 0));
        // The baseline is nested under its axis, so it lies over that curve and disappears with it
        // even when the header flag is set.
        if (header.ShowGBaseline)
            ChartChannelCurveItem(16).paint(painter, g, page, header, QColor(255, 255, 255));
    }
    if (view.Gsen[1]) {
        ChartChannelCurveItem(13).paint(painter, g, page, header, QColor(0, 255, 255));
        if (header.ShowGBaseline)
            ChartChannelCurveItem(17).paint(painter, g, page, header, QColor(255, 255, 255));
    }
    if (view.Gsen[2])
        ChartChannelCurveItem(14).paint(painter, g, page, header, QColor(255, 255, 0));

    // The frame lines stand over the curves, as controls over a picture do.
    ChartFrameItem::paint(painter, g, LayoutSpeedScale(s.BikeBands, 140.0 * g.HeightFactor), s.slot(5));
    painter.restore();
}

QImage RenderChartPage(const QSize& size, const GeneralData& header, const OpDataPage& page, const ChartGeometry& g,
                       const ChartSeriesSwitches& view, const ChartPaintSettings& s)
{
    // The new image has undefined pixels, so the background fill must cover it entirely. RGB32 is
    // also one of the formats into which opaque lines can be written directly.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintChartPage(painter, size, header, page, g, view, s);
    return image;
}
