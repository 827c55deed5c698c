// Entry point of the analysis program.
#include "core/CommonHelpers.h"
#include "core/ConfigLoader.h"
#include "coregui/DefaultDialogService.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/RegisterWindows.h"
#include "platform/HeapReuse.h"
#include "settingspages/FrmSettingMDI.h"

#include <QApplication>
#include <QPrinterInfo>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zizodazuda %s\n", ZZ_VERSION);
            return 0;
        }
    }
    PinLocalTimeZone();
    SetUpHeapReuse();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProgramStartup::ProgramTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(ZZ_VERSION));
    // Message boxes and choosers on the screen (the process starts with the headless service).
    SetDialogService(std::make_unique<DefaultDialogService>());
    // Given as a function, so the default printer is looked up when the name is asked for and not
    // fixed at this point.
    SetDefaultPrinterNameQuery([] { return QPrinterInfo::defaultPrinterName(); });
    InstallFontSubstitutions();
    KeepWindowsOnScreen();
    InstallQtJapaneseTranslations();
    UseJapaneseLocale();
    RegisterMainWindowForms();

    // The windows are handed over as functions too, so none of them is built by filling this
    // structure; a start that ends early need not create one.
    ProgramStartup::Windows windows;
    windows.settingsWindow = [] { return static_cast<QWidget*>(OpenGpsToolMode()); };
    windows.mainWindow = OpenMainScreen;
    windows.logonDialog = [] { return WindowRegistry::Load(QStringLiteral("frmODBCLogon")); };
    ProgramStartup startup(ProgramStartup::CurrentCommandLine(), ProgramStartup::CurrentProgramName(),
                           ProgramStartup::CtrlShiftHeldNow(), std::move(windows));
    startup.run();
    // A start that leaves nothing running ends here with its own exit status. Entering the event
    // loop then could leave the process waiting for the close of a window that was not opened.
    if (!startup.keepsRunning())
        return startup.exitStatus();
    // The loop's return value is dropped: once it has run, the process ends with 0.
    app.exec();
    return 0;
}
