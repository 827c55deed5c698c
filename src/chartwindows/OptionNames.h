#pragma once
// The six option-button names of one owner in table OptionName: whose row the trip loader
// reads, and the save of the names dialog (insert the first time, update afterwards).
#include "trip/TripData.h"

#include <QString>
#include <array>

class DbConnection;

// The owner whose names the trip shows: its first driver in the GPS-logger database model
// (system model 1), its vehicle in the classic model.
qint32 OptionNameOwnerId(const GeneralData& trip, int systemModel);

// Writes the six names of the owner in one transaction, each a bound parameter. False with the
// database's description in `error` (the transaction rolled back).
bool WriteOptionNames(DbConnection& db, qint32 ownerId, const std::array<QString, 6>& names, QString* error);
