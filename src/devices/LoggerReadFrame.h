#pragma once
// What the GPS and tank logger reads share: the port, the notifiers that carry the sequence's
// messages and progress, the track file of the work folder, the window's signals, the tick that
// never runs inside another one, and the wait for the unit's erase. Each read adds its own steps.
#include "devices/TrackWriter.h"

#include <QObject>
#include <QString>
#include <memory>

class clsAlarmLong;
class clsGpsCom;
class clsMsgString;

class LoggerReadFrame : public QObject {
    Q_OBJECT
public:
    ~LoggerReadFrame() override;

    // One tick of the 10 ms timer.
    void tick();
    bool IsRunning() const { return running_; }

    // The folder the track file is written to (default: "WorkPath" in the documents folder).
    void SetWorkFolder(const QString& folder) { workFolder_ = folder; }
    QString WorkFolder() const { return workFolder_; }

    // Set by the import-server dialogue before the clear that follows a registration.
    bool PostImportPending = false;
    // Set by the import-server dialogue when the operator agreed to erase unneeded data.
    bool ClearRequestFlag = false;
    int ClearWaitTicks() const { return clearWaitTicks_; }

signals:
    // One line for the window's message log.
    void Message(const QString& text);
    // The progress bar in percent.
    void Progress(int percent);
    // The progress bar back to 0 and the percent label empty.
    void ProgressCleared();
    // The download is complete and the track file closed: the window starts the registration.
    void ReadFinished();
    // A clear has ended; postImport: run the window's post-import actions. "stopped" follows.
    void ClearFinished(bool postImport);
    // The unit confirmed the erase that the operator asked for: the window enables itself.
    void EraseConfirmed();
    // The sequence has ended without a download to register (failure, empty logger, refusal,
    // end of a clear); the text, when not empty, is already in the message log.
    void Stopped(const QString& text);

protected:
    // The port belongs to the window.
    explicit LoggerReadFrame(clsGpsCom& port, QObject* parent);

    // The body of a tick, and what ends the run when the body throws.
    virtual void step() = 0;
    virtual void stepThrew() = 0;

    void startNotifiers();
    void releaseNotifiers();
    // Opens the track file in the work folder (created when missing).
    bool openTrackFile(bool satelliteFlag);

    // One tick of the wait for the erase: the progress bar follows the ticks waited, and full
    // once the unit answers.
    enum class EraseWait { Waiting, TimedOut, Answered };
    EraseWait waitForErase(bool answered, int eraseTicks);
    // After a reply: the erase the operator asked for, when the unit has confirmed it, enables
    // the window again; the record's flag is consumed.
    void noteEraseDone(bool& eraseDone);

    // The start of a read (not of a clear) in the log; the last record time forgotten.
    void announceRead(bool clearOnly);
    // The end of a run: the track file and the port closed, the notifiers released, the
    // progress bar cleared. readDone logs the completion and emits ReadFinished; endStopped logs
    // the text (when not empty) and emits Stopped. The read's own record is reset before.
    void readDone();
    void endStopped(const QString& text);

    // "GPSが接続されていないか、GPSの電源が入っていません"
    static QString notConnected();
    // A start whose port or first command failed: the port closed, the message logged.
    bool startFailed();

    clsGpsCom& port_;
    std::shared_ptr<clsMsgString> msg_;
    std::shared_ptr<clsAlarmLong> prog_;
    TrackWriter track_;
    QString workFolder_;
    bool running_ = false;
    int clearWaitTicks_ = 0;

private:
    bool inTick_ = false;
};
