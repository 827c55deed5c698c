// The import side of the imported-trip test. It is a file of its own because the import server's
// trip records and the analysis program's trip records both declare a roll-call answer record
// under one name, so their headers cannot meet in one file.
#include "core/DbConnection.h"
#include "server/DataIO.h"
#include "server/ServerSchema.h"
#include "server/readers/ServerConfig.h"

#include <QStringList>
#include <vector>

using namespace kvx;

namespace {
struct RecordingSink : KvxReplySink {
    QStringList records;
    void SendReply(const ReadRequest&, const QString& kind, int32_t code, const QString& message, bool) override
    {
        records << (kind == QLatin1String("I") ? kind : QString::number(code) + (message.isEmpty() ? QString() : u' ' + message));
    }
};
} // namespace

// Imports the work folder through the server's pipeline, as the server does for a "read" request
// (verification data names vehicle 101 and driver 201 in the request). The registered trips, and
// the progress records sent to the client.
std::vector<qint32> ImportWorkFolder(DbConnection& db, const QString& folder, int dataKind, QStringList& records)
{
    ServerConfig config;
    config.DBEngine = 1;
    // The optional tables (roll calls among them) are written only where the server found them.
    CheckVersion(db, config);
    DataIOPipeline pipeline(db, config);
    RecordingSink sink;
    ReadRequest request;
    InitReadRequest(request);
    request.Folder = folder;
    if (dataKind == 90) {
        request.TruckID = 101;
        request.DataKind = 90;
        request.Drivers[0].DriverID = 201;
    }
    pipeline.DataIO(request, sink);
    records = sink.records;
    std::vector<qint32> ids;
    if (records.value(records.size() - 1) != QLatin1String("I"))
        return ids;
    for (const OperationDay& op : request.Ops)
        if (op.GeneralID > 0)
            ids.push_back(op.GeneralID);
    return ids;
}
