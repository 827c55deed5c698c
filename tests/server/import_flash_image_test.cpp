// A GPS logger's whole-flash image, converted into the work folder as the logger import does
// and registered by the real import server over TCP: the three days of the scripted drive
// become three trips. And the dump tool over an image.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "devices/WholeFlashImage.h"
#include "fixtures/LoggerGenerator.h"
#include "ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvx;

TEST(ImportFlashImage, ThreeDayImageBecomesThreeTrips)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, ?)"),
                           {QStringLiteral("品川100あ1")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));

    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();

    // Three days, each night longer than the server's split gap, in a flash of 64 sectors; the
    // satellite counts come with a format record right after the first header.
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    const loggergen::Script script = loggergen::DemoScript(3);
    loggergen::FlashOptions options;
    options.Format = kMtkFormatBasic;
    options.FormatChangeAt = 0;
    options.NewFormat = kMtkFormatSatellites;
    options.FlashSectors = 64;
    const loggergen::FlashImage image = loggergen::WriteFlashImage(script, options);
    QTemporaryDir disk;
    const QString imagePath = disk.filePath(QStringLiteral("Marugoto.bin"));
    ASSERT_TRUE(loggergen::SaveFlashImage(image, imagePath));

    const QString work = server.workFolder();
    const WholeFlashResult converted = ConvertWholeFlashImage(imagePath, work);
    ASSERT_TRUE(converted.Ok) << converted.Error.toStdString();
    EXPECT_EQ(QFileInfo(converted.TrackFile).fileName(), QStringLiteral("MtkDataSat"));
    EXPECT_EQ(converted.Records, int(script.Points.size()));

    const QList<QStringList> records = SendImportRequest(
        client, {QStringLiteral("read"), work, QStringLiteral("101"), QStringLiteral("100"), QStringLiteral("201"),
                 QStringLiteral("0"), QStringLiteral("1")});
    // The first day's sea excursion (three fixes) and speed spike are fixes no vehicle makes: told.
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "0", "I"})) << server.log().toStdString();
    EXPECT_TRUE(ImportWarnings(records).join(u'|').contains(QStringLiteral("前後の位置と合わない位置または速度の記録が4件")))
        << ImportWarnings(records).join(u'|').toStdString();
    const QStringList ids = records.back().value(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 3) << records.back().join(QLatin1Char('|')).toStdString();
    EXPECT_LT(ids[0].toInt(), ids[1].toInt());
    EXPECT_LT(ids[1].toInt(), ids[2].toInt());

    bool ok = false;
    EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General"), {}, &ok)), 3);
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        DbReader g = db.query(QStringLiteral("SELECT StartTime, EndTime, flgOrvane FROM General WHERE ID=?"),
                              {ids[d].toInt()});
        ASSERT_TRUE(g.next());
        // The day's drive logs from 08:00 and its engine starts a minute later; it ends the same day.
        EXPECT_EQ(g.value(0).toDateTime(), QDateTime(QDate(2024, 3, 4 + d), QTime(8, 1, 2)));
        EXPECT_EQ(g.value(1).toDateTime().date(), QDate(2024, 3, 4 + d));
        EXPECT_EQ(NzInteger(g.value(2)), 100);
    }
}

TEST(ImportFlashImage, DumpToolPrintsEveryPointAndNamesDamage)
{
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    LogPoint p;
    p.UtcSeconds = loggergen::JapanTime(2024, 3, 4, 8);
    p.ValidFlag = 2;
    p.Latitude = 35.6;
    p.Longitude = 139.6;
    p.Speed = 20.5f;
    p.SatInView = 9;
    p.SatInUse = 7;
    p.RecordReason = 1;
    // Sector 0: two fixes with every field; sector 1: garbage; sector 2: a format without the
    // validity word and the satellite counts, with a point south and west.
    loggergen::FlashBuilder b(kMtkFormatSatellites);
    b.record(p);
    LogPoint q = p;
    ++q.UtcSeconds;
    q.ValidFlag = 1;   // no fix
    b.record(q).nextSector();
    b.record(p).nextSector();
    LogPoint r = p;
    r.UtcSeconds += 60;
    r.Latitude = -33.5;
    r.Longitude = -70.25;
    b.changeFormat(0x0000002D).record(r);
    loggergen::FlashImage image = b.build();
    loggergen::GarbageSector(image, 1);
    QTemporaryDir disk;
    const QString path = disk.filePath(QStringLiteral("Marugoto.bin"));
    ASSERT_TRUE(loggergen::SaveFlashImage(image, path));

    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Tokyo"));
    dump.setProcessEnvironment(env);
    dump.start(QStringLiteral(ZZ_BIN_DIR "/loggerdump"), {path});
    ASSERT_TRUE(dump.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("utc,lat,lon,speed_kmh,heading,valid,sats"));
    EXPECT_EQ(lines[1], QStringLiteral("2024-03-03T23:00:00.000,35.600000,139.600000,20.50,0.00,1,7"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2024-03-03T23:00:01.000,35.600000,139.600000,20.50,0.00,0,7")))
        << lines[2].toStdString();
    // No track record for the other hemispheres: no heading; the format has no validity word or counts.
    EXPECT_EQ(lines[3], QStringLiteral("2024-03-03T23:01:00.000,-33.500000,-70.250000,20.50,,,"));
    EXPECT_EQ(QString::fromLocal8Bit(dump.readAllStandardError()).trimmed(),
              QStringLiteral("■警告：ロガーデータ破損(アドレス 0x00010000)"));

    dump.start(QStringLiteral(ZZ_BIN_DIR "/loggerdump"), {disk.filePath(QStringLiteral("missing.bin"))});
    ASSERT_TRUE(dump.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 1);
}

// An image that ends within a sector's header (a copy cut there) holds nothing more to read:
// every point before the cut is printed and nothing is called damaged.
TEST(ImportFlashImage, DumpToolPassesOverAnImageCutInAHeaderSilently)
{
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    loggergen::FlashImage image = loggergen::WriteFlashImage(loggergen::DemoScript(3));
    ASSERT_GT(image.Bytes.size(), 3 * kMtkSectorSize + 1000);
    QTemporaryDir disk;
    const QString path = disk.filePath(QStringLiteral("Marugoto.bin"));
    for (const int cut : {1, 200, kMtkSectorHeaderSize}) {
        SCOPED_TRACE(cut);
        loggergen::FlashImage copy = image;
        loggergen::TruncateImage(copy, 3 * kMtkSectorSize + cut);
        ASSERT_TRUE(loggergen::SaveFlashImage(copy, path));
        QProcess dump;
        dump.start(QStringLiteral(ZZ_BIN_DIR "/loggerdump"), {path});
        ASSERT_TRUE(dump.waitForFinished(30000));
        EXPECT_EQ(dump.exitCode(), 0);
        EXPECT_EQ(QString::fromLocal8Bit(dump.readAllStandardError()).trimmed(), QString());
        const QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), qsizetype(copy.Points.size()) + 1);
    }
}

TEST(ImportFlashImage, DumpToolPrintsTheRecordedHeadingAndMillisecondsAndRefusesUnreadableFormats)
{
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    QTemporaryDir disk;
    const QString path = disk.filePath(QStringLiteral("Marugoto.bin"));
    auto run = [&](QString& err) {
        QProcess dump;
        dump.start(QStringLiteral(ZZ_BIN_DIR "/loggerdump"), {path});
        EXPECT_TRUE(dump.waitForFinished(30000));
        err = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        const QStringList out = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return std::make_pair(dump.exitCode(), out);
    };

    // Two fixes a second apart heading north while the logger records 45.5° and 300.25°: the
    // recorded heading is printed, not the one derived from the move; milliseconds as recorded.
    LogPoint p;
    p.UtcSeconds = loggergen::JapanTime(2024, 3, 4, 8);
    p.ValidFlag = 2;
    p.Latitude = 35.6;
    p.Longitude = 139.6;
    p.Speed = 36;
    p.SatInView = 9;
    p.SatInUse = 7;
    p.LoggedHeading = 45.5f;
    p.Milliseconds = 250;
    LogPoint q = p;
    ++q.UtcSeconds;
    q.Latitude += 0.0001;
    q.LoggedHeading = 300.25f;
    q.Milliseconds = 0;
    const quint32 format = kMtkFormatSatellites | (1u << 6) | (1u << 18);
    loggergen::FlashBuilder b(format);
    b.record(p).record(q);
    ASSERT_TRUE(loggergen::SaveFlashImage(b.build(), path));
    QString err;
    auto [code, lines] = run(err);
    EXPECT_EQ(code, 0) << err.toStdString();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("2024-03-03T23:00:00.250,35.600000,139.600000,36.00,45.50,1,7"));
    EXPECT_EQ(lines[2], QStringLiteral("2024-03-03T23:00:01.000,35.600100,139.600000,36.00,300.25,1,7"));

    // Per-satellite fields: refused with the format named, no points guessed at.
    loggergen::FlashBuilder persat(kMtkFormatSatellites | (1u << 13) | (1u << 14));
    persat.record(p).record(q);
    ASSERT_TRUE(loggergen::SaveFlashImage(persat.build(), path));
    std::tie(code, lines) = run(err);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("0x0002703F"))) << err.toStdString();
}

TEST(ImportFlashImage, DumpToolRoundsAndSignsNumbersAsQtDoes)
{
    // The tool formats numbers itself: ties away from zero, a minus sign for a negative value
    // that rounds to zero but none for -0, and carries through nines, as QString::number has it.
    ScopedMtkClock clock([] { return QDate(2024, 3, 20); });
    QTemporaryDir disk;
    const QString path = disk.filePath(QStringLiteral("Marugoto.bin"));
    struct Case {
        double Latitude, Longitude;
        float Speed;
    };
    const std::vector<Case> cases = {
        {35.6, 139.6, 0.125f},              // speed tie: 0.13
        {-0.0, -1e-9, 20.625f},             // -0 and a negative that rounds to zero; 20.63
        {35.0000005, 139.9999995, 9.995f},  // near-ties of the sixth decimal, a carry to 140
        {0.0000005, 179.9999999, 0.005f},   // a tie below the sixth decimal; a carry; speed 0.01
        {-33.4999995, -70.0000015, 99.994999f},
    };
    loggergen::FlashBuilder b(kMtkFormatSatellites);
    LogPoint p;
    p.UtcSeconds = loggergen::JapanTime(2024, 3, 4, 8);
    p.ValidFlag = 2;
    p.SatInView = 9;
    p.SatInUse = 7;
    for (const Case& c : cases) {
        p.Latitude = c.Latitude;
        p.Longitude = c.Longitude;
        p.Speed = c.Speed;
        b.record(p);
        p.UtcSeconds += 60;
    }
    ASSERT_TRUE(loggergen::SaveFlashImage(b.build(), path));
    QProcess dump;
    dump.start(QStringLiteral(ZZ_BIN_DIR "/loggerdump"), {path});
    ASSERT_TRUE(dump.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(cases.size()) + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        const QStringList fields = lines[int(i) + 1].split(QLatin1Char(','));
        ASSERT_GE(fields.size(), 4);
        EXPECT_EQ(fields[1], QString::number(cases[i].Latitude, 'f', 6)) << i;
        EXPECT_EQ(fields[2], QString::number(cases[i].Longitude, 'f', 6)) << i;
        EXPECT_EQ(fields[3], QString::number(double(cases[i].Speed), 'f', 2)) << i;
    }
}
