#pragma once
// The tank logger's data-log dump: lines ended by CR LF, each track record 16 bytes (kind,
// longitude and latitude in 1/10,000 minute of arc, UTC seconds, speed, two unused bytes; all
// numbers big-endian), the reply texts around them ("$END") beginning with "$". The records go
// through the track writer into the same track file as the GPS logger's.
#include <QByteArray>
#include <QList>

class clsAlarmLong;
class clsMsgString;
class TrackWriter;
struct LogPoint;
struct TankDownloadState;

inline constexpr int kTankRecordSize = 16;

struct TankFrames {
    QList<QByteArray> Records;   // the 16-byte records, in dump order
    QList<QByteArray> Texts;     // every other line, without its CR LF
};

// Cuts a dump into records and other lines. A record is taken by its length, 16 bytes followed
// by CR LF, so one whose own bytes hold 0D 0A stays whole; the last record is kept also
// without its CR LF. A line beginning with "$" is a reply text: no record kind is that large.
// Records after the closing "$END" line are left out.
TankFrames FrameTankDump(const QByteArray& dump);
// The dump holds the unit's closing line, "$END" (its CR LF may still be due).
bool TankDumpHasEndLine(const QByteArray& dump);

// Fills the point from one 16-byte record: times of 2030 and later moved back by 1024 weeks
// (as often as needed), positions in WGS84 degrees, speed, record reason 8 for kind 1 and the
// kind itself otherwise. Also sets LastRecordTime. False for a record of another size.
bool ReadTankRecord(const QByteArray& record, LogPoint& point);

// Frames state.ReceivedBytes into state.TankRecords and writes every record through `track`
// (null: count nothing), keeping state.RecordCounter equal to the records written. The
// progress rises by at most 30 while framing and 20 while decoding.
void DecodeTankLog(TankDownloadState& state, TrackWriter* track, clsMsgString* messages, clsAlarmLong* progress);
