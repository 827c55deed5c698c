// A logger import's track file ("MtkData", or "MtkDataSat" when the first byte is odd) through
// the import server's header step: reading, cutting into operations and trimming each.
#include "FuzzSupport.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    static const bool once = [] {
        SetReaderLogSink([](int32_t, const QString&) {});
        SetTrackToday([] { return QDate(2024, 6, 1); });   // the same run every time
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const QString folder = fuzz::FreshScratchFolder();
    const QString name = (data[0] & 1) ? QStringLiteral("MtkDataSat") : QStringLiteral("MtkData");
    fuzz::WriteFile(folder + u'/' + name, fuzz::Bytes(data + 1, size - 1));
    const ServerConfig config;
    ReadRequest r;
    r.Folder = folder;
    r.DataKind = 100;
    r.TruckID = 1;
    r.Drivers[0].DriverID = 1;
    QString message;
    int noData = 0;
    ReadMtkHeader(r, config, message, noData);
    return 0;
}
