#pragma once
// The GPS logger read sequence: downloads the logger's flash into the track file of the work
// folder, or erases it (clear only), step by step on the window's 10 ms timer. The window owns
// the timer (it calls tick() while IsRunning()), its enabled state and the registration; this
// class owns the conversation, the read-state record and the track file.
//
// Beyond the plain sequence:
// - A read or clear that stops after the unit's NMEA output was turned off sends, best effort,
//   the log start when it had stopped the unit's logging and the NMEA restore before it closes
//   the port, so a failure never leaves the unit unlogged or silent.
// - A tick that starts while another still runs (the format question, drains and log lines let
//   the event loop run) is skipped.
// - Pauses go through the logger pause service; time-outs count ticks (300 without a byte,
//   9,000 for the erase).
#include "devices/LoggerReadFrame.h"
#include "devices/MtkDownloadState.h"

#include <functional>

class GpsLoggerRead : public LoggerReadFrame {
    Q_OBJECT
public:
    // The port belongs to the window; its switches and logger kind are set before each run.
    explicit GpsLoggerRead(clsGpsCom& port, QObject* parent = nullptr);

    // Starts a read (false) or a clear-only sequence (true) on port LoggerComPort. True when
    // step 10 went out: the window then ticks until "read finished" or "stopped".
    bool StartGpsLoggerRead(bool clearOnly);
    // Starts the clear-only sequence of the connected logger kind; when not forced only with
    // FlashData GPSClear on. False when nothing was started.
    bool ClearLoggerMemory(bool forced);
    // The tank logger's start (clear only or not), used by ClearLoggerMemory for kind 1; until
    // it is set a tank logger cannot be cleared from here.
    void SetTankLoggerStart(std::function<bool(bool clearOnly)> start) { tankStart_ = std::move(start); }

    // The read-state record; its counts and format stay after a run (a later clear reads them).
    MtkDownloadState& State() { return state_; }
    const MtkDownloadState& State() const { return state_; }
    int TimeoutTicks() const { return timeoutTicks_; }
    // Polls of the port's byte count per tick before the tick counts as empty. Each poll asks
    // the driver, so tests that wait out the 300 empty ticks lower it.
    int PollsPerTick = 10000;

private:
    void step() override;
    void stepThrew() override { retryOrStop(QString()); }
    void finish();
    bool retryOrStop(const QString& text);
    void stop(const QString& text);
    void noteStepChange(int before);

    MtkDownloadState state_;
    std::function<bool(bool)> tankStart_;
    int timeoutTicks_ = 0;
    int chunkRetries_ = 0;
    // What the run has changed on the unit and not yet put back.
    bool nmeaOff_ = false;
    bool loggingStopped_ = false;
};
