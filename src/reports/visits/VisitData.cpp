/*
 * Holds the data side of the visit window: it turns trip events into list rows, ranks places by
 * distance, and writes assignments and new places to the database. BuildWorkList and SaveVisitData
 * are linked by the event index, which travels through the window and leads back to the event to
 * update. SetPlaceDistance must run before PlaceChoices, which depends on its order. Both writers
 * work in a transaction and report failure through the same rollback pattern.
 */
#include "reports/visits/VisitData.h"

#include "core/Coordinates.h"
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/EventNames.h"
#include "core/ValueConverters.h"

#include <algorithm>
#include <cmath>

namespace visits {

namespace {

double RoundOneDecimal(double v)
{
    // With the default rounding mode, ties go to the even digit: 12.25 becomes 122.5, then 122,
    // and gives 12.2.
    return std::nearbyint(v * 10.0) / 10.0;
}

// A key clash on insert: SQLSTATE 23505 (PostgreSQL) or error 2627 / 2601 (SQL Server).
bool IsKeyClash(const DbConnection& db)
{
    const QString code = db.lastErrorCode();
    // 23000 is the general SQLSTATE for integrity constraint violations, accepted beside the
    // specific codes.
    return code == QLatin1String("23505") || code == QLatin1String("2627") || code == QLatin1String("2601")
        || code == QLatin1String("23000");
}

} // namespace

bool IsWorkListEvent(qint32 eventNo)
{
    switch (eventNo) {
    case 1: case 3: case 51: case 103: case 104: case 105: case 106:
        return true;
    default:
        return false;
    }
}

QString FormatOneDecimal(double value)
{
    QString text = QString::number(RoundOneDecimal(value), 'f', 1);
    // A value such as -0.04 rounds to negative zero, and the text must not show a sign for it.
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

std::vector<VisitRow> BuildWorkList(const GeneralData& general, const EventDataArray& events, const PlaceList& places,
                                    qint32 radiusMetres, const AddressSearch& address)
{
    std::vector<VisitRow> rows;
    const EventNameContext names = EventNameContextOf(general);
    const PlaceAddressLookup lookup = [&address](int32_t latitude, int32_t longitude, QString* text) {
        if (!address)
            return false;
        QString found;
        // The search's text is handed on even when it returns false, so a fallback text for an
        // uncaptured position still reaches the list.
        const bool ok = address(latitude, longitude, found);
        *text = found;
        return ok;
    };
    for (size_t j = 1; j < events.size(); ++j) {
        const EventData& e = events[j];
        if (!IsWorkListEvent(e.EventNo))
            continue;
        VisitRow row;
        // Event 51 is named by its operation: OperationID 2 asks for the name of code 53. Other
        // events use their own number.
        const qint32 code = e.EventNo == 51 ? 51 + e.OperationID : e.EventNo;
        row.Time = e.Date.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        row.Work = GetEventName(names, code, false);
        int32_t p = 0;
        // The result depends on p. Above 0 the text is the place name and the address is searched
        // separately; otherwise the text itself goes into the address column.
        QString text = GetPlaceName(places, e, radiusMetres, lookup, &p);
        if (p > 0) {
            row.PlaceName = text;
            text.clear();
            if (address)
                address(e.Latitude, e.Longitude, text);
            else
                text = QStringLiteral("未捕捉");
        }
        row.Address = text;
        row.PlaceID = p;
        // A row starts marked when the place found differs from the stored one. With 0 stored and
        // 12 found, saving writes 12 without any action by the user.
        row.Mark = p == e.PlaceID ? 0 : 1;
        row.OperationID = e.OperationID;
        row.EventIndex = qint32(j);
        rows.push_back(std::move(row));
    }
    return rows;
}

void SetPlaceDistance(PlaceList& places, double latitude, double longitude)
{
    if (places.size() <= 1)
        return;
    for (size_t i = 1; i < places.size(); ++i) {
        PlaceData& p = places[i];
        // A place without a positive latitude and longitude, or without a finite result, keeps -1.
        // It therefore sorts ahead of the real distances, and PlaceChoices skips it.
        p.Distance = -1;
        if (p.Latitude > 0 && p.Longitude > 0) {
            const double metres = CalcDistance(longitude, latitude, p.Longitude, p.Latitude, true) * 1000.0;
            p.Distance = std::isfinite(metres) ? double(float(metres)) : -1.0;
        }
    }
    // Stable: equal distances keep the order of the previous sort.
    std::stable_sort(places.begin() + 1, places.end(),
                     [](const PlaceData& a, const PlaceData& b) { return a.Distance < b.Distance; });
}

std::vector<PlaceChoice> PlaceChoices(const PlaceList& places, qint32 radiusMetres)
{
    std::vector<PlaceChoice> out;
    for (size_t i = 1; i < places.size(); ++i) {
        const PlaceData& p = places[i];
        // The ascending order allows the loop to stop at the first place out of reach. With a
        // radius of 200 and distances -1, 35.2, 180 and 450, the choices are 35.2m and 180.0m.
        if (p.Distance > radiusMetres)
            break;
        if (p.Distance < 0)
            continue;
        out.push_back({p.Name + u'\t' + QString::number(p.Distance, 'f', 1) + u'm', p.ID});
    }
    return out;
}

bool SaveVisitData(DbConnection& db, GeneralData& general, EventDataArray& events, const QString& departure,
                   const QString& returned, const std::vector<VisitAssignment>& assignments, QString* error)
{
    const float high = float(RoundOneDecimal(Val(departure)));
    const float low = float(RoundOneDecimal(Val(returned)));
    const double r = Val(returned);
    // The vehicle's value only ever goes up: a return reading of 1250.4 replaces 1200.0, while
    // 1100.0 leaves the vehicle record alone.
    const bool raiseVehicle = general.DepreciationRate < r;
    const double vehicle = RoundOneDecimal(r);
    const auto fail = [&db, error] {
        if (error)
            *error = db.lastError();
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    if (!db.beginTransaction())
        return fail();
    // The columns are single precision: the values go as their one-decimal texts' numbers.
    if (!db.execute(QStringLiteral("UPDATE General SET WaveLikeHighCnt=?,WaveLikeLowCnt=? WHERE ID=?"),
                    {FormatOneDecimal(high).toDouble(), FormatOneDecimal(low).toDouble(), general.ID}))
        return fail();
    if (raiseVehicle
        && !db.execute(QStringLiteral("UPDATE Trucks SET DepreciationRate=? WHERE ID=?"),
                       {FormatOneDecimal(vehicle).toDouble(), general.TruckID}))
        return fail();
    for (const VisitAssignment& a : assignments) {
        // Assignments without a matching event are skipped, here and in the loop after the commit,
        // so memory and database receive the same set.
        if (a.EventIndex < 1 || size_t(a.EventIndex) >= events.size())
            continue;
        if (!db.execute(QStringLiteral("UPDATE EventLog SET PlaceID=?,OperationID=? WHERE GeneralID=? AND SeqNo=?"),
                        {a.PlaceID, a.OperationID, general.ID, events[size_t(a.EventIndex)].SeqNo}))
            return fail();
    }
    if (!db.commit())
        return fail();
    // Only what is stored reaches the trip in memory.
    general.WaveLikeHighCnt = high;
    general.WaveLikeLowCnt = low;
    if (raiseVehicle)
        general.DepreciationRate = vehicle;
    for (const VisitAssignment& a : assignments) {
        if (a.EventIndex < 1 || size_t(a.EventIndex) >= events.size())
            continue;
        events[size_t(a.EventIndex)].PlaceID = a.PlaceID;
        events[size_t(a.EventIndex)].OperationID = a.OperationID;
    }
    return true;
}

qint32 NextPlaceId(DbConnection& db)
{
    // The maximum covers all rows, whatever their REC_DelFlag, so the number of a place flagged as
    // deleted is not proposed while its row exists.
    return qint32(NzNumber(db.scalar(QStringLiteral("SELECT MAX(ID) FROM Places")))) + 1;
}

bool InsertPlace(DbConnection& db, const NewPlace& place, qint32* id, QString* error)
{
    const QString now = GetServerDateTime(db);
    // The server time stays as text if it cannot be parsed, and goes into both date columns either
    // way.
    QVariant stamp = now;
    if (const std::optional<QDateTime> t = ParseDateTimeText(now))
        stamp = *t;
    const auto fail = [&db, error] {
        if (error)
            *error = db.lastError();
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    if (!db.beginTransaction())
        return fail();
    const QString insert = QStringLiteral("INSERT INTO Places (ID,Name,Kana,H_ADDR,Latitude,Longitude"
                                          ",REC_NewDate,REC_Update,REC_DelFlag) VALUES (?,?,?,?,?,?,?,?,0)");
    bool written = false;
    qint32 next = 0;
    // Allows one retry. If the maximum is 41 and another workstation has just taken 42, the insert
    // clashes, the savepoint is restored and the maximum is read again; if it is now 42, the place
    // gets 43. A second clash, or any other error, rolls everything back.
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        bool ok = false;
        next = qint32(NzNumber(db.scalar(QStringLiteral("SELECT MAX(ID) FROM Places"), {}, &ok))) + 1;
        if (!ok)
            return fail();
        // A savepoint keeps the transaction usable when another workstation took the number.
        if (!db.savepoint(QStringLiteral("place_id")))
            return fail();
        if (db.execute(insert, {next, TrimNull(place.Name), TrimNull(place.Kana), TrimNull(place.Address),
                                place.LatitudeText, place.LongitudeText, stamp, stamp})) {
            written = true;
            db.releaseSavepoint(QStringLiteral("place_id"));
        } else if (attempt == 0 && IsKeyClash(db)) {
            db.rollbackToSavepoint(QStringLiteral("place_id"));
        } else {
            return fail();
        }
    }
    if (!written || !db.commit())
        return fail();
    // The caller's ID is set only after the commit, so a failed insert leaves it unchanged.
    if (id)
        *id = next;
    return true;
}

PlaceData PlaceOf(qint32 id, const NewPlace& place)
{
    PlaceData p;
    p.ID = id;
    p.Name = TrimNull(place.Name);
    // The first character of the text is dropped before conversion. A text of one character or
    // none gives 0, which SetPlaceDistance treats as having no position.
    p.Latitude = place.LatitudeText.size() > 1 ? DmsToMilliMinutes(Val(place.LatitudeText.mid(1))) : 0;
    p.Longitude = place.LongitudeText.size() > 1 ? DmsToMilliMinutes(Val(place.LongitudeText.mid(1))) : 0;
    p.Distance = 0;
    return p;
}

} // namespace visits
