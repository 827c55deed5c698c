/*
 * Draws one state strip, a row of coloured marks near the top of the chart with one mark per drawn
 * sample. The kind fixes the row, and the kind, sample value and data kind together fix the
 * colour. StripOf fetches the samples for a kind; lines lists each mark separately, while paint
 * walks the same window and merges marks of equal colour into rectangles. Both must therefore keep
 * the same row, window and colour rules.
 */
#include "chart/ChartStripItem.h"
#include "trip/EventStrips.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace {

const QColor kOffGrey(160, 160, 160);
const QColor kYellow(255, 255, 0);

} // namespace

// Rows start 5 units apart and are drawn 4 units high, which leaves a unit between neighbours:
// kind 4 covers 5 to 9 and kind 19 starts at 10. The -1 for an unknown kind makes lines and paint
// draw nothing.
int ChartStripItem::rowTop() const
{
    switch (kind_) {
    case 25: return 0;
    case 4: return 5;
    case 19: return 10;
    case 8: return 15;
    case 10: return 20;
    case 12: return 25;
    case 14: return 30;
    case 16: return 35;
    case 18: return 40;
    default: return -1;
    }
}

QString ChartStripItem::name(int dataKind) const
{
    switch (kind_) {
    case 25: return dataKind < 100 ? QStringLiteral("道路区分") : QStringLiteral("運行区分");
    case 4: return QStringLiteral("ドライバ交代");
    case 19: return QStringLiteral("積載状況");
    case 8: return QStringLiteral("休憩状況");
    case 10: return QStringLiteral("荷待ち状況");
    case 12: return QStringLiteral("フェリー乗船状況");
    case 14: return QStringLiteral("荷積み状況");
    case 16: return QStringLiteral("荷降ろし状況");
    case 18: return QStringLiteral("積降ろし状況");
    default: return QString();
    }
}

QColor ChartStripItem::color(quint8 value, int dataKind) const
{
    if (kind_ == 25) {
        // For this kind 0 is a state with its own colour, so it has to be handled before the
        // general rule that paints 0 grey.
        if (value == 0)
            return QColor(0, 0, 255);
        return dataKind >= 100 ? QColor(255, 0, 0) : QColor(0, 255, 0);
    }
    if (value == 0)
        return kOffGrey;
    switch (kind_) {
    case 4: return QColor(96, 159, 107);
    case 19:
        switch (value) {
        case 1: return QColor(160, 160, 0);
        case 2: return QColor(190, 190, 0);
        case 3: return QColor(220, 220, 0);
        // Values of 4 and above share the brightest shade.
        default: return QColor(250, 250, 0);
        }
    default: return kYellow;
    }
}

const std::vector<quint8>* ChartStripItem::StripOf(const OpDataPage& page, int kind)
{
    // The leading colons are needed: without them the name would find this member and call itself
    // without end.
    return ::StripOf(page, kind);
}

std::vector<ChartStripItem::Line> ChartStripItem::lines(const ChartGeometry& g, const std::vector<quint8>& strip,
                                                        int dataKind) const
{
    std::vector<Line> out;
    const int r = rowTop();
    if (r < 0 || Ubound(strip) < 1 || g.SampleStep < 1)
        return out;
    const double top = r * g.HeightFactor;
    const double bottom = (r + 4) * g.HeightFactor;
    // The window may reach past the end of the data, so the strip's last index caps it.
    const qsizetype last = std::min<qsizetype>(g.LastDrawIndex, Ubound(strip));
    for (qsizetype i = std::max<qsizetype>(g.FirstDrawIndex, 1); i <= last; i += g.SampleStep) {
        const double x = g.sampleX(i);
        out.push_back({QLineF(x, top, x, bottom), color(strip[size_t(i)], dataKind)});
    }
    return out;
}

void ChartStripItem::paint(QPainter& painter, const ChartGeometry& g, const std::vector<quint8>& strip,
                           int dataKind) const
{
    // The lines() of the strip, walked without keeping them: a run of one colour is one
    // rectangle from its first line to its last; runs go out in sample order, so a later sample
    // still covers an earlier one on the same pixel. The colour is looked up only where the
    // value changes.
    const int r = rowTop();
    if (r < 0 || Ubound(strip) < 1 || g.SampleStep < 1)
        return;
    const double top = r * g.HeightFactor;
    const double bottom = (r + 4) * g.HeightFactor;
    const qsizetype last = std::min<qsizetype>(g.LastDrawIndex, Ubound(strip));
    bool open = false;
    double runLeft = 0;
    double runRight = 0;
    QColor runColor;
    // No byte equals -1, so the first sample always looks up its colour.
    int lastValue = -1;
    QColor valueColor;
    for (qsizetype i = std::max<qsizetype>(g.FirstDrawIndex, 1); i <= last; i += g.SampleStep) {
        const quint8 v = strip[size_t(i)];
        if (v != lastValue) {
            lastValue = v;
            valueColor = color(v, dataKind);
        }
        const double x = g.sampleX(i);
        // Colours are compared rather than values, so a change from 4 to 5 in kind 19 continues
        // the same run.
        if (open && valueColor == runColor) {
            runRight = x;
            continue;
        }
        if (open)
            FillChartRect(painter, QRectF(QPointF(runLeft, top), QPointF(runRight, bottom)), runColor);
        open = true;
        // A run of one sample has no width here but still fills a pixel column, because
        // FillChartRect includes both corner pixels. With step 60 from index 1, page start 0 and
        // values 0, 0, 1, 1, the runs span seconds 0 to 60 and 120 to 180.
        runLeft = runRight = x;
        runColor = valueColor;
    }
    // The loop emits a run only when the colour changes, so the last one is still open here. If
    // the window held no sample, nothing is open and nothing is drawn.
    if (open)
        FillChartRect(painter, QRectF(QPointF(runLeft, top), QPointF(runRight, bottom)), runColor);
}
