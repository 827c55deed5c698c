/*
 * Moves a logger conversation on by one reply per call. The caller appends the port's bytes with
 * AppendMtkReply, then calls ReceiveMtkResponse, which waits for a whole reply to state.Step,
 * checks it, stores its value and sends the step that value selects. A download runs 10, 31, 43,
 * 39, 1, 3, 2, then 8 until the log is read, with 5 put in after 1 when the unit is logging. An
 * erase leaves that path after 1 or 5 for step 6, by way of 46 to 52 if LoggerAutoSetting is on.
 * Both finish with 9, preceded by 4 if logging was active.
 */
#include "devices/MtkDownload.h"

#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/MtkCommand.h"
#include "devices/MtkDownloadState.h"
#include "devices/MtkLogDecoder.h"
#include "devices/MtkReply.h"
#include "platform/GpsCom.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDataError = QStringLiteral("GPSロガー通信データ異常");
const QString kNotConnected = QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません");

// The two format registers accepted without asking the operator. They differ only in bit 12
// (0x1000), the bit that sets SatelliteFlag.
constexpr quint32 kFormatPlain = 0x0002003F;
constexpr quint32 kFormatSatellites = 0x0002103F;

bool isQueryStep(int step)
{
    return step == 1 || step == 2 || step == 3 || step == 31 || step == 39 || step == 43;
}

// The unsigned cast prints a negative value as its 32-bit pattern: -1 gives FFFFFFFF, not a minus
// sign and 1.
QString hex(qint32 value) { return QString::number(quint32(value), 16).toUpper(); }

// Polls the port's count up to `times` times; true as soon as a byte waits.
bool bytesWaiting(clsGpsCom& port, int times)
{
    for (int i = 0; i < times; ++i)
        if (port.InBufferCount() > 0)
            return true;
    return false;
}

// The step after the log status or the log stop when nothing is to be read.
int eraseEntryStep() { return TheConfig().LoggerAutoSetting ? 46 : 6; }

// Writes the sector's bytes into the dump at LoggerBinPos (1-based), overwriting in place.
void dumpSector(const QByteArray& bytes)
{
    GlobalConfig& config = TheConfig();
    QFile file(LoggerBinPath());
    // ReadWrite creates a missing file and does not truncate an existing one, so bytes outside the
    // written range stay. If the file cannot be opened, the dump is skipped and the download goes
    // on.
    if (!file.open(QIODevice::ReadWrite))
        return;
    // A position of 0 or less counts as 1. Writing 65536 bytes at position 1 starts at offset 0
    // and moves the position to 65537; it moves only after a full write.
    const qint64 at = qMax<qint64>(1, config.LoggerBinPos) - 1;
    if (file.seek(at) && file.write(bytes) == bytes.size())
        config.LoggerBinPos = qint32(at + 1 + bytes.size());
}

} // namespace

void AppendMtkReply(MtkDownloadState& state, const QByteArray& bytes)
{
    // Left in place, the zero byte would lead the first line of the reply and count towards
    // ExpectedLength.
    if (state.SectorBytes.size() == 1 && state.SectorBytes.at(0) == '\0')
        state.SectorBytes = bytes;
    else
        state.SectorBytes += bytes;
}

QString LoggerBinPath() { return QDir(GetMyDocumentsPath()).filePath(QStringLiteral("Logger.bin")); }

bool ReceiveMtkResponse(clsGpsCom& port, MtkDownloadState& state, const MtkSectorDecoder& decode,
                        std::shared_ptr<clsMsgString>& message, clsAlarmLong* progress, QString& errorText)
{
    const GlobalConfig& config = TheConfig();
    const FlashDataConfig& flash = config.FlashDataConfig;
    const int step = state.Step;
    if (!message)
        message = std::make_shared<clsMsgString>();
    auto say = [&](const QString& text) { message->setCurrentValue(text); };
    auto sayAt = [&](int level, const QString& text) {
        if (flash.DebugLebel >= level)
            say(text);
    };

    // Readiness: the reply is handled only once it stands whole and the line is quiet.
    if (bytesWaiting(port, 1001))
        return true;
    if (step == 8 && state.SectorBytes.size() < state.ExpectedLength)
        return true;
    const QString text = LoggerTextOf(state.SectorBytes);
    // This also holds back a step that was just sent, since the zero byte left by the send has no
    // CR LF.
    if (!text.endsWith(kCrLf))
        return true;
    // A query's reply is a value line followed by an acknowledgement. If the first CR LF is also
    // the last, as in "ABC" CR LF (index 3, size 5), only one line has come and the other is still
    // awaited.
    if (isQueryStep(step) && text.indexOf(kCrLf) == text.size() - 2)
        return true;
    if (bytesWaiting(port, 1))
        return true;

    // Two lines "a" and "b" split into "a", "b" and an empty piece; once that is dropped, the last
    // line is the acknowledgement and those before it hold data.
    QStringList lines = text.split(kCrLf);
    lines.removeLast(); // the empty piece after the final CR LF
    const qsizetype n = lines.size();
    QString ack = lines.at(n - 1);
    sayAt(3, QStringLiteral("3:Length=") + QString::number(state.SectorBytes.size()));
    sayAt(4, QStringLiteral("4:ACK:") + ack);
    if (!CheckMtkAck(step, ack)) {
        if (step == 8)
            return true; // the window's count of empty polls ends a read that never comes right
        errorText = kDataError;
        return false;
    }
    if (step != 8 && step != 10 && flash.DebugLebel >= 5) {
        say(QStringLiteral("5:コマンド:"));
        for (qsizetype j = 0; j + 1 < n; ++j)
            say(lines.at(j));
    }
    QString values;
    // The data lines are joined without a separator, so a memory read spread over several lines
    // becomes one run of text. For step 8 the error text carries the index, from 0, of the line
    // that failed.
    for (qsizetype j = 0; j + 1 < n; ++j) {
        QString line = lines.at(j);
        if (!CheckMtkReplyLine(state, line, int(j))) {
            errorText = step == 8 ? kDataError + QLatin1Char(':') + QString::number(j) : kDataError;
            return false;
        }
        values += line;
    }

    // A query's value: decimal figures rounded, hexadecimal ones as 32-bit signed numbers.
    bool ok = true;
    auto decimal = [&]() -> qint32 {
        const double v = values.toDouble(&ok);
        return ok ? qint32(std::lround(v)) : 0;
    };
    // FFFFFFFF becomes -1. Text that is not hexadecimal gives 0 and clears ok, so each case must
    // test ok before it stores the value.
    auto hexadecimal = [&]() -> qint32 { return qint32(values.toUInt(&ok, 16)); };

    int next = 0;
    switch (step) {
    case 10: next = 31; break;
    case 31: {
        const qint32 format = hexadecimal();
        if (!ok)
            break;
        state.FormatRegister = format;
        state.SatelliteFlag = (format & 0x1000) != 0;
        sayAt(2, QStringLiteral("2:フォーマットレジスター:0x") + hex(format)
                     + (state.SatelliteFlag ? QStringLiteral(" ･･･[NSAT=ON]") : QString()));
        if (quint32(format) != kFormatPlain && quint32(format) != kFormatSatellites) {
            sayAt(2, QStringLiteral("■警告：GPSロガー設定不良(チェック設定=") + hex(format) + QLatin1Char(')'));
            if (Dialogs().askYesNo(QStringLiteral("ロダミナ"), QStringLiteral("設定異常です。クリアしてもいいですか？"))) {
                // Consent turns the download into an erase, but the queries still run: the path
                // divides at step 1, or at step 5 if logging must be stopped first.
                state.EraseRequested = true;
            } else {
                say(QStringLiteral("設定異常の為、読み込みを中断しました。"));
                state.Step = 0;
                return false;
            }
        }
        next = 43;
        break;
    }
    case 43: {
        const qint32 method = decimal();
        if (!ok)
            break;
        const QString name = method == 1 ? QStringLiteral("Overwrite") : method == 2 ? QStringLiteral("STOP") : QString();
        sayAt(2, QStringLiteral("2:ログステータス(Recording method):(") + name + QLatin1Char(')'));
        if (method != 2)
            sayAt(2, QStringLiteral("■警告：GPSロガー設定不良(Recording method='") + name + QStringLiteral("')"));
        next = 39;
        break;
    }
    case 39: {
        // The unit answers in tenths of a second: 10 is the expected one second, 15 is shown as
        // 1.5 and draws a warning without ending the run.
        const qint32 tenths = decimal();
        if (!ok)
            break;
        const QString seconds = QString::number(tenths / 10.0);
        sayAt(2, QStringLiteral("2:ログステータス(時間):") + seconds + QStringLiteral("秒"));
        if (tenths != 10)
            sayAt(2, QStringLiteral("■警告：GPSロガー設定不良(記録間隔=") + seconds + QStringLiteral("秒)"));
        next = 1;
        break;
    }
    case 1: {
        const qint32 status = decimal();
        if (!ok)
            break;
        state.LoggingActive = (status & 2) != 0;
        sayAt(2, QStringLiteral("2:ステータス:0x") + hex(status));
        next = state.LoggingActive ? 5 : !state.EraseRequested ? 3 : eraseEntryStep();
        break;
    }
    case 5: next = !state.EraseRequested ? 3 : eraseEntryStep(); break;
    case 3: {
        const qint32 count = hexadecimal();
        if (!ok)
            break;
        state.DataCount = count;
        if (count == 0)
            say(QStringLiteral("GPSロガーにデータは記録されていません"));
        sayAt(2, QStringLiteral("2:データ数:") + QString::number(count));
        next = count == 0 ? (state.LoggingActive ? 4 : 9) : 2;
        break;
    }
    case 2: {
        const qint32 size = hexadecimal();
        if (!ok)
            break;
        state.TotalSize = size;
        sayAt(2, QStringLiteral("2:アドレス:") + hex(size));
        state.CurrentAddress = 0;
        state.RecordCounter = 0;
        state.HexText.clear(); // data of an earlier run that failed mid-sector must not lead this one
        next = 8;
        break;
    }
    case 8: {
        const qint64 dataSize = flash.DataSize;
        state.HexText += values;
        // Added in 64 bits so that an address near 2^31 cannot overflow.
        const qint64 end = qint64(state.CurrentAddress) + dataSize;
        // Two hex digits make one byte, hence the halving. Reads are gathered until a sector is
        // full or the log ends: with a DataSize of 2048, 32 reads fill 65536 bytes.
        if (state.HexText.size() / 2 < kMtkSectorSize && end < state.TotalSize) {
            state.CurrentAddress = qint32(end);
            next = 8;
            break;
        }
        const QByteArray sector = QByteArray::fromHex(state.HexText.toLatin1());
        state.HexText.clear();
        if (config.LoggerDllSwitches.DumpLoggerBin)
            dumpSector(sector);
        // The decoder is told where the sector starts; the reads go on from the last one.
        const qint32 lastRead = state.CurrentAddress;
        state.SectorBytes = sector;
        // With a TotalSize of 70000 and reads of 2048, the last read starts at 69632 and ends at
        // 71680. The 6144 bytes gathered since the first sector then start at 71680 - 6144 =
        // 65536.
        state.CurrentAddress = qint32(end - sector.size());
        if (decode)
            decode(state);
        state.CurrentAddress = lastRead;
        if (end >= state.TotalSize) {
            if (progress)
                progress->setCurrentValue(100);
            next = state.LoggingActive ? 4 : 9;
        } else {
            state.CurrentAddress = qint32(end);
            next = 8;
        }
        break;
    }
    case 46: case 47: case 48: case 49: case 50: case 51: next = step + 1; break;
    case 52: next = 6; break;
    case 6:
        say(QStringLiteral("クリア完了"));
        state.EraseDone = true;
        next = state.LoggingActive ? 4 : 9;
        break;
    case 4: next = 9; break;
    default: break; // 9: the run has reached its end
    }
    // The cases leave on a bad number before storing anything, so the state keeps its earlier
    // values and Step still names the failed query.
    if (!ok) {
        // A value that is no number cannot be taken; the step is asked again.
        errorText = kDataError;
        return false;
    }

    if (next != 0 && !SendMtkCommand(port, next, state, message)) {
        errorText = kNotConnected;
        return false;
    }
    return true;
}
