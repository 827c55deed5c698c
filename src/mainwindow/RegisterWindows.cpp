/*
 * Connects window names to the code that builds the windows, and opens the main window.
 * RegisterMainWindowForms hands WindowRegistry a factory per name, lets the other subsystems add
 * theirs, and then installs the chart view, the workbook viewer, the report templates and the
 * daily report printer. It has to run before a window is loaded by name, as the Open command does
 * with "DataOpen". OpenMainScreen stands apart: it builds MainScreen directly instead of going
 * through a name.
 */
#include "mainwindow/RegisterWindows.h"

#include "mainwindow/RegisterTemplates.h"

#include "batch/BatchWindows.h"
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/ChartWindows.h"
#include "coregui/WindowRegistry.h"
#include "coregui/WorkbookPresenter.h"
#include "devicewindows/DeviceWindows.h"
#include "evaluation/EvaluationWindows.h"
#include "import/ImportWindows.h"
#include "mainwindow/FrmAbout.h"
#include "mainwindow/FrmODBCLogon.h"
#include "mainwindow/FrmSepDisp.h"
#include "mainwindow/FrmSepSectDisp.h"
#include "mainwindow/FrmSplash.h"
#include "mainwindow/FrmZoom.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/ProgramStartup.h"
#include "settingspages/CorrectionPages.h"
#include "settingspages/DbAdminWindows.h"
#include "settingspages/GpsHardwarePage.h"
#include "settingspages/InstallationPages.h"
#include "settingspages/SettingsWindows.h"
#include "masters/FrmInportPlaceM.h"
#include "masters/FrmSelectMaster.h"
#include "masters/TemplateAssignmentPages.h"
#include "masters/MasterWindows.h"
#include "masters/MasterTemplatePages.h"
#include "map/MapWindows.h"
#include "reports/ReportWindows.h"
#include "reports/daily/DailyReportRun.h"
#include "triplist/DataOpen.h"
#include "triplist/TripListWindows.h"

void RegisterMainWindowForms()
{
    using WindowRegistry::RegisterFactory;
    // The logon dialog receives OpenMainScreen as a function, so it can open the main window
    // without knowing the MainScreen class.
    RegisterFactory(QStringLiteral("frmODBCLogon"), [](QWidget* parent) { return new FrmODBCLogon(OpenMainScreen, parent); });
    // MainScreen::ShowSplash creates its FrmSplash directly, so a change to this factory does not
    // reach the splash shown while a trip loads.
    RegisterFactory(QStringLiteral("frmSplash"), [](QWidget* parent) { return new FrmSplash(parent); });
    RegisterFactory(QStringLiteral("frmAbout"), [](QWidget* parent) { return new FrmAbout(parent); });
    RegisterFactory(QStringLiteral("frmZoom"), [](QWidget* parent) { return new FrmZoom(parent); });
    RegisterFactory(QStringLiteral("frmSepDisp"), [](QWidget* parent) { return new FrmSepDisp(parent); });
    RegisterFactory(QStringLiteral("frmSepSectDisp"), [](QWidget* parent) { return new FrmSepSectDisp(parent); });
    // The name and the class belong together: MainScreen loads "DataOpen" by this text and casts
    // the result to DataOpen. Were the cast to fail, the Open command would return without a
    // message.
    RegisterFactory(QStringLiteral("DataOpen"), [](QWidget* parent) { return new DataOpen(parent); });
    RegisterFactory(QStringLiteral("frmSelectMaster"), [](QWidget* parent) { return new FrmSelectMaster(parent); });
    RegisterSettingsWindowForms();
    RegisterChartWindowForms();
    RegisterChartCompanionForms();
    RegisterMapWindowForms();
    RegisterImportWindowForms();
    RegisterDeviceWindowForms();
    RegisterGpsHardwarePage();
    RegisterMasterPages();
    RegisterCorrectionPages();
    RegisterInstallationPages();
    RegisterEvaluationForms();
    RegisterReportForms();
    RegisterBatchForms();
    RegisterTripListForms();
    RegisterDatabaseAdminForms();
    RegisterMasterTemplateAssignmentPages();
    RegisterPlaceImportForm();
    RegisterMasterTemplatePages();
    // The main window draws the opened trip with the real chart, not the base view that draws nothing.
    InstallChartTripView();
    // Workbook files open in the program's own preview; no spreadsheet program is needed.
    InstallWorkbookViewer();
    // The reports lay their templates' formats over the values of the template files.
    RegisterAllReportTemplates();
    // The 日報 button, the Open command and the logger import window print the daily report.
    SetDailyReportPrinter(DailyReport::InstallDailyReportRun());
}

bool OpenMainScreen()
{
    // The window has no parent and no pointer to it is kept; WA_DeleteOnClose makes Qt free it
    // when it is closed.
    auto* window = new MainScreen;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The name is set before FormLoad, so that it is already there while the window loads.
    window->SetProgramName(ProgramStartup::CurrentProgramName());
    // A window that did not load was never shown or closed here, so WA_DeleteOnClose cannot be
    // relied on to free it. deleteLater leaves the deletion to the event loop, and ProgramStartup
    // turns the false of its mainWindow function into Outcome::Ended.
    if (!window->FormLoad()) {
        window->deleteLater();
        return false;
    }
    window->show();
    return true;
}
