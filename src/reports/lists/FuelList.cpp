/*
 * Sums distance and fuel per vehicle number over a period and writes one line per vehicle into a
 * workbook. The query does the adding up, ReadGeneral copies its result into plain rows, and
 * WriteLines works out the consumption rate while filling the data sheet. One column table serves
 * both the template and the print layout. A stop request ends the writing early, before the end
 * mark is set.
 */
#include "reports/lists/FuelList.h"

#include "coregui/ReportTemplates.h"
#include "core/ValueConverters.h"
#include "reports/DriverGroupList.h"
#include "reports/lists/ListSheets.h"

#include <QStringList>

namespace mdlPrintFuelList {

namespace {

// WriteLines fills the cells in this order, so a column moved here must move there too. The
// formats only shape the display; the cells hold the unrounded numbers.
const QList<ListSheets::Column>& Columns()
{
    static const QList<ListSheets::Column> columns{
        {QStringLiteral("所属"), 19, {}},
        {QStringLiteral("車番"), 8, QStringLiteral("0")},
        {QStringLiteral("走行距離(km)"), 13, QStringLiteral("#,##0.0")},
        {QStringLiteral("給油量(L)"), 11, QStringLiteral("#,##0.0")},
        {QStringLiteral("燃費(km/L)"), 11, QStringLiteral("0.00")},
        {QStringLiteral("主乗務員"), 16, {}},
    };
    return columns;
}

} // namespace

// Groups by vehicle number alone, so vehicles sharing a number fall into one line. Office and main
// driver are not grouped, so SQL needs an aggregate for them, and MIN picks the first name in sort
// order. Distance comes from the meter readings; a trip where either reading is NULL adds nothing
// to it.
ListQuery GetFuelListSql(const BatchCondition& condition, bool byEndTime)
{
    // Without both dates there is no period to bind, so an empty query is returned.
    if (!condition.FromDate.isValid() || !condition.ToDate.isValid())
        return {};
    ListQuery q;
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("MIN(B.Name) AS BelongName"),
                      QStringLiteral(",T.TruckNo"),
                      QStringLiteral(",SUM(SF.MeterEnd - SF.MeterStart) AS Distance"),
                      QStringLiteral(",SUM(SF.SupplyFuel) AS SupplyFuel"),
                      QStringLiteral(",MIN(MD.Name) AS MainDriverName"),
                      QStringLiteral("FROM"), QStringLiteral("General AS G"), QStringLiteral("WITH (READPAST)"),
                      QStringLiteral("INNER JOIN Trucks AS T"), QStringLiteral("ON T.ID=G.TruckID")};
    // This placeholder stands before the period's in the text, so its value must be added first:
    // office 3 gives the parameters 3, from, to, and office 0 gives just from, to.
    if (condition.BelongID > 0) {
        // The office is part of the vehicle join.
        lines << QStringLiteral("AND T.BelongID=?");
        q.Params << condition.BelongID;
    }
    lines << QStringLiteral("INNER JOIN Belongs AS B") << QStringLiteral("ON B.ID=T.BelongID")
          << QStringLiteral("LEFT JOIN Drivers AS MD") << QStringLiteral("ON MD.ID=T.DriverID")
          << QStringLiteral("INNER JOIN SupplyFuel AS SF") << QStringLiteral("ON SF.GeneralID=G.ID")
          << QStringLiteral("WHERE") << (byEndTime ? QStringLiteral("G.EndTime") : QStringLiteral("G.StartTime"))
          << QStringLiteral("BETWEEN ? AND ?")
          << QStringLiteral("AND G.Rec_DelFlag=0")   // deleted trips are in no report
          << QStringLiteral("GROUP BY") << QStringLiteral("T.TruckNo")
          << QStringLiteral("ORDER BY") << QStringLiteral("T.TruckNo");
    // BETWEEN includes both bounds and compares the time of day as well, so ToDate counts up to
    // its exact moment.
    q.Params << condition.FromDate << condition.ToDate;
    // The carriage return also separates the pieces; without it "SELECT" and "MIN(" would run
    // together.
    for (const QString& line : lines)
        q.Sql += line + QLatin1Char('\r');
    return q;
}

// Rows from an earlier run are dropped first, and a failed read leaves the list empty.
bool ReadGeneral(const ListQuery& query, std::vector<FuelListRow>& rows, clsAlarmLong* progMax, clsAlarmLong* progStep)
{
    rows.clear();
    const bool ok = ListReport::ReadRows(query, QStringLiteral("該当データがありません。"), progMax, progStep,
                                         [&rows](const DbReader& r) {
        FuelListRow row;
        row.BelongName = NzText(r.value(QStringLiteral("BelongName")));
        row.TruckNo = ToLong(NzNumber(r.value(QStringLiteral("TruckNo"))));
        row.Distance = NzSingle(r.value(QStringLiteral("Distance")));
        row.SupplyFuel = NzSingle(r.value(QStringLiteral("SupplyFuel")));
        row.MainDriverName = NzText(r.value(QStringLiteral("MainDriverName")));
        rows.push_back(std::move(row));
    });
    if (!ok)
        rows.clear();
    return ok;
}

// A free range shows both dates on two lines, with padded months and days. Otherwise the heading
// is just the year and month of ToDate in full-width characters, where month 5 has no leading
// zero.
QString PeriodHeading(const BatchCondition& condition)
{
    if (condition.RangeKind != 0)
        return condition.FromDate.toString(QStringLiteral("yyyy年MM月dd日")) + QLatin1Char('\r') + QStringLiteral("～") +
               condition.ToDate.toString(QStringLiteral("yyyy年MM月dd日"));
    return ListReport::ToFullWidth(
        QStringLiteral("%1年 %2月").arg(condition.ToDate.date().year()).arg(condition.ToDate.date().month()));
}

void WriteLines(const BatchCondition& condition, const std::vector<FuelListRow>& rows, Worksheet& data,
                Worksheet& print, clsAlarmLong* progStep)
{
    print.setValue(1, 2, condition.RangeKind != 0 ? QStringLiteral("　　燃料集計表") : QStringLiteral("燃料集計表"));
    print.setValue(1, 1, PeriodHeading(condition));
    int row = ListSheets::kFirstDataRow;
    for (const FuelListRow& f : rows) {
        // 350 km on 100 L gives 3.5 km/L. A vehicle with no fuel gets 0, which avoids a division
        // by zero.
        const double rate = f.SupplyFuel != 0 ? f.Distance / f.SupplyFuel : 0.0;
        data.setValues(row, 1, {{f.BelongName, f.TruckNo, f.Distance, f.SupplyFuel, rate, f.MainDriverName}});
        ++row;
        ListReport::Step(progStep);
        // Asked after each line, so a long list stops soon. Leaving here skips the star below,
        // which marks a completely written list.
        if (ListReport::CancelRequested(progStep))
            return;   // stopped: the writer drops the workbook
    }
    // Stands in the row after the last vehicle, or in the first data row when there is none.
    data.setValue(row, 1, QStringLiteral("*"));
}

void WriteFuelList(const BatchCondition& condition, const std::vector<FuelListRow>& rows, clsAlarmLong* progStep)
{
    ListReport::WriteList(kTemplateFile, progStep,
                          [&](Worksheet& data, Worksheet& print) { WriteLines(condition, rows, data, print, progStep); });
}

void PrintFuelList(const BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progStep, bool byEndTime)
{
    std::vector<FuelListRow> rows;
    // The query is built inside the first step, and both steps share the local rows by reference.
    ListReport::RunList([&] { return ReadGeneral(GetFuelListSql(condition, byEndTime), rows, progMax, progStep); },
                        [&] { WriteFuelList(condition, rows, progStep); });
}

// The sheet carries the plain title; WriteLines sets the title again, with two full-width spaces
// in front for a free range.
std::unique_ptr<Workbook> FuelListTemplate()
{
    return ListSheets::MakeTemplate(QString::fromUtf8(kDefinition), QStringLiteral("燃料集計表"), Columns());
}

void LayoutPrintSheet(Workbook& book, Worksheet& activated)
{
    ListSheets::LayoutLines(book, activated, Columns());
}

} // namespace mdlPrintFuelList

// Passes the template and layout functions themselves, so nothing is built until they are called.
// File name and definition name must be the constants used by WriteFuelList and FuelListTemplate.
void RegisterFuelListTemplates()
{
    ListReport::AddTemplate({QString::fromUtf8(mdlPrintFuelList::kTemplateFile), QString::fromUtf8(mdlPrintFuelList::kDefinition),
                             mdlPrintFuelList::FuelListTemplate, mdlPrintFuelList::LayoutPrintSheet,
                             ListReport::ListMarks(ListSheets::kFirstPrintRow, ListSheets::kFirstDataRow),
                             ListReport::ListFilled(ListSheets::kFirstPrintRow)});
}
