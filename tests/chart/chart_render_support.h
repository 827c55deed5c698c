#pragma once
// The plane rendered at its designed size (577 x 281 pixels) for the chart tests: the geometry
// of a time scale around a cursor second, the series switches, the page rendered, and pixel
// look-ups that allow for a pixel of anti-aliasing.
#include "chart/ChartPagePainter.h"
#include "chart/ChartTimeScale.h"
#include "core/ValueConverters.h"

#include <QImage>
#include <cmath>

inline const QSize kDesign(kPlaneDesignWidth, kPlaneDesignHeight);

inline ChartGeometry GeometryFor(const TripRecords& t, int scaleIndex, qint32 cursor)
{
    ChartTimeScale scale;
    scale.select(scaleIndex, cursor);
    ChartGeometry g = scale.geometry(t.General.PageStartSecond);
    GeneralData h;
    SetDrawWindow(g, h);
    return g;
}

inline ChartSeriesSwitches Only(int viewData = -1)
{
    ChartSeriesSwitches v;
    v.EventStrips = false;
    v.ViewData = {};
    if (viewData >= 0)
        v.ViewData[size_t(viewData)] = true;
    return v;
}

inline QImage Render(const TripRecords& t, const ChartGeometry& g, const ChartSeriesSwitches& v, bool bike = false)
{
    ChartPaintSettings s = ChartPaintSettings::Defaults();
    s.BikeBands = bike;
    return RenderChartPage(kDesign, t.General, t.OpDataPages[size_t(t.General.CurrentPage)], g, v, s);
}

inline QColor Pixel(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x), int(y));
}

// True when the colour lies in column x within a pixel of row y.
inline bool Near(const QImage& image, double x, double y, const QColor& c)
{
    for (int dy = -1; dy <= 1; ++dy)
        if (image.pixelColor(int(x), int(std::lround(y)) + dy) == c)
            return true;
    return false;
}

inline int Count(const QImage& image, const QColor& c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

// A second near `second` whose column is at least two pixels from a vertical grid line.
inline qint32 OffGrid(const ChartGeometry& g, qint32 second)
{
    for (;; second += 3) {
        const double twelfths = (second - g.ScaleLeft) / g.VisibleSpan * 12;
        const double pixels = std::abs(twelfths - std::round(twelfths)) * g.VisibleSpan / 12 * kDesign.width() / g.ScaleWidth;
        if (pixels >= 2)
            return second;
    }
}

inline const QColor kSpeed = ColorFromStored(ChartPaintSettings::Defaults().Colors[1]);
inline const QColor kBack = ColorFromStored(ChartPaintSettings::Defaults().Colors[0]);
inline const QColor kLine = ColorFromStored(ChartPaintSettings::Defaults().Colors[5]);
