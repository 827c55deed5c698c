/*
 * Turns step numbers into logger sentences and sends them. SendMtkCommand builds the sentence,
 * brings the caller's download state up to date, reports a label when the debug level asks for it,
 * then writes to the port and pauses. Besides its arguments a sentence can depend on the settings,
 * on MtkCommandParameter and on the last memory read, which step 32 repeats. The last two are
 * shared by the whole process, so two downloads at once would repeat each other's reads.
 */
#include "devices/MtkCommand.h"

#include "core/GlobalConfig.h"
#include "core/clsMsgString.h"
#include "devices/LoggerPause.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkDownloadState.h"
#include "platform/GpsCom.h"

#include <QCoreApplication>

// The operand of steps 37 and 38. It is read while the sentence is built, so it has to be set
// before the send.
qint32 MtkCommandParameter = 0;

namespace {

// The last memory-read sentence, for its repeat (step 32).
QString& lastChunkRequest()
{
    // Empty until the first memory read has been sent; until then step 32 builds an empty
    // sentence.
    static QString text;
    return text;
}

QString framed(const QString& body) { return FrameLoggerSentence(body); }
// These sentences carry their checksum in the text, so a change to a body needs new digits after
// the star. The framed ones have theirs computed.
QString stored(const char* sentence) { return QString::fromLatin1(sentence) + QStringLiteral("\r\n"); }
QString num(qint64 n) { return QString::number(n); }

QString memoryReadSentence(const MtkDownloadState& state)
{
    const qint32 dataSize = TheConfig().FlashDataConfig.DataSize;
    // Address 65536 with a data size of 2048 gives "$PMTK182,7,10000,800" before the checksum. The
    // casts print the 32-bit pattern, so a minus sign cannot appear.
    return framed(QStringLiteral("$PMTK182,7,") + QString::number(quint32(state.CurrentAddress), 16).toUpper()
                  + QLatin1Char(',') + QString::number(quint32(dataSize), 16).toUpper());
}

} // namespace

// A step without a case gives an empty string, and SendMtkCommand does not filter it out before
// the port.
QString MtkCommandSentence(int step, const MtkDownloadState& state)
{
    const LoggerUnitSettings& u = TheConfig().GpsLoggerConfig.LoggerUnitSettings;
    switch (step) {
    case 1: return stored("$PMTK182,2,7*3C");
    case 2: return stored("$PMTK182,2,8*33");
    case 3: return stored("$PMTK182,2,10*0A");
    case 4: return stored("$PMTK182,4*21");
    case 5: return stored("$PMTK182,5*20");
    case 6: return stored("$PMTK182,6,1*3E");
    case 8: return memoryReadSentence(state);
    case 9: return stored("$PMTK314,-1*04");
    case 10: return stored("$PMTK314,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0*28");
    case 11: return stored("$PMTK182,10*14");
    case 13: return framed(QStringLiteral("$PTSIK7300B,0"));
    case 14: return framed(QStringLiteral("$PTSIK7300B,1,1"));
    case 15: return framed(QStringLiteral("$PTSIK7300B,1,0"));
    case 16: return framed(QStringLiteral("$PTSIK7300B,2,1"));
    case 17: return framed(QStringLiteral("$PTSIK7300B,2,0"));
    case 18: return framed(QStringLiteral("$PTSIK7300B,3,1"));
    case 19: return framed(QStringLiteral("$PTSIK7300B,3,0"));
    case 20: return framed(QStringLiteral("$PTSIK7300B,4,") + num(u.OverSpeed) + QLatin1Char(',') + num(u.OverTime));
    case 21: return framed(QStringLiteral("$PTSIK7300B,5,") + num(u.IdlingSpeed) + QLatin1Char(',') + num(u.IdlingTime));
    case 22: return framed(QStringLiteral("$PTSIK7300B,6,") + num(u.AccSpeed) + QLatin1Char(',') + num(u.AccTime));
    case 23: return framed(QStringLiteral("$PTSIK7300B,7,") + num(u.DecSpeed) + QLatin1Char(',') + num(u.DecTime));
    case 24: return framed(QStringLiteral("$PTSIK7300B,10,0"));
    case 25: return framed(QStringLiteral("$PTSIK7300B,10,1,1"));
    case 26: return framed(QStringLiteral("$PTSIK7300B,10,1,0"));
    case 27: return framed(QStringLiteral("$PMTK605"));
    case 28: return framed(QStringLiteral("$PMTK104"));
    case 29: return framed(QStringLiteral("$PTSIK7300B,G,0"));
    case 30: return framed(QStringLiteral("$PTSIK7300B,G,1,") + num(u.DeadZone));
    case 31: return stored("$PMTK182,2,2*39");
    case 32: return lastChunkRequest();
    case 35: return framed(QStringLiteral("$PMTK401"));
    case 36: return framed(QStringLiteral("$PMTK413"));
    case 37: return framed(QStringLiteral("$PMTK301,") + num(MtkCommandParameter));
    case 38: return framed(QStringLiteral("$PMTK313,") + num(MtkCommandParameter));
    case 39: return stored("$PMTK182,2,3*38");
    // Three sentences in one send. stored() adds only the last CR LF, so the first two bring their
    // own. Steps 50 to 52 send the same three one at a time.
    case 40: return stored("$PMTK182,1,3,10*16\r\n$PMTK182,1,4,0*20\r\n$PMTK182,1,5,0*21");
    case 41: return stored("$PMTK182,1,2,0002003F*61");
    case 42: return stored("$PMTK182,1,6,2*20");
    case 43: return framed(QStringLiteral("$PMTK182,2,6"));
    // Steps 46, 48 and 49 send the same text as 11, 41 and 42; their own numbers give them other
    // labels and make them count as new steps for the retries.
    case 46: return stored("$PMTK182,10*14");
    case 47: return stored("$PMTK182,9*2C");
    case 48: return stored("$PMTK182,1,2,0002003F*61");
    case 49: return stored("$PMTK182,1,6,2*20");
    case 50: return stored("$PMTK182,1,3,10*16");
    case 51: return stored("$PMTK182,1,4,0*20");
    case 52: return stored("$PMTK182,1,5,0*21");
    default: return {};
    }
}

QString MtkCommandLabel(int step)
{
    switch (step) {
    case 1: return QStringLiteral("1:ログステータス取得");
    case 2: return QStringLiteral("1:データアドレス取得");
    case 3: return QStringLiteral("1:データ数取得");
    case 4: return QStringLiteral("1:ログ記録開始");
    case 5: return QStringLiteral("1:ログ記録停止");
    case 6: return QStringLiteral("1:ログクリア[一括]");
    case 8: return QStringLiteral("1:データ取得");
    case 9: return QStringLiteral("1:NMEAログデータ出力再開");
    case 10: return QStringLiteral("1:NMEAログデータ出力停止");
    case 11: return QStringLiteral("1:ロギング有効コマンド");
    case 31: return QStringLiteral("1:フォーマットレジスター取得");
    case 32: return QStringLiteral("1:データ再取得-") + lastChunkRequest();
    case 39: return QStringLiteral("1:ログステータス(時間)取得");
    case 40: return QStringLiteral("1:ログステータス(時間)設定");
    case 41: return QStringLiteral("1:フォーマットレジスターセット");
    case 42: return QStringLiteral("1:ログステータス(Recording method)セット");
    case 46: return QStringLiteral("1:一括データフォーマット前設定(ENABLE LOG)");
    case 47: return QStringLiteral("1:一括データフォーマット前設定(INIT LOG)");
    case 48: return QStringLiteral("1:一括データフォーマット前設定(Check Setting)");
    case 49: return QStringLiteral("1:一括データフォーマット前設定(Recording method)");
    case 50: return QStringLiteral("1:一括データフォーマット前設定(by Time)");
    case 51: return QStringLiteral("1:一括データフォーマット前設定(by Distance)");
    case 52: return QStringLiteral("1:一括データフォーマット前設定(by Speed)");
    // An empty label means that SendMtkCommand reports nothing for the step.
    default: return {};
    }
}

bool SendMtkCommand(clsGpsCom& port, int step, MtkDownloadState& state, std::shared_ptr<clsMsgString>& notifier,
                    QString* sentenceOut)
{
    // Built before the state changes: a memory read depends only on the address and the data
    // size setting, its repeat on the last memory read built.
    const QString sentence = MtkCommandSentence(step, state);
    if (sentenceOut)
        *sentenceOut = sentence;
    // With the port closed, the state, the notifier and the remembered memory read stay as they
    // were; only sentenceOut has been filled.
    if (port.Status() == 0)
        return false;
    const FlashDataConfig& flash = TheConfig().FlashDataConfig;
    // A step other than the recorded one, or one with no retries left, starts with the full count.
    // The recorded step with retries left keeps what remains; nothing is counted down here.
    if (step != state.Step || state.RetriesLeft <= 0)
        state.RetriesLeft = flash.RetryCount;
    // Drops the earlier content; the buffer then holds one zero byte and is not empty.
    state.SectorBytes = QByteArray(1, '\0');
    // The pointer is the caller's own, so a notifier made here is used again by its later sends.
    if (!notifier)
        notifier = std::make_shared<clsMsgString>();
    state.Step = step;

    if (step == 8) {
        // Worked out only for the read at address 0; reads at later addresses keep the length
        // found then.
        if (state.CurrentAddress == 0) {
            const qint64 d = flash.DataSize;
            // A data size of 1024 gives 2094, 2048 gives 4142 and 65536 gives 131893. The sum is
            // done in 64 bits and narrowed at the end.
            state.ExpectedLength = qint32(d < 2048 ? 2 * d + 46 : (d / 2048) * 25 + 2 * d + 21);
        }
        // Stored before the send, so a memory read that the port refused can still be repeated
        // with step 32.
        lastChunkRequest() = sentence;
    } else if (step == 32) {
        // A repeated memory read is a memory read from here on.
        state.Step = 8;
    }
    if (flash.DebugLebel >= 1) {
        const QString label = MtkCommandLabel(step);
        if (!label.isEmpty())
            notifier->setCurrentValue(label);
    }
    // Empties what has piled up so far. Sentences that come in while the stop takes effect are
    // left to a later flush, such as the one in LoggerToolConversation::StopOutput.
    if (step == 10)
        FlushLoggerInput(port);
    // On a refusal the step, the retry count and the buffer have already been changed.
    if (!port.SendData(sentence))
        return false;
    LoggerPause(10);
    // Makes 310 ms in all after an output stop, time for sentences still under way to arrive and
    // be flushed by the caller.
    if (step == 10)
        LoggerPause(300);
    return true;
}

// Reads and discards until one receive brings nothing, running the event loop before each. Bytes
// that arrive after that moment stay for the next reader, and a steady stream keeps the loop
// going. The result is 0 in every case.
int FlushLoggerInput(clsGpsCom& port)
{
    QByteArray scratch;
    do {
        QCoreApplication::processEvents();
    } while (port.ReceiveData(scratch) > 0);
    return 0;
}
