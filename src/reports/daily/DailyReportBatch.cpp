/*
 * Writes the daily reports of a selection of trips into copies of a template workbook. The output
 * runs in two units: the sheet unit fills one shared workbook, the book unit makes one file per
 * entry of the driver list. Template, driver list and trip data are loaded once, then a common
 * loop fills Sheet3, Sheet2, the events and the graphs, activates the sheets for their layout and
 * saves. The ideal-speed mode in the shared run state changes the template, the driver list and
 * the file names. Driver entries count from 1, and trips[0] takes a driver's totals.
 */
#include "reports/daily/DailyReportBatch.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WorkbookHandles.h"
#include "core/clsAlarmLong.h"
#include "platform/Cp932.h"
#include "reports/ListReports.h"
#include "reports/daily/DailyReportRun.h"
#include "reports/daily/ReportDriverTotals.h"
#include "reports/daily/ReportGrading.h"
#include "reports/daily/ReportGraphFrame.h"
#include "reports/daily/ReportGraphOutput.h"
#include "reports/daily/DailyReportTemplates.h"
#include "reports/daily/ReportRunState.h"
#include "reports/daily/ReportSheet2.h"
#include "reports/daily/ReportSheet3.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace DailyReport {

namespace {

const QString kCopyErrorTitle = QStringLiteral("日報コピーエラー");

// The status sink is optional, so progress texts pass through here and are dropped when no sink
// was given.
void Say(const ReportStatusSink& status, const QString& text)
{
    if (status)
        status(text);
}

QString BaseName(bool ideal)
{
    return ideal ? QStringLiteral("運行日報") : QStringLiteral("運転レポート");
}

// The prefix "A" with extension "xlsx" gives "A_運転レポート.xlsx" in the ordinary mode; an empty prefix
// leaves out the underscore as well, which is how the sheet unit names its one file.
QString OutputFileName(const QString& prefix, bool ideal, const QString& extension)
{
    return (prefix.isEmpty() ? QString() : prefix + QLatin1Char('_')) + BaseName(ideal) + QLatin1Char('.') + extension;
}

// The drivers the run could not write a file for are named once, at the end.
void ReportMissingCopies(const QStringList& names)
{
    if (names.isEmpty())
        return;
    Dialogs().message(DialogIcon::Warning, kCopyErrorTitle,
                      QStringLiteral("次の乗務員の日報ファイルを作成できませんでした。\n") + names.join(QLatin1Char('\n')));
}

// The ideal-speed variant's list of drivers whose graphs showed no divergence (CP932, CR LF).
void AppendUnprinted(IdealSpeedReportSettings& ideal, const QString& driverName)
{
    // Without a log file name, or when the file can't be opened, the driver is neither logged nor
    // counted.
    QFile log(ideal.LogFile);
    if (ideal.LogFile.isEmpty() || !log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString text;
    // The heading goes in while the count is still 0, so it stands above the first name of a run
    // and is not repeated for later ones.
    if (ideal.UnprintedCount == 0)
        text += QStringLiteral("乖離ワースト５未出力リスト\r\n\r\n"
                               "今回の出力で、グラフが出力されなかった乗務員は、以下の通りです。\r\n") +
                QString(40, QLatin1Char('=')) + QStringLiteral("\r\n");
    ++ideal.UnprintedCount;
    text += driverName + QStringLiteral("\r\n");
    log.write(ToCp932(text));
}

// The file of the ideal-speed entry: name_reg_date, or with "_01".."_99" when the operator
// keeps the existing one.
QString IdealPrefix(const QString& folder, const QString& name, const QString& extension)
{
    // The check uses the full output name, extension included, because the copy takes over the
    // template's extension. The result is a prefix again, ready for OutputFileName.
    const QString existing = OutputFileName(name, true, extension);
    if (!QFileInfo::exists(QDir(folder).filePath(existing)))
        return name;
    const bool overwrite = Dialogs().askYesNo(
        QCoreApplication::applicationName(),
        QStringLiteral("出力フォルダーに、「%1」が存在します。\n上書きしますか？").arg(existing));
    if (overwrite)
        return name;
    QString candidate;
    // Takes the first free number, padded to two digits: if "_01" exists and "_02" does not, the
    // loop stops with "_02".
    for (int k = 1; k <= 99; ++k) {
        candidate = name + QStringLiteral("_%1").arg(k, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(QDir(folder).filePath(OutputFileName(candidate, true, extension))))
            break;
    }
    return candidate;
}

} // namespace

// Holds the registration number of the entry being written. It is returned by reference so that
// the batch loop can set it; the loop does so in ideal-speed mode before it builds the file name.
QString& ReportRegNumber()
{
    static QString number;
    return number;
}

// Replaces characters that Windows refuses in file names, and control characters, by an
// underscore: "A/B" becomes "A_B". Different names can therefore end up equal, which the batch
// loop allows for by comparing the names after this step.
QString FileNameSafe(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return out;
}

// Fills the list from index 1 and returns the number of entries, leaving a blank entry at index 0.
// An unreadable id list or a failed query gives 0, the same as a selection without drivers.
qint32 LoadDriverList(DbConnection& db, const QString& tripList, std::vector<TripDriver>& drivers)
{
    drivers.assign(1, TripDriver{});
    const std::optional<QList<qint32>> ids = ParseReportIdList(tripList);
    if (!ids)
        return 0;
    // In ideal-speed mode the truck is part of the DISTINCT row, so a driver who used two trucks
    // gets two entries and thus two reports.
    const bool ideal = TheReportRun().IdealSpeedReport.IdealSpeedReportMode;
    QString sql = ideal ? QStringLiteral("SELECT DISTINCT DOF.DriverID,D.Name,G.TruckID,T.RegNumber FROM General AS G WITH (READPAST)")
                        : QStringLiteral("SELECT DISTINCT DOF.DriverID,D.Name FROM General AS G WITH (READPAST)");
    // Driver links marked deleted give no report rows, so they give no output either.
    sql += QStringLiteral(" INNER JOIN DriversOfOp AS DOF WITH (READPAST) ON DOF.GeneralID=G.ID AND DOF.REC_DelFlag=0"
                          " LEFT JOIN Drivers AS D WITH (READPAST) ON D.ID=DOF.DriverID");
    if (ideal)
        sql += QStringLiteral(" LEFT JOIN Trucks AS T WITH (READPAST) ON T.ID=G.TruckID");
    sql += QStringLiteral(" WHERE G.ID IN(") + ReportIdListText(*ids) + QLatin1Char(')');
    sql += ideal ? QStringLiteral(" ORDER BY DOF.DriverID,G.TruckID") : QStringLiteral(" ORDER BY DOF.DriverID");
    DbReader r = db.query(sql);
    if (!r.ok())
        return 0;
    while (r.next()) {
        TripDriver d;
        d.DriverID = static_cast<qint32>(RoundHalfEven(NzNumber(r.value(QStringLiteral("DriverID")))));
        d.DriverName = NzText(r.value(QStringLiteral("Name")));
        // Name, truck id and registration number travel in the one name field, separated by tabs;
        // the book unit of OutputDailyReports splits them again in this order.
        if (ideal)
            d.DriverName += QLatin1Char('\t') + NzText(r.value(QStringLiteral("TruckID"))) + QLatin1Char('\t') +
                            NzText(r.value(QStringLiteral("RegNumber")));
        drivers.push_back(d);
    }
    return static_cast<qint32>(drivers.size()) - 1;
}

// Puts a fresh, writable copy of the template in the output folder, replacing a file of the same
// name. It returns false when the old file can't be removed or the copy fails, and sets outputPath
// on success alone.
bool MakeOutputCopy(const QString& outputFolder, const QString& templatePath, QString& outputPath,
                    const QString& prefix)
{
    const bool ideal = TheReportRun().IdealSpeedReport.IdealSpeedReportMode;
    const QString path =
        QDir(outputFolder).filePath(OutputFileName(prefix, ideal, QFileInfo(templatePath).suffix()));
    if (QFileInfo::exists(path)) {
        QFile old(path);
        // A read-only file can't be deleted on Windows, so the write permission is added first.
        // The removal itself is needed because QFile::copy does not overwrite.
        old.setPermissions(old.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        if (!old.remove())
            return false;
    }
    if (!QFile::copy(templatePath, path))
        return false;
    // The copy takes the template's read-only mark along; the run writes it.
    QFile copy(path);
    copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    outputPath = path;
    return true;
}

// Runs the whole batch. A unit equal to kSheetUnit selects the single shared workbook, any other
// value one workbook per driver entry. The data is loaded once for the whole selection, and the
// writers pick out their part by the driver id.
void OutputDailyReports(QImage& picture, const ReportStatusSink& status, const QString& tripList,
                        clsAlarmLong* progMax, clsAlarmLong* progStep, const QString& outputFolder, qint32 unit)
{
    ReportRunState& run = TheReportRun();
    IdealSpeedReportSettings& ideal = run.IdealSpeedReport;
    const bool idealMode = ideal.IdealSpeedReportMode;
    const bool sheetUnit = unit == kSheetUnit;
    const auto step = [progStep] { ListReport::Step(progStep); };

    // The workbook layer is always there: no check for a spreadsheet program.
    QString templatePath = ChooseDailyReportTemplate();
    // The ideal-speed report has a fixed template in the program folder, which takes the place of
    // the chosen one.
    if (idealMode)
        templatePath = QDir(ProgramFolder()).filePath(QString::fromUtf8(kIdealReportFile));
    if (!AcceptDailyReportTemplate(templatePath))
        return;
    // The file itself (a ".xls" name reads the ".xlsx" the build writes); its extension names the copies.
    const QString templateFile = ResolveTemplatePath(templatePath);
    const QString extension = QFileInfo(templateFile).suffix();
    const DailyReportUse use = idealMode ? DailyReportUse::IdealSpeed : DailyReportUse::Daily;

    QString sheetCopy;
    // The shared copy is made before the database is read, so a failure here can return without
    // any clean-up.
    if (sheetUnit && !MakeOutputCopy(outputFolder, templateFile, sheetCopy, QString())) {
        Dialogs().message(DialogIcon::Critical, kCopyErrorTitle, QStringLiteral("日報テンプレートを作成できません。"));
        return;
    }

    std::vector<TripDriver> drivers;
    qint32 n = LoadDriverList(TheDb(), tripList, drivers);
    // The maximum must match the steps taken below. The sheet unit takes one after loading, one
    // per driver sheet and five in the writing loop: 3 drivers give 1 + 3 + 5 = 9. The book unit
    // takes one after loading and one per entry, skipped entries included.
    if (progMax)
        progMax->setCurrentValue(sheetUnit ? n + 6 : n + 1);

    // The graph bitmaps of a driver are written while the driver's workbook is laid out and saved.
    const GraphWriteScope graphWrites;
    ExcelHandles handles;
    std::vector<ReportTrip> trips;
    std::vector<ReportSampleSet> sets;
    std::vector<ReportEvent> events;
    PlaceList places;
    QStringList comments;
    QStringList notWritten;
    // Common ending for a failed load, a normal finish and an exception. It captures by reference,
    // so it closes the handles as they stand at that moment.
    const auto cleanUp = [&] {
        trips.clear();
        sets.clear();
        events.clear();
        places = PlaceList();
        comments.clear();
        CloseExcel(handles);
        Say(status, QString());
        DeleteReportGraphs();
    };

    try {
        WorkbookApplication& app = StartWorkbookApplication(handles);
        qint32 kind = 0;
        {
            // The template's kind, read from the template itself and closed again. A workbook
            // that is no daily report is told as such, naming the file, before its sheets are
            // looked for.
            const std::unique_ptr<Workbook> tmpl = ListReport::ReadTemplate(templateFile, DailyReportRecogniser(templateFile, use));
            // The kind decides how the data is loaded and how Sheet3 and the graphs are written,
            // so it has to be known before LoadReportData.
            kind = ApplyReportKind(tmpl->sheet(QStringLiteral("Sheet2")));
        }

        if (!LoadReportData(TheDb(), status, tripList, trips, sets, events, places, comments, kind)) {
            cleanUp();
            return;
        }
        step();

        std::shared_ptr<Workbook> sheetBook;
        if (sheetUnit) {
            sheetBook = ListReport::AddFromTemplate(app, sheetCopy, DailyReportRecogniser(templateFile, use));
            handles.Workbook = std::make_unique<WorkbookObject>(sheetBook);
            handles.Worksheet = std::make_unique<WorksheetObject>(sheetBook, QStringLiteral("Sheet2"));
            CheckBikeMarker(*sheetBook);
            CheckStopMarker(*sheetBook);
            if (n > 1) {
                // The first sheet serves the first driver, and each further driver gets a copy of
                // it. Renaming by i relies on the copy landing at position i, just ahead of
                // Sheet2, whose position is looked up again each time because the copies push it
                // back.
                for (qint32 i = 1; i <= n; ++i) {
                    Say(status, QStringLiteral("ワークシート作成中[%1 / %2]").arg(i).arg(n));
                    if (i > 1)
                        sheetBook->copySheet(1, sheetBook->indexOf(sheetBook->sheet(QStringLiteral("Sheet2"))));
                    try {
                        sheetBook->renameSheet(i, drivers[static_cast<size_t>(i)].DriverName);
                    } catch (const WorkbookError& e) {
                        // A name the workbook refuses leaves the copy's own name.
                        if (e.Number != 1004)
                            throw;
                    }
                    step();
                }
            } else {
                step();
            }
            // The driver names are now on the sheets, so the list shrinks to one default entry and
            // the loop below runs once for the whole workbook. The writers then get that entry's
            // default id instead of a listed driver's.
            drivers.assign(2, TripDriver{});
            n = 1;
            Say(status, idealMode ? QStringLiteral("運転日報出力中.") : QStringLiteral("運転レポート出力中."));
        }

        // Two drivers of one name get files of their own.
        QHash<QString, qint32> firstOfName;
        for (qint32 i = 1; i <= n; ++i) {
            TripDriver& row = drivers[static_cast<size_t>(i)];
            // The sheet unit reports each writer's step; the book unit one step per workbook.
            const auto sheetStep = [&](const char16_t* text) {
                // The book unit ignores these calls; stepping here as well would overrun its
                // maximum.
                if (!sheetUnit)
                    return;
                step();
                if (text)
                    Say(status, QString::fromUtf16(text));
            };
            WorkbookApplication rowApp;   // holds the book-unit workbook until it is closed
            std::shared_ptr<Workbook> book;
            QString path;
            if (!sheetUnit) {
                Say(status, (idealMode ? QStringLiteral("運転日報出力中[") : QStringLiteral("運転レポート出力中[")) +
                                QStringLiteral("%1 / %2]").arg(i).arg(n));
                QString namePart;
                if (idealMode) {
                    // Undoes the packing of LoadDriverList: a name, "12" and a registration
                    // number, parted by tabs, leave the bare name in the row and 12 as the truck
                    // id.
                    const QStringList parts = row.DriverName.split(QLatin1Char('\t'));
                    row.DriverName = parts.value(0);
                    run.ReportTruckID = static_cast<qint32>(RoundHalfEven(Val(parts.value(1))));
                    ReportRegNumber() = parts.value(2);
                }
                namePart = FileNameSafe(row.DriverName);
                // The first driver id to use a name keeps it plain, also for its further trucks.
                // If drivers 7 and 12 share a name, the second one's files get "_12" added.
                const auto seen = firstOfName.constFind(namePart);
                if (seen == firstOfName.constEnd())
                    firstOfName.insert(namePart, row.DriverID);
                else if (*seen != row.DriverID)
                    namePart += QStringLiteral("_%1").arg(row.DriverID);
                QString prefix = namePart;
                if (idealMode)
                    prefix = IdealPrefix(outputFolder,
                                         namePart + QLatin1Char('_') + FileNameSafe(ReportRegNumber()) + QLatin1Char('_') +
                                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                                         extension);
                bool copied = MakeOutputCopy(outputFolder, templateFile, path, prefix);
                // Ideal-speed mode lets the operator close the file and try again; cancelling
                // leaves copied false and moves on to the next entry.
                while (!copied && idealMode) {
                    const QString file = OutputFileName(prefix, true, extension);
                    if (!Dialogs().askRetryCancel(
                            DialogIcon::Critical, QCoreApplication::applicationName(),
                            QStringLiteral("ファイル「%1」が\n開かれていますので、出力できません。\n\n再出力する場合は[再試行]、\n"
                                           "出力せず、次の出力を行う場合は[キャンセル]\nをクリックしてください。\n")
                                .arg(file)))
                        break;
                    copied = MakeOutputCopy(outputFolder, templateFile, path, prefix);
                }
                if (!copied) {
                    // In ideal-speed mode the operator has already answered for this file, so the
                    // name is collected for the closing message in the ordinary mode alone.
                    if (!idealMode)
                        notWritten << row.DriverName;
                    step();
                    continue;
                }
                book = ListReport::AddFromTemplate(rowApp, path, DailyReportRecogniser(templateFile, use));
                handles.Workbook = std::make_unique<WorkbookObject>(book);
                handles.Worksheet = std::make_unique<WorksheetObject>(book, QStringLiteral("Sheet2"));
                CheckBikeMarker(*book);
                CheckStopMarker(*book);
            } else {
                book = sheetBook;
                path = sheetCopy;
                Say(status, QStringLiteral("運転日報出力中.."));
            }
            const qint32 d = row.DriverID;
            Worksheet& sheet2 = book->sheet(QStringLiteral("Sheet2"));
            Worksheet& sheet3 = book->sheet(QStringLiteral("Sheet3"));

            // Works out the driver's totals in trips[0] and grades them before the sheets are
            // written, because the sheet writers read the same trips.
            if (ideal.WorstTotalFlg) {
                BuildDriverTotal(trips, d);
                FinishDriverTotal(trips, d);
                // Graded on the distance per trip; the block shows the summed distance.
                const float kept = trips[0].Distance;
                // A total of 300 over 4 trips is graded as 75. The test avoids dividing by zero
                // for a driver without trips.
                if (DriverTripCount() != 0)
                    trips[0].Distance = kept / static_cast<float>(DriverTripCount());
                // CalcGrade is given a list of its own with the totals at index 1, so the driver's
                // single trips stay untouched. The graded record is copied back and the summed
                // distance restored.
                std::vector<ReportTrip> one(2);
                one[1] = trips[0];
                CalcGrade(one, 0);
                trips[0] = one[1];
                trips[0].Distance = kept;
            }
            // Sheet3 comes first because its block count is needed for placing the events and for
            // cell A1 of Sheet3.
            const qint32 blocks = WriteReportSheet3(sheet3, trips, comments, kind, d);
            sheetStep(u"運転日報出力中...");
            WriteReportSheet2(sheet2, trips, comments, d);
            sheetStep(u"運転日報出力中....");
            WriteReportEvents(sheet2, places, trips, events, d, blocks);
            sheetStep(u"運転日報出力中.....");
            // Cleared before each drawing, so that the check after saving speaks for this driver
            // and not for an earlier one.
            if (ideal.GraphChoice == 2)
                ideal.GraphPrinted = false;
            if (run.DrivingCoachTemplate)
                OutputCoachGraphs(sheet3, picture, trips, sets, kind, d);
            else
                OutputSpeedGraphs(sheet3, picture, sets, kind, d);
            sheetStep(nullptr);
            // The totals block counts as one more: 3 blocks with totals give "4". The cell must be
            // filled before the sheets are activated, since activation runs the template's layout.
            sheet3.setValue(1, 1, QString::number((ideal.WorstTotalFlg ? 1 : 0) + blocks));

            app.EnableEvents = true;
            // With events on, activating a sheet runs its macro. Sheet2 goes first and the first
            // sheet last, which leaves the first sheet active in the saved file.
            ListReport::ActivateSheet(*book, book->indexOf(sheet2), app.EnableEvents);
            ListReport::ActivateSheet(*book, 1, app.EnableEvents);
            sheetStep(nullptr);
            app.setDisplayAlerts(false);
            QString error;
            // A failed save is raised as an error and ends the batch, so the remaining drivers are
            // not written.
            if (!book->save(path, &error))
                throw WorkbookError(1004, error);
            // The handles share ownership of the workbook, so they are released together with the
            // local pointer, before the pictures are dropped and the file is possibly deleted.
            handles.Worksheet.reset();
            handles.Workbook.reset();
            book.reset();
            // A book-unit workbook is done with its pictures: the next driver's draw on the
            // same memory. The sheet unit lays every driver's sheet out again, so it keeps them.
            if (!sheetUnit)
                ForgetGraphPictures();

            // Whether a graph was drawn is known only after the writing, so a file without one is
            // deleted again and its driver logged. Reports with driver totals are kept even
            // without graphs.
            if (ideal.GraphChoice == 2 && !ideal.GraphPrinted && !ideal.WorstTotalFlg) {
                QFile::remove(path);
                AppendUnprinted(ideal, row.DriverName);
            }
            // Counts the reports that were saved, including those just deleted for lack of graphs;
            // entries skipped for want of a copy never get here.
            if (ideal.GraphChoice == 2)
                ++ideal.PeopleCount;
            if (!sheetUnit)
                step();
        }
        sheetBook.reset();
        app.quit();
        cleanUp();
    } catch (const std::exception& e) {
        // Any failure in the loop ends the whole batch with one message. Files already saved for
        // earlier drivers are not removed here.
        Dialogs().message(DialogIcon::Critical, QString::fromUtf8(kPrintErrorTitle),
                          QStringLiteral("Excel出力時にエラーが発生しました。\n") + QString::fromStdString(e.what()));
        cleanUp();
    }
    // Reached after a normal finish and after an exception alike, so skipped drivers are named in
    // both cases.
    ReportMissingCopies(notWritten);
}

} // namespace DailyReport
