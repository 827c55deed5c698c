/*
 * Turns the flash sector in state.SectorBytes into track points. DecodeMtkLog sorts out erased,
 * short and unreadable sectors by their header, then walks the rest record by record.
 * ApplyLogFormat sets the field flags and record size that both ReadLogRecord and the walk depend
 * on, so it must run before the first record and again at each format change. Points are collected
 * first and handed to the track and the observer after the walk, so a refused sector writes
 * nothing. LastRecordTime in the global configuration is shared between sectors and is put back
 * when the walk ends in a refusal.
 */
#include "devices/MtkLogDecoder.h"

#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Bytes of each field, indexed by its bit in the log format. The fields stand in a record in bit
// order, so a wrong size would shift every field after it.
constexpr int kFieldSizes[20] = {4, 2, 8, 8, 4, 4, 4, 2, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 8};
constexpr qint64 kRollOver = 619315200;     // 1024 weeks in seconds
constexpr qint64 kYear2030 = 1893456000;    // 2030-01-01 00:00:00 UTC
constexpr qint64 kSecondsPerDay = 86400;
constexpr int kSpecialSize = 16;

// The one clock shared by SetMtkClock and MtkClockToday. It starts empty, which makes
// MtkClockToday use the system date.
MtkClock& clockSlot()
{
    static MtkClock clock;
    return clock;
}

// todayDay: days from 1970-01-01 to today. The loop forward stops short of 2^31, which only a
// clock decades ahead could reach.
qint32 CorrectTime(quint32 raw, qint64 todayDay)
{
    qint64 t = raw;
    while (t >= 0x80000000LL)
        t -= kRollOver;
    // A time in 2030 or later is taken as one or more 1024-week periods too late: 2000000000
    // becomes 1380684800.
    while (t >= kYear2030)
        t -= kRollOver;
    // 7168 days are 1024 weeks. With today at day 19723 (2024-01-01), 1084752000 is day 12555,
    // exactly 7168 days back, and moves forward to 1704067200, which is today.
    while (todayDay - t / kSecondsPerDay >= 7168 && t + kRollOver < 0x80000000LL)
        t += kRollOver;
    return qint32(t);
}

quint8 At(const QByteArray& b, int pos)
{
    return quint8(b[pos]);
}

// Low byte first: 34 12 reads as 0x1234. The quint8 casts keep a byte of 0x80 or more from being
// sign-extended where char is signed. The caller must make sure the bytes are there.
quint16 U16(const char* p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

quint32 U32(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16)
        | (quint32(quint8(p[3])) << 24);
}

void ApplyLogFormat(MtkDownloadState& state, quint32 format)
{
    state.SatelliteFlag = false;
    // Two bytes follow the fields, the first being the "*" that ReadLogRecord checks. Format
    // 0x0002003F (bits 0 to 5 and 17) gives 2 + 4 + 2 + 8 + 8 + 4 + 4 + 2 = 34; bit 12 makes it
    // 36.
    state.RecordSize = 2;
    for (int n = 0; n < 32; ++n) {
        // Bit 31 is never reported as a field (its format is refused as unsupported anyway).
        const bool on = n < 31 && ((format >> n) & 1u);
        state.FieldFlags[n] = on ? 1 : 0;
        if (on && n < 20) {
            state.RecordSize += kFieldSizes[n];
            if (n == 12)
                state.SatelliteFlag = true;
        }
    }
}

// Sixteen bytes whatever the log format: seven AA, a type byte, four bytes of data, four BB.
bool IsSpecialRecord(const QByteArray& b, int pos)
{
    if (b.size() - pos < kSpecialSize)
        return false;
    const char* p = b.constData() + pos;
    for (int i = 0; i < 7; ++i)
        if (quint8(p[i]) != 0xAA)
            return false;
    for (int i = 12; i < 16; ++i)
        if (quint8(p[i]) != 0xBB)
            return false;
    return true;
}

// Matches "TSIP," or "TSIU," followed by 0 or 1. Six bytes are compared, but all sixteen must be
// present because the walk skips that many.
bool IsUnitMarker(const QByteArray& b, int pos)
{
    if (b.size() - pos < kSpecialSize)
        return false;
    const char* p = b.constData() + pos;
    return p[0] == 'T' && p[1] == 'S' && p[2] == 'I' && (p[3] == 'P' || p[3] == 'U') && p[4] == ','
        && (p[5] == '0' || p[5] == '1');
}

bool IsFill(const QByteArray& b, int pos)
{
    // A tail of one to three bytes counts as fill, so it is not taken for a failed record.
    if (b.size() - pos < 4)
        return true;
    const char* p = b.constData() + pos;
    return quint8(p[0]) == 0xFF && quint8(p[1]) == 0xFF && quint8(p[2]) == 0xFF && quint8(p[3]) == 0xFF;
}

// Eight bytes at a time: most of a whole-flash image is unwritten sectors.
bool AllErased(const QByteArray& b)
{
    const char* p = b.constData();
    const qsizetype n = b.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        // Copied rather than read through a cast pointer, which would need aligned data. The loop
        // below tests the up to seven bytes left over; an empty array counts as erased.
        std::memcpy(&word, p + i, 8);
        if (word != ~quint64(0))
            return false;
    }
    for (; i < n; ++i)
        if (quint8(p[i]) != 0xFF)
            return false;
    return true;
}

// Reads the fields of the current format at `pos`; true when "*" follows them.
bool ReadLogRecord(const MtkDownloadState& state, const QByteArray& b, int pos, qint64 todayDay,
                   LogPoint& point)
{
    if (b.size() - pos < state.RecordSize)
        return false;
    point = LogPoint{};
    const char* p = b.constData() + pos;
    int offset = 0;
    for (int n = 0; n < 32; ++n) {
        if (!state.FieldFlags[n])
            continue;
        if (n > 19)
            break;
        const char* f = p + offset;
        switch (n) {
        case 0:
            point.UtcSeconds = CorrectTime(U32(f), todayDay);
            // Stored before the "*" is checked, which is why DecodeMtkLog keeps the earlier value
            // to put back.
            TheConfig().LastRecordTime = point.UtcSeconds;
            break;
        case 1: point.ValidFlag = U16(f); break;
        case 2: std::memcpy(&point.Latitude, f, 8); break;
        case 3: std::memcpy(&point.Longitude, f, 8); break;
        case 5: std::memcpy(&point.Speed, f, 4); break;
        case 6: std::memcpy(&point.LoggedHeading, f, 4); break;
        case 18: point.Milliseconds = U16(f); break;
        case 12:
            point.SatInView = quint8(f[0]);
            point.SatInUse = quint8(f[1]);
            break;
        case 17: point.RecordReason = U16(f); break;
        default: break;
        }
        // Fields that no case reads must still move the offset, or the next field would be read
        // from the wrong place.
        offset += kFieldSizes[n];
    }
    // The offset is now RecordSize - 2, inside the length checked at the top.
    return p[offset] == '*';
}

qint64 DayNumber(const QDate& date)
{
    return QDate(1970, 1, 1).daysTo(date);
}

// Keeps the format beside each point, because a special record can change it in the middle of a
// sector.
struct Decoded {
    LogPoint Point;
    quint32 Format;
};

} // namespace

int MtkFieldSize(int bit)
{
    return bit >= 0 && bit < 20 ? kFieldSizes[bit] : 0;
}

int MtkRecordSize(quint32 format)
{
    int size = 2;
    for (int n = 0; n < 20; ++n)
        if ((format >> n) & 1u)
            size += kFieldSizes[n];
    return size;
}

bool MtkFormatKnown(quint32 format)
{
    return (format & kMtkNoFieldBits) == 0;
}

bool MtkFormatSupported(quint32 format)
{
    return MtkFormatKnown(format) && (format & kMtkUnsupportedBits) == 0;
}

QDate MtkClockToday()
{
    const MtkClock& clock = clockSlot();
    return clock ? clock() : QDate::currentDate();
}

// Returns the previous clock so that the caller can put it back; an empty one restores the system
// date.
MtkClock SetMtkClock(MtkClock clock)
{
    MtkClock old = std::move(clockSlot());
    clockSlot() = std::move(clock);
    return old;
}

qint32 CorrectMtkTime(quint32 raw, const QDate& today)
{
    return CorrectTime(raw, DayNumber(today));
}

// The address is padded to eight digits: 65536 appears as 0x00010000.
QString MtkDamageMessage(qint64 address)
{
    return QStringLiteral("■警告：ロガーデータ破損(アドレス 0x") + QString::number(address, 16).toUpper().rightJustified(8, QLatin1Char('0'))
        + QLatin1Char(')');
}

QString MtkUnsupportedFormatMessage(quint32 format, qint64 address)
{
    return QStringLiteral("■警告：未対応のログ形式 ") + MtkFormatText(format) + QStringLiteral("(アドレス 0x")
        + QString::number(address, 16).toUpper().rightJustified(8, QLatin1Char('0')) + QLatin1Char(')');
}

QString MtkFormatText(quint32 format)
{
    return QStringLiteral("0x") + QString::number(format, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Needs the sector in SectorBytes and its start in CurrentAddress. Track, messages, progress and
// observer may each be absent; without a track the observer is still called, with written false.
MtkSectorResult DecodeMtkLog(MtkDownloadState& state, TrackWriter* track, clsMsgString* messages,
                             clsAlarmLong* progress, const MtkPointObserver& observer)
{
    const QByteArray& bytes = state.SectorBytes;
    const int size = int(bytes.size());
    const bool erased = AllErased(bytes);
    auto reportProgress = [&](int consumed) {
        // A TotalSize of 0 would mean a division by zero. At address 65536 with 65536 bytes
        // consumed of 262144, the result is 50.
        if (!progress || state.TotalSize <= 0)
            return;
        const double percent = std::nearbyint((double(state.CurrentAddress) + consumed) / state.TotalSize * 100);
        progress->setCurrentValue(qint32(std::min(percent, 100.0)));
    };
    auto damaged = [&]() {
        if (messages)
            messages->setCurrentValue(MtkDamageMessage(state.CurrentAddress));
        return MtkSectorResult::Damaged;
    };
    // A real logger format whose records this decoder cannot size: named, not guessed at.
    auto unsupported = [&](quint32 format) {
        state.UnsupportedFormat = format;
        if (messages)
            messages->setCurrentValue(MtkUnsupportedFormatMessage(format, state.CurrentAddress));
        return MtkSectorResult::Unsupported;
    };

    // Tested ahead of the header, since erased bytes would otherwise read as a format with every
    // bit set.
    if (erased) {
        // Unwritten flash: the rest of a whole-memory image, nothing to tell.
        if (size > kMtkSectorHeaderSize)
            reportProgress(size);
        return MtkSectorResult::Erased;
    }
    // A piece that ends within its header (an image cut there) holds no record: nothing to
    // decode, nothing lost, nothing to tell.
    if (size <= kMtkSectorHeaderSize)
        return MtkSectorResult::Short;

    const quint16 count = U16(bytes.constData());
    // Both 0xFFFF and 0 mean no limit, and the walk then runs to the end of the sector.
    state.SectorRecordLimit = count == 0xFFFF ? 0 : count;
    quint32 format = U32(bytes.constData() + 2);
    ApplyLogFormat(state, format);
    if (!MtkFormatKnown(format))
        return damaged();
    if (!MtkFormatSupported(format))
        return unsupported(format);

    const qint32 lastRecordTimeBefore = TheConfig().LastRecordTime;
    const int debugLevel = TheConfig().FlashDataConfig.DebugLebel;
    const qint64 todayDay = DayNumber(MtkClockToday());
    std::vector<Decoded> points;
    points.reserve(size / std::max(state.RecordSize, 1) + 1);
    QStringList pending;     // fill messages, delivered when a data record follows
    QStringList delivered;
    int attempted = 0;
    int recordsRead = 0;
    int pos = kMtkSectorHeaderSize;
    while (pos < size) {
        if (IsSpecialRecord(bytes, pos)) {
            // Type 2 carries a new log format that holds for the records after it; other types are
            // just skipped.
            if (At(bytes, pos + 7) == 2) {
                format = U32(bytes.constData() + pos + 8);
                ApplyLogFormat(state, format);
                if (!MtkFormatSupported(format)) {
                    // Points gathered before the unreadable format are dropped with this return,
                    // so the last record time must go back too.
                    TheConfig().LastRecordTime = lastRecordTimeBefore;
                    return MtkFormatKnown(format) ? unsupported(format) : damaged();
                }
            }
            pos += kSpecialSize;
            continue;
        }
        if (IsUnitMarker(bytes, pos)) {
            pos += kSpecialSize;
            continue;
        }
        if (IsFill(bytes, pos)) {
            // Skips one record's length, which keeps the walk in step with the records that
            // follow.
            pos += state.RecordSize;
            if (debugLevel >= 10) {
                pending << QStringLiteral("FFレコードを検出しました。1レコード分スキップします。");
                const qint32 last = TheConfig().LastRecordTime;
                // The nine hours turn UTC into Japan time: a record at 0:00 UTC is shown as 9:00.
                if (last != 0)
                    pending << QStringLiteral("  ・・・直前レコードの日時 = ")
                            + QDateTime::fromSecsSinceEpoch(qint64(last) + 9 * 3600, QTimeZone::utc())
                                  .toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
            }
            continue;
        }
        // Fill messages are released only when a record follows the fill, so the unused end of a
        // sector stays silent.
        delivered += pending;
        pending.clear();
        LogPoint point;
        const bool valid = ReadLogRecord(state, bytes, pos, todayDay, point);
        pos += state.RecordSize;
        if (!valid) {
            // A record without its "*" is passed over and the walk goes on; it matters below only
            // if no record at all could be read.
            ++attempted;
            continue;
        }
        points.push_back({point, format});
        ++recordsRead;
        // Only readable records count towards the limit, not failed ones, fill or special records.
        if (state.SectorRecordLimit > 0 && recordsRead >= state.SectorRecordLimit)
            break;
    }
    // A sector holding nothing but fill and special records has no attempts and still ends as
    // Decoded, with no points.
    if (points.empty() && attempted > 0) {
        TheConfig().LastRecordTime = lastRecordTimeBefore;
        return damaged();
    }

    if (messages)
        for (const QString& text : delivered)
            messages->setCurrentValue(text);
    for (Decoded& d : points) {
        bool written = false;
        if (track) {
            if (track->SatelliteFlag() && !((d.Format >> 12) & 1u)) {
                // The file was opened with satellite counts; this record has none.
                d.Point.SatInView = kMtkUnknownSatellites;
                d.Point.SatInUse = kMtkUnknownSatellites;
            }
            written = track->Add(d.Point);
            state.RecordCounter = track->RecordCounter();
        }
        if (observer)
            observer(d.Point, d.Format, written);
    }
    // The last step can carry pos past the end of the sector, hence the cap at size.
    reportProgress(std::min(pos, size));
    return MtkSectorResult::Decoded;
}
