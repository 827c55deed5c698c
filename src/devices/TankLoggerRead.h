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
//
// The GPS logger's clear entry reaches the tank logger through
//   gpsRead.SetTankLoggerStart([&tank](bool clearOnly) { return tank.StartTankLoggerRead(clearOnly); });
#include "devices/TankCommand.h"
#include "devices/TrackWriter.h"

#include <QObject>
#include <QString>
#include <memory>

class clsAlarmLong;
class clsGpsCom;
class clsMsgString;

class TankLoggerRead : public QObject {
    Q_OBJECT
public:
    // The port belongs to the window; it is switched to the tank logger's line speed here.
    explicit TankLoggerRead(clsGpsCom& port, QObject* parent = nullptr);
    ~TankLoggerRead() override;

    // Starts a read (false) or an erase (true) on port LoggerComPort. True when the first
    // command went out: the window then ticks until "read finished" or "stopped".
    bool StartTankLoggerRead(bool clearOnly);

    // One tick of the 10 ms timer.
    void tick();
    bool IsRunning() const { return running_; }

    // The folder the track file is written to (default: "WorkPath" in the documents folder).
    void SetWorkFolder(const QString& folder) { workFolder_ = folder; }
    QString WorkFolder() const { return workFolder_; }

    // The read-state record; RecordCounter keeps the last read's count (a later erase reads it).
    TankDownloadState& State() { return state_; }
    const TankDownloadState& State() const { return state_; }
    bool ClearOnly() const { return clearOnly_; }
    // Set by the import-server dialogue before the erase that follows a registration; the end
    // of that erase reports it through ClearFinished and resets it.
    bool PostImportPending = false;
    // Set by the import-server dialogue when the operator agreed to erase unneeded data.
    bool ClearRequestFlag = false;
    int ClearWaitTicks() const { return clearWaitTicks_; }

    static constexpr int kEraseTicks = 10000;     // ticks the erase may take
    static constexpr int kStreamSilentPasses = 4; // silent collecting passes that end a begun stream

signals:
    // One line for the window's message log.
    void Message(const QString& text);
    // The progress bar in percent.
    void Progress(int percent);
    // The progress bar back to 0 and the percent label empty.
    void ProgressCleared();
    // The data log is decoded and the track file closed: the window starts the registration.
    void ReadFinished();
    // An erase has ended; postImport: run the window's post-import actions. "stopped" follows.
    void ClearFinished(bool postImport);
    // The unit confirmed the erase that the operator asked for: the window enables itself.
    void EraseConfirmed();
    // The sequence has ended without a read to register (failure, empty logger, end of an
    // erase); the text, when not empty, is already in the message log.
    void Stopped(const QString& text);

private:
    void startNotifiers();
    void releaseNotifiers();
    void finish();
    void stop(const QString& text);
    // Moves what the port holds into the record until the reply's end or a pause without bytes;
    // the number of passes that brought bytes.
    int collect();
    bool replyComplete() const;

    clsGpsCom& port_;
    TankDownloadState state_;
    std::shared_ptr<clsMsgString> msg_;
    std::shared_ptr<clsAlarmLong> prog_;
    TrackWriter track_;
    QString workFolder_;
    bool running_ = false;
    bool inTick_ = false;
    bool clearOnly_ = false;
    bool receiving_ = false;   // the stream of the read step has begun
    int clearWaitTicks_ = 0;
    int silentPasses_ = 0;
    int resends_ = 0;
};
