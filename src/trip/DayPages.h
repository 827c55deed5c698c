#pragma once
// Day pages of the loaded trip: the OpData rows (one per calendar day) decoded from their two
// stored layouts into per-second arrays, the G-sensor baselines and the derived mileage.
//
// Layouts, chosen by the trip's LockFlag: 3 or less is the older one (multi-byte values
// big-endian; Temp1/Temp2 of card data as single bytes), above 3 the newer one (little-endian,
// as the import server packs the series, copied in bulk). Both store signed values in two's
// complement.
#include "shared/GBaseline.h"
#include "trip/TripData.h"

#include <QByteArray>

class DbConnection;

// One stored OpData row; a column that was not read stays empty.
struct OpDataRow {
    qint32 Page = 0;
    QDateTime RecDate = DayZero();    // date part
    QDateTime RecStart = DayZero();   // time of day
    QDateTime RecEnd = DayZero();     // time of day
    QByteArray Speed, Revolution, Distance, AccFlow, Latitude, Longitude, Direction;
    QByteArray Temp1, Temp2, Temp3, Temp4, GSenX, GSenY, GSenZ, Mileage;
    QByteArray Holes;   // card pages with a hole only
};

// Reads the trip's OpData rows and builds the pages (strips, ideal speed, mileage and GPS
// clean-up included). On failure shows the page-read message, leaves element 0 alone and
// returns false; *error (when given) receives the message text.
// tripHasEvents: the trip has stored events the card gave (ReadTripEvents), whether the paired
// list kept any or not.
bool ReadTripPages(DbConnection& db, GeneralData& header, OpDataPageArray& pages,
                   const EventDataArray& events, bool tripHasEvents, quint8 mileConvert, QString* error = nullptr);

// Builds the pages from rows already read (rows[k - 1] becomes page k).
bool BuildDayPages(GeneralData& header, const std::vector<OpDataRow>& rows, OpDataPageArray& pages,
                   const EventDataArray& events, quint8 mileConvert, bool tripHasEvents = false);

// Column decoders: element 1 onwards of the page array from the column's bytes. A word column
// in byteMode holds one unsigned byte per element (Temp1/Temp2 of card data, older layout).
void CopyByteSamples(std::vector<quint8>& target, const QByteArray& column);
void ConvertWordSamples(const GeneralData& header, std::vector<qint16>& target,
                        const QByteArray& column, bool byteMode);
void ConvertLongSamples(const GeneralData& header, std::vector<qint32>& target,
                        const QByteArray& column);

// The G baselines of a page come from CalcGBaseline (GBaseline.h, axis 0 X, 1 Y, 2 Z), the
// same procedure the import server's readers use.

// Mileage from fuel and distance when none is stored: each sample gets the distance per fuel
// over the 60 samples from it, across pages.
void DeriveMileage(const GeneralData& header, OpDataPageArray& pages);

// True when the trip's columns are stored in the older (big-endian) layout.
inline bool IsOlderLayout(const GeneralData& header)
{
    return header.LockFlag <= 3;
}
