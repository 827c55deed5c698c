/*
 * Reads or clears the logger as a state machine driven by timer ticks. StartGpsLoggerRead opens
 * the port and sends step 10; after that each step() collects reply bytes and passes them to
 * ReceiveMtkResponse, which may move state_.Step on. Step 6 waits for the erase, step 8 fills the
 * track file and step 9 leads to finish(). Failures go to retryOrStop, which resends the current
 * step or calls stop(), where nmeaOff_ and loggingStopped_ tell what has to be put back on the
 * unit.
 */
#include "devices/GpsLoggerRead.h"

#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkCommand.h"
#include "devices/MtkDownload.h"
#include "devices/MtkLogDecoder.h"
#include "platform/GpsCom.h"

#include <QCoreApplication>

namespace {

// At 10 ms a tick this is at least 3 seconds, and the erase limit below at least 90.
constexpr int kSilentTicks = 300;      // ticks without a byte before the run gives up
constexpr int kEraseTicks = 9000;      // ticks the erase may take
constexpr int kDrainAttempts = 10;

} // namespace

GpsLoggerRead::GpsLoggerRead(clsGpsCom& port, QObject* parent) : LoggerReadFrame(port, parent) {}

bool GpsLoggerRead::StartGpsLoggerRead(bool clearOnly)
{
    announceRead(clearOnly);
    if (port_.OpenSerial(TheConfig().GpsLoggerConfig.LoggerComPort)) {
        emit Progress(0);
        startNotifiers();
        state_.Step = 0;
        state_.EraseRequested = clearOnly;
        state_.EraseDone = false;
        timeoutTicks_ = 0;
        clearWaitTicks_ = 0;
        chunkRetries_ = 0;
        loggingStopped_ = false;
        running_ = true;
        if (SendMtkCommand(port_, 10, state_, msg_)) {
            // Set only once step 10 has gone out; from here on stop() has an output to restore.
            nmeaOff_ = true;
            LoggerPause(100);
            return true;
        }
    }
    nmeaOff_ = false;
    state_.Step = 0;
    return startFailed();
}

bool GpsLoggerRead::ClearLoggerMemory(bool forced)
{
    const GlobalConfig& config = TheConfig();
    if (!forced && !config.FlashDataConfig.GPSClear)
        return false;
    emit Message(QStringLiteral("GPSロガークリア中"));
    bool started = false;
    // A missing hook counts as a failed start and so reaches the failure message below.
    if (config.GpsLoggerConfig.LoggerKind == 1)
        started = tankStart_ && tankStart_(true);
    else
        started = StartGpsLoggerRead(true);
    if (!started)
        emit Message(QStringLiteral("GPSロガーメモリクリア失敗"));
    return started;
}

// Derives the undo flags from the step before and after a reply. A move from 4 to 9, for example,
// clears both, so a later stop() sends nothing more.
void GpsLoggerRead::noteStepChange(int before)
{
    const int after = state_.Step;
    if (after == before)
        return;
    if (after == 5)
        loggingStopped_ = true;
    if (before == 4)
        loggingStopped_ = false; // the log start was acknowledged
    if (after == 9)
        nmeaOff_ = false;
}

void GpsLoggerRead::step()
{
    const FlashDataConfig& flash = TheConfig().FlashDataConfig;
    if (state_.Step == 9) {
        finish();
        return;
    }
    if (state_.Step == 10)
        clearWaitTicks_ = 0;
    if (port_.Status() == 0) {
        retryOrStop(notConnected());
        return;
    }
    // The track file stays open only during step 8; the first tick in another step closes it.
    if (state_.Step != 8) {
        track_.Close();
    } else if (!track_.IsOpen()) {
        // The record size is fixed here, by the format register, for the whole file.
        if (!openTrackFile(state_.SatelliteFlag)) {
            retryOrStop(QString());
            return;
        }
        chunkRetries_ = 0;
    }

    bool waiting = false;
    if (state_.Step == 6) {
        // The erase has its own tick limit, so one look at the port is enough here and the silence
        // count is left alone.
        waiting = port_.InBufferCount() > 0;
        const EraseWait wait = waitForErase(waiting, kEraseTicks);
        if (wait == EraseWait::Waiting)
            return;
        if (wait == EraseWait::TimedOut) {
            // Step 0 makes retryOrStop stop at once instead of sending the erase again.
            state_.Step = 0;
            retryOrStop(QStringLiteral("クリア処理中にタイムアウトしました"));
            return;
        }
    } else {
        for (int i = 0; i < PollsPerTick && !waiting; ++i)
            waiting = port_.InBufferCount() > 0;
    }

    // Only a repeated request for a damaged chunk goes round again; other passes return to wait
    // for the next tick or break out to handle the reply.
    for (;;) {
        if (!waiting) {
            // When the count reaches 300, retryOrStop no longer resends, so silence ends the run
            // even with retries left.
            if (++timeoutTicks_ < kSilentTicks)
                return;
            retryOrStop(QStringLiteral("GPSとの通信がタイムアウトしました"));
            return;
        }
        QByteArray bytes;
        do {
            if (port_.ReceiveData(bytes) > 0)
                AppendMtkReply(state_, bytes);
        } while (port_.InBufferCount() > 0);

        if (state_.Step != 8)
            break;
        // A memory read is checked line by line as soon as its acknowledgement stands; a
        // damaged line is asked for again at once.
        const QString text = LoggerTextOf(state_.SectorBytes);
        // Without the acknowledgement the chunk is still incomplete; its bytes stay in state_ and
        // the next tick adds to them.
        if (!text.contains(QStringLiteral("$PMTK001,182,7,")))
            return;
        QString bad;
        bool damaged = false;
        for (qsizetype from = 0, end; (end = text.indexOf(QStringLiteral("\r\n"), from)) >= 0; from = end + 2) {
            const QString line = text.mid(from, end - from);
            if (!CheckCheckSum(line)) {
                bad = line;
                damaged = true;
                break;
            }
        }
        if (!damaged)
            break;
        ++chunkRetries_;
        if (flash.DebugLebel >= 1 && msg_) {
            msg_->setCurrentValue(QStringLiteral("リトライ(") + QString::number(chunkRetries_) + QLatin1Char(')'));
            msg_->setCurrentValue(bad.left(30));
        }
        // With a RetryCount of 3, the fourth damaged copy in a row goes to retryOrStop.
        if (chunkRetries_ > flash.RetryCount) {
            retryOrStop(QStringLiteral("GPSとの通信がタイムアウトしました。"));
            return;
        }
        // The rest of the damaged reply has to be gone before the new request, or it would mix
        // with the new data.
        bool drained = false;
        for (int attempt = 0; attempt < kDrainAttempts && !drained; ++attempt) {
            FlushLoggerInput(port_);
            LoggerPause(1000);
            QCoreApplication::processEvents();
            drained = port_.InBufferCount() == 0;
        }
        if (!drained) {
            retryOrStop(QStringLiteral("リトライ時にエラーが発生しました。"));
            return;
        }
        if (!SendMtkCommand(port_, 32, state_, msg_)) {
            retryOrStop(QStringLiteral("再受信時にエラーが発生しました。"));
            return;
        }
        waiting = false;
        for (int i = 0; i < PollsPerTick && !waiting; ++i)
            waiting = port_.InBufferCount() > 0;
    }

    chunkRetries_ = 0;
    const int before = state_.Step;
    QString errorText;
    const MtkSectorDecoder decode = [this](MtkDownloadState& s) {
        DecodeMtkLog(s, &track_, msg_.get(), prog_.get());
    };
    const bool ok = ReceiveMtkResponse(port_, state_, decode, msg_, prog_.get(), errorText);
    // Runs before the result is looked at, so that a stop() after a failure already sees the right
    // undo flags.
    noteStepChange(before);
    if (!ok) {
        retryOrStop(errorText);
        return;
    }
    noteEraseDone(state_.EraseDone);
    timeoutTicks_ = 0;
}

// Resends the current step while retries remain, the silence limit is not reached and a step is
// active; otherwise it stops the run. True means that the run goes on.
bool GpsLoggerRead::retryOrStop(const QString& text)
{
    if (state_.RetriesLeft > 0 && timeoutTicks_ < kSilentTicks && state_.Step != 0) {
        SendMtkCommand(port_, state_.Step, state_, msg_);
        --state_.RetriesLeft;
        return true;
    }
    stop(text);
    return false;
}

// Ends a conversation that reached step 9. No data or a finished clear goes through stop(), while
// a read with data goes on to readDone().
void GpsLoggerRead::finish()
{
    state_.Step = 0;
    if (state_.DataCount == 0) {
        stop(QString());
        return;
    }
    if (state_.EraseRequested) {
        emit Message(QStringLiteral("読み取りが終了しました"));
        emit ClearFinished(PostImportPending);
        stop(QString());
        return;
    }
    timeoutTicks_ = 0;
    state_.SectorBytes.clear();
    nmeaOff_ = false;
    loggingStopped_ = false;
    readDone();
}

void GpsLoggerRead::stop(const QString& text)
{
    running_ = false;   // no tick runs while the unit is put back
    if (port_.Status() != 0) {
        // Put back what the run changed on the unit; nothing is awaited.
        if (loggingStopped_ && state_.LoggingActive)
            SendMtkCommand(port_, 4, state_, msg_);
        if (nmeaOff_)
            SendMtkCommand(port_, 9, state_, msg_);
    }
    // Cleared after the undo commands, so that a second stop() does not send them again.
    nmeaOff_ = false;
    loggingStopped_ = false;
    timeoutTicks_ = 0;
    state_.Step = 0;
    state_.SectorBytes.clear();
    endStopped(text);
}
