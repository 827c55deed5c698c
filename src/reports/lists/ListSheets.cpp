/*
 * Builds a two-sheet list workbook and later fills its printed sheet from its data sheet.
 * MakeTemplate writes the headings and captions and leaves the lines empty; code outside then puts
 * lines on DataSheet, and LayoutLines copies them to PrintSheet when that sheet is activated. Both
 * take the same kind of column list, whose order fixes the column positions on both sheets, so a
 * list must pass matching columns to the two calls.
 */
#include "reports/lists/ListSheets.h"

#include <algorithm>

namespace ListSheets {

namespace {

CellFormat Framed(CellFormat f = {})
{
    f.Left = f.Top = f.Right = f.Bottom = BorderStyle::Thin;
    f.FontSize = 10;
    f.VAlignment = VAlign::Center;
    return f;
}

} // namespace

std::unique_ptr<Workbook> MakeTemplate(const QString& definition, const QString& title, const QList<Column>& columns)
{
    const int n = int(columns.size());
    auto book = std::make_unique<Workbook>();
    book->setDefinition(definition);

    Worksheet& print = book->addSheet(QStringLiteral("PrintSheet"));
    for (int c = 1; c <= n; ++c)
        print.setColumnWidth(c, columns[c - 1].Width);
    CellFormat heading;
    heading.FontSize = 10.5;
    heading.VAlignment = VAlign::Center;
    heading.Wrap = true;
    // A day range takes two lines; each list's first column holds the month heading on one.
    print.setFormat(1, 1, heading);
    CellFormat titleFormat = heading;
    titleFormat.FontSize = 14;
    titleFormat.Bold = true;
    titleFormat.Wrap = false;
    titleFormat.HAlignment = HAlign::Center;
    print.setFormat({1, 2, 1, n}, titleFormat);
    // The title covers column 2 to the last one, so six columns give B1:F1 and column 1 stays free
    // for the period heading.
    print.merge({1, 2, 1, n});
    print.setValue(1, 2, title);
    print.setRowHeight(1, 30);
    CellFormat caption = Framed();
    caption.Bold = true;
    caption.HAlignment = HAlign::Center;
    caption.Fill = ExcelColorIndex(15);
    for (int c = 1; c <= n; ++c) {
        print.setFormat(kFirstPrintRow - 1, c, caption);
        print.setValue(kFirstPrintRow - 1, c, columns[c - 1].Caption);
    }
    PageSetup& page = print.pageSetup();
    page.MarginLeft = page.MarginRight = 0.6;
    page.MarginTop = page.MarginBottom = 0.6;
    page.CenterHorizontally = true;
    // Until lines are laid out, the print area ends at the caption row; LayoutLines extends it.
    page.PrintArea = {1, 1, kFirstPrintRow - 1, n};

    Worksheet& data = book->addSheet(QStringLiteral("DataSheet"));
    for (int c = 1; c <= n; ++c)
        data.setValue(kFirstDataRow - 1, c, columns[c - 1].Caption);
    book->setActiveSheet(1);
    return book;
}

void LayoutLines(Workbook& book, Worksheet& activated, const QList<Column>& columns)
{
    Worksheet* data = book.find(QStringLiteral("DataSheet"));
    if (!data || activated.name().compare(QStringLiteral("PrintSheet"), Qt::CaseInsensitive) != 0)
        return;
    // B1 is the switch for the layout: with any other value there, activating the sheet leaves it
    // as it is.
    if (data->value(1, 2) != QVariant(1.0))
        return;
    const int n = int(columns.size());
    Worksheet& print = activated;
    // A second pass starts again from the template's empty lines.
    const CellRect used = print.usedRange();
    if (used.isValid() && used.Bottom >= kFirstPrintRow) {
        const CellRect old{kFirstPrintRow, 1, used.Bottom, n};
        print.clearContents(old);
        print.setFormat(old, CellFormat{});
    }
    // One format per column, built once and reused for each line; a number format also brings
    // right alignment.
    QList<CellFormat> formats;
    for (const Column& c : columns) {
        CellFormat f = Framed();
        if (!c.NumberFormat.isEmpty()) {
            f.NumberFormat = c.NumberFormat;
            f.HAlignment = HAlign::Right;
        }
        formats << f;
    }
    int out = kFirstPrintRow;
    for (int r = kFirstDataRow;; ++r, ++out) {
        const QVariant a = data->value(r, 1);
        if (!a.isValid() || a.toString() == QStringLiteral("*"))
            break;
        for (int c = 1; c <= n; ++c) {
            QVariant v = data->value(r, c);
            // Text that itself starts with an apostrophe keeps it.
            if (v.typeId() == QMetaType::QString && v.toString().startsWith(QLatin1Char('\'')))
                v = QString(QLatin1Char('\'') + v.toString());
            print.setValue(out, c, v);
            print.setFormat(out, c, formats[c - 1]);
        }
    }
    // The loop leaves out one row past the last line: three lines end with out at 7, so the area
    // closes at row 6. Without lines it closes at caption row 3.
    print.pageSetup().PrintArea = {1, 1, std::max(out - 1, kFirstPrintRow - 1), n};
}

} // namespace ListSheets
