/*
 * Evaluates the drivers of one month and of the month before, ranks them by the month's total and
 * fills the ranking sheet for the preview. ValidateRankingCondition comes first: it writes the
 * item switches into the config and yields the template path. RunPointRanking then checks the
 * template, reads the trips and criteria of both months in one go, lists the drivers and hands
 * everything to ExecBatchRanking. Its rows and class flags go on to WriteRankingWorkbook, which
 * sorts, numbers and presents them. Driver and row vectors are used from index 1; a step that
 * fails returns false and ends the run.
 */
#include "evaluation/PointRanking.h"

#include "core/CommonHelpers.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WorkbookPresenter.h"
#include "evaluation/EvalEngine.h"
#include "evaluation/PointRankingTemplate.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

// Must stay the row that the template formats as its first table line, because FillRankingWorkbook
// copies that row for the further drivers.
constexpr int kFirstLine = 5;      // the ranked table starts in row 5
constexpr int kColumns = 35;       // A..AI
constexpr int kFirstDayColumn = 5; // E

QString YearMonth(const QDate& d)
{
    return d.toString(QStringLiteral("yy年MM月"));
}

// Both callbacks of RankingProgress may be left empty. Calling an empty std::function throws, so
// the test lets a run go without a progress display.
void advance(const RankingProgress& progress, int step)
{
    if (progress.Step)
        progress.Step(step);
}

// Turns a day's total (1 = 100 points) into whole points: 0.125 gives 12.5 and so 12, 0.375 gives
// 37.5 and so 38. The limits are applied before the cast, since converting a double outside the
// qint16 range is undefined.
qint16 RoundedDayScore(float dayTotal)
{
    // Rounded to the nearest integer, halves to the even neighbour.
    const double v = std::nearbyint(double(dayTotal * 100.0f));
    if (v > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    if (v < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    return static_cast<qint16>(v);
}

} // namespace

// Hands out a reference to one process-wide flag, so that the writer and ValidateRankingCondition
// work on the same value. Once set it holds for later rankings too, until somebody writes false.
bool& BikeSheetMarker()
{
    static bool marker = false;
    return marker;
}

qint16 ReportEvalTypeOf(const QString& path)
{
    const std::unique_ptr<Workbook> book = Workbook::open(path);
    if (!book)
        return -1;
    const Worksheet* sheet = book->find(QStringLiteral("Sheet2"));
    // A file that keeps its definition is a daily template whose second sheet is the data
    // sheet, whatever the office renamed it.
    if (!sheet && !book->definition().isEmpty() && book->count() >= 2)
        sheet = &book->sheet(2);
    if (!sheet)
        return -1;
    // A1 may hold the type as text or as a number, so each kind has its own conversion. The cast
    // cuts off a fraction before the comparison, and whatever is not 1 then counts as the standard
    // type 0; -1 is kept for a file or sheet that was not found.
    const QVariant a1 = sheet->value(1, 1);
    const qint64 type = a1.typeId() == QMetaType::QString ? qint64(Val(a1.toString())) : qint64(NzNumber(a1));
    return type == 1 ? 1 : 0;
}

// Each missing precondition (no Excel, no setting, no file at the resolved path) ends in -1 before
// a workbook is opened, so a caller can tell "unknown" from the standard type 0.
qint16 GetReportEvalType(bool excelAvailable)
{
    if (!excelAvailable)
        return -1;
    const QString setting =
        GetIniSetting(QStringLiteral("rgReptName"), QStringLiteral("UserSection"), QStringLiteral("MirelkaReptName"), QString())
            .trimmed();
    if (setting.isEmpty())
        return -1;
    // The report templates are .xlsx files; a setting that names a .xls template finds the
    // .xlsx of the same name.
    const QString path = ResolveTemplatePath(setting);
    if (path.isEmpty() || !ExistsPath(path, false))
        return -1;
    return ReportEvalTypeOf(path);
}

// The day within month is ignored. Going one month on and one day back finds the last day whatever
// the month's length: for February 2024, 1 March less a day is the 29th. The month must not lie
// after today's, or the cap would put the end before the start.
void SetRankingPeriod(QueryCondition& condition, const QDate& month, const QDate& today)
{
    const QDate first(month.year(), month.month(), 1);
    QDate last = first.addMonths(1).addDays(-1);
    if (last > today)
        last = today;
    condition.FromDate = QDateTime(first, QTime(0, 0));
    condition.ToDate = QDateTime(last, QTime(23, 59, 59));
}

// A period starting on 1 April 2024 gives "[24年04月]"; the end of the period, which may be cut off
// at today, does not show.
QString RankingPeriodCaption(const QDateTime& from)
{
    return QLatin1Char('[') + YearMonth(from.date()) + QLatin1Char(']');
}

QString ValidateRankingCondition(const QList<PickItem>& drivers, const RankingChoice& choice, GlobalConfig& config)
{
    auto refuse = [](const QString& text) {
        Dialogs().message(DialogIcon::Warning, kRankingErrorTitle, text);
        return QString();
    };
    try {
        // The driver list holds only "-----" when nobody drove in the period.
        if (drivers.isEmpty() || (drivers.size() == 1 && drivers.first().Data < 1))
            return refuse(QStringLiteral("指定期間内に運行データが存在しません。"));

        // In these flags true means left out. All ten start as left out, then the four boxes
        // release their items; box 3 governs items 3 and 4 together, and item 8 stays out while
        // the bike marker is set. The config is written before the checks below, so a refusal from
        // here on leaves the new switches in place.
        auto& flags = config.ItemExcludeFlags;
        for (int i = 1; i <= 10; ++i)
            flags[i] = true;
        flags[1] = !choice.Ticked[1];
        flags[2] = !choice.Ticked[2];
        flags[3] = flags[4] = !choice.Ticked[3];
        flags[8] = !choice.Ticked[4] || BikeSheetMarker();
        config.WeightedTotalMode = choice.Ticked[1] && choice.Ticked[2] && !choice.Ticked[3] && !choice.Ticked[4];
        config.RefDateIsStart = choice.RefDateIsStart;

        // Counts the flags and not the ticks, because the marker can take an item away: with only
        // box 4 ticked and the marker set, chosen is 0 and the run is refused. BBMode 1 may run
        // without any item.
        int chosen = 0;
        for (int i = 1; i <= 10; ++i)
            chosen += flags[i] ? 0 : 1;
        if (chosen == 0 && config.BBMode != 1)
            return refuse(QStringLiteral("評価対象項目が選択されていません。項目を選択して下さい。"));

        const QString path = ProgramTemplatePath(kPointRankTemplate);
        if (path.isEmpty()) {
            Dialogs().message(DialogIcon::Critical, QStringLiteral("確認"),
                              QStringLiteral("出力対象のExcelファイルがインストールされていません。"));
            return {};
        }
        return path;
    } catch (const std::exception&) {
        return refuse(QStringLiteral("指定された集計条件に矛盾があります。"));
    }
}

bool ExecBatchRanking(EvaluationContext& ctx, const QVector<EvalTripRecord>& trips, const QVector<EvalCriterion>& criteria,
                      const QVector<EvalDriver>& drivers, const QueryCondition& condition, bool refDateIsStart,
                      PointRankClassFlags& classFlags, QVector<PointRankRow>& rows, const RankingProgress& progress)
{
    rows.clear();
    try {
        // Element 0 of drivers is no driver, so 41 elements mean 40 drivers. Each takes two
        // progress steps, one per month, which makes the maximum 80.
        const int n = std::max(0, int(drivers.size()) - 1);
        if (progress.SetMaximum)
            progress.SetMaximum(std::min(2 * n, 32767));
        rows = QVector<PointRankRow>(n + 1);

        const QDateTime from = condition.FromDate;
        const QDateTime to = condition.ToDate;
        // The previous month runs up to the second before the period: for a start of 1 March 2024
        // 00:00:00 it is 1 February 00:00:00 to 29 February 23:59:59. It is taken whole even when
        // the current month is cut off at today.
        const QDateTime prevFrom = from.addMonths(-1);
        const QDateTime prevTo = from.addSecs(-1);
        const TripIndexByDriver index = BuildTripIndexByDriver(trips);
        QVector<EvalTripRecord> selection;
        QVector<EvalAggregate> aggregates;

        for (int i = 1; i <= n; ++i) {
            const EvalDriver& driver = drivers[i];
            FilterDriverTrips(driver, trips, selection, from, to, refDateIsStart, &index);
            // One element or fewer counts as no trips. The driver's row keeps ClassKey 0 and so
            // stays off the sheet, and the month before is not evaluated either; both steps are
            // reported at once to keep the progress in line.
            if (selection.size() <= 1) {
                advance(progress, 2);
                continue;
            }
            const bool evaluated = CalcData(ctx, aggregates, selection, criteria, false, true, from.date(), refDateIsStart);
            PointRankRow& row = rows[i];
            row.DriverID = driver.DriverID;
            row.DriverName = driver.DriverName;
            row.Retired = driver.Retired;
            // A month that could not be evaluated leaves the driver out instead of ranking
            // him on whatever part of the month was scored before the failure.
            if (evaluated && !aggregates.isEmpty()) {
                const EvalAggregate& a = aggregates[0];
                // Keys start at -1, so they are shifted by one to index the flags: -1 sets element
                // 0, which FillRankingWorkbook asks for. The range test keeps a key outside -1 to
                // 5 from writing beyond the seven elements.
                row.ClassKey = a.Key;
                if (a.Key + 1 >= 0 && a.Key + 1 < int(classFlags.size()))
                    classFlags[size_t(a.Key + 1)] = true;
                row.Total = a.item(EvalItem::Total).Score;
                row.GradeText = a.item(EvalItem::Total).GradeText;
                for (int k = 0; k < 31; ++k) {
                    row.DayScore[size_t(k)] = RoundedDayScore(a.DayTotal[size_t(k)]);
                    row.DayEvaluated[size_t(k)] = a.DayEvaluated[size_t(k)];
                }
            }
            advance(progress, 1);

            FilterDriverTrips(driver, trips, selection, prevFrom, prevTo, refDateIsStart, &index);
            // The order of the conditions matters: aggregates is reused from the first evaluation
            // and still holds the current month until CalcData has run. If any condition fails,
            // PrevGradeText stays empty, and RankTableLines takes that as the sign for a blank
            // cell.
            if (selection.size() > 1 &&
                CalcData(ctx, aggregates, selection, criteria, false, false, from.date(), refDateIsStart) &&
                !aggregates.isEmpty()) {
                row.PrevTotal = aggregates[0].item(EvalItem::Total).Score;
                row.PrevGradeText = aggregates[0].item(EvalItem::Total).GradeText;
            }
            advance(progress, 1);
        }
        return true;
    } catch (const std::exception& e) {
        // No half-filled result is left behind after an exception. classFlags may already have
        // elements set, so it must not be used when this returns false.
        rows.clear();
        Dialogs().message(DialogIcon::Critical, kEvalProgramTitle,
                          QStringLiteral("バッチ処理(ExecBatchRanking):\n") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// Sorts in place around the middle row as pivot. Totals 0.70, 0.90, 0.80 in descending order: the
// pivot 0.90 is lifted out and 0.70 takes its place; nothing ranks before the pivot, so it lands
// in front, and the next pass swaps 0.70 and 0.80. The DriverID rule makes the order of equal
// totals repeatable. An empty range (last below first) does nothing.
void SortRankRows(QVector<PointRankRow>& rows, int first, int last, bool ascending)
{
    while (first < last) {
        const int middle = (first + last) / 2;
        PointRankRow pivot = rows[middle];
        rows[middle] = rows[first];
        // From here rows[first] is a free slot whose content has been copied to the middle. b
        // marks the end of the rows that belong before the pivot; after the loop the last of them
        // fills the free slot and the pivot takes its place at b.
        int b = first;
        for (int i = first + 1; i <= last; ++i) {
            const PointRankRow& r = rows[i];
            const bool before = (ascending ? r.Total < pivot.Total : r.Total > pivot.Total) ||
                                (r.Total == pivot.Total && r.DriverID < pivot.DriverID);
            if (before) {
                ++b;
                std::swap(rows[i], rows[b]);
            }
        }
        rows[first] = std::move(rows[b]);
        rows[b] = std::move(pivot);
        // The smaller side recursively, the larger one in this loop, so that a long run of
        // equal totals cannot exhaust the stack.
        if (b - first < last - b) {
            SortRankRows(rows, first, b - 1, ascending);
            first = b + 1;
        } else {
            SortRankRows(rows, b + 1, last, ascending);
            last = b - 1;
        }
    }
}

QString RankScoreText(float total)
{
    return QString::number(double(total * 100.0f), 'f', 1);
}

// Takes rows already sorted, counted from 0, and gives each a line of 35 cells: rank, name, two
// totals and 31 days. Ranks compare the printed text and not the float, so 0.8534 and 0.8526 both
// read 85.3 and share a rank. Totals printed as 90.0, 85.3, 85.3, 80.0 get ranks 1, 2, 2, 4.
QList<QVariantList> RankTableLines(const QVector<PointRankRow>& sorted, int dayCount)
{
    QList<QVariantList> lines;
    lines.reserve(sorted.size());
    int rank = 0;
    QString previous;
    for (int i = 0; i < sorted.size(); ++i) {
        const PointRankRow& r = sorted[i];
        const QString text = RankScoreText(r.Total);
        if (i == 0 || text != previous)
            rank = i + 1;
        previous = text;
        QVariantList line;
        line.reserve(kColumns);
        line << rank;
        line << (r.Retired ? r.DriverName + QStringLiteral("(退)") : r.DriverName);
        // The one-decimal figures go in as the numbers they print as.
        line << (r.PrevGradeText.isEmpty() ? QVariant() : QVariant(RankScoreText(r.PrevTotal).toDouble()));
        line << text.toDouble();
        for (int k = 0; k < 31; ++k) {
            const qint16 score = r.DayScore[size_t(k)];
            // A zero is printed only for a day that was evaluated, which keeps a real 0 apart from
            // a day without a result. Negative scores and days beyond the period stay blank, but
            // still take a cell so that the columns line up.
            if (k < dayCount && (score > 0 || (score == 0 && r.DayEvaluated[size_t(k)])))
                line << int(score);
            else
                line << QVariant();
        }
        lines.append(line);
    }
    return lines;
}

bool FillRankingWorkbook(Workbook& book, const RankingHeading& h, const PointRankClassFlags& classFlags,
                         const QVector<PointRankRow>& rows)
{
    Worksheet* found = book.find(QStringLiteral("sheet1"));
    Worksheet& s = found ? *found : book.sheet(1);

    s.setValue(1, 1, QStringLiteral("前月："));
    // The leading apostrophe is Excel's mark for literal text; it keeps a year and month from
    // being read as a date.
    s.setValue(1, 2, QLatin1Char('\'') + YearMonth(h.FromDate.date().addMonths(-1)));
    // BBMode 1 replaces the report type in the heading, 2 adds to it ("評価タイプ：標準／ＢＢ"), and any
    // other value shows the report type alone.
    QString type = QStringLiteral("評価タイプ：") + h.ReportType;
    if (h.BBMode == 1)
        type = QStringLiteral("評価タイプ：ＢＢ");
    else if (h.BBMode == 2)
        type = QStringLiteral("評価タイプ：") + h.ReportType + QStringLiteral("／ＢＢ");
    s.setValue(1, 3, type);
    if (h.BelongData > 0)
        s.setValue(QStringLiteral("P1"), QLatin1Char('[') + h.BelongName + QLatin1Char(']'));
    s.setValue(QStringLiteral("U1"), h.PeriodCaption);
    s.setValue(QStringLiteral("AG2"), QDateTime(h.Today, QTime(0, 0)));

    // Both ends count: 1 to 31 March is 30 days apart and gives 31, a month cut off at the 10th
    // gives 10. The cap of 30 before adding one keeps a longer period within the 31 day columns.
    const int days = std::min<qint64>(h.FromDate.date().daysTo(h.ToDate.date()), 30) + 1;
    QVariantList dayNumbers, weekdays;
    for (int k = 0; k < 31; ++k) {
        if (k < days) {
            const QDate d = h.FromDate.date().addDays(k);
            dayNumbers << d.day();
            weekdays << GetWeekdayKanji(d.toString(QStringLiteral("yyyy/MM/dd")));
        } else {
            dayNumbers << QVariant();
            weekdays << QVariant();
        }
    }
    s.setValues(QStringLiteral("E3:AI4"), {dayNumbers, weekdays});

    // Only rows filled under key -1 are ranked, and element 0 tells whether there are any. The
    // heading is already written at this point, so a caller that gets false should drop the
    // workbook.
    if (!classFlags[0])
        return false;
    QVector<PointRankRow> selected;
    for (int i = 1; i < rows.size(); ++i)
        if (rows[i].ClassKey == -1)
            selected.append(rows[i]);
    if (selected.isEmpty())
        return false;
    SortRankRows(selected, 0, int(selected.size()) - 1, false);
    const QList<QVariantList> lines = RankTableLines(selected, days);
    // Every line takes the format of the template's first table line.
    for (int i = 1; i < lines.size(); ++i)
        s.copyRows(kFirstLine, kFirstLine, kFirstLine + i);
    s.setValues(kFirstLine, 1, lines);
    PageSetup& page = s.pageSetup();
    // The print area grows with the table: 40 drivers end in row 5 + 40 - 1 = 44. The active sheet
    // set next is the one PresentRankingWorkbook passes to the presenter by name.
    page.PrintArea = CellRect{1, 1, kFirstLine + int(lines.size()) - 1, kColumns};
    book.setActiveSheet(book.indexOf(s));
    return true;
}

std::unique_ptr<Workbook> OpenTemplateWorkbook(const QString& path, QString* error)
{
    QString dummy;
    QString& err = error ? *error : dummy;
    std::unique_ptr<Workbook> file = Workbook::open(path, &err);
    if (!file)
        return nullptr;
    // Our own definition serves also where the program has not registered its templates.
    if (!BuildReportTemplate(kPointRankingDefinition))
        RegisterPointRankingTemplates();
    // The definition's look with the file's values: an office's edits of the template (its
    // title, its headings) are kept.
    std::unique_ptr<Workbook> book = BuildReportTemplate(kPointRankingDefinition);
    try {
        // Recognition comes first, so that a file of another kind is refused before its sheets are
        // matched. Both calls report a refusal by throwing WorkbookError, which becomes the null
        // result and the description here.
        RecogniseReportTemplate(*file, path, kPointRankingDefinition);
        MatchTemplateSheets(*file, *book, path);
    } catch (const WorkbookError& e) {
        err = e.description();
        return nullptr;
    }
    TakeTemplateValues(*book, *file);
    return book;
}

namespace {

// A damaged template or a failed write is told as the wave ranking tells it, never passed over
// in silence.
bool RankingWorkbookFailed(const QString& description)
{
    Dialogs().message(DialogIcon::None, kEvalProgramTitle, QStringLiteral("エクセルを開く際に、エラーが発生しました\n") + description);
    return false;
}

bool PresentRankingWorkbook(const Workbook& templ, const RankingHeading& heading, const PointRankClassFlags& classFlags,
                            const QVector<PointRankRow>& rows)
{
    const auto failed = RankingWorkbookFailed;
    try {
        // Works on a clone, so the template passed in stays unfilled whatever happens during
        // filling or presenting.
        const std::unique_ptr<Workbook> book = templ.clone();
        if (!FillRankingWorkbook(*book, heading, classFlags, rows)) {
            Dialogs().message(DialogIcon::Warning, kEvalProgramTitle, QStringLiteral("データが存在しません。"));
            return false;
        }
        QString error;
        if (!Presenter().present(*book, {book->sheet(book->activeSheet()).name()}, &error))
            return failed(error);
        return true;
    } catch (const WorkbookError& e) {
        return failed(e.description());
    } catch (const std::exception& e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

bool WriteRankingWorkbook(const QString& templatePath, const RankingHeading& heading,
                          const PointRankClassFlags& classFlags, const QVector<PointRankRow>& rows)
{
    QString error;
    // Opens the file anew: the workbook that RunPointRanking opened for its check was not kept.
    const std::unique_ptr<Workbook> templ = OpenTemplateWorkbook(templatePath, &error);
    if (!templ)
        return RankingWorkbookFailed(error);
    return PresentRankingWorkbook(*templ, heading, classFlags, rows);
}

bool RunPointRanking(DbConnection& db, EvaluationContext& ctx, PointRankingRequest request, const RankingProgress& progress)
{
    QueryCondition condition = request.Condition;
    request.Heading.PeriodCaption = RankingPeriodCaption(condition.FromDate);
    request.Heading.FromDate = condition.FromDate;
    request.Heading.ToDate = condition.ToDate;

    // The template is checked before everyone is evaluated, so that a refused one costs no wait.
    QString error;
    if (!OpenTemplateWorkbook(request.TemplatePath, &error))
        return RankingWorkbookFailed(error);

    // One read covers the month before too, for the previous month's totals.
    QueryCondition both = condition;
    both.FromDate = condition.FromDate.addMonths(-1);
    QVector<EvalTripRecord> trips;
    QVector<EvalCriterion> criteria;
    if (!P_ReadGeneral(db, GetGeneralSql(both, request.RefDateIsStart, ctx), ctx, trips))
        return false;
    if (!ReadCriterion(db, both, request.RefDateIsStart, ctx, criteria))
        return false;

    QVector<EvalDriver> drivers;
    // Only the month itself decides who is listed, though trips also holds the month before; the
    // earlier trips serve just for the previous totals.
    if (!P_GetDriverList(trips, drivers, condition.FromDate, condition.ToDate, request.RefDateIsStart))
        return false;
    PointRankClassFlags classFlags{};
    QVector<PointRankRow> rows;
    if (!ExecBatchRanking(ctx, trips, criteria, drivers, condition, request.RefDateIsStart, classFlags, rows, progress))
        return false;
    return WriteRankingWorkbook(request.TemplatePath, request.Heading, classFlags, rows);
}
