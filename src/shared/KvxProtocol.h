#pragma once
// The wire protocol between the import windows and the import server: request frames
// (KvxRequestFrame) and reply records (KvxReplyRecord). A message is FS, then each field
// preceded by TAB, then TAB and ETB; texts travel in CP932. Nothing is escaped, so a field
// never holds TAB, FS or ETB.
//
// CP932 trail bytes start at 0x40, so the control bytes 0x09, 0x17 and 0x1C never occur inside
// a Japanese character: frames can be cut out of the byte stream before decoding.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvx {

constexpr char kFS = 28;    // first character of every message
constexpr char kETB = 23;   // last character of every message
constexpr char kTAB = 9;

// Collects what arrives on one connection and hands out each complete frame. A frame runs
// from an FS to the next ETB; bytes outside frames (garbage, the head of a frame whose FS was
// followed by another FS) are dropped. A frame split over several arrivals waits for its end;
// several frames in one arrival come out one after the other.
class KvxFrameBuffer {
public:
    // Bytes kept while no ETB has come; beyond that the partial frame is dropped so that a
    // client sending endless garbage cannot exhaust memory.
    static constexpr int kMaxPending = 1 << 20;

    // What is kept of a dropped frame's beginning, enough for its command and fields.
    static constexpr int kDroppedHeadKept = 4096;

    void append(const QByteArray& bytes);
    // The next complete frame (FS … ETB, both included), or nullopt when none is complete.
    std::optional<QByteArray> takeFrame();
    // The beginning of the last partial frame dropped for its size (FS first, no ETB), once;
    // nullopt when none was dropped since the last call.
    std::optional<QByteArray> takeDroppedHead();
    void clear()
    {
        buffer_.clear();
        dropped_.reset();
    }

private:
    QByteArray buffer_;
    std::optional<QByteArray> dropped_;
};

// One request as the client sent it: the frame without its ETB split at every TAB (element 0
// the FS, element 1 the command, the last element what follows the last TAB, empty as a client
// builds it), already decoded from CP932.
struct KvxRequestFrame {
    QStringList Elements;

    QString command() const { return Elements.size() > 1 ? Elements[1] : QString(); }
    bool isRead() const { return command() == QLatin1String("read"); }   // case matters
    bool isEnd() const { return command() == QLatin1String("end"); }
    int highestIndex() const { return int(Elements.size()) - 1; }
};

// Splits a complete frame; nullopt when it does not begin with FS and end with ETB.
std::optional<KvxRequestFrame> ParseRequestFrame(const QByteArray& frame);

// The leading decimal number of an element rounded to 32 bits; 0 when it has none or does
// not fit.
int32_t FrameNumber(const QString& element);

// Builds a request frame as the import windows send it (used by tests and tools).
QByteArray BuildRequestFrame(const QStringList& fields);

// Reply records. startMode 1 adds the folder to error messages (codes above 90) and the
// vehicle to every "J" record.
QByteArray BuildJRecord(const QString& folder, int32_t truckId, int32_t startMode, int32_t code,
                        const QString& message, bool noValidData);
// The new trip identifiers (one per operation day), joined by ",", and the vehicle.
QByteArray BuildIRecord(const std::vector<int32_t>& generalIds, int32_t truckId);
// A note "W" for the window's log while the import goes on (a card file cut short): laid out
// as a "J" record, so that the windows, which log field 3 of a record of any other kind than
// "J" and "I", show the message and carry on.
QByteArray BuildWRecord(const QString& message);

// A reply record split back into its fields (FS and ETB removed); for clients and tests.
QStringList SplitRecord(const QByteArray& record);

} // namespace kvx
