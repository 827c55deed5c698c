/*
 * Routes the server's messages into the shared log of core, including those that shared code would
 * show in a dialog. Writing a line first makes sure of the folder, then passes the text on.
 */
#include "server/ServerLog.h"

#include "core/ServerLog.h"
#include "core/SettingsStore.h"

#include <QDir>

namespace kvx {

void EnsureServerLogFolder()
{
    // An empty path means the shared log has found no folder to write to.
    if (ServerLogFilePath().isEmpty())
        QDir().mkpath(QDir(CommonAppDataFolder()).filePath(QStringLiteral("QUORBA")));
}

QString ServerLogPath()
{
    EnsureServerLogFolder();
    return ServerLogFilePath();
}

void WriteLog(int32_t truckId, const QString& text)
{
    EnsureServerLogFolder();
    ::WriteLog(truckId, text);
}

void WriteErrorLog(int32_t truckId, const QString& procedure, int number, const QString& description)
{
    // Procedure "Main" with number 0 and description "x" becomes "Main:0:x".
    kvx::WriteLog(truckId, procedure + u':' + QString::number(number) + u':' + description);
}

void LogDialogService::message(DialogIcon, const QString&, const QString& text)
{
    kvx::WriteLog(0, text);
}

bool LogDialogService::askYesNo(const QString&, const QString& text)
{
    kvx::WriteLog(0, text);
    // The question is logged without its answer, which is fixed.
    return false;
}

QString LogDialogService::openFileChooser(const QString&, const QString&, const QString&) { return {}; }
QString LogDialogService::saveFileChooser(const QString&, const QString&, const QString&) { return {}; }
QString LogDialogService::chooseFolder(const QString&, const QString&) { return {}; }

} // namespace kvx
