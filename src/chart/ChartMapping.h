#pragma once
// The chart's coordinates: X is the second of the day of the shown day page, Y a chart unit
// growing downwards from the top edge, 140.5 units over the plane at the designed size (a value
// v stands at ScaleHeight - v x f). Here: the sample window every series draws, the value
// mappings of the channels, the speed-scale grid and the colours of the colour slots.
#include "trip/TripData.h"

#include <QColor>
#include <QString>
#include <array>

// Chart units over the plane at the designed size; the value range 0..140 lies under it.
constexpr double kChartScaleHeight = 140.5;
// Designed plane in pixels (8655 x 4215 twips at 15 twips a pixel).
constexpr int kPlaneDesignWidth = 577;
constexpr int kPlaneDesignHeight = 281;
// Speed-scale multiplier of the 60 km/h scale (60 km/h at the top).
constexpr double kBikeSpeedMultiplier = 2.3333335;

// Where and how much the chart shows.
struct ChartGeometry {
    double ScaleLeft = 0;           // first visible second
    double ScaleWidth = 86550;      // visible span + span / 576
    qint32 VisibleSpan = 86400;
    qint32 SampleStep = 60;
    qint32 PageStartSecond = 0;     // second of the day of sample 1
    qint32 FirstDrawIndex = 1;
    qint32 LastDrawIndex = 0;
    double HeightFactor = 1;        // ChartHeightFactor with MainResize on, else 1

    double scaleHeight() const { return kChartScaleHeight * HeightFactor; }
    // Y of a value, measured up from the bottom edge.
    double valueY(double v) const { return scaleHeight() - v * HeightFactor; }
    // X of sample i (1-based) of the page.
    double sampleX(qsizetype i) const { return double(i) + PageStartSecond - 1; }
};

// 1 when the visible range starts at or before the page's first second; otherwise one sample
// left of the visible edge, so the first segment enters from the border.
qint32 FirstDrawIndex(double scaleLeft, qint32 pageStartSecond);
// ScaleWidth + FirstDrawIndex + 1, rounded (halves to even).
qint32 LastDrawIndex(double scaleWidth, qint32 firstDrawIndex);
// Sets both indices in the geometry and in the trip header.
void SetDrawWindow(ChartGeometry& geometry, GeneralData& header);

// ChartHeightFactor: plane height / 140.5 units of 2 pixels with MainResize on, else 1.
double ChartHeightFactorFor(int planeHeightPixels, bool mainResize);

// ---- Channel mappings (plotted value of one sample) -------------------------------------------
double SpeedMultiplier(bool bikeBands);
inline double SpeedValue(double kmh, bool bikeBands) { return kmh * SpeedMultiplier(bikeBands); }
// Engine speed byte (14 rpm a step): 3500 rpm at 140.
inline double RevolutionValue(quint8 raw, bool bikeBands) { return raw * (140.0 / 3500.0 * 14.0) * SpeedMultiplier(bikeBands); }
// Cumulative fuel (1/1000 litre) against the trip's fuel in litres reaching 140.
inline double FuelValue(qint32 accFlow, double tripFuelLitres) { return accFlow / 1000.0 * 140.0 / tripFuelLitres; }
// Fuel economy (0.1 km/L) cut to 140.
inline double MileageValue(qint16 raw) { return raw > 140 ? 140.0 : double(raw); }
// G values: zero at 60, 4.0 m/s^2 per 20 units.
inline double GValue(double rawMinusZero) { return rawMinusZero * 0.5 + 60.0; }

// ---- Speed scale ----------------------------------------------------------------------------
struct SpeedScaleLayout {
    int Steps = 7;                          // 7: 140 km/h scale, 6: 60 km/h scale
    std::array<double, 5> GridY{};          // Line1..Line5, both ends
    bool Line6Visible = true;
    std::array<QString, 7> Labels;          // lblSpeedScale(1..7)
    std::array<bool, 7> LabelVisible{};
    std::array<double, 7> LabelY{};         // Y of the line each label names (label 7: the top)
};
// zeroY: the current Y of value 0 (2 x Line1 - Line2; 140 units at the designed size).
SpeedScaleLayout LayoutSpeedScale(bool bikeBands, double zeroY);
// Fixed horizontal grid lines: Line1..Line6 at values 20..120 of the 140 scale, in units from
// the top (times the height factor).
double GridLineY(int k, double heightFactor);

// ---- Colours ----------------------------------------------------------------------------------
// A stored colour (red + 256 green + 65536 blue, or a system colour with the top bit set).
QColor ColorFromStored(qint32 stored);

// ---- Drawing in whole pixels ------------------------------------------------------------------
// The items work in chart coordinates; these draw them under the painter's transform as
// whole-pixel aliased lines, which the raster engine draws far faster than transformed ones.
class QPainter;
class QLineF;
class QPolygonF;
class QRectF;
void DrawChartLines(QPainter& painter, const QLineF* lines, int count, const QColor& color);
void DrawChartPolyline(QPainter& painter, const QPolygonF& points, const QColor& color);
void FillChartRect(QPainter& painter, const QRectF& rect, const QColor& color);
