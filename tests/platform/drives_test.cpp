/*
 * Checks first how a path is cut down to the mount point of a removable drive, over a table of
 * paths that need not exist, then asks the real drive service of the running machine about its
 * root disk and an absent stick.
 */
#include "platform/Drives.h"

#include <gtest/gtest.h>

TEST(Drives, RemovableMountPointsAndFixedDisks)
{
    struct Case { const char* path; const char* drive; };
    // Below /media a user and a volume are needed, so /media/taro gives nothing; below /mnt one
    // name is enough.
    const Case cases[] = {
        {"/media/taro/STICK/backup/2024", "/media/taro/STICK"}, {"/media/taro/STICK", "/media/taro/STICK"},
        {"/run/media/taro/SD CARD/x", "/run/media/taro/SD CARD"}, {"/mnt/usb/data", "/mnt/usb"},
        {"/media/taro", ""}, {"/home/taro/media/a/b", ""}, {"", ""}, {"/mnt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemovableMountPointOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.drive)) << c.path;

    SystemDriveService system;
    EXPECT_FALSE(system.eject(QStringLiteral("/")));   // never a fixed disk
    EXPECT_TRUE(system.isReady(QStringLiteral("/")));
    EXPECT_FALSE(system.isReady(QString()));
    EXPECT_EQ(system.driveOf(QStringLiteral("/media/nobody/NOSTICK/x")), QStringLiteral("/media/nobody/NOSTICK"));
    EXPECT_FALSE(system.isReady(QStringLiteral("/media/nobody/NOSTICK")));
    EXPECT_FALSE(system.driveOf(QStringLiteral("/no/such/folder")).isEmpty());   // the mount that would hold it
    EXPECT_FALSE(system.removableDrives().contains(QStringLiteral("/")));
}
