/*
 * Tests, creates and deletes files and folders, and sets up version numbers, time zone, locale and
 * Qt translations for the programs. Deletion is layered: DeleteFolderWhole has SetFolderAside
 * rename the folder, then DeletePath empties it under its new name. If the rename fails,
 * DeleteFolderFileLast works in place instead. RemoveFoldersLeftAside finds interrupted deletions
 * by the same name mark that SetFolderAside writes.
 */
#include "core/CommonHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <ctime>

namespace {
bool isWindowsDrivePath(const QString& path)
{
    // Matches "C:", "C:\x" and "C:/x", but not "C:data". On Linux such a text would otherwise be
    // taken as a relative name in the working folder.
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:([\\/]|$))"));
    return drive.match(path).hasMatch();
}

void makeWritable(const QString& path)
{
    QFileDevice::Permissions p = QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ReadOwner;
    // A folder also needs the execute right, without which its entries cannot be reached or
    // removed.
    if (QFileInfo(path).isDir())
        p |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, p);
}
}

bool ExistsPath(const QString& path, bool isFolder)
{
    if (path.isEmpty() || isWindowsDrivePath(path))
        return false;
    const QFileInfo info(path);
    // The kind must match: a folder asked for as a file counts as missing, so DeletePath leaves it
    // alone. A link whose target is gone counts as missing too.
    return info.exists() && (isFolder ? info.isDir() : !info.isDir());
}

void DeletePath(const QString& path, bool isFolder)
{
    if (!ExistsPath(path, isFolder))
        return;
    if (!isFolder) {
        if (!QFile::remove(path)) {
            makeWritable(path);
            QFile::remove(path);
        }
        return;
    }
    // Read-only files and folders inside are made writable first, so that nothing stays behind.
    makeWritable(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        makeWritable(it.next());
    QDir(path).removeRecursively();
}

void DeleteFolderFileLast(const QString& folder, const QString& last)
{
    if (!ExistsPath(folder, true))
        return;
    // A relative path is resolved against the working folder, not against the folder being
    // deleted, so callers have to pass the full path of the file.
    const QString keep = last.isEmpty() ? QString() : QFileInfo(last).absoluteFilePath();
    makeWritable(folder);
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        makeWritable(path);
        if (!it.fileInfo().isDir() && it.fileInfo().absoluteFilePath() != keep)
            files << path;
    }
    // Files are removed only after the walk has ended, so the tree does not change under the
    // iterator.
    for (const QString& f : files)
        QFile::remove(f);
    if (!keep.isEmpty())
        QFile::remove(keep);
    QDir(folder).removeRecursively();
}

namespace {
// ".<name>.zz-deleting-<pid>-<n>": hidden, and never a name a card or a user gives a folder.
const QString kAsideMark = QStringLiteral(".zz-deleting-");
}

QString SetFolderAside(const QString& folder, const QString& last)
{
    if (!ExistsPath(folder, true))
        return QString();
    static QAtomicInt seq;
    // Cleaning drops a trailing slash, which would leave fileName() empty. For "/data/card/",
    // process 1234 and the first call, the new name is "/data/.card.zz-deleting-1234-0". The
    // process number and counter keep names apart, and staying in the same parent makes this a
    // plain rename.
    const QFileInfo info(QDir::cleanPath(folder));
    const QString aside = info.path() + QStringLiteral("/.") + info.fileName() + kAsideMark +
                          QString::number(QCoreApplication::applicationPid()) + u'-' +
                          QString::number(seq.fetchAndAddRelaxed(1));
    if (!QDir().rename(info.filePath(), aside)) {
        DeleteFolderFileLast(folder, last);
        return QString();
    }
    return aside;
}

void DeleteFolderWhole(const QString& folder, const QString& last)
{
    const QString aside = SetFolderAside(folder, last);
    if (!aside.isEmpty())
        DeletePath(aside, true);
}

void RemoveFoldersLeftAside(const QString& parent)
{
    if (!ExistsPath(parent, true))
        return;
    // The names start with a dot, so QDir::Hidden is needed to list them. The process number is
    // not looked at, so folders left by any run match.
    const QStringList left = QDir(parent).entryList({QStringLiteral(".*") + kAsideMark + u'*'},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : left)
        DeletePath(parent + u'/' + name, true);
}

void CreateFolderIfMissing(const QString& path)
{
    // The drive test is repeated here because ExistsPath answers false for such a path, which
    // would otherwise lead on to mkdir.
    if (path.isEmpty() || isWindowsDrivePath(path) || ExistsPath(path, true))
        return;
    QDir().mkdir(path);
}

QString GetFileVersionText(const QString&)
{
    return QString();
}

QString VersionToNumber(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return QStringLiteral("0");
    qint64 n[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return QStringLiteral("0");
    }
    // "1.2.3" gives 1002003. The numbers sort like the versions only while the second and third
    // parts stay below 1000: "1.1000.0" and "2.0.0" both give 2000000.
    return QString::number(n[0] * 1000000 + n[1] * 1000 + n[2]);
}

void PinLocalTimeZone()
{
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        // The leading colon marks the rest as a zone file's path, and tzset makes the C library
        // take up the new value.
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
}

void UseJapaneseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

bool InstallQtJapaneseTranslations()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // One translator per application: a second call finds the first one.
    if (app->findChild<QTranslator*>(QStringLiteral("qtbase_ja"), Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtbase_ja"));
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // The translator already carries the name the check above looks for; left in place, it
        // would make the next call report success.
        delete translator;
        return false;
    }
    return true;
}
