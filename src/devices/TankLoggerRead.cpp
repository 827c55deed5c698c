/*
 * Runs one conversation with the tank logger as a small state machine on state_.Step.
 * StartTankLoggerRead opens the port and sends step 3 (read) or 5 (erase); each later call of
 * step() collects bytes and, once the reply is complete, has it handled, which sets step 4. The
 * following call sees step 4 and goes to finish(). Failures along the way go through stop(), which
 * puts the step back to 0 and drops the collected data.
 */
#include "devices/TankLoggerRead.h"

#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "platform/GpsCom.h"

#include <QCoreApplication>

namespace {

const QString kTimeout = QStringLiteral("GPSとの通信がタイムアウトしました");

} // namespace

TankLoggerRead::TankLoggerRead(clsGpsCom& port, QObject* parent) : LoggerReadFrame(port, parent) {}

bool TankLoggerRead::StartTankLoggerRead(bool clearOnly)
{
    const int debug = TheConfig().FlashDataConfig.DebugLebel;
    announceRead(clearOnly);
    port_.CloseSerial();
    // The kind is set while the port is closed, so that OpenSerial already finds it.
    port_.clLoggerKind = 1;
    if (debug >= 5)
        emit Message(QStringLiteral("OpenSerial Start"));
    if (port_.OpenSerial(TheConfig().GpsLoggerConfig.LoggerComPort)) {
        if (debug >= 5)
            emit Message(QStringLiteral("OpenSerial End"));
        LoggerPause(300);
        emit Progress(0);
        receiving_ = false;
        clearWaitTicks_ = 0;
        silentPasses_ = 0;
        resends_ = 0;
        startNotifiers();
        // From step 0 the first command counts as a change of step, so SendTankLoggerCommand
        // refills RetriesLeft.
        state_.Step = 0;
        state_.EraseRequested = clearOnly;
        state_.EraseDone = false;
        clearOnly_ = clearOnly;
        running_ = true;
        const int command = clearOnly ? 5 : 3;
        if (debug >= 5)
            emit Message(QString::number(command) + QStringLiteral("GpsSendCommand_T Start"));
        if (SendTankLoggerCommand(port_, command, state_, msg_)) {
            if (debug >= 5)
                emit Message(QStringLiteral("GpsSendCommand_T End"));
            LoggerPause(300);
            return true;
        }
    }
    // A refused send has already stored its step, so it is taken back here.
    state_.Step = 0;
    return startFailed();
}

bool TankLoggerRead::replyComplete() const
{
    // The start of the reply is enough to end collecting. The exact check comes later in
    // IsTankEraseReply; if the checksum is still due, the step stays 5 and the bytes are kept.
    if (state_.Step == 5)
        return state_.ReceivedBytes.contains("$CLEAR,OK");
    return TankDumpComplete(state_.ReceivedBytes);
}

int TankLoggerRead::collect()
{
    const int debug = TheConfig().FlashDataConfig.DebugLebel;
    int passes = 0;
    // The pause gives the port time to fill; without it a slow stream would look silent.
    LoggerPause(500);
    QCoreApplication::processEvents();
    while (port_.InBufferCount() > 0) {
        if (state_.Step == 3)
            receiving_ = true;
        QByteArray bytes;
        while (port_.InBufferCount() > 0 && port_.ReceiveData(bytes) > 0)
            state_.ReceivedBytes += bytes;
        ++passes;
        if (state_.Step != 5) {
            if (debug >= 3)
                emit Message(QStringLiteral("DataLength=") + QString::number(state_.ReceivedBytes.size()));
            if (passes % 4 == 0 && prog_ && prog_->CurrentValue() < 50)
                prog_->setCurrentValue(prog_->CurrentValue() + 1);
        }
        if (replyComplete()) {
            // Reception owns the first half of the bar; decoding adds up to 30 and 20 from here.
            if (state_.Step != 5 && prog_)
                prog_->setCurrentValue(50);
            break;
        }
        LoggerPause(500);
        QCoreApplication::processEvents();
    }
    return passes;
}

void TankLoggerRead::step()
{
    // Tested before the port, so a run whose reply has been handled still finishes if the port has
    // closed since.
    if (state_.Step == 4) {
        state_.Step = 0;
        finish();
        return;
    }
    if (port_.Status() == 0) {
        stop(notConnected());
        return;
    }
    if (state_.Step == 3) {
        if (!track_.IsOpen() && !openTrackFile(state_.SatelliteFlag)) {
            stop(QString());
            return;
        }
    } else {
        track_.Close();
    }

    if (state_.Step == 5) {
        const EraseWait wait = waitForErase(port_.InBufferCount() > 0, kEraseTicks);
        if (wait == EraseWait::Waiting)
            return;
        if (wait == EraseWait::TimedOut) {
            state_.Step = 0;
            stop(QStringLiteral("クリア処理中にタイムアウトしました"));
            return;
        }
    }

    const int passes = collect();
    // Asked again because collect() pauses and processes events, during which the port may have
    // closed.
    if (port_.Status() == 0) {
        stop(notConnected());
        return;
    }
    if (state_.Step == 3 && !replyComplete()) {
        if (passes > 0) {
            silentPasses_ = 0;
            return; // the stream goes on
        }
        // Once bytes have come the command is not repeated, since sending it would empty
        // ReceivedBytes. The first three silent passes in a row are tolerated and the fourth ends
        // the run; a pass with bytes starts the count again.
        if (receiving_) {
            // The stream stopped before its "$END": what came is not a whole log.
            if (++silentPasses_ < kStreamSilentPasses)
                return;
            stop(kTimeout);
            return;
        }
        // With RetryCount 3 the command goes out four times at most, the first send included.
        if (resends_ >= TheConfig().FlashDataConfig.RetryCount) {
            stop(kTimeout);
            return;
        }
        ++resends_;
        if (!SendTankLoggerCommand(port_, 3, state_, msg_, true))
            stop(QString());
        return;
    }

    QString errorText;
    if (!ReceiveTankLoggerResponse(port_, state_, &track_, msg_, prog_.get(), errorText)) {
        stop(errorText);
        return;
    }
    noteEraseDone(state_.EraseDone);
}

void TankLoggerRead::finish()
{
    // For an erase this is the count left by an earlier read, as starting a run does not reset it.
    // At 0 the run ends without ClearFinished.
    if (state_.RecordCounter == 0) {
        stop(QString());
        return;
    }
    if (clearOnly_) {
        // The flag is copied and lowered before the signal, so a directly connected slot already
        // sees it cleared.
        const bool postImport = PostImportPending;
        PostImportPending = false;
        emit ClearFinished(postImport);
        stop(QString());
        return;
    }
    state_.ReceivedBytes.clear();
    readDone();
}

void TankLoggerRead::stop(const QString& text)
{
    // RecordCounter is left alone here, because a later erase still reads it in finish().
    state_.Step = 0;
    state_.ReceivedBytes.clear();
    state_.TankRecords.clear();
    endStopped(text);
}
