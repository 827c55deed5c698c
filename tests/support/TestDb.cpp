/*
 * Gives each TestDb object a database of its own and helps tests find a scratch folder and a
 * server port. The constructor copies the template and the destructor drops the copy, both through
 * admin, which opens a separate connection for each statement. The cluster, the template and the
 * user come from environment variables. A failed copy is kept as text in error_, so ok() has to be
 * asked before the connection string is used.
 */
#include "TestDb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUuid>

#include <unistd.h>

namespace {
QString env(const char* name) { return qEnvironmentVariable(name); }
}

QString TestDb::dsn() { return env("ZZ_ODBC_DSN"); }
QString TestDb::user() { return env("ZZ_PGUSER"); }

bool TestDb::available()
{
    return !env("ZZ_ODBC_DSN").isEmpty() && !env("ZZ_TEST_TEMPLATE").isEmpty();
}

QString TestDb::scratchDir()
{
    // Kept for the life of the process, so later calls return the same folder. The process id and
    // eight random hex digits keep parallel test programs apart.
    static QString dir;
    if (dir.isEmpty()) {
        QString base = env("ZZ_TEST_SCRATCH");
        if (base.isEmpty())
            base = QDir::tempPath();
        dir = base + QStringLiteral("/t%1-%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        QDir().mkpath(dir);
    }
    return dir;
}

bool TestDb::admin(const QString& sql, QString* error)
{
    static QAtomicInt seq;
    // Qt keeps connections by name, and adding a name again would replace the earlier connection;
    // the counter gives every call a new one.
    const QString conn = QStringLiteral("zz_admin_%1").arg(seq.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        // The database handle and the query live in this inner block because both must be gone
        // before removeDatabase; Qt otherwise reports the connection as still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), conn);
        // Qt's ODBC driver puts "DSN=" in front of a string that names no driver or server itself.
        db.setDatabaseName(QStringLiteral("%1;UID=%2;PWD=;Database=postgres;").arg(dsn(), user()));
        if (!db.open()) {
            if (error) *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error) *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

TestDb::TestDb()
{
    if (!available()) {
        error_ = QStringLiteral("no test cluster");
        return;
    }
    // "t_" and 20 hex digits make 22 characters: a lower-case name that starts with a letter and
    // so needs no quotes in SQL.
    name_ = QStringLiteral("t_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(20));
    QString err;
    // Copying a template fails while anyone else is connected to it; that never lasts.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name_, env("ZZ_TEST_TEMPLATE")), &err)) {
            // An earlier attempt may have left its message here, and ok() takes any text for a
            // failure.
            err.clear();
            break;
        }
    }
    error_ = err;
}

TestDb::~TestDb()
{
    // Drops only a database this object really created. FORCE ends sessions still connected to it,
    // which would otherwise make the drop fail.
    if (!name_.isEmpty() && error_.isEmpty())
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
}

QString TestDb::connectionString() const
{
    return QStringLiteral("DSN=%1;UID=%2;PWD=;Database=%3;").arg(dsn(), user(), name_);
}

quint16 TestDb::freeServerPort()
{
    // 20000-32767 lies below Linux's default ephemeral range (32768-60999).
    for (int attempt = 0; attempt < 200; ++attempt) {
        // bounded(12768) gives 0 to 12767, so the port is 20000 to 32767.
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12768));
        QTcpServer probe;
        // The probe closes when it goes out of scope, so the port is free again when the caller
        // gets it, but not reserved.
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

qint64 TestDb::portListener(quint16 port)
{
    // /proc/net/tcp names the listening socket's inode ("0A" is LISTEN); its owner is the
    // process with a descriptor linked to "socket:[inode]".
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return 0;
    // The file writes ports as four upper-case hex digits after a colon: 20000 becomes ":4E20",
    // and 80 is padded to ":0050".
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QByteArray link;
    // readAll, not line by line: a /proc file has size 0 and would seem at its end at once.
    for (const QByteArray& line : tcp.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 1 is the local address and port, 3 the state and 9 the inode. Only the port is
        // compared, so a listener on any IPv4 address matches; the heading line does not.
        if (fields.size() > 9 && fields[1].endsWith(local) && fields[3] == "0A") {
            link = "socket:[" + fields[9] + ']';
            break;
        }
    }
    if (link.isEmpty())
        return 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
        // The links point to names such as "socket:[123]" that are no real paths, and QDir lists
        // such broken links only with QDir::System. A folder we may not read gives an empty list,
        // and that process is passed over.
        for (const QString& fd : QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[64];
            const ssize_t n = ::readlink(QFile::encodeName(fdDir + u'/' + fd).constData(), target, sizeof target);
            // readlink writes no terminating zero, so the length must come from n. A target cut
            // off at 64 bytes is longer than any socket name and cannot match.
            if (n > 0 && QByteArray(target, int(n)) == link)
                return pid;
        }
    }
    return 0;
}
