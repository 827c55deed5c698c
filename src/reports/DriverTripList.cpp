/*
 * Takes a batch condition to a per-driver trip list: a query, rows in memory, lines on the data
 * sheet, then a printed layout. PrintDriverTripList owns the rows, which the reader fills and the
 * writer then uses. LayoutPrintSheet is a separate stage that works from the cells, so row
 * constants and column order must agree between writer, template and layout.
 */
#include "reports/DriverTripList.h"

#include "core/ValueConverters.h"
#include "reports/DriverGroupList.h"

#include <QStringList>

namespace mdlPrintJyomuList {

namespace {

const QString kTitle = QStringLiteral("乗務員別運行一覧表");
constexpr int kColumns = 6;

} // namespace

// The subquery counts presses per trip, so a trip with two drivers shows its full count under
// both. Passing false leaves the condition's BelongID out of the filter.
ListQuery GetTripListSql(const BatchCondition& condition)
{
    const QStringList columns =
        QStringList{QStringLiteral("G.Distance"), QStringLiteral("G.Acceleration"), QStringLiteral("G.Deceleration")}
        + ListReport::SpeedBandColumns()
        // Deleted presses are not counted.
        + QStringList{QStringLiteral("(Select Count(GeneralID) From EventLog Where GeneralID = G.ID AND EventNo = 51"
                                     " AND REC_DelFlag = 0) AS EventCount")};
    // The writer's grouping relies on this order.
    return ListReport::DriverTripsQuery(condition, columns, {}, false, QStringLiteral("D.ID, G.StartTime"));
}

// Zeroing first lets the rule run again without doubling. Losses 10, -1, 5, 2 over distances 4, 3,
// 0, 1 keep the first and last band: totals 12 and 5, a wave index of 2.4.
void ApplyBandRule(WaveTripRow& row)
{
    row.EnergyLossTotal = 0;
    row.DistTotal = 0;
    ListReport::AddValidBands(row);
}

bool ReadGeneral(const ListQuery& query, std::vector<WaveTripRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    rows.clear();
    const bool ok = ListReport::ReadRows(query, QStringLiteral("運行データがありません。"), progMax, progStep,
                                         [&rows](const DbReader& r) {
        WaveTripRow row;
        ListReport::ReadTripFields(r, row);
        row.EventCount = ListReport::NzLong(r.value(QStringLiteral("EventCount")));
        ApplyBandRule(row);
        rows.push_back(std::move(row));
    });
    // Rows may already have been added when the read ends false.
    if (!ok)
        rows.clear();
    return ok;
}

void WriteLines(const BatchCondition& condition, const std::vector<WaveTripRow>& rows, Worksheet& data, Worksheet& print,
                clsAlarmLong* progStep)
{
    const QString heading = ListReport::MonthHeading(condition.ToDate);
    print.setValue(1, 2, kTitle);
    print.setValue(1, 1, heading);
    data.setValue(2, 1, heading);
    data.setValue(3, 1, kTitle);
    ListReport::WriteDriverGroups(
        rows, data, kFirstDataRow, progStep,
        [&](const WaveTripRow& t, float wave, int row) {
            // A count of 0 in column C is still a value, which keeps LayoutDriverGroups from
            // taking the trip for a head row.
            data.setValues(row, 1, {{t.StartTime.toString(QStringLiteral("yyyy/MM/dd")), double(t.Distance),
                                     t.Acceleration, t.Deceleration, double(wave), t.EventCount}});
        },
        [&](const ListReport::DriverGroupTotals& g, std::span<const WaveTripRow> trips, int row) {
            qint32 events = 0;
            for (const WaveTripRow& t : trips)
                events += t.EventCount;
            // Starting at column 2 leaves A empty, the sign of a total line. For trips of loss 10
            // over 5 and 3 over 3, WaveKind 0 gives 13 / 8 = 1.625, another kind the mean of 2 and
            // 1, 1.5.
            data.setValues(row, 2, {{double(g.Distance), g.Acceleration, g.Deceleration,
                                     double(g.Wave(condition.WaveKind)), events}});
        });
}

void WriteDriverTripList(const BatchCondition& condition, const std::vector<WaveTripRow>& rows, clsAlarmLong* progStep)
{
    ListReport::WriteList(kTemplateFile, progStep,
                          [&](Worksheet& data, Worksheet& print) { WriteLines(condition, rows, data, print, progStep); });
}

void PrintDriverTripList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    std::vector<WaveTripRow> rows;
    // The query is built inside the read step, so an exception there also ends in RunList.
    ListReport::RunList([&] { return ReadGeneral(GetTripListSql(condition), rows, progMax, progStep); },
                        [&] { WriteDriverTripList(condition, rows, progStep); });
}

std::unique_ptr<Workbook> DriverTripListTemplate()
{
    ListReport::ListSheetLayout layout;
    layout.Definition = QString::fromUtf8(kDefinition);
    layout.Widths = {21, 13, 11, 11, 11, 11};
    layout.Captions = {QStringLiteral("乗務員／運行日"), QStringLiteral("走行距離(km)"), QStringLiteral("急加速(回)"),
                       QStringLiteral("急減速(回)"), QStringLiteral("波状指数"), QStringLiteral("ボタン(回)")};
    layout.DataCaptions = {QStringLiteral("日付／乗務員"), QStringLiteral("走行距離"), QStringLiteral("急加速"),
                           QStringLiteral("急減速"), QStringLiteral("波状指数"), QStringLiteral("ボタン")};
    layout.FirstPrintRow = kFirstPrintRow;
    layout.FirstDataRow = kFirstDataRow;
    return ListReport::MakeListTemplate(layout);
}

void LayoutPrintSheet(Workbook& book, Worksheet& activated)
{
    Worksheet* data = ListReport::BeginListLayout(book, activated, kFirstPrintRow, kColumns);
    if (!data)
        return;
    // Built on the first call and kept. Five formats cover B to F, and column A brings the size to
    // kColumns.
    static const ListReport::ListLines lines{"0.0", "0", "0", "0.000", "0"};
    ListReport::LayoutDriverGroups(activated, *data, kFirstDataRow, kFirstPrintRow, lines);
}

} // namespace mdlPrintJyomuList
