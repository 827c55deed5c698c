#include "import/CardWorkFolder.h"

#include "core/FileHelpers.h"

CardWorkFolder::CardWorkFolder(const QString& drive, const QString& workFolder, bool subRead)
    : drive_(drive), workFolder_(workFolder), subRead_(subRead)
{
}
QString CardWorkFolder::DefaultWorkFolder() { return GetMyDocumentsPath() + QStringLiteral("/WorkPath"); }
QString CardWorkFolder::sourceFolder() const { return drive_ + (subRead_ ? QStringLiteral("/.backup") : QStringLiteral("/drvdata")); }
bool CardWorkFolder::CopyCardToWorkFolder() { return false; }
bool CardWorkFolder::ExtractCardArchives() { return false; }
void CardWorkFolder::WriteOrvaneMarker(const QString&) {}
bool CardWorkFolder::CheckWorkFolderLayout() { return false; }
void CardWorkFolder::ClearCardData(bool) {}
QString CardWorkFolder::FindNoCase(const QString&, const QString&) { return {}; }
void CardWorkFolder::log(const QString& text) const
{
    if (log_)
        log_(text);
}
QString CardWorkFolder::archiveIn(const QString&) const { return {}; }
