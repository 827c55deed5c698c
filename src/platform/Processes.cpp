/*
 * Process lookup and control built on the /proc file system. Listing walks the numeric directories
 * there, keeps live processes of the current user and gives each a name, and a search by name
 * scans that list afresh on every call. Ending a process repeats the ownership and state checks
 * before it signals, then polls the state until the process is gone. Nothing is cached between
 * calls, so a returned process id describes only the moment it was read.
 */
#include "platform/Processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool OwnedByMe(qint64 pid)
{
    struct stat st {};
    const QByteArray path = QByteArray("/proc/") + QByteArray::number(pid);
    // A process that has already gone makes stat fail and so counts as not ours.
    return ::stat(path.constData(), &st) == 0 && st.st_uid == ::getuid();
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie); 0 when unreadable.
char ProcessState(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    const qsizetype close = s.lastIndexOf(')');   // the command name may hold blanks and ')'
    // The state follows the last ')' and one blank: in "42 (a) b) S 1" that gives 'S', where the
    // first ')' would give 'b'.
    return close >= 0 && close + 2 < s.size() ? s.at(close + 2) : 0;
}

QString ExecutableLink(qint64 pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // Linux adds this 10-character suffix once the executable file was removed or replaced while
    // the program runs.
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target;
}

QString ExecutableName(qint64 pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    // No link to read (kernel threads): the first word of the command line, or the short name.
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmd.open(QIODevice::ReadOnly)) {
        const QByteArray argv0 = cmd.readAll().split('\0').value(0);
        if (!argv0.isEmpty())
            return QFileInfo(QFile::decodeName(argv0)).fileName();
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

QString StripExtension(const QString& name)
{
    const QString file = QFileInfo(name.trimmed()).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A leading dot is no extension: "KVX.EXE" gives "KVX", while ".tool" stays whole.
    return dot > 0 ? file.left(dot) : file;
}

} // namespace

QString ExecutablePath(qint64 pid)
{
    return ExecutableLink(pid);
}

QString ProcessEnvironmentValue(qint64 pid, const QString& name)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The '=' belongs to the prefix so that looking for "HOME" does not match "HOMEDIR=...".
    const QByteArray prefix = name.toLocal8Bit() + '=';
    for (const QByteArray& entry : f.readAll().split('\0'))
        if (entry.startsWith(prefix))
            return QString::fromLocal8Bit(entry.mid(prefix.size()));
    return QString();
}

bool ProcessNameMatches(const QString& processName, const QString& wanted)
{
    const QString w = StripExtension(wanted);
    return !w.isEmpty() && StripExtension(processName).compare(w, Qt::CaseInsensitive) == 0;
}

QList<ProcessEntry> ListOwnProcesses()
{
    QList<ProcessEntry> list;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok || !OwnedByMe(pid))
            continue;
        const char state = ProcessState(pid);
        // State 0 covers a process that ended after the directory was listed.
        if (state == 0 || state == 'Z' || state == 'X')
            continue;
        list.append({pid, ExecutableName(pid)});
    }
    return list;
}

qint64 FindOwnProcess(const QString& name)
{
    // The list includes the calling program, so its own id can be the result; EndProcess refuses
    // that one.
    for (const ProcessEntry& p : ListOwnProcesses())
        if (ProcessNameMatches(p.name, name))
            return p.pid;
    return -1;
}

bool ProcessIsAlive(qint64 pid)
{
    const char state = ProcessState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

bool EndProcess(qint64 pid, int graceMs)
{
    // Ids of 0 and below address process groups or everything to kill(), and 1 is the init
    // process.
    if (pid <= 1 || pid == ::getpid() || !OwnedByMe(pid) || !ProcessIsAlive(pid))
        return false;
    if (::kill(pid_t(pid), SIGTERM) != 0)
        return false;
    QElapsedTimer t;
    t.start();
    bool killed = false;
    while (ProcessIsAlive(pid)) {
        // With graceMs 3000, SIGKILL goes out once, at about 3 s, and the wait gives up at about 5
        // s. The caller is blocked meanwhile.
        if (!killed && t.elapsed() >= graceMs) {
            ::kill(pid_t(pid), SIGKILL);
            killed = true;
        }
        if (killed && t.elapsed() >= graceMs + 2000)
            break;   // the kernel is slow to take it away; it cannot run on
        QThread::msleep(10);
    }
    return true;
}

qint64 StartDetachedProcess(const QString& program, const QStringList& arguments, const QString& workDir)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workDir, &pid))
        return 0;
    return pid;
}
