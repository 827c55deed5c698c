// The tank logger's dump: framing, record fields, and the track file it gives.
#include "devices/TankLogDecoder.h"

#include "core/GlobalConfig.h"
#include "core/TrackRecord.h"
#include "core/clsAlarmLong.h"
#include "devices/TankCommand.h"
#include "devices/TrackWriter.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/TankDumpGenerator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using tankgen::TankRecord;

// Decodes tank logger dumps made by the test generator and compares the results at three levels:
// single records through ReadTankRecord, line framing through FrameTankDump, and whole dumps
// through DecodeTankLog. For a whole dump the bytes go into state.ReceivedBytes, the decoder
// writes points to an open TrackWriter, and ReadTrack reads the MtkData file back. The writer is
// closed before that file is read. Decoding a record also updates the global LastRecordTime.
qint32 Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return qint32(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch());
}

// A point near Tokyo at the given time.
TankRecord At(qint32 time, quint8 kind = 0, quint8 speed = 30)
{
    // Positions are in ten-thousandths of a minute, longitude first, so a degree is 600,000 units:
    // 83766000 / 600000 = 139.61.
    return TankRecord {kind, 83766000 /* 139.61° */, 21411234 /* 35.685390° */, time, speed, 0};
}

std::vector<TrackPoint> ReadTrack(const QString& folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("MtkData")));
    // A file that cannot be opened gives an empty track, which the callers' size checks then
    // report.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return DecodeTrackFile(f.readAll(), false);
}

TEST(TankDecoderTest, RecordFields)
{
    LogPoint p;
    // Heading and distance start with other values, so the zeros expected below show that the
    // decoder overwrites them.
    p.Heading = 12;
    p.Distance = 3;
    ASSERT_TRUE(ReadTankRecord(tankgen::EncodeTankRecord(At(Utc(2024, 3, 4, 1, 2, 3), 0, 87)), p));
    EXPECT_NEAR(p.Latitude, 35.685390, 5e-7);   // 2,141.1234 minutes
    EXPECT_NEAR(p.Longitude, 139.61, 5e-7);
    EXPECT_EQ(p.UtcSeconds, Utc(2024, 3, 4, 1, 2, 3));
    EXPECT_EQ(TheConfig().LastRecordTime, Utc(2024, 3, 4, 1, 2, 3));
    EXPECT_EQ(p.Speed, 87.0f);
    EXPECT_EQ(p.Heading, 0);
    EXPECT_EQ(p.Distance, 0);
    // A record has 16 bytes, and one byte less is refused.
    EXPECT_FALSE(ReadTankRecord(QByteArray(15, '\0'), p));

    // Times: 2030 and later go back 1024 weeks; earlier ones, however far back, stay.
    const struct {
        // 1024 weeks are 1024 * 604800 = 619315200 seconds, so 2030-01-01 becomes 2010-05-18. The
        // last second of 2029 is the latest time left alone, and times before 1970 pass through as
        // negative numbers.
        qint32 raw;
        qint32 expected;
    } times[] = {
        {Utc(2030, 1, 1), Utc(2030, 1, 1) - 619315200},
        {Utc(2037, 6, 1, 12), Utc(2037, 6, 1, 12) - 619315200},
        {Utc(2029, 12, 31, 23, 59, 59), Utc(2029, 12, 31, 23, 59, 59)},
        {Utc(2010, 5, 5), Utc(2010, 5, 5)},
        {Utc(1980, 1, 6), Utc(1980, 1, 6)},
        {-100000, -100000},
    };
    for (const auto& t : times) {
        ASSERT_TRUE(ReadTankRecord(tankgen::EncodeTankRecord(At(t.raw)), p));
        EXPECT_EQ(p.UtcSeconds, t.expected) << t.raw;
    }
}

TEST(TankDecoderTest, KindsWithBitThreeCarryTheButtonMark)
{
    const struct {
        quint8 kind;
        int reason;
        // Kind 1 is turned into reason 8 and so gets the mark. The other kinds keep their number,
        // and 2, without the bit of value 8, stays unmarked.
        bool marked;
    } kinds[] = {{0, 0, false}, {1, 8, true}, {8, 8, true}, {9, 9, true}, {12, 12, true}, {15, 15, true}, {2, 2, false}};
    for (const auto& k : kinds) {
        QTemporaryDir dir;
        TankDownloadState state;
        state.ReceivedBytes = tankgen::WriteTankDump({At(Utc(2024, 3, 4), k.kind)}).Bytes;
        TrackWriter track;
        ASSERT_TRUE(track.Open(dir.path(), false));
        DecodeTankLog(state, &track, nullptr, nullptr);
        track.Close();
        ASSERT_EQ(state.TankRecords.size(), 1);
        LogPoint p;
        // The state keeps the raw record bytes, so the reason is checked by decoding them once
        // more.
        ReadTankRecord(state.TankRecords[0], p);
        EXPECT_EQ(p.RecordReason, k.reason) << int(k.kind);
        const std::vector<TrackPoint> records = ReadTrack(dir.path());
        ASSERT_EQ(records.size(), 1u);
        // The mark is carried in the heading: a value of at least kTrackButtonFlag means the
        // button.
        EXPECT_EQ(records[0].Heading >= kTrackButtonFlag, k.marked) << int(k.kind);
    }
}

TEST(TankDecoderTest, FramingKeepsRecordsHoldingLineEndsAndTheLastRecord)
{
    std::vector<TankRecord> records;
    for (int i = 0; i < 20; ++i)
        records.push_back(At(Utc(2024, 3, 4, 8) + i, 0, quint8(20 + i)));
    // 0D 0A at the start, middle and end of a record's bytes.
    records[3] = tankgen::WithCrLfAt(records[3], 1);
    records[7] = tankgen::WithCrLfAt(records[7], 13);
    // Offset 14 fills the record's last two bytes, so its 0D 0A stands right before the CR LF that
    // closes the record. Ending the record at the first CR LF would cut it to 14 bytes.
    records[11] = tankgen::WithCrLfAt(records[11], 14);
    records[12] = tankgen::WithCrLfAt(records[12], 9);
    QByteArray dump = "$READDATALOG,OK\r\n" + tankgen::WriteTankDump(records, false).Bytes;

    auto expectAll = [&](const QByteArray& bytes, const char* what) {
        const TankFrames frames = FrameTankDump(bytes);
        // A failed ASSERT leaves only this lambda, so the remaining dumps are still checked. It
        // also keeps the loop from indexing past a short list.
        ASSERT_EQ(frames.Records.size(), qsizetype(records.size())) << what;
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(frames.Records[qsizetype(i)], tankgen::EncodeTankRecord(records[i])) << what << " " << i;
    };
    expectAll(dump + "$END\r\n", "closed");
    expectAll(dump, "without the end line");
    // The last record without its CR LF is kept too.
    expectAll(dump.chopped(2), "last record without CR LF");
    // A unit that answered a repeated command late sends the log again after the end line.
    expectAll(dump + "$END\r\n" + dump.left(dump.size() / 2), "the log again after the end line");

    // Other lines are not records, whatever their length.
    const TankFrames texts = FrameTankDump("$END\r\n\r\nabc\r\n$0123456789ABCDE\r\n");
    EXPECT_TRUE(texts.Records.isEmpty());
    // The last line has a record's 16 bytes but starts with $, so length alone does not make a
    // record. The empty line is kept as an empty text.
    EXPECT_EQ(texts.Texts, QList<QByteArray>({"$END", "", "abc", "$0123456789ABCDE"}));
}

TEST(TankDecoderTest, DumpWithoutRecordsWritesNothing)
{
    QTemporaryDir dir;
    TrackWriter track;
    ASSERT_TRUE(track.Open(dir.path(), false));
    TankDownloadState state;
    // The 7 is a leftover count: a dump without records must reset it to 0, while the one-byte
    // input below must leave it.
    state.RecordCounter = 7;
    state.ReceivedBytes = "$READDATALOG,OK\r\n12345\r\n$END\r\n";
    DecodeTankLog(state, &track, nullptr, nullptr);
    EXPECT_EQ(state.RecordCounter, 0);
    EXPECT_TRUE(state.TankRecords.isEmpty());
    // A dump of one byte is no dump: nothing is touched.
    state.RecordCounter = 7;
    state.ReceivedBytes = "x";
    DecodeTankLog(state, &track, nullptr, nullptr);
    EXPECT_EQ(state.RecordCounter, 7);
}

TEST(TankDecoderTest, GeneratedDriveGivesTheGeneratorsTrack)
{
    const loggergen::Script script = loggergen::DemoScript(1, true);
    const tankgen::TankDump dump = tankgen::WriteTankDump(script);
    QTemporaryDir got;
    QTemporaryDir want;
    TrackWriter track;
    ASSERT_TRUE(track.Open(got.path(), false));
    TankDownloadState state;
    state.ReceivedBytes = dump.Bytes;
    clsAlarmLong progress;
    // Decoding moves the progress on from where it stood, here 10, and may not take it past 60.
    progress.setCurrentValue(10);
    DecodeTankLog(state, &track, nullptr, &progress);
    track.Close();
    EXPECT_GT(progress.CurrentValue(), 10);
    EXPECT_LE(progress.CurrentValue(), 60);

    const loggergen::Written expected = loggergen::WriteTrackFolder(dump.Points, false, want.path());
    const std::vector<TrackPoint> records = ReadTrack(got.path());
    // Without a minimum size, two empty tracks would pass the comparison.
    ASSERT_GT(records.size(), 1000u);
    ASSERT_EQ(records.size(), expected.Records.size());
    EXPECT_EQ(state.RecordCounter, int(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const TrackPoint& a = records[i];
        const TrackPoint& b = expected.Records[i];
        ASSERT_NEAR(a.Time, b.Time, 1e-9) << i;
        // Positions may differ by one unit of the track's stored numbers.
        ASSERT_NEAR(a.Latitude, b.Latitude, 1) << i;
        ASSERT_NEAR(a.Longitude, b.Longitude, 1) << i;
        ASSERT_EQ(a.Speed, b.Speed) << i;
        ASSERT_EQ(a.Heading >= kTrackButtonFlag, b.Heading >= kTrackButtonFlag) << i;
        // Distances floor each degree to millionths (about 0.1 m): the last bit may tip one.
        ASSERT_NEAR(a.Distance, b.Distance, 0.25) << i;
    }
}

} // namespace
