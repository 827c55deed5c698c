/*
 * Looks the player up afresh on each call, so a folder set through SetDvrPlayerFolder takes effect
 * at the next DvrPlayerProgram call.
 */
#include "core/DvrPlayer.h"

#include "platform/Processes.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString& folderSetting()
{
    static QString folder;
    return folder;
}

} // namespace

QString DvrPlayerFolder()
{
    return folderSetting().isEmpty() ? QStringLiteral("/ZIREDIVIDODODAZI") : folderSetting();
}

void SetDvrPlayerFolder(const QString& folder)
{
    folderSetting() = folder;
}

QString DvrPlayerProgram()
{
    const QDir dir(DvrPlayerFolder());
    if (!dir.exists())
        return QString();
    // Only files directly in the folder are considered, and the first match wins.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files))
        if (ProcessNameMatches(f.fileName(), QStringLiteral("ZIREDIVIDODODAZI.EXE")))
            return f.absoluteFilePath();
    return QString();
}
