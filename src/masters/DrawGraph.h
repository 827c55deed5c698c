#pragma once
// The speed-distribution canvases of the template editor: where a value and a bin are drawn (in
// twips of the canvas), the smooth curve through the points and the statistics text.
#include <QPoint>
#include <QString>
#include <QVector>

namespace DrawGraph {
constexpr int kTop = 480;         // y of the value 1 (100 %)
constexpr int kBottom = 3980;     // y of the value 0
constexpr int kSpan = 3500;       // kBottom - kTop
constexpr int kLeft = 600;        // x of bin 0
constexpr int kBinWidth = 350;
constexpr int kPointSize = 180;   // the point marks' width and height
constexpr int kHalfPoint = 90;    // half a point's height (whole twips)
constexpr int kLowBins = 11;      // bins of the low-speed-band canvas; more values: the high one
inline int BinX(int bin) { return kLeft + kBinWidth * bin; }
} // namespace DrawGraph

// y of a value: 0 at 3980, 1 at 480, clamped, rounded with halves to even.
int ValueToY(double value);
// The value at y, single precision.
float YToValue(double y);
// The samples the curve is drawn through: 11 per segment between neighbouring bins (cubic
// Lagrange interpolation over four neighbours, the ends repeated), in twips, each y clamped to
// the canvas. The first sample is a dot; each following one is joined to its predecessor.
QVector<QPoint> SmoothCurveSamples(const QVector<float>& values);
// "平均値：" + mean + "　標準偏差：" + deviation, both "0.0", of 10 km/h bins weighted by the values.
QString FormatDistStats(const QVector<float>& values);
// The percentage shown beside a held point whose centre is at y: "0.0%".
QString PercentText(int centreY);
