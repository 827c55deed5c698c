/*
 * Answers questions about folders, ODBC sources and file states, with a fallback in place of an
 * error. GetSpecialFolderPath is the base: the short getters pass it a number, and
 * SystemFolderHead compares paths with its program-files and system folders. IsProtectedFolder
 * builds on that check, and BrowseFolder applies it to what the operator picked. ListDataSources
 * filters the driver manager's list through DataSourceEngine. No state is kept between calls.
 */
#include "core/FileHelpers.h"

#include "core/DialogService.h"
#include "core/SettingsStore.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>

namespace {

// The first two components of an absolute path in upper case ("/usr/x" -> "/USR"); empty
// when there are not two (an empty path, the bare root).
QString FirstTwoComponents(const QString& path)
{
    // An absolute path splits with an empty first part: "/usr/x" gives "", "usr" and "x", so
    // parts[1] is the top folder, and "//x" counts as having none.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2 || parts[1].isEmpty())
        return QString();
    return (parts[0] + QLatin1Char('/') + parts[1]).toUpper();
}

// Whole heads are compared, so "/usrlocal" does not match "/usr". This works because both system
// folders are one level deep; a deeper one such as "/opt/app" would never equal the head of an
// absolute path.
bool SystemFolderHead(const QString& head)
{
    return !head.isEmpty()
        && (head == GetSpecialFolderPath(CSIDL_PROGRAM_FILES).toUpper() || head == GetSpecialFolderPath(CSIDL_WINDOWS).toUpper());
}

} // namespace

QString GetSpecialFolderPath(int csidl)
{
    QString path;
    switch (csidl) {
    case CSIDL_DESKTOP:
        // The folder the desktop names (XDG user-dirs, else ~/Desktop). A session may not have
        // made it yet; files the program puts "on the desktop" need it to exist.
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // mkpath also succeeds when the folder is already there, so the home folder is used only
        // when creation fails.
        if (!path.isEmpty() && !QDir().mkpath(path))
            path = QDir::homePath();
        break;
    case CSIDL_PERSONAL: path = MyDocumentsFolder(); break;
    case CSIDL_COMMON_APPDATA: path = CommonAppDataFolder(); break;
    case CSIDL_WINDOWS: path = QStringLiteral("/etc"); break;
    case CSIDL_PROGRAM_FILES: path = QStringLiteral("/usr"); break;
    default: break;
    }
    return path.isEmpty() ? ProgramFolder() : path;
}

QString GetMyDocumentsPath() { return GetSpecialFolderPath(CSIDL_PERSONAL); }
QString GetDesktopPath() { return GetSpecialFolderPath(CSIDL_DESKTOP); }
QString GetCommonAppDataPath() { return GetSpecialFolderPath(CSIDL_COMMON_APPDATA); }

bool IsProtectedFolder(const QString& path)
{
    const QString head = FirstTwoComponents(path);
    if (head.isEmpty())
        return true;
    if (SystemFolderHead(head))
        return true;
    // A path through a link into a system folder ("/bin" -> "/usr/bin") is judged by where it leads.
    QString existing = QDir::cleanPath(path);
    // A folder not made yet has no canonical path, so climb to the nearest existing parent:
    // "/bin/new/sub" is judged as "/bin", which may lead to "/usr/bin" and so to "/USR".
    while (!existing.isEmpty() && existing != QLatin1String("/") && !QFileInfo::exists(existing))
        existing = QFileInfo(existing).path();
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return !canonical.isEmpty() && SystemFolderHead(FirstTwoComponents(canonical));
}

QString BrowseFolder(QWidget* /*owner*/, const QString& title, const QString& initialFolder, bool allowProtected)
{
    const QString chosen = Dialogs().chooseFolder(title, initialFolder);
    if (chosen.isEmpty())
        return QString();
    // The chooser cannot disable OK on a protected folder, so a protected choice is refused
    // here.
    if (!allowProtected && IsProtectedFolder(chosen))
        return QString();
    return chosen;
}

void WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    WritePrivateIniString(file, section, key, value);
}

int DataSourceEngine(const QString& driverDescription)
{
    const QString d = driverDescription.trimmed();
    // The description may be a driver's name or the path of its library; for a path only the file
    // name counts, whatever folder it lies in.
    const QString file = QFileInfo(d).fileName();
    if (d == QLatin1String("PostgreSQL Unicode") || d == QLatin1String("PostgreSQL ODBC Driver(UNICODE)")
        || file == QLatin1String("psqlodbcw.so"))
        return 1;
    if (d == QLatin1String("FreeTDS") || d == QLatin1String("SQL Server") || file == QLatin1String("libtdsodbc.so"))
        return 0;
    return -1;
}

QList<DataSourceEntry> ListDataSources()
{
    QList<DataSourceEntry> list;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return list;
    // The ODBC version must be set before the environment is used, or the driver manager rejects
    // SQLDataSources.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[1024];
    SQLCHAR description[1024];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQLDataSources(env, direction, name, sizeof name, &nameLength, description, sizeof description,
                          &descriptionLength)
           == SQL_SUCCESS) {
        direction = SQL_FETCH_NEXT;
        const QString n = QString::fromLocal8Bit(reinterpret_cast<const char*>(name), qMax<int>(0, nameLength));
        QString desc = QString::fromLocal8Bit(reinterpret_cast<const char*>(description), qMax<int>(0, descriptionLength));
        // An embedded NUL would stay part of the QString and make the exact comparisons in
        // DataSourceEngine fail.
        const qsizetype nul = desc.indexOf(QChar(0));
        if (nul >= 0)
            desc.truncate(nul);
        const int engine = DataSourceEngine(desc);
        if (engine >= 0 && !n.trimmed().isEmpty())
            list.append({n, engine});
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return list;
}

FileStamp StampOf(const QString& path)
{
    struct stat st {};
    // stat follows links, so the stamp is of the file a link leads to. A failure gives Size -1,
    // which differs from an empty file's 0; two failed stamps compare equal.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_size), qint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}
