// The screenshot program's window families, each in its own file. The program calls them in a
// fixed order: the windows change the database that every run of the program shares.
#pragma once

class MainScreen;
class QDate;
class QWidget;

namespace shots {

struct Shooter;

// The settings window, its pages, the masters and the database windows (SettingsShots.cpp).
void shootSettingsWindow(Shooter& shooter, QWidget* owner);
void shootRankSetting(Shooter& shooter);
void shootReportSet(Shooter& shooter);
void shootInstallationPages(Shooter& shooter);
void shootStopDetails(Shooter& shooter);
void shootMasterPages(Shooter& shooter);
void shootCorrectionPages(Shooter& shooter);
void shootTemplateEditor(Shooter& shooter);
void shootAssignmentAndBatchWindows(Shooter& shooter, const QDate& day);
void shootDatabaseWindows(Shooter& shooter, QWidget* owner);

// The trip list and a trip's record windows (TripListShots.cpp).
void shootTripListWindows(Shooter& shooter, QWidget* owner, const QDate& day);
void shootTripMaintenance(Shooter& shooter);
void shootRollCall(Shooter& shooter);

// The main window's chart and the chart sheets (MainWindowShots.cpp).
void shootChart(Shooter& shooter, MainScreen& screen, const QDate& day);
void shootChartSheets(Shooter& shooter, MainScreen& screen, const QDate& day);

// The chart's companion windows (CompanionShots.cpp).
void shootCompanionWindows(Shooter& shooter, MainScreen& screen, const QDate& day);
void shootColorSample(Shooter& shooter, MainScreen& screen);
void shootSearchDialogs(Shooter& shooter, MainScreen& screen, const QDate& day);

// The route map and the windows that show it (MapShots.cpp).
void shootRouteMap(Shooter& shooter, MainScreen& screen, const QDate& day);
void shootRouteMapLayers(Shooter& shooter, MainScreen& screen, const QDate& day);
void shootPickerAndMapPrint(Shooter& shooter, MainScreen& screen, const QDate& day);
void shootVisitRegistration(Shooter& shooter, MainScreen& screen, const QDate& day);

// The import windows and the logger's pages (DeviceShots.cpp).
void shootImportWindows(Shooter& shooter, QWidget* owner, const QDate& day);
void shootLoggerWindows(Shooter& shooter);

// The reports and batch outputs (ReportShots.cpp).
void shootWaveRankingPreview(Shooter& shooter, const QDate& day);
void shootPointRanking(Shooter& shooter, const QDate& day);
void shootTSRank(Shooter& shooter, const QDate& day);
void shootFuelIdling(Shooter& shooter, const QDate& day);
void shootCheckLists(Shooter& shooter, const QDate& day);
void shootAccDecMap(Shooter& shooter, const QDate& day);
void shootBatchRanking(Shooter& shooter);
void shootDailyReportPage(Shooter& shooter);

} // namespace shots
