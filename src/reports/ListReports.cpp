/*
 * Gives the list reports a shared frame: a registry of their templates, a row reader with progress
 * and cancel, and a writer that turns a template file into a previewed workbook. AddTemplate puts
 * a template in the registry, and RunWriter finds it there again by file name, to recognise the
 * file, and by definition, to rebuild and lay it out. RunWriter lets the report fill DataSheet,
 * sets the flag in B1 and activates the sheets, so that the template's OnActivate can fill
 * PrintSheet. Cancel takes effect where CancelRequested is asked between steps.
 */
#include "reports/ListReports.h"

#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookHandles.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "reports/DriverTripList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>


namespace ListReport {

namespace {

// The build writes ".xlsx"; the lists still name their ".xls" (the lookup reads either).
void RegisterWithProgram(const ListTemplate& t)
{
    QString file = t.FileName;
    // "a.xls" becomes "a.xlsx"; a name that already ends in ".xlsx" does not match and is kept.
    if (file.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        file += QLatin1Char('x');
    RegisterReportTemplate(file, t.Build, t.Marks, t.Filled);
}

QList<ListTemplate>& TemplateList()
{
    // Built on first use, so AddTemplate finds the trip list in it whatever the order of calls;
    // the lambda runs once and registers that template.
    static QList<ListTemplate> list = [] {
        const ListTemplate tripList{QString::fromUtf8(mdlPrintJyomuList::kTemplateFile),
                                    QString::fromUtf8(mdlPrintJyomuList::kDefinition),
                                    mdlPrintJyomuList::DriverTripListTemplate, mdlPrintJyomuList::LayoutPrintSheet,
                                    ListMarks(mdlPrintJyomuList::kFirstPrintRow, mdlPrintJyomuList::kFirstDataRow),
                                    ListFilled(mdlPrintJyomuList::kFirstPrintRow)};
        RegisterWithProgram(tripList);
        return QList<ListTemplate>{tripList};
    }();
    return list;
}
} // namespace

const QList<ListTemplate>& Templates()
{
    return TemplateList();
}

void AddTemplate(const ListTemplate& t)
{
    RegisterWithProgram(t);
    QList<ListTemplate>& list = TemplateList();
    // A template with a known definition replaces the old entry in place, so registering it again
    // adds no second one.
    for (ListTemplate& known : list)
        if (known.Definition.compare(t.Definition, Qt::CaseInsensitive) == 0) {
            known = t;
            return;
        }
    list.append(t);
}

QList<TemplateMarks> ListMarks(int firstPrintRow, int firstDataRow)
{
    // The marked rows are the caption rows, just above the first lines: rows 3 and 10 when the
    // lines start at 4 and 11.
    return {{QStringLiteral("PrintSheet"), CellRect{firstPrintRow - 1, 1, firstPrintRow - 1, kMaxSheetColumns}},
            {QStringLiteral("DataSheet"), CellRect{firstDataRow - 1, 1, firstDataRow - 1, kMaxSheetColumns}}};
}

QList<SheetArea> ListFilled(int firstPrintRow)
{
    return {{QStringLiteral("PrintSheet"), CellRect{firstPrintRow, 1, kMaxSheetRows, kMaxSheetColumns}},
            {QStringLiteral("DataSheet"), CellRect{1, 1, kMaxSheetRows, kMaxSheetColumns}}};
}

// Returns a pointer into the registry, or null; it must not be kept across AddTemplate, which can
// move or replace the entries.
const ListTemplate* FindTemplate(const QString& definition)
{
    for (const ListTemplate& t : Templates())
        if (t.Definition.compare(definition, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString ToFullWidth(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The space has its own case because the fixed offset of the other ASCII characters does
        // not lead to U+3000. With it 'A' (0x41) becomes U+FF21; kanji stay as they are.
        if (u == u' ')
            out += QChar(0x3000);
        else if (u > 0x20 && u < 0x7F)
            out += QChar(char16_t(u + 0xFEE0));
        else
            out += c;
    }
    return out;
}

QString MonthHeading(const QDateTime& date)
{
    return ToFullWidth(QStringLiteral("%1年 %2月度").arg(date.date().year()).arg(date.date().month()));
}

void Step(clsAlarmLong* progStep)
{
    // The 1 is one step, not a position. Events run even without a progress object, so the window
    // keeps repainting and a cancel click gets through.
    if (progStep)
        progStep->setCurrentValue(1);
    QCoreApplication::processEvents();
}

bool CancelRequested(const clsAlarmLong* progStep)
{
    return progStep && progStep->CancelRequested();
}

std::function<bool()> CancelHook(const clsAlarmLong* progStep)
{
    // The pointer is captured as it is, so the hook must not be called after the progress object
    // is gone.
    return [progStep] { return CancelRequested(progStep); };
}

bool ReadRows(const ListQuery& query, const QString& noRowsText, clsAlarmLong* progMax, clsAlarmLong* progStep,
              const std::function<void(const DbReader&)>& fill)
{
    const auto fail = [](const QString& why) {
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(),
                          QStringLiteral("ReadGeneral でエラーが発生しました\n") + why);
        return false;
    };
    QCoreApplication::processEvents();
    if (query.isEmpty())
        return fail(QStringLiteral("検索条件を作成できませんでした。"));
    DbReader reader = TheDb().query(query.Sql, query.Params);
    if (!reader.ok())
        return fail(reader.error());
    QCoreApplication::processEvents();
    // As with a client-side cursor, the whole result is fetched before the rows are counted;
    // the progress then steps once per row read.
    int count = 0;
    while (reader.next()) {
        // The caller's rows grow before the outcome is known; on false the caller has to discard
        // them.
        fill(reader);
        ++count;
    }
    // next() ends the loop both at the last row and on an error; ok() tells them apart, and the
    // outcome and text are taken before close().
    const bool ok = reader.ok();
    const QString why = reader.error();
    reader.close();
    if (!ok)
        return fail(why);
    if (count < 1) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("No Data"), noRowsText);
        return false;
    }
    // Reading uses half of the range, the rest is left for the writer: 40 rows give 80, of which
    // 40 are stepped through below.
    if (progMax)
        progMax->setCurrentValue(2 * count);
    for (int i = 0; i < count; ++i) {
        if (CancelRequested(progStep))
            return false;
        Step(progStep);
    }
    QCoreApplication::processEvents();
    return !CancelRequested(progStep);
}

std::shared_ptr<Workbook> AddFromTemplate(WorkbookApplication& app, const QString& path)
{
    return AddFromTemplate(app, path, nullptr);
}

std::unique_ptr<Workbook> ReadTemplate(const QString& path, const std::function<QString(const Workbook& file)>& recognise)
{
    const QString file = ResolveTemplatePath(path);
    if (file.isEmpty())
        throw WorkbookError(1004, QStringLiteral("'%1' が見つかりません。").arg(QDir::toNativeSeparators(path)));
    QString error;
    std::unique_ptr<Workbook> read = Workbook::open(file, &error);
    if (!read)
        throw WorkbookError(1004, error);
    const auto defining = [](const QString& definition) -> std::unique_ptr<Workbook> {
        // The lists' own registry is asked first, then the general one; an empty definition gives
        // null and the file is used as read.
        if (const ListTemplate* t = FindTemplate(definition))
            return t->Build();
        return definition.isEmpty() ? nullptr : BuildReportTemplate(definition);
    };
    // A report's own template is recognised by the report: a definition of another report is
    // refused, not taken for its own.
    if (recognise)
        read->setDefinition(recognise(*read));
    std::unique_ptr<Workbook> defined = defining(read->definition());
    if (!defined)
        return read;
    // What is returned is the workbook built in code; the one read from the file only serves the
    // sheet check and supplies values to it.
    MatchTemplateSheets(*read, *defined, file);
    TakeTemplateValues(*defined, *read);
    return defined;
}

std::shared_ptr<Workbook> AddFromTemplate(WorkbookApplication& app, const QString& path,
                                          const std::function<QString(const Workbook& file)>& recognise)
{
    return app.add(*ReadTemplate(path, recognise));
}

std::function<QString(const Workbook& file)> ListRecogniser(const QString& path)
{
    return [path](const Workbook& file) {
        // Base names are compared, so a list named "a.xls" also matches the file "a.xlsx".
        const QString base = QFileInfo(path).completeBaseName();
        const ListTemplate* list = nullptr;
        for (const ListTemplate& t : Templates())
            if (QFileInfo(t.FileName).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
                list = &t;
        if (!list)
            throw WorkbookError(1004, QStringLiteral("「%1」にテンプレートの定義がなく、どの帳票のテンプレートかわかりません。")
                                          .arg(QFileInfo(path).fileName()));
        RecogniseReportTemplate(file, path, list->FileName);
        return list->Definition;
    };
}

void ActivateSheet(Workbook& book, int index, bool events)
{
    book.setActiveSheet(index);
    if (!events)
        return;
    if (const ListTemplate* t = FindTemplate(book.definition()); t && t->OnActivate)
        t->OnActivate(book, book.sheet(index));
}

bool RunWriter(const QString& templateFile, const std::function<void(Worksheet& data, Worksheet& print)>& write,
               const std::function<bool()>& cancelled)
{
    ExcelHandles handles;
    // Closes the workbook application itself, so a caller only has to return; without a hook it
    // never stops.
    const auto stop = [&] {
        if (!cancelled || !cancelled())
            return false;
        CloseExcel(handles);
        return true;
    };
    try {
        WorkbookApplication& app = StartWorkbookApplication(handles);
        const QString path = QDir(ProgramFolder()).filePath(templateFile);
        const QString file = ResolveTemplatePath(path);
        // The recogniser gets the resolved file when there is one; otherwise the path, and
        // ReadTemplate then throws that it cannot be found.
        const std::shared_ptr<Workbook> book = AddFromTemplate(app, path, ListRecogniser(file.isEmpty() ? path : file));
        handles.Workbook = std::make_unique<WorkbookObject>(book);
        handles.Worksheet = std::make_unique<WorksheetObject>(book, QStringLiteral("DataSheet"));
        Worksheet& data = *WorksheetOf(handles);
        Worksheet& print = book->sheet(QStringLiteral("PrintSheet"));
        write(data, print);
        if (stop())
            return false;
        data.setValue(1, 2, 1);
        // The activation pass: the template lays out its printed sheet when activated while
        // DataSheet B1 holds 1.
        for (int k = book->count(); k >= 1; --k) {
            // k counts down, so sheet 1, the one previewed below, is activated last.
            ActivateSheet(*book, k, app.EnableEvents);
            QCoreApplication::processEvents();
            if (stop())
                return false;
        }
        // With the flag gone, a later activation no longer lays the sheet out again.
        data.setValue(1, 2, QString());
        app.Visible = true;
        QString error;
        if (!Presenter().present(*book, {book->sheet(1).name()}, &error))
            throw WorkbookError(1004, error);
        // The operator is done with the preview: nothing of the workbook is kept.
        handles.Worksheet.reset();
        handles.Workbook.reset();
        handles.Application.reset();
        return true;
    } catch (const std::exception& e) {
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(),
                          QStringLiteral("エクセルを開く際に、エラーが発生しました\n") + QString::fromStdString(e.what()));
        CloseExcel(handles);
        return false;
    }
}

std::unique_ptr<Workbook> MakeListTemplate(const ListSheetLayout& layout)
{
    // The column count comes from Widths alone; a caption missing for a column leaves an empty
    // cell text.
    const int n = int(layout.Widths.size());
    auto book = std::make_unique<Workbook>();
    book->setDefinition(layout.Definition);

    Worksheet& print = book->addSheet(QStringLiteral("PrintSheet"));
    for (int c = 1; c <= n; ++c)
        print.setColumnWidth(c, layout.Widths[c - 1]);
    CellFormat heading;
    heading.FontSize = 10.5;
    heading.VAlignment = VAlign::Center;
    print.setFormat(1, 1, heading);
    CellFormat title = heading;
    title.FontSize = 14;
    title.Bold = true;
    title.HAlignment = HAlign::Center;
    // A1 is left to the month heading, so the title is merged from B1 on.
    print.setFormat({1, 2, 1, n}, title);
    print.merge({1, 2, 1, n});
    print.setRowHeight(1, 24);
    CellFormat caption = FramedCell(heading);
    caption.FontSize = 10;
    caption.Bold = true;
    caption.HAlignment = HAlign::Center;
    caption.Fill = ExcelColorIndex(15);
    for (int c = 1; c <= n; ++c) {
        print.setFormat(layout.FirstPrintRow - 1, c, caption);
        print.setValue(layout.FirstPrintRow - 1, c, layout.Captions.value(c - 1));
    }
    PageSetup& page = print.pageSetup();
    page.MarginLeft = page.MarginRight = layout.SideMargin;
    page.MarginTop = page.MarginBottom = 0.6;
    page.CenterHorizontally = true;
    // Ends at the captions while there are no lines; a layout that adds lines has to extend it.
    page.PrintArea = {1, 1, layout.FirstPrintRow - 1, n};

    Worksheet& data = book->addSheet(QStringLiteral("DataSheet"));
    for (int c = 1; c <= int(layout.DataCaptions.size()); ++c)
        data.setValue(layout.FirstDataRow - 1, c, layout.DataCaptions[c - 1]);
    data.setColumnWidth(1, 14);
    book->setActiveSheet(1);
    return book;
}

CellFormat FramedCell(CellFormat f)
{
    f.Left = f.Top = f.Right = f.Bottom = BorderStyle::Thin;
    return f;
}

CellFormat NumberCell(CellFormat f, const char* numberFormat)
{
    f.NumberFormat = QString::fromLatin1(numberFormat);
    f.HAlignment = HAlign::Right;
    return f;
}

CellFormat ListLineCell(bool bold, const QColor& fill, BorderStyle top)
{
    CellFormat base = FramedCell();
    base.FontSize = 10;
    base.Bold = bold;
    base.Fill = fill;
    // Set after FramedCell, which would otherwise put the top border back to thin.
    base.Top = top;
    return base;
}

Worksheet* BeginListLayout(Workbook& book, Worksheet& activated, int firstPrintRow, int columns)
{
    Worksheet* data = book.find(QStringLiteral("DataSheet"));
    // The activation pass also visits DataSheet; only PrintSheet goes further.
    if (!data || activated.name().compare(QStringLiteral("PrintSheet"), Qt::CaseInsensitive) != 0)
        return nullptr;
    if (data->value(1, 2) != QVariant(1.0))
        return nullptr;
    // A second pass starts again from the template's empty lines.
    const CellRect used = activated.usedRange();
    // Only the given columns are cleared, so cells to their right keep their content. Used down to
    // row 20 with lines from row 4, rows 4 to 20 are emptied.
    if (used.isValid() && used.Bottom >= firstPrintRow) {
        const CellRect old{firstPrintRow, 1, used.Bottom, columns};
        activated.clearContents(old);
        activated.setFormat(old, CellFormat{});
    }
    return data;
}

} // namespace ListReport

void RegisterListReportTemplates()
{
    // Templates put in through AddTemplate are registered a second time here, so registering has
    // to stand repetition.
    for (const ListTemplate& t : ListReport::Templates())
        ListReport::RegisterWithProgram(t);
}
