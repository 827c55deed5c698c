#pragma once
// The trip list's export: every row of the list in its current order as comma-separated CP932
// text with CR LF line ends, in the layout of the list (or of the drivers' time columns).
#include "triplist/TripListRow.h"

#include <QString>
#include <QStringList>

enum class TripCsvLayout { DeliveryResults, HighwayDistance, DriversTime, StandardModel0, StandardModel1, SupplyFuel };

// The layout of both header and rows: DeliveryResults, else HighwayDistance, else the drivers'
// time columns when shown, else the list's own.
TripCsvLayout TripCsvLayoutFor(const TripListOptions& options);

// A field as written: quoted, with inner quotes doubled, only when it holds a comma, a quote or
// a line break.
QString CsvField(const QString& text);

// The header line and one line per row 1..N (no line ends).
QStringList TripListCsvLines(const TripRows& rows, const TripListOptions& options);

// Writes the lines to path beside it first and renames the file into place, so a failed
// export leaves an earlier file of that name as it was. False with the reason in *error.
bool WriteTripListCsv(const QString& path, const QStringList& lines, QString* error = nullptr);
