#pragma once
// The record of one conversation with the GPS logger (a download or an erase) or of one
// whole-flash image decode, owned by the caller and shared by the command sender, the reply
// handling and the memory decoder.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

struct MtkDownloadState {
    qint32 RetriesLeft = 0;     // sends of the current step still allowed
    qint32 Step = 0;            // the step last sent
    QByteArray SectorBytes;     // bytes received for the current step (one zero byte when emptied)
    qint32 CurrentAddress = 0;  // flash address of the next memory read
    qint32 ExpectedLength = 0;  // characters of a complete reply to a memory read

    // The reply handling's own values.
    bool LoggingActive = false; // the unit was logging when the run began
    qint32 DataCount = 0;       // log records the unit reports; kept for a later clear
    qint32 TotalSize = 0;       // bytes of log in the unit (image: the file's length)
    QString HexText;            // memory-read data not yet converted
    qint32 RecordCounter = 0;   // track records written to the open track file
    qint32 FormatRegister = 0;  // the unit's log format register
    bool SatelliteFlag = false; // bit 12 of the format: satellite counts are logged
    bool EraseRequested = false;
    bool EraseDone = false;

    // The memory decoder's values (devices/MtkLogDecoder.h), set from each sector header.
    qint32 SectorRecordLimit = 0;          // data records the header announces; 0 no limit
    std::array<quint8, 32> FieldFlags{};   // 1 where bit n of the current log format is set
    qint32 RecordSize = 0;                 // bytes of one data record in the current format
    quint32 UnsupportedFormat = 0;         // the last format met that the decoder cannot read, 0 none
};
