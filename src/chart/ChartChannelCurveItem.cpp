/*
 * Turns one recorded channel, chosen by kind_, into a polyline on the chart. The points method
 * first picks a function that gives the chart value of a sample, then walks the visible range with
 * it, and paint draws the result. Series are indexed from 1, and a curve ends at the first sample
 * its data cannot supply.
 */
#include "chart/ChartChannelCurveItem.h"

#include <QPainter>
#include <QPen>
#include <functional>
#include <optional>

namespace {

// Index 0 is not a sample, so it is refused along with anything past the upper bound. The empty
// result is what ends the curve in points.
template <class T>
std::optional<double> At(const std::vector<T>& v, qsizetype i)
{
    if (i < 1 || i > Ubound(v))
        return std::nullopt;
    return double(v[size_t(i)]);
}

// Returns null for other kinds; points dereferences the result only under cases 8 to 11, which all
// have a series.
const std::vector<qint16>* TempSeries(const OpDataPage& page, int kind)
{
    switch (kind) {
    case 8: return &page.Temp1;
    case 9: return &page.Temp2;
    case 10: return &page.Temp3;
    case 11: return &page.Temp4;
    default: return nullptr;
    }
}

} // namespace

QString ChartChannelCurveItem::name() const
{
    switch (kind_) {
    case 4: return QStringLiteral("消費燃料グラフ");
    case 15: return QStringLiteral("瞬間燃費グラフ");
    case 8: return QStringLiteral("温度1グラフ");
    case 9: return QStringLiteral("温度2グラフ");
    case 10: return QStringLiteral("温度3グラフ");
    case 11: return QStringLiteral("温度4グラフ");
    case 12: return QStringLiteral("Gセンサ(左右)グラフ");
    case 13: return QStringLiteral("Gセンサ(前後)グラフ");
    case 14: return QStringLiteral("Gセンサ(上下)グラフ");
    case 16: return QStringLiteral("Gセンサ(左右)基準グラフ");
    case 17: return QStringLiteral("Gセンサ(前後)基準グラフ");
    default: return QString();
    }
}

QPolygonF ChartChannelCurveItem::points(const ChartGeometry& g, const OpDataPage& page,
                                        const GeneralData& header) const
{
    QPolygonF out;
    // A step below 1 would keep the sampling loop from advancing.
    if (g.SampleStep < 1)
        return out;
    // The value of sample i, or none once the sample lies beyond a series the value needs.
    std::function<std::optional<double>(qsizetype)> value;
    switch (kind_) {
    case 4:
        // FuelValue takes this header total as its scale, so without a positive total no curve is
        // drawn.
        if (header.AccFlow <= 0)
            return out;
        value = [&](qsizetype i) -> std::optional<double> {
            const auto v = At(page.AccFlow, i);
            if (!v)
                return std::nullopt;
            return FuelValue(qint32(*v), header.AccFlow);
        };
        break;
    case 15:
        value = [&](qsizetype i) -> std::optional<double> {
            if (i < 1 || i > Ubound(page.Mileage))
                return std::nullopt;
            return MileageValue(page.Mileage[size_t(i)]);
        };
        break;
    case 8:
    case 9:
    case 10:
    case 11: {
        const std::vector<qint16>& t = *TempSeries(page, kind_);
        if (header.flgOrvane == 0) {
            value = [&t](qsizetype i) { return At(t, i); };
        } else {
            // One stored value per 10 seconds, in tenths of a degree + 400.
            value = [&t](qsizetype i) -> std::optional<double> {
                // Samples 1 to 9 read entry 1 and samples 10 to 19 read entry 2. A stored 650 is
                // returned as 65.0, which stands for 25.0 degrees because the offset of 400 is
                // kept.
                const auto v = At(t, i / 10 + 1);
                if (!v)
                    return std::nullopt;
                return *v / 10.0;
            };
        }
        break;
    }
    case 12:
    case 13: {
        const std::vector<qint16>& raw = kind_ == 12 ? page.GSenX : page.GSenY;
        const std::vector<float>& base = kind_ == 12 ? page.GBaseX : page.GBaseY;
        const bool showBase = header.ShowGBaseline;
        value = [&, showBase](qsizetype i) -> std::optional<double> {
            const auto r = At(raw, i);
            if (!r)
                return std::nullopt;
            // With the baseline shown, the raw reading is measured from the fixed 600, so it
            // shares a scale with the curves of kinds 16 and 17. Otherwise it is measured from the
            // baseline at that sample: raw 620 over base 605 passes 15 to GValue, against 20 in
            // the first case.
            if (showBase)
                return GValue(*r - 600.0);
            // Standing still reads as no lateral or longitudinal force.
            if (i <= Ubound(page.Speed) && page.Speed[size_t(i)] == 0)
                return 60.0;
            const auto b = At(base, i);
            if (!b)
                return std::nullopt;
            return GValue(*r - *b);
        };
        break;
    }
    case 14: {
        const bool showBase = header.ShowGBaseline;
        value = [&, showBase](qsizetype i) -> std::optional<double> {
            // For this axis the option swaps the series itself: the baseline is drawn in place of
            // the raw reading, both measured from 600.
            const auto v = showBase ? At(page.GBaseZ, i) : At(page.GSenZ, i);
            if (!v)
                return std::nullopt;
            return GValue(*v - 600.0);
        };
        break;
    }
    case 16:
    case 17: {
        const std::vector<float>& base = kind_ == 16 ? page.GBaseX : page.GBaseY;
        value = [&base](qsizetype i) -> std::optional<double> {
            const auto b = At(base, i);
            if (!b)
                return std::nullopt;
            return GValue(*b - 600.0);
        };
        break;
    }
    default:
        return out;
    }
    // The visible range may begin at 0, which At would refuse, and the curve would then end before
    // its first point.
    const qsizetype first = std::max<qsizetype>(g.FirstDrawIndex, 1);
    // The extra 2 covers the first point and leaves one spare: samples 1 to 10 in steps of 3 give
    // 4 points with room for 5.
    out.reserve(int((g.LastDrawIndex - first) / g.SampleStep + 2));
    for (qsizetype i = first; i <= g.LastDrawIndex; i += g.SampleStep) {
        const auto v = value(i);
        // Stopping here, rather than skipping the sample, keeps the line from bridging a stretch
        // without data.
        if (!v)
            break;
        out << QPointF(g.sampleX(i), g.valueY(*v));
    }
    return out;
}

void ChartChannelCurveItem::paint(QPainter& painter, const ChartGeometry& g, const OpDataPage& page,
                                  const GeneralData& header, const QColor& color) const
{
    DrawChartPolyline(painter, points(g, page, header), color);
}
