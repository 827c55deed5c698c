/*
 * Turns the period and filter choices of a trip window into a list of rows and shows that list as
 * a checkable table. BuildTripQuery composes the statement with its bound values, LoadTripRows
 * runs it into a vector, and TripRowsModel displays that same vector through a pointer, writing
 * ticks straight back into it. CheckedTripIdList and AnyRowChecked then read the ticks from the
 * rows, without the view. As the model keeps no copy, code that replaces the vector must call
 * Rebuild afterwards, and code that changes fields in bulk must call Refresh.
 */
#include "batch/CheckList.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <cmath>

namespace {

const QString kNoBelong = QStringLiteral("(所属登録なし)");

}   // namespace

TripQuery BuildTripQuery(const TripQueryInput& input)
{
    QDate first;
    QDate last;
    // Any day of the month will do: 2024-02-15 gives 2024-02-01 as first, and one month on less
    // one day gives 2024-02-29 as last.
    if (input.MonthOption) {
        first = QDate(input.Month.year(), input.Month.month(), 1);
        last = first.addMonths(1).addDays(-1);
    } else {
        first = input.DayFrom;
        last = input.DayTo;
    }

    TripQuery q;
    // The join to DriversOfOp yields one row per trip and driver. READPAST skips rows locked by
    // another transaction instead of waiting, so a trip being written at that moment can be absent
    // until the next read.
    q.Sql = QStringLiteral("SELECT G.ID,G.StartTime,G.EndTime"
                           ",T.RegNumber,B.Name AS BelongName,D.Name AS DriverName"
                           " FROM General AS G WITH (READPAST)"
                           " INNER JOIN DriversOfOp AS DOF WITH (READPAST)"
                           " ON DOF.GeneralID=G.ID AND DOF.Rec_DelFlag=0"
                           " INNER JOIN Drivers AS D ON D.ID=DOF.DriverID");
    // The placeholders are positional: each value must be appended to Params in the order its "?"
    // appears in the text, here driver, office, period start, period end.
    if (input.DriverID > 0) {
        q.Sql += QStringLiteral(" AND D.ID=?");
        q.Params << input.DriverID;
    }
    if (input.BelongID > 0) {
        q.Sql += QStringLiteral(" AND D.BelongID=?");
        q.Params << input.BelongID;
    }
    // The LEFT JOIN keeps drivers whose office is not found. Trucks must stay the last join,
    // because the vehicle-type condition below is appended to its ON clause.
    q.Sql += QStringLiteral(" LEFT JOIN Belongs AS B ON B.ID=D.BelongID"
                            " INNER JOIN Trucks AS T ON T.ID=G.TruckID");
    if (input.VehicleTypeFilter) {
        // BBMode 0 gives standard vehicles and 1 motorcycles, whatever StandardOnly says; with 2,
        // StandardOnly decides. A vehicle without a type counts as standard.
        const bool standard = input.BBMode == 0 || (input.BBMode != 1 && input.StandardOnly);
        q.Sql += standard ? QStringLiteral(" AND (T.Type IS NULL OR T.TYPE = 0)") : QStringLiteral(" AND (T.Type = 1)");
    }
    // Two drivers of one trip come in the order they were linked, so the list is stable.
    q.Sql += QStringLiteral(" WHERE G.ID>0 AND G.Distance>0"
                            " AND G.ManualFlag=0 AND G.Rec_DelFlag=0"
                            " AND G.flgOrvane>=100"
                            " AND G.StartTime BETWEEN ? AND ?"
                            " ORDER BY G.ID DESC,DOF.ID");
    // The start time alone decides: a trip that begins on the last day at 22:00 and ends the next
    // morning is listed.
    q.Params << QDateTime(first, QTime(0, 0, 0)) << QDateTime(last, QTime(23, 59, 59));
    return q;
}

bool LoadTripRows(DbConnection& db, const TripQueryInput& input, std::vector<BatchTripRow>& rows)
{
    rows.clear();
    const TripQuery q = BuildTripQuery(input);
    DbReader reader = db.query(q.Sql, q.Params);
    if (!reader.ok())
        return false;
    // Rows are gathered in a local vector and handed over after a complete read, so an error
    // halfway cannot leave a partial list.
    std::vector<BatchTripRow> read;
    while (reader.next()) {
        BatchTripRow row;
        row.ID = static_cast<qint32>(std::lround(NzNumber(reader.value(0))));
        row.StartTime = NzDate(reader.value(1));
        row.EndTime = NzDate(reader.value(2));
        row.RegNumber = NzText(reader.value(3));
        row.BelongName = NzText(reader.value(4));
        if (row.BelongName.isEmpty())
            row.BelongName = kNoBelong;
        row.DriverName = NzText(reader.value(5));
        read.push_back(std::move(row));
    }
    // Asked again because the loop also ends when reading fails, not just after the last row.
    if (!reader.ok())
        return false;
    rows = std::move(read);
    return true;
}

// With rows 12 (ticked), 11 (not ticked) and 10 (ticked) the result is "12,10"; without ticks it
// is an empty string.
QString CheckedTripIdList(const std::vector<BatchTripRow>& rows)
{
    QStringList ids;
    for (const BatchTripRow& row : rows) {
        if (row.IsChecked)
            ids << QString::number(row.ID);
    }
    return ids.join(u',');
}

bool AnyRowChecked(const std::vector<BatchTripRow>& rows)
{
    for (const BatchTripRow& row : rows) {
        if (row.IsChecked)
            return true;
    }
    return false;
}

QString TripRowPeriodText(const BatchTripRow& row)
{
    const QString format = QStringLiteral("yyyy/MM/dd");
    return row.StartTime.toString(format) + QStringLiteral("～") + row.EndTime.toString(format);
}

QString TripCountText(qsizetype count)
{
    return QStringLiteral("[件数:%1件]").arg(count);
}

TripRowsModel::TripRowsModel(std::vector<BatchTripRow>* rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows)
{
}

// A valid parent means a child of a cell; a flat table has none, so Qt expects 0 here and in
// columnCount.
int TripRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

int TripRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant TripRowsModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the vector's present size, since it may have shrunk before the
    // view heard of it through Rebuild.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const BatchTripRow& row = (*rows_)[static_cast<size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == 0)
        return row.IsChecked ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return TripRowPeriodText(row);
    case 1:
        return QString::number(row.ID);
    case 2:
        return row.BelongName;
    case 3:
        return row.DriverName;
    case 4:
        return row.RegNumber;
    default:
        return {};
    }
}

// Any value other than Qt::Checked unticks the row. A tick belongs to the row, not the trip, so
// the second driver's row of the same trip keeps its own.
bool TripRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    (*rows_)[static_cast<size_t>(index.row())].IsChecked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TripRowsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TripRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"運行期間", "ID", "所属", "乗務員", "車両"};
    return section >= 0 && section < 5 ? QString::fromUtf8(titles[section]) : QVariant();
}

// Call it after the vector has been replaced. The reset makes the view drop its selection and
// current row, so a caller that wants them back must select again.
void TripRowsModel::Rebuild()
{
    beginResetModel();
    endResetModel();
}

void TripRowsModel::Refresh()
{
    // An empty list has no first or last cell to name in the signal.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TripRowsModel::ColumnWidth(int column)
{
    // Taken at 15 twips to the pixel with the fraction dropped: 2680 gives 178 and 650 gives 43.
    // An unknown column gives 0.
    static const int twips[] = {2680, 650, 1280, 1280, 1600};
    return column >= 0 && column < 5 ? twips[column] / 15 : 0;
}
