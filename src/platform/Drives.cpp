#include "platform/Drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>

namespace {

std::unique_ptr<DriveService>& Installed()
{
    static std::unique_ptr<DriveService> service;
    return service;
}

// "/dev/sdb1" -> the whole disk's sysfs folder, to ask whether it is removable or on USB.
bool DeviceIsRemovable(const QByteArray& device)
{
    const QString dev = QFileInfo(QFile::decodeName(device)).canonicalFilePath();
    if (!dev.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = dev.mid(5);
    const QString classPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (classPath.isEmpty())
        return false;
    // A partition's folder sits inside its disk's folder.
    QString disk = classPath;
    if (QFileInfo::exists(classPath + QStringLiteral("/partition")))
        disk = QFileInfo(classPath).path();
    QFile removable(disk + QStringLiteral("/removable"));
    if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
        return true;
    // A memory card in a built-in reader is an mmc disk that reports itself fixed; its card
    // type tells an SD card from soldered eMMC storage ("MMC"), which stays a fixed disk.
    QFile mmcType(disk + QStringLiteral("/device/type"));
    if (QFileInfo(disk).fileName().startsWith(QLatin1String("mmcblk")) && mmcType.open(QIODevice::ReadOnly)
        && mmcType.readAll().trimmed() == "SD")
        return true;
    return disk.contains(QLatin1String("/usb"));
}

bool RunUdisks(const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("udisksctl"));
    if (program.isEmpty())
        return false;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(30000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

QString RemovableMountPointOf(const QString& path)
{
    static const QRegularExpression re(QStringLiteral("^(/run/media/[^/]+/[^/]+|/media/[^/]+/[^/]+|/mnt/[^/]+)(/|$)"));
    const QRegularExpressionMatch m = re.match(QDir::cleanPath(path));
    return m.hasMatch() ? m.captured(1) : QString();
}

QStringList SystemDriveService::removableDrives()
{
    QStringList list;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady() && DeviceIsRemovable(s.device()))
            list.append(s.rootPath());
    return list;
}

QString SystemDriveService::driveOf(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString removable = RemovableMountPointOf(path);
    if (!removable.isEmpty())
        return removable;
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    return QStorageInfo(existing).rootPath();
}

bool SystemDriveService::isReady(const QString& drive)
{
    if (drive.isEmpty())
        return false;
    const QStorageInfo s(drive);
    return s.isValid() && s.isReady() && QDir::cleanPath(s.rootPath()) == QDir::cleanPath(drive)
        && QFileInfo(drive).isReadable();
}

bool SystemDriveService::eject(const QString& drive)
{
    const QStorageInfo s(drive);
    if (!s.isValid() || QDir::cleanPath(s.rootPath()) != QDir::cleanPath(drive) || !DeviceIsRemovable(s.device()))
        return false;
    const QString device = QFile::decodeName(s.device());
    // A drive still in use refuses to unmount; try for about ten seconds as the system did.
    bool unmounted = false;
    for (int attempt = 0; attempt < 21 && !unmounted; ++attempt) {
        unmounted = RunUdisks({QStringLiteral("unmount"), QStringLiteral("--no-user-interaction"), QStringLiteral("-b"), device});
        if (!unmounted)
            QThread::msleep(500);
    }
    if (!unmounted)
        return false;
    // Powering off only lets the medium go; the result is already decided.
    RunUdisks({QStringLiteral("power-off"), QStringLiteral("--no-user-interaction"), QStringLiteral("-b"), device});
    return true;
}

QString SystemDriveService::volumeLabel(const QString& drive)
{
    const QStorageInfo s(drive);
    return s.isValid() ? s.name() : QString();
}

DriveService& Drives()
{
    static SystemDriveService system;
    return Installed() ? *Installed() : static_cast<DriveService&>(system);
}

std::unique_ptr<DriveService> SetDriveService(std::unique_ptr<DriveService> service)
{
    std::unique_ptr<DriveService> previous = std::move(Installed());
    Installed() = std::move(service);
    return previous;
}
