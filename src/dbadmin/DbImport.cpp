/*
 * Replaces the contents of a PostgreSQL database's tables with those of an export folder, using
 * binary COPY over one connection. CheckExportData tells the form of the export; ImportDatabase
 * calls it first, unpacks the archive into the temporary folder if the export is packed, and from
 * then on reads `dataFolder`, whichever of the two that is. Counters and column names go into
 * hashes keyed in lower case before the connection opens. The names then shape each COPY, and the
 * counters set the sequences after the last table.
 */
#include "dbadmin/DbImport.h"

#include "core/ArchiveWrappers.h"
#include "core/DatabaseServices.h"
#include "dbadmin/PgSession.h"
#include "platform/Archive.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

using namespace dbadmin;

namespace {

// A binary COPY file: the 11-byte signature, flags, header extension, rows, and the trailer -1.
bool LooksLikeCopyFile(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1 がありません。").arg(QFileInfo(path).fileName());
        return false;
    }
    // The length is given because the signature ends in a NUL, which would be lost if the literal
    // were read as a C string. The 19 bytes read next are these 11 plus two header fields of 4
    // bytes.
    static const QByteArray signature("PGCOPY\n\xff\r\n\0", 11);
    const QByteArray head = f.read(19);
    bool ok = head.size() == 19 && head.startsWith(signature);
    if (ok) {
        // Reached only with 19 bytes or more, so the seek stays inside the file. The export of an
        // empty table passes: 19 bytes of header and 2 of trailer make 21. The rows between are
        // not looked at here; COPY judges them on loading.
        f.seek(f.size() - 2);
        ok = f.read(2) == QByteArray("\xff\xff", 2);
    }
    if (!ok)
        *why = QStringLiteral("%1 が壊れています。").arg(QFileInfo(path).fileName());
    return ok;
}

// The lines of one of the export's small text files, at most `limit` bytes read.
bool ReadExportLines(const QString& path, qint64 limit, QStringList& lines, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1 を読めません。").arg(QFileInfo(path).fileName());
        return false;
    }
    // A file that ends in a line break yields an empty last entry, which is why both readers below
    // skip blank lines.
    lines = FromCp932(f.read(limit)).split(QRegularExpression(QStringLiteral("\r?\n")));
    return true;
}

// The counters file: "table,column" (lower case) -> next value. False when a line is damaged.
bool ReadSequenceFile(const QString& path, QHash<QString, qint64>& out, QString* why)
{
    QStringList lines;
    if (!ReadExportLines(path, 1 << 20, lines, why))
        return false;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(u',');
        // `ok` carries the field count first, then the number's conversion. On a wrong count the
        // condition below stops at `!ok`, so at(0) and at(1) are not reached on a short line.
        bool ok = fields.size() == 3;
        const qint64 next = ok ? fields.at(2).trimmed().toLongLong(&ok) : 0;
        if (!ok || next < 1 || !IsSqlIdentifier(fields.at(0)) || !IsSqlIdentifier(fields.at(1))) {
            *why = QStringLiteral("%1 が壊れています。").arg(QFileInfo(path).fileName());
            return false;
        }
        // "Trucks,ID,501" is stored as "trucks,id" -> 501, the same key ImportDatabase builds when
        // it sets the sequences. A repeated key keeps the last value.
        out.insert(fields.at(0).toLower() + u',' + fields.at(1).toLower(), next);
    }
    return true;
}

// The columns file: table (lower case) -> the columns its data file holds. False when a line
// is damaged.
bool ReadColumnFile(const QString& path, QHash<QString, QStringList>& out, QString* why)
{
    QStringList lines;
    if (!ReadExportLines(path, 1 << 22, lines, why))
        return false;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList fields = line.split(u',');
        bool ok = fields.size() >= 2;
        for (const QString& name : fields)
            ok = ok && IsSqlIdentifier(name);
        if (!ok) {
            *why = QStringLiteral("%1 が壊れています。").arg(QFileInfo(path).fileName());
            return false;
        }
        // Taking the table off leaves the column names in file order, which has to match the order
        // of the values in each row of the data file. "General,ID,StartTime" gives "general" ->
        // ID, StartTime.
        const QString table = fields.takeFirst().toLower();
        out.insert(table, fields);
    }
    return true;
}

// Removes the files at the top level, hidden and system ones included; subfolders stay. An empty
// path would mean the current directory, so ImportDatabase calls this only for a packed export, a
// form CheckExportData does not report without a temporary folder.
void ClearFolderFiles(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

} // namespace

// The description file decides: when it lies loose in the folder, the archive is not opened. An
// empty path, a missing or non-7z archive, or no temporary folder to unpack into gives None.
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
        // A copy left by an earlier run has to go first: 7-Zip's exit code is not looked at, and
        // the file's presence afterwards is what counts as success.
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
    // The form is already set here, so an export whose description file cannot be opened is still
    // reported, with an empty date.
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = FromCp932(f.readAll());
        QString line = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
        result.ExportDate = line.section(u',', 0, 0);
    }
    return result;
}

// Up to the connection a failure returns with no table touched. Any step added between BEGIN and
// COMMIT must fail through `rollback`, which ends the transaction and clears the unpacked files
// before it reports.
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
        // A data file left from an earlier run could otherwise pass the check below in place of
        // one the archive lacks.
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
        if (!LooksLikeCopyFile(ExportDataFile(dataFolder, t), &why)) {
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
    // An export older than the columns file loads each table in the target's column order.
    QHash<QString, QStringList> columns;
    if (const QString path = QDir(dataFolder).filePath(QLatin1String(kColumnFile)); QFileInfo::exists(path)) {
        QString why;
        if (!ReadColumnFile(path, columns, &why)) {
            if (form.Form == ExportForm::Packed)
                ClearFolderFiles(tempFolder);
            return failure(why);
        }
    }
    QString error;
    PgConn conn = Connect(endpoint, &error);
    if (!conn)
        return {false, QStringLiteral("BCPコマンド起動エラーが発生しました。処理を中断します。") + u'\n' + error, error};
    // Called once the connection is up, so a failed connection returns without having stopped
    // anything.
    if (stopImportServer)
        stopImportServer();

    auto rollback = [&](const QString& reason) {
        // No error pointer is passed: `reason` is often a reference to `error` itself, and a
        // failing ROLLBACK would overwrite the cause before it is reported.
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
    // One statement names all the tables, because PostgreSQL refuses to truncate a table that a
    // foreign key references unless the referencing table is in the same command. Its exclusive
    // locks last until the transaction ends.
    if (!Exec(conn.get(), QStringLiteral("TRUNCATE ") + idents.join(QStringLiteral(", ")), &error))
        return rollback(error);
    for (int i = 0; i < n; ++i) {
        const QString& t = tables.at(i);
        progress.message(QStringLiteral("インポート処理中．．．%1/%2 (%3)").arg(i + 1).arg(n).arg(t));
        QFile in(ExportDataFile(dataFolder, t));
        if (!in.open(QIODevice::ReadOnly))
            return rollback(in.fileName() + QStringLiteral(": ") + in.errorString());
        // By the names the export kept: a column the target has beside them takes its default.
        QString list;
        if (const auto named = columns.constFind(t.toLower()); named != columns.constEnd()) {
            QStringList quoted;
            for (const QString& c : *named)
                quoted << Ident(conn.get(), c);
            list = QStringLiteral(" (") + quoted.join(QStringLiteral(", ")) + u')';
        }
        // With columns A and B listed for T, this becomes COPY T (A, B) FROM STDIN; without an
        // entry in `columns` the list is empty.
        const QString sql = QStringLiteral("COPY %1%2 FROM STDIN (FORMAT binary)").arg(idents.at(i), list);
        PgResult start(PQexec(conn.get(), sql.toUtf8().constData()));
        if (PQresultStatus(start.get()) != PGRES_COPY_IN)
            return rollback(t + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(start.get())).trimmed());
        bool sent = true;
        while (sent && !in.atEnd()) {
            // Pieces of 1 MiB keep a large table out of memory. They need not end at a row, since
            // the server reads them as one stream.
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                break;
            sent = PQputCopyData(conn.get(), chunk.constData(), int(chunk.size())) == 1;
        }
        const bool readOk = in.error() == QFileDevice::NoError;
        // A message instead of null makes the server fail the COPY, so a file read only in part
        // cannot count as loaded.
        PQputCopyEnd(conn.get(), readOk && sent ? nullptr : "file read failed");
        PgResult end(PQgetResult(conn.get()));
        const bool copied = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        const QString why = copied ? QString() : QString::fromUtf8(PQresultErrorMessage(end.get())).trimmed();
        // libpq accepts no new command until PQgetResult returns null, so the results are drained
        // on failure too; the ROLLBACK depends on it.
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
        const qint64 sourceNext = counters.value(table.toLower() + u',' + column.toLower(), 1);
        // The `false` makes the given number the very next one handed out. Counter 501 with a
        // highest ID of 480 gives 501; with a highest ID of 900 it gives 901. Without a counter,
        // 480 gives 481, and an empty table gives 1.
        const QString set = QStringLiteral("SELECT setval(%1, GREATEST(%4, COALESCE((SELECT MAX(%2) FROM %3), 0) + 1), false)")
                                .arg(SqlText(seq), Ident(conn.get(), column), Ident(conn.get(), table))
                                .arg(sourceNext);
        if (!Exec(conn.get(), set, &error))
            return rollback(error);
    }
    // Deferred constraints are checked only now, so this can fail although every table loaded.
    if (!Exec(conn.get(), QStringLiteral("COMMIT"), &error))
        return rollback(error);
    if (form.Form == ExportForm::Packed)
        ClearFolderFiles(tempFolder);
    return {true,
            QStringLiteral("インポートが終了しました。\r\rインポートデータを適用するため、ロダミナを終了します。\r\r"
                           "必要に応じ、ロダミナを再度、起動してください。\r\r[OK] を押してください。\r"),
            {}};
}
