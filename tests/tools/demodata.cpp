// Fills the database of the shared settings' login with demo data: the masters, then the
// demo trips of the database's model imported one by one through the real import server, as
// the import windows hand them over ("read" sent, "I" awaited): three generated recorder cards
// on a classic-model database, three generated GPS-logger tracks on a GPS-logger one (the
// analysis program lists only its model's trips).
//   demodata [--first-day yyyy-mm-dd] [--kvx path] [--trips model|cards|logger|all]
// The first day defaults to two days before today. The import server is started from this
// program's folder (or --kvx) with the same environment, so it reads the same settings file;
// the folders are written below its work folder ("WorkPath" of the documents folder), which it
// removes after each registration. Exit status 0 when all the trips were registered.
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/FeatureFlags.h"
#include "core/LoginInfo.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "fixtures/DemoData.h"
#include "shared/KvxProtocol.h"
#include "server/ServerSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QString loginValue(const char* key)
{
    return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QLatin1String(key));
}

// Waits for the final record of one "read": the trip identifiers of an "I", else the text of
// the failing "J" (codes of 91 and above end an import; lower codes report progress).
bool awaitImport(QTcpSocket& client, QStringList* ids, QString* failure)
{
    kvx::KvxFrameBuffer buffer;
    QDeadlineTimer deadline(600000);
    while (!deadline.hasExpired()) {
        if (client.state() != QAbstractSocket::ConnectedState && client.bytesAvailable() == 0) {
            *failure = QStringLiteral("the import server closed the connection");
            return false;
        }
        if (client.bytesAvailable() == 0 && !client.waitForReadyRead(1000))
            continue;
        buffer.append(client.readAll());
        while (const auto frame = buffer.takeFrame()) {
            const QStringList r = kvx::SplitRecord(*frame);
            if (r.value(0) == QLatin1String("I")) {
                *ids = r.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
                return true;
            }
            if (r.value(0) == QLatin1String("J") && r.value(1).toInt() >= 91) {
                *failure = r.mid(1).join(QLatin1Char(' '));
                return false;
            }
        }
    }
    *failure = QStringLiteral("no answer from the import server");
    return false;
}

// Connects to the server on `port`; our own server may still be opening its database.
bool connectToServer(QTcpSocket& client, QProcess& server, quint16 port)
{
    // Generous: on a loaded machine the server's start-up (database, schema checks) can be slow.
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        client.connectToHost(QHostAddress::LocalHost, port);
        if (client.waitForConnected(500))
            return true;
        client.abort();
        // A status other than 0 is a failed start; 0 means another server of these settings
        // already runs and ours stepped aside, so keep knocking on that one's port.
        if (server.state() == QProcess::NotRunning && (server.exitStatus() != QProcess::NormalExit ||
                                                       server.exitCode() != 0))
            return false;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes demo masters and imports the demo trips of the database's model: three cards (classic model) "
        "or three GPS logger tracks (GPS-logger model)."));
    parser.addHelpOption();
    const QCommandLineOption firstDayOption(QStringLiteral("first-day"),
                                            QStringLiteral("Day of the first drive (default: two days ago)."),
                                            QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption kvxOption(QStringLiteral("kvx"), QStringLiteral("The import server to start."),
                                       QStringLiteral("path"),
                                       QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    const QCommandLineOption tripsOption(QStringLiteral("trips"),
                                         QStringLiteral("Which demo trips: those of the database's model (default), "
                                                        "cards, logger or all."),
                                         QStringLiteral("model|cards|logger|all"), QStringLiteral("model"));
    parser.addOption(firstDayOption);
    parser.addOption(kvxOption);
    parser.addOption(tripsOption);
    parser.process(app);
    const QString trips = parser.value(tripsOption);
    if (!QStringList{QStringLiteral("model"), QStringLiteral("cards"), QStringLiteral("logger"), QStringLiteral("all")}
             .contains(trips)) {
        err() << "demodata: --trips wants model, cards, logger or all\n";
        return 2;
    }

    QDate firstDay = QDate::currentDate().addDays(-2);
    if (parser.isSet(firstDayOption)) {
        firstDay = QDate::fromString(parser.value(firstDayOption), Qt::ISODate);
        if (!firstDay.isValid()) {
            err() << "demodata: --first-day wants yyyy-mm-dd\n";
            return 2;
        }
    }

    // The login the import server and the analysis program read.
    LoginInfo login;
    login.DSN = loginValue("DSN");
    login.UID = loginValue("UID");
    login.PWD = loginValue("PWD");
    login.DBN = loginValue("DBN");
    login.DBEngine = loginValue("DBEngine").toInt();
    if (login.DSN.isEmpty()) {
        err() << "demodata: no data source in the login of " << SettingsFilePath() << "\n";
        return 1;
    }
    DbConnection db;
    if (!db.open(BuildConnectionString(login, false),
                 login.DBEngine == 1 ? DbEngine::PostgreSql : DbEngine::SqlServer)) {
        err() << "demodata: cannot connect to " << login.DSN << ": " << db.lastError() << "\n";
        return 1;
    }
    QString error;
    if (!demo::WriteDemoMasters(db, &error)) {
        err() << "demodata: masters: " << error << "\n";
        return 1;
    }
    bool cards = trips == QLatin1String("cards") || trips == QLatin1String("all");
    bool loggers = trips == QLatin1String("logger") || trips == QLatin1String("all");
    if (trips == QLatin1String("model")) {
        FeatureFlags flags;
        const bool gpsModel = DetectSystemModel(db, flags) == 1;
        cards = !gpsModel;
        loggers = gpsModel;
        out() << "Database model: " << (gpsModel ? "GPS logger" : "classic") << "\n";
    }
    db.close();
    out() << "Masters written: " << demo::DemoVehicles().size() << " vehicles, " << demo::DemoDrivers().size()
          << " drivers, template " << demo::DemoTemplateName() << "\n";

    const QString workRoot = MyDocumentsFolder() + QStringLiteral("/WorkPath");
    QDir().mkpath(workRoot);
    QTemporaryDir work(workRoot + QStringLiteral("/demo-XXXXXX"));
    if (!work.isValid()) {
        err() << "demodata: cannot create a work folder in " << workRoot << "\n";
        return 1;
    }

    ServerConfig config;
    kvx::ReadPorts(config);
    const quint16 port = kvx::ListeningPort(config);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(parser.value(kvxOption), {});
    if (!server.waitForStarted(10000)) {
        err() << "demodata: cannot start " << parser.value(kvxOption) << ": " << server.errorString() << "\n";
        return 1;
    }
    QTcpSocket client;
    if (!connectToServer(client, server, port)) {
        err() << "demodata: the import server did not answer on port " << port << " (exit status "
              << server.exitCode() << "; see its KVXlog.txt)\n";
        server.kill();
        server.waitForFinished(5000);
        return 1;
    }

    int status = 0;
    int n = 0;
    const std::vector<cardgen::Script> cardScripts = cards ? demo::DemoCards(firstDay) : std::vector<cardgen::Script>{};
    for (const cardgen::Script& script : cardScripts) {
        const QString folder = work.filePath(QStringLiteral("card%1").arg(++n));
        const cardgen::Written w = cardgen::WriteCardFolder(script, folder);
        client.write(kvx::BuildRequestFrame({QStringLiteral("read"), folder, QStringLiteral("0")}));
        client.waitForBytesWritten(5000);
        QStringList ids;
        QString failure;
        if (!awaitImport(client, &ids, &failure)) {
            err() << "demodata: card " << n << " was not imported: " << failure << "\n";
            status = 1;
            break;
        }
        out() << "Card " << n << " (kind " << script.DataKind << ", vehicle " << script.TruckID << ", drivers "
              << script.Driver1 << (script.Driver2 ? QStringLiteral(",%1").arg(script.Driver2) : QString()) << ", "
              << w.Start.toString(QStringLiteral("yyyy/MM/dd hh:mm")) << " - "
              << w.End.toString(QStringLiteral("yyyy/MM/dd hh:mm")) << "): trip " << ids.join(QLatin1Char(','))
              << "\n";
        out().flush();
    }

    // The GPS-logger days, for the logger model's windows.
    n = 0;
    const std::vector<demo::DemoLoggerTrip> loggerTrips =
        loggers && status == 0 ? demo::DemoLoggerTrips(firstDay) : std::vector<demo::DemoLoggerTrip>{};
    for (const demo::DemoLoggerTrip& trip : loggerTrips) {
        const QString folder = work.filePath(QStringLiteral("logger%1").arg(++n));
        const loggergen::Written w = loggergen::WriteTrackFolder(trip.Script, folder);
        client.write(kvx::BuildRequestFrame({QStringLiteral("read"), folder, QString::number(trip.Vehicle.ID),
                                             QStringLiteral("100"), QString::number(trip.Driver.ID), QStringLiteral("0"),
                                             QStringLiteral("0")}));
        client.waitForBytesWritten(5000);
        QStringList ids;
        QString failure;
        if (w.File.isEmpty() || !awaitImport(client, &ids, &failure)) {
            err() << "demodata: logger track " << n << " was not imported: "
                  << (w.File.isEmpty() ? QStringLiteral("no track file written") : failure) << "\n";
            status = 1;
            break;
        }
        out() << "Logger track " << n << " (vehicle " << trip.Vehicle.ID << ", driver " << trip.Driver.ID << ", "
              << w.Records.size() << " points): trip " << ids.join(QLatin1Char(',')) << "\n";
        out().flush();
    }

    // Only a server we started is asked to end; one that was already running stays.
    if (server.state() != QProcess::NotRunning) {
        client.write(kvx::BuildRequestFrame({QStringLiteral("end")}));
        client.waitForBytesWritten(5000);
        if (!server.waitForFinished(30000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
    client.abort();
    return status;
}
