#include "dbadmin/DbPurge.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DbDeletionFailure.h"
#include "core/ValueConverters.h"

#include <vector>

namespace {

// The failure as the user reads it: what failed, and why in Japanese by the database's state
// code (taken before the rollback, which clears it); the driver's own text goes to Reason.
JobResult Failure(DbConnection& db, const QString& what, const QString& step = {})
{
    // A refusal is told as the deletion's; the connection's own words (lost, timed out) stand.
    QString reason = db.lastFailureReason();
    if (!reason.isEmpty() && reason == DbFailureReasonText(db.lastSqlState(), DbFailureKind::Other))
        reason = DbDeletionFailureReasonText(db.lastSqlState(), DbFailureKind::Other);
    const QString detail = (step.isEmpty() ? QString() : step + QStringLiteral(": ")) + db.lastError();
    if (db.inTransaction())
        db.rollback();
    return {false, what + u'\n' + (reason.isEmpty() ? QStringLiteral("データベースのエラーのため、処理を中止しました。") : reason),
            detail};
}

} // namespace

JobResult DeleteAllTables(DbConnection& db, const QStringList& tables)
{
    QStringList names;
    for (const QString& t : tables) {
        if (!IsSqlIdentifier(t))
            return {false, QStringLiteral("削除中に、エラーが発生しました。"), t};
        names << t;
    }
    if (!db.beginTransaction())
        return Failure(db, QStringLiteral("削除中に、エラーが発生しました。"));
    const QString sql = db.engine() == DbEngine::PostgreSql ? QStringLiteral("TRUNCATE ") + names.join(QStringLiteral(", "))
                                                             : QString();
    bool ok = true;
    if (!sql.isEmpty()) {
        ok = db.execute(sql);
    } else {
        for (const QString& t : names)
            if (!(ok = db.execute(QStringLiteral("DELETE FROM ") + t)))
                break;
    }
    if (!ok || !db.commit())
        return Failure(db, QStringLiteral("削除中に、エラーが発生しました。"));
    return {true, QStringLiteral("全削除が終了しました。"), {}};
}

QDateTime PurgeCutoff(const QDate& picked)
{
    return QDateTime(QDate(picked.year(), picked.month(), 1), QTime(0, 0, 0));
}

QStringList PurgeCascade(DbConnection& db)
{
    static const QStringList order = {
        QStringLiteral("EventLog"), QStringLiteral("OpData"), QStringLiteral("OpDataSub"), QStringLiteral("DriversTime"),
        QStringLiteral("CruisingSpeed"), QStringLiteral("PeakOfRev"), QStringLiteral("RevValue"),
        QStringLiteral("GSensorAv"), QStringLiteral("TenkoAns"), QStringLiteral("TenkoLog"),
        QStringLiteral("AlldataWarn"), QStringLiteral("NP_Zisseki"), QStringLiteral("NP_ZissekiShobun"),
        QStringLiteral("Mi_EventOpt"), QStringLiteral("JL_Payment"), QStringLiteral("TruckExpDetails"),
        QStringLiteral("TruckCost"), QStringLiteral("GeneralCost"), QStringLiteral("EntrysNew"),
        QStringLiteral("CriterionHistory"), QStringLiteral("DriversOfOp"), QStringLiteral("DeliveryResults"),
        QStringLiteral("HighwayDistance"), QStringLiteral("ConsumpFuel"), QStringLiteral("SupplyFuel"),
        QStringLiteral("QEVU_GeneralCheck"), QStringLiteral("QEVU_TenkoLog"), QStringLiteral("General")};
    QStringList out;
    for (const QString& t : order)
        if (ExistsTable(db, t))
            out << t;
    return out;
}

JobResult PurgeTrips(DbConnection& db, const QDateTime& cutoff, int* tripCount, const JobProgress& progress)
{
    const QString failed = QStringLiteral("データ削除に失敗しました。");
    if (tripCount)
        *tripCount = 0;
    const bool all = !cutoff.isValid();
    const QString where = all ? QString() : QStringLiteral(" WHERE StartTime<?");
    const QVariantList params = all ? QVariantList() : QVariantList{cutoff};
    bool ok = false;
    const int before = int(NzNumber(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General") + where, params, &ok)));
    if (!ok)
        return Failure(db, failed);
    if (before == 0)
        return {true, {}, {}};
    const QStringList cascade = PurgeCascade(db);
    if (!db.beginTransaction())
        return Failure(db, failed);
    // The trips are chosen once: every statement below works on the same set, so that a trip
    // an import registers meanwhile, however old, keeps all its rows. PostgreSQL keeps the set
    // in a table of the transaction; on SQL Server, whose temporary table would end with the
    // prepared statement that made it, it is read and sent in chunks.
    const bool pg = db.engine() == DbEngine::PostgreSql;
    struct Chosen {
        QString in;            // "(SELECT …)" or "(?,?,…)"
        QVariantList params;   // the IDs of the chunk
    };
    std::vector<Chosen> chosen;
    qint64 trips = 0;
    if (pg) {
        if (!db.execute(QStringLiteral("CREATE TEMPORARY TABLE PurgedTrips (ID bigint PRIMARY KEY) ON COMMIT DROP")) ||
            !db.execute(QStringLiteral("INSERT INTO PurgedTrips (ID) SELECT ID FROM General") + where, params, &trips))
            return Failure(db, failed);
        chosen.push_back({QStringLiteral("(SELECT ID FROM PurgedTrips)"), {}});
    } else {
        QVariantList ids;
        {
            DbReader r = db.query(QStringLiteral("SELECT ID FROM General") + where, params);
            if (!r.ok())
                return Failure(db, failed);
            while (r.next())
                ids << r.value(0);
        }
        trips = ids.size();
        constexpr qsizetype kChunk = 500;   // well below the engine's limit on bound values
        for (qsizetype first = 0; first < ids.size(); first += kChunk) {
            Chosen c;
            c.params = ids.mid(first, kChunk);
            QStringList marks;
            for (qsizetype i = 0; i < c.params.size(); ++i)
                marks << QStringLiteral("?");
            c.in = u'(' + marks.join(u',') + u')';
            chosen.push_back(c);
        }
    }
    const QString serverTime = GetServerDateTime(db);
    int step = 0;
    for (const QString& t : cascade) {
        progress.message(QStringLiteral("[%1]削除中： %2 / %3").arg(t).arg(++step).arg(cascade.size()));
        for (const Chosen& set : chosen) {
            QString sql;
            QVariantList p;
            if (t == u"TenkoAns") {
                sql = QStringLiteral("DELETE FROM TenkoAns WHERE TenkoLogID IN (SELECT TenkoLogID FROM TenkoLog WHERE GeneralID IN ") +
                      set.in + u')';
            } else if (t == u"AlldataWarn") {
                // The data-check warnings belong to a trip by vehicle, start and end.
                sql = QStringLiteral("DELETE FROM AlldataWarn WHERE EXISTS (SELECT 1 FROM General g WHERE g.TruckID=AlldataWarn.TruckID"
                                     " AND g.StartTime=AlldataWarn.StartTime AND g.EndTime=AlldataWarn.EndTime AND g.ID IN ") +
                      set.in + u')';
            } else if (t == u"EntrysNew") {
                // Delivery entries outlive their trips, detached.
                sql = QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID IN ") + set.in;
                p << QDateTime::fromString(serverTime, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            } else if (t == u"TruckExpDetails") {
                sql = QStringLiteral("DELETE FROM TruckExpDetails WHERE ID IN ") + set.in;
            } else if (t == u"General") {
                sql = QStringLiteral("DELETE FROM General WHERE ID IN ") + set.in;
            } else {
                sql = QStringLiteral("DELETE FROM %1 WHERE GeneralID IN ").arg(t) + set.in;
            }
            if (!db.execute(sql, p + set.params))
                return Failure(db, failed, t);
        }
        progress.bar(step, int(cascade.size()));
    }
    if (!db.commit())
        return Failure(db, failed);
    if (tripCount)
        *tripCount = int(trips);
    // The freed space and the planner's figures follow the purge.
    if (pg)
        db.execute(QStringLiteral("VACUUM (ANALYZE) ") + cascade.join(QStringLiteral(", ")));
    return {true, {}, {}};
}
