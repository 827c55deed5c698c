#pragma once
// The plain A4 layout the button and fuel lists share: "PrintSheet" with the month heading in
// A1, the title merged over the other columns of row 1 and column captions in row 3, and
// "DataSheet" whose lines start at row 11 and end with "*" in column A. When PrintSheet is
// activated while DataSheet B1 holds 1, the lines are copied onto it from row 4, framed.
#include "platformgui/Workbook.h"

#include <QList>
#include <QString>
#include <memory>

namespace ListSheets {

inline constexpr int kFirstDataRow = 11;
inline constexpr int kFirstPrintRow = 4;

struct Column {
    QString Caption;
    double Width = 10;
    QString NumberFormat;   // empty: text, left aligned
};

std::unique_ptr<Workbook> MakeTemplate(const QString& definition, const QString& title, const QList<Column>& columns);
void LayoutLines(Workbook& book, Worksheet& activated, const QList<Column>& columns);

} // namespace ListSheets
