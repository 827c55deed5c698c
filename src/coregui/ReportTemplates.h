#pragma once
// The workbook templates of the program folder. Each is defined by code; the build writes them
// as .xlsx next to the programs, and the reports open them by the names they always had
// ("総合評価ランキングシート.xls"): a missing ".xls" reads the ".xlsx" of the same name.
#include "platformgui/Workbook.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A block of cells of one sheet.
struct SheetArea {
    QString Sheet;
    CellRect Range;
};
// A block whose texts tell a template's layout from any other's: the headings and marker cells
// the layout works from, as the template's definition holds them.
using TemplateMarks = SheetArea;

// Adds a template to the list the build writes; fileName is the name the program folder
// holds ("ランキングシート.xlsx"), marks what a file of it holds when it has lost its
// definition property, filled the cells the report writes when it runs (its lines, the data
// sheets). A second registration of a name replaces the first.
void RegisterReportTemplate(const QString& fileName, std::function<std::unique_ptr<Workbook>()> build,
                            QList<TemplateMarks> marks = {}, QList<SheetArea> filled = {});
// The registered definition of that file name (".xls" or ".xlsx", any case); null when none
// is registered.
std::unique_ptr<Workbook> BuildReportTemplate(const QString& fileName);
// Writes every registered template into the folder; false with the first failure.
bool WriteReportTemplates(const QString& folder, QString* error);

// The file a template path names: the path itself when it exists, else, for a ".xls" path,
// the ".xlsx" of the same name when that exists; empty when neither does.
QString ResolveTemplatePath(const QString& path);
// ResolveTemplatePath of ProgramFolder()/fileName.
QString ProgramTemplatePath(const QString& fileName);

// A template file that has lost its definition property (another spreadsheet program drops it
// when it saves) is known by the file name the report opens and by its sheets. Empty when the
// workbook holds every sheet of `sheets`; else the message that refuses it, naming the file, the
// template (`title`, "乗務員別運行一覧表") and the sheets it lacks.
QString MissingTemplateSheets(const Workbook& file, const QString& path, const QString& title, const QStringList& sheets);

// Which template a workbook file is, for a report that opens the registered template
// `expected` (its file or definition name): `expected`'s definition when the file names it, or,
// without a definition this program knows, when the file holds every mark of it. A file that
// names or holds another registered template is refused naming both; any other with what it
// lacks (sheets, or the marks' texts). Refusals are WorkbookError 1004; path names the file.
QString RecogniseReportTemplate(const Workbook& file, const QString& path, const QString& expected);

// The registered template a workbook file is, by its title ("乗務員別運行一覧表", the file name
// without extension): the one its definition names or, for a file without a definition this
// program knows, the one whose sheets and marks it holds. Empty when none is.
QString IdentifyReportTemplate(const Workbook& file);

// A file that keeps its definition but whose sheet the office renamed ("日報" for "Sheet1"):
// the definition says which sheet stands where, so the file's sheet at that place takes the
// definition's name and its edits are read. WorkbookError 1004 naming the file and the sheet
// when the place holds none, or holds another of the definition's sheets.
void MatchTemplateSheets(Workbook& file, const Workbook& defined, const QString& path);

// The definition's sheets with the file's values and formats: what the file holds wins, cells it
// leaves empty are emptied, and a text box's cell block keeps the box's text. A format, row
// height or column width the office changed in the file is taken (a text box takes its block's
// first cell's); what the report's layout sets when it runs is set over it. Blocks the file merges
// where the definition has nothing of its own (no merged block or text box, no value but in the
// block's first cell; the formats a spreadsheet program copies over a merge's cells do not count)
// and the report writes nothing but in the block's first cell (the areas filled when it runs, as
// registered for the definition) are merged too. The drawings the office placed on a sheet (text
// boxes, shapes, pictures) are carried onto the definition's sheet.
void TakeTemplateValues(Workbook& defined, const Workbook& file);
