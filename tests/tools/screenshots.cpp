// Renders the program's windows with the data of the connected database (the login of the
// shared settings file) to PNG files, for the README and for looking at the windows by eye:
//   screenshots <folder> [--day yyyy-mm-dd] [--only name[=file],...]
// Each window is created as the program creates it, shown, given a moment to lay itself out
// and grabbed to <folder>/<FormName>.png (or <file>.png as --only names it). A window whose form is not available is
// skipped with a note. --day fixes the trip list's day (default today). Messages the windows
// ask for are answered "no" and printed, so nothing waits for a click. MainScreenChart24h,
// MainScreenChart1h and MainScreenCompact take the main window with the list's lowest-numbered trip opened
// through the Open command: at 24 hours, at 1 hour with a section marked, in the compact view.
// Run it under a display, e.g. xvfb-run -a (scripts/screenshots.sh does it all).
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "core/WindowHelpers.h"
#include "core/WindowRegistry.h"
#include "mainwindow/FrmAbout.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/RegisterWindows.h"

#if __has_include("mainwindow/MainScreen.h")
#include "mainwindow/MainScreen.h"
#define ZZ_HAVE_MAIN_SCREEN 1
#endif
#if defined(ZZ_HAVE_MAIN_SCREEN) && __has_include("mainwindow/ChartTripView.h") && __has_include("triplist/DataOpen.h")
#include "mainwindow/ChartTripView.h"
#include "trip/TripData.h"
#define ZZ_HAVE_CHART 1
#endif

#if __has_include("settingspages/FrmSettingMDI.h") && __has_include("settingspages/FrmAdminMenu.h")
#include "settingspages/FrmAdminMenu.h"
#include "settingspages/FrmSettingMDI.h"
#define ZZ_HAVE_SETTINGS_WINDOW 1
#endif
#if __has_include("triplist/DataOpen.h")
#include "triplist/DataOpen.h"
#define ZZ_HAVE_TRIP_LIST 1
#endif
#if __has_include("masters/FrmSelectMaster.h")
#include "masters/FrmSelectMaster.h"
#define ZZ_HAVE_MASTER_PICKER 1
#endif

#if __has_include("import/FrmFlashData.h")
#include "core/CompanionPrograms.h"
#include "fixtures/CardGenerator.h"
#include "import/FrmFlashData.h"
#include "platform/Drives.h"
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#define ZZ_HAVE_CARD_IMPORT 1
#endif

#if defined(ZZ_HAVE_CARD_IMPORT) && __has_include("import/FrmFNaviData.h")
#include "fixtures/LoggerGenerator.h"
#include "import/FrmFNaviData.h"
#include <QComboBox>
#define ZZ_HAVE_LOGGER_IMPORT 1
#endif

#if defined(ZZ_HAVE_LOGGER_IMPORT) && __has_include("import/FrmIOData.h")
#include "fixtures/SimulatedGpsLogger.h"
#include "import/FrmGPSConfig.h"
#include "import/FrmIOData.h"
#include "platform/GpsCom.h"
#include <QProgressBar>
#define ZZ_HAVE_LOGGER_READ_SHOTS 1
#endif

#if defined(ZZ_HAVE_CHART) && __has_include("chartwindows/PrintPrv.h")
#include "chartwindows/ChartPrinting.h"
#include "chartwindows/PrintPrv.h"
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#define ZZ_HAVE_CHART_SHEETS 1
#endif

#if __has_include("settingspages/FrmDBBackup.h")
#include "settingspages/FrmDBBackup.h"
#include "settingspages/FrmDBMaintenance.h"
#include "settingspages/FrmDatabaseConfig.h"
#include "settingspages/FrmUserSet.h"
#define ZZ_HAVE_DB_ADMIN 1
#endif

#if defined(ZZ_HAVE_CHART) && __has_include("map/FrmDataMap.h")
#include "map/FrmDataMap.h"
#include "platform/MapView.h"
#define ZZ_HAVE_ROUTE_MAP 1
#endif

#if defined(ZZ_HAVE_ROUTE_MAP) && __has_include("map/FrmSelectMap.h")
#include "core/Coordinates.h"
#include "core/WindowHelpers.h"
#include "map/FrmSelectMap.h"
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#define ZZ_HAVE_MAP_PICKER 1
#endif

#if __has_include("devices/FrmGpsHardwareConfig.h") && __has_include("devices/FrmDrvPref.h")
#include "devices/FrmDrvPref.h"
#include "devices/FrmGpsHardwareConfig.h"
#include "trip/TripData.h"
#define ZZ_HAVE_LOGGER_PAGE 1
#endif

#if __has_include("reports/FrmReportSet.h")
#include "reports/FrmReportSet.h"
#define ZZ_HAVE_REPORT_SET 1
#endif
#if __has_include("reports/daily/DailyReportTemplates.h")
#include "platform/SheetPainter.h"
#include "reports/ListReports.h"
#include "reports/daily/DailyReportTemplates.h"
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#define ZZ_HAVE_DAILY_REPORT_PAGE 1
#endif
#if __has_include("settingspages/FrmAdminBaseConfig.h") && __has_include("settingspages/FrmTemporarilyStopSet.h")
#include "settingspages/FrmAdminBaseConfig.h"
#include "settingspages/FrmTemporarilyStopSet.h"
#define ZZ_HAVE_INSTALLATION_PAGES 1
#endif
#if __has_include("masters/FrmTemporarilyStopDetails.h")
#include "masters/FrmTemporarilyStopDetails.h"
#define ZZ_HAVE_STOP_DETAILS 1
#endif
#if __has_include("masters/FrmMaster.h")
#include "core/ValueConverters.h"
#include "masters/FrmMaster.h"
#define ZZ_HAVE_MASTER_PAGE 1
#endif
#if __has_include("evaluation/FrmRankSetting.h")
#include "evaluation/FrmRankSetting.h"
#define ZZ_HAVE_RANK_SETTING 1
#endif
#if __has_include("evaluation/FrmBatchPointRank.h")
#include "core/WorkbookPresenter.h"
#include "evaluation/FrmBatchPointRank.h"
#include "evaluation/PointRanking.h"
#include "evaluation/PointRankingTemplate.h"
#define ZZ_HAVE_POINT_RANKING 1
#endif
#if __has_include("batch/FrmBatchTSRank.h")
#include "batch/FrmBatchTSRank.h"
#define ZZ_HAVE_TS_RANK 1
#endif
#if __has_include("batch/FrmBatchNenpi.h") && __has_include("batch/FrmBatchIdling.h")
#include "batch/FrmBatchIdling.h"
#include "batch/FrmBatchNenpi.h"
#define ZZ_HAVE_FUEL_IDLING 1
#endif
#if __has_include("batch/FrmRptRealAndIdealSpeed.h") && __has_include("batch/FrmSupportBatch.h")
#include "batch/FrmRptRealAndIdealSpeed.h"
#include "batch/FrmSupportBatch.h"
#define ZZ_HAVE_IDEAL_CHECK_LIST 1
#endif
#if __has_include("batch/FrmBatchAcDeCelerationMap.h")
#include "batch/FrmBatchAcDeCelerationMap.h"
#define ZZ_HAVE_ACCDEC_MAP 1
#endif

#if defined(ZZ_HAVE_CHART) && __has_include("chartwindows/ChartCompanionWindows.h")
#include "chartwindows/FftForm.h"
#include "chartwindows/FrmColorSet.h"
#include "chartwindows/FrmOptionName.h"
#include "chartwindows/GpsSummaryForm.h"
#include "chartwindows/SummaryForm.h"
#define ZZ_HAVE_COMPANION_WINDOWS 1
#endif

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#if __has_include("triplist/FrmConsumpFuel.h") && __has_include("triplist/FrmCallConfig.h")
#include "core/ValueConverters.h"
#include "triplist/FrmCallConfig.h"
#include "triplist/FrmConsumpFuel.h"
#include "triplist/FrmDataRepair.h"
#endif

#if __has_include("triplist/FrmRollCall.h")
#include "core/ValueConverters.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripData.h"
#include "trip/TripLoader.h"
#include "triplist/FrmImage.h"
#include "triplist/FrmRollCall.h"
#include "triplist/RollCallPhoto.h"
#include <QPainter>
#include <QTemporaryDir>
#include <zlib.h>
#define ZZ_HAVE_ROLL_CALL 1
#endif
#if __has_include("settingspages/FrmOpCorrectSet.h") && __has_include("settingspages/FrmCtrl.h")
#include "settingspages/FrmBusinessBikeSet.h"
#include "settingspages/FrmCtrl.h"
#include "settingspages/FrmGpsPreferenceConfig.h"
#include "settingspages/FrmOpCorrectSet.h"
#include "settingspages/FrmPreference.h"
#define ZZ_HAVE_CORRECTION_PAGES 1
#endif

#include "batch/FrmBatchQEZ.h"
#include "masters/FrmInportPlaceM.h"
#include "masters/FrmSaveCriterionHistory.h"
#include "masters/FrmSaveTemplateTrucks.h"
#include "masters/FrmSelectTemplate.h"
#include "reports/FrmCSV.h"
#include "reports/visits/FrmEditRept.h"
#include <QTableWidget>

#if __has_include("masters/FrmTemplate.h")
#include "masters/CurveCanvas.h"
#include "masters/FrmTemplate.h"
#include <QTabWidget>
#define ZZ_HAVE_TEMPLATE_EDITOR 1
#endif

#if __has_include("evaluation/WaveRankingRun.h")
#include "core/ReportTemplates.h"
#include "core/SettingsStore.h"
#include "core/WorkbookPresenter.h"
#include "evaluation/WaveRankingOrder.h"
#include "evaluation/WaveRankingRun.h"
#include "evaluation/WaveRankingSheet.h"
#include "evaluation/WaveRankingWorkbook.h"
#include <QTemporaryDir>
#define ZZ_HAVE_WAVE_RANKING 1
#endif

#if __has_include("batch/FrmBatch.h")
#include "batch/FrmBatch.h"
#define ZZ_HAVE_BATCH_RANKING 1
#endif

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Lets the window lay itself out and paint: events for a moment.
void settle(int ms = 400)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

struct Shooter {
    QString folder;
    QMap<QString, QString> only;   // form name (lower case) -> file name; empty: every form
    ScriptedDialogService* dialogs = nullptr;
    int saved = 0;
    int failed = 0;

    bool wanted(const QString& name) const { return only.isEmpty() || only.contains(name.toLower()); }

    void reportMessages(const QString& name)
    {
        for (const ScriptedDialogService::Entry& e : dialogs->entries)
            err() << name << ": the window asked (" << e.kind << ") " << e.title << ": " << e.text << "\n";
        dialogs->entries.clear();
    }

    // Creates the window through `make`, shows it and saves its picture as <name>.png.
    // Returns the window, still open.
    QWidget* shoot(const QString& name, const std::function<QWidget*()>& make)
    {
        if (!wanted(name))
            return nullptr;
        QPointer<QWidget> w = make();
        reportMessages(name);
        if (!w) {
            err() << name << ": not available, skipped\n";
            return nullptr;
        }
        if (!w->isVisible())
            w->show();
        w->raise();
        w->activateWindow();
        settle();
        if (!w) {
            err() << name << ": the window closed itself, skipped\n";
            return nullptr;
        }
        const QString file = QDir(folder).filePath(only.value(name.toLower(), name) + QStringLiteral(".png"));
        if (w->grab().save(file)) {
            ++saved;
            err() << "saved " << file << " (" << w->width() << "x" << w->height() << ")\n";
        } else {
            ++failed;
            err() << name << ": could not write " << file << "\n";
        }
        return w;
    }
};

// The trip list opens on the demo trips' week.
void ListDemoWeek(const QDate& day)
{
    WindowRegistry::RegisterFactory(QStringLiteral("DataOpen"), [day](QWidget* parent) {
        DataOpenSetup setup = DataOpenSetup::FromConfig();
        setup.Today = day;
        setup.DbRead = true;
        return new DataOpen(setup, parent);
    });
}

#ifdef ZZ_HAVE_CHART
// Runs the main window's Open command and, once the trip list shows, picks its trip with the
// lowest identifier and presses 実行, as the operator would. Returns that identifier (0 when the
// list showed no trip or did not show at all).
qint32 openFirstTrip(MainScreen& screen)
{
    qint32 chosen = 0;
    QDeadlineTimer deadline(60000);
    std::function<void()> poll;
    poll = [&] {
        auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
        if (!list || !list->isVisible()) {
            if (!deadline.hasExpired())
                QTimer::singleShot(20, poll);
            return;
        }
        settle(200);
        auto* view = list->findChild<QTreeWidget*>(QStringLiteral("ListView"));
        const int column = list->Options().idColumn() - 1;
        QTreeWidgetItem* pick = nullptr;
        for (int i = 0; view && i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            const qint32 id = item->text(column).toInt();
            if (id > 0 && (!pick || id < chosen)) {
                pick = item;
                chosen = id;
            }
        }
        if (!pick) {
            list->cmdExit_Click();
            return;
        }
        view->setCurrentItem(pick);
        list->cmdExec_Click(0);
    };
    QTimer::singleShot(0, poll);
    screen.OpenMenue_Click();
    return screen.isEnabled() && TheTrip().General.ID == chosen ? chosen : 0;
}

// The middle of the driving on the current day page, in seconds of the day: halfway between the
// first and the last sample with speed (noon when nothing moved).
qint32 middleOfDriving()
{
    const TripRecords& trip = TheTrip();
    const qint32 page = trip.General.CurrentPage;
    if (page < 1 || page > Ubound(trip.OpDataPages))
        return 43200;
    const std::vector<quint8>& speed = trip.OpDataPages[size_t(page)].Speed;
    qint32 first = -1;
    qint32 last = -1;
    for (size_t i = 1; i < speed.size(); ++i) {
        if (speed[i] == 0)
            continue;
        if (first < 0)
            first = qint32(i);
        last = qint32(i);
    }
    if (first < 0)
        return 43200;
    const qint32 pageStart = QTime(0, 0).secsTo(trip.OpDataPages[size_t(page)].PageStart.time());
    return pageStart + (first + last) / 2 - 1;   // sample k is PageStart + (k - 1) seconds
}
#endif

#ifdef ZZ_HAVE_CARD_IMPORT
// A folder standing for a memory card in a USB reader; ejecting it only says yes.
class PictureCardDrive : public DriveService {
public:
    explicit PictureCardDrive(const QString& root) : root_(root) {}
    QStringList removableDrives() override { return {root_}; }
    QString driveOf(const QString& path) override { return path.startsWith(root_) ? root_ : QString(); }
    bool isReady(const QString& drive) override { return drive == root_; }
    bool eject(const QString& drive) override { return drive == root_; }
    QString volumeLabel(const QString&) override { return QStringLiteral("CARD"); }

private:
    QString root_;
};

// The card window after reading a generated one-day card through the import server started
// from the program folder (the clearing question is answered "no").
QWidget* importCardWindow(QWidget* owner, const QString& cardRoot)
{
    cardgen::WriteCard(cardgen::DemoScript(1, 1), cardRoot, cardgen::CardForm::Archive);
    SetDriveService(std::make_unique<PictureCardDrive>(cardRoot));
    TheConfig().FlashDataConfig.DReport = false;
    TheConfig().FlashDataConfig.Eject = true;
    // The server gets the time it needs to listen before the window connects a second after
    // starting it.
    if (StartImportServer()) {
        QDeadlineTimer deadline(60000);
        bool listening = false;
        while (!listening && !deadline.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(TheConfig().DBPort));
            listening = probe.waitForConnected(200);
            probe.abort();
            if (!listening)
                QThread::msleep(100);
        }
    }
    auto* window = qobject_cast<FrmFlashData*>(WindowRegistry::Load(QStringLiteral("frmFlashData"), owner));
    if (!window)
        return nullptr;
    window->show();
    settle(200);
    window->Read_Click();
    QDeadlineTimer deadline(180000);
    while (window->ReadingFlag() && !deadline.hasExpired())
        settle(100);
    return window;
}
#endif

#ifdef ZZ_HAVE_LOGGER_IMPORT
// The logger window after importing a one-day backup folder (a generated track file) for the
// first listed driver and vehicle; the picker is answered with the folder.
QWidget* importLoggerWindow(QWidget* owner, ScriptedDialogService* dialogs, const QString& folder)
{
    loggergen::Script script = loggergen::DemoScript(1, false);
    script.Satellites = false;
    loggergen::WriteTrackFolder(script, folder);
    TheConfig().FlashDataConfig.HardType = 2;
    TheConfig().FlashDataConfig.DReport = false;
    if (StartImportServer()) {
        QDeadlineTimer deadline(60000);
        bool listening = false;
        while (!listening && !deadline.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(TheConfig().DBPort));
            listening = probe.waitForConnected(200);
            probe.abort();
            if (!listening)
                QThread::msleep(100);
        }
    }
    auto* window = qobject_cast<FrmFNaviData*>(WindowRegistry::Load(QStringLiteral("frmFNaviData"), owner));
    if (!window)
        return nullptr;
    window->show();
    settle(200);
    if (auto* drivers = window->findChild<QComboBox*>(QStringLiteral("cmbDriver")); drivers && drivers->count() > 1)
        drivers->setCurrentIndex(1);
    if (auto* trucks = window->findChild<QComboBox*>(QStringLiteral("cmbTruck")); trucks && trucks->count() > 1)
        trucks->setCurrentIndex(1);
    dialogs->pathAnswers << folder;
    window->Read_Click();
    QDeadlineTimer deadline(180000);
    while ((window->ReadingFlag() || !window->isEnabled()) && !deadline.hasExpired())
        settle(100);
    return window;
}
#endif

#ifdef ZZ_HAVE_LOGGER_READ_SHOTS
// The logger window while it reads a simulated GPS logger (a one-day drive) on a pseudo-terminal
// found through a scratch sysfs tree; the picture is taken once a quarter of the memory has come.
// The read then runs to its end before the window is returned for closing.
struct LoggerReadShot {
    QTemporaryDir dir;
    SimulatedGpsLogger unit;
    QPointer<FrmFNaviData> window;

    QWidget* start(QWidget* owner)
    {
        const QString sys = dir.filePath(QStringLiteral("sys"));
        const QString dev = dir.filePath(QStringLiteral("dev"));
        const QString usb = sys + QStringLiteral("/bus/usb/devices/1-2");
        QDir().mkpath(usb + QStringLiteral("/1-2:1.0/ttyUSB0/tty/ttyUSB0"));
        QDir().mkpath(dev);
        for (const auto& [file, text] : {std::pair{QStringLiteral("/idVendor"), QByteArray("0E8D\n")}, std::pair{QStringLiteral("/idProduct"), QByteArray("3329\n")}}) {
            QFile f(usb + file);
            if (!f.open(QIODevice::WriteOnly))
                return nullptr;
            f.write(text);
        }
        loggergen::FlashOptions options;
        const loggergen::FlashImage image = loggergen::WriteFlashImage(loggergen::DemoScript(1, false), options);
        unit.SetLog(image.Bytes, image.UsedSize, image.RecordCount);
        SetSerialDeviceFolder(dev);
        if (!unit.LinkAs(dev))
            return nullptr;
        TheConfig().GpsLoggerConfig.LoggerVidList = {QStringLiteral("0E8D"), QStringLiteral("10C4")};
        TheConfig().GpsLoggerConfig.LoggerPidList = {QStringLiteral("3329"), QStringLiteral("EA60")};
        TheConfig().FlashDataConfig.HardType = 1;
        TheConfig().FlashDataConfig.DataSize = 4096;
        TheConfig().FlashDataConfig.DReport = false;
        window = qobject_cast<FrmFNaviData*>(WindowRegistry::Load(QStringLiteral("frmFNaviData"), owner));
        if (!window)
            return nullptr;
        window->SetPortSearch(sys, dev);
        window->FindPort();
        window->show();
        settle(200);
        if (auto* drivers = window->findChild<QComboBox*>(QStringLiteral("cmbDriver")); drivers && drivers->count() > 1)
            drivers->setCurrentIndex(1);
        if (auto* trucks = window->findChild<QComboBox*>(QStringLiteral("cmbTruck")); trucks && trucks->count() > 1)
            trucks->setCurrentIndex(1);
        window->Read_Click();
        auto* bar = window->findChild<QProgressBar*>(QStringLiteral("pbBar"));
        QDeadlineTimer deadline(120000);
        while (window && window->ReadingFlag() && bar && bar->value() < 25 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return window;
    }
    void finish()
    {
        QDeadlineTimer deadline(240000);
        while (window && (window->ReadingFlag() || !window->isEnabled()) && !deadline.hasExpired())
            settle(100);
        if (window)
            window->close();
        unit.Unplug();
        SetSerialDeviceFolder(QStringLiteral("/dev"));
    }
};

// The logger read settings dialog and the consulting-data export window after exporting the
// demo month onto the home folder (company 12-345).
void shootLoggerSettingsAndExport(Shooter& shooter, QWidget* owner, const QDate& day)
{
    if (QWidget* settings = shooter.shoot(QStringLiteral("FrmGPSConfig"), [owner]() -> QWidget* { return new FrmGPSConfig(owner); }))
        settings->hide();
    QWidget* io = shooter.shoot(QStringLiteral("FrmIOData"), [owner, day]() -> QWidget* {
        TheConfig().CompanyIds = {12, 345, 0, 0};
        FrmIOData::SetTodayForTests([day] { return day.addMonths(1); });
        auto* w = new FrmIOData(owner);
        w->show();
        settle(200);
        if (auto* list = w->findChild<QComboBox*>(QStringLiteral("DriveList")))
            list->setCurrentIndex(list->count() - 1);
        w->cmdExec_Click();
        return w;
    });
    if (io)
        io->close();
    FrmIOData::SetTodayForTests({});
}
#endif

// Hides a window once it has been taken, so the next one is not covered.
void putAway(QWidget* w)
{
    if (w)
        w->hide();
}

#ifdef ZZ_HAVE_WAVE_RANKING
// Keeps a copy of the workbook a report hands over, in place of the modal preview.
class KeepingPresenter : public WorkbookPresenter {
public:
    bool present(const Workbook& book, const QStringList& sheets, QString*) override
    {
        Book = book.clone();
        Sheets = sheets;
        return true;
    }
    std::unique_ptr<Workbook> Book;
    QStringList Sheets;
};

// The wave ranking's first preview page: the demo month ranked by the real run, or, when the
// demo trips carry no criteria, a few sample drivers in three offices.
void shootWaveRankingPreview(Shooter& shooter, const QDate& day)
{
    const QString name = QStringLiteral("WaveRankingPreview");
    if (!shooter.wanted(name))
        return;
    using namespace WaveRanking;
    static std::unique_ptr<Workbook> shown;   // outlives the preview window
    QTemporaryDir program;
    const QString oldProgram = ProgramFolder();
    if (ProgramTemplatePath(kRankingSheetFile).isEmpty()) {
        SetProgramFolder(program.path());
        BuildRankingSheetTemplate()->save(QDir(program.path()).filePath(QStringLiteral("ランキングシート.xlsx")));
    }
    auto keeping = std::make_unique<KeepingPresenter>();
    KeepingPresenter* kept = keeping.get();
    std::unique_ptr<WorkbookPresenter> previous = SetWorkbookPresenter(std::move(keeping));
    BatchCondition condition;
    condition.FromDate = QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
    condition.ToDate = QDateTime(QDate(day.year(), day.month(), day.daysInMonth()), QTime(23, 59, 59));
    PrintRankingSheet(condition, BatchWaveSheetOptions{}, nullptr, nullptr);
    if (!kept->Book) {
        shooter.dialogs->entries.clear();
        WaveRankingState state;
        state.Settings = WaveRankingSettings::FromConfig(TheConfig(), TheRankThresholds(), OrgSelection{},
                                                         DbEngine::PostgreSql);
        state.Settings.TaniKyori = 100;
        QVector<WaveRankRow> rows(1);
        const char* const offices[] = {"本社", "東営業所", "西営業所"};
        const float waves[] = {0.08f, 0.11f, 0.12f, 0.14f, 0.16f, 0.19f, 0.22f};
        for (int i = 0; i < 7; ++i) {
            WaveRankRow r;
            r.Kind = 1;
            r.DriverID = i + 1;
            r.DriverName = QStringLiteral("乗務員 %1").arg(QChar(0x3042 + 2 * i));
            r.BelongID = i % 3 + 1;
            r.BelongName = QString::fromUtf8(offices[i % 3]);
            r.Bands[0] = {0, waves[i], 1800, 4 - i / 2};
            for (int k = 1; k < 5; ++k)
                r.Bands[k] = {0, waves[i], k == 4 && i == 6 ? 0.f : 450.f, qMax(0, 4 - i / 2 - k % 2)};
            r.TripCount = 18 + i;
            r.Distance = 1800 + 37.5 * i;
            r.Acceleration = 3 + i;
            r.Deceleration = 5 + i % 3;
            r.PrevWave = i % 2 ? waves[i] + 0.01f : -1;
            rows.append(r);
        }
        for (int b = 0; b < 3; ++b) {
            WaveRankRow r;
            r.Kind = 1;
            r.DriverID = -1;
            r.BelongID = b + 1;
            r.BelongName = QString::fromUtf8(offices[b]);
            r.Bands[0] = {0, 0.12f + b * 0.02f, 5400, 3 - b};
            r.PrevWave = 0.13f + b * 0.01f;
            rows.append(r);
        }
        if (GetDataRank(state, rows))
            OutputRankingWorkbook(state, BatchWaveSheetOptions{}, condition, rows);
    }
    shown = std::move(kept->Book);
    const QStringList sheets = kept->Sheets;
    SetWorkbookPresenter(std::move(previous));
    SetProgramFolder(oldProgram);
    if (!shown) {
        err() << name << ": no workbook, skipped\n";
        ++shooter.failed;
        return;
    }
    putAway(shooter.shoot(name, [&sheets]() -> QWidget* {
        auto* w = new WorkbookPreviewDialog(*shown, SheetsToPresent(*shown, sheets));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(900, 1100);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_RANK_SETTING
// The rank settings window over the thresholds the program loaded, with its hidden share
// frames shown as the administrator's gesture shows them.
void shootRankSetting(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmRankSetting"), []() -> QWidget* {
        auto* w = new FrmRankSetting;
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (auto* frame = w->findChild<QWidget*>(QStringLiteral("frOption"))) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), frame->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                              Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
            QCoreApplication::sendEvent(frame, &press);
        }
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_BATCH_RANKING
// The wave ranking dialog as the menu opens it (the schema without the highway table).
void shootBatchRanking(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmBatch"), []() -> QWidget* {
        auto* w = new FrmBatch;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty("SetMode", 1);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_TS_RANK
// The temporary-stop ranking dialog as the menu opens it, on the demo month.
void shootTSRank(Shooter& shooter, const QDate& day)
{
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(QStringLiteral("FrmBatchTSRank"), []() -> QWidget* {
        auto* w = new FrmBatchTSRank;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}
#endif

#ifdef ZZ_HAVE_FUEL_IDLING
// The fuel and idling tabulation dialogs as the batch menu opens them.
void shootFuelIdling(Shooter& shooter, const QDate& day)
{
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(QStringLiteral("FrmBatchNenpi"), []() -> QWidget* {
        auto* w = new FrmBatchNenpi;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmBatchIdling"), []() -> QWidget* {
        auto* w = new FrmBatchIdling;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}
#endif

#ifdef ZZ_HAVE_IDEAL_CHECK_LIST
// Both bulk output windows with a sample list of the month's logger trips (the demo data holds
// card trips only, which the lists leave out), one of them unticked.
std::vector<BatchTripRow> SampleCheckListRows(const QDate& day)
{
    const QStringList drivers{QStringLiteral("山田 太郎"), QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎")};
    std::vector<BatchTripRow> rows;
    for (int i = 0; i < 12; ++i) {
        BatchTripRow r;
        r.ID = 240 - i;
        r.StartTime = QDateTime(day.addDays(-i / 2), QTime(8, 0));
        r.EndTime = r.StartTime.addSecs(9 * 3600);
        r.BelongName = i % 3 == 2 ? QStringLiteral("(所属登録なし)") : QStringLiteral("東京営業所");
        r.DriverName = drivers[i % 3];
        r.RegNumber = QStringLiteral("品川100あ%1").arg(1001 + i % 4);
        r.IsChecked = i != 3;
        rows.push_back(r);
    }
    return rows;
}

template <typename Window>
void shootCheckList(Shooter& shooter, const QString& name, const QDate& day)
{
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(name, [day]() -> QWidget* {
        auto* w = new Window;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty("SetMode", 1);
        w->ShowTripRows(SampleCheckListRows(day));
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}

void shootCheckLists(Shooter& shooter, const QDate& day)
{
    shootCheckList<FrmRptRealAndIdealSpeed>(shooter, QStringLiteral("FrmRptRealAndIdealSpeed"), day);
    shootCheckList<FrmSupportBatch>(shooter, QStringLiteral("FrmSupportBatch"), day);
}
#endif

#ifdef ZZ_HAVE_ACCDEC_MAP
// The sudden acceleration and deceleration map dialog as the batch menu opens it.
void shootAccDecMap(Shooter& shooter, const QDate& day)
{
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    putAway(shooter.shoot(QStringLiteral("FrmBatchAcDeCelerationMap"), []() -> QWidget* {
        auto* w = new FrmBatchAcDeCelerationMap;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    BatchDialogFrame::SetTodayFunction(nullptr);
}
#endif

#ifdef ZZ_HAVE_POINT_RANKING
// The overall ranking window as the menu opens it, and the first preview page of a ranking
// of eight sample drivers for the demo month.
void shootPointRanking(Shooter& shooter, const QDate& day)
{
    putAway(shooter.shoot(QStringLiteral("FrmBatchPointRank"), []() -> QWidget* {
        auto* w = new FrmBatchPointRank;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty("SetMode", 1);
        return w;
    }));
    const QString name = QStringLiteral("PointRankingPreview");
    if (!shooter.wanted(name))
        return;
    static std::unique_ptr<Workbook> shown;   // outlives the preview window
    shown = PointRankingTemplate()->clone();
    QueryCondition period;
    SetRankingPeriod(period, day, QDate::currentDate());
    RankingHeading h;
    h.FromDate = period.FromDate;
    h.ToDate = period.ToDate;
    h.PeriodCaption = RankingPeriodCaption(period.FromDate);
    h.ReportType = QStringLiteral("標準");
    h.BelongData = 1;
    h.BelongName = QStringLiteral("本社");
    h.Today = QDate::currentDate();
    const int days = int(period.FromDate.date().daysTo(period.ToDate.date())) + 1;
    QVector<PointRankRow> rows(1);
    const float totals[] = {0.8534f, 0.8526f, 0.912f, 0.774f, 0.661f, 0.7015f, 0.588f, 0.8249f};
    for (int i = 0; i < 8; ++i) {
        PointRankRow r;
        r.DriverID = i + 1;
        r.DriverName = QStringLiteral("乗務員 %1").arg(QChar(0x3042 + 2 * i));
        r.Retired = i == 6;
        r.ClassKey = -1;
        r.Total = totals[i];
        r.GradeText = QStringLiteral("A");
        if (i % 3 != 2) {
            r.PrevTotal = totals[i] - 0.021f * (i % 2 ? 1 : -1);
            r.PrevGradeText = QStringLiteral("A");
        }
        for (int k = 0; k < days && k < 31; ++k)
            if ((k + i) % 7 != 0 && (k + i) % 7 != 6) {
                r.DayEvaluated[size_t(k)] = true;
                r.DayScore[size_t(k)] = qint16(totals[i] * 100 + ((k * 7 + i * 3) % 11) - 5);
            }
        rows.append(r);
    }
    PointRankClassFlags flags{};
    flags[0] = true;
    FillRankingWorkbook(*shown, h, flags, rows);
    putAway(shooter.shoot(name, []() -> QWidget* {
        auto* w = new WorkbookPreviewDialog(*shown, SheetsToPresent(*shown, {}));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(1100, 800);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_REPORT_SET
// The report settings page on its own, at the size the settings window gives its pages.
void shootReportSet(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmReportSet"), []() -> QWidget* {
        auto* w = new FrmReportSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(512, 542);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_STOP_DETAILS
// The approach details dialog of a place with three directions; the fourth row is unused.
void shootStopDetails(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmTemporarilyStopDetails"), []() -> QWidget* {
        auto* w = new FrmTemporarilyStopDetails;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->param = QStringLiteral("090020003020270051003025045091005035") + QString(12, QLatin1Char(' '));
        w->LoadForm(TheConfig().TemporarilyStopConfig);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_MASTER_PAGE
// The vehicle master with a row loaded, and the place master with its intersection frame and a
// place of two approach directions loaded, at the size the settings window gives its pages.
void shootMasterPages(Shooter& shooter)
{
    DbConnection& db = TheDb();
    // A few demo masters when the demo database has none of them.
    const auto add = [&db](const QString& table, const QString& columns, const QString& marks, const QVariantList& values) {
        if (NzNumber(db.scalar(QStringLiteral("SELECT COUNT(ID) FROM ") + table + QStringLiteral(" WHERE ID=?"), {values.front()})) == 0)
            db.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns + QStringLiteral(") VALUES (")
                           + marks + QStringLiteral(")"),
                       values);
    };
    add(QStringLiteral("Class"), QStringLiteral("ID,Name"), QStringLiteral("?,?"), {1, QStringLiteral("大型")});
    add(QStringLiteral("Belongs"), QStringLiteral("ID,Name"), QStringLiteral("?,?"), {1, QStringLiteral("本社営業所")});
    add(QStringLiteral("Drivers"), QStringLiteral("ID,Name,BelongID"), QStringLiteral("?,?,?"), {1, QStringLiteral("山田 太郎"), 1});
    add(QStringLiteral("Trucks"), QStringLiteral("ID,TruckNo,RegNumber,ClassID,BelongID,DriverID,H_RES_01,Type"),
        QStringLiteral("?,?,?,?,?,?,?,?"), {1, 101, QStringLiteral("品川 100 あ 12-34"), 1, 1, 1, QStringLiteral("MODEL_GPS"), 0});
    add(QStringLiteral("Trucks"), QStringLiteral("ID,TruckNo,RegNumber,ClassID,BelongID,DriverID,H_RES_01,Type"),
        QStringLiteral("?,?,?,?,?,?,?,?"), {2, 102, QStringLiteral("品川 100 い 56-78"), 1, 1, 0, QStringLiteral("MODEL_GPS"), 0});
    add(QStringLiteral("Places"), QStringLiteral("ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01"),
        QStringLiteral("?,?,?,?,?,?,?"),
        {901, QStringLiteral("本町交差点"), QStringLiteral("ﾎﾝﾏﾁｺｳｻﾃﾝ"), QStringLiteral("東京都千代田区本町一丁目"),
         QStringLiteral("N35.404800"), QStringLiteral("E139.454000"), QStringLiteral("045020003020225020003020")});
    add(QStringLiteral("Places"), QStringLiteral("ID,Name,Kana,H_ADDR,Latitude,Longitude"), QStringLiteral("?,?,?,?,?,?"),
        {902, QStringLiteral("中央倉庫"), QStringLiteral("ﾁｭｳｵｳｿｳｺ"), QStringLiteral("東京都江東区新木場二丁目"),
         QStringLiteral("N35.381200"), QStringLiteral("E139.500500")});
    const bool stop = TheConfig().UseTemporarilyStop;
    TheConfig().UseTemporarilyStop = true;
    for (const int type : {86, 88}) {
        putAway(shooter.shoot(type == 86 ? QStringLiteral("FrmMaster-vehicles") : QStringLiteral("FrmMaster-places"),
                              [type]() -> QWidget* {
                                  auto* w = new FrmMaster;
                                  w->setAttribute(Qt::WA_DeleteOnClose);
                                  w->setConfigType(type);
                                  w->FormLoad();
                                  w->resize(516, 600);
                                  if (!w->GridRows().empty())
                                      w->ShowGridRow(0);
                                  return w;
                              }));
    }
    TheConfig().UseTemporarilyStop = stop;
}
#endif

#ifdef ZZ_HAVE_INSTALLATION_PAGES
// The general and stop-sign pages on their own, at the size the settings window gives its pages.
void shootInstallationPages(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmAdminBaseConfig"), []() -> QWidget* {
        auto* w = new FrmAdminBaseConfig;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmTemporarilyStopSet"), []() -> QWidget* {
        auto* w = new FrmTemporarilyStopSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(512, 542);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_CORRECTION_PAGES
// The correction, business-bike, GPS preference and daily-report pages on their own, at the
// size the settings window gives its pages.
void shootCorrectionPages(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmOpCorrectSet"), []() -> QWidget* {
        auto* w = new FrmOpCorrectSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmBusinessBikeSet"), []() -> QWidget* {
        auto* w = new FrmBusinessBikeSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmGpsPreferenceConfig"), []() -> QWidget* {
        auto* w = new FrmGpsPreferenceConfig;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(520, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmCtrl"), []() -> QWidget* {
        auto* w = new FrmCtrl;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 620);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmPreference"), []() -> QWidget* {
        auto* w = new FrmPreference;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_ROLL_CALL
// A drawn face for the demo roll-call photo.
QImage demoFace()
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    image.fill(QColor(200, 215, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(60, 70, 90));
    p.drawRect(40, 120, 100, 40);
    p.setBrush(QColor(240, 205, 175));
    p.drawEllipse(QPoint(90, 70), 38, 46);
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPoint(76, 62), 5, 4);
    p.drawEllipse(QPoint(104, 62), 5, 4);
    p.drawArc(72, 78, 36, 20, 200 * 16, 140 * 16);
    return image;
}

// The roll-call record window and its photo side by side, over the first demo trip's header
// with one roll call of four questions (the demo trips carry none) and a drawn photo in a
// scratch photo folder.
void shootRollCall(Shooter& shooter)
{
    const QString name = QStringLiteral("frmRollCall");
    if (!shooter.wanted(name))
        return;
    TripRecords& t = TheTrip();
    t = TripRecords{};
    t.General.ID = qint32(NzInteger(TheDb().scalar(QStringLiteral("SELECT MIN(ID) FROM General"))));
    if (t.General.ID <= 0 || !ReadTripHeader(TheDb(), TripLoadSettings::FromConfig(), t.General)) {
        err() << name << ": no demo trip, skipped\n";
        ++shooter.failed;
        return;
    }
    ReadTripDrivers(TheDb(), t.General);
    TenkoQuestions() = {TenkoQuestion{},
                        {1, 1, QStringLiteral("体調は良好ですか"), 0},
                        {1, 2, QStringLiteral("睡眠は十分にとりましたか"), 0},
                        {1, 3, QStringLiteral("飲酒はしていませんか"), 0},
                        {1, 4, QStringLiteral("日常点検は済みましたか"), 0}};
    TenkoData rc;
    rc.TenkoID = 1;
    rc.RCDate = QDateTime(t.General.Date.date(), QTime(7, 52));
    rc.EventSeqNo = 3;
    rc.AlclAns = 1;
    rc.Answers = {{}, {1, 1}, {2, 1}, {3, 1}, {4, 2}};
    t.TenkoRecords.push_back(rc);

    QTemporaryDir photos;
    const BackupConfig imageConfig = TheConfig().ImageConfig;
    TheConfig().ImageConfig.Dir = photos.path();
    const QString path = RollCallPhotoPath(photos.path(), t.General.Date.date(), t.General.TruckID, t.General.ID,
                                           rc.EventSeqNo);
    QDir().mkpath(QFileInfo(path).path());
    if (gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb")) {
        const QByteArray raw = EncodeRawPhoto(demoFace());
        gzwrite(gz, raw.constData(), unsigned(raw.size()));
        gzclose(gz);
    }

    auto* w = new FrmRollCall;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->SetDataIndex(1);
    w->show();
    settle();
    shooter.reportMessages(name);
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(name.toLower(), name) + QStringLiteral(".png"));
    if (!w->PhotoWindow()) {
        err() << name << ": the photo did not show\n";
        ++shooter.failed;
    } else {
        const QPixmap left = w->grab(), right = w->PhotoWindow()->grab();
        QPixmap both(left.width() + right.width() + 8, qMax(left.height(), right.height()));
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawPixmap(0, 0, left);
        p.drawPixmap(left.width() + 8, 0, right);
        p.end();
        if (both.save(file)) {
            ++shooter.saved;
            err() << "saved " << file << " (" << both.width() << "x" << both.height() << ")\n";
        } else {
            ++shooter.failed;
            err() << name << ": could not write " << file << "\n";
        }
    }
    w->close();
    settle(100);
    t = TripRecords{};
    TenkoQuestions() = {TenkoQuestion{}};
    TheConfig().ImageConfig = imageConfig;
}
#endif

#if __has_include("triplist/FrmConsumpFuel.h") && __has_include("triplist/FrmCallConfig.h")
// The fuel entry form and the correction dialog on the first demo trip, and the roll-call
// question page.
void shootTripMaintenance(Shooter& shooter)
{
    const qint32 trip = qint32(NzInteger(TheDb().scalar(QStringLiteral("SELECT MIN(ID) FROM General"))));
    if (trip <= 0)
        return;
    putAway(shooter.shoot(QStringLiteral("frmConsumpFuel"), [trip]() -> QWidget* {
        auto* f = new FrmConsumpFuel;
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->setProperty("fmDRGID", QString::number(trip));
        f->setProperty("EndCheckFlg", QStringLiteral("False"));
        f->LoadForm();
        return f;
    }));
    putAway(shooter.shoot(QStringLiteral("frmDataRepair"), [trip]() -> QWidget* {
        auto* d = new FrmDataRepair;
        d->setAttribute(Qt::WA_DeleteOnClose);
        DbReader r = TheDb().query(QStringLiteral("SELECT DriversOfOp.DriverID,Trucks.TruckNo FROM General "
                                                  "INNER JOIN DriversOfOp ON DriversOfOp.GeneralID=General.ID "
                                                  "INNER JOIN Trucks ON Trucks.ID=General.TruckID WHERE General.ID=?"),
                                   {trip});
        if (r.ok() && r.next()) {
            d->setProperty("ID", trip);
            d->setProperty("DriverID", int(NzInteger(r.value(0))));
            d->setProperty("TruckNo", int(NzInteger(r.value(1))));
        }
        return d;
    }));
    putAway(shooter.shoot(QStringLiteral("frmCallConfig"), []() -> QWidget* {
        auto* page = new FrmCallConfig;
        page->setAttribute(Qt::WA_DeleteOnClose);
        return page;
    }));
}
#define ZZ_HAVE_TRIP_MAINTENANCE 1
#endif

#ifdef ZZ_HAVE_LOGGER_PAGE
// The logger configuration page with its hidden controls shown (as the service gesture shows
// them; no logger plugged in), and the unit preset viewer over a trip header with presets.
void shootLoggerWindows(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmGpsHardwareConfig"), []() -> QWidget* {
        auto* page = new FrmGpsHardwareConfig;
        page->ToggleHiddenDisplay();
        return page;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmDrvPref"), []() -> QWidget* {
        GeneralData g;
        g.MileageFlg = 1;
        g.PreHighLimit = 80;
        g.PreHighReset = 12.5;
        g.PreLowLimit = 60;
        g.PreLowReset = 5;
        g.PreStart = 7;
        g.PreAcc = 8;
        g.PreDeadZone = 10;
        g.PreDec = 0.25;
        return new FrmDrvPref(g, nullptr);
    }));
}
#endif


#ifdef ZZ_HAVE_CHART_SHEETS
// The chart sheets of the list's first trip: the preview at 1 hour around the middle of its
// driving (PrintPrv), and its first day page printed with the event strips to PDF and rendered
// by pdftoppm (ChartSheetPrinted).
void shootChartSheets(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString printed = QStringLiteral("ChartSheetPrinted");
    if (!shooter.wanted(QStringLiteral("PrintPrv")) && !shooter.wanted(printed))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "chart sheets: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    screen.Chart().PointerMove(middleOfDriving());
    screen.mnuTimeScale_Click(5);
    putAway(shooter.shoot(QStringLiteral("PrintPrv"), [&screen] {
        auto* preview = new PrintPrv(&screen);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->SetChartType(0);
        preview->SetScaleLeft(ChartShownRange{TheConfig().VisibleSpan, screen.Chart().ScaleLeft()}.FirstSecond());
        return preview;
    }));
    if (!shooter.wanted(printed))
        return;
    QTemporaryDir work;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.filePath(QStringLiteral("sheet.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    SheetJob job;
    job.FirstPage = job.LastPage = TheTrip().General.CurrentPage;
    job.EventStrips = true;
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(printed.toLower(), printed));
    if (PrintSheets(printer, TheTrip(), job, SheetOptions::FromConfig()) &&
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                                                       QStringLiteral("-singlefile"), printer.outputFileName(), file}) == 0) {
        ++shooter.saved;
        err() << "saved " << file << ".png\n";
    } else {
        ++shooter.failed;
        err() << printed << ": could not print or render the sheet\n";
    }
}
#endif
} // namespace

#ifdef ZZ_HAVE_ROUTE_MAP
// The route map draws on the coastline packages' folder; there are no address data.
void UseCoastlineMap()
{
    MapConfig& map = TheConfig().MapConfig;
    map.MapVersion = 2;
    if (map.MapDir.isEmpty())
        map.MapDir = QStringLiteral("/usr/share/gmt-gshhg");
    if (map.AdrDir.isEmpty())
        map.AdrDir = QStringLiteral("-");
    map.ViewChart = true;
}

// The route map on the opened demo trip (opened here when the chart shots did not): at the
// opening scale 1/12500 with the marker where the chart's cursor stands, then the whole route.
void shootRouteMap(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString near = QStringLiteral("FrmDataMap12500"), whole = QStringLiteral("FrmDataMapWhole");
    if (!shooter.wanted(near) && !shooter.wanted(whole))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "route map: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    screen.menGPS_Click(0);
    auto* window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    shooter.reportMessages(QStringLiteral("route map"));
    if (!window) {
        err() << "route map: the window did not open\n";
        ++shooter.failed;
        return;
    }
    window->resize(1100, 760);
    // The marker a quarter into the first day's driving, as the chart cursor would put it.
    const TripRecords& trip = TheTrip();
    const OpDataPage& page = trip.OpDataPages[1];
    qsizetype second = 1;
    qint64 moving = 0;
    for (qsizetype s = 1; s <= Ubound(page.Speed); ++s)
        if (page.Speed[size_t(s)] > 30 && ++moving == 1800) {
            second = s;
            break;
        }
    screen.SetCursol(page.PageStart.addSecs(second - 1));
    window->ViewTruckPosition(second, 1);
    window->SetCursol(page.PageStart.addSecs(second - 1));
    shooter.shoot(near, [window] { return window; });
    window->tbMenu_ButtonClick(QStringLiteral("tbAll"));
    shooter.shoot(whole, [window] { return window; });
    window->close();
}
#endif

#ifdef ZZ_HAVE_MAP_PICKER
// The place picker in approach-direction mode around the first demo trip's first position, the
// pointer north-east of the place; and the route map's printed page of that trip (printed to
// PDF and rendered by pdftoppm).
void shootPickerAndMapPrint(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString picker = QStringLiteral("FrmSelectMapApproach"), printed = QStringLiteral("FrmDataMapPrinted");
    if (!shooter.wanted(picker) && !shooter.wanted(printed))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "place picker and map print: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    const OpDataPage& page = TheTrip().OpDataPages[1];
    qint32 lat = 0, lon = 0;
    for (size_t i = 1; i < page.Latitude.size() && i < page.Longitude.size() && lat == 0; ++i)
        if (page.Latitude[i] > 0 && page.Longitude[i] > 0) {
            lat = page.Latitude[i];
            lon = page.Longitude[i];
        }
    putAway(shooter.shoot(picker, [&screen, lat, lon]() -> QWidget* {
        PlacePickState& pick = TheConfig().PlacePickState;
        pick.PlaceKind = 8;
        pick.RangeValues = {30, 25};
        auto* w = new FrmSelectMap(&screen);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setLatitude(MapLatText(lat));
        w->setLongitude(MapLonText(lon));
        w->resize(460, 440);
        w->show();
        settle();
        MapView* m = w->amMapSelectMap();
        w->amMap_MouseMove(m->width() / 2 + 70, m->height() / 2 - 110);
        return w;
    }));
    if (!shooter.wanted(printed))
        return;
    screen.menGPS_Click(0);
    auto* window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    shooter.reportMessages(printed);
    if (!window) {
        err() << printed << ": the route map did not open\n";
        ++shooter.failed;
        return;
    }
    window->resize(1000, 720);
    settle();
    QTemporaryDir work;
    QPrinter& printer = CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.filePath(QStringLiteral("map.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (GetIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName")).isEmpty())
        SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"),
                       QStringLiteral("PDF"));
    shooter.dialogs->printerSetupAnswers = {true};
    window->mnuPrint_Click();
    shooter.dialogs->entries.clear();
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(printed.toLower(), printed));
    if (QFile::exists(printer.outputFileName()) &&
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("90"), QStringLiteral("-png"),
                                                       QStringLiteral("-singlefile"), printer.outputFileName(), file}) == 0) {
        ++shooter.saved;
        err() << "saved " << file << ".png\n";
    } else {
        ++shooter.failed;
        err() << printed << ": could not print or render the page\n";
    }
    window->close();
}
#endif

#ifdef ZZ_HAVE_ROUTE_MAP
// The route map's places on the opened demo trip (registered places, event and alert balloons,
// a non-evaluation circle and a temporary-stop place with two approaches, put beside the
// route), then three demo trips compared in their colours with the legend.
void shootRouteMapLayers(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString places = QStringLiteral("FrmDataMapPlaces"), compared = QStringLiteral("FrmDataMapCompared");
    if (!shooter.wanted(places) && !shooter.wanted(compared))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "route map places: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    GlobalConfig& config = TheConfig();
    config.MapConfig.ViewPlace = {true, true, true};
    config.PreferenceConfig.HihyoukaCircle = 1;
    config.PreferenceConfig.DeadZoneRadius = 500;
    config.UseTemporarilyStop = true;
    screen.menGPS_Click(0);
    auto* window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    if (!window) {
        ++shooter.failed;
        return;
    }
    window->resize(1100, 760);
    const OpDataPage& page = TheTrip().OpDataPages[1];
    auto at = [&page](qsizetype k, qint32 north, qint32 east) {
        PlaceData p;
        k = std::clamp<qsizetype>(k, 1, std::min(Ubound(page.Latitude), Ubound(page.Longitude)));
        p.Latitude = page.Latitude[size_t(k)] + north;
        p.Longitude = page.Longitude[size_t(k)] + east;
        return p;
    };
    const qsizetype n = Ubound(page.Latitude);
    PlaceData depot = at(n / 3, 300, 300), nonEval = at(n / 3, -200, 400), stop = at(n / 3, 150, -350);
    depot.ID = 1;
    depot.Name = QStringLiteral("第一倉庫");
    nonEval.ID = 2;
    nonEval.Name = QStringLiteral("非評価センター");
    stop.ID = 3;
    stop.Name = QStringLiteral("一時停止交差点");
    stop.StopDirection = {90, 270, -1, -1};
    stop.StopRadius = {60, 60, 0, 0};
    stop.StopAngle = {30, 30, 0, 0};
    window->Places().MapPlaces = {PlaceData{}, depot, nonEval, stop};
    window->NonEvalPlaces = {PlaceData{}, nonEval};
    window->StopPlaces = {PlaceData{}, stop};
    window->ClearAmRoot();
    window->ViewRootObjectKairiTop();
    window->DeletePlaceLayer(0);
    window->ShowPlaceLayer(0);
    window->amMap()->jumpMap(depot.Longitude / 60000.0, depot.Latitude / 60000.0, 9, 0);
    window->mnuScale_Click(9);
    shooter.shoot(places, [window] { return window; });
    window->close();
    config.MapConfig.ViewPlace = {true, false, false};

    // Three trips of the demo data compared.
    std::vector<qint32> ids;
    DbReader r = TheDb().query(QStringLiteral("SELECT ID FROM General ORDER BY ID"));
    while (r.ok() && r.next() && ids.size() < 3)
        ids.push_back(qint32(NzInteger(r.value(0))));
    r.close();
    if (ids.size() < 2 || !shooter.wanted(compared))
        return;
    MultiTripSelection& sel = config.MultiTripSelection;
    const qint32 colours[3] = {0x0000FF, 0x00A000, 0xFF0000};
    sel.Count = sel.CountCopy = qint32(ids.size());
    for (size_t k = 1; k <= ids.size(); ++k) {
        sel.IDs[k] = ids[k - 1];
        sel.Colors[k] = colours[k - 1];
        sel.Labels[k] = QStringLiteral("デモ運行 %1").arg(ids[k - 1]);
    }
    screen.ShowMultiTripMap();
    window = WindowRegistry::FindAs<FrmDataMap>(QStringLiteral("frmDataMap"));
    if (!window) {
        ++shooter.failed;
        return;
    }
    window->resize(1100, 760);
    double minLon = sel.LongitudeRange[1], minLat = sel.LatitudeRange[1], maxLon = sel.LongitudeRange[2],
           maxLat = sel.LatitudeRange[2];
    window->ChangeMapScaleMax(minLon, minLat, maxLon, maxLat, false);
    shooter.shoot(compared, [window] { return window; });
    window->close();
    sel.Count = sel.CountCopy = 0;
}
#endif

#ifdef ZZ_HAVE_COMPANION_WINDOWS
// The chart's companion windows on the opened demo trip (opened here when no earlier shot did):
// both summaries with their event lists, the speed spectrum of one hour, the colour page and
// the option-button names of the trip's first driver.
void shootCompanionWindows(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QStringList names = {QStringLiteral("SummaryForm"), QStringLiteral("GpsSummaryForm"), QStringLiteral("FftForm"),
                               QStringLiteral("FrmColorSet"), QStringLiteral("FrmOptionName")};
    if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return shooter.wanted(n); }))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "companion windows: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    screen.Chart().PointerMove(middleOfDriving());
    screen.mnuTimeScale_Click(5);
    for (const QString& form : {names[0], names[1]})
        putAway(shooter.shoot(form, [&screen, form]() -> QWidget* {
            auto* w = qobject_cast<TripSummaryWindow*>(WindowRegistry::Load(form, &screen));
            if (!w)
                return nullptr;
            w->DispData();
            w->cmdEvent_Click();
            return w;
        }));
    putAway(shooter.shoot(names[2], [&screen]() -> QWidget* {
        auto* w = qobject_cast<FftForm*>(WindowRegistry::Load(QStringLiteral("FftForm"), &screen));
        if (w) {
            w->show();
            w->DrawChart();
        }
        return w;
    }));
    putAway(shooter.shoot(names[3], [] {
        auto* w = new FrmColorSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    putAway(shooter.shoot(names[4], [&screen] {
        auto* w = new FrmOptionName(&screen);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->SetDriverID(TheTrip().General.Drivers[0].DriverID);
        w->SetDriverName(TheTrip().General.Drivers[0].DriverName);
        return w;
    }));
}
#endif

#ifdef ZZ_HAVE_COMPANION_WINDOWS
// The event legend, opened as the view menu's 凡例 opens it.
void shootColorSample(Shooter& shooter, MainScreen& screen)
{
    putAway(shooter.shoot(QStringLiteral("FrmColorSample"), [&screen]() -> QWidget* {
        if (auto* legend = screen.findChild<QAction*>(QStringLiteral("menColorSample")))
            legend->trigger();
        return WindowRegistry::Find(QStringLiteral("frmColorSample"));
    }));
}
#endif

#ifdef ZZ_HAVE_COMPANION_WINDOWS
// The three search dialogs on the opened demo trip, each showing its first hit, closed after
// their picture. The demo cards record no temporary stops: two are added to the opened trip for
// the picture and taken away again.
void shootSearchDialogs(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QStringList names = {QStringLiteral("DialogFind"), QStringLiteral("DialogKairi"), QStringLiteral("DialogTeisi")};
    if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return shooter.wanted(n); }))
        return;
    ListDemoWeek(day);
    screen.show();
    TripRecords& trip = TheTrip();
    if (trip.General.ID <= 0)
        openFirstTrip(screen);
    if (trip.General.ID <= 0 || Ubound(trip.OpDataPages) < 1) {
        err() << "search dialogs: no trip opened, skipped\n";
        ++shooter.failed;
        return;
    }
    const size_t eventCount = trip.TripEvents.size();
    const bool hasStops = std::any_of(trip.TripEvents.begin(), trip.TripEvents.end(),
                                      [](const EventData& e) { return e.EventNo == 107 || e.EventNo == 108; });
    if (!hasStops) {
        const QDateTime mid(trip.OpDataPages[1].PageStart.date(), QTime(0, 0).addSecs(middleOfDriving()));
        for (const auto& [offset, code] : {std::pair{0, 107}, std::pair{300, 108}}) {
            EventData e;
            e.Date = mid.addSecs(offset);
            e.EventNo = code;
            trip.TripEvents.push_back(e);
        }
    }
    for (const QString& form : names) {
        QWidget* w = shooter.shoot(form, [&screen, form]() -> QWidget* {
            QWidget* dialog = WindowRegistry::Load(form, &screen);
            if (!dialog)
                return nullptr;
            dialog->setWindowFlag(Qt::Window, true);
            dialog->show();
            // Criteria the demo drives meet: from 20 km/h, 5 km/h within 5 seconds, or 5 km/h off
            // the ideal speed.
            const QStringList criteria = {QStringLiteral("20"), QStringLiteral("5"), QStringLiteral("5")};
            for (int i = 0; i < (form == QLatin1String("DialogFind") ? 3 : form == QLatin1String("DialogKairi") ? 2 : 0); ++i)
                if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(i)))
                    box->setText(criteria[i]);
            if (auto* search = dialog->findChild<QPushButton*>(QStringLiteral("cmdSearch_0")))
                search->click();
            return dialog;
        });
        if (w)
            w->close();
        settle(100);
    }
    trip.TripEvents.resize(eventCount);
}
#endif

#ifdef ZZ_HAVE_DB_ADMIN
// The export/import window, the maintenance window and the database and administrator pages,
// each as it opens (the pages at the size the settings window gives them).
void shootDatabaseWindows(Shooter& shooter, QWidget* owner)
{
    putAway(shooter.shoot(QStringLiteral("FrmDBBackup"), [owner] { return new FrmDBBackup(owner); }));
    putAway(shooter.shoot(QStringLiteral("FrmDBMaintenance"), [owner] { return new FrmDBMaintenance(owner); }));
    putAway(shooter.shoot(QStringLiteral("FrmDatabaseConfig"), [] {
        auto* page = new FrmDatabaseConfig;
        page->resize(516, 542);
        return page;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmUserSet"), [] {
        auto* page = new FrmUserSet;
        page->resize(512, 542);
        return page;
    }));
}
#endif

#ifdef ZZ_HAVE_TEMPLATE_EDITOR
// The template editor on the default template: its thresholds, then its low-speed curve with a
// point held (its percentage and the distribution's statistics shown).
void shootTemplateEditor(Shooter& shooter)
{
    auto open = [](int tab) {
        auto* w = new FrmTemplate;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(560, 640);
        auto* list = w->findChild<QComboBox*>(QStringLiteral("cmbTemplate"));
        const int at = list ? list->findText(QStringLiteral("MODEL_GPS")) : -1;
        if (at > 0) {
            list->setCurrentIndex(at);
            emit list->activated(at);
        }
        if (auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabTemplate")))
            tabs->setCurrentIndex(tab);
        return w;
    };
    putAway(shooter.shoot(QStringLiteral("FrmTemplate"), [&]() -> QWidget* { return open(0); }));
    putAway(shooter.shoot(QStringLiteral("FrmTemplateCurve"), [&]() -> QWidget* {
        FrmTemplate* w = open(1);
        w->show();
        settle(200);
        if (CurveCanvas* c = w->canvas(0)) {
            const QPoint at = c->pointCentrePixels(3);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), c->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c, &press);
        }
        return w;
    }));
}
#endif

// The template assignment pages and the default-template dialog, the place-master import, the
// organisation ranking dialog and the event-button CSV window, each as its menu or tree opens it.
void shootAssignmentAndBatchWindows(Shooter& shooter, const QDate& day)
{
    const auto plain = [&shooter](const QString& name, const std::function<QWidget*()>& make) {
        putAway(shooter.shoot(name, [&make]() -> QWidget* {
            QWidget* w = make();
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        }));
    };
    plain(QStringLiteral("FrmSelectTemplate"), [] {
        auto* w = new FrmSelectTemplate;
        w->SetDefaultCriterionID(QStringLiteral("MODEL_GPS"));
        return w;
    });
    plain(QStringLiteral("FrmSaveTemplateTrucks"), [] {
        auto* w = new FrmSaveTemplateTrucks;
        w->resize(560, 600);
        return w;
    });
    plain(QStringLiteral("FrmSaveCriterionHistory"), [] {
        auto* w = new FrmSaveCriterionHistory;
        w->resize(560, 600);
        return w;
    });
    plain(QStringLiteral("FrmInportPlaceM"), [] { return new FrmInportPlaceM; });
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    plain(QStringLiteral("FrmBatchQEZ"), [] {
        auto* w = new FrmBatchQEZ;
        w->SetMode(1);
        return w;
    });
    BatchDialogFrame::SetTodayFunction(nullptr);
    plain(QStringLiteral("FrmCSV"), [] {
        auto* w = new FrmCSV;
        w->SetMode(1);
        return w;
    });
}

#ifdef ZZ_HAVE_DAILY_REPORT_PAGE
// The first printed page of the daily report: the truck template laid out from data sheets
// filled as the report fills them.
void shootDailyReportPage(Shooter& shooter)
{
    const QString name = QStringLiteral("DailyReport");
    if (!shooter.wanted(name))
        return;
    using namespace DailyReport;
    RegisterDailyReportTemplates();
    QTemporaryDir graphs;
    const std::unique_ptr<Workbook> book = BuildDailyReportTemplate(DailyReportStyle::Speed, kGpsReportDefinition);
    Worksheet& s2 = book->sheet(QStringLiteral("Sheet2"));
    Worksheet& s3 = book->sheet(QStringLiteral("Sheet3"));
    const QDateTime start(QDate(2024, 5, 6), QTime(8, 40));
    const QDateTime end = start.addSecs(2 * 3600 + 35 * 60);

    // A speed graph page as the report draws it: hours 8 to 11, a line every hour, the speed
    // of a made-up drive. (The report's own drawing cannot share this program's headers.)
    QImage graph(3625, 396, QImage::Format_RGB32);
    graph.fill(Qt::white);
    {
        QPainter g(&graph);
        g.setPen(QPen(Qt::black, 3));
        const double left = 130, right = 3600, top = 20, bottom = 370;
        g.drawRect(QRectF(left, top, right - left, bottom - top));
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPixelSize(56);
        g.setFont(font);
        for (int h = 0; h <= 3; ++h) {
            const double x = left + (right - left) * h / 3;
            g.setPen(QPen(QColor(160, 160, 160), 2));
            g.drawLine(QPointF(x, top), QPointF(x, bottom));
            g.setPen(Qt::black);
            g.drawText(QRectF(x + 8, bottom - 64, 200, 60), Qt::AlignLeft, QStringLiteral("%1:00").arg(8 + h));
        }
        for (int v = 20; v <= 100; v += 20) {
            const double y = bottom - (bottom - top) * v / 120;
            g.setPen(QPen(QColor(200, 200, 200), 2, Qt::DotLine));
            g.drawLine(QPointF(left, y), QPointF(right, y));
            g.setPen(Qt::black);
            g.drawText(QRectF(0, y - 30, left - 8, 60), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        }
        QPolygonF line;
        const int seconds = int(start.secsTo(end));
        const int from = start.time().minute() * 60;
        for (int i = 0; i <= seconds; i += 10) {
            const double leg = std::fmod(i, 900.0);
            const double cruise = 42 + 14 * std::sin(i / 700.0) + 5 * std::sin(i / 37.0);
            const double v = leg < 60 ? cruise * leg / 60 : leg > 840 ? cruise * (900 - leg) / 60 : cruise;
            line << QPointF(left + (right - left) * (from + i) / (3 * 3600.0), bottom - (bottom - top) * v / 120);
        }
        g.setPen(QPen(QColor(0, 96, 192), 5));
        g.drawPolyline(line);
    }
    const QString prefix = QDir(graphs.path()).filePath(QStringLiteral("Speed1_"));
    const int files = graph.save(prefix + QStringLiteral("1.bmp"), "BMP") ? 1 : 0;

    QVariantList first(46, QStringLiteral("'-")), second(46, QStringLiteral("'-"));
    first[0] = 1;
    first[1] = start.toString(QStringLiteral("yyyy/MM/dd"));
    first[2] = 3;
    first[3] = 1203;
    first[4] = start;
    first[5] = end;
    first[6] = 1;
    first[7] = 86.4;
    first[12] = QStringLiteral("02:21:30,2,1,87.5,B,停止線の手前で確実に止まりましょう。");
    first[13] = QStringLiteral("00:14:10");
    first[14] = QStringLiteral("00:03:20");
    first[15] = 23.5;
    first[16] = 3;
    first[17] = 4;
    first[20] = 68;
    first[23] = 31.2;
    first[24] = 28.0;
    first[25] = 4.1;
    first[34] = QStringLiteral("23.5% (5回)");
    first[35] = 2.4;
    first[36] = 6.8;
    first[40] = QStringLiteral("0.142");
    first[41] = QStringLiteral("0.201");
    first[42] = QStringLiteral("0.156");
    first[43] = QStringLiteral("0.118");
    first[44] = QStringLiteral("0.097");
    first[45] = QStringLiteral("---");
    second[0] = QStringLiteral("12");
    second[1] = QStringLiteral("山田 太郎");
    const QStringList times{QStringLiteral("03:05:00"), QStringLiteral("02:50:00"), QStringLiteral("02:21:30"),
                            QStringLiteral("00:18:00"), QStringLiteral("00:00:00"), QStringLiteral("00:10:30"),
                            QStringLiteral("00:15:00"), QStringLiteral("00:00:00"), QStringLiteral("00:00:00"),
                            QStringLiteral("00:00:00")};
    for (int i = 0; i < 10; ++i)
        second[2 + i] = times[i];
    second[25] = QStringLiteral("1");
    second[26] = QStringLiteral("本社営業所");
    second[30] = QStringLiteral("3");
    second[35] = QStringLiteral("品川100あ12-34");
    second[36] = 23.1;
    s2.setValues(1, 1, {first, second});
    s2.setValues(6, 1, {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("急加速"),
                         QStringLiteral("2024/05/06 09:12:40"), QStringLiteral("東京都品川区東品川二丁目"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("急減速"),
                         QStringLiteral("2024/05/06 10:03:05"), QStringLiteral("東京都大田区平和島一丁目"), QStringLiteral("0")},
                        {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("一時停止"),
                         QStringLiteral("2024/05/06 10:41:55"), QStringLiteral("本社営業所"), QStringLiteral("0")}});

    QList<QVariantList> grid(4, QVariantList(17, QStringLiteral("'--")));
    const QList<std::tuple<int, double, const char*, const char*>> items{
        {0, 78, "A", "波状運転は少なく、なめらかな運転です。"},
        {3, 64, "B", "急な加速・減速がありました。早めのアクセル操作を心がけましょう。"},
        {4, 82, "A", "速度の分布は基準に近い運転です。"},
        {6, 55, "C", "停車中のアイドリングが長めです。"},
        {12, 71, "B", "全体として安定した運転です。"}};
    for (const auto& [column, score, grade, comment] : items) {
        grid[0][column] = score;
        grid[2][column] = QString::fromUtf8(grade);
        grid[3][column] = QString::fromUtf8(comment);
    }
    grid[1][0] = QStringLiteral("0.14");
    grid[1][3] = QStringLiteral("7");
    grid[1][6] = QStringLiteral("23.5");
    const double bands[4] = {0.20, 0.16, 0.12, 0.10};
    for (int b = 0; b < 4; ++b) {
        grid[0][13 + b] = 60 + 10 * b;
        grid[1][13 + b] = QString::number(bands[b], 'f', 2);
        grid[2][13 + b] = b < 2 ? QStringLiteral("B") : QStringLiteral("A");
    }
    s3.setValues(2, 1, grid);
    const double actual[11] = {0, 0, 0, 0.01, 0.04, 0.12, 0.22, 0.25, 0.16, 0.09, 0.11};
    const double ideal[11] = {0, 0, 0, 0.02, 0.06, 0.15, 0.24, 0.22, 0.14, 0.08, 0.09};
    for (int c = 1; c <= 11; ++c) {
        const int band = 11 - c;
        const QString share = QString::number(actual[band] * 100, 'f', 2) + QStringLiteral("%)");
        s3.setValue(6, c, c == 1 ? QStringLiteral("100km/h～ (") + share
                                 : QStringLiteral("～%1km/h (%2").arg(100 - 10 * (c - 2)).arg(actual[band] < 0.0995 ? QStringLiteral("  ") + share : share));
        s3.setValue(7, c, actual[band]);
        s3.setValue(8, c, ideal[band]);
    }
    s3.setValues(9, 1, {{3.1, 2.6, 3.3, 2.2}});
    if (files > 0)
        s3.setValues(1, 1, {{QString(), QString(), QString(), files, 3, prefix}});
    s3.setValue(1, 1, QStringLiteral("1"));

    ListReport::ActivateSheet(*book, 2, true);
    ListReport::ActivateSheet(*book, 1, true);
    const Worksheet& print = book->sheet(1);
    SheetPainter painter(print);
    const QPageLayout layout = painter.pageLayout();
    const double dpi = 110;
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    QImage page(qRound(paper.width() * dpi / 72), qRound(paper.height() * dpi / 72), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(dpi / 72, dpi / 72);
    p.translate(layout.paintRect(QPageLayout::Point).topLeft());
    painter.paintPage(p, 0);
    p.end();
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(name.toLower(), name) + QStringLiteral(".png"));
    if (page.save(file)) {
        ++shooter.saved;
        err() << "saved " << file << " (" << page.width() << "x" << page.height() << ")\n";
    } else {
        err() << name << ": could not save " << file << "\n";
        ++shooter.failed;
    }
}
#endif

#ifdef ZZ_HAVE_ROUTE_MAP
// The visit registration window on the opened demo trip, the first work-list row clicked so
// that the registration panel and the map show its position.
void shootVisitRegistration(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString name = QStringLiteral("FrmEditRept");
    if (!shooter.wanted(name))
        return;
    ListDemoWeek(day);
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "visit registration: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    UseCoastlineMap();
    putAway(shooter.shoot(name, [&screen]() -> QWidget* {
        auto* w = new FrmEditRept(&screen);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        if (auto* grid = w->findChild<QTableWidget*>(QStringLiteral("flxEvent")); grid && grid->rowCount() > 0) {
            grid->setCurrentCell(0, 1);
            emit grid->cellClicked(0, 1);
        }
        return w;
    }));
}
#endif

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
    parser.addOption(dayOption);
    parser.addOption(onlyOption);
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    Shooter shooter;
    shooter.folder = parser.positionalArguments().front();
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
    auto openMainWindow = []() -> QWidget* {
#ifdef ZZ_HAVE_MAIN_SCREEN
        auto* window = new MainScreen;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->SetProgramName(QStringLiteral("zizodazuda"));
        if (!window->FormLoad()) {
            delete window;
            return nullptr;
        }
        window->show();
        return window;
#else
        return OpenMainScreen() ? WindowRegistry::Find(QStringLiteral("MainScreen")) : nullptr;
#endif
    };
    QWidget* mainWindow = nullptr;
    shooter.shoot(QStringLiteral("MainScreen"), [&] { return mainWindow = openMainWindow(); });
    if (!mainWindow)   // the other windows expect the loaded main window
        mainWindow = openMainWindow();
    shooter.reportMessages(QStringLiteral("MainScreen"));

    putAway(shooter.shoot(QStringLiteral("FrmAbout"), [mainWindow] {
        AboutFacts facts = CurrentAboutFacts();
        facts.programName = QStringLiteral("zizodazuda");
        return new FrmAbout(mainWindow, facts);
    }));

#ifdef ZZ_HAVE_SETTINGS_WINDOW
    QWidget* settingsWindow = shooter.shoot(QStringLiteral("FrmSettingMDI"), [mainWindow]() -> QWidget* {
        auto* mdi = qobject_cast<FrmSettingMDI*>(WindowRegistry::Load(QStringLiteral("frmSettingMDI"), mainWindow));
        if (!mdi)
            return nullptr;
        // The settings-file import page.
        if (QTreeWidgetItem* node = mdi->adminMenu() ? mdi->adminMenu()->node(QStringLiteral("91Menu")) : nullptr) {
            mdi->adminMenu()->tvMenu()->setCurrentItem(node);
            mdi->adminMenu()->NodeClick(node);
        }
        return mdi;
    });
    if (settingsWindow)
        settingsWindow->close();
#else
    err() << "FrmSettingMDI: not built yet, skipped\n";
#endif

    putAway(shooter.shoot(QStringLiteral("FrmMaintenanceLogon"), [mainWindow] {
        return WindowRegistry::Load(QStringLiteral("frmMaintenanceLogon"), mainWindow);
    }));

#ifdef ZZ_HAVE_RANK_SETTING
    shootRankSetting(shooter);
#endif
#ifdef ZZ_HAVE_REPORT_SET
    shootReportSet(shooter);
#endif
#ifdef ZZ_HAVE_INSTALLATION_PAGES
    shootInstallationPages(shooter);
#endif
#ifdef ZZ_HAVE_STOP_DETAILS
    shootStopDetails(shooter);
#endif
#ifdef ZZ_HAVE_MASTER_PAGE
    shootMasterPages(shooter);
#endif
#ifdef ZZ_HAVE_CORRECTION_PAGES
    shootCorrectionPages(shooter);
#endif
#ifdef ZZ_HAVE_TEMPLATE_EDITOR
    shootTemplateEditor(shooter);
#endif
    shootAssignmentAndBatchWindows(shooter, day);
#ifdef ZZ_HAVE_DB_ADMIN
    shootDatabaseWindows(shooter, mainWindow);
#endif

#ifdef ZZ_HAVE_TRIP_LIST
    putAway(shooter.shoot(QStringLiteral("DataOpen"), [mainWindow, day]() -> QWidget* {
        DataOpenSetup setup = DataOpenSetup::FromConfig();
        setup.Today = day;
        return new DataOpen(setup, mainWindow);
    }));
#else
    err() << "DataOpen: not built yet, skipped\n";
#endif

#ifdef ZZ_HAVE_MASTER_PICKER
    shooter.shoot(QStringLiteral("FrmSelectMaster"), [mainWindow, day]() -> QWidget* {
        auto* picker = new FrmSelectMaster(mainWindow);
        picker->MasterType = 6;   // vehicles with trips in the week up to the day, as the trip list asks
        picker->SelectDate = day;
        picker->LoadForm();
        return picker;
    });
#else
    err() << "FrmSelectMaster: not built yet, skipped\n";
#endif

#ifdef ZZ_HAVE_CHART
    // The chart: the first demo trip opened through the Open command, at 24 hours; at 1 hour
    // around the middle of its driving with a half-hour section marked; then the compact view.
    const QStringList chartShots = {QStringLiteral("MainScreenChart24h"), QStringLiteral("MainScreenChart1h"),
                                    QStringLiteral("MainScreenCompact")};
    auto* screen = qobject_cast<MainScreen*>(mainWindow);
    if (screen && std::any_of(chartShots.begin(), chartShots.end(), [&](const QString& n) { return shooter.wanted(n); })) {
        ListDemoWeek(day);
        screen->show();
        screen->raise();
        const qint32 id = openFirstTrip(*screen);
        shooter.reportMessages(QStringLiteral("Open"));
        auto* chart = dynamic_cast<ChartTripView*>(&screen->Chart());
        if (id <= 0 || !chart) {
            err() << "chart: " << (chart ? "no trip could be opened" : "the main window has no chart view")
                  << ", skipped\n";
            ++shooter.failed;
        } else {
            err() << "chart: trip " << id << " opened\n";
            shooter.shoot(chartShots[0], [screen] { return screen; });

            const qint32 middle = middleOfDriving();
            chart->PointerMove(middle);
            screen->mnuTimeScale_Click(5);   // 1 hour around the cursor
            chart->StartSection(middle - 1200);
            chart->PointerMove(middle + 600);
            chart->EndSection(middle + 600);
            chart->PointerMove(middle);
            shooter.shoot(chartShots[1], [screen] { return screen; });

            screen->ChengeViewMode();
            chart->PointerMove(middle);   // as the mouse over the chart fills the readout window
            if (!screen->CompactView) {
                err() << "chart: the compact view did not open\n";
                ++shooter.failed;
            } else if (shooter.wanted(chartShots[2])) {
                // The view spans the main window and its two satellites: the screen's picture
                // of the area they cover (the small return button sits in the screen's corner,
                // far away, and is left out).
                settle();
                QRect area = screen->frameGeometry();
                for (const char* name : {"frmSepDisp", "frmSepSectDisp"})
                    if (QWidget* w = WindowRegistry::Find(QLatin1String(name)); w && w->isVisible())
                        area |= w->frameGeometry();
                const QString file =
                    QDir(shooter.folder).filePath(shooter.only.value(chartShots[2].toLower(), chartShots[2]) + QStringLiteral(".png"));
                QScreen* display = screen->screen();
                const QPixmap picture = display ? display->grabWindow(0, area.x(), area.y(), area.width(), area.height()) : QPixmap();
                if (!picture.isNull() && picture.save(file)) {
                    ++shooter.saved;
                    err() << "saved " << file << " (" << area.width() << "x" << area.height() << ")\n";
                } else {
                    ++shooter.failed;
                    err() << chartShots[2] << ": could not write " << file << "\n";
                }
            }
            shooter.reportMessages(QStringLiteral("chart"));
        }
    }
#else
    err() << "chart: not built yet, skipped\n";
#endif

#ifdef ZZ_HAVE_ROUTE_MAP
    if (auto* mapScreen = qobject_cast<MainScreen*>(mainWindow))
        shootRouteMap(shooter, *mapScreen, day);
    if (auto* mapScreen = qobject_cast<MainScreen*>(mainWindow))
        shootRouteMapLayers(shooter, *mapScreen, day);
#endif

#ifdef ZZ_HAVE_MAP_PICKER
    if (auto* pickerScreen = qobject_cast<MainScreen*>(mainWindow))
        shootPickerAndMapPrint(shooter, *pickerScreen, day);
#endif

#ifdef ZZ_HAVE_CARD_IMPORT
    QTemporaryDir cardFolder;
    QWidget* cardWindow = shooter.shoot(QStringLiteral("FrmFlashData"), [mainWindow, &cardFolder] {
        return importCardWindow(mainWindow, cardFolder.filePath(QStringLiteral("CARD")));
    });
    if (cardWindow) {
        cardWindow->close();   // stops the import server
        SetDriveService(nullptr);
    }
#else
    err() << "FrmFlashData: not built yet, skipped\n";
#endif

#ifdef ZZ_HAVE_LOGGER_IMPORT
    QTemporaryDir loggerFolder;
    QWidget* loggerWindow = shooter.shoot(QStringLiteral("FrmFNaviData"), [mainWindow, &shooter, &loggerFolder] {
        return importLoggerWindow(mainWindow, shooter.dialogs, loggerFolder.filePath(QStringLiteral("backup")));
    });
    if (loggerWindow)
        loggerWindow->close();   // stops the import server
#endif

#ifdef ZZ_HAVE_LOGGER_READ_SHOTS
    {
        LoggerReadShot read;
        shooter.shoot(QStringLiteral("FrmFNaviData-reading"), [mainWindow, &read] { return read.start(mainWindow); });
        read.finish();
        shootLoggerSettingsAndExport(shooter, mainWindow, day);
    }
#endif

#ifdef ZZ_HAVE_CHART_SHEETS
    if (auto* sheetScreen = qobject_cast<MainScreen*>(mainWindow))
        shootChartSheets(shooter, *sheetScreen, day);
#endif

#ifdef ZZ_HAVE_LOGGER_PAGE
    shootLoggerWindows(shooter);
#endif
#ifdef ZZ_HAVE_TRIP_MAINTENANCE
    shootTripMaintenance(shooter);
#endif
#ifdef ZZ_HAVE_ROLL_CALL
    shootRollCall(shooter);
#endif
#ifdef ZZ_HAVE_WAVE_RANKING
    shootWaveRankingPreview(shooter, day);
#endif
#ifdef ZZ_HAVE_POINT_RANKING
    shootPointRanking(shooter, day);
#endif
#ifdef ZZ_HAVE_TS_RANK
    shootTSRank(shooter, day);
#endif
#ifdef ZZ_HAVE_FUEL_IDLING
    shootFuelIdling(shooter, day);
#endif
#ifdef ZZ_HAVE_IDEAL_CHECK_LIST
    shootCheckLists(shooter, day);
#endif
#ifdef ZZ_HAVE_ACCDEC_MAP
    shootAccDecMap(shooter, day);
#endif
#ifdef ZZ_HAVE_BATCH_RANKING
    shootBatchRanking(shooter);
#endif

#ifdef ZZ_HAVE_COMPANION_WINDOWS
    if (auto* companionScreen = qobject_cast<MainScreen*>(mainWindow)) {
        shootCompanionWindows(shooter, *companionScreen, day);
        shootColorSample(shooter, *companionScreen);
    }
    if (auto* searchScreen = qobject_cast<MainScreen*>(mainWindow))
        shootSearchDialogs(shooter, *searchScreen, day);
#endif

#ifdef ZZ_HAVE_DAILY_REPORT_PAGE
    shootDailyReportPage(shooter);
#endif

#ifdef ZZ_HAVE_ROUTE_MAP
    if (auto* visitScreen = qobject_cast<MainScreen*>(mainWindow))
        shootVisitRegistration(shooter, *visitScreen, day);
#endif

    err() << shooter.saved << " pictures in " << shooter.folder << "\n";
    return shooter.failed == 0 ? 0 : 1;
}
