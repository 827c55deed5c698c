// What the loggers send back on the serial line. First byte even: a tank logger's data-log
// dump (framing, the end and erase checks, decoding into a track file). Odd: GPS logger
// sentence lines, each checked as a download step's acknowledgement and data line; the
// first byte's bits 1..6 pick the step, bit 7 the sector read.
#include "FuzzSupport.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkDownloadState.h"
#include "devices/MtkReply.h"
#include "devices/TankCommand.h"
#include "devices/TankLogDecoder.h"
#include "devices/TrackWriter.h"

#include <QString>

namespace {
void TankDump(const QByteArray& dump)
{
    TankFrames frames = FrameTankDump(dump);
    for (const QByteArray& record : frames.Records) {
        LogPoint point;
        ReadTankRecord(record, point);
    }
    TankDumpHasEndLine(dump);
    TankDumpComplete(dump);
    IsTankEraseReply(dump);
    TrackWriter writer;
    if (!writer.Open(fuzz::FreshScratchFolder(), false))
        return;
    TankDownloadState state;
    state.ReceivedBytes = dump;
    clsMsgString messages;
    clsAlarmLong progress;
    DecodeTankLog(state, &writer, &messages, &progress);
    writer.Close();
}

void SentenceLines(quint8 selector, const QByteArray& bytes)
{
    MtkDownloadState state;
    state.Step = selector >> 1 & 0x3F;
    state.CurrentAddress = (selector >> 7) * 0x10000;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString text = QString::fromLatin1(raw);
        CheckCheckSum(text);
        QString line = text;
        if (VerifyMtkSentence(line)) {
            QString ack = line;
            CheckMtkAck(state.Step, ack);
            CheckMtkReplyLine(state, line, i);
        }
        GetLoggerCheckSum(text);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    if (size < 1)
        return 0;
    const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 1)
        SentenceLines(data[0], rest);
    else
        TankDump(rest);
    return 0;
}
