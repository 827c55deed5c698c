#pragma once
// Saving and logically deleting master rows from the master page: the checks before a save,
// the row taken from the edit boxes, and the one transaction that inserts, updates or revives
// it. Every value reaches the database as a bound parameter, numbers as the checked integers,
// so names with apostrophes or Japanese text are stored exactly as typed.
#include "masters/MasterImportRow.h"

#include <QString>
#include <vector>

class DbConnection;

// What the page hands the save in edit mode.
struct MasterEditInput {
    int ConfigType = 0;        // 84 Class, 85 Belongs, 86 Trucks, 87 Drivers, 88 Places, 89 OptionName
    QString BoxText[7];        // txtEdit(0) .. txtEdit(6) as shown (6: the vehicle's hidden template box)
    qint64 BoxId[7] = {};      // the ID a reference box holds: 86 [3] class, [4] office, [5] driver;
                               // 87 [2] office; 89 [0] driver. 0: none chosen
    bool BusinessBike = false; // "ビジネスバイクで使用" (vehicles)
    QString IntersectionInfo;  // places: the packed approach directions ("" is stored as NULL)
};

// The first failing check: its message and the box (txtEdit index) that gets the focus.
struct MasterCheckResult {
    bool Ok = true;
    QString Message;
    int FocusBox = -1;
};

// The table a ConfigType edits and its key column; empty for any other value.
QString MasterSaveTable(int configType);
QString MasterSaveKey(int configType);

// The ID the save uses: the ID box's number rounded to a whole number; for option names the
// driver the driver box holds.
qint64 MasterEditId(const MasterEditInput& input);

// The checks before saving in edit mode, in the order the page runs them. No dialog is shown.
MasterCheckResult CheckMasterInput(DbConnection& db, const MasterEditInput& input, bool hasHighwayDistance);

// The ID of a live vehicle other than `vehicleId` that has `truckNo`; 0 when none (or on error).
qint64 FindSameTruckNo(DbConnection& db, qint64 vehicleId, qint64 truckNo);

// The row to save from the edit boxes. False (after the box "編集されたデータはありません。")
// when the input names no master.
bool CollectEditedRows(const MasterEditInput& input, std::vector<MasterImportRow>& rows);

// True when a row with that key exists (any deletion state unless deletedOnly; option names
// have no deletion flag). False on an error.
bool MasterKeyExists(DbConnection& db, int configType, qint64 id, bool deletedOnly);

// Writes one row inside the caller's transaction: an UPDATE of the page's columns when the key
// exists, live or deleted (which revives it), else an INSERT; a saved driver gets its
// OptionName row when it has none. A failure shows the "登録エラー" box and gives Failed.
// `now` is the server time text written into the REC_ columns.
enum class MasterWriteResult { Inserted, Updated, Failed };
MasterWriteResult WriteMasterRow(DbConnection& db, int configType, const MasterImportRow& row, const QString& now);
bool InsertMasterRow(DbConnection& db, int configType, const MasterImportRow& row, const QString& now);
bool UpdateMasterRow(DbConnection& db, int configType, const MasterImportRow& row, const QString& now);

enum class MasterSaveOutcome { Saved, CheckFailed, NothingToSave, Failed };
struct MasterSaveResult {
    MasterSaveOutcome Outcome = MasterSaveOutcome::Failed;
    int FocusBox = -1;   // CheckFailed: the box to focus when it is enabled
};
// The button "更新" in edit mode: checks (box "入力値確認"), collects and writes in one
// transaction, then tells "データを新規登録しました。" or "データを更新しました。". On Saved the page
// refreshes itself; on any other outcome it stays as it is.
MasterSaveResult SaveMaster(DbConnection& db, const MasterEditInput& input, bool hasHighwayDistance);

// The button "削除": marks the loaded row deleted after the operator agrees. `idBoxEnabled`
// true means no stored row is loaded. True when a row was marked (the page then refreshes).
bool DeleteMasterRow(DbConnection& db, int configType, bool idBoxEnabled, const QString& idText);
