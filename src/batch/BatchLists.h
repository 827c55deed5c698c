#pragma once
// The office and driver lists of the batch dialogs. A failing read leaves only the entry
// for all ("全所属" / "全乗務員"), without a message.
#include <QList>
#include <QString>

class DbConnection;

struct BatchListItem {
    QString Text;
    qint32 Value = 0;
};

class BatchLists {
public:
    // "全所属" (0), then the live offices by ID; an office without a name shows its ID.
    static QList<BatchListItem> FillBelongCombo(DbConnection& db);
    // "全乗務員" (0), then the drivers (ID above 0) of the office when belongId > 0, in the
    // database's order; a driver without a name shows its ID and ":乗務員名未登録".
    static QList<BatchListItem> FillDriverCombo(DbConnection& db, qint32 belongId);
};
