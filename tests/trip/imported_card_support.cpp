// The import side of the imported-card tests, kept apart from the trip headers (see the header).
#include "imported_card_support.h"

#include "core/ConfigLoader.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "server/DataIO.h"
#include "server/ServerSchema.h"
#include "server/ServerSettings.h"
#include "server/ServerStartup.h"
#include "server/readers/ServerConfig.h"
#include "trip/TripStatistics.h"

using namespace kvx;

namespace {
// Keeps a success record as a bare "I" and writes other kinds as their code followed by any
// message, so a failed import can be read from the list.
struct RecordingSink : KvxReplySink {
    QStringList records;
    void SendReply(const ReadRequest&, const QString& kind, int32_t code, const QString& message, bool) override
    {
        records << (kind == QLatin1String("I") ? kind : QString::number(code) + (message.isEmpty() ? QString() : u' ' + message));
    }
};
} // namespace

// The server state is loaded before the pipeline is built on it. The trip ids come from the
// request, which the pipeline fills in as it registers the operation days.
std::vector<qint32> ImportWorkFolder(DbConnection& db, const QString& folder, int dataKind, QStringList& records)
{
    // The server's own start-up reading: schema checks (the optional tables, roll calls among
    // them, are written only where the server found them), then its settings, the Preference
    // row and the temporary-stop switch.
    ServerContext context;
    context.Config.DBEngine = 1;
    LoadServerState(db, context);
    DataIOPipeline pipeline(db, context.Config, &context);
    RecordingSink sink;
    ReadRequest request;
    InitReadRequest(request);
    request.Folder = folder;
    // Card data skips this block and keeps what InitReadRequest set. The two ids match the rows
    // inserted by PrepareImportedCardDb.
    if (dataKind >= 90) {
        request.TruckID = 101;
        request.DataKind = dataKind;
        request.Drivers[0].DriverID = 201;
    }
    pipeline.DataIO(request, sink);
    records = sink.records;
    std::vector<qint32> ids;
    // With no records at all the index is -1 and value() returns an empty string, so a silent run
    // counts as a failure too.
    if (records.value(records.size() - 1) != QLatin1String("I"))
        return ids;
    for (const OperationDay& op : request.Ops)
        if (op.GeneralID > 0)
            ids.push_back(op.GeneralID);
    return ids;
}

void PrepareImportedCardDb(TestDb& tdb, DbConnection& db, const QTemporaryDir& settingsDir)
{
    ZZ_REQUIRE_TEST_DB(tdb);
    SetCommonAppDataFolder(TestDb::scratchDir());
    // Must be set before InitSettingsLocation runs below, so that the settings come from the
    // test's own folder.
    qputenv("ZZ_SETTINGS_DIR", settingsDir.path().toUtf8());
    ASSERT_TRUE(InitSettingsLocation());
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                           {QStringLiteral("品川100あ1")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
    // The id 'STANDARD' must equal H_RES_01 of the truck inserted above, which ties the vehicle to
    // this template.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, REC_Update) "
                                          "VALUES ('STANDARD', 3.25, '2021-03-05 10:00:00')")));
}

void ReleaseImportedCardSettings()
{
    // Both the variable and the stored location are cleared, so that a later test does not inherit
    // a folder that is removed with its QTemporaryDir.
    qunsetenv("ZZ_SETTINGS_DIR");
    TheConfig().SettingsLocation = {};
}

RecalcSettings ProgramRecalcSettings(DbConnection& db)
{
    // This is a reference to the global configuration, so the call changes it for the whole
    // process; RecalcImportedCardTest saves and restores it. FromConfig takes no argument and
    // reads that global state, so it has to come last.
    GlobalConfig& c = TheConfig();
    LoadStartupFlags(c);
    c.LoginInfo.DBEngine = 1;
    CheckDatabase(db, c.LoginInfo, c.FeatureFlags, DefaultSchemaCheckPaths());
    RankThresholdTable ranks;
    LoadConfig(c, db, ranks);
    return RecalcSettings::FromConfig();
}
