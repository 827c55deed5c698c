// Database server facts, the capacity and used-space figures and the usage bar.
#include "core/DbServerInfo.h"
#include "coregui/UsageGauge.h"
#include "support/TestDb.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Checks the statements that ask a server about itself, the size rules built on the answers, and
// the bar that draws them. Most tests fill a DbServerInfo by hand, so limits, thresholds, capacity
// and used space can be worked out from known numbers. One test loads the facts from a live
// PostgreSQL database and then repeats some queries on a closed connection. The last one paints
// the gauge into an image and reads single pixels. In the size figures a limit of 0 means no
// limit, and -1 means the drive could not be measured.
constexpr double GiB = 1024.0 * 1024.0 * 1024.0;

TEST(ServerInfoSql, StatementsPerEngine)
{
    // major picks between SQL Server statements: the server name is asked one way for 8 and
    // another for 7. An empty text means that the engine has no statement for that fact.
    const struct {
        ServerFact fact;
        int major;
        const char* sqlServer;
        const char* postgres;
    } cases[] = {
        {ServerFact::MajorVersion, 0, "sp_server_info 500", "SELECT setting FROM pg_settings WHERE name='server_version'"},
        {ServerFact::ServerName, 8, "SELECT SERVERPROPERTY('ServerName')", ""},
        {ServerFact::ServerName, 7, "SELECT @@SERVERNAME", ""},
        {ServerFact::VersionBanner, 8, "SELECT @@VERSION", "SELECT VERSION()"},
        {ServerFact::Edition, 9, "SELECT SERVERPROPERTY('Edition'),SERVERPROPERTY('EngineEdition')", ""},
        {ServerFact::Edition, 7, "SELECT @@VERSION", ""},
        {ServerFact::DataFile, 8, "SELECT filename from sysfiles", "SELECT setting FROM pg_settings WHERE name='data_directory'"},
        {ServerFact::DatabaseName, 8, "SELECT DB_NAME()", "SELECT current_database()"},
        {ServerFact::FileSizes, 8, "DBCC showfilestats", "SELECT * FROM pg_database_size(?)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServerFactSql(c.fact, DbEngine::SqlServer, c.major), QString::fromLatin1(c.sqlServer));
        EXPECT_EQ(ServerFactSql(c.fact, DbEngine::PostgreSql, c.major), QString::fromLatin1(c.postgres));
    }
}

TEST(ServerInfoFacts, EditionLimitsAndThresholds)
{
    // The limit depends on more than the main version: for kind 4, 10.50 gives 10 GiB while 10.0
    // gives 4 GiB. The kind arrives as an int, a text or a 64-bit number and has to be read alike.
    const struct {
        const char* edition;
        QVariant kind;
        const char* version;
        double limit;
    } cases[] = {
        {"Express Edition", 4, "10.50.1600.1", 10 * GiB},
        {"Express Edition", QStringLiteral("4"), "10.0.1600", 4 * GiB},   // kind as decimal text
        {"Express Edition (64-bit)", qint64(4), "12.0.2000", 10 * GiB},
        {"Desktop Engine", 1, "8.0.760", 2 * GiB},
        {"Personal Edition", 1, "8.0.760", 0},
        {"Standard Edition", 2, "10.50.1600", 0},
    };
    for (const auto& c : cases) {
        DbServerInfo info;
        info.IsLocalServer = true;
        info.DiskTotal = 500 * GiB;
        ApplyServerEdition(info, QString::fromLatin1(c.edition), c.kind, ParseVersionParts(QString::fromLatin1(c.version)));
        EXPECT_EQ(info.EditionText, QString::fromLatin1(c.edition));
        EXPECT_EQ(info.SizeLimit, c.limit) << c.edition << " " << c.version;
        // With a limit the threshold is a quarter of it, so 10 GiB gives 2.5 GiB. Without one, the
        // 500 GiB disk gives 5 GiB.
        EXPECT_EQ(GetUsageThreshold(info), c.limit > 0 ? c.limit * 0.25 : 5 * GiB);
    }
    // Kind 4 and version 12 would mean 10 GiB, but without an edition text no limit is set.
    DbServerInfo noEdition;
    ApplyServerEdition(noEdition, QVariant(), 4, ParseVersionParts(QStringLiteral("12.0")));
    EXPECT_EQ(noEdition.SizeLimit, 0);
    EXPECT_TRUE(noEdition.EditionText.isEmpty());

    // The edition is cut out of the banner's last line and ends before " on Windows NT".
    DbServerInfo old;
    ApplyServerEditionFromBanner(old, QStringLiteral("Microsoft SQL Server  7.00 - 7.00.623\n\tCopyright\n\tDesktop Edition on Windows NT"));
    EXPECT_EQ(old.EditionText, QStringLiteral("Desktop Edition"));
    EXPECT_EQ(old.SizeLimit, 0);

    // A quarter of the 8 GiB disk is 2 GiB. A quarter of 500 GiB would be 125, where the cases
    // above expect 5, so the smaller figure wins.
    DbServerInfo small;
    small.IsLocalServer = true;
    small.DiskTotal = 8 * GiB;
    EXPECT_EQ(GetUsageThreshold(small), 2 * GiB);
}

TEST(ServerInfoFacts, RemoteServerUsesTheDatabaseFilesOnly)
{
    // The part before the backslash is compared with the computer name. Outer blanks are ignored,
    // but upper and lower case are not.
    EXPECT_TRUE(ServerIsOnComputer(QStringLiteral("OFFICE1\\SQLEXPRESS"), QStringLiteral("OFFICE1")));
    EXPECT_TRUE(ServerIsOnComputer(QStringLiteral(" OFFICE1 "), QStringLiteral("OFFICE1")));
    EXPECT_FALSE(ServerIsOnComputer(QStringLiteral("OFFICE2\\SQLEXPRESS"), QStringLiteral("OFFICE1")));
    EXPECT_FALSE(ServerIsOnComputer(QStringLiteral("office1\\SQLEXPRESS"), QStringLiteral("OFFICE1")));

    DbServerInfo info;
    info.IsLocalServer = false;
    // The folder exists on this machine, yet the drive must not be measured, because the path of a
    // remote server means nothing here.
    info.DataFilePath = TestDb::scratchDir();
    info.SizeLimit = 10 * GiB;
    info.TotalSize = 3 * GiB;
    info.UsedSize = 2 * GiB;
    EXPECT_EQ(GetDiskSpace(info, 0), -1);
    // The 10 GiB limit plays no part for a remote server: the threshold is 0 rather than 2.5 GiB,
    // and the capacity is the 3 GiB of the files.
    EXPECT_EQ(GetUsageThreshold(info), 0);
    EXPECT_EQ(GetDbCapacity(info), 3 * GiB);
    EXPECT_EQ(GetDbUsedSpace(info), 2 * GiB);
}

TEST(ServerInfoFacts, CapacityAndUsedSpaceOnThisComputer)
{
    DbServerInfo info;
    info.IsLocalServer = true;
    info.DataFilePath = TestDb::scratchDir();
    EXPECT_GT(GetDiskSpace(info, 0), 0);
    EXPECT_GE(GetDiskSpace(info, 1), 0);
    // The second argument selects the figure, and a selector other than 0 or 1 gives -1.
    EXPECT_EQ(GetDiskSpace(info, 2), -1);
    info.DataFilePath = QStringLiteral("C:\\Program Files\\Data\\db.mdf");
    EXPECT_EQ(GetDiskSpace(info, 0), -1);

    // An edition limit caps what the drive could still give.
    info.SizeLimit = 10 * GiB;
    info.TotalSize = 1 * GiB;
    info.UsedSize = 0.5 * GiB;
    // The files' 1 GiB plus 20 GiB free would make 21, so the limit of 10 applies. With 2 GiB free
    // the sum is 3 and stays below the limit.
    EXPECT_EQ(DbCapacityWithFree(info, 20 * GiB), 10 * GiB);
    EXPECT_EQ(DbCapacityWithFree(info, 2 * GiB), 3 * GiB);
    EXPECT_EQ(DbCapacityWithFree(info, -1), -1);   // drive not measurable: no figure, not a wrong one
    // With a limit the used space is what the database uses, whatever the drive holds.
    EXPECT_EQ(DbUsedSpaceWithFree(info, 2 * GiB), 0.5 * GiB);
    // No limit: the whole drive, less the free room inside the database files.
    info.SizeLimit = 0;
    info.DiskTotal = 100 * GiB;
    EXPECT_EQ(DbCapacityWithFree(info, 40 * GiB), 100 * GiB);
    // 100 GiB of disk less 40 free leaves 60, less the 0.5 GiB still unused inside the files (1 -
    // 0.5) gives 59.5.
    EXPECT_EQ(DbUsedSpaceWithFree(info, 40 * GiB), 59.5 * GiB);
    info.DiskTotal = -1;
    EXPECT_EQ(DbUsedSpaceWithFree(info, 40 * GiB), -1);
}

TEST(ServerInfoDb, PostgreSqlFacts)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    // Set before the load, and it stays set for the rest of the test process.
    qputenv("ZZ_SETTINGS_DIR", (TestDb::scratchDir() + QStringLiteral("/settings")).toUtf8());
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql));
    DbServerInfo info;
    // A leftover value shows that loading resets the limit to 0 and does not merely leave it
    // alone.
    info.SizeLimit = 123;   // replaced
    LoadDbServerInfo(db, info);
    EXPECT_GE(info.MajorVersion, 10);
    // PostgreSQL has no statement for the server name or the edition, so both stay empty, and the
    // server still counts as local.
    EXPECT_TRUE(info.ServerName.isEmpty());
    EXPECT_TRUE(info.EditionText.isEmpty());
    EXPECT_TRUE(info.IsLocalServer);
    EXPECT_FALSE(info.ComputerName.isEmpty());
    EXPECT_EQ(info.SizeLimit, 0);
    EXPECT_TRUE(info.VersionText.startsWith(QStringLiteral("PostgreSQL"))) << info.VersionText.toStdString();
    EXPECT_EQ(info.DatabaseName, tdb.name());
    EXPECT_FALSE(info.IpAddress.isEmpty());
    EXPECT_FALSE(info.Backup.Enable);
    EXPECT_EQ(info.Backup.BackupComp, 1);

    GetDbFileStats(db, info);
    EXPECT_GT(info.TotalSize, 1e6);
    // pg_database_size returns a single figure, which serves as both total and used size.
    EXPECT_EQ(info.UsedSize, info.TotalSize);

    // On a closed connection the functions fall back to fixed answers: size 0, the general name
    // and version 0.
    db.close();
    DbServerInfo failed;
    GetDbFileStats(db, failed);
    EXPECT_EQ(failed.TotalSize, 0);
    EXPECT_EQ(GetServerVersionText(db), QStringLiteral("SQL Server"));
    EXPECT_EQ(GetServerMajorVersion(db), 0);
}

TEST(ServerInfoGauge, BarAndReserveMark)
{
    // 90 % of a 10 GiB limit with a quarter kept in reserve.
    QImage img(1000, 60, QImage::Format_RGB32);
    img.fill(Qt::gray);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&img);
        // The image starts out in a darker gray, so light gray pixels later prove that the gauge
        // cleared its box with this background.
        p.setBackground(QColor(Qt::lightGray));
        DrawUsageGauge(p, QRectF(0, 0, 1000, 60), 10 * GiB, 9 * GiB, 2.5 * GiB);
    }
    const int top = 10, middle = 30;
    EXPECT_EQ(img.pixelColor(100, top + 1), QColor(0, 0, 255));        // the bar's edge is blue
    EXPECT_EQ(img.pixelColor(880, top + 1), QColor(0, 0, 255));
    // 9 of 10 GiB is 900 per mille, which is x = 900 on a width of 1000, so 880 is inside the bar
    // and 920 outside.
    EXPECT_EQ(img.pixelColor(920, top + 1), QColor(Qt::white));        // past 900 per mille
    EXPECT_EQ(img.pixelColor(100, middle), QColor(Qt::white));         // shaded to white inside
    // The mark stands where the reserve begins: (10 - 2.5) / 10 of the width is x = 750.
    EXPECT_EQ(img.pixelColor(750, middle), QColor(Qt::red));           // the reserve mark
    EXPECT_EQ(img.pixelColor(500, top), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(500, 3), QColor(Qt::lightGray));          // cleared above the bar

    // No capacity: the box is only cleared. A low box still shades (step at least 1).
    for (const QRectF& box : {QRectF(0, 0, 100, 60), QRectF(0, 0, 100, 12)}) {
        QImage small(100, 60, QImage::Format_RGB32);
        small.fill(Qt::gray);
        QPainter p(&small);
        p.setBackground(QColor(Qt::lightGray));
        // The box height selects the case: 60 is drawn with capacity 0, 12 with capacity 100 and
        // half of it used.
        DrawUsageGauge(p, box, box.height() > 20 ? 0 : 100, 50, 0);
        // Here the painter is still in scope, so it is ended by hand before the image is read.
        p.end();
        if (box.height() > 20)
            EXPECT_EQ(small.pixelColor(50, 30), QColor(Qt::lightGray));
        else
            EXPECT_EQ(small.pixelColor(10, 3), QColor(0, 0, 255));
    }
}

} // namespace
