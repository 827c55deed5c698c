// Renders the program's windows with the data of the connected database (the login of the
// shared settings file) to PNG files, for the README and for looking at the windows by eye:
//   screenshots <folder> [--day yyyy-mm-dd] [--only name[=file],...] [--check-fit]
// Each window is created as the program creates it, shown, given a moment to lay itself out
// and grabbed to <folder>/<FormName>.png (or <file>.png as --only names it). A window whose form is not available is
// skipped with a note. --day fixes the trip list's day (default today). Messages the windows
// ask for are answered "no" and printed, so nothing waits for a click. MainScreenChart24h,
// MainScreenChart1h and MainScreenCompact take the main window with the list's lowest-numbered trip opened
// through the Open command: at 24 hours, at 1 hour with a section marked, in the compact view.
// Run it under a display, e.g. xvfb-run -a (scripts/screenshots.sh does it all). The windows'
// families are taken by the files under screenshots/, in the order main() calls them.
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/FrmAbout.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/RegisterWindows.h"
#include "screenshots/ShotSupport.h"
#include "screenshots/Shots.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

using namespace shots;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Named as the program names itself: the windows show its name and version.
    QCoreApplication::setApplicationName(ProgramStartup::ProgramTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(ZZ_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Grabs the program's windows to PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the pictures go."));
    const QCommandLineOption dayOption(QStringLiteral("day"), QStringLiteral("The trip list's day."),
                                       QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only these windows, each optionally =its file name."),
                                        QStringLiteral("name[=file],..."));
    const QCommandLineOption fitOption(QStringLiteral("check-fit"),
                                       QStringLiteral("Fail for each window whose frame does not lie inside the "
                                                      "screen (run under a window manager)."));
    parser.addOption(dayOption);
    parser.addOption(onlyOption);
    parser.addOption(fitOption);
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    Shooter shooter;
    shooter.folder = parser.positionalArguments().front();
    shooter.checkFit = parser.isSet(fitOption);
    for (const QString& entry : parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char('='), 0, 0).trimmed();
        const QString file = entry.section(QLatin1Char('='), 1).trimmed();
        shooter.only.insert(name.toLower(), file.isEmpty() ? name : file);
    }
    QDir().mkpath(shooter.folder);
    QDate day = QDate::currentDate();
    if (parser.isSet(dayOption))
        day = QDate::fromString(parser.value(dayOption), Qt::ISODate);
    if (!day.isValid()) {
        err() << "screenshots: --day wants yyyy-mm-dd\n";
        return 2;
    }

    auto dialogs = std::make_unique<ScriptedDialogService>();
    shooter.dialogs = dialogs.get();
    SetDialogService(std::move(dialogs));

    // The program's own start-up, up to the connection.
    InstallFontSubstitutions();
    KeepWindowsOnScreen();
    RegisterMainWindowForms();
    GlobalConfig& config = TheConfig();
    InitSettingsLocation();
    LoadStartupFlags(config);
    LoadLoginSettings(config);
    if (OpenDbConnection(TheDb(), config.LoginInfo, config.HostedServerMode) != 0) {
        shooter.reportMessages(QStringLiteral("connection"));
        err() << "screenshots: cannot connect with the login of " << SettingsFilePath() << "\n";
        return 1;
    }

    putAway(shooter.shoot(QStringLiteral("FrmODBCLogon"),
                          [] { return WindowRegistry::Load(QStringLiteral("frmODBCLogon")); }));

    // The main window as the program opens it, under the program's own name (another name
    // marks the captions as a test build).
    auto openMainWindow = []() -> MainScreen* {
        auto* window = new MainScreen;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->SetProgramName(QStringLiteral("zizodazuda"));
        if (!window->FormLoad()) {
            delete window;
            return nullptr;
        }
        window->show();
        return window;
    };
    MainScreen* mainWindow = nullptr;
    shooter.shoot(QStringLiteral("MainScreen"), [&] { return mainWindow = openMainWindow(); });
    if (!mainWindow)   // the other windows expect the loaded main window
        mainWindow = openMainWindow();
    shooter.reportMessages(QStringLiteral("MainScreen"));

    putAway(shooter.shoot(QStringLiteral("FrmAbout"), [mainWindow] {
        AboutFacts facts = CurrentAboutFacts();
        facts.programName = QStringLiteral("zizodazuda");
        return new FrmAbout(mainWindow, facts);
    }));

    shootSettingsWindow(shooter, mainWindow);

    putAway(shooter.shoot(QStringLiteral("FrmMaintenanceLogon"), [mainWindow] {
        return WindowRegistry::Load(QStringLiteral("frmMaintenanceLogon"), mainWindow);
    }));

    shootRankSetting(shooter);
    shootReportSet(shooter);
    shootInstallationPages(shooter);
    shootStopDetails(shooter);
    shootMasterPages(shooter);
    shootCorrectionPages(shooter);
    shootTemplateEditor(shooter);
    shootAssignmentAndBatchWindows(shooter, day);
    shootDatabaseWindows(shooter, mainWindow);
    shootTripListWindows(shooter, mainWindow, day);

    // The windows of the opened demo trip need the loaded main window.
    if (mainWindow) {
        shootChart(shooter, *mainWindow, day);
        shootRouteMap(shooter, *mainWindow, day);
        shootRouteMapLayers(shooter, *mainWindow, day);
        shootPickerAndMapPrint(shooter, *mainWindow, day);
    }
    shootImportWindows(shooter, mainWindow, day);
    if (mainWindow)
        shootChartSheets(shooter, *mainWindow, day);
    shootLoggerWindows(shooter);
    shootTripMaintenance(shooter);
    shootRollCall(shooter);
    shootWaveRankingPreview(shooter, day);
    shootPointRanking(shooter, day);
    shootTSRank(shooter, day);
    shootFuelIdling(shooter, day);
    shootCheckLists(shooter, day);
    shootAccDecMap(shooter, day);
    shootBatchRanking(shooter);
    if (mainWindow) {
        shootCompanionWindows(shooter, *mainWindow, day);
        shootColorSample(shooter, *mainWindow);
        shootSearchDialogs(shooter, *mainWindow, day);
    }
    shootDailyReportPage(shooter);
    if (mainWindow)
        shootVisitRegistration(shooter, *mainWindow, day);

    err() << shooter.saved << " pictures in " << shooter.folder << "\n";
    return shooter.failed == 0 ? 0 : 1;
}
