#pragma once
// The tank logger's own small command set, in the logger sentence framing, and the handling of
// its replies to a data-log read and an erase. Steps: 1 read the unit settings, 2 write them,
// 3 read the data log, 4 end of a run (nothing sent), 5 erase the data log.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>

class clsAlarmLong;
class clsGpsCom;
class clsMsgString;
class TrackWriter;
struct LoggerUnitSettings;

// The record of one conversation with the tank logger, owned by the caller.
struct TankDownloadState {
    qint32 RetriesLeft = 0;       // sends of the current step still allowed
    qint32 Step = 0;              // the step last sent; 0 idle
    QByteArray ReceivedBytes;     // the bytes received since the last send
    qint32 RecordCounter = 0;     // track records written by the last decode
    bool EraseRequested = false;  // the run erases the memory
    bool EraseDone = false;       // the unit confirmed the erase
    bool SatelliteFlag = false;   // the unit gives no satellite counts: 23-byte records
    QList<QByteArray> TankRecords;  // the 16-byte records of the last dump, in dump order
};

// Fields 3 to 14 of the settings write, e.g. "080,03,05,300,02,15,02,15,15,1,0,A": each value in
// decimal with zeros in front, cut to the field's last digits.
QString TankSettingsFields(const LoggerUnitSettings& settings);
// The settings write as it goes on the line: "$SET," identifier, number, the fields, "*",
// checksum, CR LF.
QString TankSetCommand(const LoggerUnitSettings& settings);
// The sentence of a step, CR LF included; empty for step 4 and unknown steps.
QString TankCommandSentence(int step, const LoggerUnitSettings& settings);

// The erase reply with its line ends removed is accepted when it is "$CLEAR,OK,A" with the
// checksum of its body (1C) or with the digits the unit actually sends (14).
bool IsTankEraseReply(const QByteArray& received);
// The received bytes hold the end of the data log: a "$END" line (its CR LF may still be due).
bool TankDumpComplete(const QByteArray& received);

// Sends a step. Resets RetriesLeft to RetryCount when the step changes or the count ran out,
// empties ReceivedBytes and sets Step. Step 3 writes "走行データ取得" at DebugLebel 1 and above
// unless it is a repeat. Step 4 sends nothing and answers true on an open port. After a good
// send it pauses 300 ms. False when the port is closed or refused the sentence. An empty
// notifier is replaced by a new one.
bool SendTankLoggerCommand(clsGpsCom& port, int step, TankDownloadState& state,
                           std::shared_ptr<clsMsgString>& notifier, bool repeat = false);

// Handles what ReceivedBytes holds: in step 3 the data log (raw dump when switched on, decode
// into `track`, "GPSロガーにデータは記録されていません" when no record came, progress 100, then
// step 4); in step 5 the erase reply ("クリア完了", EraseDone, step 4; another reply leaves
// step 5). False with errorText set when the next step cannot be sent.
bool ReceiveTankLoggerResponse(clsGpsCom& port, TankDownloadState& state, TrackWriter* track,
                               std::shared_ptr<clsMsgString>& notifier, clsAlarmLong* progress,
                               QString& errorText);
