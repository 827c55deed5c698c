#pragma once
// The tank logger read sequence: asks the unit for its whole data log, collects the stream up to
// its closing "$END", decodes it into the track file of the work folder, or erases the unit's log
// (clear only), on the window's 10 ms timer. Same frame as GpsLoggerRead: the window owns the
// timer (it calls tick() while IsRunning()), its enabled state and the registration; this class
// owns the conversation, the read-state record and the track file.
//
// Beyond the plain sequence:
// - A read is handed over only once "$END" has come. A stream that stops before it ends the run
//   with "GPSとの通信がタイムアウトしました": nothing is registered, nothing erased.
// - A unit that answers the read command with silence is asked again at most RetryCount times,
//   then the run ends with the same text.
// - Pauses go through the logger pause service; the erase is waited for in ticks (10,000).
// - An erase that follows a registration reports it through ClearFinished and resets
//   PostImportPending.
//
// The GPS logger's clear entry reaches the tank logger through
//   gpsRead.SetTankLoggerStart([&tank](bool clearOnly) { return tank.StartTankLoggerRead(clearOnly); });
#include "devices/LoggerReadFrame.h"
#include "devices/TankCommand.h"

class TankLoggerRead : public LoggerReadFrame {
    Q_OBJECT
public:
    // The port belongs to the window; it is switched to the tank logger's line speed here.
    explicit TankLoggerRead(clsGpsCom& port, QObject* parent = nullptr);

    // Starts a read (false) or an erase (true) on port LoggerComPort. True when the first
    // command went out: the window then ticks until "read finished" or "stopped".
    bool StartTankLoggerRead(bool clearOnly);

    // The read-state record; RecordCounter keeps the last read's count (a later erase reads it).
    TankDownloadState& State() { return state_; }
    const TankDownloadState& State() const { return state_; }

    static constexpr int kEraseTicks = 10000;     // ticks the erase may take
    static constexpr int kStreamSilentPasses = 4; // silent collecting passes that end a begun stream

private:
    void step() override;
    void stepThrew() override { stop(QString()); }
    void finish();
    void stop(const QString& text);
    // Moves what the port holds into the record until the reply's end or a pause without bytes;
    // the number of passes that brought bytes.
    int collect();
    bool replyComplete() const;

    TankDownloadState state_;
    bool clearOnly_ = false;
    bool receiving_ = false;   // the stream of the read step has begun
    int silentPasses_ = 0;
    int resends_ = 0;
};
