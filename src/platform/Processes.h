#pragma once
// Finding, starting and ending programs. Programs are found by the file name of their
// executable, compared without regard to case and without the extension (the system always
// asked for "KVX.EXE"; here the file is "KVX"). Only processes of the user running this
// program are ever found or signalled.
#include <QList>
#include <QString>
#include <QStringList>

struct ProcessEntry {
    qint64 pid = 0;
    QString name;   // file name of the executable
};

// The live processes of this user, from /proc (zombies left out).
QList<ProcessEntry> ListOwnProcesses();
// "KVX.EXE" matches a process named "kvx" or "KVX"; an empty name matches nothing.
bool ProcessNameMatches(const QString& processName, const QString& wanted);
// The first process of this user with that executable name, or -1.
qint64 FindOwnProcess(const QString& name);
// The full path of the process's executable; empty when it cannot be read.
QString ExecutablePath(qint64 pid);
// The value of one environment variable the process was started with; null when it was not
// set or cannot be read.
QString ProcessEnvironmentValue(qint64 pid, const QString& name);
// True while the process exists and is not a zombie.
bool ProcessIsAlive(qint64 pid);
// Asks the process to end (SIGTERM), and kills it when it is still there after graceMs.
// False when it is not ours, does not exist, or could not be signalled.
bool EndProcess(qint64 pid, int graceMs = 3000);
// Starts the program detached from this one, in workDir; its process id, or 0 on failure.
qint64 StartDetachedProcess(const QString& program, const QStringList& arguments, const QString& workDir = QString());
