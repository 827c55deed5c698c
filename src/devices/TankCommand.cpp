/*
 * Builds the sentences of the tank logger's steps, sends them and acts on what came back.
 * SendTankLoggerCommand prepares the shared TankDownloadState for a step and sends; the caller
 * then fills ReceivedBytes, and ReceiveTankLoggerResponse decodes or checks them and moves on to
 * step 4 through the same send function. That function empties ReceivedBytes, so whatever is
 * needed from them has to be taken before it is called.
 */
#include "devices/TankCommand.h"

#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkDownload.h"
#include "devices/TankLogDecoder.h"
#include "platform/GpsCom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The unit ignores the identifier and number of a settings write; one fixed pair goes out.
const QString kSetIdentifier = QStringLiteral("ZZTANK0000000001");
const QString kSetNumber = QStringLiteral("0000000001");

const QString kNotConnected = QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません");

QString Digits(qint64 value, int width)
{
    // Padding and cutting together keep the width exact: in width 3, 5 becomes "005" and 1234
    // becomes "234".
    const QString text = QString::number(value).rightJustified(width, QLatin1Char('0'));
    return text.right(width);
}

// Writes the received log into the raw dump at LoggerBinPos (1-based), advancing it.
void DumpReceived(const QByteArray& bytes)
{
    GlobalConfig& config = TheConfig();
    QFile file(LoggerBinPath());
    QDir().mkpath(QFileInfo(file.fileName()).path());
    if (!file.open(QIODevice::ReadWrite))
        return;
    // Positions below 1 count as 1. With LoggerBinPos 1 and 100 bytes the write starts at offset 0
    // and the position becomes 101; a failed seek or short write leaves the position as it was.
    // ReadWrite does not truncate, so bytes dumped earlier stay in the file.
    const qint64 at = qMax<qint64>(1, config.LoggerBinPos) - 1;
    if (file.seek(at) && file.write(bytes) == bytes.size())
        config.LoggerBinPos = qint32(at + 1 + bytes.size());
}

QByteArray WithoutLineEnds(const QByteArray& bytes)
{
    QByteArray text = bytes;
    text.replace("\r\n", "");
    return text;
}

} // namespace

QString TankSettingsFields(const LoggerUnitSettings& s)
{
    // The fields have no names on the line, so their order and widths are the format. The closing
    // "A" is a constant, not a setting.
    const QStringList fields {
        Digits(s.OverSpeed, 3), Digits(s.OverTime, 2),  Digits(s.IdlingSpeed, 2), Digits(s.IdlingTime, 3),
        Digits(s.AccTime, 2),   Digits(s.AccSpeed, 2),  Digits(s.DecTime, 2),     Digits(s.DecSpeed, 2),
        Digits(s.DeadZone, 2),  Digits(s.Buzzer, 1),    Digits(s.TankMode, 1),    QStringLiteral("A"),
    };
    return fields.join(QLatin1Char(','));
}

QString TankSetCommand(const LoggerUnitSettings& settings)
{
    return FrameLoggerSentence(QStringLiteral("$SET,") + kSetIdentifier + QLatin1Char(',') + kSetNumber
                               + QLatin1Char(',') + TankSettingsFields(settings));
}

QString TankCommandSentence(int step, const LoggerUnitSettings& settings)
{
    switch (step) {
    case 1: return FrameLoggerSentence(QStringLiteral("$READSET,A"));
    case 2: return TankSetCommand(settings);
    case 3: return FrameLoggerSentence(QStringLiteral("$READDATALOG,A"));
    case 5: return FrameLoggerSentence(QStringLiteral("$CLEAR,DATALOG,A"));
    default: return QString();
    }
}

bool IsTankEraseReply(const QByteArray& received)
{
    // The unit answers "*14", which is not the checksum of its body (1C); both are taken.
    const QByteArray text = WithoutLineEnds(received);
    return text == "$CLEAR,OK,A*1C" || text == "$CLEAR,OK,A*14";
}

bool TankDumpComplete(const QByteArray& received)
{
    return TankDumpHasEndLine(received);
}

bool SendTankLoggerCommand(clsGpsCom& port, int step, TankDownloadState& state,
                           std::shared_ptr<clsMsgString>& notifier, bool repeat)
{
    if (port.Status() == 0)
        return false;
    const GlobalConfig& config = TheConfig();
    // This has to be compared before state.Step is overwritten below; afterwards the step would
    // look unchanged and a new step would inherit the old one's count.
    if (step != state.Step || state.RetriesLeft <= 0)
        state.RetriesLeft = config.FlashDataConfig.RetryCount;
    state.ReceivedBytes.clear();
    if (!notifier)
        notifier = std::make_shared<clsMsgString>();
    state.Step = step;
    if (step == 4)
        return true;
    if (step == 3 && !repeat && config.FlashDataConfig.DebugLebel >= 1)
        notifier->setCurrentValue(QStringLiteral("走行データ取得"));
    const QString sentence = TankCommandSentence(step, config.GpsLoggerConfig.LoggerUnitSettings);
    // Step is already set when the sentence is refused, so a caller that gives up has to reset it
    // itself.
    if (sentence.isEmpty() || !port.SendData(sentence))
        return false;
    LoggerPause(300);
    return true;
}

bool ReceiveTankLoggerResponse(clsGpsCom& port, TankDownloadState& state, TrackWriter* track,
                               std::shared_ptr<clsMsgString>& notifier, clsAlarmLong* progress,
                               QString& errorText)
{
    try {
        int next = 0;
        if (state.Step == 3) {
            // The raw dump comes first, so it holds the bytes as received whatever the decoding
            // makes of them.
            if (TheConfig().LoggerDllSwitches.DumpLoggerBin)
                DumpReceived(state.ReceivedBytes);
            DecodeTankLog(state, track, notifier.get(), progress);
            if (state.RecordCounter == 0 && notifier)
                notifier->setCurrentValue(QStringLiteral("GPSロガーにデータは記録されていません"));
            if (progress)
                progress->setCurrentValue(100);
            next = 4;
        } else if (state.Step == 5) {
            if (IsTankEraseReply(state.ReceivedBytes)) {
                if (notifier)
                    notifier->setCurrentValue(QStringLiteral("クリア完了"));
                state.EraseDone = true;
                next = 4;
            }
        }
        // An erase reply that does not match in full leaves next at 0: the step and its bytes are
        // kept, and bytes that arrive later can still complete it.
        if (next != 0 && !SendTankLoggerCommand(port, next, state, notifier)) {
            errorText = kNotConnected;
            return false;
        }
        return true;
    } catch (...) {
        // errorText stays as the caller passed it, so an exception brings no text of its own.
        return false;
    }
}
