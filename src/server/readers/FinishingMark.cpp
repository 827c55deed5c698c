#include "server/readers/FinishingMark.h"

#include "core/DbConnection.h"
#include "server/readers/ReaderSupport.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
const QString kMarkName = QStringLiteral(".kvx_finishing");

QString MarkPath(const ReadRequest& request) { return QDir(request.Folder).filePath(kMarkName); }
} // namespace

QByteArray FinishingMarkText(const ReadRequest& request)
{
    QByteArray text = QByteArray::number(request.TruckID) + '\n';
    for (const OperationDay& op : request.Ops)
        text += op.StartTime.toString(Qt::ISODate).toLatin1() + ' ' + op.EndTime.toString(Qt::ISODate).toLatin1() + '\n';
    return text;
}

bool WriteFinishingMark(const ReadRequest& request, const QByteArray& text)
{
    QSaveFile file(MarkPath(request));
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    ReaderLog(request.TruckID, QStringLiteral("WriteFinishingMark"), 0, file.errorString());
    return false;
}

bool FinishingDue(DbConnection& db, ReadRequest& request)
{
    if (request.DataKind != 0 && request.DataKind != 1)
        return false;
    QFile file(MarkPath(request));
    if (!file.open(QIODevice::ReadOnly) || file.read(4096) != FinishingMarkText(request))
        return false;
    std::vector<int32_t> ids;
    for (const OperationDay& op : request.Ops) {
        DbReader r = db.query(QStringLiteral("SELECT ID FROM General WHERE TruckID=? AND StartTime=? AND EndTime=?"),
                              {request.TruckID, op.StartTime, op.EndTime});
        if (!r.ok() || !r.next())
            return false;
        ids.push_back(int32_t(r.value(0).toLongLong()));
    }
    for (size_t i = 0; i < ids.size(); ++i)
        request.Ops[i].GeneralID = ids[i];
    return true;
}

void RemoveFinishingMark(const ReadRequest& request)
{
    if (QFile::exists(MarkPath(request)) && !QFile::remove(MarkPath(request)))
        ReaderLog(request.TruckID, QStringLiteral("RemoveFinishingMark"), 0, MarkPath(request));
}
