#pragma once
// Decodes the GPS logger's flash memory (the chip maker's binary log), one 64 KB sector at a
// time, into track points and writes them through the track writer. Used by the download (each
// time a sector has been assembled) and by the whole-flash image conversion.
//
// Sector layout: a 512-byte header (record count, 0xFFFF while the sector is being filled; the
// log format word), then special records (16 bytes, 0xAA ×7, type, value, 0xBB ×4; type 2 changes
// the format), unit markers ("TSI" P/U "," 0/1 + 10 bytes), 0xFF fill and data records (the
// fields of the format in bit order, "*", a checksum byte).
//
// Beyond the plain decode:
// - A sector whose format names a bit no logger has (20 to 30), or in which data stand but no
//   record passes the "*" test, is damaged: nothing of it is written and the message notifier
//   gets "■警告：ロガーデータ破損(アドレス 0x" + address + ")". A piece that is nothing but 0xFF
//   (erased flash), or too short to hold more than its header (below 513 bytes), is not damage
//   and is passed over silently.
// - A sector in a real format that this decoder cannot read (the per-satellite fields, bits 13
//   to 16, whose size varies with the satellites; the changed layout of bit 31) is not guessed
//   at: nothing of it is written and the notifier names the format.
// - The track file keeps the record size it was opened with: a sector without satellite counts
//   writes 255 (unknown) into a "MtkDataSat" file, one with counts drops them into "MtkData".
// - The GPS week roll-over correction compares with today's date from an injectable clock.
// - Format words and times are read unsigned.
#include "devices/MtkDownloadState.h"
#include "devices/TrackWriter.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

class clsMsgString;
class clsAlarmLong;

inline constexpr int kMtkSectorSize = 65536;
inline constexpr int kMtkSectorHeaderSize = 512;
inline constexpr quint32 kMtkFormatBasic = 0x0002003F;       // time, valid, lat, lon, height, speed, reason: 34 bytes
inline constexpr quint32 kMtkFormatSatellites = 0x0002103F;  // the same with satellite counts: 36 bytes
inline constexpr quint8 kMtkUnknownSatellites = 255;

// Format bits that name no field of any logger, and bits of fields this decoder cannot read.
inline constexpr quint32 kMtkNoFieldBits = 0x7FF00000u;      // bits 20 to 30
inline constexpr quint32 kMtkUnsupportedBits = 0x8001E000u;  // bits 13 to 16 and 31

// Bytes of the field of log format bit n (0 to 19); 0 for any other bit.
int MtkFieldSize(int bit);
// Bytes of one data record of a format: 2 ("*" and checksum) plus the fields of bits 0 to 19.
int MtkRecordSize(quint32 format);
// The format could come from a logger (no bit 20 to 30); a header that fails this is damaged.
bool MtkFormatKnown(quint32 format);
// The decoder can read records of the format: known, and none of the fields it cannot size.
bool MtkFormatSupported(quint32 format);
// "0x" + the format in eight upper-case hex digits.
QString MtkFormatText(quint32 format);
// "■警告：未対応のログ形式 0x…(アドレス 0x…)".
QString MtkUnsupportedFormatMessage(quint32 format, qint64 address);

// Today's date for the roll-over correction; tests install their own.
using MtkClock = std::function<QDate()>;
// Replaces the clock (an empty function restores the system's local date); the old one is returned.
MtkClock SetMtkClock(MtkClock clock);
// Today's date as the decoder sees it (the installed clock, else the system's local date).
QDate MtkClockToday();
class ScopedMtkClock {
public:
    explicit ScopedMtkClock(MtkClock clock) : old_(SetMtkClock(std::move(clock))) {}
    ~ScopedMtkClock() { SetMtkClock(std::move(old_)); }
    ScopedMtkClock(const ScopedMtkClock&) = delete;
    ScopedMtkClock& operator=(const ScopedMtkClock&) = delete;

private:
    MtkClock old_;
};

// The logger's time word as UTC seconds: brought below 2^31, then moved back by 1024 weeks
// while it lies in 2030 or later, forward while it lies 7,168 or more days before `today`.
qint32 CorrectMtkTime(quint32 raw, const QDate& today);

// "■警告：ロガーデータ破損(アドレス 0x" + the address in eight upper-case hex digits + ")".
QString MtkDamageMessage(qint64 address);

// What became of one sector.
enum class MtkSectorResult {
    Decoded,    // decoded (possibly without a record: fill, markers only)
    Erased,     // nothing but 0xFF (or empty): nothing to decode
    Short,      // below 513 bytes (ends within its header): nothing to decode, nothing told
    Damaged,    // skipped whole and named in the message notifier
    Unsupported,// a format the decoder cannot read (state.UnsupportedFormat): skipped and named
};

// Called for every valid data record of a sector that is written (damaged sectors give none),
// after the conversion: Heading and Distance are set when `written`; `format` is the log
// format the record was read in (bit 1: validity word present, bit 12: satellite counts).
using MtkPointObserver = std::function<void(const LogPoint& point, quint32 format, bool written)>;

// Decodes state.SectorBytes, which start at flash address state.CurrentAddress (a sector
// boundary; the last piece of an image may be shorter). SectorBytes hold exactly the sector's
// bytes (no spare element). Every valid record is converted and written through `track` (may
// be null: nothing written, RecordCounter unchanged); state.RecordCounter follows the
// writer's count. TheConfig().LastRecordTime takes the time of each record read. At
// DebugLebel 10 and above the fill messages go to `messages`. Afterwards the progress,
// (CurrentAddress + bytes consumed) / TotalSize in percent (at most 100), goes to
// `progress` (nothing when TotalSize is 0 or the sector was damaged or short).
// Any notifier may be null.
MtkSectorResult DecodeMtkLog(MtkDownloadState& state, TrackWriter* track, clsMsgString* messages,
                             clsAlarmLong* progress, const MtkPointObserver& observer = {});

// FlushLoggerInput lives with the command sender (devices/MtkCommand.h).
