/*
 * Runs one daily report from the choice of template to preview or printout. PrintDailyReport opens
 * a workbook from the template, reads the markers and report kind from its second sheet, loads the
 * trip data, fills the data sheets and graphs, and then presents or prints the first sheet. The
 * marker and kind functions pass their findings on through the shared report run state, so they
 * must run before the loading and writing steps. InstallDailyReportRun registers this run as the
 * program's daily-report runner and returns a function that starts it with progress shown in a
 * window's status bar.
 */
#include "reports/daily/DailyReportRun.h"

#include "core/CompanionPrograms.h"
#include "core/DailyReportHook.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WorkbookHandles.h"
#include "coregui/WorkbookPresenter.h"
#include "platformgui/SheetPainter.h"
#include "reports/ListReports.h"
#include "reports/daily/ReportGraphFrame.h"
#include "reports/daily/ReportGraphOutput.h"
#include "reports/daily/ReportIdealSpeed.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/ReportRunState.h"
#include "reports/daily/ReportSheet2.h"
#include "reports/daily/ReportSheet3.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QStatusBar>
#include <QWidget>

namespace DailyReport {

namespace {

const QString kReptNameApp = QStringLiteral("rgReptName");
const QString kUserSection = QStringLiteral("UserSection");

QString ProgramFile(const char16_t* name)
{
    return QDir(ProgramFolder()).filePath(QString::fromUtf16(name));
}

// The default path is handed to the settings lookup together with the key, so callers need no
// separate fallback.
QString TemplateSetting(const QString& key, const QString& defaultPath)
{
    return GetIniSetting(kReptNameApp, kUserSection, key, defaultPath);
}

// "～" & limit & "Km/h" and limit & "Km/h～".
QString UpTo(int limit) { return QStringLiteral("～%1Km/h").arg(limit); }
QString From(int limit) { return QStringLiteral("%1Km/h～").arg(limit); }

// What the preview's save proposes: the report's title and the earliest day of its trips
// (rows from 1; row 0 is the totals row), not the template's name and today.
QString ReportSaveName(const std::vector<ReportTrip>& trips)
{
    // Invalid dates are skipped, and today is used only if no trip has a valid one. Trips of 5 and
    // 3 March 2024 give a name ending in 20240303.
    QDate first;
    for (std::size_t i = 1; i < trips.size(); ++i) {
        const QDate day = trips[i].Date.date();
        if (day.isValid() && (!first.isValid() || day < first))
            first = day;
    }
    if (!first.isValid())
        first = QDate::currentDate();
    return QStringLiteral("運転日報_") + first.toString(QStringLiteral("yyyyMMdd"));
}

QString TextOf(const QVariant& v)
{
    return v.isValid() ? v.toString() : QString();
}

void Say(const ReportStatusSink& status, const char16_t* text)
{
    // The sink may be empty, and calling an empty function object would throw.
    if (status)
        status(QString::fromUtf16(text));
}

// Sends the sheet once to the program's printer (the system's default until the operator picks
// another; a PDF file when a test directs it there).
bool PrintSheetOnce(const Worksheet& sheet, QString* error)
{
    // The page layout must be set before the print job starts, as it applies to the first page as
    // well.
    QPrinter& printer = CurrentPrinter();
    const SheetPainter painter(sheet);
    printer.setPageLayout(painter.pageLayout());
    const bool ok = PrintWholeJob(printer, [&](QPainter& p) {
        for (int page = 0; page < painter.pageCount(); ++page) {
            // A job starts on its first page already, so a page is added only from the second on;
            // otherwise the output would begin with a blank sheet.
            if (page > 0)
                printer.newPage();
            // Points on any device: its resolution over the 72 points of an inch.
            p.save();
            // The reset drops any transform the painter brought along, so the scale is exactly the
            // device's. At 600 dpi one point becomes about 8.33 device units.
            p.resetTransform();
            p.scale(printer.logicalDpiX() / 72.0, printer.logicalDpiY() / 72.0);
            painter.paintPage(p, page);
            p.restore();
        }
    });
    if (!ok && error)
        *error = QStringLiteral("プリンターに出力できません。");
    return ok;
}

} // namespace

// Mode 1 looks up the usual key with the bike template as default; mode 2 uses a key of its own
// for bikes, but only with bike bands switched on. Any other mode keeps the GPS default. The bike
// marker set here is provisional: CheckBikeMarker decides it again from the opened workbook.
QString ChooseDailyReportTemplate()
{
    const GlobalConfig& config = TheConfig();
    const QString gps = ProgramFile(u"日報_GPS.xls");
    const QString bike = ProgramFile(u"日報_GPS_BusinessBike.xls");
    QString path = TemplateSetting(QStringLiteral("MirelkaReptName"), gps);
    ReportRunState& run = TheReportRun();
    run.BikeSheetMarker = config.BikeBands;
    if (config.BBMode == 1)
        path = TemplateSetting(QStringLiteral("MirelkaReptName"), bike);
    if (config.BBMode == 2) {
        path = run.BikeSheetMarker ? TemplateSetting(QStringLiteral("MirelkaReptNameBB"), bike)
                                   : TemplateSetting(QStringLiteral("MirelkaReptName"), gps);
    }
    return path;
}

// An empty path or one that does not lead to an existing file is refused with a message, and the
// coach flag then keeps its earlier value. On success the flag is set from the path as given, not
// from the resolved one, and later decides which graphs are drawn.
bool AcceptDailyReportTemplate(const QString& templatePath)
{
    const QString file = templatePath.isEmpty() ? QString() : ResolveTemplatePath(templatePath);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        Dialogs().message(DialogIcon::Warning, QString::fromUtf8(kTemplateCheckTitle),
                          QStringLiteral("日報テンプレートが選択されていません。\n「日報設定」でテンプレートを選択してください。"));
        return false;
    }
    TheReportRun().DrivingCoachTemplate = IsDrivingCoachTemplatePath(templatePath);
    return true;
}

// The kind comes from the text in A1 of the second sheet. Kind 2 is handled as kind 0 plus a
// supply-fuel flag, which is set only if that feature is on. The flag is cleared first so that an
// earlier run cannot leave it set.
qint32 ApplyReportKind(const Worksheet& sheet2)
{
    qint32 kind = ReportKindFromText(TextOf(sheet2.value(1, 1)));
    ReportRunState& run = TheReportRun();
    run.SupplyFuelReport = false;
    if (kind == 2) {
        kind = 0;
        run.SupplyFuelReport = TheConfig().FeatureFlags.HasSupplyFuel;
    }
    return kind;
}

void CheckBikeMarker(Workbook& book)
{
    ReportRunState& run = TheReportRun();
    // Cleared before the early returns, so the provisional value from the template choice survives
    // only if the sheet confirms it.
    run.BikeSheetMarker = false;
    const GlobalConfig& config = TheConfig();
    if (!config.BikeBands)
        return;
    Worksheet& data = book.sheet(2);
    if (TextOf(data.value(1, 2)) != QLatin1String("P"))
        return;
    // The "P" is only a signal to this run and is removed before data is written to the sheet.
    data.setValue(1, 2, QString());
    run.BikeSheetMarker = true;
    const auto& l = config.SpeedBandLimits;
    Worksheet& page = book.sheet(1);
    // Four limits make five bands. With limits 10, 20, 30 and 40 the labels read ～10Km/h, ～20Km/h,
    // ～30Km/h, ～40Km/h and 40Km/h～.
    page.setValue(QStringLiteral("B15"), UpTo(l[0]));
    page.setValue(QStringLiteral("B16"), UpTo(l[1]));
    page.setValue(QStringLiteral("B17"), UpTo(l[2]));
    page.setValue(QStringLiteral("B18"), UpTo(l[3]));
    page.setValue(QStringLiteral("B19"), From(l[3]));
    // The O column starts at the second limit.
    page.setValue(QStringLiteral("O9"), UpTo(l[1]));
    // These rows hold four labels instead of five, so the first limit does not appear and O12
    // closes with the open-ended band.
    page.setValue(QStringLiteral("O10"), UpTo(l[2]));
    page.setValue(QStringLiteral("O11"), UpTo(l[3]));
    page.setValue(QStringLiteral("O12"), From(l[3]));
    page.setValue(QStringLiteral("M16"), UpTo(l[0]));
    page.setValue(QStringLiteral("M17"), UpTo(l[1]));
    page.setValue(QStringLiteral("M18"), UpTo(l[2]));
    page.setValue(QStringLiteral("M19"), UpTo(l[3]));
    page.setValue(QStringLiteral("M20"), From(l[3]));
}

// Works like the bike marker, with a "T" in C1 of the second sheet. The run flag needs both the
// setting and the marker, and is false in all other cases.
void CheckStopMarker(Workbook& book)
{
    ReportRunState& run = TheReportRun();
    run.StopSheetMarker = false;
    if (!TheConfig().UseTemporarilyStop)
        return;
    Worksheet& data = book.sheet(2);
    if (TextOf(data.value(1, 3)) != QLatin1String("T"))
        return;
    data.setValue(1, 3, QString());
    run.StopSheetMarker = true;
}

void PrintDailyReport(QImage& surface, const ReportStatusSink& status, const QString& tripList)
{
    // The workbook layer is always there: no check for a spreadsheet program.
    const bool preview =
        Val(GetIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("ExcelPreview"),
                          QStringLiteral("1"))) != 0;
    // The template is settled before anything is opened, so a refusal can return without cleaning
    // up.
    const QString templatePath = ChooseDailyReportTemplate();
    if (!AcceptDailyReportTemplate(templatePath))
        return;

    // The graph bitmaps are written while the sheet is laid out and printed.
    const GraphWriteScope graphWrites;
    ExcelHandles handles;
    std::vector<ReportTrip> trips;
    std::vector<ReportSampleSet> sets;
    std::vector<ReportEvent> events;
    PlaceList places;
    QStringList comments;
    // Every way out after this point calls this: a refused load, the normal end and an exception.
    // The graph files go last, once the preview or printout that uses them has ended.
    const auto cleanUp = [&] {
        trips.clear();
        sets.clear();
        events.clear();
        places = PlaceList();
        comments.clear();
        CloseExcel(handles);
        DeleteReportGraphs();
    };
    try {
        WorkbookApplication& app = StartWorkbookApplication(handles);
        app.setDisplayAlerts(true);
        const std::shared_ptr<Workbook> book = ListReport::AddFromTemplate(app, templatePath, DailyReportRecogniser(templatePath));
        handles.Workbook = std::make_unique<WorkbookObject>(book);
        handles.Worksheet = std::make_unique<WorksheetObject>(book, 2);
        Worksheet& sheet2 = *WorksheetOf(handles);
        Worksheet& sheet3 = book->sheet(3);

        // Both checks blank their marker cells and set the flags of this run, so they come before
        // the data is loaded and the sheets are written.
        CheckBikeMarker(*book);
        CheckStopMarker(*book);
        const qint32 kind = ApplyReportKind(sheet2);

        // The load returns false when no report is to be made; the run then ends here without a
        // message of its own.
        if (!LoadReportData(TheDb(), status, tripList, trips, sets, events, places, comments, kind)) {
            cleanUp();
            return;
        }
        // The name depends on the trip dates, so it can be set only after loading.
        book->setSaveName(ReportSaveName(trips));
        Say(status, u"運転日報出力中.");
        Say(status, u"運転日報出力中..");
        WriteReportSheet3(sheet3, trips, comments, kind, 0);
        Say(status, u"運転日報出力中...");
        WriteReportSheet2(sheet2, trips, comments, 0);
        // Both data sheets have taken the comments by now. Each list is emptied after its last
        // use, while the trips stay until their count is written.
        comments.clear();
        Say(status, u"運転日報出力中....");
        WriteReportEvents(sheet2, places, trips, events, 0, 0);
        places = PlaceList();
        events.clear();
        Say(status, u"運転日報出力中.....");
        // The coach graphs also need the trips, which is one reason the trip list is still filled
        // here.
        if (TheReportRun().DrivingCoachTemplate)
            OutputCoachGraphs(sheet3, surface, trips, sets, kind, 0);
        else
            OutputSpeedGraphs(sheet3, surface, sets, kind, 0);
        sets.clear();
        // Row 0 is the totals row, never a report row.
        sheet3.setValue(1, 1, QString::number(qMax<qsizetype>(0, qsizetype(trips.size()) - 1)));
        trips.clear();

        app.EnableEvents = true;
        // The first sheet is activated last, so it is the active one when the workbook is shown or
        // printed.
        ListReport::ActivateSheet(*book, 2, app.EnableEvents);
        ListReport::ActivateSheet(*book, 1, app.EnableEvents);
        app.setDisplayAlerts(false);
        const Worksheet& page = book->sheet(1);
        if (preview) {
            app.Visible = true;
            QString error;
            // A failed preview or printout becomes an exception, so that one handler reports the
            // error and cleans up.
            if (!Presenter().present(*book, {page.name()}, &error))
                throw WorkbookError(1004, error);
            // The operator is done with the preview: let go without quitting.
            handles.Worksheet.reset();
            // Releasing the handles here also leaves nothing for the later clean-up to close in
            // the previewed workbook.
            handles.Workbook.reset();
            handles.Application.reset();
        } else {
            QString error;
            if (!PrintSheetOnce(page, &error))
                throw WorkbookError(1004, error);
            app.setDisplayAlerts(false);
            // Nobody is looking at the workbook in the print case, so the application is ended at
            // once.
            app.quit();
        }
        cleanUp();
    } catch (const std::exception& e) {
        // The message comes before the clean-up, so the workbook and graph files still exist while
        // the operator reads it.
        Dialogs().message(DialogIcon::Critical, QString::fromUtf8(kPrintErrorTitle),
                          QStringLiteral("Excel出力時にエラーが発生しました。\n") + QString::fromStdString(e.what()));
        cleanUp();
    }
}

std::function<void(QWidget* owner, const QString& tripIds)> InstallDailyReportRun()
{
    // Each run gets its own empty drawing surface, so nothing drawn in one run carries over to the
    // next.
    SetDailyReportRunner([](const DailyReportStatus& status, const QString& tripIds) {
        QImage surface;
        PrintDailyReport(surface, status, tripIds);
    });
    return [](QWidget* owner, const QString& tripIds) {
        // A missing owner or a window without a status bar gives a null pointer, and the run then
        // goes on without progress texts.
        QPointer<QStatusBar> bar = owner ? owner->findChild<QStatusBar*>() : nullptr;
        RunDailyReport(
            [bar](const QString& text) {
                // The guarded pointer turns null if the window is destroyed during the run, for
                // example while a preview is open, so it is tested at each text.
                if (bar) {
                    bar->showMessage(text);
                    // Paints at once, since the run may not return to the event loop before the
                    // next text replaces this one.
                    bar->repaint();
                }
            },
            tripIds);
        // The progress texts are the run's: once it is done or refused the bar shows none of
        // them ("運転日報出力中....." would read as a report still being made).
        if (bar)
            bar->clearMessage();
    };
}

} // namespace DailyReport
