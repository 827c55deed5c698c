#include "devices/WholeFlashImage.h"

#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>

namespace {

quint32 U32At(const QByteArray& b, int pos)
{
    return quint32(quint8(b[pos])) | (quint32(quint8(b[pos + 1])) << 8) | (quint32(quint8(b[pos + 2])) << 16)
        | (quint32(quint8(b[pos + 3])) << 24);
}

// No track file may stay behind a failure, not even one of an earlier run, so that nothing
// is sent on.
WholeFlashResult Failed(const QString& workFolder, const QString& reason)
{
    const QDir dir(workFolder);
    if (dir.exists()) {
        QFile::remove(dir.filePath(TrackFileName(true)));
        QFile::remove(dir.filePath(TrackFileName(false)));
    }
    WholeFlashResult r;
    r.Error = reason;
    return r;
}

} // namespace

quint32 WholeFlashImageFormat(const QByteArray& head)
{
    quint32 format = head.size() >= 6 ? U32At(head, 2) : 0;
    for (int pos = kMtkSectorHeaderSize; pos + 16 <= head.size(); pos += 16) {
        bool special = true;
        for (int i = 0; i < 7 && special; ++i)
            special = quint8(head[pos + i]) == 0xAA;
        for (int i = 12; i < 16 && special; ++i)
            special = quint8(head[pos + i]) == 0xBB;
        if (!special)
            break;
        if (quint8(head[pos + 7]) == 2)
            format = U32At(head, pos + 8);
    }
    return format;
}

WholeFlashResult ConvertWholeFlashImage(const QString& imagePath, const QString& workFolder,
                                        clsMsgString* messages, clsAlarmLong* progress,
                                        const MtkPointObserver& observer)
{
    const QString imageName = QDir::toNativeSeparators(imagePath);
    const QString folderName = QDir::toNativeSeparators(workFolder);
    QFile image(imagePath);
    // Sectors are read straight into the decoder's buffer: the file's own buffer would copy
    // every one of the image's bytes twice more.
    if (!image.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Failed(workFolder, QStringLiteral("ファイルを開けません：") + imageName);
    const qint64 length = image.size();
    if (length > std::numeric_limits<qint32>::max())
        return Failed(workFolder, QStringLiteral("ファイルが大きすぎます：") + imageName);

    // The format is judged from the first sector; when its header is damaged (a field bit no
    // logger has), from the first sound sector header after it, so that damage at address 0
    // does not choose the file's record size.
    WholeFlashResult result;
    result.Format = WholeFlashImageFormat(image.peek(kMtkSectorSize));
    for (qint64 address = kMtkSectorSize; !MtkFormatKnown(result.Format) && address < length;
         address += kMtkSectorSize) {
        if (!image.seek(address))
            break;
        const quint32 format = WholeFlashImageFormat(image.peek(kMtkSectorSize));
        if (MtkFormatKnown(format))
            result.Format = format;
    }
    if (!image.seek(0))
        return Failed(workFolder, QStringLiteral("ファイルを読み込めません：") + imageName);
    result.Satellites = (result.Format >> 12) & 1u;

    if (!QDir().mkpath(workFolder))
        return Failed(workFolder, QStringLiteral("作業フォルダを作成できません：") + folderName);
    TrackWriter writer;
    if (!writer.Open(workFolder, result.Satellites))
        return Failed(workFolder, QStringLiteral("作業フォルダに書き込めません：") + folderName);
    const QString trackFile = writer.FilePath();
    auto fail = [&](const QString& reason) {
        writer.Close();
        return Failed(workFolder, reason);
    };

    MtkDownloadState state;
    state.TotalSize = qint32(length);
    state.RecordCounter = 0;
    state.SatelliteFlag = result.Satellites;
    // One buffer serves every sector: most of a whole-flash image is unwritten sectors, and a
    // fresh buffer per sector cost more than reading them.
    for (qint64 address = 0; address < length; address += kMtkSectorSize) {
        state.CurrentAddress = qint32(address);
        const qint64 sectorLength = std::min<qint64>(kMtkSectorSize, length - address);
        state.SectorBytes.resize(sectorLength);
        if (image.read(state.SectorBytes.data(), sectorLength) != sectorLength)
            return fail(QStringLiteral("ファイルを読み込めません：") + imageName);
        const MtkSectorResult decoded = DecodeMtkLog(state, &writer, messages, progress, observer);
        if (decoded == MtkSectorResult::Damaged)
            result.DamagedSectors << address;
        else if (decoded == MtkSectorResult::Unsupported && result.UnsupportedFormat == 0)
            result.UnsupportedFormat = state.UnsupportedFormat;
    }
    // Part of a log is no trip: an image holding a format the decoder cannot read is refused.
    if (result.UnsupportedFormat != 0)
        return fail(QStringLiteral("未対応のログ形式 %1 のデータが含まれています：").arg(MtkFormatText(result.UnsupportedFormat))
                    + imageName);
    if (progress)
        progress->setCurrentValue(100);
    result.Records = writer.RecordCounter();
    const qint64 recordSize = result.Satellites ? kTrackRecordSizeSat : kTrackRecordSize;
    writer.Close();
    // The writer says nothing of a failed write; the file's length does.
    if (QFileInfo(trackFile).size() != qint64(result.Records) * recordSize) {
        const QString trackName = QDir::toNativeSeparators(trackFile);
        return Failed(workFolder, QStringLiteral("トラックファイルを書き込めません：") + trackName);
    }
    result.Ok = true;
    result.TrackFile = trackFile;
    return result;
}
