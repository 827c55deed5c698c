#pragma once
// A fresh PostgreSQL database for one test, copied from the template that the
// test script builds from db/. Reachable only through the cluster that script started.
#include <QString>

class TestDb {
public:
    TestDb();
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    const QString& name() const { return name_; }

    // The ODBC data source, user and password of the test cluster.
    static QString dsn();
    static QString user();
    static QString password() { return QString(); }
    // "DSN=…;UID=…;PWD=;Database=<name>;" for this database.
    QString connectionString() const;
    // Runs one administrative statement on the cluster's maintenance database.
    static bool admin(const QString& sql, QString* error = nullptr);
    // True when the test script set the cluster up.
    static bool available();
    // A scratch folder of this test process, created on first use.
    static QString scratchDir();
    // A local TCP port free now for a server a test starts (the import server), taken below
    // the kernel's ephemeral range: a port the kernel handed out for listening could go to a
    // client connection's own end before the server binds it. 0 when none was found.
    static quint16 freeServerPort();
    // The process listening on local TCP `port`, 0 when none is (or its owner is not ours to
    // see). A port free when picked may be bound by another test's server before ours binds
    // it, so a test checks that the listener is its own before talking to it.
    static qint64 portListener(quint16 port);

private:
    QString name_;
    QString error_;
};

// Fails the current test (rather than skipping it) when no test cluster is set up.
#define ZZ_REQUIRE_TEST_DB(db)                                                          \
    do {                                                                                \
        ASSERT_TRUE(TestDb::available())                                                \
            << "no test database: run the tests through scripts/test.sh";               \
        ASSERT_TRUE((db).ok()) << (db).error().toStdString();                           \
    } while (0)
