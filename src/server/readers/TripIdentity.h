#pragma once
// The identity of a registered trip, one for every look that asks whether an operation is
// registered: the duplicate check of the header step, the look made under the vehicle's lock
// before the registration, and the finishing mark. A card's operation is its vehicle and its
// start: the steps after the header can move its end (a record-end event a day before the
// header's end; a header end past the card's last day ends it with its records), never its
// start, so the card is known before it is read whole. Other kinds are known by their end too.
#include "server/readers/ServerTrip.h"

#include <QString>
#include <QVariantList>

// "SELECT ID FROM General<hint> WHERE TruckID=? AND StartTime=?[ AND EndTime=?]" and its values.
QString RegisteredTripSql(const ReadRequest& request, const QString& tableHint = {});
QVariantList RegisteredTripKey(const ReadRequest& request, const OperationDay& op);
