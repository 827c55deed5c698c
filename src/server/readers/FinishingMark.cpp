/*
 * Carries a registration's outcome across a server stop through a small text file in the card's
 * folder. The text is built from the request and written whole. On a later read it is parsed
 * strictly and checked against both the request and the database before the request takes the
 * stored identity. Any mismatch reads as no mark, leaving the request unchanged.
 */
#include "server/readers/FinishingMark.h"

#include "core/DbConnection.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/TripIdentity.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <limits>

namespace {
const QString kMarkName = QStringLiteral(".kvx_finishing");

QString MarkPath(const ReadRequest& request) { return QDir(request.Folder).filePath(kMarkName); }
} // namespace

QByteArray FinishingMarkText(const ReadRequest& request)
{
    // Every line ends in a newline, so vehicle 7 with operation 42 splits back into "7", "42 start
    // end" and an empty last piece.
    QByteArray text = QByteArray::number(request.TruckID) + '\n';
    for (const OperationDay& op : request.Ops)
        text += QByteArray::number(op.GeneralID) + ' ' + op.StartTime.toString(Qt::ISODate).toLatin1() + ' ' +
                op.EndTime.toString(Qt::ISODate).toLatin1() + '\n';
    return text;
}

bool WriteFinishingMark(const ReadRequest& request, const QByteArray& text)
{
    // QSaveFile writes to a temporary file and renames it on commit, so an interrupted write
    // leaves no half-written mark.
    QSaveFile file(MarkPath(request));
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    ReaderLog(request.TruckID, QStringLiteral("WriteFinishingMark"), 0, file.errorString());
    return false;
}

bool FinishingDue(DbConnection& db, ReadRequest& request)
{
    // A card is one operation; its days are pages.
    if ((request.DataKind != 0 && request.DataKind != 1) || request.Ops.size() != 1)
        return false;
    QFile file(MarkPath(request));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    OperationDay& op = request.Ops.front();
    const QList<QByteArray> lines = file.read(4096).split('\n');
    // Three pieces mean exactly one operation; a mark cut short or naming two operations fails
    // here.
    if (lines.size() != 3 || lines[0] != QByteArray::number(request.TruckID) || !lines[2].isEmpty())
        return false;
    // The end, f[2], must be present but is not compared, since later steps may have moved it.
    const QList<QByteArray> f = lines[1].split(' ');
    bool ok = false;
    const qint64 id = f.size() == 3 ? f[0].toLongLong(&ok) : 0;
    // The card's start as the header step reads it, and the identity the registration gave this
    // very card (not a copy's registered meanwhile).
    if (!ok || id <= 0 || id > std::numeric_limits<int32_t>::max() || f[1] != op.StartTime.toString(Qt::ISODate).toLatin1())
        return false;
    // The identity alone is not enough: the row must also carry this request's trip key.
    DbReader r = db.query(QStringLiteral("SELECT COUNT(*) FROM General WHERE ID=? AND TruckID=? AND StartTime=?"),
                          QVariantList{id} + RegisteredTripKey(request, op));
    if (!r.ok() || !r.next() || r.value(0).toLongLong() != 1)
        return false;
    op.GeneralID = int32_t(id);
    return true;
}

void RemoveFinishingMark(const ReadRequest& request)
{
    // A mark already absent is no failure; only a failed removal is logged.
    if (QFile::exists(MarkPath(request)) && !QFile::remove(MarkPath(request)))
        ReaderLog(request.TruckID, QStringLiteral("RemoveFinishingMark"), 0, MarkPath(request));
}
