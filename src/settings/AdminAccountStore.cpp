/*
 * Stores the administrator logon by an update first and an insert when no row was updated, then
 * copies the values into the account in memory.
 */
#include "settings/AdminAccountStore.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"

bool SaveAdminAccount(DbConnection& db, AdminAccount& account, const QString& id, const QString& password,
                      QString& error)
{
    // Stays 0 for an account that does not exist yet, which sends it straight to the insert.
    qint64 rows = 0;
    if (account.Exists) {
        if (!db.execute(QStringLiteral("UPDATE Drivers SET QUIVeID=?,QUIVePW=?,REC_UpDate=GETDATE() WHERE ID=-1"),
                        {id, password}, &rows)) {
            error = db.lastError();
            return false;
        }
    }
    // A row removed since the account was read is written again rather than lost.
    if (rows == 0
        && !db.execute(QStringLiteral("INSERT INTO Drivers (ID,Name,BelongID,QUIVeID,QUIVePW,QUIVeClass,REC_NewDate,REC_UpDate)"
                                      " VALUES (-1,'qelto',0,?,?,2,GETDATE(),GETDATE())"),
                       {id, password})) {
        error = db.lastError();
        return false;
    }
    // Reached only after a successful write, so a failure leaves the account in memory unchanged.
    account.ID = id;
    account.Password = password;
    account.Exists = true;
    return true;
}
