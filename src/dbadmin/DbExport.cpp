/*
 * Exports the given tables of a PostgreSQL database into an existing folder, one binary COPY file
 * per table. Side files record each table's column names and the next values of its sequences, and
 * a dated description file is written last, so a run that stops before then leaves none. The table
 * rows are read in one transaction and therefore show one state of the database. With packing on,
 * the files then move into a password-protected 7z archive, whose member list must match before
 * the loose files are deleted.
 */
#include "dbadmin/DbExport.h"

#include "core/ArchiveWrappers.h"
#include "dbadmin/PgSession.h"
#include "platform/Archive.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <utility>

using namespace dbadmin;

JobResult ExportDatabase(const PgEndpoint& endpoint, const QStringList& tables, const QString& folder, bool pack,
                         const QDateTime& now, const QString& jobName, const JobProgress& progress)
{
    const QString failed = jobName + QStringLiteral("中に、エラーが発生しました。");
    auto failure = [&](const QString& reason) { return JobResult{false, failed + u'\n' + reason, reason}; };
    QDir dir(folder);
    // An empty path is refused by itself because QDir would take it for the current directory.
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
    const QString sequences = dir.filePath(QLatin1String(kSequenceFile));
    const QString columnFile = dir.filePath(QLatin1String(kColumnFile));
    // Side files of an earlier run go too, so that they cannot be taken for part of this export.
    for (const QString& f : {sequences, columnFile})
        if (QFileInfo::exists(f) && !QFile::remove(f))
            return failure(QStringLiteral("%1 を削除できません。").arg(f));
    // Repeatable read gives all the COPY commands below the same snapshot: rows that refer to each
    // other across tables match even while others write to the database.
    if (!Exec(conn.get(), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), &error))
        return failure(error);
    const int n = int(tables.size());
    QByteArray columns;
    for (int i = 0; i < n; ++i) {
        const QString& t = tables.at(i);
        progress.message(jobName + QStringLiteral("処理中．．．%1/%2 (%3)").arg(i + 1).arg(n).arg(t));
        QFile out(ExportDataFile(folder, t));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failure(out.fileName() + QStringLiteral(": ") + out.errorString());
        // By named columns, which the columns file keeps: the import loads them by name.
        QStringList names, idents;
        {
            // PostgreSQL folds unquoted names to lower case, hence toLower() for the comparison.
            // The order by position fixes the column order for both the COPY and the columns file.
            const QString ask = QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                               "table_schema=current_schema() AND table_name=%1 ORDER BY ordinal_position")
                                    .arg(SqlText(t.toLower()));
            PgResult cols(PQexec(conn.get(), ask.toUtf8().constData()));
            // A table without columns in the current schema counts as an error; usually it does
            // not exist there.
            if (PQresultStatus(cols.get()) != PGRES_TUPLES_OK || PQntuples(cols.get()) < 1)
                return failure(t + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(cols.get())).trimmed());
            for (int r = 0; r < PQntuples(cols.get()); ++r) {
                names << QString::fromUtf8(PQgetvalue(cols.get(), r, 0));
                // The plain name goes into the columns file, the quoted one into the COPY command.
                idents << Ident(conn.get(), names.back());
            }
        }
        // One line per table, the table first: "Orders,id,name". The table keeps the caller's
        // spelling.
        columns += ToCp932(t + u',' + names.join(u',') + QStringLiteral("\r\n"));
        const QString sql = QStringLiteral("COPY %1 (%2) TO STDOUT (FORMAT binary)")
                                .arg(Ident(conn.get(), t), idents.join(QStringLiteral(", ")));
        PgResult start(PQexec(conn.get(), sql.toUtf8().constData()));
        // After this status the connection is in copy mode, and the rows must be drained before it
        // takes another command.
        if (PQresultStatus(start.get()) != PGRES_COPY_OUT)
            return failure(t + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(start.get())).trimmed());
        bool writeOk = true;
        QString writeError;
        for (;;) {
            char* buf = nullptr;
            const int len = PQgetCopyData(conn.get(), &buf, 0);
            if (len > 0) {
                // After a failed write the loop goes on reading and discards the rest, so that the
                // COPY can end normally and its result be fetched. The first error text is the one
                // kept.
                if (writeOk && out.write(buf, len) != len) {
                    writeOk = false;
                    writeError = out.errorString();
                }
                // libpq allocates a new buffer for each row it hands out, and the caller has to
                // free it.
                PQfreemem(buf);
                continue;
            }
            break;   // -1 done, -2 error: the result tells
        }
        PgResult end(PQgetResult(conn.get()));
        const bool copied = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        // Results are read until null comes back, which tells that the command is over and the
        // connection is free for the next table.
        while (PGresult* extra = PQgetResult(conn.get()))
            PQclear(extra);
        // Buffered bytes may reach the disk only at flush or close, so both are checked; otherwise
        // a full disk could pass for a complete file.
        if (writeOk && !out.flush()) {
            writeOk = false;
            writeError = out.errorString();
        }
        out.close();
        if (writeOk && out.error() != QFileDevice::NoError) {
            writeOk = false;
            writeError = out.errorString();
        }
        // A failed COPY is reported ahead of a write error.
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
            // With last_value 41 already handed out and an increment of 1 the result is 42. A
            // sequence not used yet, with last_value 1 and is_called false, gives 1 itself,
            // because that value is still to come.
            const QString sql = QStringLiteral(
                                    "SELECT CASE WHEN s.is_called THEN s.last_value + p.seqincrement ELSE s.last_value END "
                                    "FROM %1 s, pg_sequence p WHERE p.seqrelid = %2::regclass")
                                    .arg(seq, SqlText(seq));
            PgResult next(PQexec(conn.get(), sql.toUtf8().constData()));
            if (PQresultStatus(next.get()) != PGRES_TUPLES_OK || PQntuples(next.get()) != 1)
                return failure(seq + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(next.get())).trimmed());
            // The table name from the query may differ in case from the caller's. Taking the
            // caller's spelling makes the counters file agree with the columns file: for "Orders"
            // the line reads "Orders,id,42".
            QString name = table;
            for (const QString& t : tables)
                if (t.compare(table, Qt::CaseInsensitive) == 0)
                    name = t;
            counters += ToCp932(name + u',' + column + u',' + QString::fromLatin1(PQgetvalue(next.get(), 0, 0)) +
                                QStringLiteral("\r\n"));
        }
    }
    // The transaction only read, so nothing depends on the outcome of its end.
    Exec(conn.get(), QStringLiteral("COMMIT"), nullptr);
    conn.reset();
    // Both side files are written only after all tables and sequences were read. One that cannot
    // be written whole is removed and ends the export, before the description file exists.
    for (const auto& [path, bytes] : {std::pair{sequences, counters}, std::pair{columnFile, columns}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
            const QString why = path + QStringLiteral(": ") + f.errorString();
            f.close();
            QFile::remove(path);
            return failure(why);
        }
    }

    {
        QFile f(info);
        // The C locale keeps the digits and separators the same on every system, as in "2024/03/05
        // 14:07:09".
        const QByteArray line = ToCp932(QLocale::c().toString(now, QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("\r\n"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(line) != line.size() || !f.flush()) {
            const QString why = info + QStringLiteral(": ") + f.errorString();
            f.close();
            QFile::remove(info);
            return failure(why);
        }
        f.close();
        // An error that shows only at closing also removes the file, since its presence stands for
        // a finished export.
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
    // The archiver's "a" command adds to an archive that is already there, so a leftover would
    // bring its old members into the new one.
    QFile::remove(archive);
    QFile::remove(made);
    progress.message(QStringLiteral("圧縮処理中．．．%1/%1 (%2)").arg(n + 1).arg(QLatin1String(kArchiveName)));
    // 7-Zip orders the members it adds in one run by name: the description file goes in first on
    // its own, then every table file in one more run.
    const QStringList common = {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mhe=on"),
                                QStringLiteral("-p") + ArchivePassword(), QStringLiteral("--"), made};
    // Two tables make five members: the description, the sequences, the columns and two data
    // files.
    QStringList members = {QLatin1String(kBackupInfoFile)};
    QStringList tableFiles{QLatin1String(kSequenceFile), QLatin1String(kColumnFile)};
    for (const QString& t : tables)
        tableFiles << t + QStringLiteral(".data");
    members += tableFiles;
    QString output;
    int rc = RunSevenZip(common + QStringList{QLatin1String(kBackupInfoFile)}, folder, &output);
    if (rc == 0)
        rc = RunSevenZip(common + tableFiles, folder, &output);
    QStringList listed;
    // The archive gets its final name only when both runs returned 0. Otherwise nothing is listed
    // and the check below fails.
    const bool renamed = rc == 0 && QFile::rename(made, archive);
    if (renamed)
        ListSevenZip(archive, ArchivePassword(), &listed);
    QStringList want = members;
    QStringList got = listed;
    want.sort();
    got.sort();
    // Both lists are sorted because the archive may give its members in another order. Names and
    // number must agree exactly; on any difference the archive is removed and the loose files
    // stay.
    if (!renamed || listed.size() != members.size() || got != want) {
        QFile::remove(made);
        QFile::remove(archive);
        // After a clean archiver run the reason gives the counts, "4 / 5" when one of five members
        // is absent; otherwise it is the archiver's own output.
        const QString reason = rc == 0 ? QStringLiteral("%1 / %2").arg(listed.size()).arg(members.size()) : output.trimmed();
        return {false, QStringLiteral("圧縮中に、エラーが発生しました。(ファイル数)\r再度、実行してください。"), reason};
    }
    // The description file is among the members, so after packing it exists only inside the
    // archive.
    for (const QString& m : members)
        dir.remove(m);
    progress.bar(n, n);
    return {true, jobName + QStringLiteral("が終了しました。"), {}};
}
