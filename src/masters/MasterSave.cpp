/*
 * Checks what was typed on the master page, writes it to the table of the chosen master and marks
 * rows as deleted. A save runs in a fixed order: check the input, collect it into a row, open a
 * transaction, update or insert depending on whether the key exists, then commit. The row's
 * numbered fields change their meaning with the master type, so the collecting step and the
 * writing step must agree on them. The user hears of refusals, errors and success through dialogs,
 * and a failure after the transaction has begun rolls it back.
 */
#include "masters/MasterSave.h"
#include "masters/MasterLayout.h"

#include "core/ColumnLimits.h"
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/ValueConverters.h"

#include <cmath>

namespace {

// The same numbers are passed on to MasterLayoutFor, so they have to agree with the layout's
// master types.
constexpr int kClass = 84;
constexpr int kBelongs = 85;
constexpr int kTrucks = 86;
constexpr int kDrivers = 87;
constexpr int kPlaces = 88;
constexpr int kOptionName = 89;

// A number typed or read as text, as the whole number the statements bind. Values beyond the
// 64-bit range (only reachable by a very long typed text) count as 0, as a failed conversion.
qint64 WholeNumber(const QString& text)
{
    const double v = RoundHalfEven(Val(TrimNull(text)));
    // The range is tested before the cast, because converting a double outside the 64-bit range is
    // undefined in C++. The limit of 9.0e18 lies just below the largest qint64, about 9.22e18.
    if (!std::isfinite(v) || std::fabs(v) > 9.0e18)
        return 0;
    return static_cast<qint64>(v);
}

bool Empty(const QString& text) { return TrimNull(text).isEmpty(); }

MasterCheckResult Fail(const char* message, int box)
{
    // The box index travels on to the caller of SaveMaster as the box that should get the focus.
    return {false, QString::fromUtf8(message), box};
}

// A text value as bound: an empty text stays '' (a null QString would reach the table as NULL).
QVariant Text(const QString& text) { return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text); }

QString ErrorDetail(DbConnection& db)
{
    return db.lastErrorCode() + QStringLiteral(":") + db.lastError();
}

}  // namespace

QString MasterSaveTable(int configType)
{
    switch (configType) {
    case kClass: return QStringLiteral("Class");
    case kBelongs: return QStringLiteral("Belongs");
    case kTrucks: return QStringLiteral("Trucks");
    case kDrivers: return QStringLiteral("Drivers");
    case kPlaces: return QStringLiteral("Places");
    case kOptionName: return QStringLiteral("OptionName");
    default: return {};
    }
}

QString MasterSaveKey(int configType)
{
    if (MasterSaveTable(configType).isEmpty())
        return {};
    // Option names have no ID of their own; they are keyed by the driver's ID, held in VehicleID.
    return configType == kOptionName ? QStringLiteral("VehicleID") : QStringLiteral("ID");
}

qint64 MasterEditId(const MasterEditInput& input)
{
    // For option names the ID comes from the stored number of box 0, whose text also holds the
    // driver's name. Other masters use the typed text; unusable text becomes 0, which
    // CheckMasterInput refuses.
    if (input.ConfigType == kOptionName)
        return input.BoxId[0];
    return WholeNumber(input.BoxText[0]);
}

qint64 FindSameTruckNo(DbConnection& db, qint64 vehicleId, qint64 truckNo)
{
    // Leaving out the vehicle's own ID lets it be saved again under its unchanged number. Deleted
    // vehicles do not block a number. The result 0 means that no other vehicle was found, or that
    // the query failed.
    DbReader r = db.query(QStringLiteral("SELECT ID FROM Trucks WHERE REC_DelFlag=0 AND ID<>? AND TruckNo=?"),
                          {vehicleId, truckNo});
    if (!r.ok() || !r.next())
        return 0;
    const qint64 id = NzInteger(r.value(0));
    CloseRecordset(r);
    return id;
}

// Stops at the first rule that is broken, so the user gets one message and one box at a time. The
// ID comes first because the later duplicate search relies on it.
MasterCheckResult CheckMasterInput(DbConnection& db, const MasterEditInput& input, bool hasHighwayDistance)
{
    const int type = input.ConfigType;
    const qint64 id = MasterEditId(input);
    if (id <= 0)
        return Fail("ID番号を入力してください。", 0);
    if (type == kBelongs && hasHighwayDistance) {
        // In highway mode office IDs run from 10000 to 999999, with 9999999 as the one exception:
        // 1000000 is refused here and 9999 by the next test, while 9999999 also passes the general
        // limit below.
        if (id >= 1000000 && id != 9999999)
            return Fail("IDは、6桁までの数値で入力してください。", 0);
        if (id < 10000)
            return Fail("IDは、'010000'以上の数値で入力してください。", 0);
    }
    // 9999999 is the largest ID accepted for any master.
    if (id >= 10000000)
        return Fail("IDは、7桁までの数値で入力してください。", 0);

    const QString* t = input.BoxText;
    switch (type) {
    case kClass:
        if (Empty(t[1]))
            return Fail("車種名を入力してください。", 1);
        break;
    case kBelongs:
        if (Empty(t[1]))
            return Fail("所属名を入力してください。", 1);
        break;
    case kTrucks: {
        const qint64 truckNo = WholeNumber(t[1]);
        if (truckNo <= 0)
            return Fail("車両№を入力してください。", 1);
        // Runs only with a positive number, and the message names the ID of the vehicle that
        // already has it.
        const qint64 same = FindSameTruckNo(db, id, truckNo);
        if (same > 0)
            return {false, QStringLiteral("【ID番号: ") + QString::number(same) + QStringLiteral("】に同じ車両№が存在します。"), 1};
        if (Empty(t[2]))
            return Fail("登録番号を入力してください。", 2);
        // A reference counts only by its stored ID, so text in the box without one is refused. The
        // driver in box 5 is not tested, because a vehicle may be saved without one.
        if (input.BoxId[3] <= 0)
            return Fail("車種コードを入力してください。", 3);
        if (input.BoxId[4] <= 0)
            return Fail("所属コードを入力してください。", 4);
        break;
    }
    case kDrivers:
        if (Empty(t[1]))
            return Fail("乗務員名を入力してください。", 1);
        if (input.BoxId[2] <= 0)
            return Fail("所属コードを入力してください。", 2);
        break;
    // Box 2, saved as Kana, and the intersection text may stay empty, so neither is tested here.
    case kPlaces:
        if (Empty(t[1]))
            return Fail("場所名を入力してください。", 1);
        if (Empty(t[3]))
            return Fail("住所を入力してください。", 3);
        if (Empty(t[4]))
            return Fail("緯度情報を入力してください。", 4);
        if (Empty(t[5]))
            return Fail("経度情報を入力してください。", 5);
        break;
    case kOptionName:
        if (Empty(t[1]))
            return Fail("ボタン名称を入力してください。", 1);
        break;
    default:
        break;
    }
    // Typed text must fit its column whole: the server would refuse it in English, and the
    // save would cut a name at a NUL without a word.
    const MasterLayout layout = MasterLayoutFor(type, hasHighwayDistance);
    for (const MasterBox& box : layout.Boxes) {
        // Only boxes that accept any key and have a column are checked. Indexes 0 to 6 cover the
        // boxes whose text CollectEditedRows takes over; the directions from box 8 on are saved
        // through the intersection text instead.
        if (box.Keys != MasterKeys::Any || box.Column.isEmpty() || box.Index < 0 || box.Index >= 7)
            continue;
        QString field = box.Caption;
        // The caption may end in asterisks, which would look odd inside the message: "Name**"
        // becomes "Name".
        while (field.endsWith(u'*'))
            field.chop(1);
        // The text as it would be stored (blanks trimmed), the NUL looked for in the text as typed.
        const QString& typed = t[box.Index];
        const QString refusal =
            TextValueRefusal(db, layout.TableName, box.Column, typed.contains(QChar(0)) ? typed : TrimNull(typed), field);
        if (!refusal.isEmpty())
            return {false, refusal, box.Index};
    }
    return {};
}

bool CollectEditedRows(const MasterEditInput& input, std::vector<MasterImportRow>& rows)
{
    // Cleared first, so a refusal leaves no rows from an earlier call behind.
    rows.clear();
    if (MasterSaveTable(input.ConfigType).isEmpty()) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("編集されたデータはありません。"));
        return false;
    }
    const QString* t = input.BoxText;
    MasterImportRow row;
    // The row carries its ID as text; RunRow and WriteMasterRow turn it back into a number.
    row.ID = QString::number(MasterEditId(input));
    switch (input.ConfigType) {
    case kTrucks:
        // The order of the fields here is the one RunRow expects for vehicles: number,
        // registration, class, office, driver, then the text of box 6. Changing one side means
        // changing the other.
        row.Field1 = TrimNull(t[1]);
        row.Field2 = TrimNull(t[2]);
        row.Field3 = QString::number(input.BoxId[3]);
        row.Field4 = QString::number(input.BoxId[4]);
        // No driver travels as an empty text, which RunRow converts to 0, so the column receives 0
        // and not NULL.
        row.Field5 = input.BoxId[5] > 0 ? QString::number(input.BoxId[5]) : QString();
        row.Field6 = TrimNull(t[6]);
        row.BBFlag = input.BusinessBike ? 1 : 0;
        break;
    case kDrivers:
        row.Field1 = TrimNull(t[1]);
        row.Field2 = QString::number(input.BoxId[2]);
        break;
    case kPlaces:
        row.Field1 = TrimNull(t[1]);
        row.Field2 = TrimNull(t[2]);
        row.Field3 = TrimNull(t[3]);
        row.Field4 = TrimNull(t[4]);
        row.Field5 = TrimNull(t[5]);
        // Passed on untrimmed, because the text is read back by character position in slots of 12;
        // losing a leading character would shift every slot.
        row.Field6 = input.IntersectionInfo;
        break;
    default:   // Class, Belongs, OptionName: the one name
        row.Field1 = TrimNull(t[1]);
        break;
    }
    rows.push_back(row);
    return true;
}

bool MasterKeyExists(DbConnection& db, int configType, qint64 id, bool deletedOnly)
{
    const QString table = MasterSaveTable(configType);
    if (table.isEmpty())
        return false;
    const QString key = MasterSaveKey(configType);
    QString sql = QStringLiteral("SELECT COUNT(") + key + QStringLiteral(") FROM ") + table + QStringLiteral(" WHERE ") + key +
                  QStringLiteral("=?");
    // OptionName has no REC_DelFlag column, so the condition is left out for it and any existing
    // row counts.
    if (deletedOnly && configType != kOptionName)
        sql += QStringLiteral(" AND REC_DelFlag<>0");
    bool ok = false;
    const QVariant n = db.scalar(sql, {id}, &ok);
    return ok && NzInteger(n) > 0;
}

namespace {

// The driver's option-button row, added when the driver has none.
bool EnsureOptionNameRow(DbConnection& db, qint64 driverId, bool inserted)
{
    bool ok = false;
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(VehicleID) FROM OptionName WHERE VehicleID=?"), {driverId}, &ok);
    if (!ok)
        return false;
    // An existing row is left alone, so a button name the user has chosen survives a later save of
    // the driver.
    if (NzInteger(n) > 0)
        return true;
    // A newly added driver and an older one that lacks the row get different default names.
    const QString name = inserted ? QStringLiteral("オプション1") : QStringLiteral("オプションボタン押し");
    // Uses the caller's connection, so within SaveMaster the row belongs to the same transaction
    // as the driver and is undone with it.
    return db.execute(QStringLiteral("INSERT INTO OptionName (VehicleID,Opt1Name) VALUES (?,?)"), {driverId, name});
}

// The intersection text of a place: NULL when no direction is set. The literal is fixed text,
// never a typed value.
QString IntersectionValueSql(const MasterImportRow& row, QVariantList& params)
{
    // Returns the piece of SQL and adds its value to params in the same call. It must therefore be
    // called after the values that come before it are in the list, and before those that follow.
    if (row.Field6.isEmpty())
        return QStringLiteral("NULL");
    params << Text(row.Field6);
    return QStringLiteral("?");
}

bool RunRow(DbConnection& db, int configType, const MasterImportRow& row, const QString& now, bool update)
{
    const qint64 id = WholeNumber(row.ID);
    const QString table = MasterSaveTable(configType);
    QString sql;
    // The values bind by position, so each list below has to follow the order of the question
    // marks in its statement.
    QVariantList p;
    switch (configType) {
    case kClass:
    case kBelongs:
        if (update) {
            // Resetting REC_DelFlag means that saving under the ID of a deleted row brings that
            // row back. REC_NewDate is not touched and keeps the date of the first entry.
            sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET Name=?,REC_Update=?,REC_DelFlag=0 WHERE ID=?");
            p = {Text(row.Field1), now, id};
        } else {
            sql = QStringLiteral("INSERT INTO ") + table +
                  QStringLiteral(" (ID,Name,REC_NewDate,REC_Update,REC_DelFlag) VALUES (?,?,?,?,0)");
            // The time appears twice because a new row gets the same value as creation and update
            // date.
            p = {id, Text(row.Field1), now, now};
        }
        break;
    case kTrucks: {
        // Fields 1, 3, 4 and 5 are numbers carried as text. They are converted here so that they
        // bind as integers.
        const qint64 truckNo = WholeNumber(row.Field1);
        const qint64 classId = WholeNumber(row.Field3);
        const qint64 belongId = WholeNumber(row.Field4);
        const qint64 driverId = WholeNumber(row.Field5);
        const int type = row.BBFlag;
        if (update) {
            sql = QStringLiteral("UPDATE Trucks SET TruckNo=?,RegNumber=?,ClassID=?,BelongID=?,DriverID=?,H_RES_01=?,Type=?"
                                 ",REC_Update=?,REC_DelFlag=0 WHERE ID=?");
            p = {truckNo, Text(row.Field2), classId, belongId, driverId, Text(row.Field6), type, now, id};
        } else {
            sql = QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,ClassID,BelongID,DriverID,H_RES_01,TYPE"
                                 ",REC_NewDate,REC_Update,REC_DelFlag) VALUES (?,?,?,?,?,?,?,?,?,?,0)");
            p = {id, truckNo, Text(row.Field2), classId, belongId, driverId, Text(row.Field6), type, now, now};
        }
        break;
    }
    case kDrivers: {
        const qint64 belongId = WholeNumber(row.Field2);
        if (update) {
            sql = QStringLiteral("UPDATE Drivers SET Name=?,BelongID=?,REC_Update=?,REC_DelFlag=0 WHERE ID=?");
            p = {Text(row.Field1), belongId, now, id};
        } else {
            sql = QStringLiteral("INSERT INTO Drivers (ID,Name,BelongID,REC_NewDate,REC_Update,REC_DelFlag) VALUES (?,?,?,?,?,0)");
            p = {id, Text(row.Field1), belongId, now, now};
        }
        break;
    }
    case kPlaces:
        if (update) {
            // The list starts with five values; the call below adds a sixth when there is an
            // intersection text, and the time and ID close it. That makes eight values for eight
            // question marks, or seven when the literal NULL takes the place of one.
            p = {Text(row.Field1), Text(row.Field2), Text(row.Field3), Text(row.Field4), Text(row.Field5)};
            sql = QStringLiteral("UPDATE Places SET Name=?,Kana=?,H_ADDR=?,Latitude=?,Longitude=?,H_USR_01=") +
                  IntersectionValueSql(row, p) + QStringLiteral(",REC_Update=?,REC_DelFlag=0 WHERE ID=?");
            p << now << id;
        } else {
            // Same pattern as the update with the ID in front: nine values with an intersection
            // text, eight without.
            p = {id, Text(row.Field1), Text(row.Field2), Text(row.Field3), Text(row.Field4), Text(row.Field5)};
            sql = QStringLiteral("INSERT INTO Places (ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01,REC_NewDate,REC_Update"
                                 ",REC_DelFlag) VALUES (?,?,?,?,?,?,") +
                  IntersectionValueSql(row, p) + QStringLiteral(",?,?,0)");
            p << now << now;
        }
        break;
    case kOptionName:
        if (update) {
            sql = QStringLiteral("UPDATE OptionName SET Opt1Name=? WHERE VehicleID=?");
            p = {Text(row.Field1), id};
        } else {
            sql = QStringLiteral("INSERT INTO OptionName (VehicleID,Opt1Name) VALUES (?,?)");
            p = {id, Text(row.Field1)};
        }
        break;
    default:
        return false;
    }
    if (!db.execute(sql, p))
        return false;
    // Reached only after the driver itself has been written. If adding the option row fails, the
    // whole driver row counts as failed.
    if (configType == kDrivers)
        return EnsureOptionNameRow(db, id, !update);
    return true;
}

bool WriteRowReporting(DbConnection& db, int configType, const MasterImportRow& row, const QString& now, bool update)
{
    if (RunRow(db, configType, row, now, update))
        return true;
    // The message tells a failed update from a failed insert, and the detail is read before
    // SaveMaster rolls back, which could replace the connection's last error.
    const QString what = update ? QStringLiteral("】の更新中にエラーが発生しました。") : QStringLiteral("】の登録中にエラーが発生しました。");
    Dialogs().message(DialogIcon::Critical, QStringLiteral("登録エラー"),
                      QStringLiteral("【ID番号：") + row.ID + what + QStringLiteral("\n") + ErrorDetail(db));
    return false;
}

}  // namespace

bool InsertMasterRow(DbConnection& db, int configType, const MasterImportRow& row, const QString& now)
{
    return WriteRowReporting(db, configType, row, now, false);
}

bool UpdateMasterRow(DbConnection& db, int configType, const MasterImportRow& row, const QString& now)
{
    return WriteRowReporting(db, configType, row, now, true);
}

MasterWriteResult WriteMasterRow(DbConnection& db, int configType, const MasterImportRow& row, const QString& now)
{
    // The search includes deleted rows, because their keys are still taken: such a row is updated
    // and thereby restored, where an insert would meet the existing ID. A failed search counts as
    // not found and leads to the insert.
    if (MasterKeyExists(db, configType, WholeNumber(row.ID), false))
        return UpdateMasterRow(db, configType, row, now) ? MasterWriteResult::Updated : MasterWriteResult::Failed;
    return InsertMasterRow(db, configType, row, now) ? MasterWriteResult::Inserted : MasterWriteResult::Failed;
}

MasterSaveResult SaveMaster(DbConnection& db, const MasterEditInput& input, bool hasHighwayDistance)
{
    // The check and its message come before the transaction is opened, so nothing is held in the
    // database while the user reads a refusal.
    const MasterCheckResult check = CheckMasterInput(db, input, hasHighwayDistance);
    if (!check.Ok) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値確認"), check.Message);
        return {MasterSaveOutcome::CheckFailed, check.FocusBox};
    }
    std::vector<MasterImportRow> rows;
    if (!CollectEditedRows(input, rows))
        return {MasterSaveOutcome::NothingToSave, -1};

    // Shared way out for errors. It is also used when the transaction could not be opened, hence
    // the test before the rollback. The rollback precedes the dialog, so the transaction has ended
    // while the message waits for the user.
    const auto fail = [&db](const QString& detail) {
        if (db.inTransaction())
            db.rollback();
        Dialogs().message(DialogIcon::Critical, QStringLiteral("更新エラー"),
                          QStringLiteral("更新処理中にエラーが発生しました。") + QStringLiteral("\n") + detail);
        return MasterSaveResult{MasterSaveOutcome::Failed, -1};
    };
    if (!db.beginTransaction())
        return fail(db.lastError());
    QString message;
    for (const MasterImportRow& row : rows) {
        // Read once per row, so all date columns written for that row agree.
        const QString now = GetServerDateTime(db);
        const MasterWriteResult written = WriteMasterRow(db, input.ConfigType, row, now);
        if (written == MasterWriteResult::Failed)
            return fail(QString());   // the row has reported its own error
        // With several rows the last one would decide the wording; CollectEditedRows supplies
        // exactly one.
        message = written == MasterWriteResult::Updated ? QStringLiteral("データを更新しました。")
                                                        : QStringLiteral("データを新規登録しました。");
    }
    // Success is announced only after the commit, since until then the written row can still be
    // lost.
    if (!db.commit())
        return fail(db.lastError());
    Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), message);
    return {MasterSaveOutcome::Saved, -1};
}

// Marks a row as deleted without removing it. False covers an unsuitable master type, no chosen
// row, a cancelled question and a database error alike.
bool DeleteMasterRow(DbConnection& db, int configType, bool idBoxEnabled, const QString& idText)
{
    const QString table = MasterSaveTable(configType);
    if (table.isEmpty() || configType == kOptionName)
        return false;   // option names have no deletion flag; the page disables the button
    // An enabled ID box means that no stored row is loaded, so a number merely typed there is not
    // taken as the row to delete.
    if (idBoxEnabled) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("削除するデータを選択してください。"));
        return false;
    }
    // Asked before the transaction begins, so none stays open while the user decides.
    if (!Dialogs().askOkCancel(DialogIcon::Question, QStringLiteral("削除確認"),
                               QStringLiteral("データを削除します。\nよろしいですか？"), false))
        return false;
    const qint64 id = WholeNumber(idText);
    if (!db.beginTransaction())
        return false;
    const QString now = GetServerDateTime(db);
    // The commit is tried only when the update has succeeded, and a failure of either leads to the
    // rollback. The row keeps its key, so saving the same ID later goes through the update branch
    // and clears the flag.
    if (!db.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET REC_Update=?,REC_DelFlag=1 WHERE ID=?"), {now, id}) ||
        !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}
