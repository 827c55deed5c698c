/*
 * Puts places, trip events and alerts on the map as pins with balloons, each kind on the layer
 * numbered one above it. Options are gathered from the configuration first, then one entry point
 * picks the kind, fills its layer and restores the stacking order. Events and alerts share the
 * rules for pin numbers and layer creation, and their code filters do not overlap. Records start
 * at index 1 throughout, so a list holding only entry 0 counts as empty.
 */
#include "map/PlaceLayers.h"

#include "core/EventNames.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platformgui/MapView.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Coordinates are stored in thousandths of a minute, 60000 to the degree: 8100000 gives 135.
double Degrees(qint32 milliMinutes)
{
    return milliMinutes / 60000.0;
}

QString BalloonTime(const QDateTime& at)
{
    return at.toString(QStringLiteral("dd HH:mm:ss"));
}

const QString kCrLf = QStringLiteral("\r\n");

// With one trip a pin is numbered by its event; compared trips number on from the pins present.
int UnitIdFor(const MapView& map, int layer, size_t eventIndex, const PlaceLayerOptions& o)
{
    // Counting on keeps a later trip's pins from reusing the ids of an earlier one, as event
    // indices start at 1 again in every trip.
    return o.TripCount > 1 ? map.getUnitCount(layer) + 1 : int(eventIndex);
}

// Of several compared trips only the one whose index equals the count adds the layer, and the
// others put their pins into it. With three trips, number 3 therefore has to be shown first.
bool CreatesLayers(const PlaceLayerOptions& o)
{
    return o.TripCount <= 1 || o.MultiTripIndex == o.TripCount;
}

} // namespace

PlaceLayerOptions PlaceLayerOptions::FromConfig()
{
    const GlobalConfig& config = TheConfig();
    PlaceLayerOptions o;
    o.ViewPlace = config.MapConfig.ViewPlace;
    o.MapVersion = config.MapConfig.MapVersion;
    // A missing entry reads as "0", so engine events stay off unless the setting holds a non-zero
    // number.
    o.EngineEventsAllowed =
        Val(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("EngineON_OFF_USE"),
                          QStringLiteral("0")))
        != 0;
    o.DispEventEngine = config.DispEventEngine;
    o.DispEventIdling = config.DispEventIdling;
    o.UseTemporarilyStop = config.UseTemporarilyStop;
    o.TripCount = config.MultiTripSelection.CountCopy;
    o.MultiTripIndex = config.MultiTripIndex;
    o.PlaceRadius = config.MapConfig.Radius;
    return o;
}

// A code that no test names is allowed. The refused codes include 65 to 70, 101 and 102, which the
// alert layer shows, so an event does not get a pin on both layers.
bool EventPlaceAllowed(qint32 code, const GeneralData& trip, const PlaceLayerOptions& o)
{
    if (code == 8 || code == 10 || code == 14 || code == 16 || (code >= 18 && code <= 41) || (code >= 60 && code <= 74)
        || code == 80 || code == 81 || code == 101 || code == 102)
        return false;
    if (code == 4 || code == 5)
        return trip.Drivers[1].DriverID > 0;
    // These pairs need both the general permission and their own display switch.
    if (code == 103 || code == 104)
        return o.EngineEventsAllowed && o.DispEventEngine;
    if (code == 105 || code == 106)
        return o.EngineEventsAllowed && o.DispEventIdling;
    return true;
}

// Builds the speed change for codes 65 and 66; other codes, or a flgOrvane below 100, give an
// empty text that can be appended as it is.
QString AlertSpeedText(const TripRecords& trip, const EventData& e)
{
    const GeneralData& g = trip.General;
    if ((e.EventNo != 65 && e.EventNo != 66) || g.flgOrvane < 100)
        return QString();
    // Pages count days from 1: a trip starting on the 3rd has an event of the 5th on page 3. A day
    // without a page gives no text.
    const qsizetype page = g.StartTime.date().daysTo(e.Date.date()) + 1;
    if (page < 1 || page > Ubound(trip.OpDataPages))
        return QString();
    const OpDataPage& pg = trip.OpDataPages[size_t(page)];
    // Entry 1 is the page's first second, so an event exactly at PageStart reads entry 1.
    const qsizetype second = WallSecondsBetween(pg.PageStart, e.Date) + 1;
    if (second < 1 || second > Ubound(pg.Speed))
        return QString();
    const int v = pg.Speed[size_t(second)];
    const int d = e.OperationID;
    // OperationID is used as the difference: a recorded speed of 40 with 12 gives " 28→40 12km/h".
    return QStringLiteral(" %1→%2 %3km/h").arg(v - d).arg(v).arg(d);
}

// Returns the text colour first, then the background. Code 108 gets its own pair only while the
// option is on.
std::pair<QColor, QColor> EventCommentColors(qint32 code, bool useTemporarilyStop)
{
    if (useTemporarilyStop && code == 108)
        return {QColor(255, 0, 0), QColor(255, 255, 0)};
    const QColor text = code == 1 || code == 3 ? QColor(255, 0, 0) : QColor(0, 0, 255);
    return {text, QColor(255, 255, 192)};
}

void PlaceLayers::ShowPlaceLayer(int kind, const TripRecords& trip, const PlaceLayerOptions& options)
{
    if (!map_)
        return;
    // An exception ends the update quietly; pins added before it stay on the map, and the
    // restacking below is skipped.
    try {
        if (kind == 0)
            ShowRegisteredPlaces();
        else if (kind == 1)
            ShowEventPlaces(trip, options);
        else if (kind == 2)
            ShowAlertPlaces(trip, options);
        // Run after whichever kind was just shown, since a new layer can upset the order:
        // registered places go to the bottom and alerts to the top. getLayer with null outputs
        // serves only as a test that the layer exists.
        if (options.ViewPlace[0] && map_->getLayer(1, nullptr, nullptr, nullptr))
            map_->moveLayerBottom(1);
        if (options.ViewPlace[2] && map_->getLayer(3, nullptr, nullptr, nullptr))
            map_->moveLayerTop(3);
        map_->setLayerAbove(true);
    } catch (...) {
    }
}

void PlaceLayers::DeletePlaceLayer(int kind)
{
    if (map_ && map_->getLayer(kind + 1, nullptr, nullptr, nullptr))
        map_->deleteLayer(kind + 1);
}

void PlaceLayers::ShowRegisteredPlaces()
{
    if (MapPlaces.size() <= 1)
        return;
    map_->addLayer(1, true, QString(), 2);
    map_->setLayerIconSize(1, 8, 8);
    for (size_t i = 1; i < MapPlaces.size(); ++i) {
        const PlaceData& p = MapPlaces[i];
        // Entries without a name or a positive position get no pin.
        if (p.Name.isEmpty() || p.Longitude <= 0 || p.Latitude <= 0)
            continue;
        // The place's own ID is the pin's number, and the balloon is opened only if the pin was
        // added.
        if (map_->addUnit(1, p.ID, Degrees(p.Longitude), Degrees(p.Latitude), Qt::black, p.Name, -1))
            map_->showUnitComment(1, p.ID, true);
    }
}

void PlaceLayers::ShowEventPlaces(const TripRecords& trip, const PlaceLayerOptions& o)
{
    if (Ubound(trip.TripEvents) < 1)
        return;
    if (CreatesLayers(o))
        map_->addLayer(2, true, QString(), 0);
    map_->setLayerIconSize(2, 8, 8);
    const EventNameContext names = EventNameContextOf(trip.General);
    for (size_t i = 1; i < trip.TripEvents.size(); ++i) {
        const EventData& e = trip.TripEvents[i];
        if (!EventPlaceAllowed(e.EventNo, trip.General, o))
            continue;
        const QString name = GetEventName(names, e.EventNo, true);
        // A coordinate below 1 is taken as no position recorded.
        if (name.isEmpty() || e.Latitude < 1 || e.Longitude < 1)
            continue;
        const QString place = GetPlaceName(MapPlaces, e, o.PlaceRadius, Address, nullptr);
        const QString comment = BalloonTime(e.Date) + kCrLf + name + kCrLf + place;
        const auto [text, back] = EventCommentColors(e.EventNo, o.UseTemporarilyStop);
        const int id = UnitIdFor(*map_, 2, i, o);
        if (!map_->addUnit(2, id, Degrees(e.Longitude), Degrees(e.Latitude), QColor(0, 0, 255), comment, -1))
            continue;
        // Balloon colours are set only for map version 2; with other versions the pair worked out
        // above goes unused.
        if (o.MapVersion == 2)
            map_->setCommentColor(2, id, text, back);
        map_->showUnitComment(2, id, true);
    }
}

void PlaceLayers::ShowAlertPlaces(const TripRecords& trip, const PlaceLayerOptions& o)
{
    if (Ubound(trip.TripEvents) < 1)
        return;
    if (CreatesLayers(o)) {
        map_->addLayer(3, true, QString(), 4);
        // The map numbers its icons from 0, so whether the file was looked for is kept apart.
        if (!iconLookedFor_) {
            // Set before the search, so a missing file is not looked for again on later calls; the
            // marker number then stays -1.
            iconLookedFor_ = true;
            const QString path = QDir(IconFolder).filePath(QStringLiteral("ACC_DEACC.ICO"));
            AccMarkerNo = QFileInfo(path).isFile() ? map_->entryPinIcon(path) : -1;
        }
    }
    map_->setLayerIconSize(3, 16, 16);
    const EventNameContext names = EventNameContextOf(trip.General);
    for (size_t i = 1; i < trip.TripEvents.size(); ++i) {
        const EventData& e = trip.TripEvents[i];
        // Only these codes count as alerts, and the event layer refuses every one of them.
        if (!((e.EventNo >= 65 && e.EventNo <= 70) || e.EventNo == 101 || e.EventNo == 102))
            continue;
        const QString speed = AlertSpeedText(trip, e);
        const QString name = GetEventName(names, e.EventNo, true);
        if (name.isEmpty() || e.Latitude < 1 || e.Longitude < 1)
            continue;
        QString comment = BalloonTime(e.Date) + kCrLf + name + speed;
        QString address;
        // The callback is optional, so it is tested before the call; the address line is added
        // only when it reports success.
        if (Address && Address(e.Latitude, e.Longitude, &address))
            comment += kCrLf + address;
        const int id = UnitIdFor(*map_, 3, i, o);
        if (!map_->addUnit(3, id, Degrees(e.Longitude), Degrees(e.Latitude), QColor(255, 0, 0), comment, AccMarkerNo))
            continue;
        if (o.MapVersion == 2)
            map_->setCommentColor(3, id, QColor(255, 0, 0), QColor(255, 255, 0));
        map_->showUnitComment(3, id, true);
    }
}
