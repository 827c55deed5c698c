#pragma once
// Roll-call photos: each is a gzip file ("pic_<event sequence number>.gz") holding the camera's
// raw image of 75,264 bytes. The camera's own layout is not known here, so the raw image is
// read in a layout of our own, which the import's test generators write:
//
//   bytes 0 .. 56,159      180 x 156 pixels, row by row from the top, each row left to right,
//                          each pixel one 16-bit little-endian RGB 5-6-5 word
//                          (bits 15..11 red, 10..5 green, 4..0 blue)
//   bytes 56,160 .. 75,263 unused (zero)
//
// rgb_conv2 turns that into three planes of intensities 0..255 (a 5-bit value v becomes
// v << 3 | v >> 2, a 6-bit value v << 2 | v >> 4), pixel k = y * 180 + x.
#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>
#include <cstdint>

constexpr int kPhotoWidth = 180;
constexpr int kPhotoHeight = 156;
constexpr int kPhotoRawBytes = 75264;
constexpr int kPhotoPlaneBytes = 76800;   // room for 320 x 240

// The photo file's name in the photo folder: <dir>/<yyyymmdd>_<TruckID>_<GeneralID>/pic_<seq>.gz.
QString RollCallPhotoPath(const QString& photoDir, const QDate& tripDate, qint32 truckId, qint32 generalId,
                          qint32 eventSeqNo);

// Inflates a gzip file; 0 on success, else an error code (-1 no file, -2 not gzip or broken,
// -3 the content is not exactly 75,264 bytes).
int InflatePhotoFile(const QString& path, QByteArray& raw);

// The raw image into three planes (each at least width * height bytes). Returns 0.
int rgb_conv2(const uint8_t* raw, uint8_t* red, uint8_t* green, uint8_t* blue, int16_t width, int16_t height);

// The 180 x 156 picture from the planes; mirrored puts source column x at 179 - x.
QImage PhotoImage(const uint8_t* red, const uint8_t* green, const uint8_t* blue, bool mirrored);

// The raw layout above from a picture (180 x 156), for generators of photo files.
QByteArray EncodeRawPhoto(const QImage& image);
