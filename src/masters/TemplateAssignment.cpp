/*
 * Stores which criterion template is the default and which one each vehicle uses. The list page
 * reads vehicles through ReadTruckTemplateRows and hands chosen IDs to ApplyTemplateToTrucks.
 * Failures return false and put the database's reason in the optional error text.
 */
#include "masters/TemplateAssignment.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

namespace {

// The search text taken literally by "LIKE ? ESCAPE '\'" on both engines.
QString EscapeLike(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        // A backslash goes before each special character, the backslash included: "5%_" becomes
        // "5\%\_". "[" opens a character set in SQL Server patterns.
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'[')
            out += u'\\';
        out += c;
    }
    return out;
}

// The local clock to the second, as the stamp columns hold it.
QDateTime Stamp(const QDateTime& now)
{
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

} // namespace

bool UpdateDefaultCriterion(DbConnection& db, const QString& name, const QDateTime& now, QString* error)
{
    if (db.execute(QStringLiteral("UPDATE Rank SET DefaultCriterionID=?,REC_Update=? WHERE ID=1"), {name, Stamp(now)}))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

bool ReadTruckTemplateRows(DbConnection& db, const QString& filter, std::vector<TruckTemplateRow>& rows, QString* error)
{
    rows.clear();
    QString sql = QStringLiteral("SELECT ID,RegNumber,H_RES_01 FROM Trucks WHERE REC_DelFlag=0");
    QVariantList params;
    // With no filter the LIKE is left out, so vehicles whose RegNumber is NULL are listed too; a
    // NULL never matches LIKE.
    if (!filter.isEmpty()) {
        sql += QStringLiteral(" AND RegNumber LIKE ? ESCAPE '\\'");
        params << QString(u'%' + EscapeLike(filter) + u'%');
    }
    sql += QStringLiteral(" ORDER BY ID");
    DbReader r = db.query(sql, params);
    while (r.ok() && r.next()) {
        TruckTemplateRow row;
        row.ID = qint32(NzInteger(r.value(0)));
        if (row.ID <= 0)
            continue;
        row.Text = NzText(r.value(1));
        if (row.Text.isEmpty())
            row.Text = QString::number(row.ID) + QStringLiteral(":未登録");
        row.TemplateName = NzText(r.value(2)).toUpper();
        rows.push_back(row);
    }
    // The loop ends both at the last row and on a fault, so the reader is asked again here.
    if (!r.ok()) {
        if (error)
            *error = r.error().isEmpty() ? db.lastError() : r.error();
        return false;
    }
    return true;
}

// truckIds must not be empty, as the list is joined into IN(...): 3 and 8 give IN(3,8). The IDs
// are integers, so no text enters the SQL.
bool ApplyTemplateToTrucks(DbConnection& db, const QString& name, const QList<qint32>& truckIds, const QDateTime& now,
                           QString* error)
{
    QStringList ids;
    for (qint32 id : truckIds)
        ids << QString::number(id);
    if (db.beginTransaction() &&
        db.execute(QStringLiteral("UPDATE Trucks SET H_RES_01=?,REC_Update=? WHERE ID IN(") + ids.join(u',') + u')',
                   {name, Stamp(now)}) &&
        db.commit())
        return true;
    // Read before the rollback, so it is the failed step's reason.
    if (error)
        *error = db.lastError();
    db.rollback();
    return false;
}
