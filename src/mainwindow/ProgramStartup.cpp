/*
 * Takes the program from its command line to one open window, or to a silent or reported end.
 * run() wraps runSteps(), which goes through the steps in a fixed order and returns at the first
 * one that settles the outcome. That outcome is kept in outcome_, from which exitStatus() and
 * keepsRunning() answer afterwards, so run() has to come first. The windows themselves are made by
 * the functions handed to the constructor.
 */
#include "mainwindow/ProgramStartup.h"

#include "core/CompanionPrograms.h"
#include "core/ConfigLoader.h"
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/Preferences.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "coregui/WindowHooks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <exception>

ProgramStartup::ProgramStartup(QString commandLine, QString programName, bool ctrlShiftHeld, Windows windows)
    : commandLine_(std::move(commandLine))
    , programName_(std::move(programName))
    , ctrlShiftHeld_(ctrlShiftHeld)
    , windows_(std::move(windows))
{
}

QString ProgramStartup::CurrentCommandLine()
{
    // The first argument is the program's own path and is skipped.
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

QString ProgramStartup::CurrentProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool ProgramStartup::CtrlShiftHeldNow()
{
    // queryKeyboardModifiers asks for the keys held at this moment; keyboardModifiers would only
    // reflect the last event received, and none may have arrived this early.
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    return m.testFlag(Qt::ControlModifier) && m.testFlag(Qt::ShiftModifier);
}

bool ProgramStartup::IsGpsToolCommand(const QString& commandLine, const QString& programName)
{
    QString line = commandLine;
    // The program name wins over the command line: "Davidoru.exe" gives the base name DAVIDORU,
    // and whatever arguments were passed are replaced.
    if (QFileInfo(programName).completeBaseName().toUpper() == QLatin1String("DAVIDORU"))
        line = QStringLiteral("/GPSTOOL");
    if (line.isEmpty())
        return false;
    // Split at single blanks: two blanks give an empty piece, which matches nothing.
    const QStringList pieces = line.toUpper().split(QLatin1Char(' '));
    // Whole pieces are compared: "/x /gpstool" matches, "/GPSTOOL2" does not.
    return pieces.contains(QStringLiteral("/GPSTOOL"));
}

bool ProgramStartup::keepsRunning() const
{
    return outcome_ == Outcome::SettingsWindow || outcome_ == Outcome::MainWindow || outcome_ == Outcome::LogonDialog;
}

ProgramStartup::Outcome ProgramStartup::run()
{
    try {
        outcome_ = runSteps();
    } catch (const std::exception&) {
        // An error on the way ends the start without a word: no window is open yet.
        outcome_ = Outcome::Ended;
    }
    return outcome_;
}

ProgramStartup::Outcome ProgramStartup::showWindow(const std::function<QWidget*()>& factory, Outcome outcome)
{
    QWidget* w = factory ? factory() : nullptr;
    if (!w)
        return Outcome::Ended;
    // window_ is a QPointer, so window() turns to nullptr by itself once the widget is deleted.
    window_ = w;
    w->show();
    return outcome;
}

ProgramStartup::Outcome ProgramStartup::runSteps()
{
    GlobalConfig& config = TheConfig();

    InitSettingsLocation();
    MigrateRegistrySettings();
    if (!SettingsWriteTest()) {
        Dialogs().message(DialogIcon::None, ProgramTitle(), SettingsWriteTestMessage());
        return Outcome::SettingsNotWritable;
    }

    // A second instance leaves here, before StopImportServer and the loading steps can disturb the
    // first. The lock is a member, so it is not released when this method returns.
    if (!lock_.tryLock(config.SettingsLocation.SettingsDir, QStringLiteral("zizodazuda.lock")))
        return Outcome::SecondInstance;

    LoadStartupFlags(config);
    StopImportServer();

    config.GpsToolMode = false;
    // This branch returns before LoadLoginSettings and OpenDbConnection, which is why SystemModel
    // is set here directly.
    if (IsGpsToolCommand(commandLine_, programName_)) {
        config.GpsToolMode = true;
        config.LoginInfo.SystemModel = 1;
        ReadBackupConfig(config.CardDataBackup);
        ReadGpsLoggerConfig(config.GpsLoggerConfig, TheDb(), true);
        ReadFlashDataConfig(config.FlashDataConfig, config);
        QWidget* w = windows_.settingsWindow ? windows_.settingsWindow() : nullptr;
        if (!w)
            return Outcome::Ended;
        // The settings window stands for the main window in this mode (size guard and owner).
        SetMainWindowForGuard(w);
        window_ = w;
        w->show();
        return Outcome::SettingsWindow;
    }

    LoadLoginSettings(config);
    // Held Ctrl+Shift asks for the logon dialog this time only; the stored value stays.
    if (ctrlShiftHeld_)
        config.LoginInfo.ViewLogon = 1;

    if (config.LoginInfo.ViewLogon == 0) {
        // 0 means connected. If the main window then fails to load, the start ends; it does not
        // fall back to the logon dialog.
        if (OpenDbConnection(TheDb(), config.LoginInfo, config.HostedServerMode) == 0) {
            if (!windows_.mainWindow || !windows_.mainWindow())
                return Outcome::Ended;
            return Outcome::MainWindow;
        }
        // The automatic logon failed, so the configuration now says what happens next: the dialog
        // is shown, just as with a stored 1 or held Ctrl+Shift.
        config.LoginInfo.ViewLogon = 1;
    }
    return showWindow(windows_.logonDialog, Outcome::LogonDialog);
}
