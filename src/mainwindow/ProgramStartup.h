#pragma once
// The start of the analysis program: settings location and write test, one instance per
// settings folder, the start-up flags, the GPS-tool mode, the login, and the one window it
// leaves open (the settings window, the main window or the logon dialog).
#include "core/SingleInstance.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class ProgramStartup {
public:
    // How the windows start-up may open are made. Each creates its window (not shown);
    // mainWindow creates, loads and shows the main window and answers false when its load
    // ended the program (or it could not be created).
    struct Windows {
        std::function<QWidget*()> settingsWindow;
        std::function<bool()> mainWindow;
        std::function<QWidget*()> logonDialog;
    };

    enum class Outcome {
        SettingsNotWritable,   // the write-test message was shown; status 1
        SecondInstance,        // another instance holds the settings folder; silent end
        SettingsWindow,        // GPS-tool mode: the settings window alone
        MainWindow,            // automatic logon: the main window
        LogonDialog,           // the logon dialog
        Ended,                 // nothing left open (a window could not be made, or start-up failed)
    };

    // commandLine: the arguments joined by single blanks, as the program receives them;
    // programName: the program file's name; ctrlShiftHeld: Ctrl and Shift both held at start.
    ProgramStartup(QString commandLine, QString programName, bool ctrlShiftHeld, Windows windows);

    Outcome run();
    // 1 when the settings could not be written, otherwise 0.
    int exitStatus() const { return outcome_ == Outcome::SettingsNotWritable ? 1 : 0; }
    // True when a window is open and the event loop is to run.
    bool keepsRunning() const;
    // The settings window or logon dialog shown (nullptr for the main window, which shows itself).
    QWidget* window() const { return window_.data(); }

    // True when the command line asks for the GPS-tool mode: a program file named davidoru,
    // or a blank-separated piece equal to "/GPSTOOL" in any case.
    static bool IsGpsToolCommand(const QString& commandLine, const QString& programName);
    // The running program's command line, name and Ctrl+Shift state.
    static QString CurrentCommandLine();
    static QString CurrentProgramName();
    static bool CtrlShiftHeldNow();

    static QString ProgramTitle() { return QStringLiteral("ロダミナ"); }

private:
    Outcome runSteps();
    Outcome showWindow(const std::function<QWidget*()>& factory, Outcome outcome);

    QString commandLine_;
    QString programName_;
    bool ctrlShiftHeld_ = false;
    Windows windows_;
    SingleInstanceLock lock_;
    Outcome outcome_ = Outcome::Ended;
    QPointer<QWidget> window_;
};
