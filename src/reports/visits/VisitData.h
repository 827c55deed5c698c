#pragma once
// What the visit registration window computes, reads and writes, apart from the window: the
// work list of the opened trip (one row per log-on, end, option button, engine and full-idling
// event), the place choices nearest first, the save of the place assignments and meter
// readings, and the registration of a new place.
#include "core/Places.h"
#include "trip/TripData.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class DbConnection;

namespace visits {

// The pending-place unit of the map: the position of the row last clicked.
constexpr int kPendingUnit = 1000000000;

// Log-on, end of recording, option button, engine on/off, full idling start/end.
bool IsWorkListEvent(qint32 eventNo);

// One row of the work list.
struct VisitRow {
    QString Time;          // "yyyy/MM/dd hh:mm:ss"
    QString Work;          // the event's name
    QString PlaceName;     // empty when the row has no place
    QString Address;
    qint32 PlaceID = 0;    // the row's place, 0 when none
    qint32 OperationID = 0;
    qint32 EventIndex = 0; // index in the trip's events
    int Mark = 0;          // 1: the place differs from the event's stored one, "OK" writes it
};

// The main window's address search: true when found; the text is always set.
using AddressSearch = std::function<bool(qint32 latitude, qint32 longitude, QString& address)>;

// The work list in event order. A stored place that is still registered wins; otherwise the
// nearest place within radiusMetres; a row whose place differs from the stored one is marked.
std::vector<VisitRow> BuildWorkList(const GeneralData& general, const EventDataArray& events, const PlaceList& places,
                                    qint32 radiusMetres, const AddressSearch& address);

// Distance (metres, single precision; -1 without a position) of every place from the
// position, then the places (from index 1) sorted ascending by it. Equal distances keep their
// order, so places without a position come first.
void SetPlaceDistance(PlaceList& places, double latitude, double longitude);

struct PlaceChoice {
    QString Text;      // name, TAB, "#0.0" metres, "m"
    qint32 ID = 0;
};
// The places within radiusMetres in the current order (after SetPlaceDistance): the walk ends
// at the first place beyond the radius and skips places without a position.
std::vector<PlaceChoice> PlaceChoices(const PlaceList& places, qint32 radiusMetres);

// One marked row for the save.
struct VisitAssignment {
    qint32 EventIndex = 0;
    qint32 PlaceID = 0;
    qint32 OperationID = 0;
};

// Writes the meter readings (departure, return: the fields' texts), raises the vehicle's
// reading to the return reading when it is lower, and writes the assigned events, in one
// transaction. The trip in memory takes the new values only after the commit; on a failure it
// stays as it was and the error text is set.
bool SaveVisitData(DbConnection& db, GeneralData& general, EventDataArray& events, const QString& departure,
                   const QString& returned, const std::vector<VisitAssignment>& assignments, QString* error);

// One more than the largest place identifier, deleted rows included (1 for an empty table).
qint32 NextPlaceId(DbConnection& db);

struct NewPlace {
    QString Name, Kana, Address;
    QString LatitudeText, LongitudeText;   // "N…", "E…"
};
// Inserts the place in its own transaction. The identifier is computed again inside the
// transaction (and once more after a key clash with another workstation); *id receives the
// one written. False with the error text on a failure (rolled back).
bool InsertPlace(DbConnection& db, const NewPlace& place, qint32* id, QString* error);

// The place as the window's list keeps it after a registration.
PlaceData PlaceOf(qint32 id, const NewPlace& place);

// "#0.0" of a number.
QString FormatOneDecimal(double value);

} // namespace visits
