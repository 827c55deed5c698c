// The import server of this program's folder and settings folder is the only one start-up and
// shutdown deal with: a server of the same name started from another folder, or on another
// settings folder, is neither ended nor taken for ours.
#include "core/CompanionPrograms.h"
#include "coregui/ScriptedDialogService.h"
#include "core/SettingsStore.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ImportServerFolder, OnlyTheServerOfThisProgramFolderIsStartedOrEnded)
{
    ScopedDialogService dialogs;
    const QString standIn = QCoreApplication::applicationDirPath() + QStringLiteral("/kvx_standin");
    ASSERT_TRUE(QFileInfo(standIn).isExecutable()) << "build the kvx_standin tool first";
    // The process ID makes the name differ between test runs, so a search by name doesn't pick up
    // servers of another run.
    const QString name = QStringLiteral("KVXf%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir ours, theirs;
    ASSERT_TRUE(QFile::copy(standIn, ours.filePath(name)));
    ASSERT_TRUE(QFile::copy(standIn, theirs.filePath(name)));
    SetImportServerProgram(name);
    SetProgramFolder(ours.path());

    const qint64 other = StartDetachedProcess(theirs.filePath(name), {QStringLiteral("0")}, theirs.path());
    ASSERT_GT(other, 0);
    // Only the foreign server is running at this point, so a stop that went by name alone would
    // end it.
    StopImportServer();
    EXPECT_TRUE(ProcessIsAlive(other));

    ASSERT_TRUE(StartImportServer());   // the other folder's server does not count as ours
    qint64 mine = -1;
    // Both servers have the same name, so ours is found by leaving out the known process ID of the
    // other.
    for (const ProcessEntry& p : ListOwnProcesses())
        if (p.pid != other && ProcessNameMatches(p.name, name))
            mine = p.pid;
    ASSERT_GT(mine, 0);
    // Canonical paths are compared because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(QFileInfo(ExecutablePath(mine)).canonicalFilePath(), QFileInfo(ours.filePath(name)).canonicalFilePath());

    StopImportServer();
    EXPECT_FALSE(ProcessIsAlive(mine));
    EXPECT_TRUE(ProcessIsAlive(other));
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // StopImportServer leaves this process alone by design, so the test has to end it itself. The
    // program name and folder are shared by the whole process and are put back for later tests.
    EndProcess(other);
    SetImportServerProgram(QStringLiteral("KVX"));
    SetProgramFolder(QString());
}

TEST(ImportServerFolder, AServerOnAnotherSettingsFolderIsLeftRunning)
{
    ScopedDialogService dialogs;
    const QString standIn = QCoreApplication::applicationDirPath() + QStringLiteral("/kvx_standin");
    ASSERT_TRUE(QFileInfo(standIn).isExecutable()) << "build the kvx_standin tool first";
    const QString name = QStringLiteral("KVXs%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir folder, ourSettings, theirSettings;
    ASSERT_TRUE(QFile::copy(standIn, folder.filePath(name)));
    SetImportServerProgram(name);
    SetProgramFolder(folder.path());

    // A process takes over the environment at its start. Changing the variable between the two
    // starts gives each server its own settings folder, although program file and name are the
    // same.
    qputenv("ZZ_SETTINGS_DIR", theirSettings.path().toUtf8());
    const qint64 other = StartDetachedProcess(folder.filePath(name), {QStringLiteral("0")}, folder.path());
    ASSERT_GT(other, 0);
    // Must stay at our folder until StopImportServer has run, since that is what sets our server
    // apart from the other one.
    qputenv("ZZ_SETTINGS_DIR", ourSettings.path().toUtf8());
    const qint64 mine = StartDetachedProcess(folder.filePath(name), {QStringLiteral("0")}, folder.path());
    ASSERT_GT(mine, 0);

    // Name and program folder match for both servers here, so only the settings folder can decide
    // which one ends.
    StopImportServer();
    EXPECT_FALSE(ProcessIsAlive(mine));
    EXPECT_TRUE(ProcessIsAlive(other));

    EndProcess(other);
    qunsetenv("ZZ_SETTINGS_DIR");
    SetImportServerProgram(QStringLiteral("KVX"));
    SetProgramFolder(QString());
}
