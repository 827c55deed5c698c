#pragma once
// Converts a GPS logger's whole-flash image ("Marugoto.bin", the memory byte for byte in
// address order) into the track file of an import's work folder, block by block through the
// memory decoder, as a download would. The track file's kind ("MtkDataSat" or "MtkData") follows
// the format word of the first sector header, or the last format-change record of the unbroken
// run right after that header (a damaged first header gives way to the first sound one).
#include "devices/MtkLogDecoder.h"

#include <QList>
#include <QString>

class clsMsgString;
class clsAlarmLong;

struct WholeFlashResult {
    bool Ok = false;
    QString Error;                 // why the conversion failed (empty on success)
    QString TrackFile;             // path of the track file written (empty on failure)
    bool Satellites = false;       // "MtkDataSat" was chosen
    quint32 Format = 0;            // the format that chose it
    int Records = 0;               // records written
    QList<qint64> DamagedSectors;  // addresses of the sectors skipped as damaged
    quint32 UnsupportedFormat = 0; // the first format met that the decoder cannot read (0 none)
};

// The format word the image starts with (0 for an image of fewer than 6 bytes), replaced by
// the last type-2 special record of the run at offset 512.
quint32 WholeFlashImageFormat(const QByteArray& head);

// Converts the image into `workFolder` (created when missing; old track files removed). A
// conversion that fails (image unreadable, folder or file not writable) reports why and leaves
// no track file, so nothing can be sent on. Damaged sectors are not failures: they are named
// through `messages` and listed, and the rest converts. A sector in a format the decoder cannot
// read (MtkFormatSupported) fails the conversion, naming the format.
WholeFlashResult ConvertWholeFlashImage(const QString& imagePath, const QString& workFolder,
                                        clsMsgString* messages = nullptr, clsAlarmLong* progress = nullptr,
                                        const MtkPointObserver& observer = {});
