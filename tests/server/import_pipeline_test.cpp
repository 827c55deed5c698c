// The import pipeline in-process: the records of a failing registration, and the finishing steps
// (roll-call photos, data-check program) with their switches.
#include "core/DbConnection.h"
#include "core/DbFailure.h"
#include "platform/Cp932.h"
#include "core/SettingsStore.h"
#include "fixtures/CardGenerator.h"
#include "server/DataIO.h"
#include "server/ServerLog.h"
#include "server/ServerStartup.h"
#include "server/readers/ServerConfig.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

// Stands in for the client connection: each reply becomes one string in arrival order, so a test
// can compare the whole answer, progress codes included, as one list.
struct RecordingSink : KvxReplySink {
    QStringList records;
    void SendReply(const ReadRequest&, const QString& kind, int32_t code, const QString& message, bool) override
    {
        records << (kind == QLatin1String("I") ? kind : QString::number(code) + (message.isEmpty() ? QString() : u' ' + message));
    }
};

// A log that cannot be opened reads as empty text, so a check that something is not in the log
// also passes when there is no log at all.
QString LogText()
{
    QFile f(ServerLogPath());
    return f.open(QIODevice::ReadOnly) ? FromCp932(f.readAll()) : QString();
}

// Replaces what the file held before; the parent folder must exist. The file is closed on return,
// so its bytes are there for the code under test.
bool Touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(ImportPipeline, FailingRegistrationAnswers91AndKeepsTheWorkFolder)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    SetCommonAppDataFolder(TestDb::scratchDir());
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql));
    // The database itself refuses the row of driver 201, so the card reads normally and the
    // failure comes in the middle of the registration.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE DriversOfOp ADD CONSTRAINT zz_refuse CHECK (DriverID <> 201)")));
    QTemporaryDir work;
    cardgen::WriteCardFolder(cardgen::DemoScript(0, 1), work.path());

    ServerConfig config;
    config.DBEngine = 1;
    DataIOPipeline pipeline(db, config);
    RecordingSink sink;
    ReadRequest request;
    InitReadRequest(request);
    request.Folder = work.path();
    pipeline.DataIO(request, sink);

    EXPECT_EQ(sink.records, (QStringList{"2", "3", "4", "5", "91 DriversOfOpテーブルに追加できません（データベースの検査条件に合わないため、登録できませんでした。）"}));
    EXPECT_TRUE(QFileInfo::exists(work.path() + QStringLiteral("/events/header.dat")));
    // The trip's row must not outlive the refused driver row; a General row left here would be a
    // trip without its driver.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General")).toInt(), 0);
    EXPECT_TRUE(LogText().contains(QStringLiteral("InsertDriversOfOp:")));
}

TEST(ImportPipeline, PhotosOfEveryDayGoToTheFolderOfTheFirstDay)
{
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString images = dir.filePath(QStringLiteral("images"));
    QDir().mkpath(work);
    QDir().mkpath(images);
    ASSERT_TRUE(Touch(work + QStringLiteral("/pic_1.gz"), "one"));
    ASSERT_TRUE(Touch(work + QStringLiteral("/pic_2.gz"), "two"));
    // Has the photos' extension but not their pic_ name; the exact file list below shows that it
    // is not copied.
    ASSERT_TRUE(Touch(work + QStringLiteral("/header.gz")));

    ServerConfig config;
    config.ImageEnabled = true;
    config.ImageDir = images;
    ReadRequest request;
    request.Folder = work;
    request.TruckID = 15;
    request.Ops.resize(2);
    request.Ops[0].Date = WallTime(2019, 4, 23);
    request.Ops[0].GeneralID = 1201;
    request.Ops[1].Date = WallTime(2019, 4, 24);
    request.Ops[1].GeneralID = 1202;

    // Day, vehicle and trip ID all come from the request, the day and ID from Ops[0]: 2019-04-23,
    // 15 and 1201 give 20190423_15_1201. Trip 1202 gets no folder of its own.
    const QString expected = images + QStringLiteral("/20190423_15_1201");
    EXPECT_EQ(PictureFolder(config, request), expected);
    // An older copy of the same photo is replaced.
    QDir().mkpath(expected);
    ASSERT_TRUE(Touch(expected + QStringLiteral("/pic_1.gz"), "old"));
    SavePicture(config, request);
    EXPECT_EQ(QDir(expected).entryList(QDir::Files), (QStringList{"pic_1.gz", "pic_2.gz"}));
    QFile copied(expected + QStringLiteral("/pic_1.gz"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("one"));

    // Logger data, photos switched off or a missing image folder: nothing is copied.
    struct Case {
        int kind;
        bool enabled;
        QString folder;
    } cases[] = {{100, true, images}, {0, false, images}, {0, true, dir.filePath(QStringLiteral("missing"))}};
    for (const Case& c : cases) {
        // Takes away what the successful copy above left, so a folder found after the call can
        // only come from this case.
        QDir(expected).removeRecursively();
        request.DataKind = c.kind;
        config.ImageEnabled = c.enabled;
        config.ImageDir = c.folder;
        SavePicture(config, request);
        EXPECT_FALSE(QFileInfo::exists(expected)) << c.kind << c.enabled;
        // Differs from the check above only in the last case, where it shows that the missing
        // image folder is not created.
        EXPECT_FALSE(QFileInfo::exists(c.folder + QStringLiteral("/20190423_15_1201")));
    }
}

TEST(ImportPipeline, DataCheckProgramStartsOnlyWhenTheCheckIsOn)
{
    QTemporaryDir dir;
    SetCommonAppDataFolder(dir.path());
    SetProgramFolder(dir.path());
    const QString marker = dir.filePath(QStringLiteral("started"));
    ServerConfig config;
    ReadRequest request;
    request.TruckID = 15;

    // With -1 the check is off. The program is not installed yet either, so a call that went on to
    // look for it would log its name.
    config.BreakTime = -1;
    RunNimbrel(config, request);
    EXPECT_FALSE(LogText().contains(QStringLiteral("Nimbrel")));

    // Zero already counts as on: the call now looks for the program and logs that it is missing.
    config.BreakTime = 0;
    RunNimbrel(config, request);
    EXPECT_TRUE(LogText().contains(QStringLiteral("運行データチェックアプリ[Nimbrel.EXE]がインストールされていません。")));

    // The program is found whatever the case of its name.
    const QString program = dir.filePath(QStringLiteral("NIMBREL.EXE"));
    // A shell script takes the program's place and proves that it ran by creating the marker file.
    ASSERT_TRUE(Touch(program, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n"));
    // Without the execute permission the script could not be started.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    RunNimbrel(config, request);
    // The script runs as its own process and may finish after the call returns, so wait for the
    // marker up to 100 times 20 ms, 2 seconds in all.
    for (int i = 0; i < 100 && !QFileInfo::exists(marker); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_FALSE(LogText().contains(QStringLiteral("起動に失敗")));
    // The program folder is a process-wide setting, and this one is deleted with the test's
    // temporary folder.
    SetProgramFolder(QString());
}

TEST(ImportPipeline, ConnectionLostBetweenImportsIsOpenedAgain)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    SetCommonAppDataFolder(TestDb::scratchDir());
    ServerConfig config;
    config.DBEngine = 1;
    config.Server = TestDb::dsn();
    config.UID = TestDb::user();
    config.DBN = tdb.name();
    DbConnection db;
    ASSERT_TRUE(OpenDatabase(db, config));
    // A second connection is needed to end the first one's session. The query spares its own
    // session and is limited to this database, so sessions on other databases go on.
    DbConnection admin;
    ASSERT_TRUE(admin.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(admin.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                             "WHERE datname=current_database() AND pid<>pg_backend_pid()")));
    QTemporaryDir work;
    cardgen::WriteCardFolder(cardgen::DemoScript(0, 1), work.path());
    DataIOPipeline pipeline(db, config);
    RecordingSink sink;
    ReadRequest request;
    InitReadRequest(request);
    request.Folder = work.path();
    pipeline.DataIO(request, sink);
    // value() gives an empty string for an empty list, so a missing answer fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(sink.records.value(sink.records.size() - 1), QStringLiteral("I")) << sink.records.join(u'|').toStdString();
    // Exactly one trip: the reconnection neither loses the card nor registers it twice.
    EXPECT_EQ(admin.scalar(QStringLiteral("SELECT COUNT(*) FROM General")).toInt(), 1);
    // The connection itself opened again on its first statement after the loss.
    EXPECT_TRUE(db.isOpen());
}

// A request that arrives while the database is down is answered in Japanese, with nothing read
// into the database and the work folder kept.
TEST(ImportPipeline, RequestWhileTheDatabaseIsDownIsAnsweredInJapanese)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    SetCommonAppDataFolder(TestDb::scratchDir());
    ServerConfig config;
    config.DBEngine = 1;
    config.Server = TestDb::dsn();
    config.UID = TestDb::user();
    // A database name that does not exist makes the opening fail while the database server itself
    // keeps running for other tests.
    config.DBN = QStringLiteral("zz_no_such_database");
    DbConnection db;
    EXPECT_FALSE(OpenDatabase(db, config));
    QTemporaryDir work;
    cardgen::WriteCardFolder(cardgen::DemoScript(0, 1), work.path());
    DataIOPipeline pipeline(db, config);
    RecordingSink sink;
    ReadRequest request;
    InitReadRequest(request);
    request.Folder = work.path();
    pipeline.DataIO(request, sink);
    // Must stop the test on failure, as the next line indexes the second record.
    ASSERT_EQ(sink.records.size(), 2) << sink.records.join(u'|').toStdString();
    // The request ends at the duplicate check, whose 93 answer carries the connection's own text
    // in full-width brackets.
    EXPECT_EQ(sink.records[1], QStringLiteral("93 二重取り込みエラー（") + DbNotConnectedText() + u'）');
    EXPECT_TRUE(QFileInfo::exists(work.path() + QStringLiteral("/events/header.dat")));
}
