#include "import/CardWriteBack.h"

#include "core/DbConnection.h"

CardWriteBack::CardWriteBack(DbConnection& db, const QString& drive, const QString& programFolder)
    : db_(db), drive_(drive), programFolder_(programFolder)
{
}
void CardWriteBack::PrepareCardFolders() {}
bool CardWriteBack::WriteDriverList() { return true; }
bool CardWriteBack::WriteCallList(bool) { return true; }
void CardWriteBack::CopyRecorderUpdate() {}
bool CardWriteBack::IsUpdateNewer(const QString&) { return false; }
bool CardWriteBack::BuildDriverListText(QString*, QString*) const { return false; }
bool CardWriteBack::BuildCallListText(QString*, QString*) const { return false; }
QString CardWriteBack::ReadVersionInfo(const QString&) { return QStringLiteral("0"); }
QString CardWriteBack::ReadTextFile(const QString&) { return {}; }
bool CardWriteBack::WriteTextFile(const QString&, const QString&) { return false; }
QString CardWriteBack::UpdateFolder(const QString& programFolder) { return programFolder + QStringLiteral("/update/new"); }
bool CardWriteBack::writeList(const QString&, bool, const QString&, const QString&, const QString&, const QString&)
{
    return true;
}
