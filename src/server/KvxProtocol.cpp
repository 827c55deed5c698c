/*
 * Moves data between the tab-separated wire elements and a ReadRequest: ApplyReadFrame fills the
 * request, and the two builders pass its fields to the shared record builders.
 */
#include "server/KvxProtocol.h"

namespace kvx {

void ApplyReadFrame(const KvxRequestFrame& frame, ReadRequest& request)
{
    const QStringList& e = frame.Elements;
    auto element = [&](int i) { return i < e.size() ? e[i] : QString(); };
    request.Folder = element(2);
    const int32_t truck = FrameNumber(element(3));
    if (truck > 0)
        request.TruckID = truck;
    const int highest = frame.highestIndex();
    // Data kind and both drivers are taken together or not at all, so a shorter frame keeps their
    // initial values.
    if (highest > 5) {
        request.DataKind = FrameNumber(element(4));
        request.Drivers[0].DriverID = FrameNumber(element(5));
        request.Drivers[1].DriverID = FrameNumber(element(6));
    }
    if (request.DataKind >= 100 && highest > 6)
        request.BackupFlag = FrameNumber(element(7)) != 0;
}

QByteArray BuildJRecord(const ReadRequest& request, int32_t startMode, int32_t code, const QString& message,
                        bool noValidData)
{
    return BuildJRecord(request.Folder, request.TruckID, startMode, code, message, noValidData);
}

QByteArray BuildIRecord(const ReadRequest& request)
{
    // Element 0 of Ops goes in too, so ids keeps the same indexes.
    std::vector<int32_t> ids;
    for (const OperationDay& op : request.Ops)
        ids.push_back(op.GeneralID);
    return BuildIRecord(ids, request.TruckID);
}

} // namespace kvx
