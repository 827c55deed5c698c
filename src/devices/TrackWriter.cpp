/*
 * Turns decoded logger points into fixed-size track records and writes them one after another,
 * with an optional text line for each. TrackWriter::Open prepares the files and clears the
 * converter; each Add then runs one point through ConvertLogPoint, WriteTrackRecord and, with text
 * output on, WriteTrackTextLine. The converter keeps the last accepted point, from which the next
 * point's heading and distance are formed, so the order of the Add calls matters. The record
 * counter both places the next record in the file and tells the converter whether a distance can
 * be formed.
 */
#include "devices/TrackWriter.h"

#include "core/Coordinates.h"
#include "platform/Cp932.h"
#include "platform/Datum.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kUnixEpochDate = 25569;   // 1970-01-01 as a date value

// Halves to even, as every rounding of this conversion.
double RoundDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

QString GeneralNumber(double value)
{
    return QString::number(value, 'g', 15);
}

double Millionths(double degrees)
{
    return std::nearbyint(degrees * 1e6) / 1e6;
}

QString LocalTimeText(int32_t utcSeconds)
{
    // The nine hours are added to the seconds and the result is formatted as UTC, so the
    // computer's own time zone has no effect: 0 gives 1970/01/01 09:00:00.
    return QDateTime::fromSecsSinceEpoch(qint64(utcSeconds) + 9 * 3600, Qt::UTC)
        .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

}

double UnixTimeToDate(int32_t seconds)
{
    return kUnixEpochDate + double(seconds) / 86400.0;
}

double CalcHeading(const LogPoint& previous, const LogPoint& current)
{
    double result = previous.Heading;
    const int64_t dt = int64_t(current.UtcSeconds) - previous.UtcSeconds;
    // A heading only from the point one second before; a point older than that, or one
    // with the same or a later time (a wrapped log), says nothing about the direction.
    if (std::floor(current.Latitude) > 0 && dt > 0 && dt <= 1
        && (current.Latitude != previous.Latitude || current.Longitude != previous.Longitude)) {
        const double p1 = Millionths(previous.Latitude) * kPi / 180;
        const double l1 = Millionths(previous.Longitude) * kPi / 180;
        const double p2 = Millionths(current.Latitude) * kPi / 180;
        const double l2 = Millionths(current.Longitude) * kPi / 180;
        const double dl = l2 - l1;
        // c is the cosine of the angle between the points on a sphere. Its arc cosine is built
        // from atan, whose divisor is zero at c = ±1, so those two cases are set directly.
        const double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
        double d;
        if (c == -1)
            d = kPi;
        else if (c == 1)
            d = 0;
        else
            d = std::atan(-c / std::sqrt(1 - c * c)) + kPi / 2;
        if (std::sin(d) == 0) {
            result = 0;
        } else {
            // x is the sine of the heading. At ±1 the atan form would divide by zero; the heading
            // is then due east or west, 90 or 270.
            const double x = std::sin(dl) * std::cos(p2) / std::sin(d);
            if (1 - x * x < 0 || std::sqrt(1 - x * x) == 0) {
                result = std::sin(dl) > 0 ? 90 : 270;
            } else {
                double a = std::atan(x / std::sqrt(1 - x * x));
                // The arc sine covers -90 to 90 degrees. A negative northward part mirrors it into
                // the southern half: due south has x = 0, so 0 becomes 180. A north-west -45
                // becomes 315 below.
                if (std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl) < 0)
                    a = kPi - a;
                result = a * 180 / kPi;
                if (result < 0)
                    result += 360;
            }
        }
    }
    // A c slightly beyond 1 by rounding makes the square root NaN, which passes through the
    // comparisons above and ends here.
    if (!std::isfinite(result))
        return 360;
    if (result > 360)
        result = 360;
    if (result < 0)
        result = 0;
    return result;
}

double DegreesToDdmmSixDecimals(double degrees)
{
    const double d = std::floor(degrees);
    const double m = (degrees - d) * 60;
    const double v = d * 100 + m;
    // Written as a negation so that NaN takes the text path too. Below 1e9 the product stays under
    // about 1e15, where a double still holds fractions in steps of 0.125 or finer.
    if (!(v >= 0 && v < 1e9))
        return DegreesToDdmmText(degrees, false).toDouble();
    // The text rounds the exact value of v to whole millionths, halves up. v × 10^6 = p + err
    // exactly; the text's number read back is that integer divided by 10^6, which a correctly
    // rounded division gives as the same double.
    const double p = v * 1e6;
    const double err = std::fma(v, 1e6, -p);
    const double whole = std::floor(p);
    const double half = (p - whole) - 0.5;   // exact
    // Tests half + err ≥ 0 without adding the two, as the sum could round a tiny err away.
    const double n = half >= -err ? whole + 1 : whole;
    return n / 1e6;
}

bool TrackConverter::ConvertLogPoint(LogPoint& point, int recordCounter, TrackPoint& record, bool satelliteFlag,
                                     QString* line)
{
    // No fix, the other hemispheres, or values no logger gives: no record.
    if (!std::isfinite(point.Latitude) || !std::isfinite(point.Longitude)
        || !(point.Latitude > 0 && point.Latitude <= 90)
        || !(point.Longitude > 0 && point.Longitude <= 180)
        || !std::isfinite(point.Speed) || point.Speed < 0)
        return false;

    record = TrackPoint{};
    record.Time = UnixTimeToDate(point.UtcSeconds) + 9.0 / 24;

    const double lat = point.Latitude;
    const double lon = point.Longitude;
    double tokyoLat = 0, tokyoLon = 0;
    Wgs84ToTokyo(lon, lat, &tokyoLon, &tokyoLat);
    // The record takes the Tokyo datum position; the distance, heading and text line below use the
    // WGS84 values.
    record.Latitude = DdmmToMilliMinutes(DegreesToDdmmSixDecimals(tokyoLat));
    record.Longitude = DdmmToMilliMinutes(DegreesToDdmmSixDecimals(tokyoLon));

    record.Speed = uint8_t(std::min(std::floor(double(point.Speed)), 255.0));

    const double previousHeading = point.Heading;
    point.Heading = CalcHeading(m_previous, point);
    int heading = int(std::floor(point.Heading * 10));
    if (point.RecordReason & 8)
        heading += kTrackButtonFlag;
    record.Heading = int16_t(heading);

    const double previousDistance = point.Distance;
    point.Distance = 0;
    if (recordCounter > 0)
        point.Distance = CalcDistance(m_previous.Longitude, m_previous.Latitude, lon, lat, false);
    // The point gets its old values back and m_previous stays, so the next point is measured from
    // the last accepted one.
    if (!std::isfinite(point.Distance)) {
        point.Heading = previousHeading;
        point.Distance = previousDistance;
        return false;
    }
    record.Distance = float(RoundDecimals(point.Distance * 1000, 2));

    if (satelliteFlag) {
        record.SatellitesSeen = point.SatInView;
        record.SatellitesUsed = point.SatInUse;
    }
    if (line) {
        *line = LocalTimeText(point.UtcSeconds);
        *line += QLatin1Char(',') + DegreesToDdmmText(lat, true);
        *line += QLatin1Char(',') + DegreesToDdmmText(lon, true);
        *line += QLatin1Char(',') + GeneralNumber(RoundDecimals(point.Speed, 3));
        *line += QLatin1Char(',') + GeneralNumber(RoundDecimals(point.Heading, 2));
        *line += QLatin1Char(',') + GeneralNumber(RoundDecimals(point.Distance, 8));
        if (satelliteFlag)
            *line += QLatin1Char(',') + QString::number(point.SatInView) + QLatin1Char(',')
                + QString::number(point.SatInUse);
    }
    // Stored last, because heading and distance above need the former point. The copy carries the
    // new heading, which CalcHeading hands on when the next point gives none.
    m_previous = point;
    return true;
}

void WriteTrackRecord(QFile* file, int& recordCounter, const TrackPoint& record, bool satelliteFlag)
{
    if (!file || !file->isOpen())
        return;
    const int size = satelliteFlag ? kTrackRecordSizeSat : kTrackRecordSize;
    char bytes[kTrackRecordSizeSat];
    EncodeTrackRecord(record, satelliteFlag, bytes);
    // Seeking flushes the file's buffer: only when the record is not the next one anyway.
    const qint64 offset = qint64(recordCounter) * size;
    if (file->pos() != offset && !file->seek(offset))
        return;
    // After a short write the counter stands still, so the next record is aimed at the same offset
    // and the seek above goes back to it.
    if (file->write(bytes, size) != size)
        return;
    ++recordCounter;
}

void WriteTrackTextLine(QFile* file, const QString& text)
{
    if (!file || !file->isOpen())
        return;
    file->write(ToCp932(text + QStringLiteral("\r\n")));
}

bool TrackWriter::Open(const QString& folder, bool satelliteFlag, bool textOutput)
{
    Close();
    QDir dir(folder);
    dir.remove(TrackFileName(true));
    dir.remove(TrackFileName(false));
    m_satelliteFlag = satelliteFlag;
    m_recordCounter = 0;
    m_converter.Reset();
    m_track = std::make_unique<QFile>(dir.filePath(TrackFileName(satelliteFlag)));
    if (!m_track->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        m_track.reset();
        return false;
    }
    if (textOutput) {
        const QString textName = dir.filePath(QStringLiteral("CheckMtkData.txt"));
        QFile::remove(textName);
        m_text = std::make_unique<QFile>(textName);
        // The text file is optional: when it cannot be opened the track is still written, and Add
        // asks for no line.
        if (!m_text->open(QIODevice::WriteOnly | QIODevice::Append))
            m_text.reset();
    }
    return true;
}

bool TrackWriter::Add(LogPoint& point, TrackPoint* written)
{
    TrackPoint record;
    QString line;
    if (!m_converter.ConvertLogPoint(point, m_recordCounter, record, m_satelliteFlag, m_text ? &line : nullptr))
        return false;
    const int before = m_recordCounter;
    WriteTrackRecord(m_track.get(), m_recordCounter, record, m_satelliteFlag);
    if (m_text)
        WriteTrackTextLine(m_text.get(), line);
    if (written)
        *written = record;
    // The counter moves when the whole record was written, so comparing it shows whether the write
    // worked; with no open track it stays and Add gives false.
    return m_recordCounter > before;
}

void TrackWriter::Close()
{
    if (m_track)
        m_track->close();
    if (m_text)
        m_text->close();
    m_track.reset();
    m_text.reset();
}
