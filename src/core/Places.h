#pragma once
// Registered places (customers, depots, intersections with a stop sign) from the master
// table Places, and the name of the place an event happened at. Both programs use these.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DbConnection;

struct PlaceData {
    int32_t ID = 0;
    QString Name;
    int32_t Latitude = 0;    // 1/1000 minute of arc, Tokyo datum; 0 when the place has none
    int32_t Longitude = 0;
    double Distance = 0;     // metres; filled by the visit registration, not here
    // Up to four temporary-stop groups; StopDirection -1 marks an absent group.
    std::array<int16_t, 4> StopDirection{};
    std::array<int16_t, 4> StopTime{};
    std::array<int16_t, 4> StopCont{};     // 0 continuous seconds, 1 total within the area
    std::array<int16_t, 4> StopSpeed{};
    std::array<int16_t, 4> StopRadius{};
    std::array<int16_t, 4> StopAngle{};
};

// Element 0 is always an empty placeholder; the places occupy 1..size()-1 in the order the
// database returns them. An empty list is the placeholder alone.
using PlaceList = std::vector<PlaceData>;

// All undeleted places. A row whose stored position is not a number is left out (the rest
// still load). False, with the placeholder alone, when the query fails.
bool LoadPlaces(DbConnection& db, PlaceList& places);
// Only the places with temporary-stop definitions (H_USR_01), with their groups parsed.
bool LoadTempStopPlaces(DbConnection& db, PlaceList& places);

// The position text of the place master ("N35.302508") in 1/1000 minute; false when the text
// after the letter is not a number. A text of one character or less gives 0.
bool PlacePositionToMilliMinutes(const QString& text, int32_t* milliMinutes);
// The four 12-character temporary-stop groups of an H_USR_01 text into the place.
void ParseTempStopGroups(const QString& text, PlaceData& place);

// The first index from 1 whose ID matches; 0 for an id of 0 or less, an empty list or none.
int32_t FindPlaceIndex(const PlaceList& places, int32_t id);

// Asks the map for the address at a position (latitude, longitude in 1/1000 minute);
// false when there is no map or it found nothing.
using PlaceAddressLookup = std::function<bool(int32_t latitude, int32_t longitude, QString* address)>;

// The name of the place of an event: its registered place (eventPlaceId) when listed, else the
// nearest listed place within radiusMetres (ties keep the earlier place), else the map's
// address, else "GPS未捕捉". placeId receives the chosen place's ID, 0 when the name does not
// come from the list.
QString GetPlaceName(const PlaceList& places, int32_t eventPlaceId, int32_t latitude, int32_t longitude,
                     int32_t radiusMetres, const PlaceAddressLookup& address, int32_t* placeId);

// For any event record with PlaceID, Latitude and Longitude members.
template <class Event>
QString GetPlaceName(const PlaceList& places, const Event& event, int32_t radiusMetres,
                     const PlaceAddressLookup& address, int32_t* placeId)
{
    return GetPlaceName(places, int32_t(event.PlaceID), int32_t(event.Latitude), int32_t(event.Longitude),
                        radiusMetres, address, placeId);
}

// True when the point lies within deadZoneRadius metres of a listed place with a position
// (the import server's test against its non-evaluation places).
bool IsNearPlace(const PlaceList& places, int32_t latitude, int32_t longitude, int32_t deadZoneRadius);
