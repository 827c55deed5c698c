#pragma once
// Complete deletion of stored trips from the trip list: every row the trips own, their traces in
// the office tables (driver times, payments, toll and cost lines, monthly cost totals, day
// calendars, work days, delivery entries), in one transaction over all the trips. A trip the
// office has accepted is never deleted. The calendar and cost arithmetic is the one the import
// server uses when it removes an incomplete registration (shared/).
#include "core/DialogService.h"

#include <QDateTime>
#include <QVariantList>
#include <map>
#include <functional>
#include <optional>
#include <vector>

class DbConnection;
class SharedRowChanges;

// What the run knows of the database: the feature flags and the model.
struct TripDeletionFlags {
    int SystemModel = 0;   // 1 GPS-logger model: driver times are deleted, not marked
    bool HasGSensorAv = false;
    bool HasTenko = false;
    bool HasAlldataWarn = false;
    bool HasNP = false;
    bool HasMi = false;
    bool HasJL = false;
    bool HasWorkingMng = false;
    bool HasCriterionHistory = false;
    bool HasDeliveryResults = false;
    bool HasHighwayDistance = false;
    bool HasSupplyFuel = false;
    bool HasConsumpFuel = false;
    static TripDeletionFlags FromConfig();
};

// One trip as the list row names it.
struct DeletedTrip {
    qint32 ID = 0;
    qint32 TruckID = 0;
    qint32 DataKind = 0;   // flgOrvane: only card data (0, 1) marked calendars and work days
    QDateTime StartTime;
    QDateTime EndTime;
};

class TripDeletion {
public:
    TripDeletion(DbConnection& db, const TripDeletionFlags& flags);
    ~TripDeletion();
    TripDeletion(const TripDeletion&) = delete;
    TripDeletion& operator=(const TripDeletion&) = delete;

    // True when the office has accepted the trip (Check1 or Check2 is 1) or the check failed:
    // the trip must not be deleted. Shows the refusal or the error.
    bool CheckOffice(qint32 id);
    bool CheckOffice(const std::vector<qint32>& ids);

    // Deletes the trips in one transaction: every trip or none. progress(id) is called for each
    // trip as its chunk begins. False (rolled back) when a trip is refused or a step failed; the
    // refusal or the failing step's message is shown after the rollback, the reason in Japanese.
    // ended() is called once the transaction has ended, before any message.
    bool DeleteTrips(const std::vector<DeletedTrip>& trips, const std::function<void(qint32)>& progress = {},
                     const std::function<void()>& ended = {});

    // The roll-call records of one trip (inside the caller's transaction). Inside a transaction a
    // failure's message is shown when this object is destroyed: the caller ends its transaction
    // first.
    bool DeleteTenko(qint32 id);

private:
    struct Tables {
        bool OpDataSub = false, QevuGeneralCheck = false, QevuTenkoLog = false, TruckExpDetails = false, TruckCost = false,
             GeneralCost = false, EntrysNew = false, TruckCalendar = false, DrvCalendar = false,
             TruckCostJisseki = false;
    };
    void ReadTables();
    // The trips' General rows locked, in ID order, before any row that hangs on them: the
    // recalculation's write-back takes General first too.
    bool LockTrips(std::vector<qint32> ids);
    // The trips of one chunk, statement by statement over all of them; what they change of the
    // shared rows is added to `changes`, applied once for the whole deletion (ApplySharedRows).
    bool DeleteChunk(const std::vector<DeletedTrip>& trips, SharedRowChanges& changes);
    bool DeleteOfficeData(const std::vector<DeletedTrip>& trips, const QString& in, const QVariantList& ids,
                          SharedRowChanges& changes);
    bool ApplySharedRows(const SharedRowChanges& changes);
    // The work days of the trips' drivers, added to `changes` for removal unless another of
    // their card trips covers them when the rows are locked.
    void WorkingDaysToRemove(const std::vector<DeletedTrip>& trips, const std::multimap<qint32, qint32>& drivers,
                             SharedRowChanges& changes);
    bool Exec(const QString& sql, const QVariantList& params);
    // A message shown now outside a transaction, and kept for ShowPending inside one (the first
    // only). ShowError adds why the last statement failed, in Japanese by its SQLSTATE.
    void Tell(DialogIcon icon, const QString& title, const QString& text);
    void ShowError(const QString& what, const QString& title);
    void ShowPending();

    struct PendingMessage {
        DialogIcon Icon;
        QString Title, Text;
    };
    std::optional<PendingMessage> pending_;

    DbConnection& db_;
    TripDeletionFlags flags_;
    Tables tables_;
    bool tablesRead_ = false;
};
