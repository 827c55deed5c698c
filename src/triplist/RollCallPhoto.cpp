/*
 * Turns a stored roll-call photo into a picture in steps that feed each other: RollCallPhotoPath
 * names the file, InflatePhotoFile unpacks it to exactly kPhotoRawBytes, rgb_conv2 splits the
 * pixel words into three planes, and PhotoImage draws those. EncodeRawPhoto runs the other way,
 * from picture to raw bytes. The functions share no state; the caller owns the plane buffers.
 */
#include "triplist/RollCallPhoto.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <zlib.h>

QString RollCallPhotoPath(const QString& photoDir, const QDate& tripDate, qint32 truckId, qint32 generalId,
                          qint32 eventSeqNo)
{
    // For 5 March 2024, truck 12, general ID 345 and event 7 the result ends in
    // 20240305_12_345/pic_7.gz.
    const QString folder = tripDate.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_%1_%2").arg(truckId).arg(generalId);
    return QDir(photoDir).filePath(folder + QStringLiteral("/pic_%1.gz").arg(eventSeqNo));
}

int InflatePhotoFile(const QString& path, QByteArray& raw)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray packed = f.readAll();
    z_stream zs{};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate stream.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return -2;
    QByteArray out(kPhotoRawBytes + 1, '\0');   // one byte more shows a longer content
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    // One call suffices because the whole input and output buffers are supplied; Z_STREAM_END
    // comes only once the gzip trailer has been checked.
    const int rc = inflate(&zs, Z_FINISH);
    const qint64 written = qint64(zs.total_out);
    inflateEnd(&zs);
    // A longer content can fill the spare byte, so 75,265 bytes written means -3; a cut or damaged
    // stream stops earlier and gives -2.
    if (rc != Z_STREAM_END)
        return written > kPhotoRawBytes ? -3 : -2;
    if (written != kPhotoRawBytes)
        return -3;
    out.truncate(kPhotoRawBytes);
    raw = out;
    return 0;
}

int rgb_conv2(const uint8_t* raw, uint8_t* red, uint8_t* green, uint8_t* blue, int16_t width, int16_t height)
{
    const int n = int(width) * int(height);
    for (int k = 0; k < n; ++k) {
        const unsigned v = unsigned(raw[2 * k]) | unsigned(raw[2 * k + 1]) << 8;
        const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Repeating the top bits in the low ones stretches the range fully: 31 gives 248 | 7 =
        // 255, and 16 gives 128 | 4 = 132.
        red[k] = uint8_t(r << 3 | r >> 2);
        green[k] = uint8_t(g << 2 | g >> 4);
        blue[k] = uint8_t(b << 3 | b >> 2);
    }
    return 0;
}

QImage PhotoImage(const uint8_t* red, const uint8_t* green, const uint8_t* blue, bool mirrored)
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    int k = 0;
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x, ++k)
            image.setPixel(mirrored ? kPhotoWidth - 1 - x : x, y, qRgb(red[k], green[k], blue[k]));
    return image;
}

QByteArray EncodeRawPhoto(const QImage& image)
{
    QByteArray raw(kPhotoRawBytes, '\0');
    int k = 0;
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x, ++k) {
            const QRgb c = image.pixel(x, y);
            // Dropping the low bits undoes the widening in rgb_conv2 (132 >> 3 is 16 again), so a
            // decoded picture encodes to the same words.
            const unsigned v = unsigned(qRed(c) >> 3) << 11 | unsigned(qGreen(c) >> 2) << 5 | unsigned(qBlue(c) >> 3);
            raw[2 * k] = char(v & 0xFF);
            raw[2 * k + 1] = char(v >> 8);
        }
    return raw;
}
