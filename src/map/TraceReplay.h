#pragma once
// The replay of the opened trip on the map, one tick at a time: which second the next tick
// draws (passing over stretches where the vehicle stands, in one tick), and where the replay
// stands afterwards. The window's 10 ms timer calls the tick; tests call it directly.
#include "trip/TripData.h"

struct TraceState {
    qsizetype Page = 1;       // TracePage
    qsizetype Index = 1;      // TraceIndex
    int Step = 1;             // TraceStep
    bool StopFlg = false;
    bool PauseFlg = false;
    bool ResumeFlg = false;
    qint32 LastLatitude = 0;  // LastTracePos
    qint32 LastLongitude = 0;
    qsizetype ResumePage = 1;
    qsizetype ResumeIndex = 1;
};

struct TraceTick {
    bool Found = false;       // a second was taken
    bool Draw = false;        // it is drawn (false for the first second of a resumed replay)
    qsizetype Page = 0;
    qsizetype Second = 0;
    qsizetype Position = 0;
    bool Stop = false;        // the replay ends (StopTrace)
    bool Pause = false;       // the replay pauses after this tick
};

// One tick; the state moves on.
TraceTick RunTraceTick(const TripRecords& trip, TraceState& state);
