#pragma once
// The frame the list reports share (per-driver trip list; later the button, fuel and idling
// lists): a query builder turns the batch condition into a statement with bound values, a
// reader loads its rows with the progress objects, and a writer fills "DataSheet" of a new
// workbook made from the list's template, lets the template lay out "PrintSheet" (its
// activation macro) and hands the workbook to the presenter.
#include "core/CompanionPrograms.h"
#include "core/DbConnection.h"
#include "coregui/ReportTemplates.h"
#include "platformgui/Workbook.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class clsAlarmLong;
class WorkbookApplication;

// A list's statement and the values bound to its placeholders (the period bounds, the driver).
struct ListQuery {
    QString Sql;
    QVariantList Params;
    bool isEmpty() const { return Sql.isEmpty(); }
};

// A list template: its definition (sheets "PrintSheet" first, then "DataSheet") and what its
// macro did when a sheet was activated with events on.
struct ListTemplate {
    QString FileName;     // in the program folder, as the reports name it ("….xls")
    QString Definition;   // the workbook's definition name
    std::function<std::unique_ptr<Workbook>()> Build;
    std::function<void(Workbook&, Worksheet& activated)> OnActivate;
    QList<TemplateMarks> Marks;   // what a file of it holds without its definition (ListMarks())
    QList<SheetArea> Filled;      // what the run writes (ListFilled()): no office merge hides it
};

namespace ListReport {

// Every list template, for the build step and for the activation pass.
const QList<ListTemplate>& Templates();
const ListTemplate* FindTemplate(const QString& definition);
// Adds a list defined in its own file to Templates() (a second one of a definition replaces it)
// and to the program's templates (coregui/ReportTemplates.h) under its ".xlsx" name.
void AddTemplate(const ListTemplate& t);
// The marks of a list laid out as every list is: the printed captions in the row above the
// first printed line, the DataSheet captions in the row above the first data line.
QList<TemplateMarks> ListMarks(int firstPrintRow = 4, int firstDataRow = 11);
// What a list writes when it runs: PrintSheet's lines from the first printed line down, and
// the whole DataSheet.
QList<SheetArea> ListFilled(int firstPrintRow = 4);

// The month heading of a list: "２０１０年　４月度" (year and month of the date, full-width).
QString MonthHeading(const QDateTime& date);
// ASCII letters, digits, signs and the blank in their full-width forms.
QString ToFullWidth(const QString& text);

// One progress step: the step object's CurrentValue set to 1, then the message loop once.
void Step(clsAlarmLong* progStep);
// Whether the window that started the run asked it to stop (on the step channel).
bool CancelRequested(const clsAlarmLong* progStep);
// RunWriter's cancel hook for a run's step channel.
std::function<bool()> CancelHook(const clsAlarmLong* progStep);

// The reader pattern: runs the query on TheDb(), calling fill once per row in query order;
// no row -> noRowsText (information icon, title "No Data") and false; otherwise the maximum
// set to twice the row count, one progress step per row, and true. A failing query (or an
// empty one) -> "ReadGeneral でエラーが発生しました" and the reason, false; the caller drops
// what fill gathered. A stop request on the step channel ends it at the next step: false,
// without a message.
bool ReadRows(const ListQuery& query, const QString& noRowsText, clsAlarmLong* progMax, clsAlarmLong* progStep,
              const std::function<void(const DbReader&)>& fill);

// Workbooks.Add with a template file: a new workbook with the file's values; formats and
// macro come from the definition the file names (a file from elsewhere: values only).
// WorkbookError when the file is missing or unreadable.
std::shared_ptr<Workbook> AddFromTemplate(WorkbookApplication& app, const QString& path);
// The same, for the template of one report: `recognise` names the definition of the file from
// the definition it names or, when it has lost it (another spreadsheet program drops it when it
// saves), from its sheets and cells; it throws WorkbookError for a file that is not the report's
// template, saying what it is or what it lacks.
std::shared_ptr<Workbook> AddFromTemplate(WorkbookApplication& app, const QString& path,
                                          const std::function<QString(const Workbook& file)>& recognise);
// The workbook AddFromTemplate adds, read without adding it: the definition's sheets (a sheet
// the office renamed taken by its place, MatchTemplateSheets) with the file's values.
std::unique_ptr<Workbook> ReadTemplate(const QString& path, const std::function<QString(const Workbook& file)>& recognise);

// The recogniser of a list template file (path as it lies in the program folder): the list
// registered under its file name, when the file names its definition or holds its marks
// (RecogniseReportTemplate); else WorkbookError saying which template it is or what it lacks.
std::function<QString(const Workbook& file)> ListRecogniser(const QString& path);

// Activates sheet `index` (from 1) and, with events on, runs the template's macro for it.
void ActivateSheet(Workbook& book, int index, bool events);

// The writer frame around a list's own writing: the application (alerts off), a new workbook
// from programFolder/templateFile, "DataSheet" kept in the handles, write(data, print), then
// DataSheet B1 = 1, the activation pass from the last sheet to the first, B1 emptied, and the
// first sheet presented. A template file without its definition is recognised by ListRecogniser.
// Any failure -> "エクセルを開く際に、エラーが発生しました" and the
// reason, and the workbook is dropped unsaved. True when the workbook was presented.
// cancelled (optional) is asked after the writing and after each sheet of the activation pass:
// when it answers true the workbook is dropped unsaved, without a message, and nothing is shown.
bool RunWriter(const QString& templateFile, const std::function<void(Worksheet& data, Worksheet& print)>& write,
               const std::function<bool()>& cancelled = {});

// The printed layout the trip and idling lists share: PrintSheet holds the heading in A1, the
// title block merged over the other columns of row 1 and the column captions in the row above
// the first printed line; DataSheet holds its captions above the first data line.
struct ListSheetLayout {
    QString Definition;
    QList<double> Widths;       // of the printed columns, in characters
    QStringList Captions;       // printed captions
    QStringList DataCaptions;   // DataSheet captions
    double SideMargin = 0.6;    // inches
    int FirstPrintRow = 4;
    int FirstDataRow = 11;
};
std::unique_ptr<Workbook> MakeListTemplate(const ListSheetLayout& layout);

// A cell framed with thin lines on every side.
CellFormat FramedCell(CellFormat f = {});
// A right-aligned number cell of that format.
CellFormat NumberCell(CellFormat f, const char* numberFormat);
// The frame of a printed line (10 pt, fill, a top border of its kind); the caller sets each
// column's number format.
CellFormat ListLineCell(bool bold, const QColor& fill, BorderStyle top);

// The start of a template's layout pass: the DataSheet when `activated` is PrintSheet and
// DataSheet B1 holds 1 (the writer's signal), with the lines of an earlier pass cleared from
// firstPrintRow on; null otherwise, and nothing is laid out.
Worksheet* BeginListLayout(Workbook& book, Worksheet& activated, int firstPrintRow, int columns);

} // namespace ListReport

// Registers the list templates with the build's template writer (coregui/ReportTemplates.h).
void RegisterListReportTemplates();
