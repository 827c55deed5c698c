// The devices' and import family: the card and logger windows after an import through the
// import server, the logger window while it reads a simulated logger, the logger read settings,
// the consulting-data export, the logger configuration page and the unit preset viewer.
#include "ShotSupport.h"
#include "Shots.h"

#include "core/CompanionPrograms.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "devicewindows/FrmDrvPref.h"
#include "devicewindows/FrmGpsHardwareConfig.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/LoggerGenerator.h"
#include "fixtures/SimulatedGpsLogger.h"
#include "import/FrmFNaviData.h"
#include "import/FrmFlashData.h"
#include "import/FrmGPSConfig.h"
#include "import/FrmIOData.h"
#include "platform/Drives.h"
#include "platform/GpsCom.h"
#include "trip/TripData.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProgressBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace shots {
namespace {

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

// Starts the import server from the program folder and gives it the time it needs to listen:
// the windows connect a second after starting it.
void StartImportServerListening()
{
    if (!StartImportServer())
        return;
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

// The card window after reading a generated one-day card through the import server started
// from the program folder (the clearing question is answered "no").
QWidget* importCardWindow(QWidget* owner, const QString& cardRoot)
{
    cardgen::WriteCard(cardgen::DemoScript(1, 1), cardRoot, cardgen::CardForm::Archive);
    SetDriveService(std::make_unique<PictureCardDrive>(cardRoot));
    TheConfig().FlashDataConfig.DReport = false;
    TheConfig().FlashDataConfig.Eject = true;
    StartImportServerListening();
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

// The logger window after importing a one-day backup folder (a generated track file) for the
// first listed driver and vehicle; the picker is answered with the folder.
QWidget* importLoggerWindow(QWidget* owner, ScriptedDialogService* dialogs, const QString& folder)
{
    loggergen::Script script = loggergen::DemoScript(1, false);
    script.Satellites = false;
    loggergen::WriteTrackFolder(script, folder);
    TheConfig().FlashDataConfig.HardType = 2;
    TheConfig().FlashDataConfig.DReport = false;
    StartImportServerListening();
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
} // namespace

// The card and logger windows after their imports and while the logger reads, then the logger's
// read settings and export; an import window closed after its picture stops its import server.
void shootImportWindows(Shooter& shooter, QWidget* owner, const QDate& day)
{
    QTemporaryDir cardFolder;
    QWidget* cardWindow = shooter.shoot(QStringLiteral("FrmFlashData"), [owner, &cardFolder] {
        return importCardWindow(owner, cardFolder.filePath(QStringLiteral("CARD")));
    });
    if (cardWindow) {
        cardWindow->close();   // stops the import server
        SetDriveService(nullptr);
    }

    QTemporaryDir loggerFolder;
    QWidget* loggerWindow = shooter.shoot(QStringLiteral("FrmFNaviData"), [owner, &shooter, &loggerFolder] {
        return importLoggerWindow(owner, shooter.dialogs, loggerFolder.filePath(QStringLiteral("backup")));
    });
    if (loggerWindow)
        loggerWindow->close();   // stops the import server

    LoggerReadShot read;
    shooter.shoot(QStringLiteral("FrmFNaviData-reading"), [owner, &read] { return read.start(owner); });
    read.finish();
    shootLoggerSettingsAndExport(shooter, owner, day);
}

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

} // namespace shots
