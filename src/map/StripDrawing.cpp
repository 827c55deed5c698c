/*
 * Turns a stretch of a trip's per-second records into line segments and coloured boxes in strip
 * units, and paints them with grid and labels. BuildSpeedTrace and BuildRoadBand both ask
 * StripTraceStart for the page and sample at the left edge, give up when Page is 0, and let
 * WalkStrip go second by second towards the right edge. PaintSpeedStrip calls these builders
 * itself when there is data to draw, and it is where strip units become pixels. Pages and samples
 * count from 1.
 */
#include "map/StripDrawing.h"

#include "core/ValueConverters.h"
#include "map/MapTables.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

// The margin grows as the height shrinks: 2295 twips give 20, 1530 give 30 and so a Height of 200.
// A height of 0 or less takes 20, which avoids dividing by zero.
StripScale MakeStripScale(int heightTwips, bool bikeBands)
{
    StripScale s;
    s.Margin = heightTwips > 0 ? int(std::nearbyint(2295.0 / heightTwips * 20.0)) : 20;
    // 60 km/h times this factor is 140 units, so the bike scale fills the plot height that 140
    // km/h fills otherwise.
    s.Factor = bikeBands ? 2.3333335 : 1.0;
    return s;
}

StripStart StripTraceStart(const TripRecords& trip, const QDateTime& left, int span)
{
    const GeneralData& g = trip.General;
    StripStart start;
    if (!left.isValid() || Ubound(trip.OpDataPages) < 1 || left > g.EndTime || left.addSecs(span) < g.StartTime)
        return start;
    // One page per calendar day: a trip begun on the 3rd and a left edge on the 5th give page 3.
    // The clamp takes an edge dated before the trip to page 1.
    qsizetype p = g.StartTime.date().daysTo(left.date()) + 1;
    p = std::clamp<qsizetype>(p, 1, Ubound(trip.OpDataPages));
    const OpDataPage& pg = trip.OpDataPages[size_t(p)];
    if (left >= pg.PageStart) {
        start.Sample = WallSecondsBetween(pg.PageStart, left) + 1;
        start.X = kStripLeft;
    } else {
        start.Sample = 1;
        start.X = StripXOf(WallSecondsBetween(left, pg.PageStart), span);
    }
    // Page is set last because the builders read 0 as nothing to draw; an edge past the page's
    // last sample leaves it 0.
    if (start.Sample > Ubound(pg.Speed))
        return start;
    start.Page = p;
    return start;
}

namespace {

// Calls step(page, sample, x0, x1) for every sample after the starting one until the step that
// reaches the plot area's right end or the trip's last sample.
template <class F>
void WalkStrip(const TripRecords& trip, const StripStart& start, int span, F step)
{
    const double u = UnitsPerSecond(span);
    const double right = kStripWidth - kStripRightMargin;
    qsizetype p = start.Page, i = start.Sample;
    double x = start.X;
    while (x < right) {
        // Moves on before reading, so the starting sample only supplies the left end of the first
        // step.
        ++i;
        // A new page goes on at the same x, without a gap; an empty one ends the walk.
        if (i > Ubound(trip.OpDataPages[size_t(p)].Speed)) {
            ++p;
            i = 1;
            if (p > Ubound(trip.OpDataPages) || Ubound(trip.OpDataPages[size_t(p)].Speed) < 1)
                return;
        }
        step(p, i, x, x + u);
        x += u;
    }
}

template <class T>
T ValueAt(const std::vector<T>& v, qsizetype i)
{
    // Lists shorter than Speed read as zero instead of running past their end.
    return i >= 1 && i <= Ubound(v) ? v[size_t(i)] : T{};
}

}   // namespace

std::vector<StripSegment> BuildSpeedTrace(const TripRecords& trip, const QDateTime& left, int span, int mode,
                                          const StripScale& scale)
{
    std::vector<StripSegment> out;
    if (mode != 0 && mode != 1)
        return out;
    const StripStart start = StripTraceStart(trip, left, span);
    if (start.Page == 0)
        return out;
    const bool logger = trip.General.flgOrvane >= 100;
    auto valueOf = [&](const OpDataPage& pg, qsizetype i) {
        return mode == 0 ? double(ValueAt(pg.Speed, i)) : ValueAt(pg.IdealSpeed, i);
    };
    const OpDataPage& first = trip.OpDataPages[size_t(start.Page)];
    double y0 = scale.YOf(valueOf(first, start.Sample));
    int prevSpeed = ValueAt(first.Speed, start.Sample);
    int prevDir = ValueAt(first.Direction, start.Sample);
    WalkStrip(trip, start, span, [&](qsizetype p, qsizetype i, double x0, double x1) {
        const OpDataPage& pg = trip.OpDataPages[size_t(p)];
        double y1 = scale.YOf(valueOf(pg, i));
        const int speed = ValueAt(pg.Speed, i);
        const int dir = ValueAt(pg.Direction, i);
        // A logger heading above 9999 breaks the line on both sides: 900, 10900, 900 draws neither
        // step.
        if (logger && (dir > 9999 || prevDir > 9999)) {
            if (dir > 9999 && prevDir > 9999)
                y1 = scale.ZeroY();
        } else if (speed != 0 || prevSpeed != 0) {
            // Left out while the recorded speed is 0 at both ends, in either mode: speeds 0, 0,
            // 30, 0, 0 give two segments.
            out.push_back({x0, y0, x1, y1});
        }
        // Carried forward even when nothing was drawn, so that the next segment starts at this
        // sample.
        y0 = y1;
        prevSpeed = speed;
        prevDir = dir;
    });
    return out;
}

std::vector<StripBox> BuildRoadBand(const TripRecords& trip, const QDateTime& left, int span)
{
    std::vector<StripBox> out;
    const StripStart start = StripTraceStart(trip, left, span);
    if (start.Page == 0)
        return out;
    const QColor on = trip.General.flgOrvane >= 100 ? QColor(255, 0, 0) : QColor(0, 255, 0);
    WalkStrip(trip, start, span, [&](qsizetype p, qsizetype i, double x0, double x1) {
        // The sample at the right end of a step colours it, and a missing entry counts as 0, thus
        // blue. X1 and the next x0 can be compared exactly because WalkStrip forms both from the
        // same sum.
        const bool highway = ValueAt(trip.OpDataPages[size_t(p)].RoadStrip, i) != 0;
        const QColor c = highway ? on : QColor(0, 0, 255);
        // Neighbouring boxes of one colour are drawn as one.
        if (!out.empty() && out.back().Color == c && out.back().X1 == x0)
            out.back().X1 = x1;
        else
            out.push_back({x0, x1, c});
    });
    return out;
}

void PaintSpeedStrip(QPainter& painter, const QSize& size, const TripRecords& trip, const StripScale& scale,
                     const StripPaintOptions& o)
{
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), o.Back);
    // Only coordinates are scaled, not the painter, so text and pens keep their pixel sizes.
    const double sx = size.width() / double(kStripWidth);
    const double sy = size.height() / double(scale.Height());
    auto X = [&](double x) { return x * sx; };
    auto Y = [&](double y) { return y * sy; };
    const double right = kStripWidth - kStripRightMargin;
    QFont font = painter.font();
    font.setPixelSize(std::max(9, std::min(12, int(size.height() / 12))));
    painter.setFont(font);
    const QFontMetricsF fm(font);

    painter.setPen(o.Unit);
    painter.drawText(QPointF(2, fm.ascent()), QStringLiteral("Km/h"));

    const int lines = o.BikeBands ? 7 : 8;
    const int top = o.BikeBands ? 60 : 140;
    const double gap = 140.0 / (lines - 1);
    for (int k = 0; k < lines; ++k) {
        const double y = scale.Margin + k * gap;
        painter.setPen(o.Line);
        painter.drawLine(QPointF(X(kStripLeft), Y(y)), QPointF(X(right), Y(y)));
        const int value = top - k * (top / (lines - 1));
        if (value > 0) {
            painter.setPen(o.Scale);
            const QString t = QString::number(value);
            painter.drawText(QPointF(X(kStripLeft - 20) - fm.horizontalAdvance(t) - 2, Y(y) + fm.ascent() / 2 - 1), t);
        }
    }
    qint64 s0 = 0;
    if (o.Left.isValid()) {
        s0 = o.Left.time().hour() * 3600 + o.Left.time().minute() * 60 + o.Left.time().second();
        if (o.ShowDate) {
            painter.setPen(o.Scale);
            painter.drawText(QPointF(X(kStripLeft), Y(scale.Margin) - 1), o.Left.toString(QStringLiteral("yyyy/MM/dd")));
        }
    }
    // A twelfth of the span per grid line, 7200 s for 86400; every third line gets a label.
    const qint64 step = std::llround(o.Span / 12.0);
    for (int j = 0; j <= 12; ++j) {
        const double x = kStripLeft + j * (kStripWidth - 4000) / 12.0;
        painter.setPen(o.Line);
        painter.drawLine(QPointF(X(x), Y(scale.Margin)), QPointF(X(x), Y(scale.ZeroY())));
        if (j % 3 == 0) {
            const QString t = SecToHms(s0 + j * step);
            const double w = fm.horizontalAdvance(t);
            // Centred on its line, except the last label, which is pulled left to stay inside the
            // widget.
            double tx = X(x) - w / 2;
            if (j == 12)
                tx = size.width() - w - 1;
            painter.setPen(o.Scale);
            painter.drawText(QPointF(tx, Y(scale.ZeroY() + 2) + fm.ascent()), t);
        }
    }
    if (o.DrawData && o.Left.isValid() && trip.General.ID > 0) {
        for (const StripBox& b : BuildRoadBand(trip, o.Left, o.Span))
            painter.fillRect(QRectF(QPointF(X(b.X0), Y(scale.Margin)), QPointF(X(b.X1), Y(scale.Margin + 4))), b.Color);
        auto draw = [&](int mode, const QColor& c) {
            QPen pen(c);
            pen.setWidth(1);
            painter.setPen(pen);
            const auto segs = BuildSpeedTrace(trip, o.Left, o.Span, mode, scale);
            QVector<QLineF> ls;
            ls.reserve(qsizetype(segs.size()));
            for (const StripSegment& s : segs)
                ls.append(QLineF(X(s.X0), Y(s.Y0), X(s.X1), Y(s.Y1)));
            painter.drawLines(ls);
        };
        if (o.Speed)
            draw(0, o.SpeedColor);
        if (o.IdealSpeed)
            draw(1, Qt::white);
    }
    painter.restore();
}
