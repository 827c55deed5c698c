/*
 * Turns a received dump into track points. ScanTankDump alone decides what is a record and what is
 * a text line; FrameTankDump collects both through it and TankDumpHasEndLine looks for the closing
 * line through it, so reception and decoding agree on where the log ends. DecodeTankLog then
 * converts the framed records one by one with ReadTankRecord, hands them to the track writer and
 * moves the progress in two stages.
 */
#include "devices/TankLogDecoder.h"

#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "devices/TankCommand.h"
#include "devices/TrackWriter.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {

constexpr qint32 kRollOver = 619315200;        // 1024 weeks
constexpr qint32 kYear2030 = 1893456000;       // 2030-01-01 00:00:00 UTC

qint32 BigEndian32(const QByteArray& b, int at)
{
    // The casts to quint8 are needed because char may be signed: a byte such as 0xF0 would
    // otherwise widen with all its upper bits set and overwrite the bytes combined with it.
    const quint32 v = (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16)
        | (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
    return qint32(v);
}

// 1/10,000 minute of arc -> degrees, through the DDMM.mmmm text the unit's figures make.
double TenThousandthMinutesToDegrees(qint32 raw)
{
    // Widened first because the lowest 32-bit value has no positive counterpart. For 21394567
    // there are 2139 whole minutes and a fraction of 4567, which makes 35 degrees 39 minutes, the
    // text "3539.4567" and about 35.6576 degrees. The padding keeps a fraction of 7 as ".0007"
    // instead of ".7".
    const qint64 magnitude = std::llabs(qint64(raw));
    const qint64 minutes = magnitude / 10000;
    const qint64 fraction = magnitude % 10000;
    const QString text = QString::number((minutes / 60) * 100 + minutes % 60) + QLatin1Char('.')
        + QString::number(fraction).rightJustified(4, QLatin1Char('0'));
    const double degrees = DdmmTextToDegrees(text);
    return raw < 0 ? -degrees : degrees;
}

bool IsCrLf(const QByteArray& b, qsizetype at) { return at + 1 < b.size() && b[at] == '\r' && b[at + 1] == '\n'; }

void Raise(clsAlarmLong* progress, qint32 start, int span, double done)
{
    if (!progress)
        return;
    // Moves by at most one per call, and only while the bar lags behind the share done. With start
    // 50, span 20 and the bar at 55, a quarter of the span is used, so a share of 0.3 raises it to
    // 56 and a share of 0.25 does not.
    const qint32 value = progress->CurrentValue();
    if (double(value - start) / span < done && value < start + span)
        progress->setCurrentValue(value + 1);
}

// Calls onRecord(position) for each record and onText(position, length) for each other line.
template <typename OnRecord, typename OnText>
void ScanTankDump(const QByteArray& dump, OnRecord onRecord, OnText onText)
{
    const qsizetype n = dump.size();
    qsizetype p = 0;
    while (p < n) {
        // The length test runs before the search for a line end, because a record's binary bytes
        // may contain CR LF themselves. The last two alternatives serve a dump that stops right
        // after a record or between its CR and LF.
        if (dump[p] != '$' && p + kTankRecordSize <= n
            && (p + kTankRecordSize == n || IsCrLf(dump, p + kTankRecordSize)
                || (p + kTankRecordSize + 1 == n && dump[p + kTankRecordSize] == '\r'))) {
            onRecord(p);
            p = qMin(n, p + kTankRecordSize + 2);
            continue;
        }
        const qsizetype end = dump.indexOf("\r\n", p);
        // An unfinished last line is still reported as text, which lets "$END" be found before its
        // line end has arrived.
        if (end < 0) {
            onText(p, n - p);
            break;
        }
        onText(p, end - p);
        p = end + 2;
    }
}

} // namespace

TankFrames FrameTankDump(const QByteArray& dump)
{
    TankFrames frames;
    // Records after the closing line answer a repeated command (a unit that answered late):
    // they are the same log again.
    bool ended = false;
    ScanTankDump(
        dump,
        [&](qsizetype at) {
            if (!ended)
                frames.Records.append(dump.mid(at, kTankRecordSize));
        },
        [&](qsizetype at, qsizetype length) {
            const QByteArray line = dump.mid(at, length);
            ended = ended || line.startsWith("$END");
            frames.Texts.append(line);
        });
    return frames;
}

bool TankDumpHasEndLine(const QByteArray& dump)
{
    // A plain search for "$END" could hit the same four bytes inside a record; the scan looks only
    // at the start of text lines.
    bool found = false;
    ScanTankDump(
        dump, [](qsizetype) {},
        [&](qsizetype at, qsizetype length) {
            found = found || (length >= 4 && dump[at] == '$' && dump[at + 1] == 'E' && dump[at + 2] == 'N' && dump[at + 3] == 'D');
        });
    return found;
}

bool ReadTankRecord(const QByteArray& record, LogPoint& point)
{
    if (record.size() != kTankRecordSize)
        return false;
    point.Distance = 0;
    point.Heading = 0;
    // Byte 0 is the kind, 1 to 4 the longitude, 5 to 8 the latitude, 9 to 12 the time and 13 the
    // speed. A time of 1893456000 becomes 1274140800.
    qint32 t = BigEndian32(record, 9);
    // The unit's clock may run one GPS week roll-over ahead; there is no forward correction.
    while (t >= kYear2030)
        t -= kRollOver;
    point.UtcSeconds = t;
    TheConfig().LastRecordTime = t;
    point.Latitude = TenThousandthMinutesToDegrees(BigEndian32(record, 5));
    point.Longitude = TenThousandthMinutesToDegrees(BigEndian32(record, 1));
    point.Speed = float(quint8(record[13]));
    const int kind = quint8(record[0]);
    point.RecordReason = kind == 1 ? 8 : kind;
    point.ValidFlag = 0;
    point.SatInView = 0;
    point.SatInUse = 0;
    return true;
}

void DecodeTankLog(TankDownloadState& state, TrackWriter* track, clsMsgString*, clsAlarmLong* progress)
{
    // Returns before the reset below, so the count and records of the previous decode stay in
    // place.
    if (state.ReceivedBytes.size() <= 1)
        return;
    state.RecordCounter = 0;
    state.TankRecords.clear();
    try {
        qint32 start = progress ? progress->CurrentValue() : 0;
        const TankFrames frames = FrameTankDump(state.ReceivedBytes);
        state.TankRecords = frames.Records;
        // Framing is one pass here; its share of the bar is given at once.
        for (int i = 0; i < 30; ++i)
            Raise(progress, start, 30, 1.0);

        start = progress ? progress->CurrentValue() : 0;
        const qsizetype count = state.TankRecords.size();
        for (qsizetype i = 0; i < count; ++i) {
            LogPoint point;
            if (!ReadTankRecord(state.TankRecords[i], point))
                continue;
            // The count is taken from the writer and only after a successful Add, so a record the
            // writer refuses does not raise it.
            if (track && track->Add(point))
                state.RecordCounter = track->RecordCounter();
            if ((i + 1) % 10 == 0) {
                // One possible step for every ten records: 200 records fill the whole span of 20,
                // while 100 records raise the bar by 10.
                Raise(progress, start, 20, double(i + 1) / count);
                if (QCoreApplication::instance())
                    QCoreApplication::processEvents();
            }
        }
    } catch (...) {
        // What was written stays written.
    }
}
