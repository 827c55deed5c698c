/*
 * Brings the import server up, runs its event loop and takes it down again, returning an exit code
 * that names the stage that failed. RunServer leads: log and settings come first, then the
 * single-instance lock, marker files, start mode and login, the database, the state read from it,
 * and last the listening port. Each stage fills ServerConfig for the next, so the order is part of
 * the contract. Failures are written to the log, since no window exists; a second instance leaves
 * silently.
 */
#include "server/ServerStartup.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/LoginInfo.h"
#include "core/SchemaCheck.h"
#include "core/ServerLog.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/SingleInstance.h"
#include "core/StartupFlags.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"
#include "server/ImportPipeline.h"
#include "server/KvxService.h"
#include "server/ServerLog.h"
#include "server/ServerSchema.h"
#include "server/ServerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kvx {

namespace {

// Reads the settings afresh on each call; nothing is cached between calls.
QString login(const char* key, const QString& defaultValue = QString())
{
    return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QLatin1String(key), defaultValue);
}

QString programFile(const QString& name)
{
    return QDir(ProgramFolder()).filePath(name);
}

// The first value of a text file: up to the first comma or line end, blanks and quotes
// around it dropped.
QString firstValue(const QByteArray& bytes)
{
    QString text = FromCp932(bytes);
    static const QRegularExpression separator(QStringLiteral("[,\r\n]"));
    const qsizetype end = text.indexOf(separator);
    // The cut comes before the quotes are removed: from "600",x the part "600" remains with its
    // quotes, and then 600.
    if (end >= 0)
        text.truncate(end);
    text = text.trimmed();
    // The length test keeps a lone quote mark from being taken for both the opening and the
    // closing one.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

int32_t settingNumber(const char* app, const char* section, const char* key, const QString& defaultValue)
{
    bool ok = false;
    const qint32 v = ToLong(
        Val(GetIniSetting(QLatin1String(app), QLatin1String(section), QLatin1String(key), defaultValue)), &ok);
    // A number that overflows gives 0, not the default passed in: a DeadZoneRadius beyond 32 bits
    // becomes 0, not 500.
    return ok ? v : 0;
}

void logStartupError(const QString& procedure, const QString& description)
{
    WriteErrorLog(0, procedure, 0, description);
}

} // namespace

int32_t ParseStartMode(const QStringList& arguments)
{
    bool ok = false;
    // The arguments are joined into one text before the number is read, and an overflow counts as
    // mode 0. The caller has already dropped the program name.
    const qint32 mode = ToLong(Val(arguments.join(u' ')), &ok);
    return ok ? mode : 0;
}

bool ReadStartupMarkers(ServerConfig& config, QString* error)
{
    // For these three files existence is the switch; their contents are not read.
    config.DebugOptionButton = QFileInfo(programFile(QStringLiteral("DebugOptionButton.txt"))).isFile();
    config.DebugBeforeCsv = QFileInfo(programFile(QStringLiteral("DebugBeforeCSV.txt"))).isFile();
    config.DebugAfterCsv = QFileInfo(programFile(QStringLiteral("DebugAfterCSV.txt"))).isFile();

    config.Debug12hSeconds = 0;
    QFile debug12h(programFile(QStringLiteral("Debug12h.txt")));
    if (debug12h.exists()) {
        // A file that exists but cannot be opened ends the start-up, so the server does not run
        // with another interval than the one the file asks for.
        if (!debug12h.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Debug12h.txt: ") + debug12h.errorString();
            return false;
        }
        // 12 hours of 3600 seconds. This stays when the file is empty or holds 0; a file holding
        // 600 replaces it with 600.
        config.Debug12hSeconds = 43200;
        const QString value = firstValue(debug12h.readAll());
        if (!value.isEmpty()) {
            // The text is tested before the conversion, and ToLong then reports overflow through
            // the same flag, so both cases end in the error below.
            bool ok = IsNumericText(value);
            const qint32 seconds = ok ? ToLong(Val(value), &ok) : 0;
            if (!ok) {
                if (error)
                    *error = QStringLiteral("Debug12h.txt: ") + value + QStringLiteral(" is not a number");
                return false;
            }
            if (seconds != 0)
                config.Debug12hSeconds = seconds;
        }
    }

    config.HostedServerMode = false;
    // Cleared first, so that without the file no host, port or name from an earlier call remains.
    config.HostedServer = {};
    const QString hosted = programFile(QStringLiteral("MIRELKAsv.ini"));
    if (QFileInfo(hosted).isFile()) {
        config.HostedServerMode = true;
        const QString data = QStringLiteral("Data");
        config.HostedServer.Host = DescrambleIniValue(ReadIniValue(hosted, data, QStringLiteral("Data01"), QString()));
        // The port stays text here; ReadDatabaseLogin checks and converts it when it builds the
        // server address.
        config.HostedServer.Port = DescrambleIniValue(ReadIniValue(hosted, data, QStringLiteral("Data02"), QString()));
        config.HostedServer.DbName =
            DescrambleIniValue(ReadIniValue(hosted, data, QStringLiteral("Data03"), QString()));
    }
    return true;
}

QString DefaultSqlServerHost()
{
    return QStringLiteral("127.0.0.1");
}

// Picks the login source by priority: start mode 3, then the hosted server's file, then the
// ordinary settings. StartMode and the startup markers must therefore be read before. On false the
// record may be partly filled.
bool ReadDatabaseLogin(ServerConfig& config, QString* error)
{
    if (config.StartMode == 3) {
        config.DBEngine = 0;
        config.Server = QStringLiteral("tcp:") + TrimNull(login("HostName", DefaultSqlServerHost()));
        bool ok = false;
        const qint16 port = ToInteger(Val(login("PortNo", QStringLiteral("22866"))), &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("PortNo: ") + login("PortNo") + QStringLiteral(" is not a port number");
            return false;
        }
        // A port of 0 is left out of the address, which leaves the choice of port to the driver.
        if (port > 0)
            config.Server += u',' + QString::number(port);
        config.DBN = login("DBN");
    } else if (config.HostedServerMode) {
        config.DBEngine = 0;
        config.Server = QStringLiteral("tcp:") + config.HostedServer.Host;
        // Unlike the engine number further down, a bad port is an error: the server would
        // otherwise look for the database at another place.
        bool ok = IsNumericText(config.HostedServer.Port);
        const qint32 port = ok ? ToLong(Val(config.HostedServer.Port), &ok) : 0;
        if (!ok) {
            if (error)
                *error = QStringLiteral("MIRELKAsv.ini: port ") + config.HostedServer.Port +
                         QStringLiteral(" is not a number");
            return false;
        }
        if (port > 0)
            config.Server += u',' + QString::number(port);
        config.DBN = config.HostedServer.DbName;
    } else {
        bool ok = false;
        const qint32 engine = ToLong(Val(login("DBEngine", QStringLiteral("0"))), &ok);
        // An overflowing number falls back to 0, SQL Server, and does not stop the start-up.
        config.DBEngine = ok ? engine : 0;
        config.Server = login("DSN");
        config.DBN = login("DBN");
    }
    // User and password come from the settings in each of the three cases, the hosted server
    // included.
    config.UID = login("UID");
    config.PWD = login("PWD");
    return true;
}

namespace {

// Copies the server's record into the form the shared connection code takes; Server goes into the
// DSN field, whether it holds a source name or a "tcp:" address.
LoginInfo loginOf(const ServerConfig& config)
{
    LoginInfo login;
    login.DSN = config.Server;
    login.UID = config.UID;
    login.PWD = config.PWD;
    login.DBN = config.DBN;
    login.DBEngine = config.DBEngine;
    return login;
}

// Mode 3 and the hosted server name the SQL Server driver and a server address.
bool driverMode(const ServerConfig& config)
{
    return config.StartMode == 3 || config.HostedServerMode;
}

} // namespace

QString ServerConnectionString(const ServerConfig& config)
{
    return BuildConnectionString(loginOf(config), driverMode(config));
}

bool OpenDatabase(DbConnection& db, const ServerConfig& config)
{
    // PostgreSQL is possible with the ordinary login alone; both driver modes are SQL Server
    // whatever DBEngine says.
    const DbEngine engine = config.DBEngine == 1 && !driverMode(config) ? DbEngine::PostgreSql : DbEngine::SqlServer;
    // The leading :: is needed, because inside kvx the plain name finds this function. The shared
    // one returns 0 for success.
    return ::OpenDatabase(db, ServerConnectionString(config), engine) == 0;
}

void LoadNonEvalPlaces(DbConnection& db, PlaceList& places)
{
    // Element 0 is an empty entry and stays the sole one if the query or the reading fails.
    places.assign(1, PlaceData());
    DbReader r = db.query(QStringLiteral("SELECT ID,Name,Latitude,Longitude FROM Places WHERE REC_DelFlag=0 "
                                         "AND SUBSTRING(Name,1,3) = '非評価'"));
    if (!r.ok())
        return;
    PlaceList rows(1);
    while (r.next()) {
        PlaceData p;
        bool ok = false;
        p.ID = ToLong(NzNumber(r.value(0)), &ok);
        p.Name = NzText(r.value(1));
        // Either coordinate failing drops the row, so no place ends up at position 0 by mistake.
        // ReadCsvPlaces differs: it stores 0 for such a text.
        if (!ok || !PlacePositionToMilliMinutes(NzText(r.value(2)), &p.Latitude) ||
            !PlacePositionToMilliMinutes(NzText(r.value(3)), &p.Longitude))
            continue;   // a spoilt row is left out; the others still count
        rows.push_back(std::move(p));
    }
    // The rows replace the caller's list after an error-free read; otherwise the reset list from
    // the top stands.
    if (r.ok())
        places = std::move(rows);
}

void LoadServerState(DbConnection& db, ServerContext& context)
{
    ServerConfig& config = context.Config;
    // Must come before ReadConfig, which reads the break time just when HasAlldataWarn was found.
    CheckVersion(db, config);
    ReadConfig(db, config, context.CsvPlaces, context.TollGates);

    // Set before the places are loaded, because the condition below uses it: either this table or
    // the engine setting makes the full list necessary.
    config.DeliveryResultsMode = ExistsTable(db, QStringLiteral("DeliveryResults"));
    context.AllPlaces.assign(1, PlaceData());
    if (config.DeliveryResultsMode || settingNumber("Vantelo", "Login", "EngineON_OFF_USE", QStringLiteral("0")) != 0)
        LoadPlaces(db, context.AllPlaces);
    LoadNonEvalPlaces(db, context.NonEvalPlaces);

    config.UseTemporarilyStop =
        Val(ReadIniValue(RelatedProductIniPath(), QStringLiteral("Install"), QStringLiteral("UseTemporarilyStop"),
                         QStringLiteral("0"))) == 1;
    // The list is reset even when the feature is off, so that index 0 exists in any case.
    context.StopPlaces.assign(1, PlaceData());
    if (config.UseTemporarilyStop)
        LoadTempStopPlaces(db, context.StopPlaces);

    // The public documents folder is this system's documents folder.
    config.PublicDocumentsDir = MyDocumentsFolder();
    config.OuterEventEnabled =
        QFileInfo(QDir(config.PublicDocumentsDir).filePath(QStringLiteral("OuterEvent.txt"))).isFile();
    // The model the analysis program detects (its first model table found), not the bare table:
    // a database holding DeliveryResults as well runs in the delivery-results model, and a
    // logger trip must register with the distance its recalculation writes.
    FeatureFlags model;
    // Both parts are needed: the detected model must be number 1 and its highway distance must be
    // present. The flags go into a local record and are dropped afterwards.
    config.HighwayDistanceMode = DetectSystemModel(db, model) == 1 && model.HasHighwayDistance;
}

int RunServer(QCoreApplication& app, std::unique_ptr<ImportPipeline> pipeline)
{
    // The pipeline is dereferenced without a test further down, so the caller must pass one.
    // RunServer owns it, and it outlives the service, which is a local object.
    ServerContext& context = TheServer();
    ServerConfig& config = context.Config;
    EnsureServerLogFolder();
    // Installed before the settings and database code run, so that a message box from shared code
    // becomes a log line and cannot block the process.
    SetDialogService(std::make_unique<LogDialogService>());

    InitSettingsLocation();
    const SettingsLocation& location = TheConfig().SettingsLocation;
    // The shared code found the location; it is copied because the server's own code, such as the
    // lock below, reads it from ServerConfig.
    config.SharedSettings = true;
    config.WindowsUser = location.WindowsUser;
    config.SettingsUser = location.SettingsUser;
    config.SettingsDir = location.SettingsDir;
    config.SettingsFile = location.SettingsFile;

    MigrateRegistrySettings();
    if (!SettingsWriteTest()) {
        // The analysis program's box asks for OK; on the server nobody reads it but in the log.
        logStartupError(QStringLiteral("Main"), QStringLiteral("設定ファイルに書き込めないため、取込サーバーを終了します。"
                                                               "ユーザーの書込み権限を確認してください: ")
                                                    + SettingsFilePath());
        return ExitSettingsNotWritable;
    }

    // One server per settings folder, held in "KVX.lock" there.
    static SingleInstanceLock instance;
    // The lock object is static, so it is held until the process ends and not just until this
    // function returns.
    if (!instance.tryLock(config.SettingsDir, QStringLiteral("KVX.lock")))
        return ExitNormal;   // another server runs: step aside without a word

    QString error;
    if (!ReadStartupMarkers(config, &error)) {
        logStartupError(QStringLiteral("ReadStartupMarkers"), error);
        return ExitStartupError;
    }
    config.DataSepDayFlg = settingNumber("Vantelo", "FlashData", "DataSepDayFlg", QStringLiteral("0")) != 0;
    config.UseSatLimit = settingNumber("Vantelo", "LoggerSettings", "UseSatLimit", QStringLiteral("0"));
    config.UseSatPercent = settingNumber("Vantelo", "LoggerSettings", "UseSatPercent", QStringLiteral("0"));
    config.DeadZoneRadius = settingNumber("Vantelo", "Login", "DeadZoneRadius", QStringLiteral("500"));
    // Has to precede ReadDatabaseLogin and ListeningPort, which both decide by it.
    config.StartMode = ParseStartMode(app.arguments().mid(1));

    if (!ReadDatabaseLogin(config, &error)) {
        logStartupError(QStringLiteral("Main"), error);
        return ExitStartupError;
    }
    DbConnection& db = TheDb();
    if (!OpenDatabase(db, config)) {
        // The opening has logged the driver's reason.
        logStartupError(QStringLiteral("Main"), QStringLiteral("データベース（データソース %1、データベース %2）に接続できないため、"
                                                               "取込サーバーを終了します。接続の設定を確認してください。")
                                                    .arg(config.Server, config.DBN));
        return ExitDatabase;
    }

    LoadServerState(db, context);
    context.WorkRoot = MyDocumentsFolder();

    KvxService service(context, *pipeline);
    const quint16 port = ListeningPort(config);
    // Bound to the loopback address, so programs on this machine alone can connect.
    if (!service.Listen(QHostAddress::LocalHost, port, &error)) {
        logStartupError(QStringLiteral("Form_Load"), QStringLiteral("port %1: ").arg(port) + error);
        db.close();
        return ExitListen;
    }
    // This is a notice, not a failure: the server carries on and listens on the first port, as for
    // mode 0.
    if (config.StartMode == 2)
        WriteErrorLog(0, QStringLiteral("Main"), 0,
                      QStringLiteral("起動モード2は状態ウィンドウを表示するモードですが、この取込サーバーには"
                                     "ウィンドウがありません。ウィンドウなしで取込を受け付けます。"));

    int status = ExitNormal;
    // Queued, so the exit runs from the event loop after the emitting code has returned. A request
    // emitted before exec starts is kept until the loop runs, whereas a direct exit would have no
    // effect then.
    QObject::connect(&service, &KvxService::endRequested, &app, [&app] { app.exit(ExitNormal); },
                     Qt::QueuedConnection);
    // The lambda writes to the local status by reference, which is valid because this function
    // stays in exec until the loop ends.
    QObject::connect(&service, &KvxService::listenerFailed, &app, [&app, &status](const QString& reason) {
        logStartupError(QStringLiteral("wskSocket_Error"), reason);
        status = ExitListen;
        app.exit(ExitListen);
    });
    const int loop = app.exec();
    // What unloading the service window did: sockets and the connection closed.
    service.Shutdown();
    db.close();
    // A listener failure outranks the loop's own code, so an end request arriving at about the
    // same time cannot turn it into a normal exit.
    return status != ExitNormal ? status : loop;
}

} // namespace kvx
