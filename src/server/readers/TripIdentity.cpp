/*
 * Builds the text and the bound values of the query that finds a registered operation; both halves
 * test IsCard, so placeholders and values agree in number and order.
 */
#include "server/readers/TripIdentity.h"

namespace {
bool IsCard(const ReadRequest& request) { return request.DataKind == 0 || request.DataKind == 1; }

// To the second, as the registration stores it.
QDateTime Stored(const QDateTime& t)
{
    // The clock reading is relabelled as UTC without conversion: 08:15:30.750 becomes 08:15:30
    // UTC.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC);
}
} // namespace

QString RegisteredTripSql(const ReadRequest& request, const QString& tableHint)
{
    return QStringLiteral("SELECT ID FROM General") + tableHint + QStringLiteral(" WHERE TruckID=? AND StartTime=?") +
           (IsCard(request) ? QString() : QStringLiteral(" AND EndTime=?")) + QStringLiteral(" ORDER BY ID");
}

QVariantList RegisteredTripKey(const ReadRequest& request, const OperationDay& op)
{
    QVariantList key{request.TruckID, Stored(op.StartTime)};
    if (!IsCard(request))
        key << Stored(op.EndTime);
    return key;
}
