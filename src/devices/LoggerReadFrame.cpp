/*
 * Runs the part of a logger read that is the same for the derived reads: a tick enters step(), and
 * a run ends through startFailed, readDone or endStopped. Those three clear running_, so that
 * later ticks return at once, then close the port and release the notifiers. The notifiers turn
 * values set during the run into the window's signals and exist only between startNotifiers and
 * releaseNotifiers.
 */
#include "devices/LoggerReadFrame.h"

#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "platform/GpsCom.h"

#include <QDir>
#include <cmath>

LoggerReadFrame::LoggerReadFrame(clsGpsCom& port, QObject* parent)
    : QObject(parent), port_(port), workFolder_(QDir(GetMyDocumentsPath()).filePath(QStringLiteral("WorkPath")))
{
}

LoggerReadFrame::~LoggerReadFrame() { track_.Close(); }

void LoggerReadFrame::tick()
{
    // The format question, drains and log lines let the event loop run: a tick that starts
    // while another still runs is skipped.
    if (!running_ || inTick_)
        return;
    inTick_ = true;
    // Clears the flag on a throw as well, even one from stepThrew, so that an exception cannot
    // block later ticks.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave {inTick_};
    try {
        step();
    } catch (...) {
        stepThrew();
    }
}

void LoggerReadFrame::startNotifiers()
{
    msg_ = std::make_shared<clsMsgString>();
    prog_ = std::make_shared<clsAlarmLong>();
    connect(msg_.get(), &clsMsgString::InputValue, this, &LoggerReadFrame::Message);
    connect(prog_.get(), &clsAlarmLong::InputValue, this, [this](qint32 v) { emit Progress(int(v)); });
}

void LoggerReadFrame::releaseNotifiers()
{
    msg_.reset();
    prog_.reset();
}

bool LoggerReadFrame::openTrackFile(bool satelliteFlag)
{
    QDir().mkpath(workFolder_);
    return track_.Open(workFolder_, satelliteFlag, TheConfig().FlashDataConfig.OutputText_Flg);
}

LoggerReadFrame::EraseWait LoggerReadFrame::waitForErase(bool answered, int eraseTicks)
{
    if (answered) {
        if (prog_)
            prog_->setCurrentValue(100);
        return EraseWait::Answered;
    }
    // The count runs on from its present value, so a new wait has to begin with it at 0.
    ++clearWaitTicks_;
    // With eraseTicks 9000, tick 4500 reports 50 percent; ticks between the hundreds report
    // nothing.
    if (clearWaitTicks_ % 100 == 0 && prog_)
        prog_->setCurrentValue(qint32(std::lround(double(clearWaitTicks_) / eraseTicks * 100)));
    return clearWaitTicks_ < eraseTicks ? EraseWait::Waiting : EraseWait::TimedOut;
}

void LoggerReadFrame::noteEraseDone(bool& eraseDone)
{
    if (eraseDone && ClearRequestFlag) {
        // Cleared before the signal, so one request gives one confirmation even if a slot leads
        // back here.
        ClearRequestFlag = false;
        emit EraseConfirmed();
    }
    eraseDone = false;
}

void LoggerReadFrame::announceRead(bool clearOnly)
{
    if (!clearOnly) {
        emit Message(QStringLiteral("GPSデータ取得中"));
        TheConfig().LastRecordTime = 0;
    }
}

QString LoggerReadFrame::notConnected()
{
    return QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません");
}

// Leaves track_ alone and emits neither ProgressCleared nor Stopped; the caller learns of the
// failure from the false result.
bool LoggerReadFrame::startFailed()
{
    running_ = false;
    port_.CloseSerial();
    emit Message(notConnected());
    releaseNotifiers();
    return false;
}

void LoggerReadFrame::readDone()
{
    emit Message(QStringLiteral("GPSデータ取得完了"));
    track_.Close();
    running_ = false;
    port_.CloseSerial();
    releaseNotifiers();
    emit ProgressCleared();
    emit ReadFinished();
}

void LoggerReadFrame::endStopped(const QString& text)
{
    track_.Close();
    running_ = false;
    port_.CloseSerial();
    if (!text.isEmpty())
        emit Message(text);
    releaseNotifiers();
    emit ProgressCleared();
    emit Stopped(text);
}
