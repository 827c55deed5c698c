#include "server/ServerSchema.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

#include <QDir>
#include <QFileInfo>

namespace kvx {

namespace {

// What the Windows server showed in an error box: the check's name with a full-width colon
// and the reason.
void reportCheckFailure(const QString& check, const QString& description)
{
    kvx::WriteLog(0, check + QStringLiteral("：") + description);
}

bool checkColumns(DbConnection& db, const QString& check, const QString& table, const QStringList& columns)
{
    const int n = CountColumns(db, table, columns);
    if (n < 0) {
        reportCheckFailure(check, db.lastError());
        return false;
    }
    return n > 0;
}

} // namespace

void CheckDriversTimeColumn(DbConnection& db)
{
    if (db.engine() == DbEngine::PostgreSql)
        return;
    const int n = CountColumns(db, QStringLiteral("DriversTime"), {QStringLiteral("MainteTime")});
    if (n < 0) {
        reportCheckFailure(QStringLiteral("CheckDriversTimeColumn"), db.lastError());
        return;
    }
    if (n != 0 && !db.execute(QStringLiteral("sp_rename 'DriversTime.MainteTime', 'MaintTime', 'Column'")))
        reportCheckFailure(QStringLiteral("CheckDriversTimeColumn"), db.lastError());
}

bool CheckMileage(DbConnection& db)
{
    static const QStringList general = {
        QStringLiteral("MileageFlg"),   QStringLiteral("CntStart"),     QStringLiteral("CntLowSpdOv"),
        QStringLiteral("CntHighSpdOv"), QStringLiteral("CntIdling"),    QStringLiteral("PreLowLimit"),
        QStringLiteral("PreLowReset"),  QStringLiteral("PreHighLimit"), QStringLiteral("PreHighReset"),
        QStringLiteral("PreStart"),     QStringLiteral("PreAcc"),       QStringLiteral("PreDec"),
        QStringLiteral("PreDeadZone"),  QStringLiteral("PreMaxG"),      QStringLiteral("PreSteering")};
    const int n = CountColumns(db, QStringLiteral("General"), general);
    if (n < 0) {
        reportCheckFailure(QStringLiteral("CheckMileage"), db.lastError());
        return false;
    }
    if (n != general.size())
        return false;
    return checkColumns(db, QStringLiteral("CheckMileage"), QStringLiteral("OpData"), {QStringLiteral("Mileage")});
}

bool CheckTenko(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("TenkoMst")) && ExistsTable(db, QStringLiteral("TenkoLog")) &&
           ExistsTable(db, QStringLiteral("TenkoAns"));
}

bool CheckGSensor(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("GSensorAv"));
}

bool CheckNP(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("NP_Zisseki")) && ExistsTable(db, QStringLiteral("NP_ZissekiShobun"));
}

bool CheckMi(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("Mi_EventOpt")) && ExistsTable(db, QStringLiteral("Mi_NinushiMst"));
}

bool CheckTruckCost(DbConnection& db)
{
    return checkColumns(db, QStringLiteral("CheckTruckCost"), QStringLiteral("TruckCost"),
                        {QStringLiteral("DriverID")});
}

bool CheckJL(DbConnection& db)
{
    return checkColumns(db, QStringLiteral("CheckJL"), QStringLiteral("JL_Payment"), {QStringLiteral("GeneralID")});
}

bool CheckAlldataWarn(DbConnection& db)
{
    return QFileInfo(QDir(ProgramFolder()).filePath(QStringLiteral("nimbrel.ini"))).isFile() &&
           ExistsTable(db, QStringLiteral("AlldataWarn"));
}

bool CheckWorkingMng(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("WorkingMng"));
}

bool CheckCriterionHistory(DbConnection& db)
{
    return ExistsTable(db, QStringLiteral("CriterionHistory"));
}

void CheckVersion(DbConnection& db, ServerConfig& config)
{
    CheckDriversTimeColumn(db);
    bool ok = false;
    const qint32 sysVer = ToLong(Val(GetIniSetting(QStringLiteral("RegDlent"), QStringLiteral("Login"),
                                                   QStringLiteral("SysVer"), QStringLiteral("0"))),
                                 &ok);
    if (!ok)
        return;   // a switch that is no whole number stops the checks: every feature stays off
    config.SysVer = sysVer;
    config.HasMileage = CheckMileage(db);
    config.HasTenko = CheckTenko(db);
    config.HasGSensorAv = CheckGSensor(db);
    config.HasNP = CheckNP(db);
    config.HasMi = CheckMi(db);
    config.HasTruckCostDriver = CheckTruckCost(db);
    config.HasJL = CheckJL(db);
    config.HasAlldataWarn = CheckAlldataWarn(db);
    config.HasWorkingMng = CheckWorkingMng(db);
    config.HasCriterionHistory = CheckCriterionHistory(db);
}

} // namespace kvx
