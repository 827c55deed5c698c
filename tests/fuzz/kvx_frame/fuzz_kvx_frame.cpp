// The TCP stream between the import windows and the import server: the server's frame
// collection and request parsing (a "read" request filled in as the server does), and the
// client's reading of reply records.
#include "FuzzSupport.h"
#include "server/KvxProtocol.h"
#include "server/readers/ServerTrip.h"
#include "shared/KvxProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApp();
    const QByteArray bytes = fuzz::Bytes(data, size);
    kvx::KvxFrameBuffer buffer;
    // Arrivals cut where the input says (each 0xFF byte ends one), as a socket delivers them.
    for (const QByteArray& piece : bytes.split(char(0xFF))) {
        buffer.append(piece);
        while (auto frame = buffer.takeFrame()) {
            if (auto request = kvx::ParseRequestFrame(*frame)) {
                for (const QString& element : request->Elements)
                    kvx::FrameNumber(element);
                if (request->isRead()) {
                    ReadRequest r;
                    kvx::ApplyReadFrame(*request, r);
                }
            }
            kvx::SplitRecord(*frame);
        }
        buffer.takeDroppedHead();
    }
    kvx::SplitRecord(bytes);
    return 0;
}
