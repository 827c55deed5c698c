/*
 * Queries the database for one value of a trip.
 */
#include "proptest/KvxCaseTest.h"

QString KvxCaseTest::Column(const QString& column, qint32 id)
{
    // Placeholders bind values, not column names.
    DbReader r = db.query(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM General WHERE ID=?"), {id});
    return r.next() ? r.value(0).toString() : QString();
}
