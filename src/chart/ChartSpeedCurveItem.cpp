/*
 * Turns the speed-type samples of a page into line segments and draws them. The segments function
 * picks the array for the kind, walks the draw window in steps of SampleStep and leaves out the
 * segments that touch samples without a fix; paint hands the rest to DrawChartLines, which joins
 * neighbours again where one ends exactly at the start of the next.
 */
#include "chart/ChartSpeedCurveItem.h"

#include <QPainter>
#include <QPen>

namespace {

// An index outside the heading array counts as having a fix, so a short or empty array makes no
// holes.
bool NoFix(const std::vector<qint16>& direction, qsizetype i)
{
    return i >= 1 && i <= Ubound(direction) && direction[size_t(i)] >= 10000;
}

} // namespace

QString ChartSpeedCurveItem::name() const
{
    switch (kind_) {
    case Speed: return QStringLiteral("速度グラフ");
    case Revolution: return QStringLiteral("エンジン回転数グラフ");
    default: return QStringLiteral("理想速度グラフ");
    }
}

std::vector<QLineF> ChartSpeedCurveItem::segments(const ChartGeometry& g, const OpDataPage& page, int dataKind,
                                                  bool bikeBands) const
{
    std::vector<QLineF> out;
    qsizetype count = 0;
    switch (kind_) {
    case Speed: count = Ubound(page.Speed); break;
    case Revolution: count = Ubound(page.Revolution); break;
    case IdealSpeed: count = Ubound(page.IdealSpeed); break;
    }
    // Past this check the first sample exists, so it can be read before the loop; a step below 1
    // would keep the loop from advancing.
    if (count < 1 || count < g.FirstDrawIndex || g.SampleStep < 1)
        return out;
    const bool gps = dataKind >= 100;
    auto value = [&](qsizetype i) {
        switch (kind_) {
        case Speed: return SpeedValue(page.Speed[size_t(i)], bikeBands);
        case Revolution: return RevolutionValue(page.Revolution[size_t(i)], bikeBands);
        default: return SpeedValue(page.IdealSpeed[size_t(i)], bikeBands);
        }
    };
    qsizetype i = std::max<qsizetype>(g.FirstDrawIndex, 1);
    QPointF previous(g.sampleX(i), g.valueY(value(i)));
    bool previousNoFix = gps && NoFix(page.Direction, i);
    const qsizetype last = std::min<qsizetype>(g.LastDrawIndex, count);
    out.reserve(size_t((last - i) / g.SampleStep + 1));
    for (i += g.SampleStep; i <= last; i += g.SampleStep) {
        const QPointF next(g.sampleX(i), g.valueY(value(i)));
        const bool nextNoFix = gps && NoFix(page.Direction, i);
        // If only the middle of three samples has no fix, speed loses both segments around it,
        // while engine speed loses the first and keeps the second.
        const bool hole = nextNoFix || (kind_ != Revolution && previousNoFix);
        if (!hole)
            out.emplace_back(previous, next);
        // The start point moves on even across a hole, so the next segment never bridges it from
        // an older sample.
        previous = next;
        previousNoFix = nextNoFix;
    }
    return out;
}

void ChartSpeedCurveItem::paint(QPainter& painter, const ChartGeometry& g, const OpDataPage& page, int dataKind,
                                bool bikeBands, const QColor& color) const
{
    const std::vector<QLineF> s = segments(g, page, dataKind, bikeBands);
    if (s.empty())
        return;
    DrawChartLines(painter, s.data(), int(s.size()), color);
}
