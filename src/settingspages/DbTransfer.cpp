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

#include <memory>

namespace {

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

struct PgConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConn = std::unique_ptr<PGconn, PgConnDeleter>;
struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

PgConn Connect(const PgEndpoint& e, QString* error)
{
    const QByteArray host = e.Host.toUtf8(), port = e.Port > 0 ? QByteArray::number(e.Port) : QByteArray(),
                     db = e.Database.toUtf8(), user = e.User.toUtf8(), pwd = e.Password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "application_name", nullptr};
    const char* values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.isEmpty() ? nullptr : port.constData(),
                            db.constData(),
                            user.isEmpty() ? nullptr : user.constData(),
                            pwd.isEmpty() ? nullptr : pwd.constData(),
                            "UTF8",
                            "zizodazuda-export",
                            nullptr};
    PgConn conn(PQconnectdbParams(keys, values, 0));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        if (error)
            *error = conn ? QString::fromUtf8(PQerrorMessage(conn.get())).trimmed() : QStringLiteral("out of memory");
        return nullptr;
    }
    return conn;
}

QString ConnError(PGconn* c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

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

QString Ident(PGconn* c, const QString& name)
{
    const QByteArray n = name.toLower().toUtf8();
    char* q = PQescapeIdentifier(c, n.constData(), size_t(n.size()));
    const QString out = q ? QString::fromUtf8(q) : QString();
    PQfreemem(q);
    return out;
}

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
    static const QByteArray signature("PGCOPY\n\xff\r\n\0", 11);
    const QByteArray head = f.read(19);
    bool ok = head.size() == 19 && head.startsWith(signature);
    if (ok) {
        f.seek(f.size() - 2);
        ok = f.read(2) == QByteArray("\xff\xff", 2);
    }
    if (!ok)
        *why = QStringLiteral("%1 が壊れています。").arg(QFileInfo(path).fileName());
    return ok;
}

void ClearFolderFiles(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

} // namespace

bool ReadPgEndpoint(DbConnection& db, const QString& password, PgEndpoint& out, QString* error)
{
    DbReader r = db.query(QStringLiteral(
        "SELECT host(inet_server_addr()), inet_server_port(), current_database(), current_user"));
    if (!r.ok() || !r.next()) {
        if (error)
            *error = r.ok() ? QStringLiteral("no row") : r.error();
        return false;
    }
    out.Host = NzText(r.value(0));
    out.Port = int(NzNumber(r.value(1)));
    out.Database = NzText(r.value(2));
    out.User = NzText(r.value(3));
    out.Password = password;
    return true;
}

bool TestPgEndpoint(const PgEndpoint& endpoint, QString* error)
{
    return Connect(endpoint, error) != nullptr;
}

QString BcpCommandLine(const QString& database, const QString& table, bool exportJob, const QString& dataFolder,
                       const QString& uid, const QString& pwd, const QString& serverName,
                       const QString& extraImportOptions)
{
    return database + QStringLiteral(".dbo.") + table + (exportJob ? QStringLiteral(" out ") : QStringLiteral(" in "))
           + u'"' + dataFolder + u'\\' + table + QStringLiteral(".data") + u'"' + QStringLiteral(" -n ")
           + QStringLiteral(" -U ") + uid + QStringLiteral(" -P ") + pwd + u' '
           + (exportJob ? QString() : QStringLiteral("-E -k")) + QStringLiteral(" -S ") + serverName + u' '
           + (exportJob ? QString() : extraImportOptions);
}

QString SqlServerBackupSql(const QString& database, const QString& file)
{
    QString d = database, f = file;
    d.replace(QLatin1String("]"), QLatin1String("]]"));
    f.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("BACKUP DATABASE [%1] TO DISK=N'%2' WITH INIT, STATS=10").arg(d, f);
}

QStringList ClassicExportTables(bool hasHighwayDistance, bool hasSupplyFuel)
{
    QStringList t = KnownTables().mid(0, 19);
    if (hasHighwayDistance)
        t << QStringLiteral("HighwayDistance");
    if (hasSupplyFuel)
        t << QStringLiteral("SupplyFuel");
    return t;
}

QStringList ExportTableList(const QStringList& schemaTables)
{
    QHash<QString, QString> present;   // lower case -> spelling
    for (const QString& t : schemaTables)
        present.insert(t.toLower(), t);
    QStringList out;
    for (const QString& t : ClassicExportTables(true, true)) {
        if (present.remove(t.toLower()))
            out << t;
    }
    QStringList rest;
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        QString name = it.value();
        for (const QString& k : KnownTables())
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                name = k;
        rest << name;
    }
    std::sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out + rest;
}

QStringList SchemaTables(DbConnection& db)
{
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
            char* buf = nullptr;
            const int len = PQgetCopyData(conn.get(), &buf, 0);
            if (len > 0) {
                if (writeOk && out.write(buf, len) != len) {
                    writeOk = false;
                    writeError = out.errorString();
                }
                PQfreemem(buf);
                continue;
            }
            break;   // -1 done, -2 error: the result tells
        }
        PgResult end(PQgetResult(conn.get()));
        const bool copied = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        while (PGresult* extra = PQgetResult(conn.get()))
            PQclear(extra);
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
    Exec(conn.get(), QStringLiteral("COMMIT"), nullptr);
    conn.reset();

    {
        QFile f(info);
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
    const QString made = archive + QStringLiteral(".7z");
    QFile::remove(archive);
    QFile::remove(made);
    progress.message(QStringLiteral("圧縮処理中．．．%1/%1 (%2)").arg(n + 1).arg(QLatin1String(kArchiveName)));
    // 7-Zip orders the members it adds in one run by name: the description file goes in first on
    // its own, then every table file in one more run.
    const QStringList common = {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mhe=on"),
                                QStringLiteral("-p") + ArchivePassword(), QStringLiteral("--"), made};
    QStringList members = {QLatin1String(kBackupInfoFile)};
    QStringList tableFiles;
    for (const QString& t : tables)
        tableFiles << t + QStringLiteral(".data");
    members += tableFiles;
    QString output;
    int rc = RunSevenZip(common + QStringList{QLatin1String(kBackupInfoFile)}, folder, &output);
    if (rc == 0)
        rc = RunSevenZip(common + tableFiles, folder, &output);
    QStringList listed;
    const bool renamed = rc == 0 && QFile::rename(made, archive);
    if (renamed)
        ListSevenZip(archive, ArchivePassword(), &listed);
    QStringList want = members;
    QStringList got = listed;
    want.sort();
    got.sort();
    if (!renamed || listed.size() != n + 1 || got != want) {
        QFile::remove(made);
        QFile::remove(archive);
        const QString reason = rc == 0 ? QStringLiteral("%1 / %2").arg(listed.size()).arg(n + 1) : output.trimmed();
        return {false, QStringLiteral("圧縮中に、エラーが発生しました。(ファイル数)\r再度、実行してください。"), reason};
    }
    for (const QString& m : members)
        dir.remove(m);
    progress.bar(n, n);
    return {true, jobName + QStringLiteral("が終了しました。"), {}};
}

// ---- Import ------------------------------------------------------------------------------

ExportFolderInfo CheckExportData(const QString& folder, const QString& tempFolder)
{
    ExportFolderInfo result;
    if (folder.isEmpty())
        return result;
    QString infoPath = QDir(folder).filePath(QLatin1String(kBackupInfoFile));
    if (QFileInfo(infoPath).isFile()) {
        result.Form = ExportForm::Loose;
    } else {
        const QString archive = QDir(folder).filePath(QLatin1String(kArchiveName));
        if (!QFileInfo(archive).isFile() || !IsSevenZipFile(archive) || tempFolder.isEmpty())
            return result;
        QDir().mkpath(tempFolder);
        const QString unpacked = QDir(tempFolder).filePath(QLatin1String(kBackupInfoFile));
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
    const ExportFolderInfo form = CheckExportData(folder, tempFolder);
    if (form.Form == ExportForm::None)
        return {false, QStringLiteral("エクスポートされたデータがありません。"), {}};
    const int n = int(tables.size());
    QString dataFolder = folder;
    if (form.Form == ExportForm::Packed) {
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
    QString error;
    PgConn conn = Connect(endpoint, &error);
    if (!conn)
        return {false, QStringLiteral("BCPコマンド起動エラーが発生しました。処理を中断します。") + u'\n' + error, error};
    if (stopImportServer)
        stopImportServer();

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
        while (sent && !in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                break;
            sent = PQputCopyData(conn.get(), chunk.constData(), int(chunk.size())) == 1;
        }
        const bool readOk = in.error() == QFileDevice::NoError;
        PQputCopyEnd(conn.get(), readOk && sent ? nullptr : "file read failed");
        PgResult end(PQgetResult(conn.get()));
        const bool copied = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        const QString why = copied ? QString() : QString::fromUtf8(PQresultErrorMessage(end.get())).trimmed();
        while (PGresult* extra = PQgetResult(conn.get()))
            PQclear(extra);
        if (!copied)
            return rollback(t + QStringLiteral(": ") + (why.isEmpty() ? ConnError(conn.get()) : why));
        progress.bar(i + 1, n);
    }
    // Identity and serial columns draw past the highest value loaded.
    QStringList lower;
    for (const QString& t : tables)
        lower << u'\'' + t.toLower() + u'\'';
    const QString seqSql = QStringLiteral(
        "SELECT table_name, column_name, pg_get_serial_sequence(quote_ident(table_name), column_name) "
        "FROM information_schema.columns WHERE table_schema=current_schema() AND table_name IN (%1) "
        "AND pg_get_serial_sequence(quote_ident(table_name), column_name) IS NOT NULL").arg(lower.join(u','));
    PgResult seqs(PQexec(conn.get(), seqSql.toUtf8().constData()));
    if (PQresultStatus(seqs.get()) != PGRES_TUPLES_OK)
        return rollback(QString::fromUtf8(PQresultErrorMessage(seqs.get())).trimmed());
    for (int r = 0; r < PQntuples(seqs.get()); ++r) {
        const QString table = QString::fromUtf8(PQgetvalue(seqs.get(), r, 0));
        const QString column = QString::fromUtf8(PQgetvalue(seqs.get(), r, 1));
        const QString seq = QString::fromUtf8(PQgetvalue(seqs.get(), r, 2));
        const QString set = QStringLiteral("SELECT setval('%1', COALESCE((SELECT MAX(%2) FROM %3), 0) + 1, false)")
                                .arg(QString(seq).replace(u'\'', QLatin1String("''")), Ident(conn.get(), column),
                                     Ident(conn.get(), table));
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
    QStringList names;
    for (const QString& t : tables) {
        if (!IsSqlIdentifier(t))
            return {false, QStringLiteral("削除中に、エラーが発生しました。"), t};
        names << t;
    }
    if (!db.beginTransaction())
        return {false, QStringLiteral("削除中に、エラーが発生しました。") + u'\n' + db.lastError(), db.lastError()};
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
        const QString why = db.lastError();
        db.rollback();
        return {false, QStringLiteral("削除中に、エラーが発生しました。") + u'\n' + why, why};
    }
    return {true, QStringLiteral("全削除が終了しました。"), {}};
}

QDateTime PurgeCutoff(const QDate& picked)
{
    return QDateTime(QDate(picked.year(), picked.month(), 1), QTime(0, 0, 0));
}

QStringList PurgeCascade(DbConnection& db)
{
    static const QStringList order = {
        QStringLiteral("EventLog"), QStringLiteral("OpData"), QStringLiteral("OpDataSub"), QStringLiteral("DriversTime"),
        QStringLiteral("CruisingSpeed"), QStringLiteral("PeakOfRev"), QStringLiteral("RevValue"),
        QStringLiteral("GSensorAv"), QStringLiteral("TenkoAns"), QStringLiteral("TenkoLog"),
        QStringLiteral("AlldataWarn"), QStringLiteral("NP_Zisseki"), QStringLiteral("NP_ZissekiShobun"),
        QStringLiteral("Mi_EventOpt"), QStringLiteral("JL_Payment"), QStringLiteral("TruckExpDetails"),
        QStringLiteral("GeneralCost"), QStringLiteral("EntrysNew"), QStringLiteral("CriterionHistory"),
        QStringLiteral("DriversOfOp"), QStringLiteral("DeliveryResults"), QStringLiteral("HighwayDistance"),
        QStringLiteral("ConsumpFuel"), QStringLiteral("SupplyFuel"), QStringLiteral("General")};
    QStringList out;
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
    const bool all = !cutoff.isValid();
    const QString where = all ? QString() : QStringLiteral(" WHERE StartTime<?");
    const QVariantList params = all ? QVariantList() : QVariantList{cutoff};
    bool ok = false;
    const int trips = int(NzNumber(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General") + where, params, &ok)));
    if (!ok)
        return {false, failed + u'\n' + db.lastError(), db.lastError()};
    if (trips == 0)
        return {true, {}, {}};
    const QStringList cascade = PurgeCascade(db);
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
            p.prepend(QDateTime::fromString(serverTime, QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        } else if (t == u"TruckExpDetails") {
            sql = QStringLiteral("DELETE FROM TruckExpDetails WHERE ID IN ") + chosen;
        } else if (t == u"General") {
            sql = QStringLiteral("DELETE FROM General") + where;
        } else {
            sql = QStringLiteral("DELETE FROM %1 WHERE GeneralID IN ").arg(t) + chosen;
        }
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
    pgDumpProgram() = program.isEmpty() ? QStringLiteral("pg_dump") : program;
}

void SetPgRestoreProgram(const QString& program)
{
    pgRestoreProgram() = program.isEmpty() ? QStringLiteral("pg_restore") : program;
}

QString BackupFileName(const QString& database, const QDateTime& now)
{
    return database + u'_' + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".bkf");
}

JobResult BackupDatabaseFile(const PgEndpoint& endpoint, const QString& folder, const QDateTime& now,
                             QString* filePath, const JobProgress& progress)
{
    const QString failed = QStringLiteral("データベースのバックアップに失敗しました。");
    const QString file = QDir(folder).filePath(BackupFileName(endpoint.Database, now));
    if (filePath)
        *filePath = file;
    QFile::remove(file);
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

    auto fail = [&](const QString& why) {
        QFile::remove(file);
        return JobResult{false, failed + u'\n' + why, why};
    };
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start(pgDumpProgram(), {QStringLiteral("-Fc"), QStringLiteral("-v"), QStringLiteral("-f"), file});
    if (!dump.waitForStarted(30000))
        return fail(pgDumpProgram() + QStringLiteral(": ") + dump.errorString());
    // Progress from the verbose lines that name each table as its rows are dumped.
    int tables = 0;
    QByteArray pending, lastLines;
    while (dump.state() != QProcess::NotRunning) {
        dump.waitForReadyRead(200);
        pending += dump.readAllStandardError();
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            if (line.contains(QLatin1String("dumping contents of table"))) {
                ++tables;
                progress.message(QStringLiteral("データベースバックアップ中：%1").arg(line.section(u'"', 1, 1)));
            }
            lastLines = (lastLines + line.toUtf8() + '\n').right(2000);
        }
        progress.bar(tables, 0);
        QCoreApplication::processEvents();
    }
    dump.waitForFinished(-1);
    lastLines += pending + dump.readAllStandardError();
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        const QString tail = QString::fromUtf8(lastLines).trimmed().section(u'\n', -3);
        return fail(QStringLiteral("pg_dump (%1): %2").arg(dump.exitCode()).arg(tail));
    }
    QProcess list;
    list.setProcessEnvironment(env);
    list.start(pgRestoreProgram(), {QStringLiteral("--list"), file});
    if (!list.waitForFinished(-1) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return fail(QStringLiteral("pg_restore --list: ") + QString::fromUtf8(list.readAllStandardError()).trimmed());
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
    p.Total = capacity < 0 ? QStringLiteral("-----") : en.toString(capacity / gib, 'f', 1);
    p.Used = used < 0 ? QStringLiteral("-----") : en.toString(used / gib, 'f', 1);
    p.PercentVisible = isLocal;
    if (isLocal) {
        p.Percent = capacity > 0 ? en.toString(used / capacity * 100.0, 'f', 1) : QStringLiteral("-----");
        // Unknown figures (-1) say nothing about the space left.
        p.Alert = capacity >= 0 && used >= 0 && capacity - used < freeSpaceLimit;
    }
    return p;
}
