/*
 * Draws one day page of a trip on a sheet measured in its own units: 86400 across the plot and u
 * for a row downwards, turned into device pixels only when something is painted. PrintChartPage()
 * and PrintTempPage() first set pageStart_, which the curves and strips need to place their
 * samples, then run header, axes and curves as separate steps. WalkSheetSamples() picks the
 * samples and their x positions for the curves. Texts, curve segments and strip ticks are also
 * kept in lists in sheet units, beside what goes to the painter.
 */
#include "chartwindows/ChartSheet.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "trip/EventStrips.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace {

const QColor kFrame(0, 0, 128);
const QColor kZeroLine(128, 0, 0);
const QColor kTick(0, 220, 220);
const QColor kSpeed(0, 64, 0);
const QColor kRevolution(64, 16, 0);
const QColor kFuel(200, 0, 0);
const QColor kTemp(0, 64, 0);
// The plot is as wide as a day has seconds, so at a 24 hour span one unit is one second. Shorter
// spans are stretched by 86400 / span.
constexpr double kRight = 86400;
constexpr double kLabelGap = 360;

struct StripRow {
    int Code;
    const char16_t* Label;
};
// The order here is the order of the rows from top to bottom. PrintChartPage() walks the table
// with a fixed count of nine, so a row added or removed has to change that loop too.
const StripRow kStripRows[] = {
    {25, u"道路区分"}, {4, u"ﾄﾞﾗｲﾊﾞ交代"}, {19, u"積載率"}, {8, u"休憩"}, {10, u"荷待"},
    {12, u"ﾌｪﾘｰ"},    {14, u"積込"},       {16, u"荷降"},   {18, u"積降"},
};

// Round half to even, as the sheet's whole-unit positions and the fuel labels are rounded.
double RoundEven(double v)
{
    return std::nearbyint(v);
}

// Levels of 4 and above share the brightest green. Level 0 would get it as well, but
// PrintEventStrip() skips zero samples before asking for a colour.
QColor LoadRateColor(quint8 level)
{
    switch (level) {
    case 1: return QColor(0, 75, 0);
    case 2: return QColor(0, 110, 0);
    case 3: return QColor(0, 170, 0);
    default: return QColor(0, 255, 0);
    }
}

qint32 SecondOfDay(const QDateTime& t)
{
    return t.time().msecsSinceStartOfDay() / 1000;
}

// The first sample index of the walk.
qsizetype FirstSample(qint32 startSecond, qint32 pageStart)
{
    // Element 0 is not used as a sample. A page starting at 30600 is read from sample 1 when the
    // range starts at 28800, and from sample 5400 when it starts at 36000.
    return pageStart >= startSecond ? 1 : qsizetype(startSecond) - pageStart;
}

template <class T>
qsizetype LastIndex(const std::vector<T>& v)
{
    // Signed on purpose: an empty vector gives -1, which the comparisons with a first index
    // handle, where an unsigned value would wrap round.
    return qsizetype(v.size()) - 1;
}

} // namespace

SheetSpace SheetSpace::ForDevice(const QPaintDevice& device)
{
    SheetSpace s;
    s.Device = QRectF(0, 0, device.width(), device.height());
    // The resolution scales the pen widths, so a device that reports none is treated as a 96 dpi
    // screen.
    s.Dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 96;
    return s;
}

SheetOptions SheetOptions::FromConfig()
{
    SheetOptions o;
    o.SystemModel = TheConfig().LoginInfo.SystemModel;
    o.BikeBands = TheConfig().BikeBands;
    return o;
}

qint32 SheetSampleStep(qint32 span)
{
    // Limits the samples per curve: a full day takes one in 60, one hour one in 2. Below 1440 the
    // division would give 0 and the walk would not advance.
    return span < 1440 ? 1 : span / 1440;
}

int ChannelCount(quint8 channels)
{
    int n = 0;
    for (int bit : {1, 2, 4, 8})
        if (channels & bit)
            ++n;
    return n;
}

double TempSheetRowHeight(quint8 channels)
{
    const int n = ChannelCount(channels);
    // A panel takes ten rows and the header rows above the first add four, so four channels need
    // 44 rows of 12000 / 44 = 272.7 units. Two channels need 24 rows, which is just what 500 units
    // allow.
    return n > 2 ? 12000.0 / (10 * n + 4) : 500.0;
}

std::vector<SheetSample> WalkSheetSamples(qsizetype lastIndex, qint32 span, qint32 startSecond, qint32 pageStart)
{
    std::vector<SheetSample> out;
    if (span <= 0)
        return out;
    const double xs = 86400.0 / span;
    const qint32 s = SheetSampleStep(span);
    const qsizetype w = FirstSample(startSecond, pageStart);
    if (lastIndex < w)
        return out;
    // For a page starting at midnight, span 3600 and start 28800, w is 28800, xs is 24 and x
    // begins at 0. The step of 2 samples then moves x by 48. If the page starts after the range, x
    // begins to the right of the edge.
    double x = double(pageStart + w - startSecond) * xs;
    for (qsizetype v = w; v <= w + span + 1 && v <= lastIndex; v += s) {
        // The first segment is drawn whatever its end; after it the walk ends at the right edge.
        if (x > kRight && out.size() >= 2)
            break;
        out.push_back({v, x});
        // x is carried along by adding, so it has to advance together with v in the loop head.
        x += s * xs;
    }
    return out;
}

ChartSheetDrawer::ChartSheetDrawer(QPainter& painter, const SheetSpace& space, const TripRecords& trip,
                                   const SheetOptions& options)
    : painter_(painter), space_(space), trip_(trip), options_(options)
{
    family_ = options.FontFamily.isEmpty() ? painter.font().family() : options.FontFamily;
}

QStringList ChartSheetDrawer::TextList() const
{
    QStringList list;
    for (const SheetText& t : texts_)
        list << t.Text;
    return list;
}

template <class F>
void ChartSheetDrawer::step(F&& f)
{
    // Saving and restoring keeps one step's pen, font and brush from reaching the next. The
    // restore also runs after an exception, which ends here: the other steps of the sheet are
    // still drawn, and PrintSheets() does not see it as a failure.
    painter_.save();
    try {
        f();
    } catch (...) {
    }
    painter_.restore();
}

QFont ChartSheetDrawer::font(double pointSize, bool bold, bool underline) const
{
    QFont f(family_);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

QSizeF ChartSheetDrawer::textSize(const QFont& f, const QString& text) const
{
    // Measured for the painter's own device, because the same point size covers a different number
    // of pixels at each resolution. The result is in sheet units and can be mixed with row
    // positions.
    const QFontMetricsF m(f, painter_.device());
    return QSizeF(space_.unitsX(m.horizontalAdvance(text)), space_.unitsY(m.height()));
}

void ChartSheetDrawer::drawText(const QFont& f, const QString& text, double x, double y)
{
    const QSizeF size = textSize(f, text);
    texts_.push_back({text, QRectF(QPointF(x, y), size), f.pointSizeF()});
    painter_.setFont(f);
    painter_.setPen(Qt::black);
    const QFontMetricsF m(f, painter_.device());
    // y is the top of the text, but Qt places text by its baseline, so the ascent is added after
    // the conversion to pixels.
    painter_.drawText(QPointF(space_.toX(x), space_.toY(y) + m.ascent()), text);
}

void ChartSheetDrawer::drawLine(double x1, double y1, double x2, double y2, const QColor& color, int width,
                                Qt::PenStyle style)
{
    // Widths are screen pixels; on a printer they grow with its resolution.
    QPen pen(color, std::max(1.0, width * space_.Dpi / 96.0), style);
    // Qt's default square cap would lengthen both ends by half the pen width, which would show on
    // thick printer lines.
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    painter_.drawLine(QPointF(space_.toX(x1), space_.toY(y1)), QPointF(space_.toX(x2), space_.toY(y2)));
}

ChartSheetDrawer::Panel ChartSheetDrawer::panelFor(int kind, int topRow, double u) const
{
    Panel p;
    p.Kind = kind;
    p.TopRow = topRow;
    p.Top = topRow * u;
    p.Bottom = (topRow + 7) * u;
    p.RowHeight = u;
    p.Rows = 7;
    // With bike bands the speed panel keeps its height on six rows; the others keep theirs.
    if (kind == 1 && options_.BikeBands) {
        // With u = 500 the six rows are 583.3 high and still end 3500 below the top.
        p.Rows = 6;
        p.RowHeight = 7 * u / 6;
    }
    return p;
}

void ChartSheetDrawer::PrintChartPage(int pageIndex, double u, qint32 span, qint32 startSecond, bool eventStrips)
{
    if (pageIndex < 1 || pageIndex > Ubound(trip_.OpDataPages) || span <= 0)
        return;
    const OpDataPage& page = trip_.OpDataPages[size_t(pageIndex)];
    // Has to be set before the curve and strip steps, which turn sample indices into seconds of
    // the day with it.
    pageStart_ = SecondOfDay(page.PageStart);
    const bool strips = eventStrips && !options_.Preview;
    step([&] { PrintPageHeader(0, pageIndex, page, u); });
    const Panel speed = panelFor(1, 5, u);
    step([&] { PrintPanelAxes(speed, u, span, startSecond, false); });
    step([&] { PrintSpeedCurve(page, speed, u, span, startSecond); });
    step([&] { PrintFuelCurve(page, speed, u, span, startSecond); });
    // The strips begin at row 15, where the revolution panel also begins. They are drawn first, so
    // that panel's grid and curve lie over them.
    if (strips)
        for (int r = 0; r < 9; ++r)
            step([&] { PrintEventStrip(page, r, kStripRows[r].Code, u, span, startSecond); });
    if (options_.SystemModel != 1) {
        const Panel revolution = panelFor(2, 15, u);
        step([&] { PrintPanelAxes(revolution, u, span, startSecond, strips); });
        step([&] { PrintSpeedCurve(page, revolution, u, span, startSecond); });
    }
}

void ChartSheetDrawer::PrintTempPage(int pageIndex, double u, qint32 span, qint32 startSecond, quint8 channels)
{
    if (pageIndex < 1 || pageIndex > Ubound(trip_.OpDataPages) || span <= 0)
        return;
    const OpDataPage& page = trip_.OpDataPages[size_t(pageIndex)];
    pageStart_ = SecondOfDay(page.PageStart);
    step([&] { PrintPageHeader(1, pageIndex, page, u); });
    int k = 0;
    for (int n = 1; n <= 4; ++n) {
        if (!(channels & (1 << (n - 1))))
            continue;
        // k counts only chosen channels, so the panels close up: channels 5 puts temperature 1 at
        // row 5 and temperature 3 at row 15. Kinds 8 to 11 stand for temperatures 1 to 4.
        const Panel panel = panelFor(7 + n, 10 * k + 5, u);
        step([&] { PrintPanelAxes(panel, u, span, startSecond, false); });
        step([&] { PrintTempCurve(page, panel, u, span, startSecond); });
        ++k;
    }
}

void ChartSheetDrawer::PrintPageHeader(int sheetKind, int pageIndex, const OpDataPage& page, double u)
{
    const GeneralData& g = trip_.General;
    const QFont title = font(16, true, true);
    const QString titleText = sheetKind == 0 ? QStringLiteral("運行記録計") : QStringLiteral("温度記録計");
    const QSizeF ts = textSize(title, titleText);
    drawText(title, titleText, 43000 - ts.width() / 2, 2 * u - ts.height());

    const QFont line = font(10, false, true);
    // The date is counted from the trip's start, one day per page: page 3 of a trip begun on 30
    // March shows 1 April.
    const QString date = QStringLiteral("日付：") +
                         g.StartTime.date().addDays(pageIndex - 1).toString(QStringLiteral("yyyy年MM月dd日"));
    drawText(line, date, 0, 3 * u);
    // Each text of this line starts 1800 units after the measured end of the one before, so a long
    // number or name pushes the rest to the right.
    const double vehicleX = textSize(line, date).width() + 1800;
    const QString vehicle = QStringLiteral("車両番号：") + g.RegNumber;
    drawText(line, vehicle, vehicleX, 3 * u);
    QString drivers = QStringLiteral("乗務員：") + g.Drivers[0].DriverName;
    if (g.Drivers[1].DriverID > 0)
        drivers += QStringLiteral(", ") + g.Drivers[1].DriverName;
    drawText(line, drivers, vehicleX + textSize(line, vehicle).width() + 1800, 3 * u);
    const QString start = QStringLiteral("記録開始：") + page.PageStart.toString(QStringLiteral("HH:mm:ss"));
    const QSizeF ss = textSize(line, start);
    const QString end = QStringLiteral("記録終了：") + page.PageEnd.toString(QStringLiteral("HH:mm:ss"));
    const QSizeF es = textSize(line, end);
    const double endTop = 4 * u - es.height();
    // Where a row is lower than two lines (a small preview, three or four temperature panels)
    // the start line moves up, so that its underline stays clear of the end line.
    const double startTop = qMin(3 * u, endTop - ss.height() * 1.15);
    drawText(line, start, kRight - ss.width(), startTop);
    drawText(line, end, kRight - es.width(), endTop);

    if (!options_.Preview) {
        const QFont number = font(10, false, false);
        const QString text = QStringLiteral("%1/%2").arg(pageIndex).arg(Ubound(trip_.OpDataPages));
        const QSizeF ns = textSize(number, text);
        // The number is centred in the last row of the 12000 unit sheet, at 11750 with u = 500.
        drawText(number, text, 43000 - ns.width() / 2, 12000 - u / 2 - ns.height() / 2);
    }
}

void ChartSheetDrawer::PrintPanelAxes(const Panel& p, double u, qint32 span, qint32 startSecond, bool stripLabels)
{
    const bool temperature = p.Kind >= 8;
    const bool speed = p.Kind == 1;
    const double fuelTotal = trip_.General.AccFlow;
    const double titleCentre = p.Top - p.RowHeight / 2;
    const auto centred = [this](const QFont& f, const QString& text, double cx, double cy) {
        const QSizeF s = textSize(f, text);
        drawText(f, text, cx - s.width() / 2, cy - s.height() / 2);
    };
    const auto rightAligned = [this](const QFont& f, const QString& text, double right, double cy) {
        const QSizeF s = textSize(f, text);
        drawText(f, text, right - s.width(), cy - s.height() / 2);
    };
    const auto leftAligned = [this](const QFont& f, const QString& text, double left, double cy) {
        drawText(f, text, left, cy - textSize(f, text).height() / 2);
    };

    QString title;
    QString unit;
    if (speed) {
        title = options_.SystemModel == 1 ? QStringLiteral("走行速度") : QStringLiteral("走行速度・消費燃料");
        unit = QStringLiteral("Km/h");
    } else if (p.Kind == 2) {
        title = QStringLiteral("エンジン回転数");
        unit = QStringLiteral("RPM");
    } else {
        title = QStringLiteral("温度%1").arg(p.Kind - 7);
        unit = QStringLiteral("℃");
    }
    centred(font(10, true, false), title, 43000, titleCentre);
    const QFont small = font(9, false, false);
    rightAligned(small, unit, -kLabelGap, titleCentre);
    // The fuel scale keeps the normal rows whatever the speed panel's rows.
    if (speed && fuelTotal > 0)
        leftAligned(small, QStringLiteral("L"), kRight + kLabelGap, (p.TopRow - 1 + 0.5) * u);
    if (stripLabels) {
        // The labels go down by font height plus 10 from the panel top, the same pitch and start
        // as the strips in PrintEventStrip(). Both have to change together, or labels and strips
        // drift apart.
        double top = p.Top;
        for (const StripRow& row : kStripRows) {
            const QString label = QString::fromUtf16(row.Label);
            drawText(small, label, kRight + kLabelGap, top);
            top += textSize(small, label).height() + 10;
        }
    }
    for (int m = 0; m <= 4; ++m) {
        // Five labels stand at the quarters of the span. With start 28800 and span 3600 the second
        // one is 29700, a quarter past eight.
        const qint64 second = std::llround(startSecond + m * double(span) / 4);
        centred(small, SecToHms(second), m * 21600.0, p.Bottom + p.RowHeight / 2);
    }
    if (temperature) {
        // The tens from 30 down to -30 stand in the middle of the rows, which puts zero at 3.5
        // rows, the centre PrintTempCurve() measures from.
        for (int q = 0; q <= 6; ++q)
            rightAligned(small, QString::number(30 - 10 * q), -kLabelGap, p.Top + (q + 0.5) * u);
    } else {
        // These full scale values have to equal those in PrintSpeedCurve(), or the curve no longer
        // fits its labels. A row is worth 20 of 140, 10 of 60 on six rows, or 500 of 3500.
        const double top = speed ? (options_.BikeBands ? 60 : 140) : 3500;
        for (int q = 0; q <= p.Rows; ++q)
            rightAligned(small, QString::number(std::lround(top * (p.Rows - q) / p.Rows)), -kLabelGap,
                         p.Top + q * p.RowHeight);
    }
    // The top label is the trip's total and the bottom one 0. With a total of 100 the second label
    // is 600 / 7 = 85.7, shown as 86.
    if (speed && fuelTotal > 0)
        for (int q = 0; q <= 7; ++q)
            leftAligned(small, QString::number(qint64(RoundEven(fuelTotal * (7 - q) / 7))), kRight + kLabelGap,
                        (p.TopRow + q) * u);

    // Frame, then the grid: 24 columns whatever the span.
    const double ppx = space_.toX(0);
    const double ppy = space_.toY(p.Top);
    QPen frame(kFrame, std::max(1.0, 2 * space_.Dpi / 96.0));
    frame.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(frame);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRectF(QPointF(ppx, ppy), QPointF(space_.toX(kRight), space_.toY(p.Bottom))));
    // Every sixth line is solid and meets a time label. A column is an hour at 24 hours and 150
    // seconds at one hour.
    for (int j = 1; j <= 23; ++j)
        drawLine(3600.0 * j, p.Top, 3600.0 * j, p.Bottom, kFrame, 1, j % 6 == 0 ? Qt::SolidLine : Qt::DotLine);
    for (int j = 1; j <= p.Rows - 1; ++j)
        drawLine(0, p.Top + j * p.RowHeight, kRight, p.Top + j * p.RowHeight, kFrame, 1, Qt::DotLine);
    // The labelled tens lie at half rows, between the row lines above, so they get lines of their
    // own; j = 3 is zero degrees.
    if (temperature)
        for (int j = 0; j <= 6; ++j) {
            const double y = p.Top + (j + 0.5) * u;
            if (j == 3)
                drawLine(0, y, kRight, y, kZeroLine, 1, Qt::SolidLine);
            else
                drawLine(0, y, kRight, y, kFrame, 1, Qt::DotLine);
        }
}

void ChartSheetDrawer::PrintSpeedCurve(const OpDataPage& page, const Panel& p, double u, qint32 span,
                                       qint32 startSecond)
{
    const bool speed = p.Kind == 1;
    const std::vector<quint8>& samples = speed ? page.Speed : page.Revolution;
    SheetCurve curve{speed ? QStringLiteral("speed") : QStringLiteral("revolution"), {}};
    const double full = speed ? (options_.BikeBands ? 60.0 : 140.0) : 3500.0;
    const double bottom = p.Top + 7 * u;
    const auto yOf = [&](quint8 v) {
        // A revolution sample counts in steps of 14, so 250 reaches the full 3500 and higher
        // values are clamped to the panel top. A speed of 70 on the 140 scale lies halfway up.
        const double value = speed ? double(v) : double(v) * 14;
        return std::clamp(bottom - value * 7 * u / full, p.Top, bottom);
    };
    const bool gpsData = trip_.General.flgOrvane > 99;
    // Samples beyond the end of Direction count as having a fix. The speed curve breaks when
    // either end of a segment has none, the revolution curve only when the later end has none.
    // Only the samples the walk visits are looked at.
    const auto noFix = [&](qsizetype i) {
        return gpsData && i <= LastIndex(page.Direction) && page.Direction[size_t(i)] > 9999;
    };
    const auto walk = WalkSheetSamples(LastIndex(samples), span, startSecond, pageStart_);
    for (size_t k = 1; k < walk.size(); ++k) {
        const SheetSample& a = walk[k - 1];
        const SheetSample& b = walk[k];
        // Seconds without a position fix leave a gap.
        if (noFix(b.Index) || (speed && noFix(a.Index)))
            continue;
        curve.Segments.emplace_back(a.X, yOf(samples[size_t(a.Index)]), b.X, yOf(samples[size_t(b.Index)]));
    }
    for (const QLineF& l : curve.Segments)
        drawLine(l.x1(), l.y1(), l.x2(), l.y2(), speed ? kSpeed : kRevolution, 1, Qt::SolidLine);
    curves_.push_back(std::move(curve));
}

void ChartSheetDrawer::PrintFuelCurve(const OpDataPage& page, const Panel& p, double u, qint32 span,
                                      qint32 startSecond)
{
    const double total = trip_.General.AccFlow;
    // Written this way round so that a NaN total is refused along with zero and negative ones; yOf
    // divides by it.
    if (!(total > 0))
        return;
    SheetCurve curve{QStringLiteral("fuel"), {}};
    const double bottom = p.Top + 7 * u;
    // Samples are thousandths of the total's unit: 50000 with a total of 100 gives 50, half the
    // panel height.
    const auto yOf = [&](qint32 v) { return std::clamp(bottom - (v / 1000.0) * 7 * u / total, p.Top, bottom); };
    const auto walk = WalkSheetSamples(LastIndex(page.AccFlow), span, startSecond, pageStart_);
    for (size_t k = 1; k < walk.size(); ++k)
        curve.Segments.emplace_back(walk[k - 1].X, yOf(page.AccFlow[size_t(walk[k - 1].Index)]), walk[k].X,
                                    yOf(page.AccFlow[size_t(walk[k].Index)]));
    for (const QLineF& l : curve.Segments)
        drawLine(l.x1(), l.y1(), l.x2(), l.y2(), kFuel, 1, Qt::SolidLine);
    curves_.push_back(std::move(curve));
}

void ChartSheetDrawer::PrintTempCurve(const OpDataPage& page, const Panel& p, double u, qint32 span,
                                      qint32 startSecond)
{
    const int channel = p.Kind - 7;
    const std::vector<qint16>& samples = channel == 1 ? page.Temp1 : channel == 2 ? page.Temp2
                                                                  : channel == 3 ? page.Temp3
                                                                                 : page.Temp4;
    const bool perSecond = trip_.General.flgOrvane == 0;
    const qsizetype last = LastIndex(samples);
    // Element 0 is not drawn, so at least two elements are needed.
    if (last < 1)
        return;
    // Ten-second samples: second v reads element (v - 1) \ 10 + 1, so each covers ten seconds.
    const auto element = [perSecond](qsizetype v) { return perSecond ? v : (v - 1) / 10 + 1; };
    // The walk counts in seconds, so the last index is converted as well: 8640 elements end at
    // second 86400, which element() maps back to 8640, still inside the vector.
    const qsizetype lastSecond = perSecond ? last : last * 10;
    // The two recordings differ in offset and scale: 25 degrees is 65 in per-second data and 650
    // in ten-second data.
    const auto celsius = [perSecond](qint16 raw) { return perSecond ? raw - 40.0 : (raw - 400) / 10.0; };
    SheetCurve curve{QStringLiteral("temp%1").arg(channel), {}};
    const double centre = p.Top + 3.5 * u;
    const auto yOf = [&](qsizetype v) {
        // One row is ten degrees, so 25 degrees lies 2.5 rows above the centre, and values beyond
        // 35 either way stay on the panel edge.
        return std::clamp(centre - celsius(samples[size_t(element(v))]) * u / 10, p.Top, p.Top + 7 * u);
    };
    const auto walk = WalkSheetSamples(lastSecond, span, startSecond, pageStart_);
    for (size_t k = 1; k < walk.size(); ++k)
        curve.Segments.emplace_back(walk[k - 1].X, yOf(walk[k - 1].Index), walk[k].X, yOf(walk[k].Index));
    for (const QLineF& l : curve.Segments)
        drawLine(l.x1(), l.y1(), l.x2(), l.y2(), kTemp, 1, Qt::SolidLine);
    curves_.push_back(std::move(curve));
}

void ChartSheetDrawer::PrintEventStrip(const OpDataPage& page, int row, int eventCode, double u, qint32 span,
                                       qint32 startSecond)
{
    const std::vector<quint8>* strip = StripOf(page, eventCode);
    if (!strip)
        return;
    const QFont small = font(9, false, false);
    const double h = textSize(small, QStringLiteral("あ")).height();
    const double top = 15 * u + row * (h + 10);
    const double xs = 86400.0 / span;
    const qint32 s = SheetSampleStep(span);
    const qsizetype w = FirstSample(startSecond, pageStart_);
    const qsizetype last = LastIndex(*strip);
    if (last < w)
        return;
    double x = RoundEven(double(pageStart_ + w - startSecond) * xs);
    // This loop does its own walk because x is rounded to whole units at each step. It stops at
    // the right edge, as a tick needs no second point.
    for (qsizetype v = w; v <= w + span + 1 && v <= last && x <= kRight; v += s) {
        const quint8 state = (*strip)[size_t(v)];
        // Zero means the state is off, and such samples leave the paper blank.
        if (state != 0) {
            const QColor color = eventCode == 19 ? LoadRateColor(state) : kTick;
            ticks_.push_back({eventCode, x, top, h, color});
            drawLine(x, top, x, top + h, color, 1, Qt::SolidLine);
        }
        // The rounded x is carried on, so rounding adds up unless s * xs is whole, as with span
        // 7200, where 5 x 12 = 60.
        x = RoundEven(x + s * xs);
    }
}
