#pragma once
// Sampling of one GPS-logger operation: the corrected track points become per-second speed,
// position and direction samples of the operation's day pages, the missing seconds filled by
// rules that model stopping and interpolation, and the events a recorder would have written
// are generated on the way (1 log-on, 3 end, 51 button, 103/104 engine on/off around long
// pauses, 105/106 full idling).
#include "core/Places.h"
#include "server/readers/GpsCorrection.h"

struct ServerConfig;

struct GpsSamplingSettings {
    bool EngineOnOff = false;        // "EngineON_OFF_USE"
    int32_t NoRecSpan = 600;
    int32_t NoRecSpeedLimit = 10;
    int32_t IdlingSpeedLimit = 3;
    int32_t IdlingSpan = 300;
    int32_t ForceNoRecSpan = 3600;
    bool Motorcycle = false;         // "10kSW"
    int32_t CutSpeedLow = 0;
    int32_t CutSpeedHigh = 180;
    bool OptLimit = false;
    int32_t OptLimitSpeed = 3;
    int32_t UseSatLimit = 0;
    int32_t UseSatPercent = 0;
    // Delivery-results mode: the places whose IDs the log-on, button and end events carry.
    const PlaceList* DeliveryPlaces = nullptr;
    // The places the engine and idling events are looked up in (none: PlaceID 0).
    const PlaceList* Places = nullptr;
    int32_t PlaceRadius = 500;
    bool OuterEvents = false;        // presses between operations move to their boundaries
};

// The keys of section "Login" (and "10k", "CutSpeed") of the shared settings with the
// server's satellite limits. A missing "OptLimitSpeed" is written back as 3; a text that is
// not a number takes the key's default.
GpsSamplingSettings ReadGpsSamplingSettings(const ServerConfig& config);

// Samples Ops[opIndex] (points FirstPoint..LastPoint) into its pages FirstPage..LastPage and
// appends its events. False when 180 or fewer points were accepted.
bool SampleGpsOperation(ReadRequest& request, int opIndex, Track& track, SamplePages& pages,
                        EventItems& events, const GpsSamplingSettings& settings);

// Presses of the button logged between operations become events 51 at the nearest boundary
// of Ops[opIndex]; lastAppended is the index of the event the operation's walk appended last.
void AssignOuterButtonPresses(ReadRequest& request, int opIndex, Track& track, EventItems& events,
                              const GpsSamplingSettings& settings, int& lastAppended);

// Corrections, then sampling, of one operation, with the settings read anew. False (logged as
// "SetMtkData:") on a trapped error.
bool SetMtkData(ReadRequest& request, const ServerConfig& config, int opIndex, Track& track,
                SamplePages& pages, EventItems& events);
