/*
 * Turns two table reads into text and value pairs for the combo boxes. Both lists start with the
 * entry for all, whose value 0 means no restriction, and a failed query returns that entry alone,
 * so callers can select index 0 in either case.
 */
#include "batch/BatchLists.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <cmath>

QList<BatchListItem> BatchLists::FillBelongCombo(DbConnection& db)
{
    const QList<BatchListItem> fallback{{QStringLiteral("全所属"), 0}};
    QList<BatchListItem> items = fallback;
    DbReader reader = db.query(QStringLiteral("SELECT ID,Name FROM Belongs WHERE REC_DelFlag=0 ORDER BY ID"));
    if (!reader.ok())
        return fallback;
    while (reader.next()) {
        const qint32 id = static_cast<qint32>(std::lround(NzNumber(reader.value(0))));
        const QVariant name = reader.value(1);
        items.append({name.isNull() ? QString::number(id) : NzText(name), id});
    }
    return items;
}

QList<BatchListItem> BatchLists::FillDriverCombo(DbConnection& db, qint32 belongId)
{
    const QList<BatchListItem> fallback{{QStringLiteral("全乗務員"), 0}};
    QList<BatchListItem> items = fallback;
    // READPAST skips rows locked by another connection instead of waiting for them, so the dialog
    // opens without delay but a driver being edited at that moment can be absent from the list.
    QString sql = QStringLiteral("SELECT ID,Name FROM Drivers WITH (READPAST) WHERE ID>0");
    QVariantList params;
    if (belongId > 0) {
        sql += QStringLiteral(" AND BelongID=?");
        params << belongId;
    }
    DbReader reader = db.query(sql, params);
    if (!reader.ok())
        return fallback;
    while (reader.next()) {
        const qint32 id = static_cast<qint32>(std::lround(NzNumber(reader.value(0))));
        const QString name = NzText(reader.value(1));
        items.append({name.isEmpty() ? QString::number(id) + QStringLiteral(":乗務員名未登録") : name, id});
    }
    return items;
}
