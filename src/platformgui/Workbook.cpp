/*
 * Holds a workbook in memory as sheets of sparse cells and edits them: values, formats, merged
 * blocks, copied and inserted rows, shapes and drawings. A sheet keeps its cells in a map ordered
 * by row and then column, so a run of rows is found with lower_bound. A cell stores only the index
 * of its format; the formats themselves sit in one table of the workbook, where index 0 is the
 * default one, and a cell with neither a value nor a format of its own has no entry. Merged blocks
 * are a plain list plus a lookup index used by merge(); methods that edit the list directly mark
 * that index stale and the next merge() rebuilds it. Unacceptable arguments end in refuse(), which
 * throws.
 */
#include "platformgui/Workbook.h"

#include <QBuffer>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace {

// Being marked noreturn lets functions such as ParseRange and shapeText end in this call without a
// return value of their own.
[[noreturn]] void refuse(const QString& text)
{
    throw WorkbookError(1004, text);
}

} // namespace

// Equality decides whether two cells can share one entry of the format table, so a field left out
// here would make formatIndex() hand back a format that differs in that field.
bool CellFormat::operator==(const CellFormat& o) const
{
    return FontName == o.FontName && FontSize == o.FontSize && Bold == o.Bold && Italic == o.Italic
        && Underline == o.Underline && FontColor == o.FontColor && HAlignment == o.HAlignment
        && VAlignment == o.VAlignment && Wrap == o.Wrap && NumberFormat == o.NumberFormat && Left == o.Left
        && Top == o.Top && Right == o.Right && Bottom == o.Bottom && LeftColor == o.LeftColor && TopColor == o.TopColor
        && RightColor == o.RightColor && BottomColor == o.BottomColor && Fill == o.Fill;
}

// Must stay in step with operator==: formats that compare equal have to hash equal, or
// formatIndex() would store the same format twice. An invalid QColor reports the rgba of opaque
// black, so the fill and border colours hash as 1 when unset, which keeps "no colour" apart from
// black.
size_t qHash(const CellFormat& f, size_t seed)
{
    return qHashMulti(seed, f.FontName, f.FontSize, f.Bold, f.Italic, f.Underline, f.FontColor.rgba(),
                      int(f.HAlignment), int(f.VAlignment), f.Wrap, f.NumberFormat, int(f.Left), int(f.Top),
                      int(f.Right), int(f.Bottom), f.Fill.isValid() ? f.Fill.rgba() : 1u,
                      qHashMulti(0, f.LeftColor.isValid() ? f.LeftColor.rgba() : 1u, f.TopColor.isValid() ? f.TopColor.rgba() : 1u,
                                 f.RightColor.isValid() ? f.RightColor.rgba() : 1u,
                                 f.BottomColor.isValid() ? f.BottomColor.rgba() : 1u));
}

double ColumnWidthPoints(double characters)
{
    return characters <= 0 ? 0 : (std::floor(characters * 7 + 0.5) + 5) * 0.75;
}

// Base 26 without a zero digit, hence the column - 1 in both steps. 28 gives remainder 1, "B", and
// leaves 1, which gives "A" in front: "AB". Zero or a negative number gives an empty string.
QString ColumnLetters(int column)
{
    QString s;
    while (column > 0) {
        const int r = (column - 1) % 26;
        s.prepend(QChar('A' + r));
        column = (column - 1) / 26;
    }
    return s;
}

// The inverse of ColumnLetters, in either case: "AB" is 1 * 26 + 2 = 28. Returns 0 for text that
// is not a column, including three letters past the sheet's last column; callers test for that 0.
int ColumnNumber(const QString& letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar c : letters) {
        const char u = c.toUpper().toLatin1();
        if (u < 'A' || u > 'Z')
            return 0;
        n = n * 26 + (u - 'A' + 1);
    }
    return n <= kMaxSheetColumns ? n : 0;
}

namespace {

// An opaque picture of at most 256 colours (graphs, charts) as a palette image: the same pixels
// in a quarter of the bytes, which PNG filters and compresses several times faster. Null when
// the picture has more colours or any transparency. The image's pixels live in `pixels`.
QImage AsPalette(const QImage& image, std::vector<uchar>& pixels)
{
    // The alpha byte of an RGB32 pixel carries no meaning, so it is forced to opaque below; only
    // ARGB32 pixels are tested for transparency.
    const bool rgb32 = image.format() == QImage::Format_RGB32;
    if (!rgb32 && image.format() != QImage::Format_ARGB32)
        return {};
    const int width = image.width(), height = image.height();
    if (width <= 0 || height <= 0)
        return {};
    // Scan lines of an image start on 32-bit boundaries.
    const qsizetype lineBytes = (qsizetype(width) + 3) & ~qsizetype(3);
    // Sized once before the image is made over it: a later resize could move the buffer away from
    // under `out`. A width of 5 takes 8 bytes a line.
    pixels.resize(size_t(lineBytes * height));
    QImage out(pixels.data(), width, height, lineBytes, QImage::Format_Indexed8);
    QList<QRgb> colours;
    // Most neighbours share a colour; the others are found in a small direct-mapped cache
    // before the palette is searched.
    struct Slot { QRgb Colour = 0; int Index = -1; };
    // The slot number is the top 10 bits of a 32-bit multiplicative hash, which gives 0 to 1023,
    // the size of the array.
    std::array<Slot, 1024> cache{};
    for (int y = 0; y < height; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* to = pixels.data() + lineBytes * y;
        QRgb last = 0;
        int lastIndex = -1;
        for (int x = 0; x < width; ++x) {
            QRgb c = in[x];
            if (rgb32)
                c |= 0xFF000000u;
            else if (qAlpha(c) != 255)
                return {};
            // lastIndex is -1 at the start of a line, so the first pixel is looked up even when
            // its value equals the initial `last`.
            if (c != last || lastIndex < 0) {
                Slot& slot = cache[(c * 2654435761u) >> 22];
                // Two colours may fall on the same slot, so the stored colour is compared too. The
                // newcomer then takes the slot over; the one pushed out is still in the palette
                // and is found there again with the same index.
                if (slot.Index < 0 || slot.Colour != c) {
                    int index = int(colours.indexOf(c));
                    if (index < 0) {
                        // A 257th colour would not fit an 8-bit index, so the picture is given up
                        // and the caller saves the original.
                        if (colours.size() == 256)
                            return {};
                        index = int(colours.size());
                        colours.append(c);
                    }
                    slot = {c, index};
                }
                last = c;
                lastIndex = slot.Index;
            }
            to[x] = uchar(lastIndex);
        }
    }
    out.setColorTable(colours);
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}

} // namespace

// A picture holds either a decoded Image or encoded Png bytes, and Image wins when set. The bytes
// are decoded anew at each call, so a caller that needs the result repeatedly should keep it.
QImage SheetPicture::image() const
{
    return Image.isNull() ? QImage::fromData(Png) : Image;
}

// Stored bytes are passed through unchanged; only a decoded Image is encoded, as a palette picture
// where AsPalette allows it.
QByteArray SheetPicture::png() const
{
    if (Image.isNull())
        return Png;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Declared before `palette`, whose pixels live in it, so that it is destroyed after the image.
    std::vector<uchar> pixels;
    const QImage palette = AsPalette(Image, pixels);
    // Quality 85 is zlib's level 1: a picture of few colours is long runs of one byte, which
    // the fastest level packs nearly as small as the others.
    (palette.isNull() ? Image : palette).save(&buffer, "PNG", 85);
    return bytes;
}

QString CellAddress(int row, int column, bool absolute)
{
    const QString d = absolute ? QStringLiteral("$") : QString();
    return d + ColumnLetters(column) + d + QString::number(row);
}

// Accepts a cell ("B2"), a block ("A1:C3"), whole columns ("A:C") and whole rows ("3:5"), with or
// without "$". The corners may come in any order: "C3:A1" gives rows 1 to 3 and columns 1 to 3.
// Anything else is refused, so the result lies within the sheet with Top <= Bottom and Left <=
// Right.
CellRect ParseRange(const QString& address)
{
    // Both halves are optional so that one pattern serves cells, columns and rows. It therefore
    // also matches an empty text or a lone "$"; the empty part is refused in the loop, and "$"
    // fails below for having neither a column nor a row.
    static const QRegularExpression cellRe(QStringLiteral("^\\$?([A-Za-z]{1,3})?\\$?([0-9]{1,7})?$"));
    const QStringList parts = address.trimmed().split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 2)
        refuse(QStringLiteral("範囲の指定「%1」が正しくありません。").arg(address));
    int rows[2] = {0, 0}, cols[2] = {0, 0};
    bool hasRow[2] = {false, false}, hasCol[2] = {false, false};
    for (int i = 0; i < parts.size(); ++i) {
        const auto m = cellRe.match(parts[i]);
        if (!m.hasMatch() || parts[i].isEmpty())
            refuse(QStringLiteral("範囲の指定「%1」が正しくありません。").arg(address));
        hasCol[i] = m.capturedLength(1) > 0;
        hasRow[i] = m.capturedLength(2) > 0;
        if (hasCol[i] && (cols[i] = ColumnNumber(m.captured(1))) == 0)
            refuse(QStringLiteral("範囲の指定「%1」が正しくありません。").arg(address));
        if (hasRow[i]) {
            rows[i] = m.captured(2).toInt();
            if (rows[i] < 1 || rows[i] > kMaxSheetRows)
                refuse(QStringLiteral("範囲の指定「%1」が正しくありません。").arg(address));
        }
    }
    // A lone "A" or "5" is refused; a whole column or row has to be written with a colon, as "A:A"
    // or "5:5".
    if (parts.size() == 1) {
        if (!hasCol[0] || !hasRow[0])
            refuse(QStringLiteral("範囲の指定「%1」が正しくありません。").arg(address));
        return {rows[0], cols[0], rows[0], cols[0]};
    }
    // Both ends must be of the same kind. Mixed ones such as "A1:C" or "A:3" fall through to the
    // refusal.
    CellRect r;
    if (hasCol[0] && hasRow[0] && hasCol[1] && hasRow[1])
        r = {std::min(rows[0], rows[1]), std::min(cols[0], cols[1]), std::max(rows[0], rows[1]), std::max(cols[0], cols[1])};
    else if (hasCol[0] && hasCol[1] && !hasRow[0] && !hasRow[1])
        r = {1, std::min(cols[0], cols[1]), kMaxSheetRows, std::max(cols[0], cols[1])};
    else if (hasRow[0] && hasRow[1] && !hasCol[0] && !hasCol[1])
        r = {std::min(rows[0], rows[1]), 1, std::max(rows[0], rows[1]), kMaxSheetColumns};
    else
        refuse(QStringLiteral("範囲の指定「%1」が正しくありません。").arg(address));
    return r;
}

// A single cell is written without a colon. Whole columns do not come back in their short form:
// the rectangle of "A:C" is written from A1 to C with the last row's number.
QString RangeAddress(const CellRect& r)
{
    if (r.Top == r.Bottom && r.Left == r.Right)
        return CellAddress(r.Top, r.Left);
    return CellAddress(r.Top, r.Left) + QLatin1Char(':') + CellAddress(r.Bottom, r.Right);
}

// Indexes count from 1, so 3 is the red at palette[2]. Outside 1 to 56 the colour is invalid,
// which setFillColorIndex uses to recognise an unknown index.
QColor ExcelColorIndex(int index)
{
    static const unsigned palette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
        0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
        0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
        0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
        0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    if (index < 1 || index > 56)
        return {};
    return QColor::fromRgb(palette[index - 1]);
}

// ---- Worksheet ----------------------------------------------------------------------------

void Worksheet::checkCell(int row, int column) const
{
    if (row < 1 || row > kMaxSheetRows || column < 1 || column > kMaxSheetColumns)
        refuse(QStringLiteral("セル（%1 行、%2 列）はシートの範囲の外にあります。").arg(row).arg(column));
}

// Creates the cell when it is missing. Reading methods use find() instead, so that looking at a
// cell does not add an entry.
Cell& Worksheet::cellRef(int row, int column)
{
    checkCell(row, column);
    return m_cells[key(row, column)];
}

// A cell that has only a format and one that has no entry both give an invalid QVariant.
QVariant Worksheet::value(int row, int column) const
{
    checkCell(row, column);
    const auto it = m_cells.find(key(row, column));
    return it == m_cells.end() ? QVariant() : it->second.Value;
}

// Reduces what callers pass to few stored types: text, bool, date and time, or double, so an int 5
// is kept as 5.0. Null and empty text clear the cell's value and leave its format.
void Worksheet::setValue(int row, int column, const QVariant& value)
{
    QVariant v;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::QString: {
        QString s = value.toString();
        // One leading apostrophe is taken as the spreadsheet's mark for text and is not stored:
        // "'007" becomes the text "007", and an apostrophe alone clears the cell.
        if (s.startsWith(QLatin1Char('\'')))
            s.remove(0, 1);
        if (!s.isEmpty())
            v = s;
        break;
    }
    case QMetaType::Bool:
        v = value.toBool();
        break;
    case QMetaType::QDateTime:
        v = value.toDateTime();
        break;
    case QMetaType::QDate:
        // A date without a time is stored as a QDateTime at the start of that day, so dates have
        // one stored type.
        v = value.toDate().startOfDay();
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::Long:
        v = value.toDouble();
        break;
    default:
        v = value.toString();
        if (v.toString().isEmpty())
            v = QVariant();
    }
    // Clearing must not create an entry, so it does not go through cellRef() and checks the
    // position itself. An entry left with format 0 is removed, as usedRange() would otherwise
    // still count the cell.
    if (!v.isValid()) {
        checkCell(row, column);
        const auto it = m_cells.find(key(row, column));
        if (it == m_cells.end())
            return;
        if (it->second.Format == 0)
            m_cells.erase(it);
        else
            it->second.Value = QVariant();
        return;
    }
    cellRef(row, column).Value = std::move(v);
}

// For an address of several cells this is the value of the top left one.
QVariant Worksheet::value(const QString& address) const
{
    const CellRect r = ParseRange(address);
    return value(r.Top, r.Left);
}

// Writes the same value to each cell of the range, one after another; on whole columns that means
// visiting all rows of the sheet.
void Worksheet::setValue(const QString& address, const QVariant& value)
{
    const CellRect r = ParseRange(address);
    for (int row = r.Top; row <= r.Bottom; ++row)
        for (int col = r.Left; col <= r.Right; ++col)
            setValue(row, col, value);
}

// The rows of the array may differ in length. A null in it clears its cell, while cells past the
// end of a short row keep what they have.
void Worksheet::setValues(int top, int left, const QList<QVariantList>& values)
{
    for (int r = 0; r < values.size(); ++r)
        for (int c = 0; c < values[r].size(); ++c)
            setValue(top + r, left + c, values[r][c]);
}

// A single cell is taken as the top left corner and the whole array is written from there; a
// larger range clips it. Three rows of two values given to "B2" fill B2:C4, given to "B2:C3" only
// the first two rows are used.
void Worksheet::setValues(const QString& address, const QList<QVariantList>& values)
{
    const CellRect r = ParseRange(address);
    if (r.Top == r.Bottom && r.Left == r.Right) {
        setValues(r.Top, r.Left, values);
        return;
    }
    // A block larger than the array is filled with the spreadsheet's "#N/A"; the reports
    // never do that, so the extra cells are left empty.
    for (int row = 0; row < r.rows() && row < values.size(); ++row)
        for (int col = 0; col < r.columns() && col < values[row].size(); ++col)
            setValue(r.Top + row, r.Left + col, values[row][col]);
}

// Gives a reference into the workbook's shared table, not a copy belonging to the cell. A cell
// without an entry has the default format at index 0.
const CellFormat& Worksheet::format(int row, int column) const
{
    checkCell(row, column);
    const auto it = m_cells.find(key(row, column));
    return m_book->formatAt(it == m_cells.end() ? 0 : it->second.Format);
}

// The default format needs no entry: setting it creates no cell, and it removes one that has no
// value.
void Worksheet::setFormat(int row, int column, const CellFormat& format)
{
    const int f = m_book->formatIndex(format);
    if (f == 0) {
        const auto it = m_cells.find(key(row, column));
        if (it != m_cells.end()) {
            it->second.Format = 0;
            if (!it->second.Value.isValid())
                m_cells.erase(it);
        }
        return;
    }
    cellRef(row, column).Format = f;
}

void Worksheet::setFormat(const CellRect& rect, const CellFormat& format)
{
    updateFormat(rect, [&](CellFormat& f) { f = format; });
}

// Calls `change` once for each distinct format found in the range rather than once per cell: a
// thousand cells in two formats cost two calls and two table lookups. `change` must therefore
// depend on the format alone, not on the cell's position.
template <typename F>
void Worksheet::updateFormat(const CellRect& rect, F change)
{
    if (!rect.isValid())
        refuse(QStringLiteral("範囲が空です。"));
    // Whole rows or columns: only the cells that exist change, as a format on every cell of
    // a million rows is never what a report asks for.
    const bool whole = rect.rows() * qint64(rect.columns()) > 1000000;
    QHash<int, int> changed; // old format index -> new
    auto apply = [&](int row, int col) {
        const auto it = m_cells.find(key(row, col));
        const int old = it == m_cells.end() ? 0 : it->second.Format;
        auto found = changed.constFind(old);
        int now;
        if (found != changed.constEnd()) {
            now = *found;
        } else {
            // A copy, because the table's entry is shared by other cells with the same index, in
            // and outside the range.
            CellFormat f = m_book->formatAt(old);
            change(f);
            now = m_book->formatIndex(f);
            changed.insert(old, now);
        }
        if (now == old)
            return;
        if (it != m_cells.end()) {
            it->second.Format = now;
            if (now == 0 && !it->second.Value.isValid())
                m_cells.erase(it);
        } else {
            // `now` is not 0 here: a missing cell starts from index 0, and an unchanged index has
            // already returned. So no entry without content is made.
            m_cells[key(row, col)].Format = now;
        }
    };
    // A block of 1000 by 1000 cells is still handled cell by cell; one more column takes this
    // branch. The keys are collected first because apply() may erase the entry a running iterator
    // stands on.
    if (whole) {
        std::vector<qint64> keys;
        for (const auto& [k, c] : m_cells)
            if (rect.contains(keyRow(k), keyColumn(k)))
                keys.push_back(k);
        for (qint64 k : keys)
            apply(keyRow(k), keyColumn(k));
        return;
    }
    for (int row = rect.Top; row <= rect.Bottom; ++row)
        for (int col = rect.Left; col <= rect.Right; ++col)
            apply(row, col);
}

void Worksheet::setNumberFormat(const CellRect& rect, const QString& numberFormat)
{
    updateFormat(rect, [&](CellFormat& f) { f.NumberFormat = numberFormat; });
}

// Sets the four sides of each cell, so the lines inside the range are drawn as well as its
// outline. The border colours stay as they were.
void Worksheet::setBorders(const CellRect& rect, BorderStyle style)
{
    updateFormat(rect, [&](CellFormat& f) { f.Left = f.Top = f.Right = f.Bottom = style; });
}

// xlNone passes the palette check on its own; other numbers must name one of the 56 colours.
void Worksheet::setFillColorIndex(const CellRect& rect, int colorIndex)
{
    if (colorIndex != xlNone && !ExcelColorIndex(colorIndex).isValid())
        refuse(QStringLiteral("色番号 %1 はパレットにありません。").arg(colorIndex));
    setFill(rect, ExcelColorIndex(colorIndex));
}

void Worksheet::setFill(const CellRect& rect, const QColor& color)
{
    updateFormat(rect, [&](CellFormat& f) { f.Fill = color; });
}

// Removes values but keeps formats and merged blocks. The scan runs over full rows, as the keys
// are ordered by row first, and skips the columns outside the range.
void Worksheet::clearContents(const CellRect& rect)
{
    for (auto it = m_cells.lower_bound(key(rect.Top, 1)); it != m_cells.end() && keyRow(it->first) <= rect.Bottom;) {
        const int col = keyColumn(it->first);
        if (col >= rect.Left && col <= rect.Right) {
            if (it->second.Format == 0) {
                it = m_cells.erase(it);
                continue;
            }
            it->second.Value = QVariant();
        }
        ++it;
    }
}

// Only sizes that were set are stored; columns and rows without an entry answer with the default.
double Worksheet::columnWidth(int column) const { return m_colWidths.value(column, DefaultColumnWidth); }
void Worksheet::setColumnWidth(int column, double width) { m_colWidths.insert(column, width); }
double Worksheet::rowHeight(int row) const { return m_rowHeights.value(row, DefaultRowHeight); }
void Worksheet::setRowHeight(int row, double height) { m_rowHeights.insert(row, height); }

namespace {

constexpr int kMergeClassShift = 4;   // width classes 0 to 14: 16384 columns are 2^14

// The power of two at or below the count: 1 gives 0, 2 and 3 give 1, 4 to 7 give 2. The count must
// be at least 1, which the validity check in merge() ensures.
int sizeClass(int cells)
{
    return std::bit_width(unsigned(cells)) - 1;
}

// Packs the height class above the width class. A block of 5 rows and 3 columns has classes 2 and
// 1, so 2 << 4 | 1 = 33.
int mergeClass(const CellRect& r)
{
    return sizeClass(r.Bottom - r.Top + 1) << kMergeClassShift | sizeClass(r.Right - r.Left + 1);
}

// Divides the sheet into tiles of 2^h rows by 2^w columns and names the one a cell lies in. For
// class 33 the cell at row 10, column 3 lies in tile row 10 >> 2 = 2 and tile column 3 >> 1 = 1.
// Two blocks of one class whose top left cells share a tile would overlap, since each is at least
// as large as the tile. As merged blocks do not overlap, a tile needs to hold only one index.
quint64 mergeTile(int row, int column, int mergeClass)
{
    const int h = mergeClass >> kMergeClassShift, w = mergeClass & ((1 << kMergeClassShift) - 1);
    return quint64(unsigned(row) >> h) << 32 | quint64(unsigned(column) >> w);
}

} // namespace

void Worksheet::indexMerge(qsizetype index)
{
    const CellRect& m = m_merges[index];
    const int c = mergeClass(m);
    m_mergeIndex[c][mergeTile(m.Top, m.Left, c)] = index;
}

void Worksheet::rebuildMergeIndex()
{
    m_mergeIndex.clear();
    for (qsizetype i = 0; i < m_merges.size(); ++i)
        indexMerge(i);
    m_mergeIndexValid = true;
}

// Needs a valid index and changes the order of m_merges, so positions kept by a caller may name
// another block afterwards.
void Worksheet::removeMergeAt(qsizetype index)
{
    // The last block takes the removed one's place, so that a removal costs no shift.
    const CellRect gone = m_merges[index];
    const int c = mergeClass(gone);
    auto& tiles = m_mergeIndex[c];
    // The tile is cleared while the block's place is still known, and a class left without blocks
    // is dropped so that merge() does not visit it.
    tiles.remove(mergeTile(gone.Top, gone.Left, c));
    if (tiles.isEmpty())
        m_mergeIndex.erase(c);
    const qsizetype last = m_merges.size() - 1;
    if (index != last) {
        m_merges[index] = m_merges[last];
        // The moved block keeps its tile, but the position stored there has to be updated to its
        // new place.
        indexMerge(index);
    }
    m_merges.removeLast();
}

// Blocks wholly inside the new one are absorbed, so merging the same range twice leaves one block;
// a partial overlap is refused. Conflicts are searched for before the list is changed, so a
// refusal leaves the merged blocks as they were.
void Worksheet::merge(const CellRect& rect)
{
    if (!rect.isValid())
        refuse(QStringLiteral("範囲が空です。"));
    if (!m_mergeIndexValid)
        rebuildMergeIndex();
    std::vector<qsizetype> inside;
    const auto meet = [&](qsizetype i) {
        const CellRect& m = m_merges[i];
        if (!m.intersects(rect))
            return;
        if (!(m.Top >= rect.Top && m.Bottom <= rect.Bottom && m.Left >= rect.Left && m.Right <= rect.Right))
            refuse(QStringLiteral("%1 は結合されたセル %2 と一部だけ重なります。").arg(RangeAddress(rect), RangeAddress(m)));
        inside.push_back(i);
    };
    for (const auto& [c, tiles] : m_mergeIndex) {
        // A block of class (h, w) that reaches the new one has its top left cell at most
        // 2^(h+1) - 2 rows above and 2^(w+1) - 2 columns left of the new one's.
        const int h = c >> kMergeClassShift, w = c & ((1 << kMergeClassShift) - 1);
        // For example h = 1 covers heights 2 and 3. A block 3 rows high reaches row 10 from row 8
        // at the earliest, and (2 << 1) - 2 = 2 gives just that start.
        const quint64 first = mergeTile(std::max(1, rect.Top - ((2 << h) - 2)), std::max(1, rect.Left - ((2 << w) - 2)), c);
        const quint64 last = mergeTile(rect.Bottom, rect.Right, c);
        const quint64 firstRow = first >> 32, lastRow = last >> 32, firstColumn = first & 0xFFFFFFFFu,
                      lastColumn = last & 0xFFFFFFFFu;
        // The number of tiles that could hold a block meeting the new one; each would cost a
        // lookup.
        const quint64 reach = (lastRow - firstRow + 1) * (lastColumn - firstColumn + 1);
        if (reach > quint64(tiles.size())) {
            // A wide block over a class of few blocks: walking the class is cheaper.
            for (auto it = tiles.cbegin(); it != tiles.cend(); ++it)
                meet(it.value());
            continue;
        }
        for (quint64 row = firstRow; row <= lastRow; ++row)
            for (quint64 column = firstColumn; column <= lastColumn; ++column) {
                const auto it = tiles.constFind(row << 32 | column);
                if (it != tiles.cend())
                    meet(it.value());
            }
    }
    // From the back, so that a place still to be removed is not the one a removal moves.
    std::sort(inside.begin(), inside.end(), std::greater<>());
    // With blocks 2 and 4 of 0 to 4 to remove, 4 goes first as the last one, then block 3 moves
    // into place 2. In rising order block 4 would move to place 2 and the later removal would miss
    // it.
    for (const qsizetype i : inside)
        removeMergeAt(i);
    m_merges.append(rect);
    indexMerge(m_merges.size() - 1);
}

// Walks the list itself, so it also works while the lookup index is stale. An invalid rectangle
// means the cell is not merged.
CellRect Worksheet::mergeAt(int row, int column) const
{
    for (const CellRect& m : m_merges)
        if (m.contains(row, column))
            return m;
    return {};
}

// Copies values, formats, merged blocks and drawings, but no column widths or row heights;
// copyRows() adds the heights.
void Worksheet::copyRange(const CellRect& source, int destRow, int destColumn)
{
    if (!source.isValid())
        refuse(QStringLiteral("範囲が空です。"));
    const int dr = destRow - source.Top, dc = destColumn - source.Left;
    // The source is copied out in full before the destination is cleared, so the two may overlap.
    std::vector<std::pair<qint64, Cell>> copied;
    for (auto it = m_cells.lower_bound(key(source.Top, 1)); it != m_cells.end() && keyRow(it->first) <= source.Bottom; ++it) {
        const int col = keyColumn(it->first);
        if (col >= source.Left && col <= source.Right)
            copied.emplace_back(key(keyRow(it->first) + dr, col + dc), it->second);
    }
    QList<CellRect> merges;
    for (const CellRect& m : m_merges)
        if (m.Top >= source.Top && m.Bottom <= source.Bottom && m.Left >= source.Left && m.Right <= source.Right)
            merges.append({m.Top + dr, m.Left + dc, m.Bottom + dr, m.Right + dc});
    const CellRect dest{destRow, destColumn, source.Bottom + dr, std::min(kMaxSheetColumns, source.Right + dc)};
    if (dest.Bottom > kMaxSheetRows)
        refuse(QStringLiteral("コピー先がシートの最後の行を超えます。"));
    // The destination is replaced as a whole: its cells and the merged blocks inside it.
    for (auto it = m_cells.lower_bound(key(dest.Top, 1)); it != m_cells.end() && keyRow(it->first) <= dest.Bottom;) {
        const int col = keyColumn(it->first);
        if (col >= dest.Left && col <= dest.Right)
            it = m_cells.erase(it);
        else
            ++it;
    }
    // Blocks that only reach into the destination go too, as they would overlap what is put there.
    // Going backwards keeps the remaining positions right.
    for (qsizetype i = m_merges.size() - 1; i >= 0; --i)
        if (m_merges[i].intersects(dest))
            m_merges.removeAt(i);
    for (auto& [k, c] : copied)
        m_cells[k] = std::move(c);
    m_merges.append(merges);
    // The list was changed without the lookup index, so the next merge() has to rebuild it before
    // searching.
    m_mergeIndexValid = false;
    // A drawing wholly inside the block goes with it, as the spreadsheet copies it with the cells;
    // the destination's own stay.
    QList<SheetDrawing> drawings;
    for (const SheetDrawing& d : m_drawings) {
        // A drawing that ends exactly on the block's lower or right edge is recorded as ending at
        // offset 0 of the next row or column, and still counts as inside.
        const bool inside = d.FromRow >= source.Top && d.FromColumn >= source.Left
            && (d.ToRow <= source.Bottom || (d.ToRow == source.Bottom + 1 && d.ToY == 0))
            && (d.ToColumn <= source.Right || (d.ToColumn == source.Right + 1 && d.ToX == 0));
        // Copying a block onto itself must not double its drawings.
        if (!inside || (dr == 0 && dc == 0))
            continue;
        SheetDrawing moved = d;
        moved.FromRow += dr, moved.ToRow += dr, moved.FromColumn += dc, moved.ToColumn += dc;
        if (moved.ToRow <= kMaxSheetRows && moved.ToColumn <= kMaxSheetColumns)
            drawings.append(moved);
    }
    m_drawings.append(drawings);
}

// The heights are noted before anything changes, since the rows may overlap their destination:
// rows 3 and 4 copied to 10 are noted under 10 and 11. A destination row whose source has no
// height of its own goes back to the default.
void Worksheet::copyRows(int firstRow, int lastRow, int destRow)
{
    QHash<int, double> heights;
    for (int r = firstRow; r <= lastRow; ++r)
        if (m_rowHeights.contains(r))
            heights.insert(r - firstRow + destRow, m_rowHeights.value(r));
    copyRange({firstRow, 1, lastRow, kMaxSheetColumns}, destRow, 1);
    for (int r = destRow; r <= destRow + lastRow - firstRow; ++r)
        m_rowHeights.remove(r);
    for (auto it = heights.cbegin(); it != heights.cend(); ++it)
        m_rowHeights.insert(it.key(), it.value());
}

void Worksheet::insertRows(int at, int count)
{
    if (at < 1 || count < 1)
        refuse(QStringLiteral("行の挿入位置が正しくありません。"));
    // The map is ordered by row, so its last key gives the lowest row in use. The test comes
    // before any change.
    const auto last = m_cells.empty() ? 0 : keyRow(m_cells.rbegin()->first);
    if (last + count > kMaxSheetRows)
        refuse(QStringLiteral("挿入すると行がシートの外に押し出されます。"));
    // The shifted cells are gathered in a second map: put back directly, they could land on keys
    // not yet moved or be met again by the loop.
    std::map<qint64, Cell> moved;
    for (auto it = m_cells.lower_bound(key(at, 1)); it != m_cells.end();) {
        moved.emplace(key(keyRow(it->first) + count, keyColumn(it->first)), std::move(it->second));
        it = m_cells.erase(it);
    }
    m_cells.merge(moved);
    QHash<int, double> heights;
    for (auto it = m_rowHeights.cbegin(); it != m_rowHeights.cend(); ++it)
        heights.insert(it.key() >= at ? it.key() + count : it.key(), it.value());
    m_rowHeights = heights;
    // A block that starts at or below the insertion moves; one that spans it grows. Inserting one
    // row at 5 turns rows 5 to 6 into 6 to 7, and rows 3 to 6 into 3 to 7. An unset print area is
    // invalid and stays so.
    auto shiftRect = [&](CellRect& r) {
        if (!r.isValid())
            return;
        if (r.Top >= at) {
            r.Top += count;
            r.Bottom += count;
        } else if (r.Bottom >= at) {
            r.Bottom += count;
        }
    };
    for (CellRect& m : m_merges)
        shiftRect(m);
    m_mergeIndexValid = false;
    for (SheetShape& s : m_shapes)
        shiftRect(s.Anchor);
    shiftRect(m_page.PrintArea);
    for (SheetPicture& p : m_pictures)
        if (p.Row >= at)
            p.Row += count;
    // The two ends shift separately, so a drawing that spans the insertion is stretched over the
    // new rows.
    for (SheetDrawing& d : m_drawings) {
        if (d.FromRow >= at)
            d.FromRow += count;
        if (d.ToRow >= at)
            d.ToRow += count;
    }
    for (int& b : m_page.RowBreaks)
        if (b >= at)
            b += count;
}

void Worksheet::insertCopiedRows(int firstRow, int lastRow, int at)
{
    if (firstRow < 1 || lastRow < firstRow)
        refuse(QStringLiteral("行の範囲が正しくありません。"));
    const int n = lastRow - firstRow + 1;
    insertRows(at, n);
    // Rows at or below the insertion point moved down with the rest.
    const int shift = firstRow >= at ? n : 0;
    // Rows 5 to 6 copied to 3 stand at 7 to 8 once the gap is open, so they are read from there;
    // rows 2 to 3 copied to 10 have not moved.
    copyRows(firstRow + shift, lastRow + shift, at);
}

// Names identify shapes regardless of case. A shape with a known name is replaced in its place, so
// the order of the shapes stays.
void Worksheet::addShape(const SheetShape& shape)
{
    for (SheetShape& s : m_shapes)
        if (s.Name.compare(shape.Name, Qt::CaseInsensitive) == 0) {
            s = shape;
            return;
        }
    m_shapes.append(shape);
}

QString Worksheet::shapeText(const QString& name) const
{
    for (const SheetShape& s : m_shapes)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return s.Text;
    refuse(QStringLiteral("図形「%1」がありません。").arg(name));
}

void Worksheet::setShapeText(const QString& name, const QString& text)
{
    for (SheetShape& s : m_shapes)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0) {
            s.Text = text;
            return;
        }
    refuse(QStringLiteral("図形「%1」がありません。").arg(name));
}

// The smallest rectangle around the cells, merged blocks, shapes, pictures and drawings. Cells
// with only a format count as used, while a picture counts only with the cell it is anchored to.
// An empty sheet gives an invalid rectangle.
CellRect Worksheet::usedRange() const
{
    CellRect u;
    auto add = [&](const CellRect& r) {
        if (!r.isValid())
            return;
        if (!u.isValid()) {
            u = r;
            return;
        }
        u = {std::min(u.Top, r.Top), std::min(u.Left, r.Left), std::max(u.Bottom, r.Bottom), std::max(u.Right, r.Right)};
    };
    for (const auto& [k, c] : m_cells)
        add({keyRow(k), keyColumn(k), keyRow(k), keyColumn(k)});
    for (const CellRect& m : m_merges)
        add(m);
    for (const SheetShape& s : m_shapes)
        add(s.Anchor);
    for (const SheetPicture& p : m_pictures)
        add({p.Row, p.Column, p.Row, p.Column});
    for (const SheetDrawing& d : m_drawings)
        add({d.FromRow, d.FromColumn, std::max(d.FromRow, d.ToRow), std::max(d.FromColumn, d.ToColumn)});
    return u;
}

// ---- Workbook -----------------------------------------------------------------------------

Workbook::Workbook()
{
    // Puts the default format at index 0, which the Worksheet methods rely on when they treat 0 as
    // "no format of its own".
    m_formats.emplace_back();
    m_formatIndex.insert(m_formats.front(), 0);
}

Workbook::~Workbook() = default;

// Cells refer to formats by number, so the table and its index are copied unchanged along with
// them. Each new sheet is bound to the copy, so later format changes there do not touch this
// workbook.
std::unique_ptr<Workbook> Workbook::clone() const
{
    auto copy = std::make_unique<Workbook>();
    copy->m_formats = m_formats;
    copy->m_formatIndex = m_formatIndex;
    copy->m_active = m_active;
    copy->m_definition = m_definition;
    copy->m_notices = m_notices;
    for (const auto& s : m_sheets) {
        std::unique_ptr<Worksheet> n(new Worksheet(copy.get(), s->m_name));
        n->m_cells = s->m_cells;
        n->m_colWidths = s->m_colWidths;
        n->m_rowHeights = s->m_rowHeights;
        n->m_merges = s->m_merges;
        n->m_page = s->m_page;
        n->m_pictures = s->m_pictures;
        n->m_shapes = s->m_shapes;
        n->m_drawings = s->m_drawings;
        copy->m_sheets.push_back(std::move(n));
    }
    return copy;
}

// Sheets are numbered from 1 here and in the other methods that take or return a sheet number.
Worksheet& Workbook::sheet(int index) const
{
    if (index < 1 || index > count())
        refuse(QStringLiteral("%1 番目のシートがありません。").arg(index));
    return *m_sheets[size_t(index - 1)];
}

Worksheet& Workbook::sheet(const QString& name) const
{
    if (Worksheet* s = find(name))
        return *s;
    refuse(QStringLiteral("シート「%1」がありません。").arg(name));
}

Worksheet* Workbook::find(const QString& name) const
{
    for (const auto& s : m_sheets)
        if (s->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

// Compares addresses, not names: a sheet of another workbook, such as a clone, gives 0 even when
// its name is the same.
int Workbook::indexOf(const Worksheet& sheet) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == &sheet)
            return int(i) + 1;
    return 0;
}

// Returns the reason a name is refused, or an empty string when it can be used. `index` names a
// sheet to leave out of the duplicate check, so that a rename may change only the case of a
// sheet's own name.
QString Workbook::checkSheetName(const QString& name, int index) const
{
    if (name.isEmpty())
        return QStringLiteral("シート名が空です。");
    if (name.size() > 31)
        return QStringLiteral("シート名は 31 文字までです。");
    static const QString forbidden = QStringLiteral("\\/?*[]:");
    for (QChar c : name)
        if (forbidden.contains(c))
            return QStringLiteral("シート名に %1 は使えません。").arg(c);
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("シート名の最初と最後にアポストロフィは使えません。");
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (int(i) + 1 != index && m_sheets[i]->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("シート「%1」はすでにあります。").arg(m_sheets[i]->m_name);
    return {};
}

// A `before` of 0 or count() + 1 appends the sheet. The returned reference stays good when more
// sheets are inserted, as the list holds pointers and the sheet itself does not move.
Worksheet& Workbook::addSheet(const QString& name, int before)
{
    const QString why = checkSheetName(name);
    if (!why.isEmpty())
        refuse(why);
    if (before < 0 || before > count() + 1)
        refuse(QStringLiteral("%1 番目のシートがありません。").arg(before));
    std::unique_ptr<Worksheet> s(new Worksheet(this, name));
    Worksheet& ref = *s;
    const size_t at = before == 0 ? m_sheets.size() : size_t(before - 1);
    m_sheets.insert(m_sheets.begin() + qsizetype(at), std::move(s));
    return ref;
}

Worksheet& Workbook::copySheet(int index, int before)
{
    const Worksheet& src = sheet(index);
    if (before < 1 || before > count() + 1)
        refuse(QStringLiteral("%1 番目のシートがありません。").arg(before));
    // "Sheet1" and "Sheet1 (2)" both copy to the next free "Sheet1 (n)".
    static const QRegularExpression numbered(QStringLiteral("^(.*) \\((\\d+)\\)$"));
    QString base = src.m_name;
    if (const auto m = numbered.match(base); m.hasMatch())
        base = m.captured(1);
    QString name;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The base is shortened to make room for the suffix within the 31 characters
        // checkSheetName() allows: with " (2)" at most 27 characters of it remain.
        name = base.left(31 - int(suffix.size())) + suffix;
        if (!find(name))
            break;
    }
    std::unique_ptr<Worksheet> s(new Worksheet(this, name));
    // The copy belongs to the same workbook, so the format indexes in the cells keep their meaning
    // and the format table needs no change.
    s->m_cells = src.m_cells;
    s->m_colWidths = src.m_colWidths;
    s->m_rowHeights = src.m_rowHeights;
    s->m_merges = src.m_merges;
    s->m_page = src.m_page;
    s->m_pictures = src.m_pictures;
    s->m_shapes = src.m_shapes;
    s->m_drawings = src.m_drawings;
    Worksheet& ref = *s;
    m_sheets.insert(m_sheets.begin() + (before - 1), std::move(s));
    return ref;
}

void Workbook::renameSheet(int index, const QString& newName)
{
    Worksheet& s = sheet(index);
    const QString why = checkSheetName(newName, index);
    if (!why.isEmpty())
        refuse(why);
    s.m_name = newName;
}

void Workbook::setActiveSheet(int index)
{
    // Called only for its check: an unknown number throws before m_active changes.
    sheet(index);
    m_active = index;
}

// Equal formats get the same index, which lets updateFormat() compare numbers instead of formats.
// Entries are only ever added here, so an index held by a cell stays valid even when no other cell
// uses that format.
int Workbook::formatIndex(const CellFormat& format)
{
    const auto it = m_formatIndex.constFind(format);
    if (it != m_formatIndex.constEnd())
        return *it;
    m_formats.push_back(format);
    const int i = int(m_formats.size()) - 1;
    m_formatIndex.insert(format, i);
    return i;
}
