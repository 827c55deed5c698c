// Replacement of a whole master by the rows of a CSV file.
//
// The rows travel in multi-row statements (a few hundred rows each, under SQL Server's 2100
// parameters) rather than one statement a row: a file of ten thousand places is written in a
// few dozen round trips. Every value is bound. When a block fails, its rows are tried one by
// one inside a savepoint only to name the failing row; the whole save is rolled back anyway.
#include "masters/MasterCsv.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QSet>
#include <algorithm>

namespace {

// These repeat the ConfigType values of the page's masters. 84 and 85 stay literals in the
// switches below, where they share one column list.
constexpr int kTrucks = 86, kDrivers = 87, kPlaces = 88, kOptionName = 89;
// A live row with this ID stays live even when the file lacks it; run() leaves it out of the rows
// it marks deleted.
constexpr qint32 kBatchReadId = 9999999;

// Integer picks the cast a placeholder gets in the first tuple of an update.
struct Column {
    const char* Name;
    bool Integer;
};

// The key is not listed, because each tuple puts it first on its own. Names here and values in
// RowValues are matched by position alone, so a column added, removed or moved in one must change
// the same way in the other. An unknown type gives an empty list.
std::vector<Column> ManagedColumns(int configType)
{
    switch (configType) {
    case 84:
    case 85: return {{"Name", false}};
    case kTrucks:
        return {{"TruckNo", true}, {"RegNumber", false}, {"ClassID", true}, {"BelongID", true},
                {"DriverID", true}, {"H_RES_01", false}, {"Type", true}};
    case kDrivers: return {{"Name", false}, {"BelongID", true}};
    case kPlaces:
        return {{"Name", false}, {"Kana", false}, {"H_ADDR", false}, {"Latitude", false}, {"Longitude", false}, {"H_USR_01", false}};
    case kOptionName: return {{"Opt1Name", false}};
    default: return {};
    }
}

QVariant Int(qint32 v) { return QVariant(v); }
QVariant Number(const QString& text) { return Int(MasterCsvNumber(text)); }

// The managed values of a row, in the order of ManagedColumns.
QVariantList RowValues(int configType, const MasterCsvRow& r)
{
    switch (configType) {
    case 84:
    case 85: return {r.Field1};
    case kTrucks:
        return {Number(r.Field1), r.Field2, Number(r.Field3), Number(r.Field4), Number(r.Field5), r.Field6, Int(r.BBFlag)};
    case kDrivers: return {r.Field1, Number(r.Field2)};
    case kPlaces:
        // An empty Field6 is bound as a NULL of string type, so the column holds NULL rather than
        // an empty text; the other five fields go in as they are.
        return {r.Field1, r.Field2, r.Field3, r.Field4, r.Field5,
                r.Field6.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(r.Field6)};
    case kOptionName: return {r.Field1};
    default: return {};
    }
}

// Covers the half-open range from..to: ids 3, 7, 12 with from 0 and to 2 give "3,7". The ids are
// integers, so they can stand in the SQL text without being bound.
QString IdList(const std::vector<qint32>& ids, size_t from, size_t to)
{
    QStringList parts;
    for (size_t i = from; i < to; ++i)
        parts << QString::number(ids[i]);
    return parts.join(QLatin1Char(','));
}

// Works inside a transaction that the caller has begun and must commit or roll back. One object
// serves one run: the error fields are not reset between runs.
class Replacement {
public:
    Replacement(DbConnection& db, int configType) : db_(db), type_(configType), cols_(ManagedColumns(configType))
    {
        table_ = MasterCsvTable(configType);
        key_ = configType == kOptionName ? QStringLiteral("VehicleID") : QStringLiteral("ID");
        hasRec_ = configType != kOptionName;
    }

    // Stays empty unless the row-by-row retry in writeBlocks finds a row that fails by itself.
    QString failedId;
    // Has a meaning only together with failedId: true if that row was to update a stored key,
    // false if it was to be inserted.
    bool failedUpdate = false;
    QString error;

    // Sorts the file's rows into updates and inserts by the keys already stored, writes both, then
    // marks the live rows the file lacks as deleted. With live rows 1, 2, 3 and a file of 2, 3, 4,
    // rows 2 and 3 are updated, 4 is inserted and 1 is marked.
    bool run(const std::vector<MasterCsvRow>& rows)
    {
        // Keys already stored, live or deleted, and which of them are live.
        QSet<qint32> stored, live;
        {
            // The reader lives in its own block, so it is destroyed before the first write uses
            // the same connection.
            DbReader r = db_.query(hasRec_ ? QStringLiteral("SELECT ") + key_ + QStringLiteral(",REC_DelFlag FROM ") + table_
                                           : QStringLiteral("SELECT ") + key_ + QStringLiteral(" FROM ") + table_);
            if (!r.ok())
                return fail(r.error());
            while (r.next()) {
                const qint32 k = qint32(NzInteger(r.value(0)));
                stored.insert(k);
                // Without REC columns there is no deletion mark to read, so live stays empty for
                // the option names.
                if (hasRec_ && NzInteger(r.value(1)) == 0)
                    live.insert(k);
            }
        }
        std::vector<const MasterCsvRow*> updates, inserts;
        std::vector<qint32> updatedIds, insertedIds;
        QSet<qint32> inFile;
        for (const MasterCsvRow& row : rows) {
            const qint32 id = MasterCsvNumber(row.ID);
            inFile.insert(id);
            // The test is against stored, not live: a key whose row is marked deleted still
            // occupies the table, so it must be updated, and that update makes it live again.
            if (stored.contains(id)) {
                updates.push_back(&row);
                updatedIds.push_back(id);
            } else {
                inserts.push_back(&row);
                insertedIds.push_back(id);
                stored.insert(id);
            }
        }
        if (!writeBlocks(updates, true) || !writeBlocks(inserts, false))
            return false;
        if (hasRec_) {
            std::vector<qint32> gone;
            // Drivers with an ID of 0 or below are kept like the reserved ID, whether or not the
            // file names them.
            for (const qint32 k : std::as_const(live))
                if (!inFile.contains(k) && k != kBatchReadId && !(type_ == kDrivers && k <= 0))
                    gone.push_back(k);
            // A QSet has no fixed order; sorting makes the statements come out the same for the
            // same data.
            std::sort(gone.begin(), gone.end());
            if (!runInLists(QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET REC_Update=GETDATE(),REC_DelFlag=1 WHERE ID IN ("), gone))
                return false;
        }
        // Needs the two id lists because inserted and updated drivers get different default names.
        if (type_ == kDrivers && !driverOptionRows(inFile, insertedIds, updatedIds))
            return false;
        return true;
    }

private:
    DbConnection& db_;
    int type_;
    std::vector<Column> cols_;
    QString table_, key_;
    bool hasRec_ = true;

    bool fail(const QString& why)
    {
        error = why;
        return false;
    }

    // An INSERT takes the parameter types from its target columns, but the VALUES list of the
    // update is a table of its own with no columns to take them from, so the types are spelled out
    // there.
    QString placeholder(const Column& c, bool typed) const
    {
        if (!typed)
            return QStringLiteral("?");
        if (c.Integer)
            return QStringLiteral("CAST(? AS INTEGER)");
        return db_.engine() == DbEngine::SqlServer ? QStringLiteral("CAST(? AS NVARCHAR(4000))") : QStringLiteral("CAST(? AS VARCHAR)");
    }

    // One statement for `count` rows.
    QString statement(size_t count, bool update) const
    {
        QStringList tuples;
        for (size_t i = 0; i < count; ++i) {
            // Only the first tuple names the types; the others follow it.
            const bool typed = update && i == 0;
            QStringList ph{typed ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("?")};
            for (const Column& c : cols_)
                ph << placeholder(c, typed);
            // These three literals pair with the three REC names appended to the column list
            // below; both must keep the same order.
            if (!update && hasRec_)
                ph << QStringLiteral("GETDATE()") << QStringLiteral("GETDATE()") << QStringLiteral("0");
            tuples << QLatin1Char('(') + ph.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        if (update) {
            QStringList sets, names{QStringLiteral("k")};
            for (const Column& c : cols_) {
                sets << QLatin1String(c.Name) + QStringLiteral("=v.") + QLatin1String(c.Name);
                names << QLatin1String(c.Name);
            }
            // Clearing the flag is what brings back a row that was marked deleted before.
            if (hasRec_)
                sets << QStringLiteral("REC_Update=GETDATE()") << QStringLiteral("REC_DelFlag=0");
            // For one managed column and two rows on a table T this gives UPDATE T SET
            // Name=v.Name,... FROM (VALUES (CAST(? AS INTEGER),CAST(...)),(?,?)) AS v(k,Name)
            // WHERE T.ID=v.k.
            return QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                + QStringLiteral(" FROM (VALUES ") + tuples.join(QLatin1Char(',')) + QStringLiteral(") AS v(")
                + names.join(QLatin1Char(',')) + QStringLiteral(") WHERE ") + table_ + QLatin1Char('.') + key_
                + QStringLiteral("=v.k");
        }
        QStringList names{key_};
        for (const Column& c : cols_)
            names << QLatin1String(c.Name);
        if (hasRec_)
            names << QStringLiteral("REC_NewDate") << QStringLiteral("REC_Update") << QStringLiteral("REC_DelFlag");
        return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") + names.join(QLatin1Char(','))
            + QStringLiteral(") VALUES ") + tuples.join(QLatin1Char(','));
    }

    // Builds one flat list, row after row with the key first, as the placeholders stand in the
    // statement. Streaming the list from RowValues appends its elements instead of nesting it.
    QVariantList params(const std::vector<const MasterCsvRow*>& rows, size_t from, size_t to) const
    {
        QVariantList p;
        for (size_t i = from; i < to; ++i) {
            p << Int(MasterCsvNumber(rows[i]->ID));
            p << RowValues(type_, *rows[i]);
        }
        return p;
    }

    // Writes the rows in blocks and stops at the first block that fails. An empty list succeeds
    // without touching the database.
    bool writeBlocks(const std::vector<const MasterCsvRow*>& rows, bool update)
    {
        const size_t perRow = cols_.size() + 1;
        // Trucks bind 8 values a row, so 2000 / 8 = 250 rows; places bind 7, so 285 rows and 1995
        // values. The class master binds 2 and is held at 500 rows, under SQL Server's limit of
        // 1000 row values in an INSERT.
        const size_t block = std::max<size_t>(1, std::min<size_t>(500, 2000 / perRow));
        QString full;
        for (size_t from = 0; from < rows.size(); from += block) {
            const size_t to = std::min(rows.size(), from + block);
            // The text for a full block is built once and reused; only a shorter last block needs
            // its own. 600 trucks go as 250, 250 and 100.
            if (to - from == block && full.isEmpty())
                full = statement(block, update);
            const QString sql = to - from == block ? full : statement(to - from, update);
            db_.savepoint(QStringLiteral("csvblock"));
            if (db_.execute(sql, params(rows, from, to))) {
                db_.releaseSavepoint(QStringLiteral("csvblock"));
                continue;
            }
            // Taken before the rollback, which is a database call of its own. This message remains
            // if no row fails singly below.
            error = db_.lastError();
            // Undoes the failed block so that the single-row statements can run in the same
            // transaction.
            db_.rollbackToSavepoint(QStringLiteral("csvblock"));
            // Name the row that fails.
            const QString one = statement(1, update);
            // Rows that succeed stay written while the next ones are tried, so a clash between two
            // rows of the block shows up at the later one.
            for (size_t i = from; i < to; ++i) {
                if (!db_.execute(one, params(rows, i, i + 1))) {
                    failedId = rows[i]->ID;
                    failedUpdate = update;
                    error = db_.lastError();
                    break;
                }
            }
            // False even when every row went through singly: the caller then rolls everything
            // back.
            return false;
        }
        return true;
    }

    // prefix + "id,id,...)" for the ids in lists of at most 1000.
    bool runInLists(const QString& prefix, const std::vector<qint32>& ids)
    {
        // 2500 ids make lists of 1000, 1000 and 500. With no ids the loop does not run, which
        // avoids an invalid "IN ()".
        for (size_t from = 0; from < ids.size(); from += 1000) {
            const size_t to = std::min(ids.size(), from + 1000);
            if (!db_.execute(prefix + IdList(ids, from, to) + QLatin1Char(')')))
                return fail(db_.lastError());
        }
        return true;
    }

    // Brings OptionName in line with the drivers of the file: rows of drivers not in the file are
    // deleted outright, and drivers of the file without a row get one. Existing names are left
    // alone.
    bool driverOptionRows(const QSet<qint32>& inFile, const std::vector<qint32>& inserted, const std::vector<qint32>& updated)
    {
        QSet<qint32> withNames;
        std::vector<qint32> gone;
        {
            DbReader r = db_.query(QStringLiteral("SELECT VehicleID FROM OptionName"));
            if (!r.ok())
                return fail(r.error());
            while (r.next()) {
                const qint32 k = qint32(NzInteger(r.value(0)));
                // Also collects the ids about to be deleted; that does no harm, as the ids tested
                // against it below all come from the file.
                withNames.insert(k);
                if (!inFile.contains(k))
                    gone.push_back(k);
            }
        }
        std::sort(gone.begin(), gone.end());
        // unique() drops only neighbouring duplicates, so it relies on the sort before it.
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        if (!runInLists(QStringLiteral("DELETE FROM OptionName WHERE VehicleID IN ("), gone))
            return false;
        // A driver without option names gets the first one, as a save from the page gives it.
        auto add = [&](const std::vector<qint32>& ids, const QString& name) {
            std::vector<qint32> missing;
            for (const qint32 k : ids)
                if (!withNames.contains(k))
                    missing.push_back(k);
            // Two values a row, so a full block of 500 binds 1000 parameters.
            for (size_t from = 0; from < missing.size(); from += 500) {
                const size_t to = std::min(missing.size(), from + 500);
                QStringList tuples;
                QVariantList p;
                for (size_t i = from; i < to; ++i) {
                    tuples << QStringLiteral("(?,?)");
                    p << Int(missing[i]) << name;
                }
                if (!db_.execute(QStringLiteral("INSERT INTO OptionName (VehicleID,Opt1Name) VALUES ") + tuples.join(QLatin1Char(',')), p))
                    return fail(db_.lastError());
            }
            return true;
        };
        return add(inserted, QStringLiteral("オプション1")) && add(updated, QStringLiteral("オプションボタン押し"));
    }
};

} // namespace

// Runs the replacement as a single transaction: either all of it is committed or none. The three
// output pointers may be null; on success error and failedUpdate are not written.
bool ReplaceMasterFromCsv(DbConnection& db, int configType, const std::vector<MasterCsvRow>& rows, QString* failedId,
                          QString* error, bool* failedUpdate)
{
    if (failedId)
        failedId->clear();
    // The table is tested first, so an unknown ConfigType opens no transaction.
    if (MasterCsvTable(configType).isEmpty() || !db.beginTransaction()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    Replacement r(db, configType);
    const bool ok = r.run(rows) && db.commit();
    if (!ok) {
        // The run's own message goes first; it is empty when the run succeeded and the commit
        // failed, and then the connection's last error is used. Both are read before the rollback.
        if (error)
            *error = r.error.isEmpty() ? db.lastError() : r.error;
        if (failedId)
            *failedId = r.failedId;
        if (failedUpdate)
            *failedUpdate = r.failedUpdate;
        db.rollback();
    }
    return ok;
}
