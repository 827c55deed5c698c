#pragma once
// Folders, files, private INI files and the ODBC data sources: the system facilities the
// analysis program needs outside its own data. Every procedure answers with a fixed fallback instead of failing; none shows a message.
#include <QList>
#include <QString>

class QWidget;

// Special-folder numbers the callers pass.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_WINDOWS = 36;
constexpr int CSIDL_PROGRAM_FILES = 38;

// The folder of a special-folder number; the program folder for an unknown number or when
// the system cannot tell. Here the desktop is the folder the desktop names (XDG user-dirs),
// made when missing (the home folder when it cannot be made), the documents folder is
// ~/Documents, the common application data folder the shared data folder of this user, the
// program-files folder "/usr" and the system folder "/etc".
QString GetSpecialFolderPath(int csidl);
QString GetMyDocumentsPath();
QString GetDesktopPath();
QString GetCommonAppDataPath();

// True when the path lies in the program-files or the system folder, judged by its first two
// components ("/usr/share/x" is, "/home/x" is not; "/bin/x" is too where /bin leads into /usr).
// An empty path or the bare root also give True.
bool IsProtectedFolder(const QString& path);

// The folder the operator picks through the dialog service, or an empty text when cancelled.
// Without allowProtected a protected folder cannot be chosen: picking one gives an empty text.
QString BrowseFolder(QWidget* owner, const QString& title, const QString& initialFolder, bool allowProtected);

// Writes a key of a private INI file.
void WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value);

// ODBC data sources of the two engines: 0 SQL Server (FreeTDS), 1 PostgreSQL (Unicode driver).
struct DataSourceEntry {
    QString name;
    int engine = 0;
};
// In the order the driver manager reports them; other drivers and blank names left out.
QList<DataSourceEntry> ListDataSources();
// The engine of a data source's driver description, or -1 for other drivers.
int DataSourceEngine(const QString& driverDescription);

// What tells one state of a file from another: a file written again, replaced or changed by
// someone else differs in one of these. Size -1 when the file cannot be read.
struct FileStamp {
    qint64 Size = -1;
    qint64 Inode = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const QString& path);
