/*
 * Reads the registered places into a list and answers which of them a position belongs to. Both
 * loaders go through one row reader and differ in their SQL and in whether the stop groups are
 * parsed. Searches start at index 1 because slot 0 is a placeholder, which leaves index 0 free to
 * mean "not found". Distances are multiplied by 1000 before they are compared with radii in
 * metres.
 */
#include "core/Places.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QVariant>
#include <cmath>

namespace {

bool Load(DbConnection& db, const QString& sql, bool withStops, PlaceList& places)
{
    // Done before the query, so a failure still leaves a valid list holding only the placeholder,
    // and places from an earlier load are gone.
    places.assign(1, PlaceData());
    DbReader r = db.query(sql);
    if (!r.ok())
        return false;
    while (r.next()) {
        PlaceData p;
        p.ID = ToLong(NzNumber(r.value(0)));
        p.Name = NzText(r.value(1));
        // A position that is not a number spoils only its own row.
        if (!PlacePositionToMilliMinutes(NzText(r.value(2)), &p.Latitude)
            || !PlacePositionToMilliMinutes(NzText(r.value(3)), &p.Longitude))
            continue;
        // The fifth column exists only in the query of LoadTempStopPlaces. In a list from
        // LoadPlaces the groups keep their initial zeros, not the -1 that marks an absent group.
        if (withStops)
            ParseTempStopGroups(NzText(r.value(4)), p);
        places.push_back(std::move(p));
    }
    return true;
}

} // namespace

bool PlacePositionToMilliMinutes(const QString& text, int32_t* milliMinutes)
{
    *milliMinutes = 0;
    // Succeeds with 0, so the place stays in the list and can be found by its ID, while the
    // distance searches skip it.
    if (text.size() <= 1)
        return true;
    bool ok = false;
    const double v = text.mid(1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *milliMinutes = DmsToMilliMinutes(v);
    return true;
}

// Each group has fixed columns: direction 3 characters, time 2, cont 1, speed 2, radius 2, angle
// 2. "090051103045" gives direction 90, time 5, cont 1, speed 10, radius 30 and angle 45. The
// second group starts at character 12.
void ParseTempStopGroups(const QString& text, PlaceData& place)
{
    for (int j = 0; j < 4; ++j) {
        const QString group = text.mid(12 * j, 12);
        // A group past the end of the text is absent, and so is one whose direction is blank
        // (a padded column): reading it as direction 0 would invent a stop definition.
        if (group.isEmpty() || group.left(3).trimmed().isEmpty()) {
            place.StopDirection[j] = -1;
            place.StopTime[j] = place.StopCont[j] = place.StopSpeed[j] = 0;
            place.StopRadius[j] = place.StopAngle[j] = 0;
            continue;
        }
        // Blanks are removed first, so a field padded on either side reads the same. A group cut
        // short yields shorter or empty fields, since mid() stops at the end of the text.
        auto field = [&group](int from, int length) {
            QString s = group.mid(from, length);
            s.remove(QLatin1Char(' '));
            return ToInteger(Val(s));
        };
        place.StopDirection[j] = ToInteger(Val(group.left(3)));
        place.StopTime[j] = field(3, 2);
        place.StopCont[j] = field(5, 1);
        place.StopSpeed[j] = field(6, 2);
        place.StopRadius[j] = field(8, 2);
        place.StopAngle[j] = field(10, 2);
    }
}

bool LoadPlaces(DbConnection& db, PlaceList& places)
{
    return Load(db, QStringLiteral("SELECT ID,Name,Latitude,Longitude FROM Places WHERE REC_DelFlag=0"),
                false, places);
}

bool LoadTempStopPlaces(DbConnection& db, PlaceList& places)
{
    return Load(db,
                QStringLiteral("SELECT ID,Name,Latitude,Longitude,H_USR_01 FROM Places "
                               "WHERE REC_DelFlag=0 AND NOT (H_USR_01 IS NULL)"),
                true, places);
}

int32_t FindPlaceIndex(const PlaceList& places, int32_t id)
{
    if (id <= 0)
        return 0;
    for (size_t i = 1; i < places.size(); ++i)
        if (places[i].ID == id)
            return int32_t(i);
    return 0;
}

QString GetPlaceName(const PlaceList& places, int32_t eventPlaceId, int32_t latitude, int32_t longitude,
                     int32_t radiusMetres, const PlaceAddressLookup& address, int32_t* placeId)
{
    int32_t dummy = 0;
    // Lets the code below write the chosen ID without testing for a null placeId each time.
    int32_t& chosen = placeId ? *placeId : dummy;
    chosen = 0;

    // A listed place named by the event wins whatever its distance, even beyond radiusMetres.
    if (const int32_t i = FindPlaceIndex(places, eventPlaceId); i > 0) {
        chosen = places[size_t(i)].ID;
        return places[size_t(i)].Name;
    }

    // The best distance is kept in whole metres: a later place must be strictly nearer than
    // that rounded figure to win, so near-ties keep the earlier place.
    QString name;
    bool found = false;
    qint64 best = 0;
    for (size_t i = 1; i < places.size(); ++i) {
        const PlaceData& p = places[i];
        if (p.Latitude <= 0 || p.Longitude <= 0)
            continue;
        const double metres = CalcDistance(longitude, latitude, p.Longitude, p.Latitude, true) * 1000;
        if (metres > radiusMetres)
            continue;
        // The flag is needed because 0 is a real distance. With a first place at 10.4 m, best
        // becomes 10: a later one at 10.2 m does not replace it, one at 9.9 m does.
        if (!found || metres < double(best)) {
            found = true;
            best = qint64(std::nearbyint(metres));
            chosen = p.ID;
            name = p.Name;
        }
    }
    if (found && !name.isEmpty())
        return name;

    QString text;
    // The lookup may be an empty function, and calling one would throw, so it is tested first.
    if (address && address(latitude, longitude, &text))
        return text;
    return QStringLiteral("GPS未捕捉");
}

bool IsNearPlace(const PlaceList& places, int32_t latitude, int32_t longitude, int32_t deadZoneRadius)
{
    for (size_t i = 1; i < places.size(); ++i) {
        const PlaceData& p = places[i];
        if (p.Latitude <= 0 || p.Longitude <= 0)
            continue;
        // A point exactly on the radius counts as near. Any one place in range settles the answer,
        // so the search need not find the nearest.
        if (CalcDistance(longitude, latitude, p.Longitude, p.Latitude, true) * 1000 <= deadZoneRadius)
            return true;
    }
    return false;
}
