#pragma once
// Corrections of a GPS-logger operation's track points before they are sampled: fixes thrown
// far away (often into the sea) and back, speeds that leap and fall back, spikes around missing
// seconds, and wrong speeds right after the receiver regains the sky. Each correction only
// invalidates points (Speed 0, Heading 3600), which the sampling then passes over.
#include "server/readers/GpsLoggerHeader.h"

struct GpsCorrectionSettings {
    int32_t UmiHoseiSW = 0;          // 1: sea correction
    int32_t RunSeaDist = 10;         // km
    int32_t RunSeaTime = 600;        // points
    int32_t HaneHoseiSW = 0;         // 1: jump correction
    int32_t HaneDSpeedLimit = 30;    // km/h
    int32_t HaneTimeLimit = 30;      // points
    int32_t HaneMiHoseiSW = 0;       // 1: spike correction
    int32_t HaneMiDSpeedLimit = 30;  // km/h
    int32_t HaneMiTimeLimit = 30;    // seconds
    int32_t SaihosokuHoseiSW = 0;    // 1: re-acquisition correction
    int32_t HaneLostTime = 30;       // seconds
    int32_t HaneDSpeed = 30;         // km/h
    int32_t HaneCutTime = 5;         // points
};

// The keys of section "Login" of the shared settings, read anew for every operation.
GpsCorrectionSettings ReadGpsCorrectionSettings();

void InvalidateTrackPoint(TrackPoint& point);
// first..last are the operation's FirstPoint and LastPoint.
void CorrectSea(Track& track, int first, int last, const GpsCorrectionSettings& s);
void CorrectJumps(Track& track, int first, int last, const GpsCorrectionSettings& s);
void CorrectSpikes(Track& track, int first, int last, const GpsCorrectionSettings& s);
void CorrectReacquisition(Track& track, int first, int last, const GpsCorrectionSettings& s);
// The four in order, each when its switch reads exactly 1.
void CorrectTrack(Track& track, int first, int last, const GpsCorrectionSettings& s);
