/*
 * Carries on a blocking exchange of commands and replies with a logger over one port. Send
 * remembers the body of the command; ReadReplyLine gathers text, cuts off a line, verifies it and
 * uses that body to step over acknowledgements of other commands. Text received beyond a line end
 * waits in PendingText for the next read, and a flush or a reopening drops it. Waiting runs the
 * event loop, so other handlers can run in the middle of an exchange.
 */
#include "devices/LoggerToolConversation.h"

#include "core/GlobalConfig.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkCommand.h"
#include "platform/GpsCom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

ToolReplyTimeouts& timeouts()
{
    static ToolReplyTimeouts t;
    return t;
}

qint64 monotonicMs()
{
    // Starts at the first call, so its readings serve only for differences between two moments.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The closing comma keeps a number from matching a longer one that begins alike. An
// acknowledgement not listed here, such as that of 182,10, is handed out as an ordinary line.
const char* const kAckPrefixes[] = {
    "$PMTK001,314,",     "$PMTK001,182,2,",  "$PMTK001,182,4,",  "$PMTK001,182,5,", "$PMTK001,182,6,",
    "$PMTK001,182,7,",   "$PMTK001,182,18,", "$PMTK001,182,16,", "$PMTK001,182,17,",
};

} // namespace

ToolReplyTimeouts CurrentToolReplyTimeouts() { return timeouts(); }

// A conversation built before the scope keeps its time-out until OpenPort or EndConversation reads
// the values again.
ScopedToolReplyTimeouts::ScopedToolReplyTimeouts(ToolReplyTimeouts t) : old_(timeouts()) { timeouts() = t; }
ScopedToolReplyTimeouts::~ScopedToolReplyTimeouts() { timeouts() = old_; }

LoggerToolConversation::LoggerToolConversation(clsGpsCom& port)
    : ReplyTimeoutMs(timeouts().NormalMs), port_(port)
{
}

LoggerToolConversation::~LoggerToolConversation() = default;

bool LoggerToolConversation::OpenPort()
{
    const GlobalConfig& config = TheConfig();
    port_.clLoggerKind = config.GpsLoggerConfig.LoggerKind;
    port_.CloseSerial();
    PendingText.clear();
    OutputStopped = false;
    ReplyTimeoutMs = timeouts().NormalMs;
    if (!port_.OpenSerial(config.GpsLoggerConfig.LoggerComPort))
        return false;
    return port_.Status() != 0;
}

void LoggerToolConversation::ClosePort() { port_.CloseSerial(); }

bool LoggerToolConversation::Send(int step)
{
    QString sentence;
    const bool sent = SendMtkCommand(port_, step, State, Notifier, &sentence);
    // "$PMTK182,5*20" leaves "PMTK182,5". Where one step holds several sentences, only the first
    // body is kept. The body is stored even when the send failed.
    LastCommand = sentence.mid(1, sentence.indexOf(QLatin1Char('*')) - 1);
    return sent;
}

bool LoggerToolConversation::IsLate(const QString& line) const
{
    static const QLatin1String ack("$PMTK001,");
    if (line.startsWith(ack)) {
        // "$PMTK001,182,6,3" acknowledges "PMTK182,6,..."; the last field is its flag.
        const QString command = line.mid(ack.size(), line.lastIndexOf(QLatin1Char(',')) - ack.size());
        // After "PMTK182,6,1" the line "$PMTK001,182,5,3" yields "182,5", which does not begin
        // "182,6,1,", so it is late. The added commas keep 182,1 from matching 182,10. Before the
        // first command no acknowledgement counts as late.
        return !LastCommand.isEmpty() &&
               !(LastCommand.mid(4) + QLatin1Char(',')).startsWith(command + QLatin1Char(','));
    }
    // Position sentences come from the satellite talkers: $GPRMC, $GNGGA and the like.
    return OutputStopped && line.startsWith(QLatin1String("$G"));
}

bool LoggerToolConversation::StopOutput()
{
    if (!Send(10))
        return false;
    OutputStopped = true;
    // Position sentences sent before the stop took effect would otherwise be read as the next
    // reply.
    FlushToolInput();
    return true;
}

bool LoggerToolConversation::ResumeOutput()
{
    if (!Send(9))
        return false;
    OutputStopped = false;
    return true;
}

void LoggerToolConversation::EndConversation()
{
    // The resume needs the port open, so it comes before the close; its result is ignored and the
    // port is closed either way.
    if (OutputStopped && port_.Status() != 0)
        ResumeOutput();
    ReplyTimeoutMs = timeouts().NormalMs;
    ReturnAckLine = false;
    port_.CloseSerial();
}

// A changed ReplyTimeoutMs takes effect from the next restart; a deadline already running keeps
// its value.
void LoggerToolConversation::RestartReplyTimeout() { deadline_ = monotonicMs() + ReplyTimeoutMs; }

// Loops past late lines and skipped acknowledgements until a reply or a failure ends the call. The
// limit is on silence, not on the whole wait: received text moves the deadline on, and so does a
// completed line.
int LoggerToolConversation::ReadReplyLine()
{
    ReplyLine = PendingText;
    PendingText.clear();
    RestartReplyTimeout();
    QByteArray scratch;
    for (;;) {
        if (monotonicMs() >= deadline_)
            return -1;
        QCoreApplication::processEvents();
        if (port_.ReceiveData(scratch) > 0) {
            ReplyLine += LoggerTextOf(scratch);
            RestartReplyTimeout();
            continue;
        }
        // Reached only when the port had nothing more to give, so one reading may hold several
        // lines; the first is taken here.
        const qsizetype lf = ReplyLine.indexOf(QLatin1Char('\n'));
        if (lf < 0) {
            // A moment's rest so the wait does not hold a whole core; the time-out is far longer.
            QThread::usleep(500);
            continue;
        }
        RestartReplyTimeout();
        // Must come before the truncation, which cuts off everything from the LF on.
        PendingText = ReplyLine.mid(lf + 1);
        ReplyLine.truncate(lf);
        // A line ended by LF alone keeps its last character; an empty line fails the checksum.
        if (ReplyLine.endsWith(QLatin1Char('\r')))
            ReplyLine.chop(1);
        if (!CheckCheckSum(ReplyLine))
            return -1;
        ReplyLine.chop(3);
        // A slow unit's acknowledgement of an earlier command, or a position it sent before it
        // took the stop, can come after the flush that followed them: neither is a reply.
        if (IsLate(ReplyLine)) {
            // The carried text becomes the start of the next line, so a reply that arrived
            // together with the late line is still found.
            ReplyLine = PendingText;
            PendingText.clear();
            continue;
        }
        const int ack = ClassifyAck(ReplyLine);
        if (ack == -1)
            return -1;
        if (ack == 0)
            return 0;
        ReplyLine = PendingText;
        PendingText.clear();
        if (ReturnAckLine) {
            ReplyLine = AckLine;
            return 0;
        }
    }
}

int LoggerToolConversation::ClassifyAck(const QString& line)
{
    for (const char* prefix : kAckPrefixes) {
        if (line.startsWith(QLatin1String(prefix))) {
            AckLine = line;
            // The last character is the flag: "$PMTK001,182,6,3" gives 1 and "$PMTK001,182,6,2"
            // gives -1.
            return line.endsWith(QLatin1Char('3')) ? 1 : -1;
        }
    }
    return 0;
}

void LoggerToolConversation::FlushToolInput()
{
    FlushLoggerInput(port_);
    PendingText.clear();
}

QString LoggerToolConversation::QueryLoggerModel()
{
    if (!Send(27))
        return QStringLiteral("*送信エラーが発生しました。");
    if (ReadReplyLine() != 0)
        return QStringLiteral("*GPSとの通信がタイムアウトしました");
    const QStringList f = ReplyLine.split(QLatin1Char(','));
    // The five fields are the sentence name, release, build, model and one more. The members are
    // set only after this test, so a failed query leaves the values of an earlier one.
    if (!ReplyLine.startsWith(QLatin1String("$PMTK705,")) || f.size() != 5)
        return QStringLiteral("*受信エラーが発生しました。");
    FirmwareRelease = f[1];
    FirmwareBuild = f[2];
    ModelName = f[3];
    return f[3];
}

bool LoggerToolConversation::IsK7300Model(const QString& model) { return model.left(8) == QLatin1String("LX-K7300"); }

QString LoggerToolConversation::GetTrueVersion_Logger7300() const
{
    if (FirmwareRelease == QLatin1String("AXN_1.50"))
        return FirmwareBuild;
    if (FirmwareRelease == QLatin1String("AXN_1.30-B_1.3_C01")) {
        if (FirmwareBuild == QLatin1String("0005"))
            return QStringLiteral("0009");
        // Swaps the two halves so that versions compare in order as text: build "0401" becomes
        // "0104".
        return FirmwareBuild.right(2) + FirmwareBuild.left(2);
    }
    // This text sorts above both version gates, so HasPowerLock and HasDeadZone are true for an
    // unknown release, and also before any model query.
    return QStringLiteral("9999");
}

QString LoggerToolConversation::LoggerModelLine(int loggerKind) const
{
    QString text = QStringLiteral("Model [") + ModelName + QLatin1Char(']');
    if (loggerKind == 0)
        text += QStringLiteral("  Firmware [") + FirmwareRelease + QStringLiteral("]  Ver.") + FirmwareBuild;
    if (IsK7300Model(ModelName)) {
        const QString v = GetTrueVersion_Logger7300();
        text += QStringLiteral(" (") + v.left(2) + QLatin1Char('.') + v.right(2) + QLatin1Char(')');
    }
    return text;
}
