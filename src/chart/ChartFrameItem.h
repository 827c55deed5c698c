#pragma once
// The chart's frame: the background, the border, the horizontal grid lines of the speed scale
// in force, eleven full-height lines at twelfths of the span and short ticks at seventy-
// seconds. They keep their place on the plane whatever the scale, so they divide the visible
// span, not fixed times.
#include "chart/ChartMapping.h"

#include <QColor>
#include <QLineF>
#include <vector>

class QPainter;

class ChartFrameItem {
public:
    // Border, grid lines and ticks in chart coordinates.
    static std::vector<QLineF> lines(const ChartGeometry& geometry, const SpeedScaleLayout& layout);
    static void paintBackground(QPainter& painter, const ChartGeometry& geometry, const QColor& back);
    static void paint(QPainter& painter, const ChartGeometry& geometry, const SpeedScaleLayout& layout,
                      const QColor& line);
};

// The cursor line: full height at the cursor second.
class ChartCursorItem {
public:
    static QLineF line(const ChartGeometry& geometry, double second);
    static void paint(QPainter& painter, const ChartGeometry& geometry, double second, const QColor& color);
};

// The section selection rectangle, from its start second over its width, full height.
class ChartSectionItem {
public:
    static QRectF rect(const ChartGeometry& geometry, double left, double width);
    static void paint(QPainter& painter, const ChartGeometry& geometry, double left, double width,
                      const QColor& color);
};
