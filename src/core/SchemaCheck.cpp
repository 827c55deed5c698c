/*
 * Probes the connected database for optional tables and columns and records the answers in
 * LoginInfo and FeatureFlags. CheckDatabase drives the sequence: the system model comes first
 * because it decides whether the bulk-import step runs, and HasCompany is set before
 * CheckLevelFive reads it. The helpers columnCount and count turn a failed statement into a
 * message and -1, and each caller picks its comparison so that -1 lands on the intended side.
 * Marker files in the program and public documents folders request one-time changes, and are
 * deleted once the change is in the database.
 */
#include "core/SchemaCheck.h"

#include "core/CommonHelpers.h"
#include "core/DatabaseServices.h"
#include "core/DialogService.h"
#include "core/SettingsStore.h"
#include "core/SharedRowsSchema.h"
#include "core/ValueConverters.h"

#include <QDir>
#include <QFile>

namespace {

void report(const QString& procedure, const QString& reason)
{
    Dialogs().message(DialogIcon::Critical, QStringLiteral("エラー"), procedure + QStringLiteral("：\n") + reason);
}

// Column count of a check; -1 after the check's message when the statement failed.
int columnCount(DbConnection& db, const QString& procedure, const QString& table, const QStringList& columns)
{
    // CountColumns signals a failed statement with a negative number, which is passed on so that
    // callers can tell it from a count of 0.
    const int n = CountColumns(db, table, columns);
    if (n < 0)
        report(procedure, db.lastError());
    return n;
}

// Count of a fixed statement; -1 after the procedure's message on failure.
qint64 count(DbConnection& db, const QString& procedure, const QString& sql)
{
    bool ok = false;
    const QVariant v = db.scalar(sql, {}, &ok);
    if (!ok) {
        report(procedure, db.lastError());
        // Callers of this function test for != 0, so a failed statement is treated like rows being
        // present and nothing gets inserted on a guess.
        return -1;
    }
    return NzInteger(v);
}

bool allTablesExist(DbConnection& db, std::initializer_list<const char*> tables)
{
    for (const char* t : tables)
        if (!ExistsTable(db, QString::fromLatin1(t)))
            return false;
    return true;
}

void deleteMarker(const QString& path)
{
    if (path.isEmpty())
        return;
    // A first failure may come from a read-only file, so the owner's write permission is added and
    // the deletion tried once more. The second result is ignored: a marker that survives is simply
    // found again by the next search.
    if (!QFile::remove(path)) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
}

} // namespace

// Tries the exact spelling first and lists the folder only when that fails. On a case-sensitive
// file system "hierarchy5.ini" is still found for "Hierarchy5.INI", and the path returned carries
// the spelling on disk, which the later deletion needs.
QString FindFileNoCase(const QString& folder, const QString& name)
{
    // An empty folder name would make QDir search the current directory, so it is answered as not
    // found.
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (ExistsPath(exact, false))
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return QString();
}

SchemaCheckPaths DefaultSchemaCheckPaths()
{
    SchemaCheckPaths p;
    p.ProgramFolder = ProgramFolder();
    p.PublicDir = qEnvironmentVariable("public");
    p.CommonAppDataDir = CommonAppDataFolder();
    return p;
}

QString PublicDocumentsDirOf(const SchemaCheckPaths& paths)
{
    if (!paths.PublicDir.isEmpty())
        return QDir(paths.PublicDir).filePath(QStringLiteral("Documents"));
    return QDir(paths.CommonAppDataDir).filePath(QStringLiteral("QUORBA"));
}

QStringList MileageColumns()
{
    // CheckMileage compares the number found with a literal 15, the length of this list; add or
    // remove a name only together with that number.
    return {QStringLiteral("MileageFlg"),  QStringLiteral("CntStart"),    QStringLiteral("CntLowSpdOv"),
            QStringLiteral("CntHighSpdOv"), QStringLiteral("CntIdling"),   QStringLiteral("PreLowLimit"),
            QStringLiteral("PreLowReset"),  QStringLiteral("PreHighLimit"), QStringLiteral("PreHighReset"),
            QStringLiteral("PreStart"),     QStringLiteral("PreAcc"),      QStringLiteral("PreDec"),
            QStringLiteral("PreDeadZone"),  QStringLiteral("PreMaxG"),     QStringLiteral("PreSteering")};
}

QStringList TmpAddColumns()
{
    // Sixteen names, matched by the literal 16 in CheckTmpAddColumn; the two have to change
    // together.
    return {QStringLiteral("Wave20Value0"),   QStringLiteral("Wave20Value100"), QStringLiteral("Wave40Value0"),
            QStringLiteral("Wave40Value100"), QStringLiteral("Wave60Value0"),   QStringLiteral("Wave60Value100"),
            QStringLiteral("Wave80Value0"),   QStringLiteral("Wave80Value100"), QStringLiteral("WaveValue0"),
            QStringLiteral("WaveValue100"),   QStringLiteral("AcDeValue0"),     QStringLiteral("AcDeValue100"),
            QStringLiteral("AcDeDistValue0"), QStringLiteral("AcDeDistValue100"), QStringLiteral("IdlValue0"),
            QStringLiteral("IdlValue100")};
}

QString CountUserViewsSql()
{
    // IsMSShipped=0 leaves out the views that come with SQL Server, which would otherwise make the
    // count non-zero in an empty database.
    return QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype='v' AND OBJECTPROPERTY(id, N'IsMSShipped')=0");
}

QString RenameMainteTimeSql()
{
    return QStringLiteral("sp_rename 'DriversTime.MainteTime', 'MaintTime', 'Column'");
}

QString AddLevelFiveColumnsSql(DbEngine engine)
{
    // PostgreSQL wants ADD repeated for each column, while SQL Server takes a single ADD followed
    // by a comma-separated list.
    if (engine == DbEngine::PostgreSql)
        return QStringLiteral("ALTER TABLE Company ADD BID int DEFAULT 0 NOT NULL, ADD SID int DEFAULT 0 NOT NULL");
    return QStringLiteral("ALTER TABLE Company ADD   BID int DEFAULT 0 NOT NULL ,SID int DEFAULT 0 NOT NULL");
}

QStringList BatchReadMasterInserts()
{
    // The vehicle row points to office 9999999 and class 9999999, which the second and third
    // statements create. The three belong together, and InsertBatchReadMaster runs them in one
    // transaction.
    return {
        QStringLiteral("INSERT INTO Trucks(ID,RegNumber, TruckNo, BelongID, ClassID, DriverID, H_RES_01, Rec_NewDate, "
                       "Rec_UpDate, REC_DelFlag) VALUES (9999999, '【一括取込用】', 999999, 9999999, 9999999, 0, "
                       "'MODEL_GPS', GETDATE(), GETDATE(), 0)"),
        QStringLiteral("INSERT INTO Belongs (ID, Name, Rec_NewDate, Rec_UpDate, REC_DelFlag) VALUES (9999999, "
                       "'【一括取込用】', GETDATE(), GETDATE(), 0)"),
        QStringLiteral("INSERT INTO Class   (ID, Name, Rec_NewDate, Rec_UpDate, REC_DelFlag) VALUES (9999999, "
                       "'【一括取込用】', GETDATE(), GETDATE(), 0)"),
    };
}

int DetectSystemModel(DbConnection& db, FeatureFlags& flags)
{
    // All four first: the search stops at the first table found, and a check run again after a
    // switch of database must not keep a table of the previous one.
    flags.HasDeliveryResults = false;
    flags.HasHighwayDistance = false;
    flags.HasSupplyFuel = false;
    flags.HasConsumpFuel = false;
    // The order decides when several of the tables exist: with both DeliveryResults and
    // ConsumpFuel present the answer is 1 and HasConsumpFuel stays false.
    if (ExistsTable(db, QStringLiteral("DeliveryResults"))) {
        flags.HasDeliveryResults = true;
        return 1;
    }
    if (ExistsTable(db, QStringLiteral("HighwayDistance"))) {
        flags.HasHighwayDistance = true;
        return 1;
    }
    if (ExistsTable(db, QStringLiteral("SupplyFuel"))) {
        flags.HasSupplyFuel = true;
        return 1;
    }
    // The one table of the four that means the classic model, so it is looked for only after the
    // other three are known to be missing.
    if (ExistsTable(db, QStringLiteral("ConsumpFuel"))) {
        flags.HasConsumpFuel = true;
        return 0;
    }
    // The view count below reads SQL Server's sysobjects, so PostgreSQL has to be answered before
    // it.
    if (db.engine() == DbEngine::PostgreSql)
        return 1;
    bool ok = false;
    const QVariant views = db.scalar(CountUserViewsSql(), {}, &ok);
    if (!ok)
        return 0;
    // With none of the four tables, the views decide: no user view gives 1, three views give 0. A
    // failed count has already returned 0 above.
    return NzInteger(views) == 0 ? 1 : 0;
}

void CheckDriversTimeColumn(DbConnection& db)
{
    // sp_rename is a SQL Server procedure, so the statement cannot run on PostgreSQL.
    if (db.engine() == DbEngine::PostgreSql)
        return;
    // The rename happens once because the old name is no longer counted afterwards. A failed count
    // gives -1, which skips the rename too.
    if (columnCount(db, QStringLiteral("CheckDriversTimeColumn"), QStringLiteral("DriversTime"), {QStringLiteral("MainteTime")}) > 0) {
        if (!db.execute(RenameMainteTimeSql()))
            report(QStringLiteral("CheckDriversTimeColumn"), db.lastError());
    }
}

bool CheckCompany(DbConnection& db) { return ExistsTable(db, QStringLiteral("Company")); }

bool CheckLevelFive(DbConnection& db, const FeatureFlags& flags)
{
    // Relies on CheckCompany's result being in the flags already; without the table there are no
    // columns to count.
    if (!flags.HasCompany)
        return false;
    // One of the two columns is enough for true; 0 and the -1 of a failure give false.
    return columnCount(db, QStringLiteral("CheckLevelFive"), QStringLiteral("Company"),
                       {QStringLiteral("BID"), QStringLiteral("SID")}) > 0;
}

bool CheckMileage(DbConnection& db)
{
    // All 15 columns are required: 14 found, or -1 after a failure, gives false, and OpData is
    // then not queried.
    if (columnCount(db, QStringLiteral("CheckMileage"), QStringLiteral("General"), MileageColumns()) != 15)
        return false;
    return columnCount(db, QStringLiteral("CheckMileage"), QStringLiteral("OpData"), {QStringLiteral("Mileage")}) > 0;
}

bool CheckTenko(DbConnection& db) { return allTablesExist(db, {"TenkoMst", "TenkoLog", "TenkoAns"}); }
bool CheckGSensor(DbConnection& db) { return ExistsTable(db, QStringLiteral("GSensorAv")); }
bool CheckNP(DbConnection& db) { return allTablesExist(db, {"NP_Zisseki", "NP_ZissekiShobun"}); }
bool CheckMi(DbConnection& db) { return allTablesExist(db, {"Mi_EventOpt", "Mi_NinushiMst"}); }

bool CheckJL(DbConnection& db)
{
    // The table is tested first so that a database without it is answered quietly, before any
    // column is counted.
    if (!ExistsTable(db, QStringLiteral("JL_Payment")))
        return false;
    return columnCount(db, QStringLiteral("CheckJL"), QStringLiteral("JL_Payment"), {QStringLiteral("GeneralID")}) > 0;
}

bool CheckAlldataWarn(DbConnection& db, const QString& programFolder)
{
    // The feature needs both the INI file and the table. With the file missing, the database is
    // not asked at all.
    if (FindFileNoCase(programFolder, QStringLiteral("nimbrel.ini")).isEmpty())
        return false;
    return ExistsTable(db, QStringLiteral("AlldataWarn"));
}

bool CheckWorkingMng(DbConnection& db) { return ExistsTable(db, QStringLiteral("WorkingMng")); }

bool CheckRank(DbConnection& db)
{
    // One name is asked for, so 1 means present; both 0 and a failure's -1 give false.
    return columnCount(db, QStringLiteral("CheckRank"), QStringLiteral("Rank"), {QStringLiteral("DefaultCriterionID")}) == 1;
}

bool CheckCo2Column(DbConnection& db)
{
    return columnCount(db, QStringLiteral("CheckCo2Column"), QStringLiteral("Criterion"), {QStringLiteral("AveMileage")}) == 1;
}

bool CheckTmpAddColumn(DbConnection& db)
{
    return columnCount(db, QStringLiteral("CheckTmpAddColumn"), QStringLiteral("Criterion"), TmpAddColumns()) == 16;
}

bool CheckIdlCut(DbConnection& db)
{
    return columnCount(db, QStringLiteral("CheckIdlCut"), QStringLiteral("Criterion"), {QStringLiteral("IdlCut")}) == 1;
}

bool CheckCriterionHistory(DbConnection& db) { return ExistsTable(db, QStringLiteral("CriterionHistory")); }

// Depends on HasCompany and HasLevelFive, so CheckDatabase has to run before it. CheckDatabase
// does not call it; adding the columns is a separate step for the caller.
bool ChangeLebelFive(DbConnection& db, FeatureFlags& flags, const QString& programFolder)
{
    if (!flags.HasCompany)
        return false;
    const QString marker = FindFileNoCase(programFolder, QStringLiteral("Hierarchy5.INI"));
    // With HasLevelFive set, ALTER TABLE would add columns that exist, so the marker is left alone
    // and nothing is executed.
    if (marker.isEmpty() || flags.HasLevelFive)
        return false;
    if (!db.execute(AddLevelFiveColumnsSql(db.engine()))) {
        report(QStringLiteral("ChangeLebelFive"), db.lastError());
        return false;
    }
    // Reached only after the ALTER succeeded. When it fails the marker remains and the request can
    // be tried again.
    deleteMarker(marker);
    flags.HasLevelFive = true;
    return true;
}

bool CheckBatchReadMstOrg(DbConnection& db)
{
    // ID and registration text must both match, which identifies the dummy vehicle inserted by
    // this code. Another vehicle that merely occupies ID 9999999 is left for CheckBatchReadMaster
    // to detect.
    const qint64 n = count(db, QStringLiteral("CheckBatchReadMstOrg"),
                           QStringLiteral("Select Count(ID) From Trucks  Where ID=9999999 AND RegNumber = '【一括取込用】'"));
    return n != 0;   // a failure counts as present
}

bool CheckBatchReadMaster(DbConnection& db)
{
    const QString statements[] = {
        QStringLiteral("Select Count(ID) From Trucks  Where (ID=9999999 OR TruckNo=999999) "),
        QStringLiteral("Select Count(ID) From Belongs Where ID=9999999"),
        QStringLiteral("Select Count(ID) From Class   Where ID=9999999"),
    };
    // Looks for anything that would collide with the dummy rows, for example a real vehicle
    // numbered 999999. A failed statement gives -1 and therefore also counts as a collision.
    for (const QString& sql : statements)
        if (count(db, QStringLiteral("CheckBatchReadMaster"), sql) != 0)
            return true;
    return false;
}

bool InsertBatchReadMaster(DbConnection& db)
{
    // All three or none: a dummy vehicle without its office would block every later attempt.
    if (!db.beginTransaction()) {
        report(QStringLiteral("InsertBatchReadMaster"), db.lastError());
        return false;
    }
    for (const QString& sql : BatchReadMasterInserts()) {
        if (!db.execute(sql)) {
            // The reason is copied before the rollback, because another operation on the
            // connection may replace the last error.
            const QString reason = db.lastError();
            db.rollback();
            report(QStringLiteral("InsertBatchReadMaster"), reason);
            return false;
        }
    }
    if (!db.commit()) {
        report(QStringLiteral("InsertBatchReadMaster"), db.lastError());
        return false;
    }
    return true;
}

void CheckBatchReadMain(DbConnection& db, FeatureFlags& flags, const SchemaCheckPaths& paths)
{
    // The import is on by default; only a collision found below switches it off.
    flags.BatchReadEnabled = true;
    const QString marker = FindFileNoCase(PublicDocumentsDirOf(paths), QStringLiteral("BatchRead.INI"));
    if (marker.isEmpty())
        return;
    // This test must precede CheckBatchReadMaster: the dummy vehicle of an earlier run also has ID
    // 9999999 and would otherwise be taken for a collision, disabling the import.
    if (CheckBatchReadMstOrg(db)) {
        deleteMarker(marker);
        return;
    }
    if (CheckBatchReadMaster(db)) {
        // The marker stays here, so the check is repeated on the next run and can succeed once the
        // occupied numbers have been freed.
        flags.BatchReadEnabled = false;
        return;
    }
    if (InsertBatchReadMaster(db))
        deleteMarker(marker);
}

QString SchemaNoticeTitle() { return QStringLiteral("データベースの確認"); }

void CheckDatabase(DbConnection& db, LoginInfo& login, FeatureFlags& flags, const SchemaCheckPaths& paths,
                   QString* notice)
{
    login.SystemModel = DetectSystemModel(db, flags);
    CheckDriversTimeColumn(db);
    flags.HasCompany = CheckCompany(db);
    flags.HasLevelFive = CheckLevelFive(db, flags);
    // Uses the model detected above. In the classic model BatchReadEnabled is not touched and
    // keeps the value it came in with.
    if (login.SystemModel == 1)
        CheckBatchReadMain(db, flags, paths);
    flags.PublicDocumentsDir = PublicDocumentsDirOf(paths);
    flags.HasMileage = CheckMileage(db);
    flags.HasTenko = CheckTenko(db);
    flags.HasGSensorAv = CheckGSensor(db);
    flags.HasNP = CheckNP(db);
    flags.HasMi = CheckMi(db);
    flags.HasJL = CheckJL(db);
    flags.HasAlldataWarn = CheckAlldataWarn(db, paths.ProgramFolder);
    flags.HasWorkingMng = CheckWorkingMng(db);
    flags.HasRankDefaultCriterion = CheckRank(db);
    flags.HasCo2Column = CheckCo2Column(db);
    flags.HasTmpAddColumns = CheckTmpAddColumn(db);
    flags.HasIdlCut = CheckIdlCut(db);
    flags.HasCriterionHistory = CheckCriterionHistory(db);
    // What this system adds to the tables of an older database; the administrator is told
    // what could not be added.
    const QString told = UpgradeSharedRows(db).notice();
    // Assigned even when the text is empty, so a string reused by the caller does not keep an
    // older warning.
    if (notice)
        *notice = told;
    else if (!told.isEmpty())
        Dialogs().message(DialogIcon::Warning, SchemaNoticeTitle(), told);
}
