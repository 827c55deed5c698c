/*
 * Checks, unpacks and packs archives by handing the work to the tar and 7z runners and turning
 * their outcome into one result code. Each operation first refuses to start while its archiver is
 * running, and the two extractions also check the archive's type. Tar codes pass through
 * TarCodeToResult, while 7z codes are returned as they come.
 */
#include "core/ArchiveWrappers.h"

#include <QDir>
#include <QFileInfo>

QString ArchivePassword() { return QStringLiteral("7341m-qx#6047ふねbak8604vzel39"); }

int TarCodeToResult(int code)
{
    if (code < 0)
        return ArchiveNotRun;
    // The hexadecimal digits are reread as a decimal number: 32773 is 0x8005, becomes 8005 and
    // gives 0 as a warning, while 32800 is 0x8020 and comes back as 8020. Code 0 stays 0.
    const QString hex = QString::number(code, 16);
    for (QChar c : hex)
        if (!c.isDigit())
            return ArchiveNotRun;
    const int n = hex.toInt();
    if (n >= 8005 && n <= 8011)
        return 0;
    return n;
}

bool IsTarArchive(const QString& path)
{
    const int type = TarArchiveType(path);
    return type == 1 || type == 2;
}

bool IsSevenZipArchive(const QString& path) { return IsSevenZipFile(path); }

int ExtractTarArchive(QWidget* /*owner*/, const QString& archivePath, const QString& targetFolder)
{
    if (TarIsRunning() || !IsTarArchive(archivePath))
        return ArchiveNotRun;
    const int code = ExtractTar(archivePath, targetFolder);
    return code == ArchiveNotRun ? ArchiveNotRun : TarCodeToResult(code);
}

int CompressCsvTo7z(QWidget* /*owner*/, const QString& archivePathWithoutExtension, const QString& sourceFolder)
{
    if (SevenZipIsRunning())
        return ArchiveNotRun;
    if (!QFileInfo(sourceFolder).isDir())
        return 2;
    // Made absolute so that the archive's place does not depend on the folder the archiver works
    // in. The "--" below ends the switches, so a name starting with a dash stays a name.
    const QString archive = QFileInfo(archivePathWithoutExtension + QStringLiteral(".7z")).absoluteFilePath();
    // The wildcard is matched by 7zz itself, without case and without recursing, so "*.csv"
    // also takes "DATA.CSV".
    return RunSevenZip({QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"), QStringLiteral("-ssc-"),
                        QStringLiteral("-r-"), QStringLiteral("-p") + ArchivePassword(), QStringLiteral("-mhe=on"),
                        QStringLiteral("--"), archive, QStringLiteral("*.csv")},
                       sourceFolder);
}

int Extract7zArchive(QWidget* /*owner*/, const QString& archivePath, const QString& targetFolder)
{
    if (SevenZipIsRunning() || !IsSevenZipArchive(archivePath))
        return ArchiveNotRun;
    QStringList members;
    const int listed = ListSevenZip(archivePath, ArchivePassword(), &members);
    if (listed != 0)
        return listed;
    // The member list is checked before the target folder is created or anything is unpacked, so a
    // refused archive leaves the disk as it was.
    for (const QString& m : members)
        if (!IsSafeMemberPath(m))
            return 2;
    if (!QDir().mkpath(targetFolder))
        return 2;
    return RunSevenZip({QStringLiteral("x"), QStringLiteral("-aoa"), QStringLiteral("-t7z"), QStringLiteral("-y"),
                        QStringLiteral("-p") + ArchivePassword(),
                        QStringLiteral("-o") + QFileInfo(targetFolder).absoluteFilePath(), QStringLiteral("--"),
                        QFileInfo(archivePath).absoluteFilePath()});
}
