/*
 * Builds the roll-call workbook and sends it to preview or printer. RollCallSheetTemplate lays out
 * an empty form and a data sheet; BuildRollCallSheet clones it, fills the data sheet first and
 * then copies its cells into the form, adding rows and the photo as needed. OutputRollCallSheet
 * takes the finished workbook and reads only the form sheet. The row and column numbers are
 * repeated in the template, the row formatter and the builder, so a layout change must reach all
 * three.
 */
#include "triplist/RollCallSheet.h"

#include "core/DialogService.h"
#include "coregui/WindowHelpers.h"
#include "platformgui/SheetPainter.h"
#include "coregui/WorkbookPresenter.h"

#include <QBuffer>
#include <QPrinter>

namespace {

constexpr int kColumns = 32;   // A..AF
constexpr int kPhotoLastColumn = 21;   // values stop at U beside the photo

// One header line of the form. The template uses Row and Label to draw it, and the builder uses
// Row and Source to fill it, so both stay in step through this one table.
struct Link {
    int Row;              // printed form row (values from column F)
    const char* Label;
    const char* Source;   // data-sheet cell
};
constexpr Link kHeaderLinks[] = {{3, "点呼日時", "A1"}, {4, "車両№", "C1"}, {5, "登録番号", "D1"},
                                 {6, "乗務員", "F1"},   {7, "点呼場所", "G1"}};

CellRect Rect(int top, int left, int bottom, int right) { return CellRect{top, left, bottom, right}; }

// A merged block framed by a thin line (inner cells keep no edges, so no grid shows inside).
void Box(Worksheet& s, const CellRect& r, HAlign align, bool fill = false, bool wrap = false)
{
    CellFormat f;
    f.FontSize = 10.5;
    f.HAlignment = align;
    f.VAlignment = VAlign::Center;
    f.Wrap = wrap;
    if (fill)
        f.Fill = ExcelColorIndex(15);
    for (int row = r.Top; row <= r.Bottom; ++row)
        for (int col = r.Left; col <= r.Right; ++col) {
            // Only cells on the rim of the block get a line. For A3:E3 every cell has top and
            // bottom edges, but just A has a left one and just E a right one.
            CellFormat edge = f;
            edge.Left = col == r.Left ? BorderStyle::Thin : BorderStyle::None;
            edge.Right = col == r.Right ? BorderStyle::Thin : BorderStyle::None;
            edge.Top = row == r.Top ? BorderStyle::Thin : BorderStyle::None;
            edge.Bottom = row == r.Bottom ? BorderStyle::Thin : BorderStyle::None;
            s.setFormat(row, col, edge);
        }
    s.merge(r);
}

// One question row of the printed form: number, question, result.
void FormatQuestionRow(Worksheet& s, int row)
{
    // These column spans (A:B, C:Z, AA:AF) must match the headings in row 12 and the start columns
    // 1, 3 and 27 that the builder writes to.
    Box(s, Rect(row, 1, row, 2), HAlign::Right);
    Box(s, Rect(row, 3, row, 26), HAlign::Left);
    Box(s, Rect(row, 27, row, kColumns), HAlign::Left);
    s.setRowHeight(row, 18);
}

} // namespace

std::unique_ptr<Workbook> RollCallSheetTemplate(bool withPhoto)
{
    auto book = std::make_unique<Workbook>();
    book->setDefinition(withPhoto ? QStringLiteral("点呼結果シート写真付") : QStringLiteral("点呼結果シート"));
    Worksheet& s = book->addSheet(QString::fromLatin1(kRollCallPrintSheet));
    // The order of creation matters: the builder fetches the form as sheet 1 and the data sheet as
    // sheet 2, by position.
    book->addSheet(QString::fromLatin1(kRollCallDataSheet));
    for (int c = 1; c <= kColumns; ++c)
        s.setColumnWidth(c, 2.3);

    CellFormat title;
    title.FontSize = 16;
    title.Bold = true;
    title.HAlignment = HAlign::Center;
    title.VAlignment = VAlign::Center;
    s.setFormat(Rect(1, 1, 1, kColumns), title);
    s.merge(Rect(1, 1, 1, kColumns));
    s.setValue(1, 1, QStringLiteral("点呼結果"));
    s.setRowHeight(1, 30);

    // With a photo the value boxes end at column 21 (U), which leaves V as a gap before the
    // picture at column 23 (W).
    const int valueRight = withPhoto ? kPhotoLastColumn : kColumns;
    for (const Link& l : kHeaderLinks) {
        Box(s, Rect(l.Row, 1, l.Row, 5), HAlign::Center, true);
        s.setValue(l.Row, 1, QString::fromUtf8(l.Label));
        Box(s, Rect(l.Row, 6, l.Row, valueRight), HAlign::Left, false, true);
    }
    for (int r = 3; r <= 10; ++r)
        s.setRowHeight(r, 18);

    const char* headers[] = {"№", "点　呼　内　容", "結果"};
    const int starts[] = {1, 3, 27}, ends[] = {2, 26, kColumns};
    for (int i = 0; i < 3; ++i) {
        Box(s, Rect(12, starts[i], 12, ends[i]), HAlign::Center, true);
        s.setValue(12, starts[i], QString::fromUtf8(headers[i]));
    }
    s.setRowHeight(12, 18);
    for (int r = kRollCallFirstRow; r < kRollCallFirstRow + kRollCallTemplateRows; ++r)
        FormatQuestionRow(s, r);

    PageSetup& page = s.pageSetup();
    page.Landscape = false;
    page.MarginLeft = page.MarginRight = page.MarginTop = page.MarginBottom = 0.5;
    // With 20 template rows from row 13 the area ends at row 13 + 20 - 1 = 32; the builder moves
    // this bottom edge when it adds rows.
    page.PrintArea = Rect(1, 1, kRollCallFirstRow + kRollCallTemplateRows - 1, kColumns);
    page.FitToWidth = true;
    page.CenterHorizontally = true;
    book->setActiveSheet(1);
    return book;
}

void FillRollCallDataSheet(Worksheet& data, const RollCallSheetData& v)
{
    // Texts go in with a leading apostrophe so that "0012"-like values stay as shown.
    auto text = [](const QString& t) { return QVariant(QLatin1Char('\'') + t); };
    // The order fixes the cells A1 to H1 that kHeaderLinks names, such as the driver name in F1,
    // so a value inserted in the middle would shift the links after it.
    const QVariantList header = {text(v.CallTime),   text(QString::number(v.TruckID)),  text(QString::number(v.TruckNo)),
                                 text(v.RegNumber),  text(QString::number(v.DriverID)), text(v.DriverName),
                                 text(v.Place),      text(QString::number(v.TenkoLogID))};
    QList<QVariantList> rows = {header};
    for (const RollCallRow& r : v.Rows)
        rows.append(QVariantList{text(r.No), text(r.Question), text(r.Result)});
    data.setValues(1, 1, rows);
}

std::unique_ptr<Workbook> BuildRollCallSheet(const RollCallSheetData& values, const QImage& photo)
{
    const std::unique_ptr<Workbook> templ = RollCallSheetTemplate(!photo.isNull());
    std::unique_ptr<Workbook> book = templ->clone();
    Worksheet& form = book->sheet(1);
    Worksheet& data = book->sheet(2);
    // This must come before the links below: they copy the cell values as they are at that moment,
    // so later changes to the data sheet do not reach the form.
    FillRollCallDataSheet(data, values);

    // The printed form's links to the data sheet.
    for (const Link& l : kHeaderLinks)
        form.setValue(l.Row, 6, data.value(QString::fromLatin1(l.Source)));
    const int count = int(values.Rows.size());
    const int lastTemplateRow = kRollCallFirstRow + kRollCallTemplateRows - 1;
    // Each pass copies the last template row to just below itself, carrying its format along. With
    // 23 rows it runs three times and fills form rows 33 to 35; with 20 or fewer it does not run.
    for (int k = kRollCallTemplateRows; k < count; ++k)
        form.insertCopiedRows(lastTemplateRow, lastTemplateRow, lastTemplateRow + 1);
    // For 23 rows the bottom becomes 13 + 23 - 1 = 35. Shorter lists keep the template's area, so
    // their unused rows are printed as empty boxes.
    if (count > kRollCallTemplateRows)
        form.pageSetup().PrintArea.Bottom = kRollCallFirstRow + count - 1;
    const int columns[] = {1, 3, 27};
    // Data row 1 is the header, so question i sits in data row i + 2 and goes to form row 13 + i:
    // the first one moves from row 2 to row 13.
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            form.setValue(kRollCallFirstRow + i, columns[c], data.value(i + 2, c + 1));

    // The same null test chose the template above, so a picture is placed only on the form whose
    // value boxes leave room for it.
    if (!photo.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        form.addPicture(SheetPicture{3, 23, png, QSizeF(), 0, 0});
    }
    book->setActiveSheet(1);
    return book;
}

bool OutputRollCallSheet(const Workbook& book, bool preview, QWidget* owner, QString* error)
{
    const QString sheet = QString::fromLatin1(kRollCallPrintSheet);
    // Preview returns before the current printer is touched.
    if (preview)
        return Presenter().present(book, {sheet}, error);
    const Worksheet& form = book.sheet(sheet);
    QPrinter& printer = CurrentPrinter();
    // The printer is held by reference and outlives this call, so its page layout is saved here
    // and put back whether the job was printed, failed or cancelled.
    const QPageLayout before = printer.pageLayout();
    printer.setPageLayout(SheetPainter(form).pageLayout());
    bool ok = true;
    // On a cancelled choice ok stays true and error is not written, so the caller can tell it from
    // a failed print.
    if (Dialogs().printerSetup(printer, owner))
        ok = PaintSheets(printer, {&form}, error);
    printer.setPageLayout(before);
    return ok;
}
