// An export folder chosen for the database import: its description file and table files
// (a bundle), checked as the import checks them before it connects. The endpoint names no
// server (a socket folder that does not exist), so a folder that passes every check ends at
// the connection, never in a database.
#include "FuzzSupport.h"
#include "dbadmin/DbImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    const QString root = fuzz::FreshScratchFolder();
    const QString folder = root + QStringLiteral("/export");
    const QString temp = root + QStringLiteral("/temp");
    fuzz::WriteBundle(folder, fuzz::SplitBundle(fuzz::Bytes(data, size)));
    CheckExportData(folder, temp);
    PgEndpoint endpoint;
    endpoint.Host = root + QStringLiteral("/no-server");
    endpoint.Port = 1;
    endpoint.Database = QStringLiteral("none");
    endpoint.User = QStringLiteral("none");
    ImportDatabase(endpoint, {QStringLiteral("Places"), QStringLiteral("Trucks")}, folder, temp, {});
    return 0;
}
