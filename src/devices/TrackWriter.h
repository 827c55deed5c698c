#pragma once
// Turns the points decoded from a GPS logger (UTC seconds, WGS84 degrees, km/h) into the records
// of the track file the import server reads (core/TrackRecord.h): Japan time, Tokyo datum in
// 1/1000 minute of arc, heading and distance from the previous point, and optionally one text
// line per record for inspection ("CheckMtkData.txt").
#include "core/TrackRecord.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

// One decoded logger point.
struct LogPoint {
    int32_t UtcSeconds = 0;     // seconds since 1970-01-01 00:00:00 UTC
    int32_t ValidFlag = 0;      // kept, not used
    double Latitude = 0;        // degrees, WGS84, north positive
    double Longitude = 0;       // degrees, WGS84, east positive
    float Speed = 0;            // km/h
    double Distance = 0;        // km from the previous point (set by the conversion)
    double Heading = 0;         // degrees 0 to 360 (set by the conversion)
    int32_t RecordReason = 0;   // bit 3 (8): logged by the logger's button
    uint8_t SatInView = 0;
    uint8_t SatInUse = 0;
    float LoggedHeading = 0;    // degrees as the logger recorded them (log format bit 6), else 0
    int32_t Milliseconds = 0;   // of the time, as recorded (log format bit 18), else 0
};

// Seconds since 1970-01-01 UTC as a date value (days since 1899-12-30).
double UnixTimeToDate(int32_t seconds);
// Bearing in degrees from the previous point to the current one; the previous point's heading
// when none can be formed (not exactly 0 < Δt ≤ 1 s, or no move); 360 on an arithmetic failure.
double CalcHeading(const LogPoint& previous, const LogPoint& current);

// The conversion with its memory of the previous point. One converter per track file: a new
// file starts from a zero previous point, so its first record never refers to another import.
class TrackConverter {
public:
    void Reset() { m_previous = LogPoint{}; }
    // Fills `record` and the point's Heading and Distance, and the text line when `line` is
    // given. False when the point gives no record (no fix, a position outside the first
    // quadrant's ranges, a speed that is not a finite number ≥ 0). recordCounter > 0: the file
    // already holds a record, so a distance is formed.
    bool ConvertLogPoint(LogPoint& point, int recordCounter, TrackPoint& record, bool satelliteFlag, QString* line);
    const LogPoint& Previous() const { return m_previous; }

private:
    LogPoint m_previous;
};

// The DDMM.mmmmmm number of degrees as its six-decimal text reads back ("#0.000000"), worked
// out without the text: the same double, far cheaper.
double DegreesToDdmmSixDecimals(double degrees);

// Writes the record at recordCounter × record size and counts it; a null or closed file writes
// nothing. A failed write leaves the counter as it was.
void WriteTrackRecord(QFile* file, int& recordCounter, const TrackPoint& record, bool satelliteFlag);
// The text and CR LF (CP932); nothing for a null or closed file.
void WriteTrackTextLine(QFile* file, const QString& text);

// A track file being written: "MtkDataSat" or "MtkData" in a folder (both old names removed),
// with "CheckMtkData.txt" beside it when text output is on.
class TrackWriter {
public:
    bool Open(const QString& folder, bool satelliteFlag, bool textOutput = false);
    // Converts and writes one point; true when it gave a record (stored in `written`).
    bool Add(LogPoint& point, TrackPoint* written = nullptr);
    void Close();
    int RecordCounter() const { return m_recordCounter; }
    bool SatelliteFlag() const { return m_satelliteFlag; }
    bool IsOpen() const { return m_track != nullptr; }
    QString FilePath() const { return m_track ? m_track->fileName() : QString(); }

private:
    TrackConverter m_converter;
    std::unique_ptr<QFile> m_track;
    std::unique_ptr<QFile> m_text;
    int m_recordCounter = 0;
    bool m_satelliteFlag = false;
};
