/*
 * Fills the printed daily-report page from the two data sheets and draws its charts. FirstScoreRow
 * finds where the Sheet3 blocks start, and LayoutReportSheet then copies the page layout once per
 * further block and runs the six fill steps on each page. A Page writes with page 1 coordinates
 * plus a row offset, while a BlockCells reads with offsets from the first rows of one block, so
 * the fill steps need no knowledge of which page or block they serve. The layout pass removes old
 * pictures and copies rows before it fills anything, and sets the print area and page breaks last.
 */
#include "reports/daily/DailyReportPrintSheet.h"

#include "reports/daily/ReportGraphFrame.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

namespace DailyReport {

namespace {

using namespace ReportPage;

// Pictures are painted at four dots per point (288 dpi), sharp enough for print.
constexpr double kDotsPerPoint = 4;
// A larger file count in the graph row is cut to this, so further bitmaps are not read.
constexpr int kMaxGraphPictures = 8;

// Looks at the stored type, not the content: the text "5" is not a number here. FirstScoreRow
// relies on this to tell a score row from a row of text.
bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// A number of a data cell, also from its text; ok false for placeholders and blanks.
double Number(const QVariant& v, bool* ok)
{
    // Callers must check ok, because text that does not parse still returns 0, which looks like a
    // real value.
    if (IsNumber(v)) {
        *ok = true;
        return v.toDouble();
    }
    return v.toString().trimmed().toDouble(ok);
}

// Text such as "nan" or "inf" parses without an error, so the finite test is needed to keep such
// values out of the chart arithmetic.
double NumberOr(const QVariant& v, double fallback)
{
    bool ok = false;
    const double d = Number(v, &ok);
    return ok && std::isfinite(d) ? d : fallback;
}

// Eleven significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", and a whole 20.0 gives
// "20".
QString Text(const QVariant& v)
{
    if (IsNumber(v))
        return QString::number(v.toDouble(), 'g', 11);
    return v.toString();
}

// The width of a column in points, as the page painter measures it.
double ColumnPoints(const Worksheet& s, int column)
{
    // The width in characters becomes whole pixels at 7 a character plus 5 of padding, then points
    // at 0.75 a pixel. For 4.3 characters: 30.1 rounds to 30, plus 5 is 35 pixels, or 26.25
    // points. A width of zero or less counts as 0, without the padding.
    const double chars = s.columnWidth(column);
    return chars <= 0 ? 0 : (std::floor(chars * 7 + 0.5) + 5) * 0.75;
}

// Both corner cells are included, so equal top and bottom rows measure one row.
QSizeF AreaPoints(const Worksheet& s, int top, int left, int bottom, int right)
{
    double w = 0, h = 0;
    for (int c = left; c <= right; ++c)
        w += ColumnPoints(s, c);
    for (int r = top; r <= bottom; ++r)
        h += s.rowHeight(r);
    return {w, h};
}

// A chart drawn in points onto an image of its size.
QImage ChartImage(const QSizeF& points, const std::function<void(QPainter&)>& draw)
{
    // At least one dot each way, since an image of size zero is null and cannot be painted on. An
    // area of 100 by 50 points becomes 400 by 200 dots.
    QImage image(std::max(1, qRound(points.width() * kDotsPerPoint)), std::max(1, qRound(points.height() * kDotsPerPoint)),
                 QImage::Format_RGB32);
    // A new image holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter p(&image);
    // With this scale the drawing function works in points, so the same function serves both this
    // image and the printed page.
    p.scale(kDotsPerPoint, kDotsPerPoint);
    draw(p);
    return image;
}

QFont ChartFont(int points)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    // A pixel size counts in the painter's own units, which are points here. A point size would be
    // converted by the device resolution and then scaled a second time.
    font.setPixelSize(points);
    // Shaping a Latin run ("12.50%", "3.2") swaps the font's digits for variants its character
    // map does not name, so a printed page would carry no text for them.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Declared ahead because FillCharts uses both charts; their bodies are in the second unnamed
// namespace at the end, which is the same namespace within one source file.
void DrawBandChart(QPainter& p, const QStringList& labels, const QList<double>& actual, const QList<double>& ideal,
                   const QSizeF& points);
void DrawScoreChart(QPainter& p, const QStringList& labels, const QList<double>& scores, const QSizeF& points);

// One page's cells: rows of page 1 moved down by the page's offset.
class Page {
public:
    // The offset is kPageRows times the page index: on the second page it is 62, so a value for
    // row 3 lands in row 65.
    Page(Worksheet& sheet, int offset) : m_sheet(sheet), m_offset(offset) {}
    void put(int row, int column, const QVariant& value) { m_sheet.setValue(m_offset + row, column, value); }
    void put(At at, const QVariant& value) { put(at.Row, at.Column, value); }
    void picture(int row, int column, const QImage& image, const QSizeF& size, double offsetX = 0, double offsetY = 0)
    {
        m_sheet.addPicture({m_offset + row, column, image, size, offsetX, offsetY});
    }
    // A chart: its image for the saved file, its drawing for the printed page.
    void chart(int row, int column, const QSizeF& size, double offset, std::function<void(QPainter&)> draw)
    {
        // The image must be made before the drawing function is moved away on the next line. The
        // single offset serves as the inset both from the left and from the top.
        SheetPicture chart{m_offset + row, column, ChartImage(size, draw), size, offset, offset};
        chart.Drawing = std::move(draw);
        m_sheet.addPicture(chart);
    }
    Worksheet& sheet() { return m_sheet; }

private:
    Worksheet& m_sheet;
    int m_offset;
};

// What the data sheets hold for one block.
struct BlockCells {
    // The sheets are held by reference and must outlive this object. Row offsets count from 0 at
    // the block's first row, while columns are sheet columns counted from 1.
    const Worksheet& S2;
    const Worksheet& S3;
    int Row2;        // first row of the Sheet2 block
    int Row3;        // the Sheet3 score row; 0 when Sheet3 has no blocks
    QVariant v2(int rowOffset, int column) const { return S2.value(Row2 + rowOffset, column); }
    QVariant v3(int rowOffset, int column) const { return Row3 > 0 ? S3.value(Row3 + rowOffset, column) : QVariant(); }
};

// The sheet's placeholder for a value that is not there.
const QString kNone = QStringLiteral("--");

// Only a missing value or empty text becomes the placeholder; a numeric 0 is kept as a result.
QVariant OrNone(const QVariant& v)
{
    return v.isValid() && !v.toString().isEmpty() ? v : QVariant(kNone);
}

void FillHeader(Page& page, const BlockCells& b)
{
    // One cell carries several tab-separated fields: the registration number is the first and the
    // fuel figure the fourth. A cell with fewer fields still gives a registration number but shows
    // "-" for fuel.
    const QStringList reg = b.v2(1, 36).toString().split(QLatin1Char('\t'));
    // Only the first field is used here; FillItems takes the rest of the same cell.
    const QStringList drive = b.v2(0, 13).toString().split(QLatin1Char(','));
    page.put(kDate, b.v2(0, 2));
    page.put(kTruckNo, b.v2(0, 4));
    page.put(kRegNumber, reg.value(0));
    bool ok = false;
    const double fuel = Number(reg.value(3), &ok);
    page.put(kFuel, reg.size() >= 4 && ok ? QVariant(fuel) : QVariant(QStringLiteral("-")));
    page.put(kDriver, b.v2(1, 2));
    page.put(kBelong, b.v2(1, 27));
    page.put(kStart, b.v2(0, 5));
    page.put(kEnd, b.v2(0, 6));
    page.put(kDays, b.v2(0, 7));
    page.put(kDriveTime, drive.value(0));
    page.put(kDistance, b.v2(0, 8));
    page.put(kMaxSpeed, b.v2(0, 21));
    page.put(kAcc, b.v2(0, 17));
    page.put(kDec, b.v2(0, 18));
    page.put(kIdling, b.v2(0, 35));
    // The ten values from C to L go down two columns of five. For i = 7 the row is 8 + 2 = 10 and
    // the column index 1, so the value of J lands in I10.
    for (int i = 0; i < 10; ++i)
        page.put(kWorkTimeRow + i % 5, kWorkTimeColumns[i / 5], b.v2(1, 3 + i));
    page.put(kLossHigh, b.v2(0, 36));
    page.put(kLossLow, b.v2(0, 37));
}

void FillBands(Page& page, const BlockCells& b)
{
    // Band grades of the bands 20, 40, 60 and 80 (Sheet3 N to Q).
    for (int i = 0; i < 4; ++i) {
        // The three grades lie on the block's score row and the two rows below it. Without Sheet3
        // blocks each v3 call returns an invalid value, and the cells show the placeholder.
        const int row = kBandGradeRow + i;
        page.put(row, kBandIndexColumn, OrNone(b.v3(1, 14 + i)));
        page.put(row, kBandScoreColumn, OrNone(b.v3(0, 14 + i)));
        page.put(row, kBandGradeColumn, OrNone(b.v3(2, 14 + i)));
    }
    // Distance per band: band 0 on the block's second row, the others in X to AA.
    const QVariant total = b.v2(0, 8);
    const QList<QVariant> distances{b.v2(1, 37), b.v2(0, 24), b.v2(0, 25), b.v2(0, 26), b.v2(0, 27)};
    bool totalOk = false;
    // Checked once for all bands: a total that is text or zero must not become a divisor.
    const double totalKm = Number(total, &totalOk);
    for (int i = 0; i < 5; ++i) {
        page.put(kBandDistRow + i, kBandDistColumn, OrNone(distances[i]));
        bool ok = false;
        const double km = Number(distances[i], &ok);
        // The share is written as a fraction, not a percentage: 30 km of 120 km gives 0.25.
        page.put(kBandWaveRow + i, kBandShareColumn,
                 ok && totalOk && totalKm > 0 ? QVariant(km / totalKm) : QVariant(QStringLiteral("-")));
        // Wave index per band: band 0 in AP, bands 20 to 80 in AQ to AT.
        page.put(kBandWaveRow + i, kBandWaveColumn, OrNone(b.v2(0, i == 0 ? 42 : 42 + i)));
    }
    page.put(kBandDistRow + 5, kBandDistColumn, OrNone(total));
}

void FillItems(Page& page, const BlockCells& b)
{
    // The temporary-stop item rides in the drive-time cell: time, counts, score, grade, comment.
    const QStringList stop = b.v2(0, 13).toString().split(QLatin1Char(','));
    // The value lines and the comment lines run in the same item order, so one index addresses
    // both. A source column of 0 marks the item that is read from the comma-separated cell instead
    // of Sheet3.
    for (int i = 0; i < 6; ++i) {
        const int row = kItemRow + i;
        const int column = kItemColumns[i];
        QVariant value, score, grade, comment;
        if (column > 0) {
            value = b.v3(1, column);
            score = b.v3(0, column);
            grade = b.v3(2, column);
            comment = b.v3(3, column);
        } else if (stop.size() >= 6) {
            // The second and third fields are shown together as one text, such as "3/5". At least
            // six fields are required, which makes the fixed indexes below valid; with fewer the
            // item shows placeholders and an empty comment.
            value = stop[1] + QLatin1Char('/') + stop[2];
            bool ok = false;
            const double s = Number(stop[3], &ok);
            score = ok ? QVariant(s) : QVariant(stop[3]);
            grade = stop[4];
            // The comment comes last and may itself contain commas, so all fields from the sixth
            // on are joined again.
            comment = stop.mid(5).join(QLatin1Char(','));
        }
        page.put(row, kItemValueColumn, OrNone(value));
        page.put(row, kItemScoreColumn, OrNone(score));
        page.put(row, kItemGradeColumn, OrNone(grade));
        page.put(kCommentRow + i, kCommentColumn, comment.isValid() ? comment : QVariant(QString()));
    }
}

void FillCharts(Page& page, const BlockCells& b, bool coach)
{
    // Without a score row there is nothing to plot, and the chart areas stay without a picture.
    if (b.Row3 < 1)
        return;
    QStringList labels;
    QList<double> actual, ideal;
    // Eleven speed bands in columns A to K: labels four rows below the score row, then actual
    // shares, then ideal shares. A share that is not a number is plotted as 0, which keeps the
    // three lists equally long.
    for (int c = 1; c <= 11; ++c) {
        labels << Text(b.v3(4, c));
        actual << NumberOr(b.v3(5, c), 0);
        ideal << NumberOr(b.v3(6, c), 0);
    }
    // The chart keeps 2 points clear of the cell borders on each side, so its size shrinks by 4
    // both ways and its offset is 2.
    const double inset = 2;
    QSizeF area = AreaPoints(page.sheet(), kChartTop, kBandChartLeft, kChartBottom, kBandChartRight);
    area -= QSizeF(2 * inset, 2 * inset);
    // The lambda copies its data because it is kept with the picture and called again for the
    // printed page, after these locals are gone.
    page.chart(kChartTop, kBandChartLeft, area, inset,
               [=](QPainter& p) { DrawBandChart(p, labels, actual, ideal, area); });

    static const QStringList items{QStringLiteral("波状運転"), QStringLiteral("急加減速"), QStringLiteral("速度分布"),
                                   QStringLiteral("アイドリング")};
    static const QStringList coachItems{QStringLiteral("加速"), QStringLiteral("減速"), QStringLiteral("中速域波状"),
                                        QStringLiteral("低速域波状")};
    // The same four cells are read for both kinds of template; the coach flag changes only the
    // names under the bars.
    QList<double> scores;
    for (int c = 1; c <= 4; ++c)
        scores << NumberOr(b.v3(7, c), 0);
    area = AreaPoints(page.sheet(), kChartTop, kScoreChartLeft, kChartBottom, kScoreChartRight);
    area -= QSizeF(2 * inset, 2 * inset);
    const QStringList& names = coach ? coachItems : items;
    page.chart(kChartTop, kScoreChartLeft, area, inset, [=](QPainter& p) { DrawScoreChart(p, names, scores, area); });
}

// The bitmaps the graph row names, read into the sheet and stacked in the graph area, shrunk
// together when they do not fit.
void FillGraphs(Page& page, const BlockCells& b)
{
    // The graph row lies directly above the score row, so the score row must be at least row 2.
    if (b.Row3 < 2)
        return;
    // Column D holds the number of bitmaps and column F the start of their path, to which the
    // number from 1 and ".bmp" are added. A count that is not a number is taken as 0, and nothing
    // is placed.
    const int files = int(NumberOr(b.S3.value(b.Row3 - 1, 4), 0));
    const QString prefix = QDir::fromNativeSeparators(Text(b.S3.value(b.Row3 - 1, 6)));
    if (files < 1 || prefix.isEmpty())
        return;
    const QSizeF area = AreaPoints(page.sheet(), kGraphTop, 1, kGraphBottom, kColumns);
    QList<QImage> images;
    // A bitmap that gives a null image is skipped, and the remaining ones close up without a hole.
    for (int n = 1; n <= std::min(files, kMaxGraphPictures); ++n) {
        const QImage image = GraphPicture(prefix + QString::number(n) + QStringLiteral(".bmp"));
        if (!image.isNull())
            images << image;
    }
    // The total height if each picture took the full width of the area: with a width of 500
    // points, an image of 1000 by 200 dots needs 100 points.
    double natural = 0;
    for (const QImage& image : images)
        natural += area.width() * image.height() / image.width();
    const double gap = 2;
    // The gaps between pictures are taken off first because they are not shrunk. With room for 200
    // points and pictures needing 250, the factor is 0.8 for width and height alike.
    const double room = area.height() - gap * std::max<qsizetype>(0, images.size() - 1);
    const double shrink = natural > room && natural > 0 ? room / natural : 1.0;
    double y = 0;
    for (const QImage& image : images) {
        const QSizeF size(area.width() * shrink, area.width() * shrink * image.height() / image.width());
        // Shrunk pictures are narrower than the area, so half of the free width centres them.
        page.picture(kGraphTop, 1, image, size, (area.width() - size.width()) / 2, y);
        y += size.height() + gap;
    }
}

// The block's events: the event list after the last block, the lines of the block's trip, on
// the row that counts them (a trip's second driver shows none).
void FillEvents(Page& page, const BlockCells& b, int blockCount)
{
    QList<int> rows;
    bool idOk = false;
    const double tripId = Number(b.v2(0, 1), &idOk);
    if (idOk && b.v2(1, 31).toString().trimmed() != QLatin1String("0")) {
        // Blocks take five rows each, so with two blocks the list starts at row 11. It ends at the
        // first row without a trip number; a blank row inside the list would hide the events below
        // it.
        for (int r = 5 * blockCount + 1; r < kMaxSheetRows; ++r) {
            const QVariant id = b.S2.value(r, 1);
            if (!id.isValid() || id.toString().isEmpty())
                break;
            bool ok = false;
            // The ok test matters for trip number 0, since text that does not parse also returns
            // 0.
            if (Number(id, &ok) == tripId && ok)
                rows << r;
        }
    }
    // When the events exceed the ten lines, the last line gives the number left out. With 13
    // events, nine are listed and the tenth line reads "ほか 4 件".
    const bool overflow = rows.size() > kEventLines;
    for (int i = 0; i < kEventLines; ++i) {
        const int line = kEventRow + i;
        if (overflow && i == kEventLines - 1) {
            page.put(line, kEventDateColumn, QStringLiteral("ほか %1 件").arg(rows.size() - (kEventLines - 1)));
            page.put(line, kEventNameColumn, QVariant());
            page.put(line, kEventPlaceColumn, QVariant());
            continue;
        }
        const bool has = i < rows.size();
        // Lines beyond the last event are written empty, which removes whatever text the page held
        // there.
        page.put(line, kEventDateColumn, has ? b.S2.value(rows[i], 4) : QVariant());
        page.put(line, kEventNameColumn, has ? b.S2.value(rows[i], 3) : QVariant());
        page.put(line, kEventPlaceColumn, has ? b.S2.value(rows[i], 5) : QVariant());
    }
}

} // namespace

int FirstScoreRow(const Worksheet& sheet3)
{
    // Row 2 is tried first. A result of 2 puts the score rows at 2, 12, 22 and so on, a result of
    // 3 at 3, 13, 23.
    if (IsNumber(sheet3.value(2, 1)))
        return 2;
    if (IsNumber(sheet3.value(3, 1)))
        return 3;
    return 0;
}

// The order of the blocks argument is the page order. The block count is that of the data sheets,
// not of this print sheet, because FillEvents uses it to find the event list after the last block.
// An empty list leaves the sheet untouched.
void LayoutReportSheet(Worksheet& print, const Worksheet& sheet2, const Worksheet& sheet3, const QList<int>& blocks,
                       int blockCount, bool coach)
{
    if (blocks.isEmpty())
        return;
    // Pictures of an earlier pass go; the page is filled anew from the data sheets.
    print.pictures().clear();
    const int pages = int(blocks.size());
    // The copies are taken before any page is filled in this pass, so they start from page 1 as it
    // came in. The third page starts at row 125.
    for (int p = 1; p < pages; ++p)
        print.copyRows(1, kPageRows, p * kPageRows + 1);
    const int firstScore = FirstScoreRow(sheet3);
    for (int p = 0; p < pages; ++p) {
        const int k = blocks[p];
        Page page(print, p * kPageRows);
        // Block 2 starts at row 11 of Sheet2, and with a first score row of 2 its score row on
        // Sheet3 is 22.
        const BlockCells b{sheet2, sheet3, 5 * k + 1, firstScore > 0 ? firstScore + 10 * k : 0};
        FillHeader(page, b);
        FillBands(page, b);
        FillItems(page, b);
        FillCharts(page, b, coach);
        FillGraphs(page, b);
        FillEvents(page, b, blockCount);
    }
    PageSetup& setup = print.pageSetup();
    // For three pages the area ends at row 186 and the breaks are 63 and 125, the first rows of
    // pages two and three. Old breaks are cleared first so that a repeated pass does not add to
    // them.
    setup.PrintArea = {1, 1, pages * kPageRows, kColumns};
    setup.RowBreaks.clear();
    for (int p = 1; p < pages; ++p)
        setup.RowBreaks << p * kPageRows + 1;
}

namespace {

// The charts in points from their top-left corner, on white.
void DrawBandChart(QPainter& p, const QStringList& labels, const QList<double>& actual, const QList<double>& ideal,
                   const QSizeF& points)
{
    p.fillRect(QRectF(QPointF(0, 0), points), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor actualColour(0x2F, 0x6F, 0xC0), idealColour(0xF0, 0x9A, 0x3E);
    const double w = points.width(), h = points.height();
    const double legend = 9, axis = 8, labelWidth = std::min(72.0, w * 0.32);
    // The shortest list decides, so no index below can run past an end.
    const int bands = int(std::min(labels.size(), std::min(actual.size(), ideal.size())));
    // Both series share one scale. A largest share of 0.42 gives 0.5, and all zeros still give
    // 0.1, so the divisions below are never by zero. The tiny subtraction stops a product that
    // lands a hair above a whole number from adding another tenth.
    double top = 0;
    for (int i = 0; i < bands; ++i)
        top = std::max({top, actual[i], ideal[i]});
    // The scale ends on the next tenth above the largest share.
    const double scale = std::max(0.1, std::ceil(top * 10 - 1e-9) / 10);
    const QRectF plot(labelWidth, legend, w - labelWidth - 10, h - legend - axis);

    p.setFont(ChartFont(6));
    p.fillRect(QRectF(labelWidth, 1.5, 6, 5), actualColour);
    p.setPen(Qt::black);
    p.drawText(QRectF(labelWidth + 8, 0, 40, legend), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("実績"));
    p.fillRect(QRectF(labelWidth + 40, 1.5, 6, 5), idealColour);
    p.drawText(QRectF(labelWidth + 48, 0, 40, legend), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("基準"));

    // Six grid lines at fifths of the scale. As the scale is a multiple of a tenth, each label is
    // a whole percentage: a scale of 0.3 gives 0%, 6%, 12% up to 30%.
    for (int g = 0; g <= 5; ++g) {
        const double x = plot.left() + plot.width() * g / 5;
        p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 0.3));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(x - 15, plot.bottom(), 30, axis), Qt::AlignCenter,
                   QString::number(scale * g / 5 * 100, 'f', 0) + QLatin1Char('%'));
    }
    if (bands > 0) {
        const double slot = plot.height() / bands;
        // The two bars of a band meet at the middle of its slot, actual above and ideal below, and
        // together take 72% of its height. The minimum keeps them visible in a very low chart.
        const double bar = std::max(0.5, slot * 0.36);
        for (int i = 0; i < bands; ++i) {
            const double y = plot.top() + slot * i;
            p.setPen(Qt::black);
            p.drawText(QRectF(0, y, labelWidth - 2, slot), Qt::AlignRight | Qt::AlignVCenter, labels[i]);
            // A negative share gets no bar instead of one running left over the labels. A share of
            // 0.15 on a scale of 0.3 fills half the plot width.
            const double a = std::clamp(actual[i], 0.0, scale) / scale * plot.width();
            const double b = std::clamp(ideal[i], 0.0, scale) / scale * plot.width();
            p.fillRect(QRectF(plot.left(), y + slot / 2 - bar, a, bar), actualColour);
            p.fillRect(QRectF(plot.left(), y + slot / 2, b, bar), idealColour);
        }
    }
    // Drawn last so that the bars do not cover the axis.
    p.setPen(QPen(Qt::black, 0.5));
    p.drawLine(plot.topLeft(), plot.bottomLeft());
}

void DrawScoreChart(QPainter& p, const QStringList& labels, const QList<double>& scores, const QSizeF& points)
{
    p.fillRect(QRectF(QPointF(0, 0), points), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = points.width(), h = points.height();
    const double axisWidth = 12, labelHeight = 10;
    const QRectF plot(axisWidth, 6, w - axisWidth - 4, h - 6 - labelHeight);
    p.setFont(ChartFont(6));
    // The scale is fixed at 0 to 4, unlike the band chart, so bar heights can be compared between
    // pages.
    for (int g = 0; g <= 4; ++g) {
        const double y = plot.bottom() - plot.height() * g / 4;
        p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 0.3));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - 4, axisWidth - 2, 8), Qt::AlignRight | Qt::AlignVCenter, QString::number(g));
    }
    const int n = int(std::min(labels.size(), scores.size()));
    if (n > 0) {
        const double slot = plot.width() / n;
        const double bar = slot * 0.5;
        for (int i = 0; i < n; ++i) {
            // The bar takes the middle half of its slot.
            const double x = plot.left() + slot * i + (slot - bar) / 2;
            // Only the bar is limited to the scale; the figure above it shows the score as given.
            // A score of 4.6 fills the plot and is labelled 4.6.
            const double v = std::clamp(scores[i], 0.0, 4.0);
            const double top = plot.bottom() - plot.height() * v / 4;
            p.fillRect(QRectF(x, top, bar, plot.bottom() - top), QColor(0x4F, 0x8F, 0x5F));
            p.setPen(Qt::black);
            p.drawText(QRectF(x - 6, top - 7, bar + 12, 7), Qt::AlignCenter, QString::number(scores[i], 'f', 1));
            p.drawText(QRectF(plot.left() + slot * i, plot.bottom() + 1, slot, labelHeight - 1), Qt::AlignCenter, labels[i]);
        }
    }
    p.setPen(QPen(Qt::black, 0.5));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
}

} // namespace

} // namespace DailyReport
