#include "core/GlobalConfig.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/WholeFlashImage.h"
#include "fixtures/LoggerGenerator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace loggergen;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WholeFlash : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QObject::connect(&messages_, &clsMsgString::InputValue, [this](const QString& t) { messages << t; });
        QObject::connect(&progress_, &clsAlarmLong::InputValue, [this](qint32 v) { progress << v; });
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    WholeFlashResult Convert(const FlashImage& image, const QString& work = QStringLiteral("WorkPath"))
    {
        EXPECT_TRUE(SaveFlashImage(image, Path("Marugoto.bin")));
        return Convert(Path("Marugoto.bin"), work);
    }
    WholeFlashResult Convert(const QString& imagePath, const QString& work = QStringLiteral("WorkPath"))
    {
        messages.clear();
        progress.clear();
        return ConvertWholeFlashImage(imagePath, Path(work), &messages_, &progress_);
    }
    QByteArray Expected(const FlashImage& image, bool satellites)
    {
        return ReadAll(WriteTrackFolder(image.Points, satellites, Path("expected")).File);
    }

    ScopedMtkClock clock_{[] { return QDate(2024, 3, 20); }};
    QTemporaryDir dir_;
    clsMsgString messages_;
    clsAlarmLong progress_;
    QStringList messages;
    QList<qint32> progress;
};

Script ThreeDays(bool satellites = true)
{
    Script s = DemoScript(3);
    s.Satellites = satellites;
    return s;
}

} // namespace

TEST_F(WholeFlash, FileKindFollowsTheFirstHeaderOrTheFormatRecordsAfterIt)
{
    struct Case {
        const char* name;
        QByteArray head;
        quint32 format;
    } cases[] = {
        {"short", QByteArray("\x01\x02\x03", 3), 0},
        {"basic", QByteArray("\xFF\xFF\x3F\x00\x02\x00", 6), kMtkFormatBasic},
        {"sat", QByteArray("\xFF\xFF\x3F\x10\x02\x00", 6), kMtkFormatSatellites},
        {"unsigned", QByteArray("\xFF\xFF\x3F\x10\x02\x80", 6), 0x8002103Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WholeFlashImageFormat(c.head), c.format);
    }

    // The last type-2 record of the run right after the header wins; later ones do not count.
    FlashBuilder b(kMtkFormatBasic);
    b.special(5, 0).changeFormat(kMtkFormatSatellites).special(2, 0x0002103D).record(LogPoint{});
    b.changeFormat(kMtkFormatBasic);
    EXPECT_EQ(WholeFlashImageFormat(b.build().Bytes), 0x0002103Du);

    // An image shorter than 6 bytes still converts, into "MtkData".
    QFile tiny(Path("tiny.bin"));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    tiny.write("\x01\x02\x03", 3);
    tiny.close();
    const WholeFlashResult r = Convert(Path("tiny.bin"));
    ASSERT_TRUE(r.Ok);
    EXPECT_TRUE(r.TrackFile.endsWith(QStringLiteral("/MtkData")));
    EXPECT_EQ(r.Records, 0);
    EXPECT_TRUE(r.DamagedSectors.isEmpty());   // too short for a record: nothing to tell
}

TEST_F(WholeFlash, SatelliteCountsFromAFormatRecordChooseMtkDataSat)
{
    // Header without counts, a format record with them right after it.
    Script s = ThreeDays();
    const FlashImage image = WriteFlashImage(s, {kMtkFormatBasic, 0, true, 0, 0, kMtkFormatSatellites});
    const WholeFlashResult r = Convert(image);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_TRUE(r.Satellites);
    EXPECT_TRUE(ReadAll(r.TrackFile) == ReadAll(WriteTrackFolder(s, Path("gen")).File));
}

TEST_F(WholeFlash, BlocksOfTheImageAndProgress)
{
    // 65,536 bytes are one block; 65,537 two, the second holding one byte (a short piece).
    Script s;
    s.at(JapanTime(2024, 3, 4, 8)).drive(200, 30, 30);
    FlashImage image = WriteFlashImage(s);
    ASSERT_EQ(image.Bytes.size(), kMtkSectorSize);
    WholeFlashResult r = Convert(image);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Records, 200);
    EXPECT_EQ(progress, (QList<qint32>{100, 100}));

    image.Bytes.append('\x00');
    r = Convert(image);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Records, 200);
    EXPECT_EQ(progress, (QList<qint32>{100, 100}));   // the first block, then the end
    EXPECT_TRUE(r.DamagedSectors.isEmpty());   // a byte past the sector holds no record

    // A whole flash of four sectors, one used: progress by sector, the rest erased and silent.
    image = WriteFlashImage(s, {0, 4});
    r = Convert(image);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(progress, (QList<qint32>{25, 50, 75, 100, 100}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WholeFlash, DamagedImagesConvertWhatIsSoundAndNameTheRest)
{
    const Script s = ThreeDays();
    struct Case {
        const char* name;
        std::function<void(FlashImage&)> damage;
        QList<qint64> damaged;
    } cases[] = {
        {"garbage sector", [](FlashImage& i) { GarbageSector(i, 2); }, {2 * kMtkSectorSize}},
        {"records without star", [](FlashImage& i) { BreakSectorRecords(i, 1); }, {kMtkSectorSize}},
        {"truncated in a record", [](FlashImage& i) { TruncateImage(i, 3 * kMtkSectorSize + 1000); }, {}},
        {"truncated in a header", [](FlashImage& i) { TruncateImage(i, 3 * kMtkSectorSize + 200); }, {}},
        {"first sector garbage", [](FlashImage& i) { GarbageSector(i, 0, 7); }, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashImage image = WriteFlashImage(s);
        const size_t before = image.Points.size();
        c.damage(image);
        EXPECT_LT(image.Points.size(), before);
        const WholeFlashResult r = Convert(image);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_EQ(r.DamagedSectors, c.damaged);
        QStringList named;
        for (qint64 a : c.damaged)
            named << QStringLiteral("■警告：ロガーデータ破損(アドレス 0x") + QString::asprintf("%08llX", a) + QStringLiteral(")");
        EXPECT_EQ(messages, named);
        // Damage at address 0 does not choose the file's kind; the sound records are all there.
        EXPECT_TRUE(r.Satellites);
        EXPECT_TRUE(ReadAll(r.TrackFile) == Expected(image, true));
    }
}

TEST_F(WholeFlash, AFailedConversionSaysWhyAndLeavesNoTrackFile)
{
    const FlashImage image = WriteFlashImage(ThreeDays());
    ASSERT_TRUE(SaveFlashImage(image, Path("Marugoto.bin")));

    // No image: nothing created.
    WholeFlashResult r = Convert(Path("missing.bin"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains(QStringLiteral("missing.bin")));
    EXPECT_FALSE(QDir(Path("WorkPath")).exists());

    // A work folder that cannot be made (a file stands in the way).
    QFile blocker(Path("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    r = Convert(Path("Marugoto.bin"), QStringLiteral("blocked/WorkPath"));
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_TRUE(r.TrackFile.isEmpty());

    // An old track file of an earlier run does not survive a failure either.
    QDir().mkpath(Path("old"));
    QFile old(Path("old/MtkDataSat"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(25, 'x'));
    old.close();
    r = Convert(Path("missing.bin"), QStringLiteral("old"));
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(QFile::exists(Path("old/MtkDataSat")));
    r = Convert(Path("Marugoto.bin"), QStringLiteral("old"));
    ASSERT_TRUE(r.Ok);
    EXPECT_TRUE(QFile::exists(Path("old/MtkDataSat")));
    EXPECT_FALSE(QFile::exists(Path("old/MtkData")));
}

TEST_F(WholeFlash, AFormatTheDecoderCannotReadIsRefusedByName)
{
    // Per-satellite fields (their size varies with the satellites) and bit 31 are formats real
    // loggers write; guessing their layout gave garbage points. A bit no logger has is damage.
    Script s;
    s.at(JapanTime(2024, 3, 4, 8)).drive(600, 30, 30);
    struct Case {
        const char* name;
        quint32 format;
        int atPoint;   // -1: the image's own format; n: a format record before point n
    } cases[] = {
        {"satellite ids", kMtkFormatSatellites | (1u << 13), -1},
        {"signal strengths", kMtkFormatSatellites | (1u << 16), -1},
        {"bit 31", kMtkFormatBasic | 0x80000000u, -1},
        {"changed to per-satellite fields mid-log", kMtkFormatSatellites | 0x1E000u, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashOptions options;
        options.Format = c.atPoint < 0 ? c.format : kMtkFormatSatellites;
        options.FormatChangeAt = c.atPoint;
        options.NewFormat = c.atPoint < 0 ? 0 : c.format;
        const WholeFlashResult r = Convert(WriteFlashImage(s, options));
        EXPECT_FALSE(r.Ok);
        const QString format = QString::asprintf("0x%08X", c.format);
        EXPECT_TRUE(r.Error.contains(format)) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains(QStringLiteral("未対応のログ形式"))) << r.Error.toStdString();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.back(), QStringLiteral("■警告：未対応のログ形式 ") + format + QStringLiteral("(アドレス 0x00000000)"));
        EXPECT_FALSE(QFile::exists(Path("WorkPath/MtkDataSat")));
        EXPECT_FALSE(QFile::exists(Path("WorkPath/MtkData")));
    }
    EXPECT_TRUE(MtkFormatSupported(kMtkFormatSatellites | (1u << 18) | (1u << 19) | (1u << 6)));
    EXPECT_FALSE(MtkFormatKnown(kMtkFormatBasic | (1u << 30)));
}
