#pragma once
// The drawing parts of an .xlsx package (xl/drawings/drawingN.xml, their relationships and
// xl/media): what the office places on a template's sheets in its spreadsheet program, read into
// the sheets' drawings and written back into the package libxlsxwriter made of the workbook.
#include "platformgui/Workbook.h"

#include <QHash>
#include <memory>
#include <vector>

// Reads the drawings of the sheet held in sheetPart ("xl/worksheets/sheet1.xml") from the
// package's parts; what it cannot take (a chart, an embedded object) is told in the workbook's
// notices. theme: the package's theme colours, as cell styles count them.
void ReadSheetDrawings(const QHash<QString, QByteArray>& parts, const QString& sheetPart, const QList<QColor>& theme,
                       Worksheet& sheet);

// Adds the sheets' drawings to the package at path, which libxlsxwriter wrote of them in this
// order (sheet n in xl/worksheets/sheetn.xml). False with a description.
bool WriteSheetDrawings(const QString& path, const std::vector<std::unique_ptr<Worksheet>>& sheets, QString* error);
