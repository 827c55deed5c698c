/*
 * Runs pg_dump as a child process, follows its verbose output for progress, has pg_restore read
 * the result and then renames it to its final name. Connection details travel in the children's
 * environment. The call blocks until both programs have ended, but handles application events
 * while the dump runs.
 */
#include "dbadmin/DbBackupFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

QString& pgDumpProgram()
{
    static QString p = QStringLiteral("pg_dump");
    return p;
}

} // namespace

void SetPgDumpProgram(const QString& program)
{
    pgDumpProgram() = program.isEmpty() ? QStringLiteral("pg_dump") : program;
}

QString BackupFileName(const QString& database, const QDateTime& now)
{
    // Database "shop" at 14:07:09 on 5 March 2024 gives "shop_20240305140709.bkf".
    return database + u'_' + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".bkf");
}

JobResult BackupDatabaseFile(const PgEndpoint& endpoint, const QString& folder, const QDateTime& now,
                             QString* filePath, const JobProgress& progress)
{
    const QString failed = QStringLiteral("データベースのバックアップに失敗しました。");
    const QString file = QDir(folder).filePath(BackupFileName(endpoint.Database, now));
    // Set before anything runs, so the caller gets the intended path even when the backup fails.
    if (filePath)
        *filePath = file;
    // The dump is written beside its final name and renamed once it is whole and readable.
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty host or a port of 0 sets nothing here, so an inherited PGHOST or PGPORT, or else
    // the client library's default, applies.
    if (!endpoint.Host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), endpoint.Host);
    if (endpoint.Port > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(endpoint.Port));
    env.insert(QStringLiteral("PGDATABASE"), endpoint.Database);
    env.insert(QStringLiteral("PGUSER"), endpoint.User);
    // Removing the variable keeps a password inherited from this process from being used for an
    // endpoint that has none. A given password goes through the environment and so stays off the
    // command line.
    if (endpoint.Password.isEmpty())
        env.remove(QStringLiteral("PGPASSWORD"));
    else
        env.insert(QStringLiteral("PGPASSWORD"), endpoint.Password);

    // Failures from here on return through this, so the partial file goes with each of them. The
    // message carries the general text and the cause, the last field the cause alone.
    auto fail = [&](const QString& why) {
        QFile::remove(partial);
        return JobResult{false, failed + u'\n' + why, why};
    };
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start(pgDumpProgram(), {QStringLiteral("-Fc"), QStringLiteral("-v"), QStringLiteral("-f"), partial});
    if (!dump.waitForStarted(30000))
        return fail(pgDumpProgram() + QStringLiteral(": ") + dump.errorString());
    // Progress from the verbose lines that name each table as its rows are dumped.
    int tables = 0;
    QByteArray pending, lastLines;
    while (dump.state() != QProcess::NotRunning) {
        // The wait is limited to 200 ms so that progress and window events go on while the dump is
        // silent.
        dump.waitForReadyRead(200);
        pending += dump.readAllStandardError();
        qsizetype nl;
        // Only whole lines are decoded. A line cut by a read waits in pending for its rest, which
        // also keeps a multi-byte character from being split.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            if (line.contains(QLatin1String("dumping contents of table"))) {
                ++tables;
                // The name is what stands between the first two quotes: a line ending in table
                // "public.orders" shows public.orders.
                progress.message(QStringLiteral("データベースバックアップ中：%1").arg(line.section(u'"', 1, 1)));
            }
            lastLines = (lastLines + line.toUtf8() + '\n').right(2000);
        }
        // The number of tables is not known during the dump, so the total is passed as 0.
        progress.bar(tables, 0);
        QCoreApplication::processEvents();
    }
    dump.waitForFinished(-1);
    // Picks up what arrived after the last read, including a final line without a line break.
    lastLines += pending + dump.readAllStandardError();
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        // Of the last 2000 bytes kept, the message quotes the last three lines.
        const QString tail = QString::fromUtf8(lastLines).trimmed().section(u'\n', -3);
        return fail(QStringLiteral("pg_dump (%1): %2").arg(dump.exitCode()).arg(tail));
    }
    QProcess list;
    list.setProcessEnvironment(env);
    list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), partial});
    if (!list.waitForFinished(-1) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return fail(QStringLiteral("pg_restore --list: ") + QString::fromUtf8(list.readAllStandardError()).trimmed());
    // QFile::rename does not overwrite, so an older file of this name must go first; by now the
    // new dump has passed its check.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        return fail(QStringLiteral("%1 を置き換えられません。").arg(file));
    if (!QFile::rename(partial, file))
        return fail(QStringLiteral("%1 に名前を変更できません。").arg(file));
    return {true, QStringLiteral("データベースバックアップ完了\n\n") + QFileInfo(file).fileName(), {}};
}
