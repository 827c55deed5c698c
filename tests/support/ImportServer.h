#pragma once
// The real import server (KVX) started for a test or a benchmark: its own settings file pointing
// at the test database, its own home folder (whose documents hold the work root) and log, and a
// free local port. The program includes this header and links zz_server (settings file, network).
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "server/ServerStartup.h"
#include "support/TestDb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

// Starts the server by `launch` and connects `client` to it once `p` itself listens on `port`.
// The port was free when picked, but another test's server may bind it first: ours then ends
// unable to listen, and starts again on another port, written into `settingsFile`. False when no
// free port was found or the server did not listen within 20 seconds.
template <typename Launch>
bool ServeOnOwnPort(QProcess& p, quint16& port, QTcpSocket& client, const Launch& launch, const QString& settingsFile)
{
    for (int attempt = 0; attempt < 5 && port != 0; ++attempt) {
        launch();
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && p.state() != QProcess::NotRunning) {
            if (p.processId() != 0 && TestDb::portListener(port) == p.processId()) {
                client.connectToHost(QHostAddress::LocalHost, port);
                return client.waitForConnected(5000);
            }
            p.waitForFinished(50);   // also notices the process ending
        }
        if (p.state() != QProcess::NotRunning || p.exitStatus() != QProcess::NormalExit || p.exitCode() != kvx::ExitListen)
            return false;
        port = TestDb::freeServerPort();
        IniFile(settingsFile).write(QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("DBPort"), QString::number(port));
    }
    return false;
}

class ImportServer {
public:
    // program: the KVX executable to start.
    ImportServer(const TestDb& db, const QString& program) : program_(program), port_(freePort())
    {
        home_ = dir_.filePath(QStringLiteral("home"));
        QDir().mkpath(workFolder());
        const QString settings = dir_.filePath(QStringLiteral("settings"));
        QDir().mkpath(settings);
        IniFile ini(settings + QStringLiteral("/ZizodAzuda.int"));
        const QString login = QStringLiteral("AllUser\\Vantelo\\Login");
        ini.write(login, QStringLiteral("DBEngine"), QStringLiteral("1"));
        ini.write(login, QStringLiteral("DSN"), TestDb::dsn());
        ini.write(login, QStringLiteral("UID"), TestDb::user());
        ini.write(login, QStringLiteral("DBN"), db.name());
        ini.write(login, QStringLiteral("DBPort"), QString::number(port_));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/.config"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("ZZ_SETTINGS_DIR"), settings);
        process_.setProcessEnvironment(env);
    }
    ~ImportServer()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    ImportServer(const ImportServer&) = delete;
    ImportServer& operator=(const ImportServer&) = delete;

    // The server reaches the database through 127.0.0.1:port (a test's proxy): a data source of
    // its own, the test's one with that port. Before start(); false when the test's ODBC files
    // cannot be read.
    bool connectDatabaseThrough(quint16 port)
    {
        QFile in(qEnvironmentVariable("ODBCINI"));
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QString header = u'[' + TestDb::dsn() + u']';
        QString section;
        bool inside = false;
        for (const QString& line : QString::fromUtf8(in.readAll()).split(u'\n')) {
            if (line.trimmed().startsWith(u'['))
                inside = line.trimmed() == header;
            else if (inside && !line.trimmed().startsWith(QLatin1String("Port"), Qt::CaseInsensitive))
                section += line + u'\n';
        }
        if (section.isEmpty())
            return false;
        const QString path = dir_.filePath(QStringLiteral("odbc.ini"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write((QStringLiteral("[zz_via]\n") + section + QStringLiteral("Port=%1\n").arg(port)).toUtf8());
        out.close();
        IniFile(settingsFile()).write(QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("DSN"),
                                      QStringLiteral("zz_via"));
        QProcessEnvironment env = process_.processEnvironment();
        env.insert(QStringLiteral("ODBCINI"), path);
        process_.setProcessEnvironment(env);
        return true;
    }

    QString workFolder() const { return home_ + QStringLiteral("/Documents/WorkPath"); }
    // The server's settings file, for a test that sets more keys before start().
    QString settingsFile() const { return dir_.filePath(QStringLiteral("settings/ZizodAzuda.int")); }
    QProcess& process() { return process_; }

    // Starts the server and connects to it; false when no free port was found or the server
    // did not listen within 20 seconds. The port was free when picked, but another test's
    // server may bind it first: ours then ends unable to listen, or is still starting while
    // the other one answers. So only a listener of our own process counts, and a port taken
    // meanwhile is given up for another one.
    bool start(QTcpSocket& client)
    {
        return ServeOnOwnPort(process_, port_, client, [this] { process_.start(program_, {}); }, settingsFile());
    }

    QString log() const
    {
        QFile f(home_ + QStringLiteral("/.local/share/QUORBA/KVX/KVXlog.txt"));
        return f.open(QIODevice::ReadOnly) ? FromCp932(f.readAll()) : QString();
    }

private:
    static quint16 freePort() { return TestDb::freeServerPort(); }

    QTemporaryDir dir_;
    QString program_;
    QString home_;
    quint16 port_;
    QProcess process_;
};
