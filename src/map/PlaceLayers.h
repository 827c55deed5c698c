#pragma once
// The route map's three layers of pins with comment balloons: layer 1 the registered places,
// layer 2 the places of the opened trip's recorder events, layer 3 its alerts (sudden
// acceleration and deceleration, speeding, continuous driving). Compared trips add their
// pins to the layers the first drawn trip created, numbering on from the pins there.
#include "core/Places.h"
#include "trip/TripData.h"

#include <QColor>
#include <QString>
#include <array>

class MapView;

struct PlaceLayerOptions {
    std::array<bool, 3> ViewPlace{};   // registered, event and alert layers switched on
    int MapVersion = 2;                // 2: balloon colours are set per pin
    bool EngineEventsAllowed = false;  // "Login"/"EngineON_OFF_USE" not 0
    bool DispEventEngine = false;
    bool DispEventIdling = false;
    bool UseTemporarilyStop = false;
    int TripCount = 0;                 // trips compared (0 or 1: one trip)
    int MultiTripIndex = 0;            // the trip being drawn
    int PlaceRadius = 0;               // metres within which an event takes a place's name
    // The configuration's values and the setting.
    static PlaceLayerOptions FromConfig();
};

// True when an event code gets a pin on the event layer of this trip.
bool EventPlaceAllowed(qint32 code, const GeneralData& trip, const PlaceLayerOptions& options);
// The alert balloon's speed text for a logger trip's sudden acceleration or deceleration:
// " 60→40 -20km/h" from the speed at the event's second and the event's speed change; empty
// for card data, other codes and seconds beyond the trip's pages or samples.
QString AlertSpeedText(const TripRecords& trip, const EventData& event);
// The balloon texts' colours of an event pin: text and background.
std::pair<QColor, QColor> EventCommentColors(qint32 code, bool useTemporarilyStop);

class PlaceLayers {
public:
    explicit PlaceLayers(MapView* map) : map_(map) {}

    // All registered places (index 0 the placeholder), loaded with the window.
    PlaceList MapPlaces;
    // Icon of the alert pins: 0 until first needed, -1 when the icon file is missing (it is
    // then not looked for again).
    int AccMarkerNo = 0;
    // Where "ACC_DEACC.ICO" is looked for (the program folder).
    QString IconFolder;
    // The main window's address search (latitude, longitude in 1/1000 minute); may be empty.
    PlaceAddressLookup Address;

    // Fills the layer of kind 0, 1 or 2 and puts the registered places lowest and the alerts
    // highest. An error ends the filling; the pins added so far stay.
    void ShowPlaceLayer(int kind, const TripRecords& trip, const PlaceLayerOptions& options);
    // Deletes layer kind + 1 when it exists.
    void DeletePlaceLayer(int kind);

private:
    void ShowRegisteredPlaces();
    void ShowEventPlaces(const TripRecords& trip, const PlaceLayerOptions& options);
    void ShowAlertPlaces(const TripRecords& trip, const PlaceLayerOptions& options);
    MapView* map_;
    bool iconLookedFor_ = false;
};
