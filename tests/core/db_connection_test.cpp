// The database layer against the real test server: parameters, binary series, transactions
// and savepoints, time-outs, and what a failure or a lost connection is told as.
#include "core/DbConnection.h"
#include "core/DbFailure.h"
#include "support/CuttingProxy.h"
#include "support/TestDb.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A failure is judged by its SQLSTATE; the words only count for a driver's own failure that
// has no state of its own.
TEST(DbFailureKind, ToldByStateNotByTheWordsOfTheMessage)
{
    const struct {
        const char* state;
        const char* text;
        DbFailureKind kind;
    } cases[] = {
        {"08S01", "SQLExecDirectW unable due to the connection lost", DbFailureKind::ConnectionLost},
        {"08001", "could not connect", DbFailureKind::ConnectionLost},
        {"08006", "", DbFailureKind::ConnectionLost},
        {"57P01", "FATAL: terminating connection due to administrator command", DbFailureKind::ConnectionLost},
        {"57P03", "the database system is starting up", DbFailureKind::ConnectionLost},
        {"57014", "ERROR: canceling statement due to statement timeout", DbFailureKind::Timeout},
        {"HYT00", "[FreeTDS][SQL Server]Query timeout expired", DbFailureKind::Timeout},
        {"S1T00", "", DbFailureKind::Timeout},
        // a server's error is never a loss or a time-out by what its values say
        {"23505", "duplicate key value violates unique constraint; Key (n)=(08001 57P01 broken pipe) already exists",
         DbFailureKind::Other},
        {"23505", "Key (n)=(statement timeout) already exists", DbFailureKind::Other},
        {"42P01", "relation \"08S01\" does not exist", DbFailureKind::Other},
        {"57P04", "", DbFailureKind::Other},
        {"0800", "", DbFailureKind::Other},
        // the drivers' own failures without a state of their own
        {"HY000", "[FreeTDS][SQL Server]Write to the server failed", DbFailureKind::ConnectionLost},
        {"HY000", "[FreeTDS][SQL Server]Read from the server failed", DbFailureKind::ConnectionLost},
        {"", "server closed the connection unexpectedly", DbFailureKind::ConnectionLost},
        {"S1000", "Timeout expired", DbFailureKind::Timeout},
        {"HY000", "general error", DbFailureKind::Other},
        {"", "", DbFailureKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyDbFailure(QString::fromLatin1(c.state), QString::fromUtf8(c.text)), c.kind)
            << c.state << " " << c.text;
}

class DbConnectionTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral(
            "CREATE TABLE zz_t (ID bigserial PRIMARY KEY, Name varchar(40), Val real, Big bigint, "
            "Stamp timestamp, Data bytea)")))
            << db.lastError().toStdString();
    }
    qint64 count()
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM zz_t")).toLongLong();
    }
};

TEST_F(DbConnectionTest, ParametersReadersAndRewrittenStatementsRunForReal)
{
    EXPECT_EQ(db.commandTimeout(), 180);
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58));
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO zz_t WITH(ROWLOCK) (Name, Val, Big, Stamp) VALUES (?, ?, ?, ?)"), QStringLiteral("ID"),
        {QStringLiteral("運行 'x'"), 1.5, qint64(16777217) * 1000, stamp});
    ASSERT_GT(id, 0) << db.lastError().toStdString();
    EXPECT_EQ(db.insertReturningId(QStringLiteral("INSERT INTO zz_t (Name) VALUES (NULL)"), QStringLiteral("ID")), id + 1);

    qint64 rows = -1;
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE zz_t WITH(ROWLOCK) SET Stamp=GETDATE() WHERE ID=?"), {id + 1}, &rows));
    EXPECT_EQ(rows, 1);

    DbReader r = db.query(QStringLiteral("SELECT ID, Name, Val, Big, Stamp FROM zz_t WITH (READPAST) ORDER BY ID"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(QStringLiteral("name")).toString(), QStringLiteral("運行 'x'"));
    EXPECT_DOUBLE_EQ(r.value(QStringLiteral("VAL")).toDouble(), 1.5);
    EXPECT_EQ(r.value(3).toLongLong(), qint64(16777217) * 1000);
    EXPECT_EQ(r.value(4).toDateTime(), stamp);
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.value(1).isNull());
    EXPECT_TRUE(r.value(4).toDateTime().isValid());
    EXPECT_FALSE(r.next());
    EXPECT_FALSE(r.value(QStringLiteral("NoSuchColumn")).isValid());
    r.close();

    // A failing statement reports why and leaves the connection usable.
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT * FROM no_such_table")));
    EXPECT_FALSE(db.lastError().isEmpty());
    DbReader bad = db.query(QStringLiteral("SELECT nonsense FROM"));
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.next());
    bool ok = true;
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT 1 FROM zz_t WHERE ID=-5"), {}, &ok).isValid());
    EXPECT_TRUE(ok);
    EXPECT_EQ(count(), 2);
}

TEST_F(DbConnectionTest, DaySeriesTravelsByteForByte)
{
    // One day of 4-byte samples, every byte value present, NULs and high bytes included.
    QByteArray series(86400 * 4, Qt::Uninitialized);
    for (int i = 0; i < series.size(); ++i)
        series[i] = char((i * 131 + i / 256) & 0xFF);
    const QByteArray empty("", 0);
    const qint64 id = db.insertReturningId(QStringLiteral("INSERT INTO zz_t (Data) VALUES (?)"), QStringLiteral("ID"), {series});
    ASSERT_GT(id, 0) << db.lastError().toStdString();
    ASSERT_GT(db.insertReturningId(QStringLiteral("INSERT INTO zz_t (Data) VALUES (?)"), QStringLiteral("ID"), {empty}), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT length(Data) FROM zz_t WHERE ID=?"), {id}).toLongLong(), series.size());
    DbReader r = db.query(QStringLiteral("SELECT Data FROM zz_t ORDER BY ID"));
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.value(0).toByteArray() == series);
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.value(0).toByteArray().isEmpty());
}

// Rows read a block at a time carry the very values, types and nulls of rows read one value at
// a time: every column type of the schema and of computed columns, Japanese and empty text,
// values too long for their slot, in more rows than one block holds.
TEST_F(DbConnectionTest, RowArraysReadTheSameValuesAsOneValueAtATime)
{
    ASSERT_TRUE(db.execute(QStringLiteral(
        "CREATE TABLE zz_types (ID integer, R real, D double precision, V varchar(16), L varchar(4000), "
        "S timestamp, B bytea)")));
    ASSERT_TRUE(db.execute(QStringLiteral(
        "INSERT INTO zz_types SELECT g,"
        " CASE WHEN g%7=0 THEN NULL WHEN g=10 THEN -3.4028235e38 WHEN g=11 THEN 1e-7 ELSE g*1.1-50 END,"
        " CASE WHEN g%5=0 THEN NULL ELSE g/3.0 END,"
        " CASE WHEN g%6=0 THEN NULL WHEN g%6=1 THEN '' ELSE '乗務員' || g END,"
        " CASE WHEN g%50=3 THEN repeat('運行', 300) || g WHEN g%4=0 THEN NULL ELSE 'x' || g END,"
        " CASE WHEN g%9=0 THEN NULL WHEN g=298 THEN timestamp '2024-01-01 00:00:00.123456'"
        "  WHEN g=299 THEN timestamp '12345-06-07 01:02:03' WHEN g=300 THEN timestamp 'infinity'"
        "  ELSE timestamp '2024-02-29 23:59:58.123' + g * interval '1 hour 1.5 seconds' END,"
        " CASE WHEN g%8=0 THEN NULL WHEN g%8=1 THEN ''::bytea WHEN g%40=2 THEN decode(repeat('00ff7f80', 500), 'hex')"
        "  ELSE int4send(g) END"
        " FROM generate_series(1, 300) g")))
        << db.lastError().toStdString();
    const QString sql = QStringLiteral(
        "SELECT ID, R, D, V, L, S, B, COUNT(*) OVER () AS N, CAST(ID AS numeric(10,2))/7 AS Q, 'T' || ID AS X,"
        " ID % 2 = 0 AS F, CAST(S AS date) AS SD, CAST(S AS time) AS ST FROM zz_types ORDER BY ID");
    auto readAll = [&](bool arrays) {
        db.setRowArrayFetch(arrays);
        std::vector<QVariantList> rows;
        DbReader r = db.query(sql);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        while (r.next()) {
            QVariantList row;
            for (int c = 0; c < r.columnCount(); ++c)
                row << r.value(c);
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<QVariantList> one = readAll(false), block = readAll(true);
    ASSERT_EQ(one.size(), 300u);
    ASSERT_EQ(block.size(), one.size());
    for (size_t k = 0; k < one.size(); ++k)
        for (qsizetype c = 0; c < one[k].size(); ++c) {
            const QVariant& a = one[k][c];
            const QVariant& b = block[k][c];
            ASSERT_EQ(b.typeId(), a.typeId()) << "row " << k << " column " << c;
            EXPECT_EQ(b.isNull(), a.isNull()) << "row " << k << " column " << c;
            EXPECT_TRUE(b == a) << "row " << k << " column " << c << ": " << b.toString().toStdString() << " vs "
                                << a.toString().toStdString();
            if (a.typeId() == QMetaType::QString) {
                EXPECT_EQ(b.toString().isNull(), a.toString().isNull()) << "row " << k << " column " << c;
            }
        }
    EXPECT_EQ(block[2][4].toString().size(), 601);   // a long text read whole
    EXPECT_EQ(block[1][6].toByteArray().size(), 2000);
}

TEST_F(DbConnectionTest, TransactionsAndSavepoints)
{
    // A failure inside a transaction: rolling back leaves nothing behind.
    ASSERT_TRUE(db.beginTransaction());
    EXPECT_TRUE(db.inTransaction());
    EXPECT_FALSE(db.beginTransaction());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('a')")));
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO zz_t (ID) VALUES ('not a number')")));
    ASSERT_TRUE(db.rollback());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), 0);

    // Rolling back to a savepoint undoes only what followed it and the transaction goes on.
    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('kept')")));
    ASSERT_TRUE(db.savepoint(QStringLiteral("sp1")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('undone')")));
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO zz_t (ID) VALUES (1/0)")));
    ASSERT_TRUE(db.rollbackToSavepoint(QStringLiteral("sp1"))) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('after')"))) << db.lastError().toStdString();
    ASSERT_TRUE(db.releaseSavepoint(QStringLiteral("sp1")));
    ASSERT_TRUE(db.commit());
    DbReader r = db.query(QStringLiteral("SELECT Name FROM zz_t ORDER BY ID"));
    QStringList names;
    while (r.next())
        names << r.value(0).toString();
    EXPECT_EQ(names, QStringList({QStringLiteral("kept"), QStringLiteral("after")}));

    // Savepoint names are identifiers, never text spliced into SQL; none outside a transaction.
    EXPECT_FALSE(db.savepoint(QStringLiteral("x; DROP TABLE zz_t")));
    EXPECT_FALSE(db.savepoint(QStringLiteral("sp2")));
    EXPECT_FALSE(db.commit());
}

TEST_F(DbConnectionTest, CommandTimeoutAbandonsAndIsReported)
{
    db.setCommandTimeout(1);
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT pg_sleep(3)")));
    EXPECT_TRUE(db.lastErrorWasTimeout()) << db.lastError().toStdString();
    EXPECT_TRUE(db.execute(QStringLiteral("SELECT 1")));
    EXPECT_FALSE(db.lastErrorWasTimeout());
}

// A constraint error whose values read like a loss or a time-out is a plain error: outside a
// transaction the connection and the outcome stay known, inside one the transaction goes on.
TEST_F(DbConnectionTest, DuplicateKeyHoldingLossWordsIsAPlainError)
{
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE UNIQUE INDEX zz_t_name ON zz_t (Name)")));
    const QString value = QStringLiteral("08001 57P01 statement timeout");
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES (?)"), {value}));
    const QVariant pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()"));
    const auto plain = [&] {
        EXPECT_FALSE(db.lastErrorWasConnectionLoss()) << db.lastError().toStdString();
        EXPECT_FALSE(db.lastErrorWasTimeout()) << db.lastError().toStdString();
        EXPECT_FALSE(db.lastOutcomeUnknown());
        EXPECT_TRUE(db.lastError().contains(QLatin1String("duplicate key"))) << db.lastError().toStdString();
    };
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES (?)"), {value}));
    plain();
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('08001 57P01 statement timeout')")));
    plain();
    DbPrepared p = db.prepare(QStringLiteral("INSERT INTO zz_t (Name) VALUES (?)"));
    EXPECT_FALSE(p.query({value}).ok());
    plain();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT pg_backend_pid()")), pid) << "the connection was not replaced";

    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(db.savepoint(QStringLiteral("sp")));
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES (?)"), {value}));
    plain();
    ASSERT_TRUE(db.rollbackToSavepoint(QStringLiteral("sp"))) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('after')"))) << db.lastError().toStdString();
    ASSERT_TRUE(db.commit()) << db.lastError().toStdString();
    EXPECT_EQ(count(), 2);
}

TEST_F(DbConnectionTest, PreparedStatementRunsAgainWithNewValuesAndOutlivesReconnects)
{
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name, Data) VALUES (?, ?)"),
                               {QString::fromLatin1(name), QByteArray(name)}));
    DbPrepared p = db.prepare(QStringLiteral("SELECT Name, Data FROM zz_t WITH (READPAST) WHERE Name IN (?, ?) ORDER BY ID"));
    const auto names = [&](const QVariantList& values) {
        QStringList out;
        DbReader r = p.query(values);
        EXPECT_TRUE(r.ok()) << r.error().toStdString();
        while (r.next())
            out << r.value(0).toString() + QLatin1Char('=') + QString::fromLatin1(r.value(1).toByteArray());
        return out.join(u',');
    };
    EXPECT_EQ(names({QStringLiteral("a"), QStringLiteral("c")}), QStringLiteral("a=a,c=c"));
    // A reader left half-read does not hold the next run back.
    {
        DbReader r = p.query({QStringLiteral("b"), QStringLiteral("c")});
        ASSERT_TRUE(r.next());
    }
    EXPECT_EQ(names({QStringLiteral("b"), QStringLiteral("x")}), QStringLiteral("b=b"));

    // On a connection opened again, and after the server ended the session, it is prepared anew.
    db.close();
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql));
    EXPECT_EQ(names({QStringLiteral("c"), QStringLiteral("a")}), QStringLiteral("a=a,c=c"));
    DbConnection other;
    ASSERT_TRUE(other.open(tdb.connectionString(), DbEngine::PostgreSql));
    const QVariant pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()"));
    ASSERT_EQ(other.scalar(QStringLiteral("SELECT CAST(pg_terminate_backend(?, 10000) AS text)"), {pid}).toString(),
              QStringLiteral("true"));
    EXPECT_EQ(names({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a=a,b=b"));

    // A statement that cannot be prepared says why on each run, and the connection goes on.
    DbPrepared bad = db.prepare(QStringLiteral("SELECT nonsense FROM zz_t WHERE ID=?"));
    for (int i = 0; i < 2; ++i) {
        DbReader r = bad.query({1});
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error().isEmpty());
    }
    EXPECT_EQ(count(), 3);
}

TEST_F(DbConnectionTest, LostConnectionReconnectsOnceOutsideATransactionAndNeverReplaysInside)
{
    // The server ends the session, as a restart does; a second connection asks it to and
    // waits until the backend is gone.
    DbConnection other;
    ASSERT_TRUE(other.open(tdb.connectionString(), DbEngine::PostgreSql));
    auto drop = [&] {
        const QVariant pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(pid.isValid()) << db.lastError().toStdString();
        ASSERT_EQ(other.scalar(QStringLiteral("SELECT CAST(pg_terminate_backend(?, 10000) AS text)"), {pid}).toString(),
                  QStringLiteral("true"));
    };

    // Outside a transaction the statement runs once, on a new connection, with its time-out.
    drop();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('one')"))) << db.lastError().toStdString();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SHOW statement_timeout")).toString(), QStringLiteral("3min"));
    drop();
    DbReader r = db.query(QStringLiteral("SELECT Name FROM zz_t"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("one"));
    r.close();

    // A transaction begun on a connection that died while idle starts on a new one.
    drop();
    ASSERT_TRUE(db.beginTransaction()) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('two')")));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(count(), 2);

    // Inside a transaction: the work before the loss is gone, nothing is replayed, every further
    // statement of the transaction is refused, and the reason is given in Japanese.
    const QString lost = QStringLiteral("データベースとの接続が切れたため、処理を中止しました。もう一度実行してください。");
    for (const bool commitAfter : {true, false}) {
        SCOPED_TRACE(commitAfter ? "commit" : "rollback");
        ASSERT_TRUE(db.beginTransaction());
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('lost')")));
        drop();
        EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('replayed')")));
        EXPECT_TRUE(db.lastError().startsWith(lost)) << db.lastError().toStdString();
        EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('later')")));
        EXPECT_TRUE(db.inTransaction());
        if (commitAfter) {
            EXPECT_FALSE(db.commit());
            EXPECT_TRUE(db.lastError().startsWith(lost)) << db.lastError().toStdString();
        } else {
            EXPECT_TRUE(db.rollback());
        }
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(count(), 2);
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM zz_t WHERE Name IN ('lost','replayed','later')")).toInt(), 0);
}

// The connection goes while the server runs the statement: the server finishes and commits it,
// the client hears nothing back. A write is then neither sent again nor reported done; a read
// is run again on a new connection; and the statement after either finds a connection.
TEST_F(DbConnectionTest, StatementLostOnTheWayIsRunAgainOnlyWhenItReads)
{
    CuttingProxy proxy(quint16(qEnvironmentVariableIntValue("ZZ_PGPORT")));
    ASSERT_NE(proxy.port(), 0);
    DbConnection via;
    ASSERT_TRUE(via.open(CuttingProxy::connectionString(tdb.connectionString(), proxy.port()), DbEngine::PostgreSql))
        << via.lastError().toStdString();
    const auto rowsNamed = [&](const QString& name) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM zz_t WHERE Name=?"), {name}).toInt();
    };
    const QString unknown = QStringLiteral("データベースとの接続が処理の途中で切れたため、処理が反映されたかどうか分かりません。");

    const struct {
        const char* how;
        std::function<bool(const QString&)> write;
    } writes[] = {
        {"execute", [&](const QString& name) { return via.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('%1')").arg(name)); }},
        {"identity", [&](const QString& name) {
             return via.insertReturningId(QStringLiteral("INSERT INTO zz_t (Name) VALUES (?)"), QStringLiteral("ID"), {name}) > 0;
         }},
        {"prepared", [&](const QString& name) {
             DbPrepared p = via.prepare(QStringLiteral("INSERT INTO zz_t (Name) VALUES (?)"));
             return p.query({name}).ok();
         }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.how);
        const QString name = QString::fromLatin1(w.how);
        proxy.cutAtAnswerTo("INSERT INTO zz_t");
        EXPECT_FALSE(w.write(name));
        EXPECT_TRUE(via.lastError().startsWith(unknown)) << via.lastError().toStdString();
        ASSERT_TRUE(proxy.waitUntilServerDone()) << "the statement was not cut";
        EXPECT_EQ(rowsNamed(name), 1);
        ASSERT_TRUE(w.write(name + QStringLiteral(" again"))) << via.lastError().toStdString();
        EXPECT_EQ(rowsNamed(name + QStringLiteral(" again")), 1);
    }

    proxy.cutAtAnswerTo("zz_read");
    DbReader r = via.query(QStringLiteral("SELECT Name, 'zz_read' FROM zz_t WHERE Name='execute'"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("execute"));
    r.close();
    EXPECT_TRUE(proxy.waitUntilServerDone()) << "the statement was not cut";
    EXPECT_EQ(count(), 6);
}

// The answer to COMMIT is lost after the server committed: the commit is told as of unknown
// outcome, never as undone with advice to run it again, and the connection serves what follows.
TEST_F(DbConnectionTest, CommitWhoseAnswerIsLostHasAnUnknownOutcome)
{
    CuttingProxy proxy(quint16(qEnvironmentVariableIntValue("ZZ_PGPORT")));
    ASSERT_NE(proxy.port(), 0);
    DbConnection via;
    ASSERT_TRUE(via.open(CuttingProxy::connectionString(tdb.connectionString(), proxy.port()), DbEngine::PostgreSql))
        << via.lastError().toStdString();
    ASSERT_TRUE(via.beginTransaction());
    ASSERT_TRUE(via.execute(QStringLiteral("INSERT INTO zz_t (Name) VALUES ('committed')")));
    proxy.cutAtAnswerTo("COMMIT");
    EXPECT_FALSE(via.commit());
    EXPECT_TRUE(via.lastError().startsWith(DbOutcomeUnknownText())) << via.lastError().toStdString();
    EXPECT_FALSE(via.lastError().contains(QStringLiteral("処理を中止しました")));
    EXPECT_TRUE(via.lastErrorWasConnectionLoss());
    EXPECT_TRUE(via.lastOutcomeUnknown());
    EXPECT_FALSE(via.inTransaction());
    ASSERT_TRUE(proxy.waitUntilServerDone()) << "the commit was not cut";
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM zz_t WHERE Name='committed'")).toInt(), 1);
    EXPECT_EQ(via.scalar(QStringLiteral("SELECT COUNT(*) FROM zz_t")).toInt(), 1) << via.lastError().toStdString();
    EXPECT_FALSE(via.lastOutcomeUnknown());
}

// Asked while the database was down at the opening: refused, and told in Japanese.
TEST(DbConnectionOpen, FailureKeepsReasonAndLeavesClosed)
{
    DbConnection db;
    EXPECT_FALSE(db.open(QStringLiteral("DSN=zz_no_such_source;UID=x;PWD=y;"), DbEngine::PostgreSql));
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_FALSE(db.execute(QStringLiteral("SELECT 1")));
    EXPECT_EQ(db.lastError(), DbNotConnectedText());
    EXPECT_FALSE(db.query(QStringLiteral("SELECT 1")).ok());
}

} // namespace
