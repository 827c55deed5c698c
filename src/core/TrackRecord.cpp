/*
 * Converts track points to and from fixed-size packed records. Encoding and decoding use the same
 * offsets, so a change to one needs the same change in the other. The records carry no mark of
 * their kind: the caller's withSatellites flag must match the file, or the fields are read from
 * the wrong places.
 */
#include "core/TrackRecord.h"

#include <cstring>

namespace {
// The copy is bytewise because offsets 17 and 19 are not aligned for their types.
template <typename T>
void Put(char* out, int offset, T value)
{
    // The hosts we build for are little-endian, as the file is.
    std::memcpy(out + offset, &value, sizeof(T));
}
template <typename T>
T Get(const char* bytes, int offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}
static_assert(sizeof(double) == 8 && sizeof(float) == 4);
}

QString TrackFileName(bool withSatellites)
{
    return withSatellites ? QStringLiteral("MtkDataSat") : QStringLiteral("MtkData");
}

void EncodeTrackRecord(const TrackPoint& point, bool withSatellites, char* out)
{
    // The members' types set how many bytes are written, so widening one would overwrite the next
    // field.
    Put(out, 0, point.Time);
    Put(out, 8, point.Latitude);
    Put(out, 12, point.Longitude);
    Put(out, 16, point.Speed);
    Put(out, 17, point.Heading);
    Put(out, 19, point.Distance);
    if (withSatellites) {
        Put(out, 23, point.SatellitesSeen);
        Put(out, 24, point.SatellitesUsed);
    }
}

TrackPoint DecodeTrackRecord(const char* bytes, bool withSatellites)
{
    TrackPoint p;
    p.Time = Get<double>(bytes, 0);
    p.Latitude = Get<int32_t>(bytes, 8);
    p.Longitude = Get<int32_t>(bytes, 12);
    p.Speed = Get<uint8_t>(bytes, 16);
    p.Heading = Get<int16_t>(bytes, 17);
    p.Distance = Get<float>(bytes, 19);
    if (withSatellites) {
        p.SatellitesSeen = Get<uint8_t>(bytes, 23);
        p.SatellitesUsed = Get<uint8_t>(bytes, 24);
    }
    return p;
}

std::vector<TrackPoint> DecodeTrackFile(const QByteArray& contents, bool withSatellites)
{
    const int size = withSatellites ? kTrackRecordSizeSat : kTrackRecordSize;
    // 50 bytes at 23 a record give 2 records; the last 4 bytes are ignored.
    const qsizetype count = contents.size() / size;
    std::vector<TrackPoint> points;
    points.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        points.push_back(DecodeTrackRecord(contents.constData() + i * size, withSatellites));
    return points;
}
