#pragma once
// Draws a sheet's print area onto pages: fills, text in its number format and alignment,
// borders, merged blocks, pictures, text shapes and the drawings a template brought (text
// boxes, shapes, pictures), in the sheet's row and column sizes,
// shrunk to the page width when the page set-up asks. Pages break where the rows no longer
// fit and at the sheet's row breaks. The same drawing serves the print preview, the printer
// and PDF files.
#include "platformgui/Workbook.h"

#include <QPageLayout>
#include <QRectF>

class QFontMetricsF;
class QPagedPaintDevice;
class QPainter;

// The text a cell shows for its value and number format ("0.00", "#,##0", "0%", "yyyy/mm/dd",
// "hh:mm", "@", General, …).
QString FormatCellText(const QVariant& value, const QString& numberFormat);

class SheetPainter {
public:
    explicit SheetPainter(const Worksheet& sheet);
    // A4 in the sheet's orientation and margins.
    QPageLayout pageLayout() const;
    int pageCount() const { return int(m_pages.size()); }
    // Draws one page (from 0) with the painter's origin at the printable area's top-left
    // corner, in points.
    void paintPage(QPainter& painter, int page) const;
    // Where a cell's text lands on its page, in points before the fit to the page width: the
    // rectangle it shows in (the cell's or its merged block's, with the empty cells beside it
    // that a text too long for its cell runs on over), the rectangle its text takes as the page
    // lays it out, unclipped, and how many lines that is. Empty for a cell without text.
    struct CellText {
        QRectF Area;
        QRectF Text;
        int Lines = 0;
    };
    CellText cellText(int row, int column) const;

private:
    struct Page { int FirstRow, LastRow; };
    // Where a single cell's text is laid out (Room) and the part of the page it shows in
    // (Shown): its cell, or for a text too long for it, the empty cells it runs on over too.
    struct TextPlace { QRectF Room, Shown; };
    TextPlace textPlace(int row, int column, int pageFirstRow, const CellFormat& f, const QVariant& value,
                        const QFontMetricsF& metrics) const;
    // A cell without a value (or with an empty text) outside every merged block.
    bool showsNothing(int row, int column) const;
    double columnX(int column) const;   // points from the print area's left edge
    double rowY(int row) const;         // points from the page's first row
    QRectF cellRect(int top, int left, int bottom, int right, int pageFirstRow) const;
    const Worksheet& m_sheet;
    CellRect m_area;
    double m_scale = 1;
    std::vector<double> m_colX;  // left edge of each column of the area, plus the right edge
    std::vector<double> m_rowY;  // top of each row of the area, plus the bottom
    std::vector<Page> m_pages;
};

// Prints the sheets one after another on the device (a QPrinter or a QPdfWriter), each in its
// own page layout. False with a description when nothing could be drawn.
bool PaintSheets(QPagedPaintDevice& device, const QList<const Worksheet*>& sheets, QString* error = nullptr);
// The sheets as a PDF file.
bool PrintSheetsToPdf(const QList<const Worksheet*>& sheets, const QString& pdfPath, QString* error = nullptr);
