// Opening the connection from a login, the catalogue tests, the server clock and the
// import server's log.
#include "core/DatabaseServices.h"
#include "coregui/ScriptedDialogService.h"
#include "core/LoginInfo.h"
#include "core/ServerLog.h"
#include "platform/Cp932.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Fills the five login fields these tests vary or need. The user defaults to "u" so that expected
// connection strings can be written out as constants; tests that really connect pass
// TestDb::user() instead.
LoginInfo login(const QString& dsn, const QString& pwd, const QString& dbn, const QString& uid = QStringLiteral("u"))
{
    LoginInfo l;
    l.DSN = dsn;
    l.UID = uid;
    l.PWD = pwd;
    l.DBN = dbn;
    l.DBEngine = 1;
    return l;
}

TEST(DbServices, ConnectionStringOfALogin)
{
    EXPECT_EQ(BuildConnectionString(login("src", "pw", "db"), false), QStringLiteral("DSN=src;UID=u;PWD=pw;Database=db;"));
    // No database: the data source's default one, no attribute at all.
    EXPECT_EQ(BuildConnectionString(login("src", "pw", ""), false), QStringLiteral("DSN=src;UID=u;PWD=pw;"));
    // Hosted-server mode always names the driver, the server and a database.
    EXPECT_EQ(BuildConnectionString(login("tcp:host,1433", "pw", ""), true),
              QStringLiteral("Driver={SQL Server};Server=tcp:host,1433;UID=u;PWD=pw;Database=;"));
    // A password holding ';' stays one value.
    EXPECT_EQ(BuildConnectionString(login("src", "a;Database=x", "db"), false),
              QStringLiteral("DSN=src;UID=u;PWD={a;Database=x};Database=db;"));
}

TEST(DbServices, CatalogueStatementsPerEngine)
{
    // PostgreSQL folds unquoted names to lower case when a table is created and compares tablename
    // exactly, so the name must be lowered here. The SQL Server form leaves the case alone and
    // lets object_id resolve the bracketed name.
    EXPECT_EQ(ExistsTableSql(QStringLiteral("General"), DbEngine::PostgreSql),
              QStringLiteral("SELECT COUNT(tablename) FROM pg_tables WHERE tablename='general'"));
    EXPECT_EQ(ExistsTableSql(QStringLiteral("General"), DbEngine::SqlServer),
              QStringLiteral("SELECT COUNT(id) FROM sysobjects WHERE id=object_id(N'[General]')"));
    // Two columns give an IN list, while a single one, as in the next case, gives a plain
    // equality. The texts are compared character for character, so even the missing space after IN
    // counts.
    EXPECT_EQ(ColumnCountSql(QStringLiteral("Company"), {QStringLiteral("BID"), QStringLiteral("SID")}, DbEngine::SqlServer),
              QStringLiteral("SELECT COUNT(id) FROM syscolumns WHERE id=object_id(N'[Company]') AND name IN('BID','SID')"));
    EXPECT_EQ(ColumnCountSql(QStringLiteral("Criterion"), {QStringLiteral("AveMileage")}, DbEngine::PostgreSql),
              QStringLiteral("SELECT COUNT(column_name) FROM information_schema.columns WHERE "
                             "table_catalog=current_database() AND table_name='criterion' AND column_name='avemileage'"));
    // Names that are not plain identifiers never reach a statement.
    for (const char* bad : {"", "General'--", "a b", "x;DROP TABLE General", "[General]"}) {
        EXPECT_TRUE(ExistsTableSql(QString::fromLatin1(bad), DbEngine::PostgreSql).isEmpty()) << bad;
        // The table name is a good one here, so an empty result can only come from the check on
        // the column name.
        EXPECT_TRUE(ColumnCountSql(QStringLiteral("General"), {QString::fromLatin1(bad)}, DbEngine::SqlServer).isEmpty()) << bad;
    }
}

// Connects through OpenDbConnection rather than DbConnection::open, so each test here also relies
// on the login path. The scripted dialogs record what would have been shown, which lets a test
// assert that nothing was.
class DbServicesDb : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    ScopedDialogService dialogs;
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_EQ(OpenDbConnection(db, login(TestDb::dsn(), QString(), tdb.name(), TestDb::user())), 0) << db.lastError().toStdString();
        // The name is unquoted, so the server stores it as mixedcase. That is what makes the
        // lookups by other spellings meaningful.
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE MixedCase (ID integer, RegNumber varchar(10))")));
    }
};

TEST_F(DbServicesDb, TablesAndColumnsAreFoundWhateverTheirCase)
{
    EXPECT_TRUE(ExistsTable(db, QStringLiteral("MixedCase")));
    EXPECT_TRUE(ExistsTable(db, QStringLiteral("MIXEDCASE")));
    EXPECT_FALSE(ExistsTable(db, QStringLiteral("NoSuchTable")));
    EXPECT_FALSE(ExistsTable(db, QString()));
    // Spliced into the statement as it stands, this name would make the condition true for every
    // table. It is refused as no plain identifier, and the answer is false.
    EXPECT_FALSE(ExistsTable(db, QStringLiteral("MixedCase' OR '1'='1")));

    EXPECT_TRUE(ExistsColumn(db, QStringLiteral("MixedCase"), QStringLiteral("RegNumber")));
    EXPECT_FALSE(ExistsColumn(db, QStringLiteral("MixedCase"), QStringLiteral("TruckNo")));
    EXPECT_FALSE(ExistsColumn(db, QStringLiteral("NoSuchTable"), QStringLiteral("ID")));
    EXPECT_FALSE(ExistsColumn(db, QStringLiteral("MixedCase"), QString()));
    // Counts the names that exist, not the names asked for: ID and RegNumber are found and X is
    // not, giving 2.
    EXPECT_EQ(CountColumns(db, QStringLiteral("MixedCase"), {QStringLiteral("ID"), QStringLiteral("RegNumber"), QStringLiteral("X")}), 2);
    // A missing table or a refused name is an ordinary "no", so none of the calls above may raise
    // a dialog.
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(DbServicesDb, ServerClockAndItsFallback)
{
    static const QRegularExpression shape(QStringLiteral(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}$)"));
    const QString t = GetServerDateTime(db);
    ASSERT_TRUE(shape.match(t).hasMatch()) << t.toStdString();
    // Either clock may be ahead, hence the absolute difference. The two minutes allow for drift,
    // but server session and test machine must share a time zone.
    EXPECT_LE(qAbs(QDateTime::fromString(t, QStringLiteral("yyyy/MM/dd HH:mm:ss")).secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // With the connection closed the query cannot run, yet the caller still gets a time of the
    // same shape, along with exactly one error dialog.
    db.close();
    EXPECT_TRUE(shape.match(GetServerDateTime(db)).hasMatch());
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("DB日時取得"));
    EXPECT_TRUE(dialogs->entries[0].text.contains(QStringLiteral("\nDBサーバー日時取得エラー\n")));
}

TEST(DbServicesOpen, SemicolonPasswordCannotAddAttributesAndFailureIsReported)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    ScopedDialogService dialogs;
    DbConnection db;
    // Unquoted, the password would end at ';' and send the driver to port 1.
    ASSERT_EQ(OpenDbConnection(db, login(TestDb::dsn(), QStringLiteral("x;Port=1;Database=postgres"), tdb.name(), TestDb::user())), 0)
        << db.lastError().toStdString();
    // Proves that the Database=postgres inside the password was not read as an attribute. The test
    // server has to let this user in whatever the password, as the fixture above logs in with
    // none.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT current_database()")).toString(), tdb.name());
    EXPECT_EQ(db.commandTimeout(), 180);
    DbConnection raw;   // the same string unquoted does reach port 1
    EXPECT_FALSE(raw.open(QStringLiteral("DSN=%1;UID=%2;PWD=x;Port=1;Database=postgres;Database=%3;")
                              .arg(TestDb::dsn(), TestDb::user(), tdb.name()),
                          DbEngine::PostgreSql));

    // The connection is still open from the first login. A failed opening returns 1 and leaves it
    // closed instead of keeping the earlier session.
    EXPECT_EQ(OpenDbConnection(db, login(QStringLiteral("zz_no_such_source"), QString(), QString())), 1);
    EXPECT_FALSE(db.isOpen());
    // One entry only: the failed raw.open above raised no dialog, so reporting is the work of
    // OpenDbConnection.
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("DB接続エラー"));
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("データベースに接続できません\n")));
}

class ServerLogTest : public ::testing::Test {
protected:
    QString docs, common;
    void SetUp() override
    {
        // The test's name is part of the path because WriteLog appends: tests sharing a folder
        // would see each other's lines and the line counts would fail.
        const QString base = TestDb::scratchDir() + QStringLiteral("/log-") + QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        docs = base + QStringLiteral("/docs");
        common = base + QStringLiteral("/common");
        QDir().mkpath(docs);
        QDir().mkpath(common);
        SetServerLogFolders(docs, common);
    }
    // The folders are set for the whole process, so they must be reset or later tests would log
    // into this test's directory.
    void TearDown() override { SetServerLogFolders(QString(), QString()); }
    // A file that cannot be opened reads as empty, so a log that was not written shows up as a
    // failed expectation.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ServerLogTest, LineShape)
{
    const QDateTime t(QDate(2024, 3, 4), QTime(5, 6, 7));
    // The number is right-aligned in eight places, so 7 gets seven spaces before it. The nine
    // digits of the next case overflow that width and are written whole, with no space after the
    // comma.
    EXPECT_EQ(FormatServerLogLine(t, 7, QStringLiteral("ReadHeader:53:x")),
              QStringLiteral("2024/03/04 05:06:07,       7, ReadHeader:53:x"));
    EXPECT_EQ(FormatServerLogLine(t, 123456789, QStringLiteral("m")), QStringLiteral("2024/03/04 05:06:07,123456789, m"));
}

TEST_F(ServerLogTest, AppendsCp932LinesInTheFirstProductFolderThatExists)
{
    // Neither product folder: nothing is written, nothing fails.
    EXPECT_TRUE(ServerLogFilePath().isEmpty());
    WriteLog(1, QStringLiteral("lost"));

    QDir().mkpath(common + QStringLiteral("/QUORBA"));
    // Only the QUORBA folder has to exist for a path to be given; KVX has not been created at this
    // point.
    EXPECT_EQ(ServerLogFilePath(), common + QStringLiteral("/QUORBA/KVX/KVXlog.txt"));
    // The documents folder wins as soon as it exists, so the path is worked out afresh on each
    // call, not remembered from the first.
    QDir().mkpath(docs + QStringLiteral("/QUORBA"));
    const QString path = docs + QStringLiteral("/QUORBA/KVX/KVXlog.txt");
    ASSERT_EQ(ServerLogFilePath(), path);

    WriteLog(7, QStringLiteral("登録:1:一～二"));
    WriteLog(8, QStringLiteral("second"));
    const QByteArray bytes = read(path);
    const QList<QByteArray> lines = bytes.split('\n');
    // Two entries ending in CR LF, split at LF, give three pieces: two that keep their CR and an
    // empty last one. It also shows that the entry written before any folder existed was not saved
    // up for later.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(",       7, " + ToCp932(QStringLiteral("登録:1:一～二")) + "\r"));
    EXPECT_TRUE(lines[1].endsWith(",       8, second\r"));
    EXPECT_TRUE(lines[2].isEmpty());
}

// A driver's message spreads over lines in every way a text can break one; each entry is still
// one line of the file, ending in CR LF, with every break read as a space.
TEST_F(ServerLogTest, EachEntryIsOneLineWhateverItsTextHolds)
{
    QDir().mkpath(docs + QStringLiteral("/QUORBA"));
    // A CR LF pair counts as one break and becomes one space, while two LFs in a row become two. A
    // break at the end of the text leaves a trailing space.
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {QStringLiteral("CheckDataExist:3146:ERROR: column \"endtime\" does not exist;\nError while preparing parameters"),
         QStringLiteral("CheckDataExist:3146:ERROR: column \"endtime\" does not exist; Error while preparing parameters")},
        {QStringLiteral("FATAL:  terminating connection\r\nserver closed\rthe connection\n"),
         QStringLiteral("FATAL:  terminating connection server closed the connection ")},
        {QStringLiteral("a\n\nb"), QStringLiteral("a  b")},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b\vc\fd"), QStringLiteral("a b c d")},
    };
    for (const auto& c : cases)
        WriteLog(9, c.text);
    const QByteArray bytes = read(docs + QStringLiteral("/QUORBA/KVX/KVXlog.txt"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Dropping the final CR LF first avoids an empty last piece, so the number of pieces equals
    // the number of entries unless a break survived inside one.
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases))) << bytes.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Every piece but the last still carries the CR of its line ending; the last lost its own
        // with the chopped(2) above.
        const QByteArray line = i + 1 < std::size(cases) ? lines[qsizetype(i)].chopped(1) : lines[qsizetype(i)];
        EXPECT_FALSE(line.contains('\r'));
        // "time,     vehicle, text"
        EXPECT_EQ(FromCp932(line).section(QStringLiteral(", "), 2).toStdString(), cases[i].written.toStdString());
    }
}

TEST_F(ServerLogTest, FailedOpenIsLoggedNotShown)
{
    ScopedDialogService dialogs;
    QDir().mkpath(docs + QStringLiteral("/QUORBA"));
    DbConnection db;
    // Unlike OpenDbConnection, OpenDatabase puts the reason in the log under number 0 and shows no
    // dialog, though it too returns 1 on failure.
    EXPECT_EQ(OpenDatabase(db, BuildConnectionString(login(QStringLiteral("zz_no_such_source"), QString(), QString()), false),
                           DbEngine::PostgreSql),
              1);
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(dialogs->entries.isEmpty());
    const QString text = FromCp932(read(docs + QStringLiteral("/QUORBA/KVX/KVXlog.txt")));
    EXPECT_TRUE(text.contains(QStringLiteral(",       0, OpenDatabase:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("データベースに接続できません")));
    // Closing a connection that was never opened counts as success.
    EXPECT_EQ(CloseConnection(db), 0);
}

} // namespace
