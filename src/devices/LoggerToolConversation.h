#pragma once
// The configuration page's synchronous conversation with a logger unit: one command is sent and
// its answer read line by line while the event loop keeps running. Shared by the unit settings
// commands and the maintenance commands; the page owns one and hands it to them.
#include "devices/MtkDownloadState.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class clsGpsCom;
class clsMsgString;

// Reply time-outs in milliseconds of silence: the usual one (3,000) and the one of the log erase
// (90,000). Measured on a monotonic clock. Tests shorten them with ScopedToolReplyTimeouts.
struct ToolReplyTimeouts {
    int NormalMs = 3000;
    int EraseMs = 90000;
};
ToolReplyTimeouts CurrentToolReplyTimeouts();
class ScopedToolReplyTimeouts {
public:
    explicit ScopedToolReplyTimeouts(ToolReplyTimeouts t);
    ~ScopedToolReplyTimeouts();
    ScopedToolReplyTimeouts(const ScopedToolReplyTimeouts&) = delete;
    ScopedToolReplyTimeouts& operator=(const ScopedToolReplyTimeouts&) = delete;

private:
    ToolReplyTimeouts old_;
};

// What a command tells its window while it runs. Every member may be left empty.
struct ToolCommandHooks {
    std::function<void(bool busy)> SetBusy;            // true: disable the page (and, for the dump and
                                                       // the reset, the settings frame and admin tree)
    std::function<void(bool on)> SetIndicator;         // the communication lamp blinks while on
    std::function<void(int percent)> SetProgress;      // pbBar (dump only)
    std::function<void(bool showBar)> ShowProgressBar; // true: pbBar instead of lblInfo(3)
    std::function<void(const QString& caption)> SetReceiveTestCaption;  // cmdSet(7): "受信テスト(3)"
    std::function<void(bool enabled)> SetUnitButtonsEnabled;           // cmdSet(2) and cmdSet(3)
    std::function<void(bool enabled)> SetPowerEnabled;                 // chkPower
    std::function<void(bool enabled)> SetResetButtonEnabled;           // cmdSet(21)
    std::function<void()> ModelKnown;  // a model query or "TANK" set: refresh lblInfo(3) when wanted
};

class LoggerToolConversation {
public:
    explicit LoggerToolConversation(clsGpsCom& port);
    ~LoggerToolConversation();

    clsGpsCom& Port() { return port_; }

    // Opens LoggerComPort with the serial switches and kind of the settings; false when it does
    // not open. ClosePort closes it (nothing when closed).
    bool OpenPort();
    void ClosePort();

    // Sends a GPS logger step through the command sender (framing, pause after sending). False
    // when the port is closed or refused the sentence.
    bool Send(int step);

    // The output stop (step 10; the command sender pauses after it) then the flush; sets
    // OutputStopped. ResumeOutput sends step 9 and clears it.
    bool StopOutput();
    bool ResumeOutput();
    // The end of every command: when the output is still stopped, the resume best effort; then
    // the port is closed.
    void EndConversation();
    bool OutputStopped = false;
    // The body of the last command sent ("PMTK182,6,1"); empty before the first.
    QString LastCommand;

    // Waits for the next complete reply line. 0 with the line (no CR LF, no "*" and checksum) in
    // ReplyLine; -1 on ReplyTimeoutMs of silence, a damaged line, or a negative acknowledgement.
    // A positive acknowledgement of the table is stepped over (ReturnAckLine false) or delivered
    // (true). A line ended by LF alone loses the character before it only when that is a CR; an
    // LF at the very start gives an empty line, which fails. Lines that arrive late from
    // before the last command are stepped over: an acknowledgement of another command and,
    // while the output is stopped, a position sentence.
    int ReadReplyLine();
    bool IsLate(const QString& line) const;
    // 1 positive acknowledgement, -1 negative one, 0 any other line. Sets AckLine on 1 and -1.
    int ClassifyAck(const QString& line);
    // Starts the silence measurement again.
    void RestartReplyTimeout();
    // Empties the port's input and the carried-over text.
    void FlushToolInput();
    // "$PMTK605" → "$PMTK705,release,build,model,x": the model, or a failure text starting "*".
    QString QueryLoggerModel();

    static bool IsK7300Model(const QString& model);
    // The true version of an LX-K7300 from FirmwareRelease and FirmwareBuild ("9999" unknown).
    QString GetTrueVersion_Logger7300() const;
    // Version gates, compared as text.
    bool HasPowerLock() const { return GetTrueVersion_Logger7300() >= QStringLiteral("0001"); }
    bool HasDeadZone() const { return GetTrueVersion_Logger7300() >= QStringLiteral("0104"); }
    // The text of lblInfo(3): "Model [m]" (tank) or "Model [m]  Firmware [r]  Ver.b", then
    // " (01.04)" for a K7300.
    QString LoggerModelLine(int loggerKind) const;

    QString ReplyLine;
    QString PendingText;
    QString AckLine;
    int ReplyTimeoutMs;          // CurrentToolReplyTimeouts().NormalMs at construction
    bool ReturnAckLine = false;
    QString ModelName;
    QString FirmwareRelease;
    QString FirmwareBuild;

    MtkDownloadState State;                   // the command sender's record
    std::shared_ptr<clsMsgString> Notifier;   // its message notifier

private:
    clsGpsCom& port_;
    qint64 deadline_ = 0;
};
