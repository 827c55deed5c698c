/*
 * Builds a ranking of drivers by their share of OK events and writes it into a workbook.
 * OutputTSRanking drives the run: MakeTSRankSql supplies the query, ReadGeneral turns its rows
 * into a sorted list, and WriteTSRankSheet fills DataSheet with that list. The printed page is
 * made separately, when LayoutPrintSheet copies DataSheet to PrintSheet during activation. The two
 * sheets are tied together by marks in column A, "T" for the total row and "*" for the end. Cancel
 * requests are polled through the progress value between steps and inside the row loops.
 */
#include "batch/TSRanking.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "coregui/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WorkbookHandles.h"
#include "coregui/WorkbookPresenter.h"
#include "core/clsAlarmLong.h"
#include "platformgui/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace TSRank {

namespace {

constexpr int kColumns = 7;   // rank, office, driver, OK, NG, total, ratio

// A run without a progress object cannot be cancelled, so null reads as not cancelled.
bool Cancelled(const clsAlarmLong* progValue)
{
    return progValue && progValue->CancelRequested();
}

// The value is rounded and range-checked as a double before the cast, because converting an
// out-of-range double to qint32 is undefined. The exception becomes an error message in
// ReadGeneral.
qint32 ToCount(const QVariant& value)
{
    const double n = std::round(NzNumber(value));
    if (n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
        throw std::overflow_error("オーバーフローしました。");
    return static_cast<qint32>(n);
}

// The template's definition: its file name without the extension (the save name proposed for
// the workbook starts with it).
QString TemplateName()
{
    return QFileInfo(QString::fromUtf8(kTemplateFile)).completeBaseName();
}

} // namespace

// The inner join on EventLog drops drivers without a 107 or 108 event, so each returned group has
// at least one counted event and the later ratio has a non-zero divisor. A trip linked to two
// drivers counts its events for both. The names go through MIN because they are not in the GROUP
// BY.
ListQuery MakeTSRankSql(const BatchCondition& condition)
{
    ListQuery q;
    q.Sql = QStringLiteral(
        "SELECT      "
        "     MIN(B.Name) AS BelongName    "
        "    ,MIN(D.Name) AS DriverName    "
        "    ,SUM((CASE EventNo WHEN 107 THEN 1 ELSE 0 END)) AS COUNT_OK "
        "    ,SUM((CASE EventNo WHEN 108 THEN 1 ELSE 0 END)) AS COUNT_NG "
        "FROM"
        "    General AS G WITH (READPAST) "
        "INNER JOIN DriversOfOp AS DOF WITH (READPAST) "
        "    ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0 "
        "INNER JOIN Drivers AS D "
        "    ON D.ID=DOF.DriverID "
        "INNER JOIN Belongs AS B "
        " ON B.ID=D.BelongID "
        "INNER JOIN EventLog AS E "
        "    ON E.GeneralID=G.ID "
        "    AND (E.EventNo=107 OR E.EventNo=108) "
        "    AND E.Rec_DelFlag=0 "
        "WHERE "
        " G.StartTime BETWEEN ? AND ? AND G.Rec_DelFlag=0");
    // The markers are positional, so each value has to be appended in the same order as its "?"
    // appears in the text. An office or driver ID of 0 means no restriction and adds neither.
    q.Params << condition.FromDate << condition.ToDate;
    if (condition.BelongID != 0) {
        q.Sql += QStringLiteral(" AND B.ID = ?");
        q.Params << condition.BelongID;
    }
    if (condition.DriverID != 0) {
        q.Sql += QStringLiteral(" AND D.ID = ?");
        q.Params << condition.DriverID;
    }
    // This order only matters for ties. SortTSRanking sorts again by ratio, and drivers with equal
    // ratios also have equal values in this expression, so office ID and then driver ID decide
    // between them.
    q.Sql += QStringLiteral(" GROUP BY D.BelongID,D.ID "
                            "ORDER BY SUM((CASE EventNo WHEN 107 THEN 1 ELSE 0 END)) / COUNT(*),D.BelongID,D.ID ");
    return q;
}

void SortTSRanking(std::vector<TSRankRow>& ranking)
{
    std::stable_sort(ranking.begin(), ranking.end(), [](const TSRankRow& a, const TSRankRow& b) {
        // Exact comparison of doubles works here because equal fractions divide to the same
        // double: 1 of 2 and 2 of 4 both give 0.5.
        if (a.OKRatio != b.OKRatio)
            return a.OKRatio > b.OKRatio;
        return a.ReadOrder < b.ReadOrder;
    });
}

// Expects a sorted list, since each ratio is compared only with the one before it. Ratios 0.9,
// 0.9, 0.5 and 0.4 give ranks 1, 1, 3 and 4.
std::vector<qint32> Ranks(const std::vector<TSRankRow>& ranking)
{
    std::vector<qint32> ranks;
    ranks.reserve(ranking.size());
    qint32 rank = 1;
    // Ratios lie between 0 and 1, so this start value matches none of them and the first row takes
    // rank 1.
    double previous = -999.0;
    for (size_t k = 0; k < ranking.size(); ++k) {
        if (ranking[k].OKRatio != previous)
            rank = static_cast<qint32>(k + 1);
        ranks.push_back(rank);
        previous = ranking[k].OKRatio;
    }
    return ranks;
}

QString MonthText(const QDateTime& toDate)
{
    return ListReport::MonthHeading(toDate);
}

bool ReadGeneral(const ListQuery& query, std::vector<TSRankRow>& ranking, clsAlarmLong* progMax,
                 clsAlarmLong* progValue)
{
    ranking.clear();
    // Each failure goes through here so that the list is emptied before the message appears and
    // the caller never sees a partly filled ranking.
    const auto fail = [&](const QString& why) {
        ranking.clear();
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(),
                          QStringLiteral("ReadGeneral でエラーが発生しました\n") + why);
        return false;
    };
    QCoreApplication::processEvents();
    if (Cancelled(progValue))
        return false;
    DbReader reader = TheDb().query(query.Sql, query.Params);
    if (!reader.ok())
        return fail(reader.error());
    QCoreApplication::processEvents();
    // The whole result first (a client-side cursor counts its rows before the first step).
    QList<QVariantList> rows;
    while (reader.next()) {
        rows.append({reader.value(0), reader.value(1), reader.value(2), reader.value(3)});
        if (Cancelled(progValue)) {
            reader.close();
            return false;
        }
    }
    // The loop ends both at the last row and on a read error, so the status is what tells a
    // complete result from a broken one. It is taken together with the error text before the
    // reader is closed.
    const bool ok = reader.ok();
    const QString why = reader.error();
    reader.close();
    if (!ok)
        return fail(why);
    if (rows.isEmpty()) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("No Data"), QStringLiteral("該当データがありません。"));
        return false;
    }
    // Each row is stepped twice, once in the loop below and once in WriteTSRankSheet, so 30
    // drivers need a maximum of 60.
    if (progMax)
        progMax->setCurrentValue(2 * static_cast<qint32>(rows.size()));
    try {
        ranking.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            TSRankRow row;
            row.BelongName = NzText(rows[i][0]);
            row.DriverName = NzText(rows[i][1]);
            row.CountOK = ToCount(rows[i][2]);
            row.CountNG = ToCount(rows[i][3]);
            // The sum is formed in 64 bits because two counts that each fit in qint32 can exceed
            // it together.
            const qint64 total = qint64(row.CountOK) + row.CountNG;
            if (total > std::numeric_limits<qint32>::max())
                throw std::overflow_error("オーバーフローしました。");
            row.CountTotal = static_cast<qint32>(total);
            row.OKRatio = static_cast<double>(row.CountOK) / static_cast<double>(row.CountTotal);
            // The position in the query result is kept as the tie-breaker for SortTSRanking.
            row.ReadOrder = static_cast<qint32>(i + 1);
            ranking.push_back(row);
            ListReport::Step(progValue);
            if (Cancelled(progValue)) {
                // Cancelling drops the rows converted so far, which keeps the rule that the list
                // is empty whenever false is returned.
                ranking.clear();
                return false;
            }
        }
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    QCoreApplication::processEvents();
    SortTSRanking(ranking);
    return true;
}

// Writes one DataSheet row per driver from kFirstDataRow on, then a total row and an end mark. The
// list must already be sorted, because Ranks depends on it, and must not be empty, because the
// total ratio divides by the summed counts. ReadGeneral meets both conditions when it returns
// true.
bool WriteTSRankSheet(const BatchCondition& condition, const std::vector<TSRankRow>& ranking, clsAlarmLong* progValue)
{
    return ListReport::RunWriter(
        QString::fromUtf8(kTemplateFile),
        [&](Worksheet& data, Worksheet& print) {
            print.setValue(1, 3, QStringLiteral("一時停止ランキング"));
            print.setValue(1, 1, MonthText(condition.ToDate));

            const std::vector<qint32> ranks = Ranks(ranking);
            // The totals are gathered in 64 bits and checked once after the loop, before they are
            // narrowed to qint32 for the cells.
            qint64 sumOK = 0, sumNG = 0;
            int row = kFirstDataRow;
            for (size_t k = 0; k < ranking.size(); ++k, ++row) {
                const TSRankRow& r = ranking[k];
                data.setValue(row, 1, ranks[k]);
                data.setValue(row, 2, r.BelongName);
                data.setValue(row, 3, r.DriverName);
                data.setValue(row, 4, r.CountOK);
                data.setValue(row, 5, r.CountNG);
                data.setValue(row, 6, r.CountTotal);
                data.setValue(row, 7, r.OKRatio);
                sumOK += r.CountOK;
                sumNG += r.CountNG;
                ListReport::Step(progValue);
                if (Cancelled(progValue))
                    return;   // the writer drops the workbook
            }
            if (sumOK + sumNG > std::numeric_limits<qint32>::max())
                throw std::overflow_error("オーバーフローしました。");
            data.merge({row, 1, row, 3});
            // LayoutPrintSheet recognises the total row by this "T", so the text must stay the
            // same in both places. With two drivers in rows 11 and 12, the total is in row 13 and
            // the end mark in row 14.
            data.setValue(row, 1, QStringLiteral("T"));
            data.setValue(row, 4, static_cast<qint32>(sumOK));
            data.setValue(row, 5, static_cast<qint32>(sumNG));
            data.setValue(row, 6, static_cast<qint32>(sumOK + sumNG));
            // The overall ratio comes from the summed counts and is not the mean of the drivers'
            // ratios: 1 of 1 and 1 of 9 give 2 of 10, or 20%.
            data.setValue(row, 7, static_cast<double>(sumOK) / static_cast<double>(sumOK + sumNG));
            data.setValue(row + 1, 1, QStringLiteral("*"));
        },
        ListReport::CancelHook(progValue));
}

// Exceptions stop here and become false, so a caller has only the return value to check.
bool OutputTSRanking(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    try {
        std::vector<TSRankRow> ranking;
        if (!ReadGeneral(MakeTSRankSql(condition), ranking, progMax, progValue))
            return false;
        if (Cancelled(progValue))
            return false;
        return WriteTSRankSheet(condition, ranking, progValue);
    } catch (const std::exception&) {
        return false;
    }
}

// Builds the empty workbook in code, with the same captions and widths on both sheets. The
// captions sit in the row just above the first data row of each sheet, row 3 on PrintSheet and row
// 10 on DataSheet, so moving either constant moves its captions too.
std::unique_ptr<Workbook> TSRankTemplate()
{
    auto book = std::make_unique<Workbook>();
    book->setDefinition(TemplateName());

    CellFormat plain;
    plain.FontName = QStringLiteral("ＭＳ Ｐゴシック");
    plain.FontSize = 10.5;
    plain.VAlignment = VAlign::Center;
    CellFormat caption = plain;
    caption.Bold = true;
    caption.HAlignment = HAlign::Center;
    caption.Fill = ExcelColorIndex(15);
    caption.Left = caption.Top = caption.Right = caption.Bottom = BorderStyle::Thin;
    const QStringList captions{QStringLiteral("順位"), QStringLiteral("所属"), QStringLiteral("乗務員"),
                               QStringLiteral("OK(回)"), QStringLiteral("NG(回)"), QStringLiteral("合計(回)"),
                               QStringLiteral("OK率")};
    const double widths[kColumns] = {6, 16, 16, 9, 9, 9, 9};

    Worksheet& print = book->addSheet(QStringLiteral("PrintSheet"));
    CellFormat heading = plain;
    heading.FontSize = 12;
    print.setFormat(1, 1, heading);
    CellFormat title = plain;
    title.FontSize = 14;
    title.Bold = true;
    title.HAlignment = HAlign::Center;
    print.setFormat({1, 3, 1, kColumns}, title);
    print.merge({1, 3, 1, kColumns});
    // Row 1 is shared: columns 1 and 2 hold the month, and columns 3 to 7 hold the title.
    // WriteTSRankSheet writes to the first cell of each merged range.
    print.merge({1, 1, 1, 2});
    print.setRowHeight(1, 24);
    for (int c = 1; c <= kColumns; ++c) {
        print.setColumnWidth(c, widths[c - 1]);
        print.setFormat(kFirstPrintRow - 1, c, caption);
        print.setValue(kFirstPrintRow - 1, c, captions[c - 1]);
    }
    PageSetup& page = print.pageSetup();
    page.MarginLeft = page.MarginRight = 0.6;
    page.MarginTop = page.MarginBottom = 0.6;
    page.CenterHorizontally = true;
    // The print area covers only the headings until LayoutPrintSheet extends it over the copied
    // rows.
    page.PrintArea = {1, 1, kFirstPrintRow - 1, kColumns};

    Worksheet& data = book->addSheet(QStringLiteral("DataSheet"));
    data.setValue(1, 1, QStringLiteral("一時停止ランキング データ"));
    for (int c = 1; c <= kColumns; ++c) {
        data.setColumnWidth(c, widths[c - 1]);
        data.setFormat(kFirstDataRow - 1, c, caption);
        data.setValue(kFirstDataRow - 1, c, captions[c - 1]);
    }
    data.setNumberFormat({kFirstDataRow, 7, kFirstDataRow + 1000, 7}, QStringLiteral("0.0%"));
    return book;
}

// Copies DataSheet rows to PrintSheet until it meets the "*" mark, adding borders and the percent
// format on the way. Only cell values are read from DataSheet, so formats set there do not carry
// over.
void LayoutPrintSheet(Workbook& book)
{
    Worksheet& data = book.sheet(QStringLiteral("DataSheet"));
    Worksheet& print = book.sheet(QStringLiteral("PrintSheet"));
    CellFormat cell;
    cell.FontName = QStringLiteral("ＭＳ Ｐゴシック");
    cell.FontSize = 10.5;
    cell.VAlignment = VAlign::Center;
    cell.Left = cell.Top = cell.Right = cell.Bottom = BorderStyle::Thin;
    int target = kFirstPrintRow;
    for (int row = kFirstDataRow; data.value(row, 1).toString() != QLatin1String("*"); ++row, ++target) {
        // An empty first cell also ends the copy, so a DataSheet without an end mark does not keep
        // the loop running.
        if (!data.value(row, 1).isValid())
            break;
        for (int c = 1; c <= kColumns; ++c) {
            CellFormat f = cell;
            if (c == 7)
                f.NumberFormat = QStringLiteral("0.0%");
            print.setFormat(target, c, f);
            print.setValue(target, c, data.value(row, c));
        }
        if (data.value(row, 1).toString() == QLatin1String("T")) {
            print.merge({target, 1, target, 3});
            CellFormat total = cell;
            total.HAlignment = HAlign::Center;
            total.Bold = true;
            // This has to follow the column loop, which gives the same three cells the plain
            // format; the remaining total cells keep that format.
            print.setFormat({target, 1, target, 3}, total);
        }
    }
    // target is one past the last copied row. Two drivers and a total fill rows 4 to 6, leaving
    // target at 7 and the area ending at row 6. With nothing copied, the area ends at the heading
    // row.
    print.pageSetup().PrintArea = {1, 1, std::max(target - 1, kFirstPrintRow - 1), kColumns};
}

} // namespace TSRank

void RegisterTSRankTemplates()
{
    // The list writer's activation pass lays out the printed sheet through this entry.
    ListReport::AddTemplate({QString::fromUtf8(TSRank::kTemplateFile), TSRank::TemplateName(),
                             [] { return TSRank::TSRankTemplate(); }, [](Workbook& book, Worksheet& activated) {
                                 const Worksheet* data = book.find(QStringLiteral("DataSheet"));
                                 // Activating DataSheet, or activating PrintSheet while B1 is not
                                 // 1, leaves the page as it is.
                                 if (data && activated.name() == QLatin1String("PrintSheet")
                                     && data->value(1, 2).toInt() == 1)
                                     TSRank::LayoutPrintSheet(book);
                             },
                             ListReport::ListMarks(TSRank::kFirstPrintRow, TSRank::kFirstDataRow),
                             ListReport::ListFilled(TSRank::kFirstPrintRow)});
}
