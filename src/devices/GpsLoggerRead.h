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
#include "devices/MtkDownloadState.h"
#include "devices/TrackWriter.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class clsAlarmLong;
class clsGpsCom;
class clsMsgString;

class GpsLoggerRead : public QObject {
    Q_OBJECT
public:
    // The port belongs to the window; its switches and logger kind are set before each run.
    explicit GpsLoggerRead(clsGpsCom& port, QObject* parent = nullptr);
    ~GpsLoggerRead() override;

    // Starts a read (false) or a clear-only sequence (true) on port LoggerComPort. True when
    // step 10 went out: the window then ticks until "read finished" or "stopped".
    bool StartGpsLoggerRead(bool clearOnly);
    // Starts the clear-only sequence of the connected logger kind; when not forced only with
    // FlashData GPSClear on. False when nothing was started.
    bool ClearLoggerMemory(bool forced);
    // The tank logger's start (clear only or not), used by ClearLoggerMemory for kind 1; until
    // it is set a tank logger cannot be cleared from here.
    void SetTankLoggerStart(std::function<bool(bool clearOnly)> start) { tankStart_ = std::move(start); }

    // One tick of the 10 ms timer.
    void tick();
    bool IsRunning() const { return running_; }

    // The folder the track file is written to (default: "WorkPath" in the documents folder).
    void SetWorkFolder(const QString& folder) { workFolder_ = folder; }
    QString WorkFolder() const { return workFolder_; }

    // The read-state record; its counts and format stay after a run (a later clear reads them).
    MtkDownloadState& State() { return state_; }
    const MtkDownloadState& State() const { return state_; }
    // Set by the import-server dialogue before the clear that follows a registration.
    bool PostImportPending = false;
    // Set by the import-server dialogue when the operator agreed to erase unneeded data.
    bool ClearRequestFlag = false;
    int TimeoutTicks() const { return timeoutTicks_; }
    // Polls of the port's byte count per tick before the tick counts as empty. Each poll asks
    // the driver, so tests that wait out the 300 empty ticks lower it.
    int PollsPerTick = 10000;

signals:
    // One line for the window's message log.
    void Message(const QString& text);
    // The progress bar in percent.
    void Progress(int percent);
    // The progress bar back to 0 and the percent label empty.
    void ProgressCleared();
    // The download is complete and the track file closed: the window starts the registration.
    void ReadFinished();
    // A clear-only sequence has ended ("読み取りが終了しました" logged); postImport: run the window's
    // post-import actions. "stopped" follows.
    void ClearFinished(bool postImport);
    // The unit confirmed the erase that the operator asked for: the window enables itself.
    void EraseConfirmed();
    // The sequence has ended without a download to register (failure, empty logger, refusal,
    // end of a clear); the text, when not empty, is already in the message log.
    void Stopped(const QString& text);

private:
    void startNotifiers();
    void releaseNotifiers();
    bool openTrackFile();
    void closeTrackFile();
    void finish();
    bool retryOrStop(const QString& text);
    void stop(const QString& text);
    void noteStepChange(int before);

    clsGpsCom& port_;
    MtkDownloadState state_;
    std::shared_ptr<clsMsgString> msg_;
    std::shared_ptr<clsAlarmLong> prog_;
    TrackWriter track_;
    QString workFolder_;
    std::function<bool(bool)> tankStart_;
    bool running_ = false;
    bool inTick_ = false;
    int timeoutTicks_ = 0;
    int clearWaitTicks_ = 0;
    int chunkRetries_ = 0;
    // What the run has changed on the unit and not yet put back.
    bool nmeaOff_ = false;
    bool loggingStopped_ = false;
};
