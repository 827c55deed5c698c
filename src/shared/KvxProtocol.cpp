/*
 * Cuts request frames out of a byte stream, splits them into fields and builds the reply records
 * sent back. A connection's bytes go into KvxFrameBuffer by append; takeFrame is then called until
 * it gives nullopt, and each frame goes to ParseRequestFrame. The size limit is applied in
 * takeFrame, not in append, so appending alone lets the buffer grow.
 */
#include "shared/KvxProtocol.h"

#include "core/ValueConverters.h"
#include "platform/Cp932.h"

namespace kvx {

namespace {
const QString kFsText = QString(QChar(kFS));
const QString kEtbText = QString(QChar(kETB));
const QString kTabText = QString(QChar(kTAB));
} // namespace

void KvxFrameBuffer::append(const QByteArray& bytes)
{
    buffer_.append(bytes);
}

std::optional<QByteArray> KvxFrameBuffer::takeFrame()
{
    const qsizetype fs = buffer_.indexOf(kFS);
    if (fs < 0) {
        // Nothing can start here: whatever came is garbage.
        buffer_.clear();
        return std::nullopt;
    }
    const qsizetype etb = buffer_.indexOf(kETB, fs);
    // At most one unfinished frame is kept, starting at the latest FS. Once it is dropped for its
    // size, the rest of it arrives without an FS and is cleared as garbage.
    if (etb < 0) {
        // A frame is on its way; a later FS means the earlier head was never finished.
        buffer_.remove(0, buffer_.lastIndexOf(kFS));
        if (buffer_.size() > kMaxPending) {
            dropped_ = buffer_.left(kDroppedHeadKept);
            buffer_.clear();
        }
        return std::nullopt;
    }
    // The frame belongs to the last FS before its ETB; what lay before it is dropped.
    const qsizetype start = buffer_.lastIndexOf(kFS, etb);
    QByteArray frame = buffer_.mid(start, etb - start + 1);
    buffer_.remove(0, etb + 1);
    return frame;
}

// The swap leaves dropped_ empty, which a plain move out of the optional would not, so a head is
// given only once. A newer drop replaces one not yet fetched.
std::optional<QByteArray> KvxFrameBuffer::takeDroppedHead()
{
    std::optional<QByteArray> head;
    head.swap(dropped_);
    return head;
}

std::optional<KvxRequestFrame> ParseRequestFrame(const QByteArray& frame)
{
    if (frame.isEmpty() || frame.front() != kFS || frame.back() != kETB)
        return std::nullopt;
    KvxRequestFrame parsed;
    // The ETB ends the frame and is no part of its last field.
    parsed.Elements = FromCp932(frame.chopped(1)).split(QChar(kTAB));
    return parsed;
}

// A result of 0 does not tell a real zero from an unreadable element.
int32_t FrameNumber(const QString& element)
{
    bool ok = false;
    const int32_t value = ToLong(Val(element), &ok);
    return ok ? value : 0;
}

// The fields "read" and "5" come back from ParseRequestFrame as four elements: the FS, "read", "5"
// and an empty one after the last TAB.
QByteArray BuildRequestFrame(const QStringList& fields)
{
    QString text = kFsText;
    for (const QString& f : fields)
        text += kTabText + f;
    text += kTabText + kEtbText;
    return ToCp932(text);
}

// The vehicle goes in before the True/False flag, so the flag's place depends on startMode: field
// 4 of SplitRecord's list, counted from 0, with mode 1 and field 3 otherwise.
QByteArray BuildJRecord(const QString& folder, int32_t truckId, int32_t startMode, int32_t code,
                        const QString& message, bool noValidData)
{
    QString text = kFsText + kTabText + QStringLiteral("J") + kTabText + QString::number(code) + kTabText + message;
    if (startMode == 1) {
        if (code > 90)
            text += QStringLiteral("(") + folder + QStringLiteral("フォルダ)");
        text += kTabText + QString::number(truckId);
    }
    text += kTabText + (noValidData ? QStringLiteral("True") : QStringLiteral("False")) + kTabText + kEtbText;
    return ToCp932(text);
}

// Without identifiers the list field is empty but still present, so the vehicle keeps its place.
QByteArray BuildIRecord(const std::vector<int32_t>& generalIds, int32_t truckId)
{
    QStringList ids;
    for (int32_t id : generalIds)
        ids << QString::number(id);
    const QString text = kFsText + kTabText + QStringLiteral("I") + kTabText + ids.join(u',') + kTabText +
                         QString::number(truckId) + kTabText + kEtbText;
    return ToCp932(text);
}

QByteArray BuildWRecord(const QString& message)
{
    return ToCp932(kFsText + kTabText + QStringLiteral("W") + kTabText + QStringLiteral("0") + kTabText + message +
                   kTabText + kEtbText);
}

// FS and ETB are removed only where they stand as fields of their own. The record kind is
// therefore field 0 here, while ParseRequestFrame keeps the FS and has the command at 1.
QStringList SplitRecord(const QByteArray& record)
{
    QStringList fields = FromCp932(record).split(QChar(kTAB));
    if (!fields.isEmpty() && fields.front() == kFsText)
        fields.removeFirst();
    if (!fields.isEmpty() && fields.back() == kEtbText)
        fields.removeLast();
    return fields;
}

} // namespace kvx
