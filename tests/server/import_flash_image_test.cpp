// A GPS logger's whole-flash image, converted into the work folder as the logger import does
// and registered by the real import server over TCP: the three days of the scripted drive
// become three trips.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "devices/WholeFlashImage.h"
#include "fixtures/LoggerGenerator.h"
#include "ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QFileInfo>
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
    ASSERT_EQ(ImportCodes(records), (QStringList{"2", "3", "4", "5", "6", "I"})) << server.log().toStdString();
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
