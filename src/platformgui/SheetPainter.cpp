/*
 * Turns worksheets into printed pages, on a printer or in a PDF, and measures where a cell's text
 * will stand. PrintSheetsToPdf hands a PDF device to PaintSheets, which builds one SheetPainter
 * per sheet, scales the painter to points and calls paintPage for each page. The constructor fixes
 * the printed area, the column and row edges, the scale and the page breaks, and the other methods
 * read these. Values become text in FormatCellText, while cellText and paintPage share cellRect,
 * textPlace, CellFont and TextFlags, so that measured and painted text agree.
 */
#include "platformgui/SheetPainter.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QLineF>
#include <QPolygonF>
#include <QPdfWriter>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Cuts the format into a literal prefix, a run of digit placeholders and a literal suffix, then
// writes the number after the placeholders. With "#,##0.0", 1234.56 is first rounded to "1234.6"
// and then grouped to "1,234.6".
QString formatNumber(double v, const QString& fmtIn)
{
    QString fmt = fmtIn;
    // The first section is for positive numbers and zero; a second one for negatives.
    const QStringList sections = fmt.split(QLatin1Char(';'));
    bool negSection = false;
    // A negative section brings its own sign or brackets, so the value is made positive and no
    // minus is added at the end: -5 with "0;(0)" gives "(5)". Without a second section the first
    // one serves and the minus is added below.
    if (v < 0 && sections.size() > 1) {
        fmt = sections[1];
        v = -v;
        negSection = true;
    } else {
        fmt = sections[0];
    }
    QString prefix, suffix;
    QString core = fmt;
    static const QRegularExpression brackets(QStringLiteral("\\[[^\\]]*\\]"));
    core.remove(brackets);
    // Literal text around the digits stays as it is.
    static const QRegularExpression digitRe(QStringLiteral("[0#?]"));
    const int firstDigit = int(core.indexOf(digitRe));
    // A section without a digit placeholder is pure text: the number itself is not shown, just the
    // text without its quotes.
    if (firstDigit < 0)
        return QString(core).remove(QLatin1Char('"'));
    static const QRegularExpression digitOrSep(QStringLiteral("[0#?.,]"));
    // The point and the comma count as part of the digit run, so "0.0 km" splits into the digits
    // "0.0" and the suffix " km".
    int lastDigit = int(core.lastIndexOf(digitOrSep));
    prefix = core.left(firstDigit);
    suffix = core.mid(lastDigit + 1);
    QString digits = core.mid(firstDigit, lastDigit - firstDigit + 1);
    // This has to come before the rounding below, because the decimals of the format count on the
    // percentage: 0.256 with "0.0%" becomes 25.6 and then "25.6%".
    if (suffix.contains(QLatin1Char('%')))
        v *= 100;
    prefix.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    suffix.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    const bool grouping = digits.contains(QLatin1Char(','));
    const int dot = int(digits.indexOf(QLatin1Char('.')));
    const QString decimals = dot < 0 ? QString() : digits.mid(dot + 1);
    // Each '0' after the point is a decimal that must show; '#' and '?' are decimals that may
    // show. The number is written with the most decimals allowed and then trimmed back to the
    // fewest.
    const int minDec = int(decimals.count(QLatin1Char('0')));
    const int maxDec = int(decimals.size());
    QString text = QString::number(std::fabs(v), 'f', maxDec);
    if (maxDec > minDec) {
        // With "0.0##", 2.5 is written "2.500" and loses zeros until one decimal is left, "2.5".
        // With "0.##", 3 goes from "3.00" to "3.", and the bare point is then dropped too.
        while (text.endsWith(QLatin1Char('0')) && text.size() - text.indexOf(QLatin1Char('.')) - 1 > minDec)
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    const QString intDigits = dot < 0 ? digits : digits.left(dot);
    // Without a '0' before the point a lone leading zero is not shown: "#.0" turns 0.5 into ".5",
    // and "#" turns 0 into an empty text. This runs after the trimming, so that "#.##" has already
    // brought zero down to "0".
    if (!intDigits.contains(QLatin1Char('0')) && text.startsWith(QLatin1String("0")) && text.size() > 1 && text[1] == QLatin1Char('.'))
        text.remove(0, 1);
    if (!intDigits.contains(QLatin1Char('0')) && text == QLatin1String("0"))
        text.clear();
    if (grouping) {
        const int point = text.contains(QLatin1Char('.')) ? int(text.indexOf(QLatin1Char('.'))) : int(text.size());
        // Works from the right so that an inserted comma does not shift the places still to come:
        // 1234567 gets its commas at 4 and then at 1. Stopping above 0 keeps a comma from the
        // front of "123".
        for (int i = point - 3; i > 0; i -= 3)
            text.insert(i, QLatin1Char(','));
    }
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    // The sign depends on the rounded text, not the value alone: -0.04 with "0.0" shows "0.0" and
    // not "-0.0".
    const bool negative = v < 0 && !negSection && text.contains(nonZero);
    return (negative ? QStringLiteral("-") : QString()) + prefix + text + suffix;
}

// Reads the format as runs of one repeated letter, in either case, and writes each run with the
// matching Qt pattern. The letter m is ambiguous, so lastWasHour remembers whether an hour came
// just before: in "yyyy/mm/dd hh:mm" the first "mm" is the month and the second the minutes.
QString formatDate(const QDateTime& t, QString fmt)
{
    static const QRegularExpression brackets(QStringLiteral("\\[[^\\]]*\\]"));
    fmt.remove(brackets);
    // Minutes: "mm" right after an hour or before seconds.
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt[i].toLower();
        int n = 1;
        while (i + n < fmt.size() && fmt[i + n].toLower() == c)
            ++n;
        const QString rest = fmt.mid(i + n).toLower();
        switch (c.unicode()) {
        case 'y': out += n <= 2 ? t.toString(QStringLiteral("yy")) : t.toString(QStringLiteral("yyyy")); lastWasHour = false; break;
        case 'm':
            // The look ahead serves formats without an hour: in "mm:ss" the rest is ":ss", which
            // begins with a colon and holds an s, so these are minutes.
            if (lastWasHour || (rest.trimmed().startsWith(QLatin1Char(':')) && rest.contains(QLatin1Char('s'))))
                out += n >= 2 ? t.toString(QStringLiteral("mm")) : t.toString(QStringLiteral("m"));
            else
                out += n >= 2 ? t.toString(QStringLiteral("MM")) : t.toString(QStringLiteral("M"));
            lastWasHour = false;
            break;
        case 'd': out += n >= 2 ? t.toString(QStringLiteral("dd")) : t.toString(QStringLiteral("d")); lastWasHour = false; break;
        case 'h': out += n >= 2 ? t.toString(QStringLiteral("HH")) : t.toString(QStringLiteral("H")); lastWasHour = true; break;
        case 's': out += n >= 2 ? t.toString(QStringLiteral("ss")) : t.toString(QStringLiteral("s")); lastWasHour = false; break;
        // Quoted text is copied without its quotes, and a missing closing quote takes in the rest
        // of the format. lastWasHour is left alone, so an m after an hour and a quoted unit still
        // means minutes.
        case '"': {
            const int end = int(fmt.indexOf(QLatin1Char('"'), i + 1));
            out += fmt.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(fmt.size()) : end + 1;
            continue;
        }
        case '\\': out += i + 1 < fmt.size() ? fmt[i + 1] : QChar(); i += 2; continue;
        // A colon or a space between hour and minutes keeps the hour in mind; another literal
        // character clears it, and a following m is then read as a month unless the look ahead
        // says otherwise.
        default: out += fmt.mid(i, n); if (c != QLatin1Char(':')) lastWasHour = lastWasHour && c == QLatin1Char(' ');
        }
        i += n;
    }
    return out;
}

// The spreadsheet's day number: whole days since 30 December 1899 with the time of day as the
// fraction, so noon on 1 January 1900 is 2.5. FormatCellText makes the reverse step from the same
// epoch.
double serial(const QDateTime& t)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.msecsTo(t) / 86400000.0;
}

// Quoted text and bracketed parts are removed first, so the h in a quoted "km/h" does not make a
// number format a date format. The letter m alone does not count as a sign of a date.
bool isDateFormat(const QString& fmt)
{
    QString plain = fmt;
    static const QRegularExpression literal(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]"));
    static const QRegularExpression datePart(QStringLiteral("[yYdDhHsS]"));
    plain.remove(literal);
    return plain.contains(datePart);
}

Qt::PenStyle penStyle(BorderStyle s)
{
    switch (s) {
    case BorderStyle::Dashed: return Qt::DashLine;
    case BorderStyle::Dotted: case BorderStyle::Hair: return Qt::DotLine;
    default: return Qt::SolidLine;
    }
}

// Widths are in points, as the painter's units are. They also decide in paintPage which of two
// meeting edges is drawn on top, so a change here can change which line wins.
double penWidth(BorderStyle s)
{
    switch (s) {
    case BorderStyle::Medium: return 1.0;
    case BorderStyle::Thick: return 1.5;
    case BorderStyle::Double: return 1.5;
    default: return 0.5;
    }
}

// A cell's font in points on a painter that works in points: a font's point size counts in
// device pixels, so it is divided by the device's resolution.
QFont CellFont(const CellFormat& f, int deviceDpiY)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    if (!f.FontName.isEmpty())
        font.setFamilies({f.FontName, font.family()});
    // On a 300 dpi PDF a 10 point font is set to 2.4 points, which Qt turns into 2.4 * 300 / 72 =
    // 10 units, and a unit is a point on the scaled painter. The lower bound of 1 guards the
    // division against a device that reports no resolution.
    font.setPointSizeF(f.FontSize * 72.0 / std::max(1, deviceDpiY));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    // Shaping a Latin run ("46.8 km", "～20Km/h") swaps the CJK font's digits for variants its
    // character map does not name, so a PDF would carry no text for them; the plain glyphs
    // look the same.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

int TextFlags(const CellFormat& f, const QVariant& value)
{
    int flags = 0;
    switch (f.HAlignment) {
    // Without a set alignment texts go to the left and other values, such as numbers and dates, to
    // the right. textPlace reads these flags to decide which way a long text may run on.
    case HAlign::General:
        flags |= value.typeId() == QMetaType::QString ? Qt::AlignLeft : Qt::AlignRight;
        break;
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    }
    flags |= f.VAlignment == VAlign::Top ? Qt::AlignTop : f.VAlignment == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
    if (f.Wrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// The room a cell's text is drawn in: the cell less a little padding.
QRectF TextRoom(const QRectF& cell) { return cell.adjusted(2, 1, -2, -1); }

// A picture shrunk to size, each pixel halfway between the darkest of the pixels it covers and
// their mean, channel by channel: a line one pixel thin (a flat run of a speed graph) stays
// whole and plainly in its colour however far the picture shrinks, where sampling drops it and
// averaging washes it out, while text and dotted lines do not swell to solid ink.
QImage ShrunkKeepingLines(const QImage& picture, const QSize& size)
{
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height(), ow = size.width(), oh = size.height();
    // The output column for each source column, worked out once for all rows. Shrinking 10 columns
    // to 4 gives 0,0,0,1,1,2,2,2,3,3, so each output column receives at least one. That needs a
    // target no larger than the picture, which paintPage ensures with boundedTo.
    std::vector<int> column(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        column[size_t(x)] = int(qint64(x) * ow / w);
    struct Box { int Min[3]; qint64 Sum[3]; int Count; };
    QImage out(size, QImage::Format_RGB32);
    std::vector<Box> row(static_cast<size_t>(ow));
    int y = 0;
    for (int oy = 0; oy < oh; ++oy) {
        std::fill(row.begin(), row.end(), Box{{255, 255, 255}, {0, 0, 0}, 0});
        // y carries on from one output row to the next, so each source row is used once. Shrinking
        // 10 rows to 4 ends the bands at 2, 5, 7 and 10; the lower bound y + 1 gives each band at
        // least one row while rows remain.
        const int end = std::max(y + 1, int(qint64(oy + 1) * h / oh));
        for (; y < end && y < h; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                Box& b = row[size_t(column[size_t(x)])];
                const int c[3] = {qRed(in[x]), qGreen(in[x]), qBlue(in[x])};
                for (int k = 0; k < 3; ++k) {
                    b.Min[k] = std::min(b.Min[k], c[k]);
                    b.Sum[k] += c[k];
                }
                ++b.Count;
            }
        }
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int x = 0; x < ow; ++x) {
            const Box& b = row[size_t(x)];
            const int n = std::max(1, b.Count);
            // One black pixel among three white ones has minimum 0 and mean 191, which mixes to
            // 96, clearly darker than a plain average. For a red pixel in the same place the red
            // channel stays 255 and the other two become 96.
            auto mix = [&](int k) { return int((b.Min[k] + b.Sum[k] / n + 1) / 2); };
            o[x] = b.Count ? qRgb(mix(0), mix(1), mix(2)) : qRgb(255, 255, 255);
        }
    }
    return out;
}

// A drawing the office placed on the sheet, in its rectangle on the page: a picture, or a shape's
// fill and outline with its text.
void PaintDrawing(QPainter& p, const SheetDrawing& d, const QRectF& r)
{
    if (d.Type == SheetDrawing::Kind::Group) {
        // Each part where it lies in the group's own coordinates, mapped onto the group's place.
        const QRectF& from = d.ChildFrame;
        // An empty frame would divide by zero in the scale below, so such a group draws nothing.
        if (from.width() <= 0 || from.height() <= 0)
            return;
        // With a child frame 200 wide drawn into a place 100 wide, sx is 0.5, and a part 50 from
        // the frame's left lands 25 from the group's left. A group inside a group goes through the
        // same step again.
        const double sx = r.width() / from.width(), sy = r.height() / from.height();
        for (const SheetDrawing& part : d.Parts)
            PaintDrawing(p, part,
                         QRectF(r.left() + (part.Frame.left() - from.left()) * sx, r.top() + (part.Frame.top() - from.top()) * sy,
                                part.Frame.width() * sx, part.Frame.height() * sy));
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (d.Type == SheetDrawing::Kind::Picture) {
        const QImage image = QImage::fromData(d.Media);
        // Bytes that do not decode to an image leave the place empty, and the rest of the page
        // goes on.
        if (!image.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(r, image);
        }
        p.restore();
        return;
    }
    // An invalid colour means no outline or no fill. The least width of 0.25 matters because Qt
    // draws a pen of width 0 as a one-pixel line whatever the scale.
    p.setPen(d.Line.isValid() ? QPen(d.Line, std::max(0.25, d.LineWidth)) : QPen(Qt::NoPen));
    p.setBrush(d.Fill.isValid() ? QBrush(d.Fill) : QBrush(Qt::NoBrush));
    const QString& g = d.Geometry;
    // A flip swaps the named sides, so left may be the larger x. Lines and triangles use these
    // four values and so come out mirrored; the other shapes look the same either way and use the
    // rectangle itself.
    const double left = d.FlipH ? r.right() : r.left(), right = d.FlipH ? r.left() : r.right();
    const double top = d.FlipV ? r.bottom() : r.top(), bottom = d.FlipV ? r.top() : r.bottom();
    if (g == QLatin1String("ellipse")) {
        p.drawEllipse(r);
    } else if (g == QLatin1String("roundRect")) {
        const double radius = std::min(r.width(), r.height()) / 6;
        p.drawRoundedRect(r, radius, radius);
    } else if (g == QLatin1String("line") || g == QLatin1String("straightConnector1")) {
        p.drawLine(QPointF(left, top), QPointF(right, bottom));
    } else if (g == QLatin1String("triangle")) {
        p.drawPolygon(QPolygonF{{QPointF(r.center().x(), top), QPointF(right, bottom), QPointF(left, bottom)}});
    } else if (g == QLatin1String("rtTriangle")) {
        p.drawPolygon(QPolygonF{{QPointF(left, top), QPointF(right, bottom), QPointF(left, bottom)}});
    } else if (g == QLatin1String("diamond")) {
        p.drawPolygon(QPolygonF{{QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}});
    } else {
        // A geometry not named above is drawn as its bounding rectangle, so its fill, outline and
        // text still show.
        p.drawRect(r);
    }
    if (!d.Text.isEmpty()) {
        const CellFormat& f = d.TextFormat;
        p.setFont(CellFont(f, p.device()->logicalDpiY()));
        p.setPen(f.FontColor.isValid() ? f.FontColor : QColor(Qt::black));
        // The defaults differ from a cell's: text in a shape starts at the top left, where
        // TextFlags would place it at the bottom.
        int flags = f.HAlignment == HAlign::Center ? Qt::AlignHCenter : f.HAlignment == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
        flags |= f.VAlignment == VAlign::Center ? Qt::AlignVCenter : f.VAlignment == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
        if (d.TextWraps)
            flags |= Qt::TextWordWrap;
        const QRectF room = r.adjusted(d.InsetLeft, d.InsetTop, -d.InsetRight, -d.InsetBottom);
        // Insets larger than the shape leave no valid room; the text then gets the whole
        // rectangle.
        p.drawText(room.isValid() ? room : r, flags, d.Text);
    }
    p.restore();
}

} // namespace

// The type stored in the value picks the path, and the number format then refines it. Dates and
// doubles can cross over: a date with a number format shows its day number, and a double with a
// date format shows as a date. Types without a case here, such as text, ignore the format.
QString FormatCellText(const QVariant& value, const QString& numberFormat)
{
    const QString fmt = numberFormat.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QString() : numberFormat;
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDateTime:
        if (fmt.isEmpty() || !isDateFormat(fmt))
            return fmt.isEmpty() ? value.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : formatNumber(serial(value.toDateTime()), fmt);
        return formatDate(value.toDateTime(), fmt);
    case QMetaType::Double: {
        const double v = value.toDouble();
        if (fmt.isEmpty() || fmt == QLatin1String("@")) {
            // Eleven significant digits hide binary rounding, so 0.1 + 0.2 shows as "0.3". Larger
            // numbers change to exponent form.
            QString s = QString::number(v, 'g', 11);
            return s;
        }
        if (isDateFormat(fmt))
            return formatDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qRound64(v * 86400000.0)), fmt);
        return formatNumber(v, fmt);
    }
    default: return value.toString();
    }
}

// Works out the whole page plan once. With no valid print area and no used range it returns before
// adding edges or pages, and paintPage and cellText test m_area before they use them.
SheetPainter::SheetPainter(const Worksheet& sheet) : m_sheet(sheet)
{
    const PageSetup& pg = sheet.pageSetup();
    m_area = pg.PrintArea.isValid() ? pg.PrintArea : sheet.usedRange();
    if (!m_area.isValid())
        return;
    double x = 0;
    for (int c = m_area.Left; c <= m_area.Right; ++c) {
        m_colX.push_back(x);
        x += ColumnWidthPoints(sheet.columnWidth(c));
    }
    // One entry more than there are columns: the last is the right edge of the area. Widths 10, 20
    // and 30 give 0, 10, 30, 60, so a column's right edge is the next column's entry. The rows
    // below follow the same pattern.
    m_colX.push_back(x);
    double y = 0;
    for (int r = m_area.Top; r <= m_area.Bottom; ++r) {
        m_rowY.push_back(y);
        y += sheet.rowHeight(r);
    }
    m_rowY.push_back(y);
    const QRectF printable = pageLayout().paintRect(QPageLayout::Point);
    // Fitting to the width shrinks a sheet that is too wide but does not enlarge a narrow one.
    if (pg.FitToWidth && x > printable.width())
        m_scale = printable.width() / x;
    // Rows are measured before scaling, so the page height is converted to sheet points: 760
    // points at a scale of 0.8 hold 950 points of rows.
    const double pageHeight = printable.height() / m_scale;
    int first = m_area.Top;
    for (int r = m_area.Top; r <= m_area.Bottom; ++r) {
        // A number in RowBreaks is the first row of the new page. Asking for r > first keeps each
        // page from being empty: a row taller than the page still gets a page, and a break at the
        // area's first row has no effect.
        const bool manual = r > first && pg.RowBreaks.contains(r);
        // The distance from the top of the page's first row to the bottom of row r. With rows of
        // 30 and a page height of 100 the fourth row reaches 120, so the page closes after three.
        const double bottom = m_rowY[size_t(r - m_area.Top + 1)] - m_rowY[size_t(first - m_area.Top)];
        if (manual || (r > first && bottom > pageHeight)) {
            m_pages.push_back({first, r - 1});
            first = r;
        }
    }
    m_pages.push_back({first, m_area.Bottom});
}

QPageLayout SheetPainter::pageLayout() const
{
    const PageSetup& pg = m_sheet.pageSetup();
    // The margins of the page setup are in inches, so 0.5 becomes 36 points.
    return QPageLayout(QPageSize(QPageSize::A4), pg.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(pg.MarginLeft * 72, pg.MarginTop * 72, pg.MarginRight * 72, pg.MarginBottom * 72),
                       QPageLayout::Point);
}

// The left edge of a column, counted from the area's left edge. Columns outside the area are held
// to its edges, so a span that sticks out gets cut there. Right + 1 is a valid argument and gives
// the right edge, which cellRect relies on. It needs a valid area, as m_colX is empty without one.
double SheetPainter::columnX(int column) const
{
    if (column <= m_area.Left)
        return 0;
    if (column > m_area.Right + 1)
        return m_colX.back();
    return m_colX[size_t(column - m_area.Left)];
}

double SheetPainter::rowY(int row) const
{
    if (row <= m_area.Top)
        return 0;
    if (row > m_area.Bottom + 1)
        return m_rowY.back();
    return m_rowY[size_t(row - m_area.Top)];
}

// The cell numbers are inclusive, hence the + 1 on the far sides. Heights count from the page's
// first row, so a span that begins on an earlier page has a negative top.
QRectF SheetPainter::cellRect(int top, int left, int bottom, int right, int pageFirstRow) const
{
    const double y0 = rowY(pageFirstRow);
    return QRectF(QPointF(columnX(left), rowY(top) - y0), QPointF(columnX(right + 1), rowY(bottom + 1) - y0));
}

// Tells where paintPage would put the cell's text, without painting. A cell in a merged block
// answers for the block, on the page that holds the block's first row. Outside the area the result
// stays empty; for a blank cell just Area is filled in.
SheetPainter::CellText SheetPainter::cellText(int row, int column) const
{
    CellText out;
    if (!m_area.isValid() || !m_area.contains(row, column))
        return out;
    // Blocks never overlap, so the one block holding the cell is its span.
    const CellRect merged = m_sheet.mergeAt(row, column);
    const CellRect span = merged.isValid() ? merged : CellRect{row, column, row, column};
    const auto page = std::find_if(m_pages.begin(), m_pages.end(),
                                   [&](const Page& pg) { return span.Top >= pg.FirstRow && span.Top <= pg.LastRow; });
    if (page == m_pages.end())
        return out;
    out.Area = cellRect(span.Top, span.Left, span.Bottom, span.Right, page->FirstRow);
    const auto it = m_sheet.cells().find(Worksheet::key(span.Top, span.Left));
    if (it == m_sheet.cells().end() || !it->second.Value.isValid())
        return out;
    const CellFormat& f = m_sheet.workbook().formatAt(it->second.Format);
    const QString text = FormatCellText(it->second.Value, f.NumberFormat);
    if (text.isEmpty())
        return out;
    // Measured on a device of 72 dots an inch, where a dot is a point.
    static const QImage points = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    const QFontMetricsF metrics(CellFont(f, points.logicalDpiY()), &points);
    QRectF room = out.Area;
    // A merged block keeps its text inside itself. A single cell may run over its neighbours, so
    // the room and the shown area come from textPlace, just as in painting.
    if (!merged.isValid()) {
        const TextPlace place = textPlace(row, column, page->FirstRow, f, it->second.Value, metrics);
        room = place.Room;
        out.Area = place.Shown;
    }
    out.Text = metrics.boundingRect(TextRoom(room), TextFlags(f, it->second.Value), text);
    out.Lines = std::max(1, qRound(out.Text.height() / metrics.lineSpacing()));
    return out;
}

bool SheetPainter::showsNothing(int row, int column) const
{
    // Even an empty merged block stops a text that runs on.
    if (m_sheet.mergeAt(row, column).isValid())
        return false;
    // A text box over the cell shows its own text there: a text running on stops at it as at
    // a cell that shows something.
    for (const SheetShape& s : m_sheet.shapes())
        if (s.Anchor.contains(row, column))
            return false;
    const auto it = m_sheet.cells().find(Worksheet::key(row, column));
    if (it == m_sheet.cells().end() || !it->second.Value.isValid())
        return true;
    return it->second.Value.typeId() == QMetaType::QString && it->second.Value.toString().isEmpty();
}

// Returns two rectangles: Room, in which the text is aligned, and Shown, to which it is clipped.
// They differ for a centred text, whose room may reach over a neighbour that must not be covered.
SheetPainter::TextPlace SheetPainter::textPlace(int row, int column, int pageFirstRow, const CellFormat& f,
                                                const QVariant& value, const QFontMetricsF& metrics) const
{
    const QRectF own = cellRect(row, column, row, column, pageFirstRow);
    const QString text = FormatCellText(value, f.NumberFormat);
    const int flags = TextFlags(f, value);
    // As a spreadsheet shows a text that does not fit its cell and does not wrap: it runs on over
    // the empty cells beside it (a left-aligned text to the right, a right-aligned one to the
    // left, a centred one to both sides) up to the first cell that shows something. Numbers and
    // dates stay in their cells.
    double need = 0;
    // need stays 0 for wrapped cells and for values that are not text, so they fall into the early
    // return and keep their own cell. The 4 points added are the padding TextRoom takes off, 2 on
    // each side.
    if (!f.Wrap && value.typeId() == QMetaType::QString && !text.isEmpty())
        need = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), flags & ~Qt::TextWordWrap, text).width() + 4;
    if (need <= own.width())
        return {own, own};
    int left = column, right = column;
    QRectF room = own;
    if (flags & Qt::AlignLeft) {
        // A text needing 120 in a cell 50 wide beside empty columns of 40 grows to 90 and then
        // 130, and stops there. If a filled cell or the area's edge comes first, the text is cut
        // at that point.
        while (right < m_area.Right && columnX(right + 1) - columnX(left) < need && showsNothing(row, right + 1))
            ++right;
        room = cellRect(row, left, row, right, pageFirstRow);
    } else if (flags & Qt::AlignRight) {
        while (left > m_area.Left && columnX(right + 1) - columnX(left) < need && showsNothing(row, left - 1))
            --left;
        room = cellRect(row, left, row, right, pageFirstRow);
    } else {
        // The room is as wide as the text and centred on its own cell, so the text stays centred
        // there even when one side is blocked. Each side then grows by itself, up to the edge of
        // the room.
        room = QRectF(own.center().x() - need / 2, own.top(), need, own.height());
        while (left > m_area.Left && columnX(left) > room.left() && showsNothing(row, left - 1))
            --left;
        while (right < m_area.Right && columnX(right + 1) < room.right() && showsNothing(row, right + 1))
            ++right;
    }
    return {room, cellRect(row, left, row, right, pageFirstRow)};
}

// Expects a painter whose unit is a point, which PaintSheets sets up, and applies the sheet's own
// scale on top. The layers go on in order: fills, texts, borders, text boxes, pictures, drawings.
// Later ones cover earlier ones, so the order of the passes matters. A page number out of range
// paints nothing.
void SheetPainter::paintPage(QPainter& p, int page) const
{
    if (page < 0 || page >= pageCount() || !m_area.isValid())
        return;
    const Page pg = m_pages[size_t(page)];
    p.save();
    p.scale(m_scale, m_scale);
    const CellRect visible{pg.FirstRow, m_area.Left, pg.LastRow, m_area.Right};
    const Workbook& book = m_sheet.workbook();

    auto fillCell = [&](const CellRect& span, const Cell* cell) {
        // A merged block may have no stored first cell; it then takes the workbook's format 0.
        const CellFormat& f = book.formatAt(cell ? cell->Format : 0);
        if (f.Fill.isValid())
            p.fillRect(cellRect(span.Top, span.Left, span.Bottom, span.Right, pg.FirstRow), f.Fill);
    };
    // Draws the text in `room`, clipped to `clip`.
    auto drawText = [&](const QRectF& room, const QRectF& clip, const CellFormat& f, const QVariant& value) {
        p.setFont(CellFont(f, p.device()->logicalDpiY()));
        p.setPen(f.FontColor.isValid() ? f.FontColor : QColor(Qt::black));
        p.save();
        p.setClipRect(clip);
        p.drawText(TextRoom(room), TextFlags(f, value), FormatCellText(value, f.NumberFormat));
        p.restore();
    };
    auto drawCell = [&](const CellRect& span, const Cell* cell) {
        fillCell(span, cell);
        if (cell && cell->Value.isValid()) {
            const QRectF r = cellRect(span.Top, span.Left, span.Bottom, span.Right, pg.FirstRow);
            drawText(r, r, book.formatAt(cell->Format), cell->Value);
        }
    };
    // A cell inside a merged block draws only the edges that lie on the block's outline, as a
    // spreadsheet shows it: the block reads as one cell, not struck through by its parts.
    // The lines are drawn lightest first: where two cells' edges meet, the heavier line shows (a
    // red medium line under a row stays red over the thin line the row below draws on top).
    struct Edge {
        double Width;
        bool Coloured;
        QPen Pen;
        QLineF Line;
    };
    std::vector<Edge> edges;
    auto drawBorders = [&](int row, int col, const CellFormat& f, const CellRect* block) {
        const QRectF r = cellRect(row, col, row, col, pg.FirstRow);
        auto line = [&](BorderStyle s, const QColor& color, bool onOutline, QPointF a, QPointF b) {
            if (s == BorderStyle::None || !onOutline)
                return;
            edges.push_back({penWidth(s), color.isValid(),
                             QPen(color.isValid() ? color : QColor(Qt::black), penWidth(s), penStyle(s)), QLineF(a, b)});
        };
        // In a block over columns 2 to 4, the cell in column 3 gives no left or right edge, just
        // its top or bottom one when it lies in the block's first or last row.
        line(f.Left, f.LeftColor, !block || col == block->Left, r.topLeft(), r.bottomLeft());
        line(f.Top, f.TopColor, !block || row == block->Top, r.topLeft(), r.topRight());
        line(f.Right, f.RightColor, !block || col == block->Right, r.topRight(), r.bottomRight());
        line(f.Bottom, f.BottomColor, !block || row == block->Bottom, r.bottomLeft(), r.bottomRight());
    };

    // Cells covered by a merged block are drawn once, with the block's first cell.
    QList<CellRect> merges;
    for (const CellRect& m : m_sheet.mergedRanges())
        if (m.intersects(visible))
            merges.append(m);
    // The pointer returned leads into merges, so that list must not change once the passes below
    // have begun.
    auto coveredBy = [&](int row, int col) -> const CellRect* {
        for (const CellRect& m : merges)
            if (m.contains(row, col))
                return &m;
        return nullptr;
    };
    const auto& cells = m_sheet.cells();
    // A text that does not fit its cell runs on over the empty cells beside it (textPlace).
    auto drawOwnText = [&](int row, int col, const Cell& cell) {
        const CellFormat& f = book.formatAt(cell.Format);
        const QFontMetricsF metrics(CellFont(f, p.device()->logicalDpiY()), p.device());
        const TextPlace place = textPlace(row, col, pg.FirstRow, f, cell.Value, metrics);
        drawText(place.Room, place.Shown, f, cell.Value);
    };
    // Fills first, then texts, so that no neighbour's fill covers a text running over it.
    for (const CellRect& m : merges) {
        const auto it = cells.find(Worksheet::key(m.Top, m.Left));
        // A block that crosses a page break is cut to this page's rows, so each page fills its own
        // part. The text pass cuts it the same way and places the text within the part shown.
        const CellRect clipped{std::max(m.Top, visible.Top), std::max(m.Left, visible.Left),
                               std::min(m.Bottom, visible.Bottom), std::min(m.Right, visible.Right)};
        fillCell(clipped, it == cells.end() ? nullptr : &it->second);
    }
    // Relies on the keys sorting by row first and column second: the walk starts at the page's
    // first row and ends at the first key beyond its last row. Columns outside the area lie in
    // between and are skipped one by one.
    for (auto it = cells.lower_bound(Worksheet::key(pg.FirstRow, 1)); it != cells.end() && Worksheet::keyRow(it->first) <= pg.LastRow; ++it) {
        const int row = Worksheet::keyRow(it->first), col = Worksheet::keyColumn(it->first);
        if (col < m_area.Left || col > m_area.Right || coveredBy(row, col))
            continue;
        fillCell({row, col, row, col}, &it->second);
    }
    for (const CellRect& m : merges) {
        const auto it = cells.find(Worksheet::key(m.Top, m.Left));
        if (it == cells.end() || !it->second.Value.isValid())
            continue;
        const CellRect clipped{std::max(m.Top, visible.Top), std::max(m.Left, visible.Left),
                               std::min(m.Bottom, visible.Bottom), std::min(m.Right, visible.Right)};
        const QRectF r = cellRect(clipped.Top, clipped.Left, clipped.Bottom, clipped.Right, pg.FirstRow);
        drawText(r, r, book.formatAt(it->second.Format), it->second.Value);
    }
    for (auto it = cells.lower_bound(Worksheet::key(pg.FirstRow, 1)); it != cells.end() && Worksheet::keyRow(it->first) <= pg.LastRow; ++it) {
        const int row = Worksheet::keyRow(it->first), col = Worksheet::keyColumn(it->first);
        if (col < m_area.Left || col > m_area.Right || coveredBy(row, col) || !it->second.Value.isValid())
            continue;
        drawOwnText(row, col, it->second);
    }
    for (auto it = cells.lower_bound(Worksheet::key(pg.FirstRow, 1)); it != cells.end() && Worksheet::keyRow(it->first) <= pg.LastRow; ++it) {
        const int row = Worksheet::keyRow(it->first), col = Worksheet::keyColumn(it->first);
        // Unlike the fill and text passes, this one keeps the cells inside merged blocks, since
        // each of them holds its own piece of the block's outline. Format 0 is passed over as
        // having no borders to draw.
        if (col < m_area.Left || col > m_area.Right || it->second.Format == 0)
            continue;
        drawBorders(row, col, book.formatAt(it->second.Format), coveredBy(row, col));
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        // Among equal widths a coloured line comes after a black one and so shows on top: thin
        // black, then thin red, then medium black. The stable sort leaves the remaining ties in
        // cell order.
        return a.Width != b.Width ? a.Width < b.Width : a.Coloured < b.Coloured;
    });
    for (const Edge& e : edges) {
        p.setPen(e.Pen);
        p.drawLine(e.Line);
    }
    for (const SheetShape& s : m_sheet.shapes()) {
        if (!s.Anchor.intersects(visible))
            continue;
        Cell c;
        c.Value = s.Text;
        CellFormat f = s.Format;
        // Text in a box wraps whatever its format says. The changed format is entered in the
        // workbook because drawCell looks formats up by index.
        f.Wrap = true;
        c.Format = const_cast<Workbook&>(book).formatIndex(f);
        drawCell(s.Anchor, &c);
        p.setPen(QPen(Qt::black, 0.5));
        p.drawRect(cellRect(s.Anchor.Top, s.Anchor.Left, s.Anchor.Bottom, s.Anchor.Right, pg.FirstRow));
    }
    for (const SheetPicture& pic : m_sheet.pictures()) {
        // A picture belongs to the page and area that hold its anchor cell and is not continued on
        // the next page, unlike the drawings further down.
        if (pic.Row < pg.FirstRow || pic.Row > pg.LastRow || pic.Column < m_area.Left || pic.Column > m_area.Right)
            continue;
        const QPointF at = cellRect(pic.Row, pic.Column, pic.Row, pic.Column, pg.FirstRow).topLeft() + QPointF(pic.OffsetX, pic.OffsetY);
        // A picture that can paint itself draws straight onto the page from its own origin, so no
        // pixels are stored for it. The clip holds it to its size, and the save and restore keep
        // its pens and transforms from the pictures after it.
        if (pic.Drawing && !pic.Size.isEmpty()) {
            p.save();
            p.translate(at);
            p.setClipRect(QRectF(QPointF(0, 0), pic.Size), Qt::IntersectClip);
            pic.Drawing(p);
            p.restore();
            continue;
        }
        const QImage img = pic.image();
        if (img.isNull())
            continue;
        // Without a given size a pixel counts as 0.75 points, that is 96 pixels to the inch: an
        // image 200 pixels wide prints 150 points wide.
        const QSizeF size = pic.Size.isEmpty() ? QSizeF(img.width() * 0.75, img.height() * 0.75) : pic.Size;
        const QRectF target(at, size);
        // A PDF page stores the picture's every pixel: one larger than its printed size is
        // stored at that size.
        // A picture larger than its printed size is drawn at that size (a PDF page stores
        // every pixel it is given). The preview records the page at screen resolution and
        // scales it once more when shown: smoothly, so that no thin line falls between pixels.
        const QRectF printed = p.transform().mapRect(target);
        // The transform includes both the device's resolution and the sheet's scale: 150 points at
        // 300 dpi and full scale are 625 pixels. The lower bound of 1 keeps a tiny picture from
        // shrinking to nothing.
        const QSize device(std::max(1, qRound(printed.width())), std::max(1, qRound(printed.height())));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // boundedTo takes the smaller value for each side, so the pixels are reduced but not
        // multiplied. A picture with transparency goes through Qt's scaling, because
        // ShrunkKeepingLines works without an alpha channel.
        const QSize shrunk = img.size().boundedTo(device);
        if (shrunk == img.size())
            p.drawImage(target, img);
        else if (img.hasAlphaChannel())
            p.drawImage(target, img.scaled(shrunk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        else
            p.drawImage(target, ShrunkKeepingLines(img, shrunk));
    }
    // The office's drawings over everything, in the order the template holds them; one that
    // runs over a page break shows its part on each page.
    for (const SheetDrawing& d : m_sheet.drawings()) {
        // The larger of the two rows is tested so that a drawing whose end row lies before its
        // start row is still found.
        if (d.FromRow > pg.LastRow || std::max(d.FromRow, d.ToRow) < pg.FirstRow)
            continue;
        const double pageTop = rowY(pg.FirstRow), pageBottom = rowY(pg.LastRow + 1);
        const double y0 = rowY(d.FromRow) + (d.FromRow <= m_area.Bottom ? d.FromY : 0);
        const double y1 = rowY(d.ToRow) + (d.ToRow <= m_area.Bottom ? d.ToY : 0);
        // columnX holds a column outside the area to the edge, and an offset measured inside that
        // column would then push the drawing away from the edge, so it is dropped.
        const double x0 = columnX(d.FromColumn) + (d.FromColumn >= m_area.Left && d.FromColumn <= m_area.Right ? d.FromX : 0);
        const double x1 = columnX(d.ToColumn) + (d.ToColumn >= m_area.Left && d.ToColumn <= m_area.Right ? d.ToX : 0);
        QRectF r = QRectF(QPointF(x0, y0 - pageTop), QPointF(x1, y1 - pageTop)).normalized();
        // A drawing anchored to two cells stretches with them; the other kinds keep their own size
        // from the top left corner and use the end cell just for the page test above.
        if (d.EditAs != QLatin1String("twoCell") && d.Size.isValid() && !d.Size.isEmpty())
            r.setSize(d.Size);
        p.save();
        // A drawing from 700 to 900 on a page that ends at 800 has its lower part cut off here. On
        // the next page it runs from -100 to 100, and the clip leaves the lower 100 points.
        p.setClipRect(QRectF(QPointF(0, 0), QPointF(m_colX.back(), pageBottom - pageTop)), Qt::IntersectClip);
        PaintDrawing(p, d, r);
        p.restore();
    }
    p.restore();
}

// Paints the sheets one after another into a single print job. On failure it returns false with a
// message in error, which may be null; on success error is left as it was.
bool PaintSheets(QPagedPaintDevice& device, const QList<const Worksheet*>& sheets, QString* error)
{
    QString dummy;
    QString& err = error ? *error : dummy;
    if (sheets.isEmpty()) {
        err = QStringLiteral("印刷するシートがありません。");
        return false;
    }
    std::vector<std::unique_ptr<SheetPainter>> painters;
    for (const Worksheet* s : sheets)
        painters.push_back(std::make_unique<SheetPainter>(*s));
    // The first page takes its paper layout when painting begins, so it has to be set before
    // begin.
    device.setPageLayout(painters.front()->pageLayout());
    QPainter p;
    if (!p.begin(&device)) {
        err = QStringLiteral("プリンターに描けません。");
        return false;
    }
    bool first = true;
    for (const auto& sp : painters) {
        for (int page = 0; page < sp->pageCount(); ++page) {
            // The device opens its first page itself, so newPage is called just between pages. The
            // layout is set before newPage because it applies to the page that starts there, which
            // lets portrait and landscape sheets follow each other.
            if (!first) {
                device.setPageLayout(sp->pageLayout());
                device.newPage();
            }
            first = false;
            // Points on any device: its resolution over the 72 points of an inch.
            p.save();
            // Starts each page from device pixels, so that no scale carries over from the page
            // before. At 300 dpi one point becomes about 4.17 pixels.
            p.resetTransform();
            p.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
            sp->paintPage(p, page);
            p.restore();
        }
    }
    p.end();
    return true;
}

bool PrintSheetsToPdf(const QList<const Worksheet*>& sheets, const QString& pdfPath, QString* error)
{
    QPdfWriter pdf(pdfPath);
    // This resolution also sets how many pixels the embedded pictures keep, as paintPage shrinks
    // them to their printed size in device pixels. A higher value gives finer pictures and a
    // larger file.
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("zizodazuda"));
    const bool ok = PaintSheets(pdf, sheets, error);
    // After a failure whatever lies at the path is removed, also when the list of sheets was empty
    // and nothing was drawn.
    if (!ok)
        QFile::remove(pdfPath);
    return ok;
}
