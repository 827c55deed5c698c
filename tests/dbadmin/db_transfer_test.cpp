// The database jobs on the real PostgreSQL: export (loose and packed) and import into a fresh
// database, table for table; imports that fail leave the target as it was; a full disk, a
// failed pack; the backup file restored elsewhere and a dump cut off midway; the purge of the
// trips before a month with every per-trip table; the command texts.
#include "dbadmin/DbBackupFile.h"
#include "dbadmin/DbExport.h"
#include "dbadmin/DbImport.h"
#include "dbadmin/DbPurge.h"

#include "core/ArchiveWrappers.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "platform/Archive.h"
#include "support/TestDb.h"
#include "dbadmin/db_seed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own source database, an open connection to it, the endpoint the jobs use, and
// a work folder that is removed with the fixture.
class DbTransferTest : public ::testing::Test {
protected:
    // The steps build on each other: the endpoint is read from the open connection, then tried,
    // and the table list comes from the live schema. A failed ASSERT in SetUp keeps the test body
    // from running.
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(source);
        ASSERT_TRUE(src.open(source.connectionString(), DbEngine::PostgreSql)) << src.lastError().toStdString();
        QString error;
        ASSERT_TRUE(ReadPgEndpoint(src, QString(), endpoint, &error)) << error.toStdString();
        ASSERT_TRUE(TestPgEndpoint(endpoint, &error)) << error.toStdString();
        tables = ExportTableList(SchemaTables(src));
        temp = QDir(work.path()).filePath(QStringLiteral("BackupTmp"));
    }
    // The program paths hold for the whole process. Clearing them here, which GoogleTest does even
    // after a failed test, keeps one test's script from running in the next.
    void TearDown() override
    {
        SetSevenZipProgram(QString());
        SetPgDumpProgram(QString());
    }
    QString folder(const QString& name)
    {
        const QString path = QDir(work.path()).filePath(name);
        QDir().mkpath(path);
        return path;
    }
    PgEndpoint endpointOf(DbConnection& db)
    {
        PgEndpoint e;
        ReadPgEndpoint(db, QString(), e);
        return e;
    }
    // The time is fixed so that tests can compare BackupInfo.txt byte for byte; pack chooses
    // between one archive and loose files.
    JobResult exportTo(const QString& dir, bool pack)
    {
        return ExportDatabase(endpoint, tables, dir, pack, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58)),
                              QStringLiteral("エクスポート"));
    }

    // Members are destroyed in reverse order, so src closes its connection before source, the
    // database it uses, goes. Keep source declared first.
    TestDb source;
    DbConnection src;
    PgEndpoint endpoint;
    QStringList tables;
    QTemporaryDir work;
    QString temp;
};

TEST_F(DbTransferTest, TableListPutsTheClassicTablesFirst)
{
    ASSERT_GE(tables.size(), 40);
    // ClassicExportTables gives 19 names with both flags off; with both on, its 21 names must open
    // the full list in the same order.
    EXPECT_EQ(tables.mid(0, 21), ClassicExportTables(true, true));
    EXPECT_EQ(tables.first(), QStringLiteral("Belongs"));
    EXPECT_EQ(tables.at(18), QStringLiteral("OpData"));
    EXPECT_TRUE(tables.contains(QStringLiteral("TenkoAns")));
    EXPECT_TRUE(tables.contains(QStringLiteral("TruckCalendar")));
    EXPECT_EQ(ClassicExportTables(false, false).size(), 19);
    // Names are matched without regard to case and come back in the listed spelling: general moves
    // ahead of opdata, and zz_extra, which no list knows, goes last as written.
    EXPECT_EQ(ExportTableList({"opdata", "general", "zz_extra", "tenkolog"}),
              (QStringList{"General", "OpData", "TenkoLog", "zz_extra"}));
}

TEST_F(DbTransferTest, ExportAndImportLooseAndPackedEqualTheSource)
{
    Seed(src);
    // Taken once for both passes, as an export only reads the source; each import must then
    // reproduce this map.
    const Snapshot before = Take(src);
    // A folder named with a blank, a quote and Japanese.
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "packed" : "loose");
        const QString dir = folder(pack ? QStringLiteral("書出 o'k 2") : QStringLiteral("書出 o'k"));
        const JobResult r = exportTo(dir, pack);
        ASSERT_TRUE(r.Ok) << r.Message.toStdString() << " " << r.Reason.toStdString();
        EXPECT_EQ(r.Message, QStringLiteral("エクスポートが終了しました。"));
        const QStringList files = QDir(dir).entryList(QDir::Files);
        if (pack) {
            EXPECT_EQ(files, QStringList{QStringLiteral("DBBackup")});
            QStringList members;
            ASSERT_EQ(ListSevenZip(QDir(dir).filePath("DBBackup"), ArchivePassword(), &members), 0);
            // One data file per table plus BackupInfo.txt, Sequences.txt and Columns.txt, the same
            // count as in the loose form.
            EXPECT_EQ(members.size(), tables.size() + 3);
            EXPECT_EQ(members.value(0), QStringLiteral("BackupInfo.txt"));
            EXPECT_TRUE(members.contains(QStringLiteral("Sequences.txt")));
            EXPECT_TRUE(members.contains(QStringLiteral("Columns.txt")));
            QStringList none;
            // With a wrong password not even the member names may come out, so the list stays
            // empty.
            EXPECT_NE(ListSevenZip(QDir(dir).filePath("DBBackup"), QStringLiteral("wrong"), &none), 0);
            EXPECT_TRUE(none.isEmpty());
        } else {
            EXPECT_EQ(files.size(), tables.size() + 3);
            QFile info(QDir(dir).filePath("BackupInfo.txt"));
            ASSERT_TRUE(info.open(QIODevice::ReadOnly));
            EXPECT_EQ(info.readAll(), QByteArray("2024/01/31 23:59:58\r\n"));
        }
        const ExportFolderInfo seen = CheckExportData(dir, temp);
        EXPECT_EQ(seen.Form, pack ? ExportForm::Packed : ExportForm::Loose);
        EXPECT_EQ(seen.ExportDate, QStringLiteral("2024/01/31 23:59:58"));

        // A new database for each pass, so the packed import can't succeed on rows that the loose
        // one left behind.
        TestDb fresh;
        ZZ_REQUIRE_TEST_DB(fresh);
        DbConnection target;
        ASSERT_TRUE(target.open(fresh.connectionString(), DbEngine::PostgreSql));
        int stops = 0;
        // A successful import must call back exactly once; other tests pass an empty function,
        // which is allowed.
        const JobResult in = ImportDatabase(endpointOf(target), ExportTableList(SchemaTables(target)), dir, temp,
                                            [&stops] { ++stops; });
        ASSERT_TRUE(in.Ok) << in.Message.toStdString();
        EXPECT_TRUE(in.Message.startsWith(QStringLiteral("インポートが終了しました。")));
        EXPECT_EQ(stops, 1);
        // Seed gives General its IDs itself, so the source's counter never moved and the target's
        // has to follow the rows instead: the highest is 103, so the next draw gives 104.
        EXPECT_EQ(Take(target), before);
        // New trips draw past the highest imported ID.
        EXPECT_EQ(target.scalar(QStringLiteral("SELECT nextval('general_id_seq')")).toInt(), 104);
        EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    }
}

// A database without a column this system added later (OpData.Holes, which a clerk's login
// could not add) exports by named columns and loads into a new database, whose later column
// takes its default.
TEST_F(DbTransferTest, AnExportWithoutALaterColumnLoadsIntoANewDatabase)
{
    Seed(src);
    ASSERT_TRUE(src.execute(QStringLiteral("ALTER TABLE OpData DROP COLUMN Holes")));
    const Snapshot before = Take(src);
    const QString dir = folder(QStringLiteral("older"));
    const JobResult r = exportTo(dir, false);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    QFile columns(QDir(dir).filePath(QStringLiteral("Columns.txt")));
    ASSERT_TRUE(columns.open(QIODevice::ReadOnly));
    const QByteArray listed = columns.readAll();
    // Each line names a table and then its columns in lower case; the leading line break ties the
    // match to the start of a line.
    EXPECT_TRUE(listed.contains("\r\nOpData,generalid,page,")) << listed.left(400).toStdString();
    EXPECT_FALSE(listed.contains("holes"));

    TestDb fresh;
    ZZ_REQUIRE_TEST_DB(fresh);
    DbConnection target;
    ASSERT_TRUE(target.open(fresh.connectionString(), DbEngine::PostgreSql));
    const JobResult in = ImportDatabase(endpointOf(target), ExportTableList(SchemaTables(target)), dir, temp, {});
    ASSERT_TRUE(in.Ok) << in.Message.toStdString();
    EXPECT_EQ(target.scalar(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE Holes IS NULL")).toInt(),
              target.scalar(QStringLiteral("SELECT COUNT(*) FROM OpData")).toInt());
    // Rules out that the comparison above held only because both counts were 0.
    EXPECT_GT(target.scalar(QStringLiteral("SELECT COUNT(*) FROM OpData")).toInt(), 0);
    // Take digests whole rows, so an extra column, even a null one, would change OpData's digest;
    // without it the two databases can be compared.
    ASSERT_TRUE(target.execute(QStringLiteral("ALTER TABLE OpData DROP COLUMN Holes")));
    EXPECT_EQ(Take(target), before);
}

TEST_F(DbTransferTest, FailedImportsLeaveTheTargetAsItWas)
{
    Seed(src);
    const QString loose = folder(QStringLiteral("loose"));
    ASSERT_TRUE(exportTo(loose, false).Ok);
    const QString packed = folder(QStringLiteral("packed"));
    ASSERT_TRUE(exportTo(packed, true).Ok);

    TestDb fresh;
    ZZ_REQUIRE_TEST_DB(fresh);
    DbConnection target;
    ASSERT_TRUE(target.open(fresh.connectionString(), DbEngine::PostgreSql));
    // A row the target already holds: an import that emptied the tables and then failed would lose
    // it, and the snapshot would differ.
    Exec(target, QStringLiteral("INSERT INTO General (ID,TruckID,StartTime) VALUES (7,3,'2022-01-01 00:00:00')"));
    const QStringList targetTables = ExportTableList(SchemaTables(target));
    const Snapshot before = Take(target);

    // prepare runs inside the loop, just before its import, because the last case changes the
    // target database and not a folder.
    struct Case {
        const char* what;
        std::function<QString()> prepare;   // the folder to import
    };
    // The trigger case has to stay last: its trigger is not removed, so an import after it would
    // fail for that reason and hide its own.
    const Case cases[] = {
        {"missing table file",
         [&] {
             const QString dir = folder(QStringLiteral("missing"));
             for (const QString& f : QDir(loose).entryList(QDir::Files))
                 QFile::copy(QDir(loose).filePath(f), QDir(dir).filePath(f));
             // The other files, BackupInfo.txt among them, are still there, so the folder looks
             // like an export until the table files are looked at.
             QFile::remove(QDir(dir).filePath(QStringLiteral("TruckCalendar.data")));
             return dir;
         }},
        {"truncated table file",
         [&] {
             const QString dir = folder(QStringLiteral("truncated"));
             for (const QString& f : QDir(loose).entryList(QDir::Files))
                 QFile::copy(QDir(loose).filePath(f), QDir(dir).filePath(f));
             // Four pages of 3456 bytes make OpData.data far longer than 100 bytes, so the file
             // exists but breaks off within its data.
             QFile::resize(QDir(dir).filePath(QStringLiteral("OpData.data")), 100);
             return dir;
         }},
        {"damaged archive member",
         [&] {
             const QString dir = folder(QStringLiteral("damaged"));
             const QString archive = QDir(dir).filePath(QStringLiteral("DBBackup"));
             QFile::copy(QDir(packed).filePath(QStringLiteral("DBBackup")), archive);
             QFile f(archive);
             f.open(QIODevice::ReadWrite);
             // A 7z archive has its start header at the front and its directory at the end. The
             // middle falls into packed member data, so the damage shows when that data is
             // unpacked.
             const qint64 middle = f.size() / 2;
             f.seek(middle);
             QByteArray bytes = f.read(64);
             for (char& c : bytes)
                 c = char(~c);
             f.seek(middle);
             f.write(bytes);
             return dir;
         }},
        {"trigger raising on a late table",
         [&] {
             Exec(target, QStringLiteral(
                 "CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
             // The seed has one TruckCalendar row, enough to fire the trigger. PostgreSQL fires
             // row triggers for COPY as well as INSERT, so this fails whichever of them loads the
             // table.
             Exec(target, QStringLiteral("CREATE TRIGGER zz_refuse BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION zz_refuse()")
                              .arg(QStringLiteral("TruckCalendar")));
             return loose;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = c.prepare();
        int stops = 0;
        const JobResult r = ImportDatabase(endpointOf(target), targetTables, dir, temp, [&stops] { ++stops; });
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Message.startsWith(QStringLiteral("インポート中に、エラーが発生しました。\n"))) << r.Message.toStdString();
        // Tables loaded before the failing one must be back too, with trip 7 in place and none of
        // the trips 100 to 103.
        EXPECT_EQ(Take(target), before);
        EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    }
    // No description file and no archive: nothing to import.
    const JobResult none = ImportDatabase(endpointOf(target), targetTables, folder(QStringLiteral("empty")), temp, {});
    EXPECT_EQ(none.Message, QStringLiteral("エクスポートされたデータがありません。"));
}

TEST_F(DbTransferTest, ExportToAFullDiskStopsWithoutDescriptionFile)
{
    const QString dir = folder(QStringLiteral("full"));
    // The description file of an earlier export. If it survived the failure, its date would vouch
    // for a mix of old and new files.
    QFile old(QDir(dir).filePath(QStringLiteral("BackupInfo.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("2020/01/01 00:00:00\r\n");
    old.close();
    // /dev/full can be opened but refuses every write with "no space left", so the export fails in
    // this table's file and not before.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), QDir(dir).filePath(QStringLiteral("Drivers.data"))));
    const JobResult r = exportTo(dir, false);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Message.startsWith(QStringLiteral("エクスポート中に、エラーが発生しました。\n"))) << r.Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("BackupInfo.txt"))));
    // The export stops at the first table that fails: OpData, later in the list, gets no file.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("OpData.data"))));
}

TEST_F(DbTransferTest, FailedPackKeepsTheLooseFiles)
{
    // No such program exists, so the table files are written but the archive step can't even
    // start.
    SetSevenZipProgram(QDir(work.path()).filePath(QStringLiteral("no-such-7zz")));
    const QString dir = folder(QStringLiteral("pack"));
    const JobResult r = exportTo(dir, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, QStringLiteral("圧縮中に、エラーが発生しました。(ファイル数)\r再度、実行してください。"));
    const QStringList files = QDir(dir).entryList(QDir::Files);
    // The loose files may go only once the archive stands; after a failed pack they remain a
    // complete export.
    EXPECT_EQ(files.size(), tables.size() + 3);
    EXPECT_TRUE(files.contains(QStringLiteral("BackupInfo.txt")));
    EXPECT_TRUE(files.contains(QStringLiteral("Columns.txt")));
    EXPECT_FALSE(files.contains(QStringLiteral("DBBackup")));
}

TEST_F(DbTransferTest, BackupFileRestoresToTheSourceAndACutDumpFails)
{
    Seed(src);
    const QString dir = folder(QStringLiteral("bk"));
    QString file;
    const QDateTime now(QDate(2024, 1, 31), QTime(23, 59, 58));
    const JobResult r = BackupDatabaseFile(endpoint, dir, now, &file);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(QFileInfo(file).fileName(), source.name() + QStringLiteral("_20240131235958.bkf"));

    const QString scratch = source.name() + QStringLiteral("_restored");
    ASSERT_TRUE(TestDb::admin(QStringLiteral("CREATE DATABASE %1").arg(scratch)));
    QProcess restore;
    // --no-owner leaves the restored objects to the connecting user. pg_restore carries on after
    // an error and reports it in its exit code, so only 0 means that everything went in.
    restore.start(QStringLiteral("pg_restore"), {"-h", endpoint.Host, "-p", QString::number(endpoint.Port), "-U",
                                                 endpoint.User, "-d", scratch, "--no-owner", file});
    ASSERT_TRUE(restore.waitForFinished(120000));
    EXPECT_EQ(restore.exitCode(), 0) << restore.readAllStandardError().toStdString();
    {
        DbConnection restored;
        QString cs = source.connectionString();
        // The connection string contains the database name, so replacing it points the same login
        // at the restored copy.
        cs.replace(source.name(), scratch);
        ASSERT_TRUE(restored.open(cs, DbEngine::PostgreSql));
        EXPECT_EQ(Take(restored), Take(src));
    }
    TestDb::admin(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(scratch));

    // A dump cut off midway (file size limit) takes the failure path and leaves no file.
    const QString wrapper = QDir(work.path()).filePath(QStringLiteral("cut_dump.sh"));
    QFile w(wrapper);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    // prlimit caps written files at 2048 bytes, less than this database's dump takes. exec puts
    // pg_dump in the shell's place, so the job sees how pg_dump itself ended.
    w.write("#!/bin/sh\nexec prlimit --fsize=2048 pg_dump \"$@\"\n");
    w.close();
    w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetPgDumpProgram(wrapper);
    // One second later gives another name, ending in _20240131235959.bkf, so the whole backup made
    // above isn't mistaken for a remnant of this one.
    const JobResult cut = BackupDatabaseFile(endpoint, dir, now.addSecs(1), &file);
    EXPECT_FALSE(cut.Ok);
    EXPECT_TRUE(cut.Message.startsWith(QStringLiteral("データベースのバックアップに失敗しました。\n"))) << cut.Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(DbTransferTest, BackupTakesItsNameOnlyOnceTheDumpIsWhole)
{
    Seed(src);
    const QString dir = folder(QStringLiteral("bk name"));
    // Kept outside dir, or the listing would count itself.
    const QString record = QDir(work.path()).filePath(QStringLiteral("listing.txt"));
    // What the folder holds while the dump runs, the moment it ends: a program killed then
    // leaves only the partial name behind.
    const QString wrapper = QDir(work.path()).filePath(QStringLiteral("listing_dump.sh"));
    QFile w(wrapper);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    // A failed pg_dump passes its exit code on; otherwise the folder is listed while the job still
    // waits for the script, before it can rename anything. The quotes carry the blank in "bk
    // name".
    w.write(QStringLiteral("#!/bin/sh\npg_dump \"$@\" || exit $?\nls -1 '%1' > '%2'\n").arg(dir, record).toUtf8());
    w.close();
    w.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetPgDumpProgram(wrapper);
    QString file;
    const JobResult r = BackupDatabaseFile(endpoint, dir, QDateTime(QDate(2024, 2, 1), QTime(8, 0)), &file);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    QFile listing(record);
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    const QStringList during = QString::fromUtf8(listing.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(during.contains(QFileInfo(file).fileName())) << during.join(u' ').toStdString();
    // One file, under a name other than the final one. Afterwards the folder holds the final name
    // alone, so no partial file stays beside it.
    EXPECT_EQ(during.size(), 1);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

TEST_F(DbTransferTest, EndpointComesFromTheConnectionSettings)
{
    const int port = qEnvironmentVariableIntValue("ZZ_PGPORT");
    // Host and port are settled separately: Server=db.example replaces the host while the port
    // still comes from the data source. A semicolon within braces belongs to the value, and Port=x
    // is no number, so 5432 applies.
    const struct {
        const char* connection;
        const char* host;
        int port;
    } cases[] = {
        // The data source's own values in odbc.ini.
        {"DSN=zizodazuda;UID=zz;PWD=;Database=x;", "127.0.0.1", port},
        {"zizodazuda;UID=zz;PWD=;", "127.0.0.1", port},   // as Qt's driver keeps it
        // The connection string's values come first, braced ones whole.
        {"DSN=zizodazuda;Servername={/run/a;b};Port=6000;", "/run/a;b", 6000},
        {"DSN=zizodazuda;Server=db.example;", "db.example", port},
        // No data source: the driver's defaults.
        {"DSN=no_such_source;", "", 5432},
        {"Driver={PostgreSQL Unicode};Server=h;Port=x;", "h", 5432},
    };
    for (const auto& c : cases) {
        PgEndpoint e;
        EndpointFromConnectionString(QString::fromUtf8(c.connection), e);
        EXPECT_EQ(e.Host, QString::fromUtf8(c.host)) << c.connection;
        EXPECT_EQ(e.Port, c.port) << c.connection;
    }
}

TEST_F(DbTransferTest, JobsOverAUnixSocketReachTheProgramsOwnServer)
{
    // The test cluster's socket folder lies beside its ODBC files.
    const QString socket = QFileInfo(qEnvironmentVariable("ODBCINI")).dir().filePath(QStringLiteral("sock"));
    const QString port = qEnvironmentVariable("ZZ_PGPORT");
    ASSERT_TRUE(QFileInfo::exists(socket + QStringLiteral("/.s.PGSQL.") + port)) << socket.toStdString();
    DbConnection local;
    // The added Servername gives a folder path instead of a host name, which makes the connection
    // go over the socket in that folder.
    ASSERT_TRUE(local.open(source.connectionString() + QStringLiteral("Servername=") + socket + u';', DbEngine::PostgreSql))
        << local.lastError().toStdString();
    // Over the socket the server cannot say where it is.
    EXPECT_TRUE(local.scalar(QStringLiteral("SELECT inet_server_addr()")).isNull());
    Seed(local);

    PgEndpoint e;
    QString error;
    ASSERT_TRUE(ReadPgEndpoint(local, QString(), e, &error)) << error.toStdString();
    EXPECT_EQ(e.Host, socket);
    EXPECT_EQ(e.Port, port.toInt());
    EXPECT_EQ(e.Database, source.name());
    ASSERT_TRUE(TestPgEndpoint(e, &error)) << error.toStdString();
    const QString dir = folder(QStringLiteral("socket"));
    const JobResult out = ExportDatabase(e, tables, dir, false, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58)),
                                         QStringLiteral("エクスポート"));
    ASSERT_TRUE(out.Ok) << out.Message.toStdString();
    QFile general(QDir(dir).filePath(QStringLiteral("General.data")));
    EXPECT_GT(general.size(), 100);
    QString file;
    const JobResult backup = BackupDatabaseFile(e, folder(QStringLiteral("socket bk")), QDateTime(QDate(2024, 2, 1), QTime(8, 0)), &file);
    EXPECT_TRUE(backup.Ok) << backup.Message.toStdString();

    // A second connection that reaches a server started at another moment is another server.
    e.ServerStarted = QStringLiteral("2000-01-01 00:00:00+00");
    // Host, port and database still match; the start time alone tells the servers apart, and the
    // check must refuse on it.
    EXPECT_FALSE(TestPgEndpoint(e, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("別のデータベースサーバー"))) << error.toStdString();
}

int Count(DbConnection& db, const QString& sql)
{
    return db.scalar(sql).toInt();
}

TEST_F(DbTransferTest, PurgeDeletesTripsBeforeTheMonthEverywhere)
{
    Seed(src);
    int trips = -1;
    // 17 May is cut back to 1 May 00:00. Trip 101 goes because its start counts, not its end; trip
    // 102 starts exactly at the cut-off and stays.
    const JobResult r = PurgeTrips(src, PurgeCutoff(QDate(2023, 5, 17)), &trips);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(trips, 2);
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM General"), 2);
    EXPECT_EQ(Count(src, "SELECT MIN(ID) FROM General"), 102);
    for (const QString& t : kTripTables + QStringList{QStringLiteral("OpData"), QStringLiteral("TenkoLog")}) {
        EXPECT_EQ(Count(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID IN (100,101)").arg(t)), 0) << t.toStdString();
        EXPECT_EQ(Count(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID IN (102,103)").arg(t)), 2) << t.toStdString();
    }
    // Seed writes two answers per roll call, so the two kept trips leave 4, none of them without
    // its roll call.
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM TenkoAns"), 4);
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM TenkoAns WHERE TenkoLogID NOT IN (SELECT TenkoLogID FROM TenkoLog)"), 0);
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM AlldataWarn"), 3);   // two kept trips and the other vehicle's
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM AlldataWarn WHERE TruckID=9"), 1);
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM TruckExpDetails"), 2);
    // Delivery entries aren't deleted: those of the two purged trips stay with GeneralID set to 0,
    // detached from their trips.
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM EntrysNew WHERE GeneralID=0"), 2);
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM EntrysNew WHERE GeneralID IN (102,103)"), 2);

    // Nothing before the cut-off: nothing deleted.
    const Snapshot now = Take(src);
    // The earliest trip starts on 10 April, so a cut-off of 1 April finds none.
    EXPECT_TRUE(PurgeTrips(src, PurgeCutoff(QDate(2023, 4, 1)), &trips).Ok);
    EXPECT_EQ(trips, 0);
    EXPECT_EQ(Take(src), now);
}

// The tables of the schema that hold a trip key.
QStringList TripKeyTables(DbConnection& db)
{
    QStringList out;
    // PostgreSQL folds unquoted names to lower case, so the column is searched as generalid and
    // the tables come back in lower case; the caller lowers the cascade's names to match.
    DbReader r = db.query(QStringLiteral("SELECT table_name FROM information_schema.columns WHERE table_schema=current_schema() "
                                         "AND column_name='generalid' ORDER BY 1"));
    while (r.ok() && r.next())
        out << r.value(0).toString();
    return out;
}

TEST_F(DbTransferTest, PurgeCoversEveryTableHoldingATripKey)
{
    Seed(src);
    const QStringList keyed = TripKeyTables(src);
    ASSERT_GE(keyed.size(), 20);
    QStringList cascade;
    for (const QString& t : PurgeCascade(src))
        cascade << t.toLower();
    // The list comes from the live schema, so a table that gains a GeneralID column fails here
    // until PurgeCascade covers it. Tables without a row for trip 100 get one for 100 and one for
    // 102, so both deleting and keeping are tested in each.
    for (const QString& t : keyed) {
        EXPECT_TRUE(cascade.contains(t)) << t.toStdString() << " is not purged";
        // A row of a purged and of a kept trip wherever the seed put none.
        if (Count(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID=100").arg(t)) == 0)
            Exec(src, QStringLiteral("INSERT INTO %1 (GeneralID) VALUES (100),(102)").arg(t));
    }
    // The office's acceptance mark and a cost line of the purged trip.
    Exec(src, QStringLiteral("UPDATE QEVU_GeneralCheck SET Check1=1"));
    Exec(src, QStringLiteral("UPDATE TruckCost SET Kingaku=900, VehicleID=1"));

    int trips = -1;
    const JobResult r = PurgeTrips(src, PurgeCutoff(QDate(2023, 5, 17)), &trips);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    EXPECT_EQ(trips, 2);
    for (const QString& t : keyed) {
        EXPECT_EQ(Count(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID IN (100,101)").arg(t)), 0) << t.toStdString();
        EXPECT_GT(Count(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID=102").arg(t)), 0) << t.toStdString();
    }
    // This table keeps the trip key in ID, so the search for generalid columns doesn't find it.
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM TruckExpDetails WHERE ID IN (100,101)"), 0);
}

TEST_F(DbTransferTest, ImportContinuesTheSourcesSequencesSoNoIdIsIssuedTwice)
{
    Seed(src);
    // The source has issued IDs up to 103 and then emptied its trips ("削除").
    Exec(src, QStringLiteral("SELECT setval('general_id_seq', 103)"));
    // A null QDateTime sets no cut-off, so all trips go. The highest ID issued now survives only
    // in the counter: going by rows, the target would begin at 1 and issue old IDs again.
    ASSERT_TRUE(PurgeTrips(src, QDateTime()).Ok);
    ASSERT_EQ(Count(src, "SELECT COUNT(*) FROM General"), 0);

    // The draw from the source's roll-call counter at the end of the first pass moves it on, and
    // the second export carries the new value. Hence both sides are drawn and compared, not held
    // against a fixed number.
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "packed" : "loose");
        const QString dir = folder(pack ? QStringLiteral("seq packed") : QStringLiteral("seq loose"));
        ASSERT_TRUE(exportTo(dir, pack).Ok);
        TestDb fresh;
        ZZ_REQUIRE_TEST_DB(fresh);
        DbConnection target;
        ASSERT_TRUE(target.open(fresh.connectionString(), DbEngine::PostgreSql));
        const JobResult in = ImportDatabase(endpointOf(target), ExportTableList(SchemaTables(target)), dir, temp, {});
        ASSERT_TRUE(in.Ok) << in.Message.toStdString();
        EXPECT_EQ(target.scalar(QStringLiteral("SELECT nextval('general_id_seq')")).toInt(), 104);
        // The source's counter never goes back below the rows loaded.
        EXPECT_EQ(target.scalar(QStringLiteral("SELECT nextval('tenkolog_tenkologid_seq')")).toInt(),
                  src.scalar(QStringLiteral("SELECT nextval('tenkolog_tenkologid_seq')")).toInt());
    }

    // An export made before the counters file imports as it always did: past the highest row.
    const QString old = folder(QStringLiteral("seq old"));
    ASSERT_TRUE(exportTo(old, false).Ok);
    ASSERT_TRUE(QFile::remove(QDir(old).filePath(QStringLiteral("Sequences.txt"))));
    TestDb fresh;
    ZZ_REQUIRE_TEST_DB(fresh);
    DbConnection target;
    ASSERT_TRUE(target.open(fresh.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(ImportDatabase(endpointOf(target), ExportTableList(SchemaTables(target)), old, temp, {}).Ok);
    // With no counters file and no trips there is no number to continue from, so General begins at
    // 1.
    EXPECT_EQ(target.scalar(QStringLiteral("SELECT nextval('general_id_seq')")).toInt(), 1);

    // A damaged counters file refuses the import before anything is emptied.
    QFile bad(QDir(old).filePath(QStringLiteral("Sequences.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("General,ID,x\r\n");
    bad.close();
    // The target holds the masters from the import above, so emptying its tables would change the
    // snapshot.
    const Snapshot before = Take(target);
    const JobResult refused = ImportDatabase(endpointOf(target), ExportTableList(SchemaTables(target)), old, temp, {});
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.Message.contains(QStringLiteral("Sequences.txt が壊れています。"))) << refused.Message.toStdString();
    EXPECT_EQ(Take(target), before);
}

// A trip older than the cut-off that an import commits while the purge runs (after the purge has
// deleted the old trips' events, before their speed pages) is not one of the purged trips: it
// keeps every row, none of its tables is purged, and the purged trips go whole.
TEST_F(DbTransferTest, PurgeLeavesATripImportedMeanwhileWhole)
{
    Seed(src);
    // A second session, because its commit has to stand by itself, outside the transaction in
    // which src is purging.
    DbConnection import;
    ASSERT_TRUE(import.open(source.connectionString(), DbEngine::PostgreSql));
    // Lets trip 200 be inserted a single time, even if more than one message begins with [OpData].
    bool imported = false;
    JobProgress progress;
    // Runs within PurgeTrips, between two of its steps, so the import falls at a known point
    // without threads or waiting.
    progress.Message = [&](const QString& m) {
        if (imported || !m.startsWith(QStringLiteral("[OpData]")))
            return;
        imported = true;
        ASSERT_TRUE(import.beginTransaction());
        // 20 April lies before the cut-off, so a purge that went by the date anew at each table
        // would take trip 200's speed pages while its events stayed. It has to keep to the trips
        // chosen at the start.
        Exec(import, QStringLiteral("INSERT INTO General (ID,TruckID,StartTime,EndTime,Date,Distance) "
                                    "VALUES (200,1,'2023-04-20 08:00','2023-04-20 17:00','2023-04-20',3)"));
        Exec(import, QStringLiteral("INSERT INTO OpData (GeneralID,Page) VALUES (200,1)"));
        for (const QString& table : kTripTables)
            Exec(import, QStringLiteral("INSERT INTO %1 (GeneralID) VALUES (200)").arg(table));
        ASSERT_TRUE(import.commit()) << import.lastError().toStdString();
    };
    int trips = -1;
    const JobResult r = PurgeTrips(src, PurgeCutoff(QDate(2023, 5, 17)), &trips, progress);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    // Without the [OpData] message nothing would have been imported, and the checks below would
    // prove nothing.
    ASSERT_TRUE(imported);
    EXPECT_EQ(trips, 2);
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM General WHERE ID=200"), 1);
    for (const QString& t : kTripTables + QStringList{QStringLiteral("OpData")}) {
        EXPECT_EQ(Count(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID=200").arg(t)), 1) << t.toStdString();
        EXPECT_EQ(Count(src, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID IN (100,101)").arg(t)), 0) << t.toStdString();
    }
    EXPECT_EQ(Count(src, "SELECT COUNT(*) FROM General WHERE ID IN (100,101)"), 0);
}

TEST_F(DbTransferTest, PurgeFailingMidwayDeletesNothing)
{
    Seed(src);
    // RAISE EXCEPTION without a code of its own gives SQLSTATE P0001, the one the message must
    // show.
    Exec(src, QStringLiteral(
        "CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
    Exec(src, QStringLiteral("CREATE TRIGGER zz_refuse BEFORE DELETE ON TenkoLog FOR EACH ROW EXECUTE FUNCTION zz_refuse()"));
    const Snapshot before = Take(src);
    int trips = -1;
    const JobResult r = PurgeTrips(src, PurgeCutoff(QDate(2023, 5, 1)), &trips);
    EXPECT_FALSE(r.Ok);
    // Why, in Japanese by the state code; the driver's English stays out of the box.
    EXPECT_EQ(r.Message, QStringLiteral("データ削除に失敗しました。\nデータベースのエラー（SQLSTATE P0001）のため、処理を中止しました。"));
    // Reason keeps the database's own text for whoever has to find the cause; Message gives only
    // the state code.
    EXPECT_TRUE(r.Reason.contains(QStringLiteral("refused"))) << r.Reason.toStdString();
    // Reset from -1, since a rolled-back purge has deleted no trips. The connection must not stay
    // inside the failed transaction either, where PostgreSQL refuses further statements.
    EXPECT_EQ(trips, 0);
    EXPECT_FALSE(src.inTransaction());
    EXPECT_EQ(Take(src), before);
}

TEST_F(DbTransferTest, DeleteAllEmptiesEveryTableInOneGo)
{
    Seed(src);
    // Takes the whole export list, so the masters are emptied along with the trips.
    const JobResult r = DeleteAllTables(src, tables);
    ASSERT_TRUE(r.Ok) << r.Message.toStdString();
    for (const QString& t : tables)
        EXPECT_EQ(Count(src, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), 0) << t.toStdString();
}

TEST(DbTransferTexts, CommandLinesAndNames)
{
    EXPECT_EQ(BackupFileName("D", QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58))), QStringLiteral("D_20240131235958.bkf"));
    // The last day of a month goes back to the first, at midnight.
    EXPECT_EQ(PurgeCutoff(QDate(2023, 5, 31)), QDateTime(QDate(2023, 5, 1), QTime(0, 0)));
}

} // namespace
