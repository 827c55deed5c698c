#pragma once
// Removable drives. A drive is a mount point; the list comes from the mounted volumes and
// sysfs, ejecting goes through udisksctl. Everything sits behind DriveService so that tests
// can stand in for hardware they do not have.
#include <QString>
#include <QStringList>
#include <memory>

class DriveService {
public:
    virtual ~DriveService() = default;
    // Mount points of the mounted removable drives.
    virtual QStringList removableDrives() = 0;
    // The drive a path lies on, or would lie on when its medium were there: the mount point
    // under /media/<user>/, /run/media/<user>/ or /mnt/, else the mount holding the path.
    virtual QString driveOf(const QString& path) = 0;
    // True when something is mounted at the drive and can be read.
    virtual bool isReady(const QString& drive) = 0;
    // Unmounts a removable drive (retrying while it is busy) and powers it off. False for a
    // fixed disk, which is never touched, and when the drive stays busy.
    virtual bool eject(const QString& drive) = 0;
    // The volume's label, shown beside the mount point in drive lists; empty when it has none.
    virtual QString volumeLabel(const QString& drive) { (void)drive; return QString(); }
};

// The real drives of this machine.
class SystemDriveService : public DriveService {
public:
    QStringList removableDrives() override;
    QString driveOf(const QString& path) override;
    bool isReady(const QString& drive) override;
    bool eject(const QString& drive) override;
    QString volumeLabel(const QString& drive) override;
};

// The process's drive service (the system one until another is installed).
DriveService& Drives();
// Installs a service; nullptr restores the system one. Returns the previous one.
std::unique_ptr<DriveService> SetDriveService(std::unique_ptr<DriveService> service);

// The mount point a path would lie on under the removable-media folders, or an empty text.
QString RemovableMountPointOf(const QString& path);
