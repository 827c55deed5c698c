/*
 * Chooses the caption of the administrative logon and compares the typed credentials with the
 * account for its mode.
 */
#include "settings/MaintenanceLogon.h"

#include "core/GlobalConfig.h"

QString MaintenanceLogonCaption(int mode)
{
    switch (mode) {
    case 1: return QStringLiteral("管理ツールログオン");
    case 2: return QStringLiteral("エクスポート・インポート ログオン");
    default: return QStringLiteral("DBメンテナンスログオン");
    }
}

bool CheckMaintenanceLogon(int mode, const QString& userId, const QString& password, const GlobalConfig& config)
{
    // Only the typed texts are trimmed; the stored ones are compared as they stand.
    const QString& id = mode == 1 ? config.AdminAccount.ID : config.LoginInfo.UID;
    const QString& pw = mode == 1 ? config.AdminAccount.Password : config.LoginInfo.PWD;
    return userId.trimmed() == id && password.trimmed() == pw;
}
