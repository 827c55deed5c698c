#include "server/ServerSchema.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/SharedRowsSchema.h"
#include "core/ValueConverters.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

namespace kvx {

bool CheckTruckCost(DbConnection& db)
{
    const int n = CountColumns(db, QStringLiteral("TruckCost"), {QStringLiteral("DriverID")});
    if (n < 0) {
        kvx::WriteLog(0, QStringLiteral("CheckTruckCost：") + db.lastError());
        return false;
    }
    return n > 0;
}

void CheckVersion(DbConnection& db, ServerConfig& config)
{
    ::CheckDriversTimeColumn(db);
    // What this system adds to the tables of an older database. Where it may not, the database
    // keeps working (its trips store no holes; the shared rows stay one a key by their locks)
    // and the administrator reads what is missing in the log.
    const SharedRowsUpgrade upgrade = UpgradeSharedRows(db);
    if (!upgrade.Added.isEmpty())
        kvx::WriteLog(0, QStringLiteral("CheckVersion:0:added to the database: ") + upgrade.Added.join(QStringLiteral(", ")));
    if (const QString notice = upgrade.notice(); !notice.isEmpty())
        kvx::WriteLog(0, QStringLiteral("CheckVersion:0:") + notice);
    bool ok = false;
    const qint32 sysVer = ToLong(Val(GetIniSetting(QStringLiteral("RegDlent"), QStringLiteral("Login"),
                                                   QStringLiteral("SysVer"), QStringLiteral("0"))),
                                 &ok);
    if (!ok)
        return;   // a switch that is no whole number stops the checks: every feature stays off
    config.SysVer = sysVer;
    config.HasMileage = ::CheckMileage(db);
    config.HasTenko = ::CheckTenko(db);
    config.HasGSensorAv = ::CheckGSensor(db);
    config.HasNP = ::CheckNP(db);
    config.HasMi = ::CheckMi(db);
    config.HasTruckCostDriver = CheckTruckCost(db);
    config.HasJL = ::CheckJL(db);
    config.HasAlldataWarn = ::CheckAlldataWarn(db, ProgramFolder());
    config.HasWorkingMng = ::CheckWorkingMng(db);
    config.HasCriterionHistory = ::CheckCriterionHistory(db);
}

} // namespace kvx
