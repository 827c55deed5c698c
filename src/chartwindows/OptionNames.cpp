/*
 * Saves an owner's names inside one transaction, where a row count decides between insert and
 * update. Each failure leaves through the same lambda, so the caller gets false and no
 * half-finished transaction stays open.
 */
#include "chartwindows/OptionNames.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

bool WriteOptionNames(DbConnection& db, qint32 ownerId, const std::array<QString, 6>& names, QString* error)
{
    const auto fail = [&db, error] {
        // The error text is fetched before the rollback, which is itself a database call and could
        // replace it.
        if (error)
            *error = db.lastError();
        // If beginTransaction itself failed, there may be nothing to roll back.
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    if (!db.beginTransaction())
        return fail();
    bool ok = false;
    const QVariant count =
        db.scalar(QStringLiteral("SELECT COUNT(VehicleID) FROM OptionName WHERE VehicleID=?"), {ownerId}, &ok);
    if (!ok)
        return fail();
    QVariantList params;
    for (const QString& n : names)
        params.append(n);
    bool written;
    if (NzNumber(count) <= 0) {
        // Placeholders are filled by position: the owner comes first in the INSERT but last in the
        // UPDATE, where it belongs to the WHERE clause.
        params.prepend(ownerId);
        written = db.execute(QStringLiteral("INSERT INTO OptionName (")
                                 + QStringLiteral("VehicleID,Opt1Name,Opt2Name,Opt3Name,Opt4Name,Opt5Name,Opt6Name")
                                 + QStringLiteral(") VALUES (?,?,?,?,?,?,?)"),
                             params);
    } else {
        params.append(ownerId);
        written = db.execute(QStringLiteral("UPDATE OptionName SET Opt1Name=?,Opt2Name=?,Opt3Name=?,Opt4Name=?,"
                                            "Opt5Name=?,Opt6Name=? WHERE VehicleID=?"),
                             params);
    }
    // A failed commit counts as a failed save and is rolled back too.
    if (!written || !db.commit())
        return fail();
    return true;
}
