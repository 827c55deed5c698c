/*
 * Builds the statement for trips joined with their drivers, runs a read step before a write step,
 * and turns driver groups on a data sheet into formatted print lines. The layout works from cell
 * contents alone: whether columns A and C are filled tells a head, a trip, a total and the end
 * apart.
 */
#include "reports/DriverGroupList.h"

#include <algorithm>

namespace ListReport {

// A trip with two drivers gives two rows. Parameters are positional, so a question mark inside
// `columns` or `joins` would shift the bindings.
ListQuery DriverTripsQuery(const BatchCondition& condition, const QStringList& columns, const QStringList& joins,
                           bool ownOffice, const QString& orderBy)
{
    if (!condition.FromDate.isValid() || !condition.ToDate.isValid())
        return {};
    const QStringList all = QStringList{QStringLiteral("G.ID"), QStringLiteral("D.ID AS DriverID"),
                                        QStringLiteral("D.Name AS DriverName"), QStringLiteral("G.StartTime")}
                            + columns;
    // READPAST skips rows locked by another transaction instead of waiting, so a trip being saved
    // can be absent from the list. The inner join on Trucks drops trips without a vehicle record.
    QStringList sql{QStringLiteral("SELECT"), all.join(QStringLiteral(", ")),
                    QStringLiteral("FROM"), QStringLiteral("General AS G"), QStringLiteral("WITH (READPAST)"),
                    QStringLiteral("INNER JOIN DriversOfOp AS DOF"), QStringLiteral("WITH (READPAST)"),
                    QStringLiteral("ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"),
                    QStringLiteral("INNER JOIN Drivers AS D"), QStringLiteral("ON D.ID=DOF.DriverID"),
                    QStringLiteral("INNER JOIN Trucks AS T"), QStringLiteral("ON T.ID=G.TruckID")};
    sql << joins;
    sql << QStringLiteral("WHERE") << QStringLiteral("G.StartTime") << QStringLiteral("BETWEEN ? AND ?")
        // Deleted trips are in no report.
        << QStringLiteral("AND G.Rec_DelFlag=0");
    ListQuery q;
    q.Params << condition.FromDate << condition.ToDate;
    // Each filter adds its mark and its value together, which keeps them in step: office 3 and
    // driver 12 give from, to, 3, 12.
    if (ownOffice && condition.BelongID > 0) {
        // The driver's own office, whatever vehicle was driven.
        sql << QStringLiteral("AND D.BelongID = ?");
        q.Params << condition.BelongID;
    }
    if (condition.DriverID != 0) {
        sql << QStringLiteral("AND D.ID = ?");
        q.Params << condition.DriverID;
    }
    sql << QStringLiteral("ORDER BY") << orderBy;
    q.Sql = sql.join(QLatin1Char(' '));
    return q;
}

QStringList SpeedBandColumns()
{
    return {QStringLiteral("G.EnergyLoss20"), QStringLiteral("G.EnergyLoss40"), QStringLiteral("G.EnergyLoss60"),
            QStringLiteral("G.EnergyLoss80"),  QStringLiteral("G.Dist20"),        QStringLiteral("G.Dist40"),
            QStringLiteral("G.Dist60"),        QStringLiteral("G.Dist80")};
}

// A false read and an exception from either step end alike for the caller, who gets neither a
// result nor the exception.
void RunList(const std::function<bool()>& read, const std::function<void()>& write)
{
    try {
        if (read())
            write();
    } catch (...) {
        // Nothing of a failed list is kept.
    }
}

bool WriteList(const char* templateFile, clsAlarmLong* progStep,
               const std::function<void(Worksheet& data, Worksheet& print)>& write)
{
    return RunWriter(QString::fromUtf8(templateFile), write, CancelHook(progStep));
}

// The list is one longer than numberFormats, as column A comes first: five formats give six cells.
QList<CellFormat> ListLineFormats(bool bold, const QColor& fill, BorderStyle top,
                                  std::initializer_list<const char*> numberFormats)
{
    const CellFormat base = ListLineCell(bold, fill, top);
    QList<CellFormat> cells{base};
    for (const char* format : numberFormats) {
        if (format) {
            cells << NumberCell(base, format);
        } else {
            CellFormat text = base;
            text.HAlignment = HAlign::Right;
            cells << text;
        }
    }
    return cells;
}

ListLines::ListLines(std::initializer_list<const char*> numberFormats)
    : Head(ListLineFormats(true, ExcelColorIndex(34), BorderStyle::Medium, numberFormats)),
      Plain(ListLineFormats(false, QColor(), BorderStyle::Thin, numberFormats)),
      Total(ListLineFormats(true, QColor(), BorderStyle::Double, numberFormats))
{
}

void FormatListLine(Worksheet& print, int out, const QList<CellFormat>& formats)
{
    for (int col = 1; col <= int(formats.size()); ++col)
        print.setFormat(out, col, formats[col - 1]);
}

void LayoutDriverGroups(Worksheet& print, const Worksheet& data, int firstDataRow, int firstPrintRow,
                        const ListLines& lines)
{
    const int columns = int(lines.Plain.size());
    int out = firstPrintRow;
    // Both counters advance together, also on continue, so with starts 11 and 4 data row 13 prints
    // on row 6. Column C is tested for being set, not for its value, so a count of 0 still makes a
    // trip line.
    for (int r = firstDataRow;; ++r, ++out) {
        const QVariant a = data.value(r, 1);
        const QVariant c = data.value(r, 3);
        const bool named = a.isValid() && !a.toString().isEmpty();
        if (!named && !c.isValid())
            break;   // the end mark, or nothing more
        if (!c.isValid()) {
            print.setValue(out, 1, a);
            print.setValue(out, 2, QStringLiteral("%1件").arg(data.value(r, 2).toDouble()));
            FormatListLine(print, out, lines.Head);
            continue;
        }
        print.setValue(out, 1, named ? a : QVariant(QStringLiteral("合計")));
        for (int col = 2; col <= columns; ++col)
            print.setValue(out, col, data.value(r, col));
        FormatListLine(print, out, named ? lines.Plain : lines.Total);
    }
    // Here out is one past the last line: a group of two trips from row 4 fills rows 4 to 7 and
    // leaves out at 8. With no lines the area ends just above firstPrintRow.
    print.pageSetup().PrintArea = {1, 1, std::max(out - 1, firstPrintRow - 1), columns};
}

} // namespace ListReport
