// The registration transaction (InsertDatabase) and the operation-day header row (InsertGeneral).
#include "server/Registration.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DbFailure.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"
#include "server/readers/TripIdentity.h"
#include "shared/TripDistance.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kvx {

// ---- Shared pieces -------------------------------------------------------------------------

QString RowInsert::sql(int rows) const
{
    QString group;
    group.reserve(columns_.size() * 2 + 2);
    group += u'(';
    for (int i = 0; i < columns_.size(); ++i)
        group += i ? QStringLiteral(",?") : QStringLiteral("?");
    group += u')';
    QString text = QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" WITH(ROWLOCK) (") + columns_.join(u',') +
                   QStringLiteral(") VALUES ") + group;
    for (int r = 1; r < rows; ++r)
        text += u',' + group;
    return text;
}

bool InsertRow(RegistrationEnv env, int32_t truckId, const RowInsert& row, const QString& procedure,
               const QString& table, QString& message)
{
    if (env.Db.execute(row.sql(), row.values()))
        return true;
    LogDbError(truckId, procedure, env.Db);
    message = table + QStringLiteral("テーブルに追加できません");
    return false;
}

bool InsertRows(RegistrationEnv env, int32_t truckId, const std::vector<RowInsert>& rows, const QString& procedure,
                const QString& table, QString& message)
{
    if (rows.empty())
        return true;
    // SQL Server takes at most 2100 parameters and 1000 row groups in one statement.
    const int perRow = std::max(1, rows.front().columnCount());
    const size_t chunk = size_t(std::clamp(2000 / perRow, 1, 1000));
    QVariantList params;
    for (size_t first = 0; first < rows.size(); first += chunk) {
        const size_t n = std::min(chunk, rows.size() - first);
        params.clear();
        params.reserve(qsizetype(n) * perRow);
        for (size_t i = first; i < first + n; ++i)
            params += rows[i].values();
        if (!env.Db.execute(rows[first].sql(int(n)), params)) {
            LogDbError(truckId, procedure, env.Db);
            message = table + QStringLiteral("テーブルに追加できません");
            return false;
        }
    }
    return true;
}

namespace value {

double Single(float v)
{
    if (!std::isfinite(v))
        return double(v);
    return QString::number(double(v), 'g', 7).toDouble();
}

double Double(double v)
{
    if (!std::isfinite(v))
        return v;
    return QString::number(v, 'g', 15).toDouble();
}

double Rounded3(double v) { return FormatFixed(v, 3).toDouble(); }
double Fixed1(double v) { return FormatFixed(v, 1).toDouble(); }
QString Duration(qint64 seconds) { return SecondsToHms(seconds); }

QVariant DateTime(const QDateTime& t)
{
    if (!t.isValid())
        return ZeroDate();
    // To the second, as the text form "yyyy/mm/dd hh:nn:ss" carried it.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC);
}

QVariant Date(const QDateTime& t)
{
    if (!t.isValid())
        return ZeroDate();
    return QDateTime(t.date(), QTime(0, 0), Qt::UTC);
}

double BandProduct(double distance, double index)
{
    if (index >= 0 && distance > 0)
        return Double(distance * index);
    return -1;
}

QVariant Text(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

QVariant LocalStamp() { return CurrentWallTime(); }

} // namespace value

void LogDbError(int32_t truckId, const QString& procedure, DbConnection& db)
{
    QString number = db.lastErrorCode();
    if (number.isEmpty())
        number = QStringLiteral("0");
    WriteLog(truckId, procedure + u':' + number + u':' + db.lastError());
}

bool IgnorableStep(DbConnection& db, const std::function<bool()>& step)
{
    static const QString name = QStringLiteral("zz_ignorable");
    if (!db.inTransaction())
        return step();
    if (!db.savepoint(name))
        return false;
    const bool ok = step();
    if (!ok)
        db.rollbackToSavepoint(name);
    db.releaseSavepoint(name);
    return ok;
}

namespace {

// The database server's clock as "yyyy/mm/dd hh:nn:ss", read inside the transaction; the local
// clock when it cannot be read.
QString RecordTime(DbConnection& db)
{
    QDateTime t;
    IgnorableStep(db, [&] {
        bool ok = false;
        const QVariant v = db.scalar(ServerTimeSql(db.engine()), {}, &ok);
        if (!ok)
            return false;
        t = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : NzDate(v);
        return true;
    });
    if (!t.isValid() || t == NullDate())
        t = CurrentWallTime();
    return FormatDateTimeText(t);
}

enum class Committed { Yes, No, Unknown };

// After a COMMIT that answered: PostgreSQL answers the COMMIT of a transaction that met an error
// with a rollback and no error, so the rows are looked for. Unknown when the check cannot run.
Committed GeneralRowsCommitted(DbConnection& db, const ReadRequest& request)
{
    for (const OperationDay& op : request.Ops) {
        bool ok = false;
        const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(ID) FROM General WITH (READPAST) WHERE ID=?"),
                                     {op.GeneralID}, &ok);
        if (!ok)
            return Committed::Unknown;
        if (NzInteger(n) != 1)
            return Committed::No;
    }
    return Committed::Yes;
}

// The first key of the registration's advisory locks on PostgreSQL; the vehicle is the second.
constexpr int32_t kRegistrationLockSpace = 0x4B565831;

// One registration per vehicle at a time, held by the transaction until it ends, so that the
// duplicate check after it sees every trip of the vehicle that is committed or being committed:
// a COMMIT at work is invisible to a plain read, and the duplicate check of the header step,
// run before the card was read, skips it.
bool LockVehicle(DbConnection& db, int32_t truckId)
{
    if (db.engine() == DbEngine::PostgreSql)
        return db.execute(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {kRegistrationLockSpace, truckId});
    bool ok = false;
    const QVariant granted = db.scalar(
        QStringLiteral("SET NOCOUNT ON; DECLARE @r int; EXEC @r = sp_getapplock @Resource = ?, "
                       "@LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = -1; SELECT @r"),
        {QStringLiteral("KVX registration %1").arg(truckId)}, &ok);
    if (ok && NzInteger(granted) < 0)
        WriteLog(truckId, QStringLiteral("InsertDatabase:%1:sp_getapplock refused the lock").arg(NzInteger(granted)));
    return ok && NzInteger(granted) >= 0;
}

// The transaction's id on PostgreSQL, which the server can be asked about once the answer to
// the COMMIT is lost. SQL Server is asked by the rows instead (CommitOutcome).
bool NoteTransaction(DbConnection& db, qint64& txid)
{
    txid = 0;
    if (db.engine() != DbEngine::PostgreSql)
        return true;
    bool ok = false;
    txid = NzInteger(db.scalar(QStringLiteral("SELECT txid_current()"), {}, &ok));
    return ok && txid > 0;
}

// The identities of trips of the request's days that are registered already: the header step's
// check could not see a registration that was committing while the card was read.
QStringList RegisteredMeanwhile(DbConnection& db, const ReadRequest& request, bool& ok)
{
    QStringList ids;
    ok = false;
    for (const OperationDay& op : request.Ops) {
        DbReader r = db.query(RegisteredTripSql(request), RegisteredTripKey(request, op));
        if (!r.ok())
            return {};
        if (r.next())
            ids << QString::number(NzInteger(r.value(0)));
    }
    ok = true;
    return ids;
}

// The end of a transaction whose COMMIT lost its answer, asked of the server until it is known
// or the connection's time-out has passed: a COMMIT still at work (a slow flush, a replica to
// wait for) is neither done nor undone yet.
Committed CommitOutcome(DbConnection& db, qint64 txid, const ReadRequest& request)
{
    const int limit = db.commandTimeout() > 0 ? db.commandTimeout() : 180;
    const QDeadlineTimer deadline(std::chrono::seconds{limit});
    unsigned long pause = 10;
    for (;;) {
        bool ok = false;
        if (db.engine() == DbEngine::PostgreSql) {
            const QVariant status = db.scalar(QStringLiteral("SELECT txid_status(?)"), {txid}, &ok);
            if (ok && NzText(status) == QLatin1String("committed"))
                return Committed::Yes;
            if (ok && NzText(status) == QLatin1String("aborted"))
                return Committed::No;
            if (ok && NzText(status) != QLatin1String("in progress"))
                return Committed::Unknown;   // too old for the server to know
        } else {
            // The rows of a COMMIT at work stay locked until it ends: a read that honours the
            // locks waits for it, then sees how it ended.
            const QVariant n = db.scalar(
                QStringLiteral("SELECT COUNT(ID) FROM General WITH (READCOMMITTEDLOCK) WHERE ID=?"),
                {request.Ops.front().GeneralID}, &ok);
            if (ok)
                return NzInteger(n) == 1 ? Committed::Yes : Committed::No;
        }
        if (deadline.hasExpired())
            return Committed::Unknown;
        QThread::msleep(std::min<unsigned long>(pause, static_cast<unsigned long>(deadline.remainingTime())));
        pause = std::min<unsigned long>(pause * 2, 250);
    }
}

bool InsertDay(RegistrationEnv env, ReadRequest& request, int day, ImportLists& lists, QString& message)
{
    const bool card = request.DataKind == 0 || request.DataKind == 1;
    if (!InsertGeneral(env, request, day, message)) return false;
    if (!InsertDriversOfOp(env, request, day, message)) return false;
    if (!InsertEventLog(env, request, day, lists.Events, message)) return false;
    if (!InsertOpData(env, request, day, lists.Pages, message)) return false;
    if (!InsertOpDataSub(env, request, day, lists.Pages, message)) return false;
    if (!InsertCruisingSpeed(env, request, day, message)) return false;
    if (card) {
        if (!InsertRevValue(env, request, day, message)) return false;
        if (!InsertPeakOfRev(env, request, day, message)) return false;
        if (!InsertGSensorAV(env, request, day, message)) return false;
        if (!InsertCallEvent(env, request, day, lists.Calls, message)) return false;
        if (env.Config.HasNP) {
            if (!InsertCollect(env, request, day, lists.Collections, message)) return false;
            if (!InsertDisposal(env, request, day, lists.Disposals, message)) return false;
        }
    }
    const QString recordTime = RecordTime(env.Db);
    if (!InsertDriversTime(env, request, day, recordTime, message)) return false;
    if (!InsertCriterionHistory(env, request, day, message)) return false;
    if (!InsertOfficeDatabase(env, request, day, lists.Events, recordTime, message)) return false;
    InsertAlldataWarn(env, request, day, lists.Warnings);
    return true;
}

} // namespace

bool InsertDatabase(RegistrationEnv env, ReadRequest& request, ImportLists lists, QString& message,
                    const std::function<void(const ReadRequest&)>& beforeCommit)
{
    DbConnection& db = env.Db;
    auto fail = [&](bool logDb) {
        if (logDb)
            LogDbError(request.TruckID, QStringLiteral("InsertDatabase"), db);
        if (message.isEmpty())
            message = QStringLiteral("DB異常、テーブル追加できません");
        // The client is told why, not only the log: the database's reason in Japanese (for a
        // lost connection, whether the work is undone or may have been registered).
        const QString reason = db.lastFailureReason();
        if (!reason.isEmpty())
            message += u'（' + reason + u'）';
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    try {
        // The look for the trip after the vehicle's lock must see what the lock's last holder
        // committed, and the month rows are changed from what is committed: READ COMMITTED,
        // whatever the database's default isolation is.
        if (!db.beginTransaction() || !UseReadCommitted(db))
            return fail(true);
        qint64 txid = 0;
        if (!LockVehicle(db, request.TruckID) || !NoteTransaction(db, txid))
            return fail(true);
        bool checked = false;
        const QStringList registered = RegisteredMeanwhile(db, request, checked);
        if (!checked)
            return fail(true);
        if (!registered.isEmpty()) {
            WriteLog(request.TruckID, QStringLiteral("InsertDatabase:0:registered meanwhile as ID ") + registered.join(u','));
            message = QStringLiteral("すでに運行ID:") + registered.join(u',') + QStringLiteral("として記録されています");
            return fail(false);
        }
        for (int day = 0; day < int(request.Ops.size()); ++day) {
            if (!InsertDay(env, request, day, lists, message))
                return fail(false);
        }
        if (beforeCommit)
            beforeCommit(request);
        if (!db.commit()) {
            if (!db.lastOutcomeUnknown())
                return fail(true);
            // The answer to the COMMIT was lost: the server may have committed, or may still be
            // committing. It is asked until it knows; until then nothing is told either way.
            LogDbError(request.TruckID, QStringLiteral("InsertDatabase"), db);
            switch (CommitOutcome(db, txid, request)) {
            case Committed::Yes:
                WriteLog(request.TruckID, QStringLiteral("InsertDatabase:0:the registration is committed"));
                return true;
            case Committed::No:
                WriteLog(request.TruckID, QStringLiteral("InsertDatabase:0:the registration was not committed"));
                message = QStringLiteral("DB異常、テーブル追加できません（") + DbTransactionLostText() + u'）';
                return false;
            case Committed::Unknown:
                LogDbError(request.TruckID, QStringLiteral("InsertDatabase"), db);
                WriteLog(request.TruckID, QStringLiteral("InsertDatabase:0:whether the registration is committed is not known"));
                message = DbOutcomeUnknownText();
                return false;
            }
        }
        switch (GeneralRowsCommitted(db, request)) {
        case Committed::Yes:
            break;
        case Committed::No:
            WriteLog(request.TruckID, QStringLiteral("InsertDatabase:0:the registration was not committed"));
            message = QStringLiteral("DB異常、テーブル追加できません（データベースが登録を取り消しました。）");
            return false;
        case Committed::Unknown:
            // The COMMIT answered: the registration is committed, only the check could not run.
            LogDbError(request.TruckID, QStringLiteral("InsertDatabase"), db);
            break;
        }
        return true;
    } catch (const std::exception& e) {
        WriteLog(request.TruckID, QStringLiteral("InsertDatabase:0:") + QString::fromUtf8(e.what()));
        return fail(false);
    }
}

bool InsertGeneral(RegistrationEnv env, ReadRequest& request, int day, QString& message)
{
    OperationDay& op = request.Ops.at(size_t(day));
    const ServerConfig& config = env.Config;
    const double index20 = op.WaveFactors[1], index40 = op.WaveFactors[2], index60 = op.WaveFactors[3],
                 index80 = op.WaveFactors[4], index0 = op.WaveFactors[5];

    if (UsesBandDistance(request.DataKind, config.HighwayDistanceMode))
        op.Distance = float(BandDistanceSum({op.Dist0, op.Dist20, op.Dist40, op.Dist60, op.Dist80}));

    RowInsert row(QStringLiteral("General"));
    row.add(QStringLiteral("Date"), value::Date(op.Date))
        .add(QStringLiteral("TruckID"), request.TruckID)
        .add(QStringLiteral("StartTime"), value::DateTime(op.StartTime))
        .add(QStringLiteral("EndTime"), value::DateTime(op.EndTime))
        .add(QStringLiteral("Mileage"), value::Rounded3(op.Mileage))
        .add(QStringLiteral("AvgMileage"), value::BandProduct(op.Dist0, index0))
        .add(QStringLiteral("Distance"), value::Single(op.Distance))
        .add(QStringLiteral("AccFlow"), value::Single(op.AccFlow))
        .add(QStringLiteral("DrvTime"), value::Duration(op.DrvTime))
        .add(QStringLiteral("Waiting"), value::Duration(op.Waiting))
        .add(QStringLiteral("Idling"), value::Rounded3(op.Idling))
        .add(QStringLiteral("Acceleration"), int(op.Acceleration))
        .add(QStringLiteral("Deceleration"), int(op.Deceleration))
        .add(QStringLiteral("AccumRevo"), value::Rounded3(op.AccumRevo))
        .add(QStringLiteral("AccFlowWhileIdle"), value::Double(op.AccFlowWhileIdle))
        .add(QStringLiteral("MaxSpeed"), op.MaxSpeed)
        .add(QStringLiteral("MaxRev"), op.MaxRev)
        .add(QStringLiteral("IdlingTime"), value::Duration(op.IdlingTime))
        .add(QStringLiteral("InputDate"), value::DateTime(request.ImportTime))
        // Data level 4: the analysis program recalculates trips below level 3 when it opens them.
        .add(QStringLiteral("LockFlag"), 4)
        .add(QStringLiteral("EmptyLoadDist"), value::Double(op.EmptyLoadDist))
        .add(QStringLiteral("EnergyLossHigh"), value::Double(op.EnergyLossHigh))
        .add(QStringLiteral("EnergyLossLow"), value::Double(op.EnergyLossLow))
        .add(QStringLiteral("LowDist"), value::Double(op.LowDist))
        .add(QStringLiteral("HighDist"), value::Double(op.HighDist))
        .add(QStringLiteral("LowAccFlow"), value::Double(op.LowAccFlow))
        .add(QStringLiteral("HighAccFlow"), value::Double(op.HighAccFlow))
        .add(QStringLiteral("AccumRevoEx"), value::Rounded3(op.AccumRevoEx))
        .add(QStringLiteral("ManualFlag"), 0)
        .add(QStringLiteral("PtoIdlTime"), value::Duration(op.PtoIdlTime))
        .add(QStringLiteral("FlowWhileIdlPto"), value::Double(op.FlowWhileIdlPto))
        .add(QStringLiteral("flgOrvane"), request.DataKind)
        .add(QStringLiteral("WindingFromGsensor"), value::Rounded3(op.WindingFromGsensor))
        .add(QStringLiteral("LtRtFromGsensor"), op.LtRtFromGsensor)
        .add(QStringLiteral("REC_NewDate"), value::LocalStamp())
        .add(QStringLiteral("REC_UpDate"), value::LocalStamp())
        .add(QStringLiteral("REC_DelFlag"), 0)
        .add(QStringLiteral("EnergyLoss20"), value::BandProduct(op.Dist20, index20))
        .add(QStringLiteral("EnergyLoss40"), value::BandProduct(op.Dist40, index40))
        .add(QStringLiteral("EnergyLoss60"), value::BandProduct(op.Dist60, index60))
        .add(QStringLiteral("EnergyLoss80"), value::BandProduct(op.Dist80, index80))
        .add(QStringLiteral("Dist0"), value::Double(op.Dist0))
        .add(QStringLiteral("Dist20"), value::Double(op.Dist20))
        .add(QStringLiteral("Dist40"), value::Double(op.Dist40))
        .add(QStringLiteral("Dist60"), value::Double(op.Dist60))
        .add(QStringLiteral("Dist80"), value::Double(op.Dist80));
    if (config.UseTemporarilyStop) {
        row.add(QStringLiteral("HiFreqOpAcc"), op.HiFreqOpAcc).add(QStringLiteral("HiFreqOpDec"), op.HiFreqOpDec);
    }
    if (request.MileageFlg == 1) {
        row.add(QStringLiteral("MileageFlg"), request.MileageFlg)
            .add(QStringLiteral("CntStart"), op.CntStart)
            .add(QStringLiteral("CntLowSpdOv"), op.CntLowSpdOv)
            .add(QStringLiteral("CntHighSpdOv"), op.CntHighSpdOv)
            .add(QStringLiteral("CntIdling"), op.CntIdling)
            .add(QStringLiteral("PreLowLimit"), value::Double(request.PreLowLimit))
            .add(QStringLiteral("PreLowReset"), value::Double(request.PreLowReset))
            .add(QStringLiteral("PreHighLimit"), value::Double(request.PreHighLimit))
            .add(QStringLiteral("PreHighReset"), value::Double(request.PreHighReset))
            .add(QStringLiteral("PreStart"), value::Double(request.PreStart))
            .add(QStringLiteral("PreAcc"), value::Double(request.PreAcc))
            .add(QStringLiteral("PreDec"), value::Double(request.PreDec))
            .add(QStringLiteral("PreDeadZone"), value::Double(request.PreDeadZone))
            .add(QStringLiteral("PreMaxG"), value::Double(request.PreMaxG))
            .add(QStringLiteral("PreSteering"), value::Double(request.PreSteering));
    } else if (request.DataKind >= 100) {
        row.add(QStringLiteral("CntIdling"), op.CntIdling);
    }

    // The identity of the row just inserted, read back by the insert itself; a row without
    // one could not carry its child rows, so it fails the registration.
    const qint64 id = env.Db.insertReturningId(row.sql(), QStringLiteral("ID"), row.values());
    if (id <= 0 || id > std::numeric_limits<int32_t>::max()) {
        op.GeneralID = 0;
        LogDbError(request.TruckID, QStringLiteral("InsertDatabase"), env.Db);
        message = QStringLiteral("Generalテーブルに追加できません");
        return false;
    }
    op.GeneralID = int32_t(id);
    return true;
}

} // namespace kvx
