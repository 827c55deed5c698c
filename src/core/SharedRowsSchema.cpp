#include "core/SharedRowsSchema.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DbFailure.h"
#include "core/ValueConverters.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace {

QString Lower(const QStringList& list)
{
    QStringList l;
    for (const QString& s : list)
        l << s.toLower();
    l.sort();
    return l.join(u',');
}

QString Reason(DbConnection& db)
{
    const QString reason = db.lastFailureReason();
    return reason.isEmpty() ? QString() : u'（' + reason + u'）';
}

QString KeyName(const SharedRowsTable& t) { return t.Table + u'(' + t.Key.join(u',') + u')'; }

QString Where(const QStringList& key)
{
    QStringList terms;
    for (const QString& c : key)
        terms << c + QStringLiteral("=?");
    return terms.join(QStringLiteral(" AND "));
}

bool IsCalendar(const QString& table)
{
    return table.compare(QLatin1String("TruckCalendar"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("DrvCalendar"), Qt::CaseInsensitive) == 0;
}

// How a column of a shared table is merged, by its type in the catalogue: a real column comes
// back from the driver as text, so the value's own type cannot tell.
enum class ColumnKind { Number, Text, Other };

// The rows of one key, oldest first, as lower-case column names and values.
struct KeyRows {
    QStringList Names;
    std::vector<ColumnKind> Kinds;
    std::vector<QVariantList> Rows;
    int column(const QString& name) const { return int(Names.indexOf(name)); }
};

bool ColumnKinds(DbConnection& db, const QString& table, std::map<QString, ColumnKind>& kinds)
{
    DbReader r = db.query(QStringLiteral("SELECT column_name,data_type FROM information_schema.columns WHERE LOWER(table_name)=?") +
                              (db.engine() == DbEngine::PostgreSql ? QStringLiteral(" AND table_schema=current_schema()")
                                                                   : QString()),
                          {table.toLower()});
    if (!r.ok())
        return false;
    while (r.next()) {
        const QString type = NzText(r.value(1)).toLower();
        ColumnKind kind = ColumnKind::Other;
        for (const char* number : {"int", "real", "double", "numeric", "decimal", "float", "money", "bit"})
            if (type.contains(QLatin1String(number)))
                kind = ColumnKind::Number;
        if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text")))
            kind = ColumnKind::Text;
        kinds[NzText(r.value(0)).toLower()] = kind;
    }
    return true;
}

// The times of a working day the office typed: they belong together.
bool IsWorkingTime(const QString& name)
{
    return name == QLatin1String("starttime") || name == QLatin1String("endtime") || name == QLatin1String("totaltime") ||
           name == QLatin1String("overtime");
}

// A month cost of one kind: its amount and its quantity, compared amount first.
struct CostPair {
    double Cost = 0;
    double Quantity = 0;
    bool operator<(const CostPair& o) const { return Cost < o.Cost || (Cost == o.Cost && Quantity < o.Quantity); }
};

// One value of the merged row, for the columns merged one by one. What a writer counts takes
// the highest of the rows (a writer of the old code wrote the same count into every row of the
// key, read from any one of them); a text takes the oldest row that holds one; the stamps span
// the rows.
QVariant MergedValue(const KeyRows& rows, int c)
{
    const QString& name = rows.Names[c];
    const ColumnKind kind = rows.Kinds[size_t(c)];
    QVariant best;
    for (const QVariantList& row : rows.Rows) {
        const QVariant& v = row[c];
        if (v.isNull())
            continue;
        if (best.isNull()) {
            best = v;
            continue;
        }
        if (name == QLatin1String("rec_newdate")) {
            if (v.toDateTime() < best.toDateTime()) best = v;
        } else if (name == QLatin1String("rec_update")) {
            if (v.toDateTime() > best.toDateTime()) best = v;
        } else if (name == QLatin1String("rec_delflag") || name == QLatin1String("workkind")) {
            if (v.toLongLong() < best.toLongLong()) best = v;
        } else if (kind == ColumnKind::Number) {
            if (v.toDouble() > best.toDouble()) best = v;
        } else if (kind == ColumnKind::Text) {
            if (best.toString().isEmpty() && !v.toString().isEmpty()) best = v;
        }
    }
    // A real column read as text goes back as the number.
    if (kind == ColumnKind::Number && best.typeId() == QMetaType::QString)
        best = best.toDouble();
    return best;
}

// The merged row. A month cost's quantity and amount of one kind come together from the row
// whose pair is the highest (amount first), so that a count and the sum it belongs to never
// come from different rows; a working day's times come together from the row that holds most
// of them (the oldest among equals).
QVariantList MergedRow(const SharedRowsTable& t, const KeyRows& rows)
{
    QVariantList merged;
    for (int c = 0; c < rows.Names.size(); ++c)
        merged << MergedValue(rows, c);
    const bool costs = t.Table.compare(QLatin1String("TruckCostJisseki"), Qt::CaseInsensitive) == 0;
    const bool working = t.Table.compare(QLatin1String("WorkingMng"), Qt::CaseInsensitive) == 0;
    if (costs) {
        for (int n = 1; n <= 30; ++n) {
            const int q = rows.column(QStringLiteral("quantity%1").arg(n)), k = rows.column(QStringLiteral("cost%1").arg(n));
            if (q < 0 || k < 0)
                continue;
            std::optional<size_t> from;
            CostPair best;
            for (size_t i = 0; i < rows.Rows.size(); ++i) {
                const QVariant& qv = rows.Rows[i][q];
                const QVariant& kv = rows.Rows[i][k];
                if (qv.isNull() && kv.isNull())
                    continue;
                const CostPair pair{kv.toDouble(), qv.toDouble()};
                if (!from || best < pair) {
                    from = i;
                    best = pair;
                }
            }
            if (!from)
                continue;
            const QVariant& qv = rows.Rows[*from][q];
            merged[q] = qv.isNull() ? QVariant() : QVariant(qv.toDouble());
            merged[k] = rows.Rows[*from][k];
        }
    }
    if (working) {
        // The row that holds most of the times, the oldest among equals.
        int most = 0;
        const QVariantList* from = nullptr;
        for (const QVariantList& row : rows.Rows) {
            int held = 0;
            for (int c = 0; c < rows.Names.size(); ++c)
                held += IsWorkingTime(rows.Names[c]) && !NzText(row[c]).isEmpty() ? 1 : 0;
            if (held > most) {
                most = held;
                from = &row;
            }
        }
        for (int c = 0; c < rows.Names.size() && from; ++c)
            if (IsWorkingTime(rows.Names[c]))
                merged[c] = (*from)[c];
    }
    return merged;
}

// The calendar's day counts as the registered card trips of the owner give them: a trip counts
// on every date from its start's to its end's (the trips the import and the recalculation mark).
bool TripDays(DbConnection& db, const QString& table, const QVariant& id, const QDateTime& month,
              std::array<qint64, 32>& days)
{
    days.fill(0);
    const bool driver = table.compare(QLatin1String("DrvCalendar"), Qt::CaseInsensitive) == 0;
    const QString sql =
        driver ? QStringLiteral("SELECT g.StartTime,g.EndTime FROM General g INNER JOIN DriversOfOp o ON o.GeneralID=g.ID "
                                "WHERE o.DriverID=? AND g.REC_DelFlag=0 AND g.flgOrvane IN (0,1) AND g.StartTime<? AND g.EndTime>=?")
               : QStringLiteral("SELECT StartTime,EndTime FROM General "
                                "WHERE TruckID=? AND REC_DelFlag=0 AND flgOrvane IN (0,1) AND StartTime<? AND EndTime>=?");
    DbReader r = db.query(sql, {id, month.addMonths(1), month});
    if (!r.ok())
        return false;
    const QDate first = month.date(), last = month.date().addMonths(1).addDays(-1);
    while (r.next()) {
        const QDate from = std::max(r.value(0).toDateTime().date(), first);
        const QDate to = std::min(r.value(1).toDateTime().date(), last);
        for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
            ++days[size_t(d.day())];
    }
    return true;
}

// The month's cost lines summed by kind (1..30): the quantities and the amounts.
bool CostLineSums(DbConnection& db, const QVariant& vehicle, const QDateTime& month, std::array<double, 31>& quantity,
                  std::array<qint64, 31>& cost)
{
    quantity.fill(0);
    cost.fill(0);
    if (!ExistsTable(db, QStringLiteral("TruckCost")))
        return true;
    DbReader r = db.query(QStringLiteral("SELECT Kubun,SUM(Quantity),SUM(Kingaku) FROM TruckCost "
                                         "WHERE VehicleID=? AND REC_DelFlag=0 AND Date>=? AND Date<? GROUP BY Kubun"),
                          {vehicle, month, month.addMonths(1)});
    if (!r.ok())
        return false;
    while (r.next()) {
        const qint64 kind = NzInteger(r.value(0));
        if (kind < 1 || kind > 30)
            continue;
        quantity[size_t(kind)] = NzNumber(r.value(1));
        cost[size_t(kind)] = NzInteger(r.value(2));
    }
    return true;
}

// Counts of the merged row taken again where trips alone make them: a day count is at least the
// number of registered trips on that day, a month cost at least the sum of its cost lines; Kadou
// is counted anew from the day columns.
bool Recount(DbConnection& db, const SharedRowsTable& t, const KeyRows& rows, QVariantList& merged)
{
    auto raise = [&](const QString& column, double floor) {
        const int c = rows.column(column);
        if (c >= 0 && (merged[c].isNull() || merged[c].toDouble() < floor))
            merged[c] = floor;
    };
    if (IsCalendar(t.Table)) {
        std::array<qint64, 32> days{};
        if (!TripDays(db, t.Table, merged[rows.column(QStringLiteral("id"))],
                      merged[rows.column(QStringLiteral("years"))].toDateTime(), days))
            return false;
        qint64 kadou = 0;
        for (int n = 1; n <= 31; ++n) {
            raise(QStringLiteral("d%1").arg(n), double(days[size_t(n)]));
            const int d = rows.column(QStringLiteral("d%1").arg(n)), md = rows.column(QStringLiteral("md%1").arg(n));
            const qint64 sum = (d >= 0 ? NzInteger(merged[d]) : 0) + (md >= 0 ? NzInteger(merged[md]) : 0);
            kadou += sum > 0 ? 1 : 0;
        }
        if (const int k = rows.column(QStringLiteral("kadou")); k >= 0)
            merged[k] = kadou;
        return true;
    }
    if (t.Table.compare(QLatin1String("TruckCostJisseki"), Qt::CaseInsensitive) == 0) {
        std::array<double, 31> quantity{};
        std::array<qint64, 31> cost{};
        if (!CostLineSums(db, merged[rows.column(QStringLiteral("vehicleid"))],
                          merged[rows.column(QStringLiteral("vdate"))].toDateTime(), quantity, cost))
            return false;
        // A kind's live cost lines sum above the merged pair: the pair is theirs, both of it.
        for (int n = 1; n <= 30; ++n) {
            const int q = rows.column(QStringLiteral("quantity%1").arg(n)), k = rows.column(QStringLiteral("cost%1").arg(n));
            if (q < 0 || k < 0)
                continue;
            const CostPair lines{double(cost[size_t(n)]), quantity[size_t(n)]};
            if (CostPair{NzNumber(merged[k]), NzNumber(merged[q])} < lines) {
                merged[q] = lines.Quantity;
                merged[k] = cost[size_t(n)];
            }
        }
    }
    return true;
}

// The rows of one key made one.
bool MergeKey(DbConnection& db, const SharedRowsTable& t, const std::map<QString, ColumnKind>& kinds,
              const QVariantList& key)
{
    KeyRows rows;
    {
        DbReader r = db.query(QStringLiteral("SELECT * FROM ") + t.Table + QStringLiteral(" WHERE ") + Where(t.Key) +
                                  QStringLiteral(" ORDER BY REC_NewDate"),
                              key);
        if (!r.ok())
            return false;
        for (int c = 0; c < r.columnCount(); ++c) {
            rows.Names << r.columnName(c).toLower();
            const auto kind = kinds.find(rows.Names.back());
            rows.Kinds.push_back(kind == kinds.end() ? ColumnKind::Other : kind->second);
        }
        while (r.next()) {
            QVariantList row;
            for (int c = 0; c < r.columnCount(); ++c)
                row << r.value(c);
            rows.Rows.push_back(row);
        }
    }
    if (rows.Rows.size() < 2)
        return true;
    QVariantList merged = MergedRow(t, rows);
    if (!Recount(db, t, rows, merged))
        return false;
    QStringList columns, marks;
    QVariantList values;
    for (int c = 0; c < rows.Names.size(); ++c) {
        if (merged[c].isNull())
            continue;   // the column's default, as every row of the key left it empty
        columns << rows.Names[c];
        marks << QStringLiteral("?");
        values << merged[c];
    }
    return db.execute(QStringLiteral("DELETE FROM ") + t.Table + QStringLiteral(" WHERE ") + Where(t.Key), key) &&
           db.execute(QStringLiteral("INSERT INTO ") + t.Table + u'(' + columns.join(u',') + QStringLiteral(") VALUES (") +
                          marks.join(u',') + u')',
                      values);
}

// The keys of the table that hold more than one row: a read, which waits for no writer.
bool DuplicateKeys(DbConnection& db, const SharedRowsTable& t, std::vector<QVariantList>& keys)
{
    keys.clear();
    QStringList notNull;
    for (const QString& c : t.Key)
        notNull << c + QStringLiteral(" IS NOT NULL");
    DbReader r = db.query(QStringLiteral("SELECT ") + t.Key.join(u',') + QStringLiteral(" FROM ") + t.Table +
                          QStringLiteral(" WHERE ") + notNull.join(QStringLiteral(" AND ")) + QStringLiteral(" GROUP BY ") +
                          t.Key.join(u',') + QStringLiteral(" HAVING COUNT(*)>1"));
    if (!r.ok())
        return false;
    while (r.next()) {
        QVariantList key;
        for (int c = 0; c < t.Key.size(); ++c)
            key << r.value(c);
        keys.push_back(key);
    }
    return true;
}

bool MergeDuplicates(DbConnection& db, const SharedRowsTable& t, int& merged)
{
    std::map<QString, ColumnKind> kinds;
    std::vector<QVariantList> keys;
    if (!ColumnKinds(db, t.Table, kinds) || !DuplicateKeys(db, t, keys))
        return false;
    for (const QVariantList& key : keys) {
        if (!MergeKey(db, t, kinds, key))
            return false;
        ++merged;
    }
    return true;
}

// Whether this login may add an index to the table: on PostgreSQL only its owner may.
bool MayAddKey(DbConnection& db, const QString& table, bool* ok)
{
    const QVariant n =
        db.engine() == DbEngine::PostgreSql
            ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class c WHERE c.relname=? AND pg_table_is_visible(c.oid) "
                                       "AND pg_has_role(c.relowner,'USAGE')"),
                        {table.toLower()}, ok)
            : db.scalar(QStringLiteral("SELECT HAS_PERMS_BY_NAME(?,'OBJECT','ALTER')"), {table}, ok);
    return NzInteger(n) > 0;
}

// How long the upgrade waits for a table another program uses: a start never waits behind
// another program's transaction for longer, and what it gave up is done at a later start.
constexpr int kUpgradeLockWaitMs = 2000;

bool BeginWithShortLockWait(DbConnection& db)
{
    if (!db.beginTransaction())
        return false;
    const int wait = std::min(kUpgradeLockWaitMs, db.lockWaitMs());
    if (db.engine() == DbEngine::PostgreSql)
        return db.execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(wait));
    return db.execute(QStringLiteral("SET LOCK_TIMEOUT %1").arg(wait));
}

// SQL Server keeps the lock wait for the session: back to the connection's own.
void EndShortLockWait(DbConnection& db)
{
    if (db.inTransaction())
        db.rollback();
    if (db.engine() != DbEngine::PostgreSql)
        db.execute(QStringLiteral("SET LOCK_TIMEOUT -1"));
}

// The last statement gave up waiting for a lock another session holds.
bool LockBusy(const DbConnection& db)
{
    return db.lastSqlState() == QLatin1String("55P03") || db.lastErrorCode() == QLatin1String("1222");
}

QString CreateKeySql(const SharedRowsTable& t, DbEngine engine)
{
    if (engine == DbEngine::PostgreSql)
        return QStringLiteral("CREATE UNIQUE INDEX ux_") + t.Table.toLower() + u'_' + t.Key.join(u'_').toLower() +
               QStringLiteral(" ON ") + t.Table + QStringLiteral(" (") + t.Key.join(QStringLiteral(", ")) + u')';
    return QStringLiteral("CREATE UNIQUE INDEX [UX_") + t.Table + u'_' + t.Key.join(u'_') + QStringLiteral("] ON [dbo].[") +
           t.Table + QStringLiteral("] ([") + t.Key.join(QStringLiteral("], [")) + QStringLiteral("])");
}

// No writer adds to the table while its rows are merged and its key is added, and none holds a
// row of it: EXCLUSIVE keeps out the row locks of SELECT … FOR UPDATE too (which SHARE ROW
// EXCLUSIVE lets in, so that a writer holding a row and then writing it would deadlock with the
// merge's DELETE). Plain reads go on.
QString LockTableSql(const QString& table, DbEngine engine)
{
    if (engine == DbEngine::PostgreSql)
        return QStringLiteral("LOCK TABLE ") + table + QStringLiteral(" IN EXCLUSIVE MODE");
    return QStringLiteral("SELECT TOP 0 1 FROM ") + table + QStringLiteral(" WITH (TABLOCKX, HOLDLOCK)");
}

// Merges the table's duplicates and adds its key; what is missing afterwards goes to `up`.
// Nothing is locked unless there is something to do: duplicates to merge, or a key this login
// may add. The table lock is then waited for briefly; a table another program keeps busy is
// left for a later start.
void UpgradeTable(DbConnection& db, const SharedRowsTable& t, SharedRowsUpgrade& up)
{
    auto missing = [&](const QString& reason) {
        up.Missing << KeyName(t) + QStringLiteral("の一意キー") + reason;
        EndShortLockWait(db);
    };
    bool ok = false;
    if (!ExistsTable(db, t.Table) || HasUniqueKey(db, t.Table, t.Key, &ok))
        return;
    if (!ok)
        return missing(Reason(db));
    std::vector<QVariantList> duplicates;
    if (!DuplicateKeys(db, t, duplicates))
        return missing(Reason(db));
    const bool mayAdd = MayAddKey(db, t.Table, &ok);
    if (!ok)
        return missing(Reason(db));
    const QString denied = u'（' + DbFailureReasonText(QStringLiteral("42501"), DbFailureKind::Other) + u'）';
    if (duplicates.empty() && !mayAdd)
        return missing(denied);
    if (!BeginWithShortLockWait(db) || !db.execute(LockTableSql(t.Table, db.engine()))) {
        if (!LockBusy(db))
            return missing(Reason(db));
        up.Postponed << KeyName(t);
        EndShortLockWait(db);
        return;
    }
    // Another program may have added the key while this one waited for the table.
    if (HasUniqueKey(db, t.Table, t.Key, &ok)) {
        db.commit();
        EndShortLockWait(db);
        return;
    }
    if (!ok)
        return missing(Reason(db));
    int merged = 0;
    if (!MergeDuplicates(db, t, merged))
        return missing(Reason(db));
    // The duplicates merged stay merged when the key cannot be added (a role without the right
    // to change the table): the writers keep one row a key by their lock on it.
    QString keyReason = mayAdd ? QString() : denied;
    const QString mark = QStringLiteral("zz_shared_key");
    if (mayAdd) {
        if (!db.savepoint(mark))
            return missing(Reason(db));
        if (db.execute(CreateKeySql(t, db.engine()))) {
            db.releaseSavepoint(mark);
        } else {
            keyReason = Reason(db);
            if (!db.rollbackToSavepoint(mark))
                return missing(Reason(db));
        }
    }
    if (!db.commit())
        return missing(Reason(db));
    EndShortLockWait(db);
    up.MergedKeys += merged;
    if (keyReason.isEmpty())
        up.Added << KeyName(t);
    else
        up.Missing << KeyName(t) + QStringLiteral("の一意キー") + keyReason;
}

} // namespace

const std::vector<SharedRowsTable>& SharedRowsTables()
{
    static const std::vector<SharedRowsTable> tables = {
        {QStringLiteral("TruckCostJisseki"), {QStringLiteral("VehicleID"), QStringLiteral("VDate")}},
        {QStringLiteral("WorkingMng"), {QStringLiteral("BelongID"), QStringLiteral("DriverID"), QStringLiteral("WorkDate")}},
        {QStringLiteral("TruckCalendar"), {QStringLiteral("ID"), QStringLiteral("Years")}},
        {QStringLiteral("DrvCalendar"), {QStringLiteral("ID"), QStringLiteral("Years")}},
    };
    return tables;
}

bool HasUniqueKey(DbConnection& db, const QString& table, const QStringList& columns, bool* ok)
{
    bool good = false;
    QVariant n;
    if (db.engine() == DbEngine::PostgreSql) {
        n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_index i INNER JOIN pg_class t ON t.oid=i.indrelid "
                                     "WHERE t.relname=? AND pg_table_is_visible(t.oid) AND i.indisunique AND i.indpred IS NULL "
                                     "AND i.indexprs IS NULL AND (SELECT string_agg(a.attname::text, ',' ORDER BY a.attname::text) "
                                     "FROM pg_attribute a WHERE a.attrelid=t.oid AND a.attnum = ANY(i.indkey))=?"),
                      {table.toLower(), Lower(columns)}, &good);
    } else {
        // Every key column of the index is one of ours, and there are as many.
        QStringList names;
        for (const QString& c : columns)
            names << u'\'' + c.toLower() + u'\'';
        const QString keyColumns = QStringLiteral(
            "(SELECT COUNT(*) FROM sys.index_columns ic INNER JOIN sys.columns c ON c.object_id=ic.object_id "
            "AND c.column_id=ic.column_id WHERE ic.object_id=i.object_id AND ic.index_id=i.index_id AND ic.is_included_column=0");
        n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sys.indexes i WHERE i.object_id=OBJECT_ID(?) AND i.is_unique=1 "
                                     "AND i.has_filter=0 AND ") +
                          keyColumns + QStringLiteral(")=? AND ") + keyColumns + QStringLiteral(" AND LOWER(c.name) IN (") +
                          names.join(u',') + QStringLiteral("))=?"),
                      {table, int(columns.size()), int(columns.size())}, &good);
    }
    if (ok)
        *ok = good;
    return good && NzInteger(n) > 0;
}

SharedRowsUpgrade UpgradeSharedRows(DbConnection& db)
{
    SharedRowsUpgrade up;
    const int holes = CountColumns(db, QStringLiteral("OpData"), {QStringLiteral("Holes")});
    up.HolesColumn = holes > 0;
    if (holes == 0) {
        // The column is added under the table's strongest lock: waited for briefly, as an
        // import holds the table to its end.
        const QString sql = db.engine() == DbEngine::PostgreSql
                                ? QStringLiteral("ALTER TABLE OpData ADD COLUMN IF NOT EXISTS Holes bytea")
                                : QStringLiteral("ALTER TABLE OpData ADD Holes varbinary(max)");
        if (BeginWithShortLockWait(db) && db.execute(sql) && db.commit()) {
            up.HolesColumn = true;
            up.Added << QStringLiteral("OpData.Holes");
        } else if (LockBusy(db)) {
            up.Postponed << QStringLiteral("OpData.Holes列");
        } else {
            up.Missing << QStringLiteral("OpData.Holes列") + Reason(db);
        }
        EndShortLockWait(db);
    }
    for (const SharedRowsTable& t : SharedRowsTables())
        UpgradeTable(db, t, up);
    return up;
}

QString SharedRowsUpgrade::notice() const
{
    if (Missing.isEmpty() && Postponed.isEmpty())
        return {};
    QString text;
    if (!Missing.isEmpty())
        text += QStringLiteral("データベースに次の項目を追加できませんでした（データベースの管理者が追加してください）：") +
                Missing.join(QStringLiteral("、")) + QStringLiteral("。");
    if (!Postponed.isEmpty())
        text += QStringLiteral("ほかの処理がデータを使用中のため、次の項目の追加（重複する行の統合）は次回の起動時に行います：") +
                Postponed.join(QStringLiteral("、")) + QStringLiteral("。");
    auto keys = [](const QStringList& l) {
        return std::any_of(l.begin(), l.end(), [](const QString& m) { return m.contains(u'('); });
    };
    if (keys(Missing) || keys(Postponed))
        text += QStringLiteral("一意キーのない表にも、行はキーごとのロックのもとで一つずつ追加されます。");
    if (!HolesColumn)
        text += QStringLiteral("OpData.Holes列がないと、取り込んだ運行の欠けた区間が保存されず、再計算で正しい値になりません。");
    return text;
}
