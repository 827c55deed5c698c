/*
 * Decodes flash images built by the generator and checks the outcome against the points that went
 * into them. FlashBuilder or WriteFlashImage lays out the sectors; DecodeImage hands them in
 * address order to DecodeMtkLog with one MtkDownloadState, so the record counter runs on from
 * sector to sector, and gathers points, results, messages and progress beside the track file.
 * Whole-track tests compare that file with one the generator writes directly. Debug level and
 * LastRecordTime sit in the global configuration, so the fixture takes care of both, and it fixes
 * today's date for the roll-over correction.
 */
#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/MtkLogDecoder.h"
#include "devices/WholeFlashImage.h"
#include "fixtures/LoggerGenerator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace loggergen;

namespace {

// The roll-over correction depends on today's date; the limits worked out in its test hold for
// this day.
const QDate kToday(2024, 3, 20);

// The satellite counts 9 and 7 are looked for again in the track file by the format change test,
// so change them together.
LogPoint Point(int32_t utc, double lat = 35.6, double lon = 139.6, float speed = 30)
{
    LogPoint p;
    p.UtcSeconds = utc;
    p.ValidFlag = 2;
    p.Latitude = lat;
    p.Longitude = lon;
    p.Speed = speed;
    p.RecordReason = 1;
    p.SatInView = 9;
    p.SatInUse = 7;
    return p;
}

// Points one second apart moving east.
std::vector<LogPoint> Points(int n, int32_t start = JapanTime(2024, 3, 4, 8))
{
    // Time, longitude and speed all grow with i, so a skipped or repeated record shows up as a
    // mismatch, and UtcSeconds alone is enough to tell which point was decoded.
    std::vector<LogPoint> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Point(start + i, 35.6, 139.6 + i * 0.0001, 20 + i));
    return out;
}

// A file that cannot be opened reads as empty, so two missing files would compare equal; check the
// size or emptiness of one side before relying on a comparison.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes an image sector by sector into a track file of the folder, as a download does.
struct Decode {
    std::vector<LogPoint> Points;
    std::vector<MtkSectorResult> Results;
    QStringList Messages;
    QList<qint32> Progress;
    QString File;
};

Decode DecodeImage(const QByteArray& image, const QString& folder, bool satellites)
{
    Decode d;
    clsMsgString messages;
    clsAlarmLong progress;
    QObject::connect(&messages, &clsMsgString::InputValue, [&](const QString& t) { d.Messages << t; });
    QObject::connect(&progress, &clsAlarmLong::InputValue, [&](qint32 v) { d.Progress << v; });
    QDir().mkpath(folder);
    TrackWriter writer;
    EXPECT_TRUE(writer.Open(folder, satellites));
    d.File = writer.FilePath();
    // One state serves the whole image; only the address and the bytes are renewed per sector.
    MtkDownloadState state;
    state.TotalSize = qint32(image.size());
    for (qint32 a = 0; a < image.size(); a += kMtkSectorSize) {
        state.CurrentAddress = a;
        // mid() returns what is left at the end, so an image that is no multiple of the sector
        // size ends with a short piece.
        state.SectorBytes = image.mid(a, kMtkSectorSize);
        d.Results.push_back(DecodeMtkLog(state, &writer, &messages, &progress,
                                         [&](const LogPoint& p, quint32, bool) { d.Points.push_back(p); }));
        // The state's counter and the writer's must agree after every sector, including sectors
        // that yield no record.
        EXPECT_EQ(state.RecordCounter, writer.RecordCounter());
    }
    // Closed before returning, because callers read the file back by its path.
    writer.Close();
    return d;
}

class MtkDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = TheConfig().FlashDataConfig.DebugLebel;
        // Zero stands for "no record yet". Without it, a time left by an earlier test could turn
        // up in the fill messages.
        TheConfig().LastRecordTime = 0;
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override { TheConfig().FlashDataConfig.DebugLebel = saved_; }
    QString Folder(const QString& name) const { return dir_.filePath(name); }

    ScopedMtkClock clock_{[] { return kToday; }};
    QTemporaryDir dir_;
    int saved_ = 0;
};

// Coordinates and speed are compared exactly, without a tolerance, so any rounding between builder
// and decoder fails here.
void ExpectSamePoint(const LogPoint& a, const LogPoint& b)
{
    EXPECT_EQ(a.UtcSeconds, b.UtcSeconds);
    EXPECT_EQ(a.ValidFlag, b.ValidFlag);
    EXPECT_EQ(a.Latitude, b.Latitude);
    EXPECT_EQ(a.Longitude, b.Longitude);
    EXPECT_EQ(a.Speed, b.Speed);
    EXPECT_EQ(a.RecordReason, b.RecordReason);
    EXPECT_EQ(a.SatInView, b.SatInView);
    EXPECT_EQ(a.SatInUse, b.SatInUse);
}

} // namespace

TEST_F(MtkDecoder, RecordSizesFollowTheFieldTable)
{
    EXPECT_EQ(MtkRecordSize(0x0002003F), 34);
    EXPECT_EQ(MtkRecordSize(0x0002103F), 36);
    // Each field added to a minimal format (time, latitude, longitude: 22 bytes with "*" and sum).
    const int sizes[20] = {4, 2, 8, 8, 4, 4, 4, 2, 4, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 8};
    // Bits 0, 2 and 3. Setting one of these again adds nothing, which is why expected takes 0 for
    // them: bit 0 stays at 22 bytes, while bit 1 gives 24 and bit 19 gives 30.
    const quint32 minimal = 0x0000000D;
    for (int bit = 0; bit < 20; ++bit) {
        SCOPED_TRACE(bit);
        const quint32 format = minimal | (1u << bit);
        const int expected = 2 + 4 + 8 + 8 + ((minimal >> bit) & 1u ? 0 : sizes[bit]);
        EXPECT_EQ(MtkRecordSize(format), expected);

        // Two records in that format decode to the points written, one record size apart.
        FlashBuilder b(format);
        const auto pts = Points(2);
        b.record(pts[0]).record(pts[1]);
        const FlashImage image = b.build();
        // The distance between the two records shows the size the builder used, so the decoder is
        // not measured only against MtkRecordSize.
        ASSERT_EQ(image.PointAddresses[1] - image.PointAddresses[0], expected);
        MtkDownloadState state;
        state.SectorBytes = image.Bytes;
        std::vector<LogPoint> got;
        // Writer, messages and progress may be null; the points then arrive through the callback
        // alone.
        const MtkSectorResult result = DecodeMtkLog(state, nullptr, nullptr, nullptr,
                                                    [&](const LogPoint& p, quint32, bool) { got.push_back(p); });
        EXPECT_EQ(state.RecordSize, expected);
        if (bit >= 13 && bit <= 16) {
            // Per-satellite fields: their real size varies, so the sector is not guessed at.
            EXPECT_EQ(result, MtkSectorResult::Unsupported);
            EXPECT_EQ(state.UnsupportedFormat, format);
            EXPECT_TRUE(got.empty());
            continue;
        }
        EXPECT_EQ(result, MtkSectorResult::Decoded);
        EXPECT_EQ(bool(state.SatelliteFlag), bit == 12);
        ASSERT_EQ(got.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            ExpectSamePoint(got[i], image.Points[i]);
    }
}

TEST_F(MtkDecoder, ImageTrackEqualsTheGeneratorsTrackByteForByte)
{
    for (bool satellites : {true, false}) {
        SCOPED_TRACE(satellites);
        // One script feeds two routes, straight to a track folder and through a flash image that
        // is converted back. Both must end in the same bytes.
        Script script = DemoScript(3);
        script.Satellites = satellites;
        const FlashImage image = WriteFlashImage(script);
        ASSERT_GT(image.Bytes.size(), 4 * kMtkSectorSize);   // several sectors
        EXPECT_EQ(image.Format, satellites ? 0x0002103Fu : 0x0002003Fu);

        const Written expected = WriteTrackFolder(script, Folder(QStringLiteral("gen%1").arg(satellites)));
        const QString path = Folder(QStringLiteral("Marugoto%1.bin").arg(satellites));
        ASSERT_TRUE(SaveFlashImage(image, path));
        const WholeFlashResult r = ConvertWholeFlashImage(path, Folder(QStringLiteral("work%1").arg(satellites)));
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_TRUE(r.DamagedSectors.isEmpty());
        EXPECT_TRUE(r.TrackFile.endsWith(satellites ? QStringLiteral("/MtkDataSat") : QStringLiteral("/MtkData")));
        EXPECT_EQ(r.Records, int(expected.Records.size()));
        const QByteArray want = ReadAll(expected.File);
        // Rules out an unreadable file on the expected side, which would equal an equally
        // unreadable result.
        ASSERT_FALSE(want.isEmpty());
        EXPECT_TRUE(ReadAll(r.TrackFile) == want);
    }
}

TEST_F(MtkDecoder, FormatChangeMidSectorChangesTheRecordSizeAndKeepsTheFilesSize)
{
    const auto pts = Points(9);
    FlashBuilder b(kMtkFormatSatellites);
    b.record(pts[0]).record(pts[1]).record(pts[2]);
    b.special(7, 0x12345678);                 // another type: only skipped
    b.changeFormat(kMtkFormatBasic);
    b.record(pts[3]).record(pts[4]).record(pts[5]);
    b.changeFormat(kMtkFormatSatellites);
    b.record(pts[6]).record(pts[7]).record(pts[8]);
    const FlashImage image = b.build();
    // Both distances lie within a run of one format. Across a change the distance would include
    // the special record as well.
    EXPECT_EQ(image.PointAddresses[4] - image.PointAddresses[3], 34);
    EXPECT_EQ(image.PointAddresses[7] - image.PointAddresses[6], 36);

    const Decode d = DecodeImage(image.Bytes, Folder("sat"), true);
    ASSERT_EQ(d.Points.size(), 9u);
    const QByteArray file = ReadAll(d.File);
    ASSERT_EQ(file.size(), 9 * kTrackRecordSizeSat);   // one record size throughout
    const auto records = DecodeTrackFile(file, true);
    for (int i = 0; i < 9; ++i) {
        // Points 3 to 5 were logged without counts. In a file that has room for them they carry
        // 255, so its record size need not change midway.
        const bool counted = i < 3 || i >= 6;
        EXPECT_EQ(records[i].SatellitesSeen, counted ? 9 : 255) << i;
        EXPECT_EQ(records[i].SatellitesUsed, counted ? 7 : 255) << i;
    }

    // Into a file without counts, the counted records lose them.
    const Decode plain = DecodeImage(image.Bytes, Folder("plain"), false);
    EXPECT_EQ(ReadAll(plain.File).size(), 9 * kTrackRecordSize);
}

TEST_F(MtkDecoder, UnitMarkersAreSkippedAndNearMissesTriedAsRecords)
{
    const auto pts = Points(6);
    const int size = MtkRecordSize(kMtkFormatSatellites);
    // The 16 marker bytes are padded to one full record, 36 bytes with satellites. A near miss
    // tried as a record and passed over by that length leaves the next real record in step.
    auto nearMiss = [&](QByteArray marker) { return marker + QByteArray(size - 16, char(0x20)); };
    FlashBuilder b(kMtkFormatSatellites);
    b.unitMarker('P', '0').record(pts[0]);
    b.unitMarker('U', '1').record(pts[1]);
    // Each near miss differs from a real marker in a single place, so the letter, the comma and
    // the flag digit are tested one by one.
    b.raw(nearMiss(QByteArray("TSIX,0") + QByteArray(10, '0'))).record(pts[2]);   // kind letter
    b.raw(nearMiss(QByteArray("TSIP;0") + QByteArray(10, '0'))).record(pts[3]);   // no comma
    b.raw(nearMiss(QByteArray("TSIP,2") + QByteArray(10, '0'))).record(pts[4]);   // flag digit
    b.unitMarker('P', '1').unitMarker('U', '0').record(pts[5]);
    const FlashImage image = b.build();
    const Decode d = DecodeImage(image.Bytes, Folder("w"), true);
    ASSERT_EQ(d.Points.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        ExpectSamePoint(d.Points[i], image.Points[i]);
    EXPECT_EQ(d.Results, std::vector<MtkSectorResult>{MtkSectorResult::Decoded});
}

TEST_F(MtkDecoder, FillAndOpenSectorAndCountHeader)
{
    const auto pts = Points(8);
    // A sector still being filled (0xFFFF) decodes every record, stepping over the fill.
    FlashBuilder open(kMtkFormatSatellites);
    open.record(pts[0]).fill(3).record(pts[1]).record(pts[2]);
    const FlashImage openImage = open.build(true);
    EXPECT_EQ(quint8(openImage.Bytes[0]), 0xFF);
    EXPECT_EQ(quint8(openImage.Bytes[1]), 0xFF);
    EXPECT_EQ(DecodeImage(openImage.Bytes, Folder("open"), true).Points.size(), 3u);

    // A header announcing n records stops after n valid ones; an invalid record does not count.
    FlashBuilder counted(kMtkFormatSatellites);
    counted.headerCount(3).badRecord(pts[0]);
    for (int i = 1; i < 8; ++i)
        counted.record(pts[i]);
    const Decode d = DecodeImage(counted.build(false).Bytes, Folder("count"), true);
    // The slots are the bad record, then pts[1], pts[2], pts[3], where the count of 3 is reached.
    // Had the bad record used up one of the three, pts[3] would be missing.
    ASSERT_EQ(d.Points.size(), 3u);
    EXPECT_EQ(d.Points[0].UtcSeconds, pts[1].UtcSeconds);
    EXPECT_EQ(d.Points[2].UtcSeconds, pts[3].UtcSeconds);
}

TEST_F(MtkDecoder, FillMessagesOnlyAtDebugLevelTenAndOnlyBeforeData)
{
    const auto pts = Points(3);
    FlashBuilder b(kMtkFormatSatellites);
    b.record(pts[0]).fill(2).record(pts[1]).record(pts[2]).fill(2);   // the last run: no data after it
    // Keeps the header, five record lengths (three records and two of fill) and the last two of
    // fill, so the image ends inside a fill run.
    const QByteArray bytes = b.build().Bytes.left(kMtkSectorHeaderSize + 36 * 5 + 36 * 2);
    const QString fill = QStringLiteral("FFレコードを検出しました。1レコード分スキップします。");
    // Local time of the first record: 2024-03-04 08:00:00 Japan time.
    const QString last = QStringLiteral("  ・・・直前レコードの日時 = 2024/03/04 8:00:00");

    TheConfig().FlashDataConfig.DebugLebel = 9;
    EXPECT_TRUE(DecodeImage(bytes, Folder("nine"), true).Messages.isEmpty());

    TheConfig().FlashDataConfig.DebugLebel = 10;
    const Decode d = DecodeImage(bytes, Folder("ten"), true);
    // One pair of messages per filled record length, not per run: fill(2) gives two pairs. Both
    // name pts[0], the record decoded just before, and the run at the end gives none.
    EXPECT_EQ(d.Messages, (QStringList{fill, last, fill, last}));

    // A fill run before any record has no time to name.
    TheConfig().LastRecordTime = 0;
    FlashBuilder first(kMtkFormatSatellites);
    first.fill(1).record(pts[0]);
    EXPECT_EQ(DecodeImage(first.build().Bytes, Folder("first"), true).Messages, QStringList{fill});
}

TEST_F(MtkDecoder, ShortPiecesAndErasedSectors)
{
    const auto pts = Points(4);
    FlashBuilder b(kMtkFormatSatellites);
    for (const auto& p : pts)
        b.record(p);
    const FlashImage image = b.build();   // ends right after the last record
    ASSERT_LT(image.Bytes.size(), kMtkSectorSize);
    EXPECT_EQ(DecodeImage(image.Bytes, Folder("short"), true).Points.size(), 4u);

    // A last piece cut in its last record keeps the records before it.
    EXPECT_EQ(DecodeImage(image.Bytes.chopped(5), Folder("cut"), true).Points.size(), 3u);

    // Erased flash, and a last piece that ends within its header, are passed over silently.
    QByteArray whole = WriteFlashImage([&] { Script s; s.Points = pts; return s; }(), {0, 3}).Bytes;
    ASSERT_EQ(whole.size(), 3 * kMtkSectorSize);
    const Decode w = DecodeImage(whole, Folder("whole"), true);
    // Four records in a flash of three sectors: only the first sector holds data.
    EXPECT_EQ(w.Results, (std::vector<MtkSectorResult>{MtkSectorResult::Decoded, MtkSectorResult::Erased,
                                                       MtkSectorResult::Erased}));
    EXPECT_TRUE(w.Messages.isEmpty());
    // The last report must be 100 although the image ends in erased sectors.
    EXPECT_EQ(w.Progress.last(), 100);
    const Decode cut = DecodeImage(image.Bytes.left(300), Folder("header"), true);
    // Unlike an erased sector, a piece too short for its header has a result of its own and
    // reports no progress.
    EXPECT_EQ(cut.Results, std::vector<MtkSectorResult>{MtkSectorResult::Short});
    EXPECT_TRUE(cut.Messages.isEmpty()) << cut.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(cut.Progress.isEmpty());
    EXPECT_TRUE(cut.Points.empty());
}

TEST_F(MtkDecoder, OverwriteWrapDecodesInAddressOrder)
{
    // Three sectors' worth of records in a flash of two: the third sector overwrote the first.
    const int perSector = (kMtkSectorSize - kMtkSectorHeaderSize) / 36;
    Script s;
    // In a flash of two sectors the last 100 points replace the first perSector ones, so perSector
    // + 100 of them survive.
    s.Points = Points(perSector * 2 + 100);
    const FlashImage image = WriteFlashImage(s, {0, 2});
    ASSERT_TRUE(image.Wrapped);
    ASSERT_EQ(image.Bytes.size(), 2 * kMtkSectorSize);
    ASSERT_EQ(image.Points.size(), size_t(perSector + 100));
    // Address 0 holds the newest records, then the oldest surviving sector.
    EXPECT_EQ(image.Points.front().UtcSeconds, s.Points[2 * perSector].UtcSeconds);
    EXPECT_EQ(image.Points[100].UtcSeconds, s.Points[perSector].UtcSeconds);

    const Decode d = DecodeImage(image.Bytes, Folder("wrap"), true);
    // The expected track is written from image.Points, in address order. Its times jump back after
    // the first 100 records, and the decoder must keep that order and not sort.
    const Written expected = WriteTrackFolder(image.Points, true, Folder("gen"));
    EXPECT_TRUE(ReadAll(d.File) == ReadAll(expected.File));
}

TEST_F(MtkDecoder, RollOverCorrection)
{
    // 1024 weeks are 7,168 days of 86,400 seconds, the span after which the ten-bit GPS week
    // number starts again.
    constexpr quint32 week1024 = 619315200;
    const quint32 y2024 = quint32(JapanTime(2024, 3, 4, 9));
    const quint32 y2030 = 1893456000;                          // 2030-01-01 00:00 UTC
    // 2024-03-20 is day 19,802 since 1970, so the limit is the start of day 12,634, 2004-08-04.
    // Whole days are compared: limit + 86399 is still that day and moves forward, one second more
    // is the next day and stays.
    const quint32 limit = quint32(QDate(1970, 1, 1).daysTo(kToday) - 7168) * 86400u;   // 7,168 days back
    struct Case {
        // Unsigned, because the raw times run past 2^31: y2024 + 2 * week1024 is 2,948,140,800.
        // The wanted value is 64 bits wide so that the sums in the table cannot overflow.
        quint32 raw;
        qint64 want;
    } cases[] = {
        {y2024, y2024},                                // in between: unchanged
        {y2030 - 1, y2030 - 1},                        // the last second of 2029 stays
        {y2030, y2030 - week1024},                     // 2030: back
        {y2024 + 2 * week1024, y2024},                 // 2063: back twice (from above 2^31 first)
        {0x80000000u, 0x80000000LL - week1024},        // 2^31: brought below it (2018)
        {limit + 86400, limit + 86400},                // 7,167 days back: unchanged
        {limit + 86399, qint64(limit) + 86399 + week1024},   // 7,168 days back: forward
        {y2024 - 2 * week1024, y2024},                 // 1985: forward twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(CorrectMtkTime(c.raw, kToday), c.want);
    }

    // Through the decoder, with the injected clock, and into LastRecordTime.
    FlashBuilder b(kMtkFormatSatellites);
    // Both raw times lead to y2024, one from above and one from below. The second lies 16 days
    // before the limit, so a single step forward is enough.
    b.recordRaw(Point(0), y2024 + week1024 * 2).recordRaw(Point(0), y2024 - week1024);
    const Decode d = DecodeImage(b.build().Bytes, Folder("w"), true);
    ASSERT_EQ(d.Points.size(), 2u);
    EXPECT_EQ(d.Points[0].UtcSeconds, qint32(y2024));
    EXPECT_EQ(d.Points[1].UtcSeconds, qint32(y2024));
    // The configuration receives the corrected time of the last record, not the raw one.
    EXPECT_EQ(TheConfig().LastRecordTime, qint32(y2024));
}
