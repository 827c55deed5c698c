// The import server and the daily-report program, played by the stand-in of tests/tools
// copied into a scratch program folder under a name no real program has.
#include "core/CompanionPrograms.h"
#include "core/DbServerInfo.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "platform/Drives.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class CompanionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString serverName;
    ScopedDialogService dialogs;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetProgramFolder(dir.path());
        // The process id keeps the name apart from that of another test run at the same time,
        // whose server StopImportServer could otherwise end.
        serverName = QStringLiteral("KVXt%1").arg(QCoreApplication::applicationPid());
        SetImportServerProgram(serverName + QStringLiteral(".EXE"));
        qputenv("ZZ_SETTINGS_DIR", dir.filePath("settings").toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
    }
    void TearDown() override
    {
        StopImportServer();
        SetImportServerProgram(QStringLiteral("KVX"));
        SetProgramFolder(QString());
        qunsetenv("ZZ_SETTINGS_DIR");
        qunsetenv("ZZ_STANDIN_RECORD");
        qunsetenv("ZZ_STANDIN_EXIT");
        TheConfig().SettingsLocation = {};
    }
    // Copies the stand-in into the program folder under the given file name.
    void InstallStandIn(const QString& fileName)
    {
        const QString standIn = QCoreApplication::applicationDirPath() + QStringLiteral("/kvx_standin");
        ASSERT_TRUE(QFileInfo(standIn).isExecutable()) << "build the kvx_standin tool first";
        ASSERT_TRUE(QFile::copy(standIn, dir.filePath(fileName)));
    }
    int running() const
    {
        int n = 0;
        for (const ProcessEntry& p : ListOwnProcesses())
            n += ProcessNameMatches(p.name, serverName);
        return n;
    }
};

} // namespace

TEST_F(CompanionTest, ImportServerStartsOnceAndStops)
{
    InstallStandIn(serverName);
    EXPECT_EQ(FindOwnProcess(serverName), -1);
    ASSERT_TRUE(StartImportServer());
    const qint64 pid = FindOwnProcess(serverName.toLower() + QStringLiteral(".exe"));   // case and extension do not matter
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(StartImportServer());   // already running: nothing more is started
    EXPECT_EQ(running(), 1);
    EXPECT_TRUE(dialogs->entries.isEmpty());

    StopImportServer();
    // Checked without any wait, so StopImportServer may return only after the process has ended.
    EXPECT_FALSE(ProcessIsAlive(pid));
    EXPECT_EQ(running(), 0);
    StopImportServer();   // nothing to end: nothing happens, nothing is shown
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(CompanionTest, ImportServerMissingOrNotStartable)
{
    EXPECT_FALSE(StartImportServer());
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("KVX起動エラー"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    // The message names KVX.EXE and not the scratch name from SetUp: its wording does not follow
    // the program name.
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("データ取込ソフト[KVX.EXE]がインストールされていません。\n"));

    // A file that is there but has no execute permission gets past the check for a missing program
    // and fails at the start itself, which has its own message.
    QFile notAProgram(dir.filePath(serverName));
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program");
    notAProgram.close();
    notAProgram.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(StartImportServer());
    ASSERT_EQ(dialogs->entries.size(), 2);
    // Both lines in Japanese: the cause, then the file that could not be started.
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("KVXの起動に失敗しました。\n%1 を起動できませんでした。")
                                            .arg(dir.filePath(serverName)));
}

TEST_F(CompanionTest, DailyReportProgramCommandLine)
{
    // The second argument decides whether a missing program is reported; the result is false
    // either way.
    EXPECT_FALSE(StartAutoReport(QStringLiteral("1234"), false));
    EXPECT_TRUE(dialogs->entries.isEmpty());
    EXPECT_FALSE(StartAutoReport(QStringLiteral("1234"), true));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("自動日報起動エラー"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("自動日報[Gavrel.EXE]がインストールされていません。\n"));

    QFile notAProgram(dir.filePath("Gavrel"));
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.close();
    notAProgram.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(StartAutoReport(QStringLiteral("1234"), true));
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("自動日報の起動に失敗しました。\n%1 を起動できませんでした。")
                                            .arg(dir.filePath("Gavrel")));
    ASSERT_TRUE(notAProgram.remove());

    InstallStandIn(QStringLiteral("Gavrel"));
    const QString record = dir.filePath("args.txt");
    // A child process gets its environment when it starts, so both variables must be set before
    // StartAutoReport.
    qputenv("ZZ_STANDIN_RECORD", record.toUtf8());
    qputenv("ZZ_STANDIN_EXIT", "1");
    // ExcelAvailable reaches the program as the figure after the comma: 1234,0 without Excel and
    // 1234,1 with it.
    for (bool excel : {false, true}) {
        TheConfig().ExcelAvailable = excel;
        ASSERT_TRUE(StartAutoReport(QStringLiteral("1234"), true));
    }
    TheConfig().ExcelAvailable = false;
    QStringList lines;
    QElapsedTimer t;
    t.start();
    // StartAutoReport does not wait for the program to finish, so the record file is polled every
    // 20 ms until it has two lines or 10 seconds are over. On a timeout the size check after the
    // loop fails.
    while (lines.size() < 2 && t.elapsed() < 10000) {
        QThread::msleep(20);
        QFile f(record);
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    const QString program = dir.filePath("Gavrel");
    ASSERT_EQ(lines.size(), 2);
    lines.sort();   // the two programs may write in either order
    EXPECT_EQ(lines, (QStringList{program + QStringLiteral(" 1234,0"), program + QStringLiteral(" 1234,1")}));
}

namespace {

// Each method adds to calls, so a test can prove that the drives were left alone. The drive of a
// path comes from the real RemovableMountPointOf, while readiness is whatever the test puts in
// ready.
struct FakeDrives : DriveService {
    QStringList ready;
    int calls = 0;
    QStringList removableDrives() override { ++calls; return ready; }
    QString driveOf(const QString& path) override { ++calls; return RemovableMountPointOf(path); }
    bool isReady(const QString& drive) override { ++calls; return ready.contains(drive); }
    bool eject(const QString&) override { ++calls; return false; }
};

} // namespace

TEST_F(CompanionTest, BackupFolderCheck)
{
    auto owned = std::make_unique<FakeDrives>();
    // SetDriveService takes ownership, so a plain pointer is kept to steer the fake. It is not to
    // be used once the previous service is back.
    FakeDrives* drives = owned.get();
    auto previous = SetDriveService(std::move(owned));

    BackupConfig backup;
    backup.Enable = false;
    backup.Dir = QStringLiteral("/media/u/STICK/backup");
    EXPECT_TRUE(CheckBackupFolder(backup));
    EXPECT_EQ(drives->calls, 0);   // switched off: the drive is not even looked at
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // No medium in the drive: the operator stops the reading.
    backup.Enable = true;
    // Answers for two calls: the no stops the reading and leaves Enable on; the yes goes on, turns
    // Enable off and stores ENABLE as 0 in the settings.
    dialogs->yesNoAnswers = {false, true};
    EXPECT_FALSE(CheckBackupFolder(backup));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("ドライブ使用不可"));
    EXPECT_EQ(dialogs->entries[0].text,
              QStringLiteral("バックアップ先の /media/u/STICK ドライブが準備されていません。\n\nこのまま読み取りを続けますか？"));
    EXPECT_TRUE(backup.Enable);
    // ...or goes on without backup, for this run and later ones.
    EXPECT_TRUE(CheckBackupFolder(backup));
    EXPECT_FALSE(backup.Enable);
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("BkUp"), QStringLiteral("ENABLE")), QStringLiteral("0"));

    // Drive there, folder missing; then the folder there.
    backup.Enable = true;
    backup.Dir = dir.filePath("backup");
    // Whatever drive the scratch folder is on is declared ready, so the check gets past the drive
    // and reaches the missing folder.
    drives->ready = {Drives().driveOf(backup.Dir)};
    dialogs->yesNoAnswers = {false};
    EXPECT_FALSE(CheckBackupFolder(backup));
    EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("バックアップフォルダエラー"));
    EXPECT_EQ(dialogs->entries.last().text,
              QStringLiteral("データのバックアップフォルダが設定されていません。\n\nこのまま読み取りを続けますか？"));
    ASSERT_TRUE(QDir().mkpath(backup.Dir));
    const auto asked = dialogs->entries.size();
    EXPECT_TRUE(CheckBackupFolder(backup));
    EXPECT_EQ(dialogs->entries.size(), asked);
    SetDriveService(std::move(previous));
}

TEST_F(CompanionTest, WorkbooksOpenAndClose)
{
    struct App : ExcelApplication {
        QStringList* log;
        explicit App(QStringList* l) : log(l) {}
        void setDisplayAlerts(bool on) override { log->append(on ? "alerts on" : "alerts off"); }
        void quit() override { log->append("quit"); }
    };
    QStringList log;
    ExcelHandles handles;
    CloseExcel(handles);   // nothing set: nothing happens
    handles.Application = std::make_unique<App>(&log);
    handles.Workbook = std::make_unique<ExcelWorkbook>();
    handles.Worksheet = std::make_unique<ExcelWorksheet>();
    CloseExcel(handles);
    // Alerts must go off before quit, as Excel could otherwise stop at a question about unsaved
    // changes.
    EXPECT_EQ(log, (QStringList{"alerts off", "quit"}));
    EXPECT_FALSE(handles.Application || handles.Workbook || handles.Worksheet);

    QStringList opened;
    // Sets an error text on each call but fails only for bad.xlsx, so a text that comes with
    // success must not be shown. The log holds the file name and the preview flag as 1 or 0.
    SetWorkbookViewer([&](const QString& path, bool preview, QString* error) {
        opened << QStringLiteral("%1 %2").arg(QFileInfo(path).fileName()).arg(preview);
        *error = QStringLiteral("broken workbook");
        return !path.endsWith(QLatin1String("bad.xlsx"));
    });
    const QString good = dir.filePath("tmpl.xlsx"), bad = dir.filePath("bad.xlsx");
    for (const QString& f : {good, bad}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TheConfig().ExcelAvailable = false;
    OpenExcelFile(good, false);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Excelを起動できません。")});
    TheConfig().ExcelAvailable = true;
    OpenExcelFile(dir.filePath("missing.xlsx"), false);
    EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->entries.last().text, QStringLiteral("指定されたファイルが存在しません。"));
    OpenExcelFile(good, true);
    EXPECT_EQ(dialogs->entries.size(), 2);
    OpenExcelFile(bad, false);
    EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("Excel起動エラー"));
    EXPECT_EQ(dialogs->entries.last().text, QStringLiteral("エクセルを開く際に、エラーが発生しました\nbroken workbook"));
    // The call without Excel and the one for missing.xlsx leave no entry: both are turned away
    // before the viewer is reached.
    EXPECT_EQ(opened, (QStringList{"tmpl.xlsx 1", "bad.xlsx 0"}));
    TheConfig().ExcelAvailable = false;
    // The viewer refers to locals of this test, so it must be removed before they go.
    SetWorkbookViewer(nullptr);
}
