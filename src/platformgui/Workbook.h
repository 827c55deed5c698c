#pragma once
// Our own workbook: the reports fill it as they once filled a spreadsheet program's workbook,
// it is saved as .xlsx (libxlsxwriter), read back from .xlsx (libarchive's zip reader and
// QXmlStreamReader) and printed through QPainter pages (SheetPainter.h).
//
// A workbook is a list of named sheets; a sheet is a sparse grid of cells, rows and columns
// counted from 1 as the reports address them. Operations the spreadsheet refused raise
// WorkbookError with its number 1004.
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;

constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 16384;
// The spreadsheet's "no line" / "no fill" constant.
constexpr int xlNone = -4142;

class WorkbookError : public std::runtime_error {
public:
    WorkbookError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), Number(number) {}
    int Number;
    QString description() const { return QString::fromStdString(what()); }
};

enum class BorderStyle : unsigned char { None, Thin, Medium, Thick, Dashed, Dotted, Double, Hair };
enum class HAlign : unsigned char { General, Left, Center, Right };
enum class VAlign : unsigned char { Bottom, Center, Top };

struct CellFormat {
    QString FontName;          // empty: the sheet's default font
    double FontSize = 11;      // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor FontColor;          // invalid: automatic (black)
    HAlign HAlignment = HAlign::General;
    VAlign VAlignment = VAlign::Bottom;
    bool Wrap = false;
    QString NumberFormat;      // empty: "General"
    BorderStyle Left = BorderStyle::None, Top = BorderStyle::None, Right = BorderStyle::None, Bottom = BorderStyle::None;
    // Each edge's colour; invalid: automatic (black).
    QColor LeftColor, TopColor, RightColor, BottomColor;
    QColor Fill;               // invalid: no fill
    bool operator==(const CellFormat& o) const;
    bool operator!=(const CellFormat& o) const { return !(*this == o); }
};
size_t qHash(const CellFormat& f, size_t seed = 0);

// A rectangle of cells, 1-based and inclusive.
struct CellRect {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool isValid() const { return Top >= 1 && Left >= 1 && Bottom >= Top && Right >= Left; }
    bool contains(int row, int col) const { return row >= Top && row <= Bottom && col >= Left && col <= Right; }
    bool intersects(const CellRect& o) const
    {
        return !(o.Left > Right || o.Right < Left || o.Top > Bottom || o.Bottom < Top);
    }
    int rows() const { return Bottom - Top + 1; }
    int columns() const { return Right - Left + 1; }
    bool operator==(const CellRect& o) const = default;
};

// Column letters ("A", "AW", "XFD") for a 1-based column and back (0 when not a column).
QString ColumnLetters(int column);
int ColumnNumber(const QString& letters);
// "B7" for (7, 2); absolute ("$B$7") when asked.
QString CellAddress(int row, int column, bool absolute = false);
// Parses "A1", "$A$1", "A1:F3", "A:C" (whole columns) or "3:5" (whole rows); throws
// WorkbookError 1004 for anything else.
CellRect ParseRange(const QString& address);
QString RangeAddress(const CellRect& rect);

// The spreadsheet's default 56-colour palette (ColorIndex 1..56); invalid for xlNone or
// anything outside it.
QColor ExcelColorIndex(int index);

struct PageSetup {
    bool Landscape = false;
    double MarginLeft = 0.7, MarginRight = 0.7, MarginTop = 0.75, MarginBottom = 0.75; // inches
    CellRect PrintArea;        // invalid: the used range
    bool FitToWidth = true;    // shrink the print area's width to one page
    QList<int> RowBreaks;      // a new page starts at each of these rows
    bool CenterHorizontally = false;
};

// A picture anchored at a cell, held as PNG bytes so that it outlives its file, or as the image
// itself when the run made it: printing then draws it as it is, and the PNG is written only
// when the workbook is saved.
// A picture the run drew (a chart) may also keep its drawing: printing then draws it again on
// the page, so that its figures stay text a reader can search and copy, while the saved file
// holds the image.
struct SheetPicture {
    SheetPicture() = default;
    SheetPicture(int row, int column, const QByteArray& png, const QSizeF& size, double offsetX, double offsetY)
        : Row(row), Column(column), Png(png), Size(size), OffsetX(offsetX), OffsetY(offsetY) {}
    SheetPicture(int row, int column, const QImage& image, const QSizeF& size, double offsetX, double offsetY)
        : Row(row), Column(column), Size(size), OffsetX(offsetX), OffsetY(offsetY), Image(image) {}

    int Row = 1, Column = 1;
    QByteArray Png;
    QSizeF Size;               // points; empty: the image's own size at 96 dpi
    double OffsetX = 0, OffsetY = 0; // points from the anchor cell's top-left corner
    QImage Image;              // when set, the picture (Png is then empty)
    // When set with a Size, what printing draws in place of the image: the picture in points
    // from its top-left corner, within Size.
    std::function<void(QPainter&)> Drawing;

    // The picture as an image: Image, or Png decoded (null when Png is no image).
    QImage image() const;
    // The picture as PNG bytes: Png, or Image encoded.
    QByteArray png() const;
};

// A named text box. It is saved as a merged, wrapped cell block over its anchor range.
struct SheetShape {
    QString Name;
    CellRect Anchor;
    QString Text;
    CellFormat Format;
};

// A drawing the office placed on a template's sheet in its spreadsheet program: a text box, a
// shape or a picture. It goes into the report's workbook as the template holds it, and onto the
// printed page as the program draws it.
struct SheetDrawing {
    enum class Kind : unsigned char { TextBox, Shape, Picture, Group };
    Kind Type = Kind::Shape;
    QString Name;
    // Its corners: a cell (from 1) and the points right of and below that cell's top-left corner.
    int FromRow = 1, FromColumn = 1;
    double FromX = 0, FromY = 0;
    int ToRow = 1, ToColumn = 1;
    double ToX = 0, ToY = 0;
    // How the spreadsheet moves and sizes it with the cells ("twoCell", "oneCell", "absolute").
    QString EditAs;
    // Its own size in points, as the drawing states it; one that does not size with the cells
    // keeps it on the page whatever the columns' widths (empty: from corner to corner).
    QSizeF Size;
    QString Geometry;              // the preset outline ("rect", "ellipse", "roundRect", "line", …)
    bool FlipH = false, FlipV = false;
    QColor Fill;                   // invalid: none
    QColor Line;                   // invalid: none
    double LineWidth = 0.75;       // points
    // The text, paragraphs by '\n', in the first run's font, size, emphasis and colour and the
    // first paragraph's alignment; Insets are the room the box leaves around it (points).
    QString Text;
    CellFormat TextFormat;
    bool TextWraps = true;
    double InsetLeft = 7.2, InsetTop = 3.6, InsetRight = 7.2, InsetBottom = 3.6;
    // A picture's file and its extension ("png", "jpeg").
    QByteArray Media;
    QString MediaExtension;
    // Where it lies in the coordinates of the group it is a part of (points); for a group, its
    // parts and the rectangle of its own coordinates that maps onto where the group lies.
    QRectF Frame;
    std::vector<SheetDrawing> Parts;
    QRectF ChildFrame;
    // The drawing's element (xdr:sp, xdr:pic, xdr:cxnSp, xdr:grpSp) as the template's package
    // holds it, declaring its namespaces; its picture's relationship is kDrawingMediaId.
    QByteArray Xml;
};
inline constexpr const char* kDrawingMediaId = "zzDrawingMedia";

// A column width in characters of the default font as points: seven pixels a character plus
// five of padding, at 96 dpi.
double ColumnWidthPoints(double characters);

struct Cell {
    QVariant Value;            // invalid, QString, double, QDateTime or bool
    int Format = 0;            // index into the workbook's format pool; 0 is the default format
};

class Workbook;

class Worksheet {
public:
    const QString& name() const { return m_name; }
    Workbook& workbook() const { return *m_book; }

    // One cell's value. Reading an empty cell gives an invalid QVariant. Writing: a QString
    // with a leading apostrophe is stored as text without it; other strings stay text;
    // integers become numbers; an invalid value empties the cell (its format stays).
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant& value);
    QVariant value(const QString& address) const;
    void setValue(const QString& address, const QVariant& value);
    // Fills the block from a two-dimensional array, array row r and column c going to the
    // block's row r and column c; the block's size is the array's when the address is a cell.
    void setValues(const QString& address, const QList<QVariantList>& values);
    void setValues(int top, int left, const QList<QVariantList>& values);

    const CellFormat& format(int row, int column) const;
    void setFormat(int row, int column, const CellFormat& format);
    void setFormat(const CellRect& rect, const CellFormat& format);
    // Changes one property over a range, keeping the others.
    void setNumberFormat(const CellRect& rect, const QString& numberFormat);
    // Every edge of every cell of the range; BorderStyle::None takes the lines away.
    void setBorders(const CellRect& rect, BorderStyle style);
    // A colour index of the palette, or xlNone for no fill.
    void setFillColorIndex(const CellRect& rect, int colorIndex);
    void setFill(const CellRect& rect, const QColor& color);
    // Values only; formats stay.
    void clearContents(const CellRect& rect);

    double columnWidth(int column) const;           // characters of the default font
    void setColumnWidth(int column, double width);
    double rowHeight(int row) const;                // points
    void setRowHeight(int row, double height);
    static constexpr double DefaultColumnWidth = 8.43;
    static constexpr double DefaultRowHeight = 15.0;

    const QList<CellRect>& mergedRanges() const { return m_merges; }
    // Merges the range; 1004 when it overlaps another merged range only in part.
    void merge(const CellRect& rect);
    // The merged range holding the cell, or an invalid one.
    CellRect mergeAt(int row, int column) const;

    // Copies values, formats and merged blocks of the source range to the destination's
    // top-left cell, overwriting what is there (the Copy with a Destination); the drawings
    // wholly inside the range are copied with it.
    void copyRange(const CellRect& source, int destRow, int destColumn);
    // Copies whole rows, with their heights (Rows.Copy Destination).
    void copyRows(int firstRow, int lastRow, int destRow);
    // Inserts count empty rows before row `at`, shifting everything below down.
    void insertRows(int at, int count);
    // Inserts copies of rows firstRow..lastRow before row `at` (Rows.Copy, then Insert
    // with Shift down): contents, formats, heights and merges of the template rows.
    void insertCopiedRows(int firstRow, int lastRow, int at);

    PageSetup& pageSetup() { return m_page; }
    const PageSetup& pageSetup() const { return m_page; }

    QList<SheetPicture>& pictures() { return m_pictures; }
    const QList<SheetPicture>& pictures() const { return m_pictures; }
    void addPicture(const SheetPicture& picture) { m_pictures.append(picture); }

    const QList<SheetDrawing>& drawings() const { return m_drawings; }
    void addDrawing(const SheetDrawing& drawing) { m_drawings.append(drawing); }

    const QList<SheetShape>& shapes() const { return m_shapes; }
    void addShape(const SheetShape& shape);
    // 1004 when there is no shape of that name.
    QString shapeText(const QString& name) const;
    void setShapeText(const QString& name, const QString& text);

    // The rectangle of every cell with a value or a format, merged block, shape and picture
    // anchor; invalid for an empty sheet.
    CellRect usedRange() const;
    // Cells in row, then column order.
    const std::map<qint64, Cell>& cells() const { return m_cells; }
    static qint64 key(int row, int column) { return (qint64(row) << 16) | column; }
    static int keyRow(qint64 k) { return int(k >> 16); }
    static int keyColumn(qint64 k) { return int(k & 0xFFFF); }
    const QHash<int, double>& columnWidths() const { return m_colWidths; }
    const QHash<int, double>& rowHeights() const { return m_rowHeights; }

private:
    friend class Workbook;
    Worksheet(Workbook* book, QString name) : m_book(book), m_name(std::move(name)) {}
    Cell& cellRef(int row, int column);
    void checkCell(int row, int column) const;
    template <typename F>
    void updateFormat(const CellRect& rect, F change);

    Workbook* m_book;
    QString m_name;
    std::map<qint64, Cell> m_cells;
    QHash<int, double> m_colWidths;
    QHash<int, double> m_rowHeights;
    QList<CellRect> m_merges;
    // merge() looks only at the blocks that can reach the new one, in rows and in columns.
    // Opening a file merges block after block, often many side by side in the same rows; a
    // scan of all earlier ones, or of all in the same rows, grows by the square. The blocks
    // are kept by size class (a height of 2^h to 2^(h+1) - 1 rows and a width of 2^w to
    // 2^(w+1) - 1 columns is class (h, w)); a class is a grid of tiles of 2^h rows by 2^w
    // columns, keyed by the tile of the block's top left cell, to the block's place in
    // m_merges. Blocks never overlap, so a tile holds at most one block of its class.
    // Rebuilt by merge() after the blocks changed in other ways.
    void rebuildMergeIndex();
    void indexMerge(qsizetype index);
    void removeMergeAt(qsizetype index);
    std::map<int, QHash<quint64, qsizetype>> m_mergeIndex;   // by class h * 16 + w; no empty class
    bool m_mergeIndexValid = false;
    PageSetup m_page;
    QList<SheetPicture> m_pictures;
    QList<SheetShape> m_shapes;
    QList<SheetDrawing> m_drawings;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    // A deep copy (a new workbook from a template).
    std::unique_ptr<Workbook> clone() const;

    int count() const { return int(m_sheets.size()); }
    // Position from 1; 1004 when out of range or when no sheet has the name.
    Worksheet& sheet(int index) const;
    Worksheet& sheet(const QString& name) const;
    Worksheet* find(const QString& name) const;   // without regard to case
    int indexOf(const Worksheet& sheet) const;    // from 1, 0 when not here
    // Appends a sheet (or puts it before position `before`); the name follows the rename rules.
    Worksheet& addSheet(const QString& name, int before = 0);
    // A copy of the sheet at `index` inserted before position `before`, named as the
    // spreadsheet names copies ("Sheet1 (2)", "Sheet1 (3)", …).
    Worksheet& copySheet(int index, int before);
    // The spreadsheet's rules: 1 to 31 characters, none of \ / ? * [ ] :, no apostrophe
    // at either end, unique without regard to case. 1004 otherwise.
    void renameSheet(int index, const QString& newName);
    // Empty when the name is usable for that sheet (0: a new sheet), else why not.
    QString checkSheetName(const QString& name, int index = 0) const;

    int activeSheet() const { return m_active; }
    void setActiveSheet(int index);

    // The template definition the workbook was made from; saved as a document property.
    QString definition() const { return m_definition; }
    void setDefinition(const QString& name) { m_definition = name; }
    // The name a save proposes for the workbook, without extension (a report's title and
    // day); empty: the definition and today. It stays with this workbook only.
    QString saveName() const { return m_saveName; }
    void setSaveName(const QString& name) { m_saveName = name; }

    // Writes the workbook as .xlsx, the sheets' drawings with it: to a temporary file beside the
    // target, renamed into place, so a failure leaves neither a partial file nor a damaged older
    // one.
    bool save(const QString& path, QString* error = nullptr) const;
    // Reads the cell values and formats, row heights and column widths, sheet names and order,
    // merged blocks, drawings and the definition property of an .xlsx file; null with a
    // description on failure. What it cannot take of a drawing part is in notices().
    static std::unique_ptr<Workbook> open(const QString& path, QString* error = nullptr);

    // What a file held that the workbook could not take (a chart, an embedded object), each as
    // a sentence for the operator; reading a file or taking a template's drawings adds them.
    const QStringList& notices() const { return m_notices; }
    void addNotice(const QString& notice)
    {
        if (!m_notices.contains(notice))
            m_notices.append(notice);
    }

    // The format pool the cells index.
    int formatIndex(const CellFormat& format);
    const CellFormat& formatAt(int index) const { return m_formats[size_t(index)]; }
    int formatCount() const { return int(m_formats.size()); }

private:
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    std::vector<CellFormat> m_formats;
    QHash<CellFormat, int> m_formatIndex;
    int m_active = 1;
    QString m_definition;
    QString m_saveName;
    QStringList m_notices;
};

// The name of the document property that names a workbook's definition.
inline constexpr const char* kWorkbookDefinitionProperty = "WorkbookDefinition";
