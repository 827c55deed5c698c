#pragma once
// The accounting CSV of a committed card import: one file per import in the accounting
// system's import layout (a header record for the trip, a work record per loading or unloading
// start, a cost record per toll road section), CP932, CR LF, no column names. Written after the
// registration when CsvType is 1; nothing here is reported to the client or undoes the import.
//
// Text fields are written between double quotes with any quote inside doubled, so that a
// place name holding a comma or a quote cannot shift the columns of the accounting import.
#include "core/Places.h"
#include "server/ServerSettings.h"
#include "server/readers/ServerTrip.h"

#include <QString>
#include <QStringList>

namespace kvx {

// The lists the export reads (element 0 of each is the placeholder).
struct CsvLists {
    PlaceList Places;
    TollGateList Gates;
};

// Writes the file when one is due; errors are only logged.
void OutputCsv(const ServerConfig& config, const CsvLists& lists, const ReadRequest& request, const EventItems& events);

// The day folder below CsvFolder, created when missing, with a trailing '/'; empty (logged)
// when CsvFolder does not exist.
QString GetCsvPath(const ServerConfig& config, const ReadRequest& request);
// The full path of the file, or empty when none is to be written.
QString GetCsvName(const ServerConfig& config, const ReadRequest& request);
// The records, one entry per line without its CR LF. False (logged) when a record could not
// be made; lines is then empty.
bool MakeSoftecData(const ServerConfig& config, const CsvLists& lists, const ReadRequest& request,
                    const EventItems& events, QStringList& lines);

// The number as the file shows it: a decimal text longer than four characters keeps its
// last four ("0000" then pads it; -1 gives "-0001").
QString CsvNumber4(qint64 value);
// The index in `places` of the registered place nearest to the event within Radius metres,
// or 0 when none is (entry 0's name is then set to the event's address, or "未捕捉").
int FindCsvPlace(const ServerConfig& config, PlaceList& places, const EventItem& event);
// "<prefix, at most 6> <name, at most 8>" of a toll gate; the placeholder's label for an
// unknown gate.
QString GetTollGateText(const TollGateList& gates, int32_t id);

} // namespace kvx
