/*
 * Builds the idling report in stages: GetIdlingListSql makes the query, a reader turns its records
 * into IdlingListRow values, and a writer puts them on DataSheet, from which LayoutPrintSheet
 * fills the printed sheet when it is activated. PrintIdlingList picks the daily or the monthly
 * pair of reader and writer by RangeKind. The row order of DataSheet and its end marks are what
 * writers and layout agree on, so a change to one side needs the other.
 * RegisterIdlingListTemplates has to run first so that the list frame knows both templates.
 */
#include "reports/IdlingList.h"

#include "coregui/ReportTemplates.h"
#include "core/ValueConverters.h"
#include "reports/DriverGroupList.h"

#include <QStringList>
#include <algorithm>

namespace mdlPrintIdlingList {

namespace {

const QString kTitle = QStringLiteral("アイドリング集計表");
constexpr int kColumns = 7;

QString WaveNote(const BatchCondition& condition)
{
    // The same WaveKind test picks the arithmetic in WriteMonthlyLines: 0 goes with one index from
    // the pooled sums, any other value with an average.
    return condition.WaveKind != 0 ? QStringLiteral("※合計波状指数：各運行を元にした平均波状")
                                   : QStringLiteral("※合計波状指数：集計期間内での総合波状");
}

// Idling over waiting as a share; the number 0 when there was no waiting.
QVariant Share(qint64 idling, qint64 waiting)
{
    // Casting before dividing keeps the fraction: 900 s idling in 3600 s waiting gives 0.25, not
    // an integer 0.
    return waiting != 0 ? QVariant(double(idling) / double(waiting)) : QVariant(0);
}

void Headings(const BatchCondition& condition, Worksheet& data, Worksheet& print, int noteRow)
{
    // The month comes from the end of the period, so 26 February to 25 March is headed as March.
    const QString heading = ListReport::MonthHeading(condition.ToDate);
    print.setValue(1, 2, kTitle);
    print.setValue(1, 1, heading);
    // Column 8 lies outside the seven printed ones; LayoutPrintSheet copies the note from noteRow
    // to row 2, so the rows passed here (5 daily, 3 monthly) and those read there must agree.
    print.setValue(noteRow, 8, WaveNote(condition));
    data.setValue(2, 1, heading);
    data.setValue(3, 1, kTitle);
}

// The fields both readers take from a record.
IdlingListRow ReadRecord(const DbReader& r)
{
    IdlingListRow row;
    ListReport::ReadTripFields(r, row);
    row.IdlingTime = HmsToSec(NzText(r.value(QStringLiteral("IdlingTime"))));
    row.Waiting = HmsToSec(NzText(r.value(QStringLiteral("Waiting"))));
    return row;
}

using ListReport::WaveIndex;

} // namespace

ListQuery GetIdlingListSql(const BatchCondition& condition)
{
    // ReadRecord and ReadGeneral fetch these idling fields by name; one dropped here would no
    // longer reach them.
    const QStringList columns = QStringList{QStringLiteral("G.Distance"),     QStringLiteral("G.Idling"),
                                            QStringLiteral("G.IdlingTime"),    QStringLiteral("G.Waiting"),
                                            QStringLiteral("G.Acceleration"), QStringLiteral("G.Deceleration")}
                                + ListReport::SpeedBandColumns();
    // Both writers group by driver in this order.
    return ListReport::DriverTripsQuery(condition, columns, {}, true, QStringLiteral("D.ID, G.StartTime"));
}

void AddValidBands(IdlingListRow& row) { ListReport::AddValidBands(row); }

bool ReadGeneral(const ListQuery& query, std::vector<IdlingListRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    rows.clear();
    const bool ok = ListReport::ReadRows(query, QStringLiteral("運行データがありません。"), progMax, progStep,
                                         [&rows](const DbReader& r) {
        IdlingListRow row = ReadRecord(r);
        row.Idling = float(NzNumber(r.value(QStringLiteral("Idling"))));
        AddValidBands(row);
        rows.push_back(std::move(row));
    });
    // A read error or a cancel can come after the callback has filled some or all rows, so they
    // are dropped here.
    if (!ok)
        rows.clear();
    return ok;
}

bool ReadGeneralByDriver(const ListQuery& query, std::vector<IdlingListRow>& rows, clsAlarmLong* progMax,
                         clsAlarmLong* progStep)
{
    rows.clear();
    qint32 previous = -1;
    const bool ok = ListReport::ReadRows(query, QStringLiteral("運行データがありません。"), progMax, progStep,
                                         [&](const DbReader& r) {
        const IdlingListRow rec = ReadRecord(r);
        // A new row starts whenever the driver changes, which works only on records sorted by
        // driver: 3, 3, 7 gives two rows, while 3, 7, 3 would give three.
        if (rows.empty() || rec.DriverID != previous)
            rows.emplace_back();
        IdlingListRow& cur = rows.back();
        // These are overwritten, so the row ends up with the identifier and start of the driver's
        // last trip.
        cur.ID = rec.ID;
        cur.StartTime = rec.StartTime;
        cur.DriverID = rec.DriverID;
        cur.DriverName = rec.DriverName;
        cur.Distance += rec.Distance;
        cur.Acceleration += rec.Acceleration;
        cur.Deceleration += rec.Deceleration;
        cur.IdlingTime += rec.IdlingTime;
        cur.Waiting += rec.Waiting;
        // The bands are replaced, not summed, because AddValidBands adds them to the totals after
        // each trip. Distances of 10 and 5 in one band give 10, then 15; a summed band would add
        // 15 to 10.
        cur.EnergyLoss20 = rec.EnergyLoss20, cur.EnergyLoss40 = rec.EnergyLoss40;
        cur.EnergyLoss60 = rec.EnergyLoss60, cur.EnergyLoss80 = rec.EnergyLoss80;
        cur.Dist20 = rec.Dist20, cur.Dist40 = rec.Dist40, cur.Dist60 = rec.Dist60, cur.Dist80 = rec.Dist80;
        // Not cleared: the totals sum the valid bands of all the driver's trips.
        AddValidBands(cur);
        previous = rec.DriverID;
    });
    if (!ok)
        rows.clear();
    return ok;
}

void WriteDailyLines(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, Worksheet& data,
                     Worksheet& print, clsAlarmLong* progStep)
{
    Headings(condition, data, print, 5);
    ListReport::WriteDriverGroups(
        rows, data, kFirstDataRow, progStep,
        [&](const IdlingListRow& t, float wave, int row) {
            // Idling is stored in percent and the cell wants a fraction: 12.5 becomes 0.125, shown
            // as 12.5%.
            data.setValues(row, 1,
                           {{t.StartTime.toString(QStringLiteral("yyyy/MM/dd")), double(t.Distance), t.Acceleration,
                             t.Deceleration, double(wave), SecToHms(t.IdlingTime), double(t.Idling / 100.0f)}});
        },
        [&](const ListReport::DriverGroupTotals& g, std::span<const IdlingListRow> trips, int row) {
            // The driver's share is worked out from summed seconds, not averaged over trips: 600
            // of 1000 s and 0 of 3000 s give 0.15, not 0.3.
            qint64 idling = 0, waiting = 0;
            for (const IdlingListRow& t : trips) {
                idling += t.IdlingTime;
                waiting += t.Waiting;
            }
            data.setValues(row, 2, {{double(g.Distance), g.Acceleration, g.Deceleration,
                                     double(g.Wave(condition.WaveKind)), SecToHms(idling), Share(idling, waiting)}});
        });
}

void WriteMonthlyLines(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, Worksheet& data,
                       Worksheet& print, clsAlarmLong* progStep)
{
    Headings(condition, data, print, 3);
    int row = kFirstDataRow;
    qint32 acc = 0, dec = 0, rated = 0;
    qint64 idling = 0, waiting = 0;
    float distance = 0, lossSum = 0, distSum = 0, waveSum = 0;
    for (const IdlingListRow& d : rows) {
        const float wave = WaveIndex(d.EnergyLossTotal, d.DistTotal);
        data.setValues(row++, 1, {{d.DriverName, double(d.Distance), d.Acceleration, d.Deceleration, double(wave),
                                   SecToHms(d.IdlingTime), Share(d.IdlingTime, d.Waiting)}});
        distance += d.Distance;
        acc += d.Acceleration;
        dec += d.Deceleration;
        idling += d.IdlingTime;
        waiting += d.Waiting;
        lossSum += d.EnergyLossTotal;
        distSum += d.DistTotal;
        // Drivers without valid band distance stay out of the average: indexes 0.4 and 0.6 beside
        // one such driver give 0.5, not 0.333.
        if (d.DistTotal != 0) {
            ++rated;
            waveSum += wave;
        }
        ListReport::Step(progStep);
        // Step has just run the event loop, where a cancel click arrives, so the flag is tested
        // after it.
        if (ListReport::CancelRequested(progStep))
            return;   // stopped: the writer drops the workbook
    }
    const float totalWave = condition.WaveKind == 0 ? WaveIndex(lossSum, distSum)
                                                    : (rated != 0 ? waveSum / float(rated) : 0.0f);
    data.setValues(row++, 1, {{QStringLiteral("T"), double(distance), acc, dec, double(totalWave), SecToHms(idling),
                               Share(idling, waiting)}});
    // The increment above has moved row past the totals; LayoutPrintSheet stops reading at this
    // mark.
    data.setValue(row, 1, QStringLiteral("*"));
    data.setValue(row, 2, 0);
}

void WriteIdlingListDaily(const BatchCondition& condition, const std::vector<IdlingListRow>& rows, clsAlarmLong* progStep)
{
    ListReport::WriteList(kDailyTemplateFile, progStep, [&](Worksheet& data, Worksheet& print) {
        WriteDailyLines(condition, rows, data, print, progStep);
    });
}

void WriteIdlingListMonthly(const BatchCondition& condition, const std::vector<IdlingListRow>& rows,
                            clsAlarmLong* progStep)
{
    ListReport::WriteList(kMonthlyTemplateFile, progStep, [&](Worksheet& data, Worksheet& print) {
        WriteMonthlyLines(condition, rows, data, print, progStep);
    });
}

void PrintIdlingList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    // Filled by the reading lambda and used by the writing one; both hold it by reference, so it
    // has to outlive RunList.
    std::vector<IdlingListRow> rows;
    if (condition.RangeKind != 0) {
        ListReport::RunList([&] { return ReadGeneral(GetIdlingListSql(condition), rows, progMax, progStep); },
                            [&] { WriteIdlingListDaily(condition, rows, progStep); });
    } else {
        ListReport::RunList([&] { return ReadGeneralByDriver(GetIdlingListSql(condition), rows, progMax, progStep); },
                            [&] { WriteIdlingListMonthly(condition, rows, progStep); });
    }
}

// ---- Templates ------------------------------------------------------------------------------

namespace {

bool IsMonthly(const Workbook& book)
{
    // One layout function serves both templates, so the workbook's definition has to tell them
    // apart.
    return book.definition().compare(QString::fromUtf8(kMonthlyDefinition), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<Workbook> MakeTemplate(bool monthly)
{
    ListReport::ListSheetLayout layout;
    layout.Definition = QString::fromUtf8(monthly ? kMonthlyDefinition : kDailyDefinition);
    // Column A holds the full-width month heading ("２０２６年　１２月度") on one line.
    layout.Widths = {21, 12, 10, 10, 10, 16, 14};
    // With the four captions before them these make seven, one for each width and as many as
    // kColumns.
    const QStringList tail{QStringLiteral("波状指数"), QStringLiteral("アイドリング時間"), QStringLiteral("アイドリング率")};
    layout.Captions = QStringList{monthly ? QStringLiteral("乗務員") : QStringLiteral("乗務員／運行日"),
                                  QStringLiteral("走行距離(km)"), QStringLiteral("急加速(回)"), QStringLiteral("急減速(回)")}
                      + tail;
    layout.DataCaptions = QStringList{monthly ? QStringLiteral("乗務員") : QStringLiteral("日付／乗務員"),
                                      QStringLiteral("走行距離"), QStringLiteral("急加速"), QStringLiteral("急減速")}
                          + tail;
    layout.SideMargin = 0.5;
    layout.FirstPrintRow = kFirstPrintRow;
    layout.FirstDataRow = kFirstDataRow;
    std::unique_ptr<Workbook> book = ListReport::MakeListTemplate(layout);
    // Row 2 shows the wave-index note the list writes beside the printed area.
    Worksheet& print = book->sheet(1);
    CellFormat note;
    note.FontSize = 9;
    note.VAlignment = VAlign::Center;
    note.HAlignment = HAlign::Right;
    print.setFormat({2, 1, 2, kColumns}, note);
    print.merge({2, 1, 2, kColumns});
    return book;
}

} // namespace

std::unique_ptr<Workbook> DailyTemplate() { return MakeTemplate(false); }
std::unique_ptr<Workbook> MonthlyTemplate() { return MakeTemplate(true); }

void LayoutPrintSheet(Workbook& book, Worksheet& activated)
{
    // Null for the activation of DataSheet or when B1 does not hold 1, and then nothing is laid
    // out.
    Worksheet* data = ListReport::BeginListLayout(book, activated, kFirstPrintRow, kColumns);
    if (!data)
        return;
    const bool monthly = IsMonthly(book);
    Worksheet& print = activated;
    // In the daily list H5 lies among the print lines, but BeginListLayout clears only columns 1
    // to 7, so the note is still there to copy.
    print.setValue(2, 1, print.value(monthly ? 3 : 5, 8));

    // The idling time is text ("hh:mm:ss"), right-aligned.
    static const ListReport::ListLines lines{"0.0", "0", "0", "0.000", nullptr, "0.0%"};
    if (!monthly) {
        ListReport::LayoutDriverGroups(print, *data, kFirstDataRow, kFirstPrintRow, lines);
        return;
    }
    int out = kFirstPrintRow;
    for (int r = kFirstDataRow;; ++r, ++out) {
        const QVariant a = data->value(r, 1);
        const QString text = a.isValid() ? a.toString() : QString();
        if (text.isEmpty() || text == QStringLiteral("*"))
            break;
        const bool total = text == QStringLiteral("T");
        print.setValue(out, 1, total ? QVariant(QStringLiteral("合計")) : a);
        for (int col = 2; col <= kColumns; ++col)
            print.setValue(out, col, data->value(r, col));
        ListReport::FormatListLine(print, out, total ? lines.Total : lines.Plain);
    }
    // out is one past the last line: three lines fill rows 4 to 6 and the area ends at 6. Without
    // lines it ends at the captions in row 3.
    print.pageSetup().PrintArea = {1, 1, std::max(out - 1, kFirstPrintRow - 1), kColumns};
}

} // namespace mdlPrintIdlingList

void RegisterIdlingListTemplates()
{
    using namespace mdlPrintIdlingList;
    const struct {
        const char* file;
        const char* definition;
        std::unique_ptr<Workbook> (*build)();
    } lists[] = {{kDailyTemplateFile, kDailyDefinition, DailyTemplate},
                 {kMonthlyTemplateFile, kMonthlyDefinition, MonthlyTemplate}};
    for (const auto& l : lists) {
        // The wave-index note goes beside the printed columns, in H3 or H5.
        QList<SheetArea> filled = ListReport::ListFilled(kFirstPrintRow);
        // ListFilled covers the printed sheet from row 4 down, so H5 is in it already, but H3 is
        // not.
        filled.append({QStringLiteral("PrintSheet"), CellRect{3, 8, 5, 8}});
        ListReport::AddTemplate({QString::fromUtf8(l.file), QString::fromUtf8(l.definition), l.build, LayoutPrintSheet,
                                 ListReport::ListMarks(kFirstPrintRow, kFirstDataRow), filled});
    }
}
