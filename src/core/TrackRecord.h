#pragma once
// One record of the GPS logger's decoded track files "MtkData" (23 bytes) and "MtkDataSat"
// (25 bytes, with the two satellite counts): written by the analysis program's logger decoder
// into an import's work folder, read by the import server. Little-endian, packed, no header;
// the record count is the file length divided by the record size, rounded down.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

inline constexpr int kTrackRecordSize = 23;
inline constexpr int kTrackRecordSizeSat = 25;
// Added to Heading of a fix that the logger's button recorded.
inline constexpr int kTrackButtonFlag = 10000;

QString TrackFileName(bool withSatellites);   // "MtkDataSat" or "MtkData"

struct TrackPoint {
    double Time = 0;            // days since 1899-12-30, Japan time (UTC + 9 h)
    int32_t Latitude = 0;       // 1/1000 minute of arc, Tokyo datum
    int32_t Longitude = 0;
    uint8_t Speed = 0;          // km/h
    int16_t Heading = 0;        // tenths of a degree; 3600 none; + 10000 for the button
    float Distance = 0;         // metres from the previous fix
    uint8_t SatellitesSeen = 0; // 255 when the file has no counts
    uint8_t SatellitesUsed = 0;
};

// Writes one record (recordSize 23 or 25 bytes) at `out`.
void EncodeTrackRecord(const TrackPoint& point, bool withSatellites, char* out);
// Reads one record; a 23-byte record leaves both satellite counts 0.
TrackPoint DecodeTrackRecord(const char* bytes, bool withSatellites);
// Every whole record of a file's contents.
std::vector<TrackPoint> DecodeTrackFile(const QByteArray& contents, bool withSatellites);
