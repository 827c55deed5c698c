#pragma once
// The seam between the TCP service and the import pipeline (DataIO). The service parses a
// "read" request into a ReadRequest and hands it over together with the reply channel; the
// pipeline runs the whole import and says everything it has to say through SendReply.
#include "server/readers/ServerTrip.h"

#include <QString>
#include <memory>

namespace kvx {

// The reply channel of one connection (KvxReplyRecord). Kind "J" is a progress or error
// record, "I" the result record, "W" a note the window logs while the import goes on; other
// kinds send nothing. Nothing is sent or queued when the client has gone.
class KvxReplySink {
public:
    virtual ~KvxReplySink() = default;
    virtual void SendReply(const ReadRequest& request, const QString& kind, int32_t code,
                           const QString& message = QString(), bool noValidData = false) = 0;
};

class ImportPipeline {
public:
    virtual ~ImportPipeline() = default;
    // Runs one import to its end: exactly one final record ("I", or "J" 91 / 93).
    virtual void DataIO(ReadRequest& request, KvxReplySink& reply) = 0;
};

// The request as every "read" starts it: every member empty, one empty operation day and one
// empty month-cost row, the backup flag on.
void InitReadRequest(ReadRequest& request);

// The message of a pipeline that met an unexpected error.
QString UnexpectedPipelineMessage();


} // namespace kvx
