/*
 * Turns logger points into track records and checks the result, from single conversions up to
 * whole files on disk. The converter remembers the last point it accepted, and the next record's
 * heading and distance come from that pair, so the order in which a test feeds its points matters.
 * The file tests add points through the writer, close it, then decode the bytes and compare them
 * with the records that Add handed back. The closing test compares two routes from degrees to a
 * DDMM number with six decimals.
 */
#include "core/Coordinates.h"
#include "devices/TrackWriter.h"
#include "fixtures/LoggerGenerator.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

// The text line of a point, empty when it gives no record.
QString lineOf(TrackConverter& converter, LogPoint& point, int recordCounter, TrackPoint& record, bool satelliteFlag)
{
    // Some callers drop the returned text and use the call for its other effects: it fills record,
    // and an accepted point becomes the converter's previous one.
    QString line;
    return converter.ConvertLogPoint(point, recordCounter, record, satelliteFlag, &line) ? line : QString();
}

// The default reason 1 lacks the button bit 8, so a point counts as a button press only when a
// test asks for it.
LogPoint Point(int32_t utc, double lat, double lon, float speed = 30, int reason = 1)
{
    LogPoint p;
    p.UtcSeconds = utc;
    p.Latitude = lat;
    p.Longitude = lon;
    p.Speed = speed;
    p.RecordReason = reason;
    return p;
}

// Value 25569 maps to 1970-01-01 00:00 and one unit is a day, so 25569.375 gives 0.375 * 86400 =
// 32400 seconds, or 09:00. The rounding absorbs the tiny error of a day fraction held in a double,
// which truncation could turn into the second before. UTC here just stops Qt from shifting a value
// that already holds local time.
QDateTime DateValueToWall(double value)
{
    const qint64 secs = qint64(std::llround((value - 25569) * 86400));
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

}

TEST(TrackWriter, ConvertsDatumSpeedTimeAndButton)
{
    TrackConverter conv;
    TrackPoint rec;
    // 300.7 is above what the record's speed can show and must come out as 255; the 8 in the
    // reason is the button bit.
    LogPoint p = Point(0, 35.0, 139.0, 300.7f, 8 | 1);
    ASSERT_FALSE(lineOf(conv, p, 0, rec, true).isEmpty());
    // In thousandths of a minute 35 degrees is 35 * 60 * 1000 = 2100000, so the datum shift moves
    // the latitude by -198 and the longitude by +186 from 8340000.
    EXPECT_EQ(rec.Latitude, 2099802);
    EXPECT_EQ(rec.Longitude, 8340186);
    EXPECT_EQ(rec.Speed, 255);
    EXPECT_EQ(rec.Heading, 10000);   // carried heading 0 + the button flag
    EXPECT_EQ(rec.Distance, 0.0f);

    struct Case { int32_t utc; QString local; };
    // Local time is nine hours ahead of UTC; the second case passes midnight, so the date has to
    // move along with the hour.
    const Case cases[] = {
        {int32_t(QDateTime(QDate(2024, 3, 1), QTime(0, 30), Qt::UTC).toSecsSinceEpoch()),
         QStringLiteral("2024-03-01 09:30:00")},
        {int32_t(QDateTime(QDate(2024, 3, 1), QTime(20, 0), Qt::UTC).toSecsSinceEpoch()),
         QStringLiteral("2024-03-02 05:00:00")},
    };
    for (const Case& c : cases) {
        TrackConverter t;
        LogPoint q = Point(c.utc, 35.0, 139.0, 12.9f);
        const QString line = lineOf(t, q, 0, rec, false);
        EXPECT_EQ(DateValueToWall(rec.Time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), c.local);
        EXPECT_TRUE(line.startsWith(QString(c.local).replace(QLatin1Char('-'), QLatin1Char('/'))));
        // 12.9 gives 12: the fraction is cut off, not rounded.
        EXPECT_EQ(rec.Speed, 12);
    }
}

TEST(TrackWriter, HeadingAndDistanceFromThePreviousSecond)
{
    // Headings are in tenths of a degree, so 1800 is due south. A new heading needs a move and a
    // gap of exactly one second; otherwise the earlier one is carried on.
    struct Case { const char* name; int dt; double dLat; double dLon; int heading; };
    const Case cases[] = {
        {"north", 1, 0.0003, 0, 0},
        {"south", 1, -0.0003, 0, 1800},
        {"east", 1, 0, 0.0003, 900},
        {"two seconds apart keeps the old heading", 2, 0, 0.0003, 1800},
        {"same time keeps the old heading", 0, 0, 0.0003, 1800},
        {"standing keeps the old heading", 1, 0, 0, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackConverter conv;
        TrackPoint rec;
        LogPoint a = Point(1000, 35.5, 139.5);
        LogPoint b = Point(1001, 35.5 - 0.0003, 139.5);   // a move south sets 180 first
        lineOf(conv, a, 0, rec, false);
        lineOf(conv, b, 1, rec, false);
        // Without a known 1800 here, the cases that keep the old heading would prove nothing.
        ASSERT_EQ(rec.Heading, 1800);
        LogPoint p = Point(1001 + c.dt, b.Latitude + c.dLat, b.Longitude + c.dLon);
        lineOf(conv, p, 2, rec, false);
        // The arc-cosine form loses a few hundredths of a degree over a 27 m step.
        EXPECT_NEAR(rec.Heading, c.heading, 3);
        // The factors are metres per degree of latitude and longitude near 35.5 degrees north:
        // 0.0003 degrees is about 33.3 m northward and 27.2 m eastward.
        const double metres = std::hypot(c.dLat * 110950, c.dLon * 90800);
        // Distance is expected even where the heading is kept. The constant 0.01 leaves some
        // tolerance for the standing case, whose one percent is zero.
        EXPECT_NEAR(rec.Distance, metres, metres * 0.01 + 0.01);
    }
}

TEST(TrackWriter, PointsWithoutAUsableFixGiveNoRecord)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double lat; double lon; float speed = 0; };
    // Zero, negative, out-of-range and non-finite coordinates are refused, and so is a speed that
    // is NaN or below zero.
    const Case cases[] = {{0, 139}, {35, 0}, {-35, 139}, {35, -139}, {90.5, 139}, {35, 180.5},
                          {nan, 139}, {35, inf}, {35, 139, float(nan)}, {35, 139, -1}};
    TrackConverter conv;
    TrackPoint rec;
    LogPoint first = Point(1000, 35.5, 139.5);
    lineOf(conv, first, 0, rec, false);
    for (const Case& c : cases) {
        LogPoint p = Point(1001, c.lat, c.lon, c.speed);
        EXPECT_TRUE(lineOf(conv, p, 1, rec, false).isEmpty()) << c.lat << " " << c.lon;
        // A refused point must not become the previous one, or the next good point would be
        // measured from a bad position.
        EXPECT_EQ(conv.Previous().UtcSeconds, 1000);
    }
}

TEST(TrackWriter, FilesHoldPackedRecordsAndANewFileForgetsThePreviousPoint)
{
    QTemporaryDir dir;
    for (const bool sat : {true, false}) {
        SCOPED_TRACE(sat);
        TrackWriter w;
        ASSERT_TRUE(w.Open(dir.path(), sat, true));
        LogPoint a = Point(5000, 35.5, 139.5, 20);
        a.SatInView = 11;
        a.SatInUse = 8;
        // Sits between two good points and shares its second with b, so b gets its heading and
        // distance from a only if this one leaves no trace.
        LogPoint bad = Point(5001, 0, 0);
        LogPoint b = Point(5001, 35.5003, 139.5, 21);
        TrackPoint ra, rb;
        EXPECT_TRUE(w.Add(a, &ra));
        EXPECT_FALSE(w.Add(bad));
        EXPECT_TRUE(w.Add(b, &rb));
        w.Close();
        QFile f(dir.filePath(TrackFileName(sat)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The two satellite counts account for the two extra bytes of the 25-byte record.
        EXPECT_EQ(bytes.size(), 2 * (sat ? 25 : 23));
        // In the second pass the first pass has left a file of the other kind in the same folder,
        // and it must be gone by now.
        EXPECT_FALSE(QFile::exists(dir.filePath(TrackFileName(!sat))));
        // Three stray bytes are less than a record, and decoding must ignore such a tail.
        const std::vector<TrackPoint> back = DecodeTrackFile(bytes + QByteArray(3, 'x'), sat);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].Time, ra.Time);
        EXPECT_EQ(back[1].Latitude, rb.Latitude);
        EXPECT_EQ(back[1].Heading, 0);
        EXPECT_EQ(back[1].Distance, rb.Distance);
        EXPECT_GT(back[1].Distance, 30.0f);
        EXPECT_EQ(back[0].SatellitesSeen, sat ? 11 : 0);
        EXPECT_EQ(back[0].SatellitesUsed, sat ? 8 : 0);

        QFile text(dir.filePath(QStringLiteral("CheckMtkData.txt")));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = text.readAll().split('\n');
        // Two records ending in CR LF split into two lines and an empty remainder. The same count
        // in the second pass shows that the text file is started anew, not appended to.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].endsWith('\r'));
        EXPECT_EQ(lines[0].split(',').size(), sat ? 8 : 6);

        // The next file's first point is one second after the last one, elsewhere: no heading
        // from the old file's point, and distance 0.
        TrackWriter next;
        ASSERT_TRUE(next.Open(dir.path(), sat));
        LogPoint c = Point(5002, 35.5, 139.6, 20);
        TrackPoint rc;
        ASSERT_TRUE(next.Add(c, &rc));
        EXPECT_EQ(rc.Heading, 0);
        EXPECT_EQ(rc.Distance, 0.0f);
    }
}

TEST(LoggerGenerator, WritesTheScriptThroughTheTrackWriter)
{
    QTemporaryDir dir;
    const loggergen::Written w = loggergen::WriteTrackFolder(loggergen::DemoScript(2), dir.path());
    QFile f(w.File);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<TrackPoint> back = DecodeTrackFile(f.readAll(), true);
    ASSERT_EQ(back.size(), w.Records.size());
    EXPECT_EQ(w.Records.size(), w.Input.size());   // every scripted point has a fix
    int buttons = 0;
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].Time, w.Records[i].Time);
        EXPECT_EQ(back[i].Heading, w.Records[i].Heading);
        // The button flag adds 10000, beyond any heading in tenths of a degree, so this comparison
        // picks out the flagged records.
        buttons += back[i].Heading >= 10000;
    }
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(DateValueToWall(back.front().Time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
              QStringLiteral("2024-03-04 08:00:00"));
    EXPECT_EQ(DateValueToWall(back.back().Time).date(), QDate(2024, 3, 5));
}

TEST(TrackWriter, DdmmWithoutTheTextGivesTheTextsNumber)
{
    // A million random positions over the whole first quadrant and around Japan, and the
    // halves that the text rounds up.
    std::mt19937_64 random(19);
    std::uniform_real_distribution<double> anywhere(0.0, 180.0);
    std::uniform_real_distribution<double> japan(20.0, 150.0);
    int differing = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double deg = i % 2 ? anywhere(random) : japan(random);
        // The comparison is exact on purpose: the quick route may stand in for the text only if
        // both give the same double, down to the last bit.
        if (DegreesToDdmmSixDecimals(deg) != DegreesToDdmmText(deg, false).toDouble())
            ++differing;
    }
    EXPECT_EQ(differing, 0);
    // 89.999999999 has 59.99999994 minutes, which six decimals round up to 60; both routes must
    // treat that edge alike.
    for (double deg : {0.0, 1.0, 35.5, 139.0 + 1.0 / 7, 89.999999999})
        EXPECT_EQ(DegreesToDdmmSixDecimals(deg), DegreesToDdmmText(deg, false).toDouble()) << deg;
    // 35 + 1/512 degrees is DDMM 3500.1171875 exactly, half a millionth: the text rounds it up.
    const double half = 35 + 1.0 / 512;
    EXPECT_EQ(DegreesToDdmmText(half, false), QStringLiteral("3500.117188"));
    EXPECT_EQ(DegreesToDdmmSixDecimals(half), 3500.117188);
}
