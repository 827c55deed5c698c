#pragma once
// The six option-button names of one owner in table OptionName: the save of the names dialog
// (insert the first time, update afterwards).
#include <QString>
#include <array>

class DbConnection;

// Writes the six names of the owner in one transaction, each a bound parameter. False with the
// database's description in `error` (the transaction rolled back).
bool WriteOptionNames(DbConnection& db, qint32 ownerId, const std::array<QString, 6>& names, QString* error);
