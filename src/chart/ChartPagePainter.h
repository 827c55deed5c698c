#pragma once
// One day page painted for the current scale: background, the state strips, the enabled
// curves in their fixed order (later ones over earlier ones) and the frame lines over them.
// The plane keeps the result as its cached picture; the cursor and the section rectangle are
// painted over it separately.
#include "chart/ChartMapping.h"

#include <QImage>
#include <QSize>
#include <QTransform>
#include <array>

class QPainter;

// The check marks of the view menu that decide what is drawn.
struct ChartSeriesSwitches {
    bool EventStrips = true;                                          // menViewEventData
    // menViewData: 0 speed, 1 engine speed, 2 ideal speed, 3 spectrum, 4 fuel, 5 fuel economy
    std::array<bool, 6> ViewData{true, true, false, false, true, true};
    std::array<bool, 4> Temp{};                                       // menViewTempData
    std::array<bool, 3> Gsen{};                                       // menViewGsenData
    // Everything on (the benchmark's and the screenshots' view).
    static ChartSeriesSwitches All();
};

struct ChartPaintSettings {
    bool BikeBands = false;
    std::array<qint32, 52> Colors{};    // stored colours by slot
    QColor slot(int i) const { return ColorFromStored(Colors[size_t(i)]); }
    // The defaults of the colour slots.
    static ChartPaintSettings Defaults();
    // The program's configuration.
    static ChartPaintSettings FromConfig();
};

// Chart coordinates to pixels of a plane of that size.
QTransform ChartTransform(const ChartGeometry& geometry, const QSize& size);
// Pixel X of a second and pixel Y of a chart unit on a plane of that size.
double PixelX(const ChartGeometry& geometry, const QSize& size, double second);
double PixelY(const ChartGeometry& geometry, const QSize& size, double units);

void PaintChartPage(QPainter& painter, const QSize& size, const GeneralData& header, const OpDataPage& page,
                    const ChartGeometry& geometry, const ChartSeriesSwitches& view,
                    const ChartPaintSettings& settings);
QImage RenderChartPage(const QSize& size, const GeneralData& header, const OpDataPage& page,
                       const ChartGeometry& geometry, const ChartSeriesSwitches& view,
                       const ChartPaintSettings& settings);
