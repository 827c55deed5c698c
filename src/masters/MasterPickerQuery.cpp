/*
 * Turns a kind of master and a few options into a list of IDs and names to pick from. The options
 * choose one fixed statement, and for vehicles a period worked out from the selected date is bound
 * to it. The loader runs that statement, formats the IDs and fills in missing names; the
 * preselection afterwards works on the loaded rows alone, without the database.
 */
#include "masters/MasterPickerQuery.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

#include <QTime>

MasterPickerOptions MasterPickerOptions::FromConfig(int masterType)
{
    // MasterSelectType stays 0 and SelectDate stays invalid, so for kind 6 the caller has to set
    // the date before the statement is built.
    MasterPickerOptions o;
    o.MasterType = masterType;
    o.BBMode = TheConfig().BBMode;
    o.HighwayDistanceMode = TheConfig().FeatureFlags.HasHighwayDistance;
    return o;
}

QString MasterKindWord(int t)
{
    switch (t) {
    case 4: return QStringLiteral("車種");
    case 5: return QStringLiteral("所属");
    case 6: return QStringLiteral("車両");
    case 7: return QStringLiteral("乗務員");
    case 8: return QStringLiteral("場所");
    default: return QString();
    }
}

MasterPeriod MasterPickerPeriod(int selectType, const QDate& d)
{
    if (selectType == 2) {
        // The last day is found by going to the first of the next month and one day back:
        // 2024-02-10 gives 2024-03-01 less a day, so the period ends on 2024-02-29 at 23:59:59.
        const QDate first(d.year(), d.month(), 1);
        return {QDateTime(first, QTime(0, 0, 0)), QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59))};
    }
    // Seven days back plus the day itself: 10 May gives 3 May 00:00:00 to 10 May 23:59:59.
    return {QDateTime(d.addDays(-7), QTime(0, 0, 0)), QDateTime(d, QTime(23, 59, 59))};
}

MasterStatement BuildMasterSql(const MasterPickerOptions& o)
{
    switch (o.MasterType) {
    case 4: return {QStringLiteral("SELECT ID,Name FROM Class WHERE REC_DelFlag=0 ORDER BY ID"), {}};
    case 5: return {QStringLiteral("SELECT ID,Name FROM Belongs WHERE REC_DelFlag=0 ORDER BY ID"), {}};
    case 7: return {QStringLiteral("SELECT ID,Name FROM Drivers WHERE REC_DelFlag=0 AND ID>0 ORDER BY ID"), {}};
    case 8: return {QStringLiteral("SELECT ID,Name FROM Places WHERE REC_DelFlag=0 ORDER BY ID"), {}};
    case 6: break;
    default: return {};
    }
    const MasterPeriod p = MasterPickerPeriod(o.MasterSelectType, o.SelectDate);
    // DISTINCT folds the many trips of a vehicle into one row. Type has to stay the third column,
    // because LoadMasterList reads it by position.
    QString sql = QStringLiteral("SELECT DISTINCT T.TruckNo AS ID,T.RegNumber AS Name,T.Type"
                                 " FROM General AS G WITH (READPAST)"
                                 " INNER JOIN Trucks AS T  ON T.ID=G.TruckID"
                                 " WHERE G.ID>0 AND G.Distance>0"
                                 " AND G.ManualFlag=0 AND G.Rec_DelFlag=0");
    // A vehicle without a Type counts as a truck. Any BBMode other than 0 and 1 adds no condition.
    if (o.BBMode == 0)
        sql += QStringLiteral(" AND (Type IS NULL OR TYPE = 0)");
    else if (o.BBMode == 1)
        sql += QStringLiteral(" AND Type = 1");
    sql += QStringLiteral(" AND G.StartTime BETWEEN ? AND ? ORDER BY T.TruckNo");
    return {sql, {p.Start, p.End}};
}

std::vector<MasterPickerRow> LoadMasterList(DbConnection& db, const MasterPickerOptions& o)
{
    std::vector<MasterPickerRow> rows;
    const MasterStatement s = BuildMasterSql(o);
    if (s.Sql.isEmpty())
        return rows;
    DbReader r = db.query(s.Sql, s.Params);
    if (!r.ok())
        return rows;
    const bool codes = o.MasterType == 5 && o.HighwayDistanceMode;
    const bool markBB = o.MasterType == 6 && o.BBMode == 2;
    while (r.next()) {
        MasterPickerRow row;
        row.ID = qint32(NzInteger(r.value(0)));
        row.IdText = codes ? FormatCode6(row.ID) : QString::number(row.ID);
        row.Name = NzText(r.value(1));
        // The substitute name carries the plain ID, even where IdText shows the six-digit code.
        if (row.Name.isEmpty())
            row.Name = QString::number(row.ID) + QStringLiteral(":未登録");
        if (markBB && NzInteger(r.value(2)) == 1)
            row.Name += QStringLiteral(" (BB)");
        rows.push_back(row);
    }
    return rows;
}

int PreselectedRow(const std::vector<MasterPickerRow>& rows, qint32 id)
{
    // An empty list gives 1 as well, so the result does not prove that such a row exists.
    int found = 1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ID == id)
            found = int(i) + 1;
    return found;
}
