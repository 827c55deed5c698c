#include "core/CompanionPrograms.h"

#include "core/DbServerInfo.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "platform/Drives.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString& importServerName()
{
    static QString name = QStringLiteral("KVX");
    return name;
}

WorkbookViewer& viewer()
{
    static WorkbookViewer v;
    return v;
}

QString FindProgramFile(const QString& name)
{
    return CompanionProgramPath(name);
}

// The settings folder a process was pointed at; empty for the user's own.
QString SettingsFolderOf(const QString& overridden)
{
    return overridden.isEmpty() ? QString() : QFileInfo(overridden).absoluteFilePath();
}

// The processes of this user running the import server file of the program folder on this
// program's settings folder. A server started on another settings folder belongs to another
// installation sharing the program files and is left alone.
QList<qint64> OwnImportServers()
{
    QList<qint64> pids;
    const QString program = FindProgramFile(ImportServerProgram());
    if (program.isEmpty())
        return pids;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    constexpr char settingsVariable[] = "ZZ_SETTINGS_DIR";
    const QString ours = SettingsFolderOf(qEnvironmentVariable(settingsVariable));
    for (const ProcessEntry& p : ListOwnProcesses())
        if (ProcessNameMatches(p.name, ImportServerProgram())
            && QFileInfo(ExecutablePath(p.pid)).canonicalFilePath() == wanted
            && SettingsFolderOf(ProcessEnvironmentValue(p.pid, QLatin1String(settingsVariable))) == ours)
            pids << p.pid;
    return pids;
}

} // namespace

QString CompanionProgramPath(const QString& name)
{
    const QDir dir(ProgramFolder());
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files))
        if (ProcessNameMatches(f.fileName(), name))
            return f.absoluteFilePath();
    return QString();
}

QString ImportServerProgram() { return importServerName(); }
void SetImportServerProgram(const QString& fileName) { importServerName() = fileName; }

namespace {
// The second line of a start failure: which file the system could not start.
QString NotStartedDescription(const QString& program)
{
    return QStringLiteral("%1 を起動できませんでした。").arg(QDir::toNativeSeparators(program));
}
} // namespace

bool StartImportServer()
{
    if (!OwnImportServers().isEmpty())
        return true;
    auto fail = [](const QString& text, const QString& description) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("KVX起動エラー"), text + QLatin1Char('\n') + description);
        return false;
    };
    const QString program = FindProgramFile(ImportServerProgram());
    if (program.isEmpty())
        return fail(QStringLiteral("データ取込ソフト[KVX.EXE]がインストールされていません。"), QString());
    if (StartDetachedProcess(program, {QStringLiteral("0")}, ProgramFolder()) == 0)
        return fail(QStringLiteral("KVXの起動に失敗しました。"),
                    NotStartedDescription(program));
    return true;
}

void StopImportServer()
{
    // The server is looked for by its own file, not by this program's command line, so a
    // switch such as /GPSTOOL does not leave it running.
    for (qint64 pid : OwnImportServers())
        EndProcess(pid);
}

bool StartAutoReport(const QString& arguments, bool showErrors)
{
    QString failure;
    QString description;
    const QString program = FindProgramFile(QStringLiteral("Gavrel.EXE"));
    if (program.isEmpty()) {
        failure = QStringLiteral("自動日報[Gavrel.EXE]がインストールされていません。");
    } else {
        const QString argument = arguments + QLatin1Char(',') + (TheConfig().ExcelAvailable ? QLatin1Char('1') : QLatin1Char('0'));
        if (StartDetachedProcess(program, {argument}, ProgramFolder()) != 0) {
            QCoreApplication::processEvents();
            return true;
        }
        failure = QStringLiteral("自動日報の起動に失敗しました。");
        description = NotStartedDescription(program);
    }
    if (showErrors)
        Dialogs().message(DialogIcon::Critical, QStringLiteral("自動日報起動エラー"), failure + QLatin1Char('\n') + description);
    return false;
}

bool CheckBackupFolder(BackupConfig& backup)
{
    if (!backup.Enable)
        return true;
    const QString tail = QStringLiteral("\n\nこのまま読み取りを続けますか？");
    bool yes;
    // A folder that was never set (or named a Windows drive, which reads as empty) is a
    // missing folder rather than a missing drive.
    const QString drive = backup.Dir.isEmpty() ? QString() : Drives().driveOf(backup.Dir);
    if (backup.Dir.isEmpty() || Drives().isReady(drive)) {
        if (!backup.Dir.isEmpty() && QFileInfo(backup.Dir).isDir())
            return true;
        yes = Dialogs().askYesNo(QStringLiteral("バックアップフォルダエラー"),
                                 QStringLiteral("データのバックアップフォルダが設定されていません。") + tail);
    } else {
        yes = Dialogs().askYesNo(QStringLiteral("ドライブ使用不可"),
                                 QStringLiteral("バックアップ先の ") + drive
                                     + QStringLiteral(" ドライブが準備されていません。") + tail);
    }
    if (!yes)
        return false;
    backup.Enable = false;
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("BkUp"), QStringLiteral("ENABLE"), QStringLiteral("0"));
    return true;
}

void CloseExcel(ExcelHandles& handles)
{
    handles.Worksheet.reset();
    handles.Workbook.reset();
    if (!handles.Application)
        return;
    try {
        handles.Application->setDisplayAlerts(false);
        handles.Application->quit();
        handles.Application.reset();
    } catch (...) {
        // Left set: the caller may try again.
    }
}

void SetWorkbookViewer(WorkbookViewer v) { viewer() = std::move(v); }

namespace {

void ReportExcelStartError(const QString& error)
{
    Dialogs().message(DialogIcon::Critical, QStringLiteral("Excel起動エラー"),
                      QStringLiteral("エクセルを開く際に、エラーが発生しました") + QLatin1Char('\n') + error);
}

} // namespace

void OpenExcelFile(const QString& path, bool preview)
{
    if (!TheConfig().ExcelAvailable) {
        Dialogs().message(DialogIcon::Warning, QCoreApplication::applicationName(), QStringLiteral("Excelを起動できません。"));
        return;
    }
    if (!QFileInfo(path).isFile()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("確認"), QStringLiteral("指定されたファイルが存在しません。"));
        return;
    }
    if (!viewer()) {
        OpenFileInSpreadsheet(path);
        return;
    }
    QString error;
    if (!viewer()(path, preview, &error))
        ReportExcelStartError(error);
}

bool OpenFileInSpreadsheet(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (Dialogs().openWithDesktop(absolute))
        return true;
    ReportExcelStartError(DesktopOpenFailureText(absolute));
    return false;
}
