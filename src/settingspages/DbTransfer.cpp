/*
 * Exports the PostgreSQL tables to a folder or a 7-Zip archive, imports them back, empties or
 * purges them, and makes a backup with pg_dump. ReadPgEndpoint derives an address from the
 * program's open connection; export and import then open their own libpq connection through
 * Connect. Export writes one binary COPY file for each table, then the sequence counters and last
 * the description file, which CheckExportData takes as the sign of an export. Import checks the
 * files first and then replaces all rows in one transaction. Deletions run on the caller's
 * DbConnection. Jobs report through JobProgress and return a JobResult.
 */
#include "settingspages/DbTransfer.h"

#include "core/ArchiveWrappers.h"
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "platform/Archive.h"
#include "platform/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <odbcinst.h>

#include <memory>

namespace {

// The name is kept in a function-local static, so it is constructed at first use and
// SetPgDumpProgram can replace it for the whole process.
QString& pgDumpProgram()
{
    static QString p = QStringLiteral("pg_dump");
    return p;
}
QString& pgRestoreProgram()
{
    static QString p = QStringLiteral("pg_restore");
    return p;
}

// The system's spelling of the tables it knows; the catalogue keeps them in lower case.
const QStringList& KnownTables()
{
    // The order matters: ClassicExportTables takes the first 19 names, "Belongs" to "OpData", by
    // position. A new table belongs after them, or the cut falls elsewhere.
    static const QStringList names = {
        QStringLiteral("Belongs"), QStringLiteral("Class"), QStringLiteral("Company"), QStringLiteral("Criterion"),
        QStringLiteral("CriterionHistory"), QStringLiteral("CruisingSpeed"), QStringLiteral("Drivers"),
        QStringLiteral("DriversOfOp"), QStringLiteral("DriversTime"), QStringLiteral("EventLog"),
        QStringLiteral("General"), QStringLiteral("OptionName"), QStringLiteral("PeakOfRev"), QStringLiteral("Places"),
        QStringLiteral("Preference"), QStringLiteral("Rank"), QStringLiteral("RevValue"), QStringLiteral("Trucks"),
        QStringLiteral("OpData"), QStringLiteral("HighwayDistance"), QStringLiteral("SupplyFuel"),
        QStringLiteral("OpDataSub"), QStringLiteral("GSensorAv"), QStringLiteral("TenkoMst"),
        QStringLiteral("TenkoLog"), QStringLiteral("TenkoAns"), QStringLiteral("NP_Zisseki"),
        QStringLiteral("NP_ZissekiShobun"), QStringLiteral("AlldataWarn"), QStringLiteral("CriterionG"),
        QStringLiteral("JL_Ratio"), QStringLiteral("GpsPreference"), QStringLiteral("TruckExpDetails"),
        QStringLiteral("TruckCost"), QStringLiteral("TruckCostJisseki"), QStringLiteral("GeneralCost"),
        QStringLiteral("JL_Payment"), QStringLiteral("WorkingMng"), QStringLiteral("TruckCalendar"),
        QStringLiteral("DrvCalendar"), QStringLiteral("DeliveryResults"), QStringLiteral("ConsumpFuel"),
        QStringLiteral("EntrysNew"), QStringLiteral("QEVU_GeneralCheck"), QStringLiteral("QEVU_TenkoLog"),
        QStringLiteral("Mi_EventOpt"), QStringLiteral("Mi_NinushiMst")};
    return names;
}

// Closes the connection on every way out. When a job returns in the middle of a transaction, the
// server rolls that transaction back as the connection ends.
struct PgConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConn = std::unique_ptr<PGconn, PgConnDeleter>;
struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Opens a connection for the endpoint and returns null, with the reason in `error` when that is
// given, if the server refuses it or is not the expected one.
PgConn Connect(const PgEndpoint& e, QString* error)
{
    // These byte arrays must stay named variables, since the pointers in `values` point into them
    // until the connection is made.
    const QByteArray host = e.Host.toUtf8(), port = e.Port > 0 ? QByteArray::number(e.Port) : QByteArray(),
                     db = e.Database.toUtf8(), user = e.User.toUtf8(), pwd = e.Password.toUtf8();
    // The two arrays run in parallel and end at the null keyword. A null value counts as not
    // given, so libpq uses its own default for an empty host, port, user or password.
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "application_name", nullptr};
    const char* values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.isEmpty() ? nullptr : port.constData(),
                            db.constData(),
                            user.isEmpty() ? nullptr : user.constData(),
                            pwd.isEmpty() ? nullptr : pwd.constData(),
                            "UTF8",
                            "zizodazuda-export",
                            nullptr};
    // The final 0 turns off the expansion of the database name, so a name that contains "=" is not
    // read as a connection string.
    PgConn conn(PQconnectdbParams(keys, values, 0));
    // libpq returns null only when memory runs out. A refused connection is still an object that
    // holds the message and has to be closed, which the smart pointer does.
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        if (error)
            *error = conn ? QString::fromUtf8(PQerrorMessage(conn.get())).trimmed() : QStringLiteral("out of memory");
        return nullptr;
    }
    // The start time works as the server's fingerprint: another cluster on the same host may have
    // a database of the same name, but it was started at another moment. An endpoint without the
    // time skips the test. A query that fails leaves `started` empty and so counts as a different
    // server.
    if (!e.ServerStarted.isEmpty()) {
        PgResult r(PQexec(conn.get(), "SELECT CAST(pg_postmaster_start_time() AS text)"));
        const QString started = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1
                                    ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0))
                                    : QString();
        if (started != e.ServerStarted) {
            if (error)
                *error = QStringLiteral("%1:%2 はプログラムの接続先と別のデータベースサーバーです。")
                             .arg(e.Host.isEmpty() ? QStringLiteral("(既定)") : e.Host)
                             .arg(e.Port);
            return nullptr;
        }
    }
    return conn;
}

// The attributes of an ODBC connection string, keys in lower case, braced values unbraced. A
// leading attribute without '=' is the data source (the form Qt's ODBC driver keeps).
QHash<QString, QString> ParseOdbcConnectionString(const QString& connectionString)
{
    QHash<QString, QString> out;
    const QString& s = connectionString;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype eq = s.indexOf(QLatin1Char('='), i);
        const qsizetype semi0 = s.indexOf(QLatin1Char(';'), i);
        // Only the very first attribute may lack "=". In "Main;Port=5433" the semicolon at 4 comes
        // before the "=" at 9, so "Main" becomes the data source and parsing goes on at 5.
        if (i == 0 && (eq < 0 || (semi0 >= 0 && semi0 < eq))) {
            const qsizetype end = semi0 < 0 ? n : semi0;
            out.insert(QStringLiteral("dsn"), s.mid(0, end).trimmed());
            i = end + 1;
            continue;
        }
        // What is left without any "=" holds no further attribute.
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QString value;
        // Inside braces a semicolon is data: "{a}}b;c}" gives "a}b;c", as the doubled brace yields
        // one and the single brace ends the value.
        if (j < n && s.at(j) == QLatin1Char('{')) {
            // Braced: up to the closing brace, a doubled '}' standing for one.
            ++j;
            while (j < n) {
                if (s.at(j) == QLatin1Char('}')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s.at(j++);
            }
            // Whatever stands between the closing brace and the next semicolon is skipped.
            const qsizetype semi = s.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = s.indexOf(QLatin1Char(';'), j);
            const qsizetype end = semi < 0 ? n : semi;
            value = s.mid(j, end - j).trimmed();
            i = end + 1;
        }
        // ODBC takes the first occurrence of a keyword.
        if (!key.isEmpty() && !out.contains(key))
            out.insert(key, value);
    }
    return out;
}

// One value of a data source in the ODBC configuration (user, then system odbc.ini).
QString DataSourceValue(const QString& dsn, const char* key)
{
    if (dsn.isEmpty())
        return {};
    char buf[1024] = {};
    const QByteArray section = dsn.toUtf8();
    // The empty string is the default for a missing key. The length is capped at 1023 below
    // because the last byte of the buffer is for the terminator.
    const int n = SQLGetPrivateProfileString(section.constData(), key, "", buf, int(sizeof buf), "odbc.ini");
    return n > 0 ? QString::fromUtf8(buf, qMin(n, int(sizeof buf) - 1)).trimmed() : QString();
}

QString ConnError(PGconn* c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// Runs a statement whose rows the caller does not need. Both success states count, as BEGIN
// returns no rows but the SELECT that calls setval does. `error` may be null where the outcome
// changes nothing, as with ROLLBACK.
bool Exec(PGconn* c, const QString& sql, QString* error)
{
    PgResult r(PQexec(c, sql.toUtf8().constData()));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
    return false;
}

// Quotes a name for SQL. PostgreSQL does not fold quoted names, so it is put into lower case
// first: General becomes "general", the form in the catalogue, and a name that is a reserved word
// still works.
QString Ident(PGconn* c, const QString& name)
{
    const QByteArray n = name.toLower().toUtf8();
    char* q = PQescapeIdentifier(c, n.constData(), size_t(n.size()));
    const QString out = q ? QString::fromUtf8(q) : QString();
    // libpq allocated the quoted text, so libpq has to free it.
    PQfreemem(q);
    return out;
}

// Export and import both build the name here, so both need the same spelling of a table where file
// names are case-sensitive.
QString DataFile(const QString& folder, const QString& table)
{
    return QDir(folder).filePath(table + QStringLiteral(".data"));
}

// A binary COPY file: the 11-byte signature, flags, header extension, rows, and the trailer -1.
bool LooksLikeCopyFile(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1 がありません。").arg(QFileInfo(path).fileName());
        return false;
    }
    // The length is given because the signature ends in a zero byte, at which a plain C string
    // would stop.
    static const QByteArray signature("PGCOPY\n\xff\r\n\0", 11);
    // 19 bytes are the 11 of the signature, 4 of flags and 4 for the length of the header
    // extension.
    const QByteArray head = f.read(19);
    bool ok = head.size() == 19 && head.startsWith(signature);
    if (ok) {
        // The trailer is a 16-bit -1, two bytes of FF. A file that was cut off usually lacks it,
        // while the file of an empty table has it right after the header, 21 bytes in all.
        f.seek(f.size() - 2);
        ok = f.read(2) == QByteArray("\xff\xff", 2);
    }
    if (!ok)
        *why = QStringLiteral("%1 が壊れています。").arg(QFileInfo(path).fileName());
    return ok;
}

// The identity and serial columns of `tables` with their sequences: table, column, sequence.
QString SerialColumnsSql(const QStringList& tables)
{
    // Names go into the list as lower-case literals with quotes doubled, to match the catalogue.
    // An empty list becomes IN (''), which is valid SQL and matches no table.
    QStringList lower;
    for (const QString& t : tables)
        lower << u'\'' + QString(t).toLower().replace(u'\'', QLatin1String("''")) + u'\'';
    return QStringLiteral(
               "SELECT table_name, column_name, pg_get_serial_sequence(quote_ident(table_name), column_name) "
               "FROM information_schema.columns WHERE table_schema=current_schema() AND table_name IN (%1) "
               "AND pg_get_serial_sequence(quote_ident(table_name), column_name) IS NOT NULL "
               "ORDER BY table_name, column_name")
        .arg(lower.isEmpty() ? QStringLiteral("''") : lower.join(u','));
}

// Makes an SQL string literal by doubling the quotes inside: it's becomes 'it''s'. The jobs use it
// for sequence names, which are passed to the server as text.
QString SqlText(const QString& s)
{
    return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
}

// The counters file: "table,column" (lower case) -> next value. False when a line is damaged.
bool ReadSequenceFile(const QString& path, QHash<QString, qint64>& out, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1 を読めません。").arg(QFileInfo(path).fileName());
        return false;
    }
    // At most 1 MiB is read. Lines may end in CR LF or LF, and the empty piece after the last line
    // end is skipped in the loop.
    const QStringList lines = FromCp932(f.read(1 << 20)).split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(u',');
        // A line needs exactly three fields. "General,id,501" is stored as "general,id" with 501,
        // the key the import looks up. The number must be at least 1, and a repeated key keeps its
        // last value.
        bool ok = fields.size() == 3;
        const qint64 next = ok ? fields.at(2).trimmed().toLongLong(&ok) : 0;
        if (!ok || next < 1 || !IsSqlIdentifier(fields.at(0)) || !IsSqlIdentifier(fields.at(1))) {
            *why = QStringLiteral("%1 が壊れています。").arg(QFileInfo(path).fileName());
            return false;
        }
        out.insert(fields.at(0).toLower() + u',' + fields.at(1).toLower(), next);
    }
    return true;
}

// Removes every file of the folder, hidden ones included, and leaves subfolders alone. It must
// therefore be given only the import's temporary folder.
void ClearFolderFiles(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

} // namespace

void EndpointFromConnectionString(const QString& connectionString, PgEndpoint& out)
{
    const QHash<QString, QString> a = ParseOdbcConnectionString(connectionString);
    const QString dsn = a.value(QStringLiteral("dsn"));
    // Looks for all the spellings in the connection string first and only then in the data source,
    // so what the string says wins over odbc.ini.
    auto pick = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (const QString v = a.value(QLatin1String(k)).trimmed(); !v.isEmpty())
                return v;
        for (const char* k : keys)
            if (const QString v = DataSourceValue(dsn, k); !v.isEmpty())
                return v;
        return QString();
    };
    // The host may stay empty, in which case Connect leaves the choice to libpq.
    out.Host = pick({"servername", "server"});
    const QString port = pick({"port"});
    bool ok = false;
    const int p = port.toInt(&ok);
    // A port that is missing, not a number or outside 1 to 65535 becomes 5432, PostgreSQL's
    // standard port: "5433" is kept, "70000" is not.
    out.Port = ok && p > 0 && p <= 65535 ? p : 5432;
}

// Fills the endpoint from the program's live connection: host and port from its settings;
// database, user and start time from the server itself. The password comes from the caller because
// the server does not give it out.
bool ReadPgEndpoint(DbConnection& db, const QString& password, PgEndpoint& out, QString* error)
{
    // The server's own idea of its address (inet_server_addr) is NULL over a Unix socket, and
    // libpq would then fall back to its default socket: possibly another cluster's database of
    // the same name. The program's settings say where its connection went.
    DbReader r = db.query(QStringLiteral(
        "SELECT current_database(), current_user, CAST(pg_postmaster_start_time() AS text)"));
    if (!r.ok() || !r.next()) {
        // A query that ran but returned nothing has no database message, so it gets a text of its
        // own.
        if (error)
            *error = r.ok() ? QStringLiteral("no row") : r.error();
        return false;
    }
    EndpointFromConnectionString(db.database().databaseName(), out);
    out.Database = NzText(r.value(0));
    out.User = NzText(r.value(1));
    out.ServerStarted = NzText(r.value(2));
    out.Password = password;
    return true;
}

bool TestPgEndpoint(const PgEndpoint& endpoint, QString* error)
{
    // The connection is a temporary and is closed again as soon as the comparison is done.
    return Connect(endpoint, error) != nullptr;
}

QString BcpCommandLine(const QString& database, const QString& table, bool exportJob, const QString& dataFolder,
                       const QString& uid, const QString& pwd, const QString& serverName,
                       const QString& extraImportOptions)
{
    // Only builds the text and starts nothing. The two directions differ in the word "out" or "in"
    // and in the import's additions: -E keeps the identity values of the file, -k keeps nulls
    // instead of column defaults, and the extra options follow at the end.
    return database + QStringLiteral(".dbo.") + table + (exportJob ? QStringLiteral(" out ") : QStringLiteral(" in "))
           + u'"' + dataFolder + u'\\' + table + QStringLiteral(".data") + u'"' + QStringLiteral(" -n ")
           + QStringLiteral(" -U ") + uid + QStringLiteral(" -P ") + pwd + u' '
           + (exportJob ? QString() : QStringLiteral("-E -k")) + QStringLiteral(" -S ") + serverName + u' '
           + (exportJob ? QString() : extraImportOptions);
}

QString SqlServerBackupSql(const QString& database, const QString& file)
{
    QString d = database, f = file;
    // Each name is escaped for its place, the database inside brackets and the file inside quotes:
    // a]b becomes [a]]b].
    d.replace(QLatin1String("]"), QLatin1String("]]"));
    f.replace(QLatin1String("'"), QLatin1String("''"));
    // Both texts go in with one call of arg, so a "%2" inside the database name is not mistaken
    // for a placeholder. WITH INIT overwrites the backup sets already in the file.
    return QStringLiteral("BACKUP DATABASE [%1] TO DISK=N'%2' WITH INIT, STATS=10").arg(d, f);
}

QStringList ClassicExportTables(bool hasHighwayDistance, bool hasSupplyFuel)
{
    // The fixed part of the list, taken by position from KnownTables. The two tables that may be
    // absent follow it.
    QStringList t = KnownTables().mid(0, 19);
    if (hasHighwayDistance)
        t << QStringLiteral("HighwayDistance");
    if (hasSupplyFuel)
        t << QStringLiteral("SupplyFuel");
    return t;
}

// Puts the schema's tables into export order: the classic ones first in their fixed order, then
// the rest by name. From "zz", "opdata" and "belongs" come Belongs, OpData, zz. The spelling
// chosen here also names the data files.
QStringList ExportTableList(const QStringList& schemaTables)
{
    QHash<QString, QString> present;   // lower case -> spelling
    for (const QString& t : schemaTables)
        present.insert(t.toLower(), t);
    QStringList out;
    for (const QString& t : ClassicExportTables(true, true)) {
        // Taking a table out of `present` tells whether the schema has it and leaves exactly the
        // other tables for the second part.
        if (present.remove(t.toLower()))
            out << t;
    }
    QStringList rest;
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        QString name = it.value();
        // A name that differs from a known table only by case takes the known spelling, tenkomst
        // becoming TenkoMst. An unknown table keeps the catalogue's.
        for (const QString& k : KnownTables())
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                name = k;
        rest << name;
    }
    // The iteration order of a QHash is not defined, so without the sort the order could change
    // from run to run.
    std::sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out + rest;
}

QStringList SchemaTables(DbConnection& db)
{
    // A failed query gives an empty list and no message. pg_tables holds tables only, so views are
    // not listed.
    QStringList out;
    DbReader r = db.query(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname=current_schema()"));
    while (r.ok() && r.next())
        out << NzText(r.value(0));
    return out;
}

// ---- Export ------------------------------------------------------------------------------

JobResult ExportDatabase(const PgEndpoint& endpoint, const QStringList& tables, const QString& folder, bool pack,
                         const QDateTime& now, const QString& jobName, const JobProgress& progress)
{
    const QString failed = jobName + QStringLiteral("中に、エラーが発生しました。");
    auto failure = [&](const QString& reason) { return JobResult{false, failed + u'\n' + reason, reason}; };
    QDir dir(folder);
    // The folder must already exist, as the export does not create it.
    if (folder.isEmpty() || !dir.exists())
        return failure(QStringLiteral("フォルダー %1 がありません。").arg(folder));
    QString error;
    PgConn conn = Connect(endpoint, &error);
    if (!conn)
        return {false, QStringLiteral("BCPコマンド起動エラーが発生しました。処理を中断します。") + u'\n' + error, error};
    // An export that stops midway must not look complete.
    const QString info = dir.filePath(QLatin1String(kBackupInfoFile));
    if (QFileInfo::exists(info) && !QFile::remove(info))
        return failure(QStringLiteral("%1 を削除できません。").arg(info));
    // A counters file from an earlier run must go as well, or an export that stops before writing
    // its own would leave old counters beside new rows.
    const QString sequences = dir.filePath(QLatin1String(kSequenceFile));
    if (QFileInfo::exists(sequences) && !QFile::remove(sequences))
        return failure(QStringLiteral("%1 を削除できません。").arg(sequences));
    // All COPY commands of the transaction read one snapshot. Without it, a trip saved between two
    // of them could be in General but lack its rows in a table copied earlier.
    if (!Exec(conn.get(), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), &error))
        return failure(error);
    const int n = int(tables.size());
    for (int i = 0; i < n; ++i) {
        const QString& t = tables.at(i);
        progress.message(jobName + QStringLiteral("処理中．．．%1/%2 (%3)").arg(i + 1).arg(n).arg(t));
        QFile out(DataFile(folder, t));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failure(out.fileName() + QStringLiteral(": ") + out.errorString());
        const QString sql = QStringLiteral("COPY %1 TO STDOUT (FORMAT binary)").arg(Ident(conn.get(), t));
        PgResult start(PQexec(conn.get(), sql.toUtf8().constData()));
        if (PQresultStatus(start.get()) != PGRES_COPY_OUT)
            return failure(t + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(start.get())).trimmed());
        bool writeOk = true;
        QString writeError;
        for (;;) {
            // With 0 as the last argument the call waits for the next row. The buffer belongs to
            // libpq and must be freed after each turn.
            char* buf = nullptr;
            const int len = PQgetCopyData(conn.get(), &buf, 0);
            if (len > 0) {
                // After a failed write the loop still reads to the end, because the result of the
                // COPY can be fetched only when its data has been taken.
                if (writeOk && out.write(buf, len) != len) {
                    writeOk = false;
                    writeError = out.errorString();
                }
                PQfreemem(buf);
                continue;
            }
            break;   // -1 done, -2 error: the result tells
        }
        // The first result tells whether the COPY succeeded. The others are read until null, which
        // libpq requires before the connection takes another command.
        PgResult end(PQgetResult(conn.get()));
        const bool copied = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        while (PGresult* extra = PQgetResult(conn.get()))
            PQclear(extra);
        // Writes are buffered, so a full disk may show only now. Without this test a shortened
        // file would count as exported.
        if (writeOk && !out.flush()) {
            writeOk = false;
            writeError = out.errorString();
        }
        out.close();
        if (writeOk && out.error() != QFileDevice::NoError) {
            writeOk = false;
            writeError = out.errorString();
        }
        if (!copied)
            return failure(t + QStringLiteral(": ") + ConnError(conn.get()));
        if (!writeOk)
            return failure(out.fileName() + QStringLiteral(": ") + writeError);
        progress.bar(i + 1, n);
    }
    // Each sequence's own next value, read after the rows: it lies past every ID they hold, and
    // past the IDs of rows deleted before the export.
    QByteArray counters;
    {
        PgResult seqs(PQexec(conn.get(), SerialColumnsSql(tables).toUtf8().constData()));
        if (PQresultStatus(seqs.get()) != PGRES_TUPLES_OK)
            return failure(QString::fromUtf8(PQresultErrorMessage(seqs.get())).trimmed());
        for (int r = 0; r < PQntuples(seqs.get()); ++r) {
            const QString table = QString::fromUtf8(PQgetvalue(seqs.get(), r, 0));
            const QString column = QString::fromUtf8(PQgetvalue(seqs.get(), r, 1));
            const QString seq = QString::fromUtf8(PQgetvalue(seqs.get(), r, 2));
            // The value the sequence would hand out next: with last_value 500, step 1 and
            // is_called true it is 501, while an unused sequence at 1 stays at 1.
            // pg_get_serial_sequence returns a name that is already quoted and qualified, so it
            // can stand in FROM as it is.
            const QString sql = QStringLiteral(
                                    "SELECT CASE WHEN s.is_called THEN s.last_value + p.seqincrement ELSE s.last_value END "
                                    "FROM %1 s, pg_sequence p WHERE p.seqrelid = %2::regclass")
                                    .arg(seq, SqlText(seq));
            PgResult next(PQexec(conn.get(), sql.toUtf8().constData()));
            if (PQresultStatus(next.get()) != PGRES_TUPLES_OK || PQntuples(next.get()) != 1)
                return failure(seq + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(next.get())).trimmed());
            // The catalogue gives lower case, and the file carries the spelling of the export
            // list.
            QString name = table;
            for (const QString& t : tables)
                if (t.compare(table, Qt::CaseInsensitive) == 0)
                    name = t;
            counters += ToCp932(name + u',' + column + u',' + QString::fromLatin1(PQgetvalue(next.get(), 0, 0)) +
                                QStringLiteral("\r\n"));
        }
    }
    // Ends a transaction that only read. The rows are already in their files, so the result is not
    // needed, and the connection is given up before the slow packing.
    Exec(conn.get(), QStringLiteral("COMMIT"), nullptr);
    conn.reset();
    {
        // Written even when no table has a sequence, as the packing step below expects the file
        // among its members.
        QFile f(sequences);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(counters) != counters.size() || !f.flush()) {
            const QString why = sequences + QStringLiteral(": ") + f.errorString();
            f.close();
            QFile::remove(sequences);
            return failure(why);
        }
    }

    {
        // Written last, because this file is what makes the folder count as an export. If writing
        // it fails, it is removed again and the folder is not taken for one.
        QFile f(info);
        // The C locale keeps plain digits and separators, and CheckExportData returns this text as
        // the export date.
        const QByteArray line = ToCp932(QLocale::c().toString(now, QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("\r\n"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(line) != line.size() || !f.flush()) {
            const QString why = info + QStringLiteral(": ") + f.errorString();
            f.close();
            QFile::remove(info);
            return failure(why);
        }
        f.close();
        if (f.error() != QFileDevice::NoError) {
            QFile::remove(info);
            return failure(info + QStringLiteral(": ") + f.errorString());
        }
    }
    if (!pack)
        return {true, jobName + QStringLiteral("が終了しました。"), {}};

    // One archiver run adds every member, the description file first; the loose files go only
    // once the archive lists all of them.
    const QString archive = dir.filePath(QLatin1String(kArchiveName));
    // The archive grows under the name with .7z added and takes its final name only after both
    // runs have succeeded. Results of earlier runs are removed under both names, since "a" would
    // add to an existing archive.
    const QString made = archive + QStringLiteral(".7z");
    QFile::remove(archive);
    QFile::remove(made);
    progress.message(QStringLiteral("圧縮処理中．．．%1/%1 (%2)").arg(n + 1).arg(QLatin1String(kArchiveName)));
    // 7-Zip orders the members it adds in one run by name: the description file goes in first on
    // its own, then every table file in one more run.
    const QStringList common = {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mhe=on"),
                                QStringLiteral("-p") + ArchivePassword(), QStringLiteral("--"), made};
    QStringList members = {QLatin1String(kBackupInfoFile)};
    QStringList tableFiles{QLatin1String(kSequenceFile)};
    for (const QString& t : tables)
        tableFiles << t + QStringLiteral(".data");
    members += tableFiles;
    QString output;
    int rc = RunSevenZip(common + QStringList{QLatin1String(kBackupInfoFile)}, folder, &output);
    // Adds to the archive the first run created, and so runs only if that one returned 0.
    if (rc == 0)
        rc = RunSevenZip(common + tableFiles, folder, &output);
    QStringList listed;
    const bool renamed = rc == 0 && QFile::rename(made, archive);
    if (renamed)
        ListSevenZip(archive, ArchivePassword(), &listed);
    // Both lists are sorted because only the set of names counts, not their order.
    QStringList want = members;
    QStringList got = listed;
    want.sort();
    got.sort();
    // On any difference the archive is removed under both names and the loose files stay, so the
    // folder can still be imported in the loose form. With a return code of 0 the reason shows the
    // members listed against those expected.
    if (!renamed || listed.size() != members.size() || got != want) {
        QFile::remove(made);
        QFile::remove(archive);
        const QString reason = rc == 0 ? QStringLiteral("%1 / %2").arg(listed.size()).arg(members.size()) : output.trimmed();
        return {false, QStringLiteral("圧縮中に、エラーが発生しました。(ファイル数)\r再度、実行してください。"), reason};
    }
    // From here the folder holds the packed form only. A description file left behind would make
    // CheckExportData report loose files.
    for (const QString& m : members)
        dir.remove(m);
    progress.bar(n, n);
    return {true, jobName + QStringLiteral("が終了しました。"), {}};
}

// ---- Import ------------------------------------------------------------------------------

ExportFolderInfo CheckExportData(const QString& folder, const QString& tempFolder)
{
    // The form stays None unless a description file is found, loose in the folder or inside the
    // archive.
    ExportFolderInfo result;
    if (folder.isEmpty())
        return result;
    QString infoPath = QDir(folder).filePath(QLatin1String(kBackupInfoFile));
    // Loose files win when the folder also holds an archive.
    if (QFileInfo(infoPath).isFile()) {
        result.Form = ExportForm::Loose;
    } else {
        const QString archive = QDir(folder).filePath(QLatin1String(kArchiveName));
        if (!QFileInfo(archive).isFile() || !IsSevenZipFile(archive) || tempFolder.isEmpty())
            return result;
        QDir().mkpath(tempFolder);
        const QString unpacked = QDir(tempFolder).filePath(QLatin1String(kBackupInfoFile));
        // An old copy in the temporary folder has to go first: whether the file exists afterwards
        // is the only test of the unpacking, as the return code is not used.
        QFile::remove(unpacked);
        RunSevenZip({QStringLiteral("x"), QStringLiteral("-aoa"), QStringLiteral("-t7z"),
                     QStringLiteral("-p") + ArchivePassword(), QStringLiteral("-o") + tempFolder, QStringLiteral("--"),
                     archive, QLatin1String(kBackupInfoFile)});
        if (!QFileInfo(unpacked).isFile())
            return result;
        infoPath = unpacked;
        result.Form = ExportForm::Packed;
    }
    QFile f(infoPath);
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = FromCp932(f.readAll());
        // Takes the first line and of that the part before a comma: "2024/05/01 10:20:30" followed
        // by CR LF gives the whole date and time. If the file cannot be opened, the form is still
        // reported and the date stays empty.
        QString line = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
        result.ExportDate = line.section(u',', 0, 0);
    }
    return result;
}

JobResult ImportDatabase(const PgEndpoint& endpoint, const QStringList& tables, const QString& folder,
                         const QString& tempFolder, const std::function<void()>& stopImportServer,
                         const JobProgress& progress)
{
    const QString failed = QStringLiteral("インポート中に、エラーが発生しました。");
    auto failure = [&](const QString& reason) { return JobResult{false, failed + u'\n' + reason, reason}; };
    // For a packed export this already unpacks the description file into the temporary folder.
    const ExportFolderInfo form = CheckExportData(folder, tempFolder);
    if (form.Form == ExportForm::None)
        return {false, QStringLiteral("エクスポートされたデータがありません。"), {}};
    const int n = int(tables.size());
    QString dataFolder = folder;
    if (form.Form == ExportForm::Packed) {
        // Files left by an earlier import could pass the check below in place of missing members,
        // so the folder is emptied before unpacking.
        ClearFolderFiles(tempFolder);
        progress.message(QStringLiteral("解凍処理中．．．%1/%1 (%2)").arg(n + 1).arg(QLatin1String(kArchiveName)));
        // Members outside the target folder refuse the whole archive.
        const int rc = Extract7zArchive(nullptr, QDir(folder).filePath(QLatin1String(kArchiveName)), tempFolder);
        if (rc != 0) {
            ClearFolderFiles(tempFolder);
            return failure(QStringLiteral("%1 を解凍できません。(%2)").arg(QLatin1String(kArchiveName)).arg(rc));
        }
        dataFolder = tempFolder;
    }
    // Every file is checked before anything is emptied.
    for (const QString& t : tables) {
        QString why;
        if (!LooksLikeCopyFile(DataFile(dataFolder, t), &why)) {
            if (form.Form == ExportForm::Packed)
                ClearFolderFiles(tempFolder);
            return failure(why);
        }
    }
    // An export older than the counters file has none: its sequences follow the rows loaded.
    QHash<QString, qint64> counters;
    if (const QString path = QDir(dataFolder).filePath(QLatin1String(kSequenceFile)); QFileInfo::exists(path)) {
        QString why;
        if (!ReadSequenceFile(path, counters, &why)) {
            if (form.Form == ExportForm::Packed)
                ClearFolderFiles(tempFolder);
            return failure(why);
        }
    }
    QString error;
    PgConn conn = Connect(endpoint, &error);
    if (!conn)
        return {false, QStringLiteral("BCPコマンド起動エラーが発生しました。処理を中断します。") + u'\n' + error, error};
    // Called only when the files have passed and the connection stands, so an import refused
    // earlier leaves the server running. It comes before the TRUNCATE, which needs exclusive locks
    // on the tables.
    if (stopImportServer)
        stopImportServer();

    // Every failure after this point ends here. PostgreSQL also undoes the TRUNCATE in a rollback,
    // so the old rows are back in full.
    auto rollback = [&](const QString& reason) {
        Exec(conn.get(), QStringLiteral("ROLLBACK"), nullptr);
        if (form.Form == ExportForm::Packed)
            ClearFolderFiles(tempFolder);
        return failure(reason);
    };
    // A table another session keeps busy gives a clear failure instead of an endless wait.
    if (!Exec(conn.get(), QStringLiteral("BEGIN"), &error)
        || !Exec(conn.get(), QStringLiteral("SET LOCAL lock_timeout = '60s'"), &error))
        return rollback(error);
    QStringList idents;
    for (const QString& t : tables)
        idents << Ident(conn.get(), t);
    progress.message(QStringLiteral("DB削除処理中．．．%1/%1").arg(n));
    // All tables go into one command because PostgreSQL refuses to truncate a table that a foreign
    // key of another table refers to, unless both are named together.
    if (!Exec(conn.get(), QStringLiteral("TRUNCATE ") + idents.join(QStringLiteral(", ")), &error))
        return rollback(error);
    for (int i = 0; i < n; ++i) {
        const QString& t = tables.at(i);
        progress.message(QStringLiteral("インポート処理中．．．%1/%2 (%3)").arg(i + 1).arg(n).arg(t));
        QFile in(DataFile(dataFolder, t));
        if (!in.open(QIODevice::ReadOnly))
            return rollback(in.fileName() + QStringLiteral(": ") + in.errorString());
        const QString sql = QStringLiteral("COPY %1 FROM STDIN (FORMAT binary)").arg(idents.at(i));
        PgResult start(PQexec(conn.get(), sql.toUtf8().constData()));
        if (PQresultStatus(start.get()) != PGRES_COPY_IN)
            return rollback(t + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(start.get())).trimmed());
        bool sent = true;
        // Sends the file in pieces of 1 MiB, which need not end at a row, as the server joins them
        // again.
        while (sent && !in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                break;
            sent = PQputCopyData(conn.get(), chunk.constData(), int(chunk.size())) == 1;
        }
        const bool readOk = in.error() == QFileDevice::NoError;
        // With a message instead of null the server makes the COPY fail, so a file that was read
        // or sent only in part is not loaded as if it were whole.
        PQputCopyEnd(conn.get(), readOk && sent ? nullptr : "file read failed");
        PgResult end(PQgetResult(conn.get()));
        const bool copied = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        const QString why = copied ? QString() : QString::fromUtf8(PQresultErrorMessage(end.get())).trimmed();
        // libpq takes no further command until the results have been read to null, and the
        // rollback needs the connection as well.
        while (PGresult* extra = PQgetResult(conn.get()))
            PQclear(extra);
        if (!copied)
            return rollback(t + QStringLiteral(": ") + (why.isEmpty() ? ConnError(conn.get()) : why));
        progress.bar(i + 1, n);
    }
    // Identity and serial columns go on where the source's sequences stood, and in any case
    // past the highest value loaded.
    PgResult seqs(PQexec(conn.get(), SerialColumnsSql(tables).toUtf8().constData()));
    if (PQresultStatus(seqs.get()) != PGRES_TUPLES_OK)
        return rollback(QString::fromUtf8(PQresultErrorMessage(seqs.get())).trimmed());
    for (int r = 0; r < PQntuples(seqs.get()); ++r) {
        const QString table = QString::fromUtf8(PQgetvalue(seqs.get(), r, 0));
        const QString column = QString::fromUtf8(PQgetvalue(seqs.get(), r, 1));
        const QString seq = QString::fromUtf8(PQgetvalue(seqs.get(), r, 2));
        // Without a stored counter the value is 1, and the highest value loaded decides alone.
        const qint64 sourceNext = counters.value(table.toLower() + u',' + column.toLower(), 1);
        // With a stored 501 and a highest value of 480 the sequence is set to 501, without a
        // stored value to 481, and for an empty table to 1. The final false makes the next ID
        // exactly this number and not the one after it.
        const QString set = QStringLiteral("SELECT setval(%1, GREATEST(%4, COALESCE((SELECT MAX(%2) FROM %3), 0) + 1), false)")
                                .arg(SqlText(seq), Ident(conn.get(), column), Ident(conn.get(), table))
                                .arg(sourceNext);
        if (!Exec(conn.get(), set, &error))
            return rollback(error);
    }
    if (!Exec(conn.get(), QStringLiteral("COMMIT"), &error))
        return rollback(error);
    if (form.Form == ExportForm::Packed)
        ClearFolderFiles(tempFolder);
    return {true,
            QStringLiteral("インポートが終了しました。\r\rインポートデータを適用するため、ロダミナを終了します。\r\r"
                           "必要に応じ、ロダミナを再度、起動してください。\r\r[OK] を押してください。\r"),
            {}};
}

// ---- Deletions ---------------------------------------------------------------------------

JobResult DeleteAllTables(DbConnection& db, const QStringList& tables)
{
    // The names go into the SQL unquoted, so each must be a plain identifier. The first that is
    // not ends the job before a transaction begins.
    QStringList names;
    for (const QString& t : tables) {
        if (!IsSqlIdentifier(t))
            return {false, QStringLiteral("削除中に、エラーが発生しました。"), t};
        names << t;
    }
    if (!db.beginTransaction())
        return {false, QStringLiteral("削除中に、エラーが発生しました。") + u'\n' + db.lastError(), db.lastError()};
    // PostgreSQL empties all tables with one TRUNCATE. For another engine the text stays empty,
    // which selects the DELETE for each table in list order below.
    const QString sql = db.engine() == DbEngine::PostgreSql ? QStringLiteral("TRUNCATE ") + names.join(QStringLiteral(", "))
                                                             : QString();
    bool ok = true;
    if (!sql.isEmpty()) {
        ok = db.execute(sql);
    } else {
        for (const QString& t : names)
            if (!(ok = db.execute(QStringLiteral("DELETE FROM ") + t)))
                break;
    }
    if (!ok || !db.commit()) {
        // The message is kept before the rollback, whose own outcome could replace it.
        const QString why = db.lastError();
        db.rollback();
        return {false, QStringLiteral("削除中に、エラーが発生しました。") + u'\n' + why, why};
    }
    return {true, QStringLiteral("全削除が終了しました。"), {}};
}

QDateTime PurgeCutoff(const QDate& picked)
{
    // Goes back to midnight on the first of the month: 17 May gives 1 May 00:00. PurgeTrips
    // compares with "earlier than", so the picked month itself is kept.
    return QDateTime(QDate(picked.year(), picked.month(), 1), QTime(0, 0, 0));
}

QStringList PurgeCascade(DbConnection& db)
{
    // The order is part of the deletion. TenkoAns is found through TenkoLog and so comes before
    // it, and General stands last because the other statements pick their rows through it.
    static const QStringList order = {
        QStringLiteral("EventLog"), QStringLiteral("OpData"), QStringLiteral("OpDataSub"), QStringLiteral("DriversTime"),
        QStringLiteral("CruisingSpeed"), QStringLiteral("PeakOfRev"), QStringLiteral("RevValue"),
        QStringLiteral("GSensorAv"), QStringLiteral("TenkoAns"), QStringLiteral("TenkoLog"),
        QStringLiteral("AlldataWarn"), QStringLiteral("NP_Zisseki"), QStringLiteral("NP_ZissekiShobun"),
        QStringLiteral("Mi_EventOpt"), QStringLiteral("JL_Payment"), QStringLiteral("TruckExpDetails"),
        QStringLiteral("TruckCost"), QStringLiteral("GeneralCost"), QStringLiteral("EntrysNew"),
        QStringLiteral("CriterionHistory"), QStringLiteral("DriversOfOp"), QStringLiteral("DeliveryResults"),
        QStringLiteral("HighwayDistance"), QStringLiteral("ConsumpFuel"), QStringLiteral("SupplyFuel"),
        QStringLiteral("QEVU_GeneralCheck"), QStringLiteral("QEVU_TenkoLog"), QStringLiteral("General")};
    QStringList out;
    // Tables this database does not have are left out, so the purge sends no statement for them.
    for (const QString& t : order)
        if (ExistsTable(db, t))
            out << t;
    return out;
}

JobResult PurgeTrips(DbConnection& db, const QDateTime& cutoff, int* tripCount, const JobProgress& progress)
{
    const QString failed = QStringLiteral("データ削除に失敗しました。");
    if (tripCount)
        *tripCount = 0;
    // An invalid cutoff selects all trips: the condition and its parameter then disappear
    // together, so placeholders and values still match.
    const bool all = !cutoff.isValid();
    const QString where = all ? QString() : QStringLiteral(" WHERE StartTime<?");
    const QVariantList params = all ? QVariantList() : QVariantList{cutoff};
    bool ok = false;
    // Nothing to purge is a success with an empty message, and in that case no transaction is
    // opened.
    const int trips = int(NzNumber(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General") + where, params, &ok)));
    if (!ok)
        return {false, failed + u'\n' + db.lastError(), db.lastError()};
    if (trips == 0)
        return {true, {}, {}};
    const QStringList cascade = PurgeCascade(db);
    // A subquery and not a stored list of IDs, so every statement evaluates it again and the trips
    // must still be in General until the last step.
    const QString chosen = QStringLiteral("(SELECT ID FROM General") + where + u')';
    if (!db.beginTransaction())
        return {false, failed + u'\n' + db.lastError(), db.lastError()};
    const QString serverTime = GetServerDateTime(db);
    int step = 0;
    for (const QString& t : cascade) {
        progress.message(QStringLiteral("[%1]削除中： %2 / %3").arg(t).arg(++step).arg(cascade.size()));
        QString sql;
        QVariantList p = params;
        if (t == u"TenkoAns") {
            // The answers carry no trip ID, so they are reached in two steps, from the trip to
            // TenkoLog and from there by TenkoLogID.
            sql = QStringLiteral("DELETE FROM TenkoAns WHERE TenkoLogID IN (SELECT TenkoLogID FROM TenkoLog WHERE GeneralID IN ")
                  + chosen + u')';
        } else if (t == u"AlldataWarn") {
            // The data-check warnings belong to a trip by vehicle, start and end.
            sql = QStringLiteral("DELETE FROM AlldataWarn WHERE EXISTS (SELECT 1 FROM General g WHERE g.TruckID=AlldataWarn.TruckID"
                                 " AND g.StartTime=AlldataWarn.StartTime AND g.EndTime=AlldataWarn.EndTime")
                  + (all ? QString() : QStringLiteral(" AND g.StartTime<?")) + u')';
        } else if (t == u"EntrysNew") {
            // Delivery entries outlive their trips, detached.
            sql = QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID IN ") + chosen;
            // Values are bound in the order of the placeholders, and the one for REC_UpDate stands
            // before the cutoff inside the subquery.
            p.prepend(QDateTime::fromString(serverTime, QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        } else if (t == u"TruckExpDetails") {
            // In this table the trip's ID is in the column ID and not in GeneralID.
            sql = QStringLiteral("DELETE FROM TruckExpDetails WHERE ID IN ") + chosen;
        } else if (t == u"General") {
            sql = QStringLiteral("DELETE FROM General") + where;
        } else {
            sql = QStringLiteral("DELETE FROM %1 WHERE GeneralID IN ").arg(t) + chosen;
        }
        // One failing table undoes the whole purge, so no trip is left with only part of its rows.
        if (!db.execute(sql, p)) {
            const QString why = t + QStringLiteral(": ") + db.lastError();
            db.rollback();
            return {false, failed + u'\n' + why, why};
        }
        progress.bar(step, int(cascade.size()));
    }
    if (!db.commit()) {
        const QString why = db.lastError();
        db.rollback();
        return {false, failed + u'\n' + why, why};
    }
    // The count is set only after the commit and stays 0 on failure. The VACUUM below has to come
    // after the commit too, since PostgreSQL refuses it inside a transaction, and its result does
    // not change that of the purge.
    if (tripCount)
        *tripCount = trips;
    // The freed space and the planner's figures follow the purge.
    if (db.engine() == DbEngine::PostgreSql)
        db.execute(QStringLiteral("VACUUM (ANALYZE) ") + cascade.join(QStringLiteral(", ")));
    return {true, {}, {}};
}

// ---- Backup file -------------------------------------------------------------------------

void SetPgDumpProgram(const QString& program)
{
    // An empty name restores the default, which is looked up in the search path.
    pgDumpProgram() = program.isEmpty() ? QStringLiteral("pg_dump") : program;
}

void SetPgRestoreProgram(const QString& program)
{
    pgRestoreProgram() = program.isEmpty() ? QStringLiteral("pg_restore") : program;
}

QString BackupFileName(const QString& database, const QDateTime& now)
{
    // For "main" on 1 May 2024 at 09:08:07 this gives main_20240501090807.bkf, so names sort by
    // time.
    return database + u'_' + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".bkf");
}

JobResult BackupDatabaseFile(const PgEndpoint& endpoint, const QString& folder, const QDateTime& now,
                             QString* filePath, const JobProgress& progress)
{
    const QString failed = QStringLiteral("データベースのバックアップに失敗しました。");
    const QString file = QDir(folder).filePath(BackupFileName(endpoint.Database, now));
    // Set before any work is done, so the caller knows the intended name even when the backup
    // fails.
    if (filePath)
        *filePath = file;
    // The dump is written beside its final name and renamed once it is whole and readable.
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    // Both programs get the connection through libpq's PG variables. An empty password removes
    // PGPASSWORD, so that one inherited from the program's own environment is not used.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!endpoint.Host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), endpoint.Host);
    if (endpoint.Port > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(endpoint.Port));
    env.insert(QStringLiteral("PGDATABASE"), endpoint.Database);
    env.insert(QStringLiteral("PGUSER"), endpoint.User);
    if (endpoint.Password.isEmpty())
        env.remove(QStringLiteral("PGPASSWORD"));
    else
        env.insert(QStringLiteral("PGPASSWORD"), endpoint.Password);

    // Every failure removes the partial file, so nothing half-written stays beside the backups.
    auto fail = [&](const QString& why) {
        QFile::remove(partial);
        return JobResult{false, failed + u'\n' + why, why};
    };
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    // -Fc writes the custom format, which pg_restore can list below. -v makes pg_dump name its
    // steps on the error channel, from which the loop takes its progress.
    dump.start(pgDumpProgram(), {QStringLiteral("-Fc"), QStringLiteral("-v"), QStringLiteral("-f"), partial});
    if (!dump.waitForStarted(30000))
        return fail(pgDumpProgram() + QStringLiteral(": ") + dump.errorString());
    // Progress from the verbose lines that name each table as its rows are dumped.
    int tables = 0;
    QByteArray pending, lastLines;
    while (dump.state() != QProcess::NotRunning) {
        // Waits at most 200 ms in each turn, so the window still handles events while a large
        // table is dumped.
        dump.waitForReadyRead(200);
        pending += dump.readAllStandardError();
        qsizetype nl;
        // Output can break off in the middle of a line. Only complete lines are taken, and the
        // rest waits in `pending` for the next read.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            // The table's name is the part between the first two quotation marks. If the wording
            // does not match, only the progress text stands still and the backup is not affected.
            if (line.contains(QLatin1String("dumping contents of table"))) {
                ++tables;
                progress.message(QStringLiteral("データベースバックアップ中：%1").arg(line.section(u'"', 1, 1)));
            }
            // Only the last 2000 bytes are kept, enough for an error text however long the dump
            // runs.
            lastLines = (lastLines + line.toUtf8() + '\n').right(2000);
        }
        // No total is known beforehand, so 0 is passed, which JobIndicator::setProgress ignores.
        // The call after this one keeps the window responsive instead.
        progress.bar(tables, 0);
        QCoreApplication::processEvents();
    }
    dump.waitForFinished(-1);
    // Picks up what arrived after the last read, where the reason of a failure is usually found.
    lastLines += pending + dump.readAllStandardError();
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        // A start of -3 counts from the end, so the message shows the last three lines.
        const QString tail = QString::fromUtf8(lastLines).trimmed().section(u'\n', -3);
        return fail(QStringLiteral("pg_dump (%1): %2").arg(dump.exitCode()).arg(tail));
    }
    QProcess list;
    list.setProcessEnvironment(env);
    list.start(pgRestoreProgram(), {QStringLiteral("--list"), partial});
    // Also false when pg_restore could not be started, so a dump that was not verified does not
    // get its final name.
    if (!list.waitForFinished(-1) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return fail(QStringLiteral("pg_restore --list: ") + QString::fromUtf8(list.readAllStandardError()).trimmed());
    // QFile::rename does not overwrite, so a backup of the same name must be removed first.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        return fail(QStringLiteral("%1 を置き換えられません。").arg(file));
    if (!QFile::rename(partial, file))
        return fail(QStringLiteral("%1 に名前を変更できません。").arg(file));
    return {true, QStringLiteral("データベースバックアップ完了\n\n") + QFileInfo(file).fileName(), {}};
}

// ---- Disk panel --------------------------------------------------------------------------

DiskPanel DiskPanelFigures(bool isLocal, double sizeLimit, double capacity, double used, double freeSpaceLimit)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const double gib = 1024.0 * 1024.0 * 1024.0;
    DiskPanel p;
    if (!isLocal) {
        p.TotalCaption = QStringLiteral("データ領域:");
        p.UsedCaption = QStringLiteral("使用領域:");
        // The share used is labelled as that of the disk here, but it stays hidden because
        // PercentVisible follows isLocal.
        p.PercentCaption = QStringLiteral("HDD使用率：");
    } else if (sizeLimit > 0) {
        p.TotalCaption = QStringLiteral("データ領域:");
        p.UsedCaption = QStringLiteral("ﾃﾞｰﾀ使用量:");
        p.PercentCaption = QStringLiteral("ﾃﾞｰﾀ使用率:");
    } else {
        p.TotalCaption = QStringLiteral("HDD総容量：");
        p.UsedCaption = QStringLiteral("HDD使用量：");
        p.PercentCaption = QStringLiteral("HDD使用率：");
    }
    // Capacity and use are in bytes and are shown in units of 1024 to the third power with one
    // decimal: 1610612736 reads "1.5". A negative figure stands for unknown and shows dashes.
    p.Total = capacity < 0 ? QStringLiteral("-----") : en.toString(capacity / gib, 'f', 1);
    p.Used = used < 0 ? QStringLiteral("-----") : en.toString(used / gib, 'f', 1);
    p.PercentVisible = isLocal;
    // For a remote server the percentage stays empty and the alert off, whatever the figures are.
    // For a local one a capacity of 0 shows dashes instead of dividing by zero.
    if (isLocal) {
        p.Percent = capacity > 0 ? en.toString(used / capacity * 100.0, 'f', 1) : QStringLiteral("-----");
        // Unknown figures (-1) say nothing about the space left.
        p.Alert = capacity >= 0 && used >= 0 && capacity - used < freeSpaceLimit;
    }
    return p;
}
