// A recorder card's folder (header, events, chart pages, route) through the import server's
// three reading steps, as the pipeline runs them. A folder holding "DataHeader.txt" is read as
// verification data (kind 90, which the import window names in the request): its text header
// and its file of speed records.
#include "FuzzSupport.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    static const bool quiet = [] {
        SetReaderLogSink([](int32_t, const QString&) {});
        return true;
    }();
    (void)quiet;
    const QString folder = fuzz::FreshScratchFolder();
    if (fuzz::WriteBundle(folder, fuzz::SplitBundle(fuzz::Bytes(data, size))) == 0)
        return 0;
    const ServerConfig config;
    ServerTrip trip;
    ReadRequest& r = trip.Request;
    r.Folder = folder;
    r.TruckID = 1;
    r.Drivers[0].DriverID = 1;
    if (CardFileExists(folder, QStringLiteral("DataHeader.txt")))
        r.DataKind = 90;
    CheckOrvane(r);
    QString message;
    int noData = 0;
    const bool header = r.DataKind == 90 ? ReadKRMVHeader(r, message) : ReadHeader(r, message);
    if (header
        && ReadEventData(r, config, trip.Events, trip.Calls, trip.Collections, trip.Disposals, trip.Warnings, message))
        ReadOpData(r, config, trip.Pages, trip.Events, trip.Warnings, message, noData);
    return 0;
}
