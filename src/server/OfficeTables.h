#pragma once
// The fleet office's rows kept in step with a registered card trip: toll total, cost lines,
// monthly and per-trip cost totals, payment ratios and the link from delivery entries; the
// working days and day calendars are in WorkingCalendar.h. All of it runs inside the
// registration transaction (InsertOfficeDatabase is declared in Registration.h).
//
// Which steps write depends on SysVer: 5 and 6 the cost tables, 5 the working days (with
// HasWorkingMng), 6 the payment ratios (with HasJL); the toll total, calendars and delivery
// links under any SysVer when their tables exist. Only card data (kinds 0 and 1) has office rows.
#include "server/Registration.h"
#include "shared/RemoveOperation.h"

namespace kvx {

// The database clock text "yyyy/mm/dd hh:nn:ss" as the value bound to a time-stamp column
// (the local clock when the text is not a date).
QVariant RecordStamp(const QString& recordTime);

bool InsertTruckExpDetails(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                           QString& message);
bool InsertTruckCost(RegistrationEnv env, const ReadRequest& request, int day, const EventItems& events,
                     const QString& recordTime, QString& message);
void InsertTruckCostJisseki(RegistrationEnv env, const ReadRequest& request, SharedRowChanges& changes);
bool InsertGeneralCost(RegistrationEnv env, const ReadRequest& request, int day, QString& message);
bool InsertJL_Payment(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                      QString& message);
// Links the vehicle's unlinked delivery entries whose dates overlap the trip; a failure
// (including a missing table) is only logged.
void UpDateEntrysNew(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime);

} // namespace kvx
