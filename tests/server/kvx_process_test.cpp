// The real import server process against a fresh test database: it serves requests however
// they are cut into TCP arrivals, refuses work folders outside the work root, ends on "end",
// keeps to one instance, and logs and fails when it cannot start. And the tests' way of
// starting it on a port of its own.
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "server/KvxProtocol.h"
#include "server/ServerStartup.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

QString kvxBinary() { return QStringLiteral(ZZ_BIN_DIR) + QStringLiteral("/KVX"); }

quint16 freePort()
{
    const quint16 port = TestDb::freeServerPort();
    EXPECT_NE(port, 0);
    return port;
}

// One server's world: settings folder with the login, a home folder whose documents hold the
// work root, and the log the server writes there.
class KvxWorld {
public:
    KvxWorld(const QString& connection, const QString& database, quint16 port)
    {
        home_ = dir_.filePath("home");
        QDir().mkpath(home_ + "/Documents/WorkPath");
        settings_ = dir_.filePath("settings");
        QDir().mkpath(settings_);
        IniFile ini(settings_ + "/ZizodAzuda.int");
        const QString login = QStringLiteral("AllUser\\Vantelo\\Login");
        EXPECT_TRUE(ini.write(login, "DBEngine", "1"));
        ini.write(login, "DSN", connection);
        ini.write(login, "UID", TestDb::user());
        ini.write(login, "DBN", database);
        ini.write(login, "DBPort", QString::number(port));
        port_ = port;
    }
    QString workFolder() const { return home_ + "/Documents/WorkPath"; }
    quint16 port() const { return port_; }

    void start(QProcess& p, const QStringList& arguments = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_);
        env.insert("XDG_CONFIG_HOME", home_ + "/.config");
        env.remove("XDG_DATA_HOME");
        env.remove("DISPLAY");
        env.insert("ZZ_SETTINGS_DIR", settings_);
        p.setProcessEnvironment(env);
        p.start(kvxBinary(), arguments);
    }
    // Starts the server and connects to it once the server itself listens: another test's
    // server may have bound the port picked free, and then ours ends unable to listen and
    // starts again on another port.
    bool serve(QProcess& p, QTcpSocket& client, const QStringList& arguments = {})
    {
        return ServeOnOwnPort(p, port_, client, [&] { start(p, arguments); }, settingsFile());
    }
    QString settingsFile() const { return settings_ + "/ZizodAzuda.int"; }
    QString log() const
    {
        QFile f(home_ + "/.local/share/QUORBA/KVX/KVXlog.txt");
        return f.open(QIODevice::ReadOnly) ? FromCp932(f.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QString home_, settings_;
    quint16 port_ = 0;
};

// Kills a server the test left running after a failed check.
struct Reaper {
    QProcess& process;
    ~Reaper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

bool connectWithin(QTcpSocket& s, quint16 port, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(500))
            return true;
        s.abort();
        QThread::msleep(50);
    }
    return false;
}

// Reads records until `count` have come or the time is up.
QList<QStringList> readRecords(QTcpSocket& s, int count, int ms = 10000)
{
    KvxFrameBuffer buffer;
    QList<QStringList> records;
    QDeadlineTimer deadline(ms);
    while (records.size() < count && !deadline.hasExpired()) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        buffer.append(s.readAll());
        while (auto f = buffer.takeFrame())
            records << SplitRecord(*f);
    }
    return records;
}

void send(QTcpSocket& s, const QByteArray& bytes)
{
    s.write(bytes);
    ASSERT_TRUE(s.waitForBytesWritten(5000));
}

QString testConnectionDsn()
{
    return TestDb::dsn();
}

} // namespace

// The check the server tests start by: the listening process is found by its port, and a
// port that only a connection's end uses, or nobody uses any more, has no listener.
TEST(KvxProcess, PortListenerIsTheProcessThatListens)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const quint16 port = listener.serverPort();
    EXPECT_EQ(TestDb::portListener(port), QCoreApplication::applicationPid());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    EXPECT_EQ(TestDb::portListener(client.localPort()), 0);
    listener.close();
    EXPECT_EQ(TestDb::portListener(port), 0);
}

// Another test's server may take the port picked for ours before ours binds it: the test
// server talks only to a listener of its own process, and moves ours to another port.
TEST(KvxProcess, APortTakenBeforeTheServerBindsItIsGivenUpForAnother)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    ImportServer server(db, kvxBinary());
    const auto picked = quint16(
        IniFile(server.settingsFile()).readString("AllUser\\Vantelo\\Login", "DBPort", QString(), 255).toUInt());
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, picked));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    EXPECT_NE(client.peerPort(), picked);
    EXPECT_EQ(TestDb::portListener(client.peerPort()), server.process().processId());
    other.waitForNewConnection(0);
    EXPECT_FALSE(other.hasPendingConnections());
    EXPECT_TRUE(server.log().contains(QStringLiteral("port %1").arg(picked))) << server.log().toStdString();
}

TEST(KvxProcess, ServesFramesHoweverTheyArriveAndEndsOnRequest)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    KvxWorld world(testConnectionDsn(), db.name(), freePort());
    QProcess server;
    Reaper reaper{server};
    QTcpSocket client;
    ASSERT_TRUE(world.serve(server, client)) << world.log().toStdString();

    // The work folder holds no card: each import is taken ("J" 2) and then fails ("J" 93).
    auto codes = [](const QList<QStringList>& records) {
        QStringList out;
        for (const QStringList& r : records)
            out << r.value(0) + r.value(1);
        return out;
    };
    const QByteArray card = BuildRequestFrame({"read", world.workFolder(), "0"});
    send(client, card.left(4));
    QThread::msleep(100);
    send(client, card.mid(4, 10));
    QThread::msleep(100);
    send(client, card.mid(14));
    EXPECT_EQ(codes(readRecords(client, 2)), (QStringList{"J2", "J93"}));

    const QByteArray logger = BuildRequestFrame({"read", world.workFolder(), "15", "100", "7", "0", "1"});
    send(client, "noise" + card + logger);
    EXPECT_EQ(codes(readRecords(client, 4)), (QStringList{"J2", "J93", "J2", "J93"}));

    // A folder the server would delete outside its work root is refused before any reading.
    send(client, BuildRequestFrame({"read", world.workFolder() + "/../..", "0"}));
    const QList<QStringList> refused = readRecords(client, 1);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].mid(0, 2), (QStringList{"J", "93"}));
    EXPECT_TRUE(QDir(world.workFolder()).exists());

    // Unknown commands get no answer; "end" ends the server.
    send(client, BuildRequestFrame({"READ", world.workFolder(), "0"}) + BuildRequestFrame({"end"}));
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    client.waitForReadyRead(200);
    EXPECT_EQ(client.readAll(), QByteArray());
    EXPECT_TRUE(world.log().contains("refused")) << world.log().toStdString();
}

TEST(KvxProcess, OneClientAtATimeTheNextIsServedWhenTheFirstLeaves)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    KvxWorld world(testConnectionDsn(), db.name(), freePort());
    QProcess server;
    Reaper reaper{server};
    QTcpSocket first, second;
    ASSERT_TRUE(world.serve(server, first)) << world.log().toStdString();
    ASSERT_TRUE(connectWithin(second, world.port(), 5000));

    send(second, BuildRequestFrame({"read", world.workFolder(), "0"}));
    EXPECT_TRUE(readRecords(second, 1, 300).isEmpty()) << "served while another client is connected";
    // A reply for the first client never goes to the waiting one.
    send(first, BuildRequestFrame({"read", world.workFolder(), "0"}));
    EXPECT_EQ(readRecords(first, 2).size(), 2);
    first.disconnectFromHost();
    EXPECT_EQ(readRecords(second, 2).size(), 2);

    send(second, BuildRequestFrame({"end"}));
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);
}

TEST(KvxProcess, SecondInstanceStepsAsideAndLeavesTheFirstServing)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    KvxWorld world(testConnectionDsn(), db.name(), freePort());
    QProcess first, second;
    Reaper reapFirst{first}, reapSecond{second};
    QTcpSocket client;
    ASSERT_TRUE(world.serve(first, client)) << world.log().toStdString();

    world.start(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(world.log(), QString()) << "the second start ends without a word";

    send(client, BuildRequestFrame({"read", world.workFolder(), "0"}));
    EXPECT_EQ(readRecords(client, 2).size(), 2);
    send(client, BuildRequestFrame({"end"}));
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}

// What the Windows server showed in a box at start-up is a line of the log here, worded for a
// log: it says what happened and what the server does, and asks for no button.
TEST(KvxProcess, StartupFailuresAreLoggedAndEndTheProcess)
{
    TestDb db;
    ZZ_REQUIRE_TEST_DB(db);
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    struct Case {
        const char* name;
        QString dsn;
        quint16 port;
        int status;   // -1: the server runs and is asked to end
        QStringList logged;
        QStringList arguments = {};
        bool settingsUnwritable = false;
    };
    const Case cases[] = {
        {"settings not writable", testConnectionDsn(), freePort(), 1,
         {"設定ファイルに書き込めないため、取込サーバーを終了します。"}, {}, true},
        {"unreachable database", "no_such_data_source", freePort(), 2,
         {"OpenDatabase", "データベース（データソース no_such_data_source、データベース ", "に接続できないため、取込サーバーを終了します。"}},
        {"port taken", testConnectionDsn(), occupant.serverPort(), 3, {"Form_Load"}},
        {"start mode 2", testConnectionDsn(), freePort(), -1, {"ウィンドウなしで取込を受け付けます。"}, {"2"}},
    };
    for (const Case& c : cases) {
        KvxWorld world(c.dsn, db.name(), c.port);
        if (c.settingsUnwritable) {
            // A folder where the settings file should be: no user, root included, can write it.
            ASSERT_TRUE(QFile::remove(world.settingsFile()));
            ASSERT_TRUE(QDir().mkpath(world.settingsFile()));
        }
        QProcess server;
        Reaper reaper{server};
        if (c.status < 0) {
            QTcpSocket client;
            ASSERT_TRUE(world.serve(server, client, c.arguments)) << c.name << ": " << world.log().toStdString();
            send(client, BuildRequestFrame({"end"}));
        } else {
            world.start(server, c.arguments);
        }
        ASSERT_TRUE(server.waitForFinished(30000)) << c.name;
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(server.exitCode(), c.status < 0 ? 0 : c.status) << c.name;
        const QString log = world.log();
        for (const QString& part : c.logged)
            EXPECT_TRUE(log.contains(part)) << c.name << ": " << log.toStdString();
        EXPECT_FALSE(log.contains("[OK]") || log.contains("押してください")) << c.name << ": " << log.toStdString();
    }
}
