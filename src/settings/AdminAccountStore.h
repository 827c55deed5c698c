#pragma once
// The administrator account: the reserved row of Drivers with ID -1, whose QUIVeID and
// QUIVePW the maintenance logon compares in its administrator mode.
#include <QString>

class DbConnection;
struct AdminAccount;

// Writes the account (inserting the row the first time) on `db`, values bound; on success the
// account in memory takes the new values. False with the database's reason in `error`.
bool SaveAdminAccount(DbConnection& db, AdminAccount& account, const QString& id, const QString& password,
                      QString& error);
