#pragma once
// The wire protocol (shared/KvxProtocol.h) as the import server uses it: a "read" frame's
// fields stored in a request, and the reply records of a request.
#include "server/readers/ServerTrip.h"
#include "shared/KvxProtocol.h"

namespace kvx {

// Stores the fields of a "read" frame in a fresh request: work folder, vehicle (when above
// 0), data kind and drivers (when the highest index is above 5), backup flag (data kind 100
// or more and highest index above 6).
void ApplyReadFrame(const KvxRequestFrame& frame, ReadRequest& request);

// The "J" record of a request (see the shared builder) and its "I" record with the new trip
// identifiers of every operation day.
QByteArray BuildJRecord(const ReadRequest& request, int32_t startMode, int32_t code, const QString& message,
                        bool noValidData);
QByteArray BuildIRecord(const ReadRequest& request);

} // namespace kvx
