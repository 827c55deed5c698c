/*
 * Takes trip data from a logger, or from a folder of saved data, to a registration in the
 * database. StartReadData() checks the selection and sets a reader going or fills the work folder;
 * StartRegistration() then asks the import server to read that folder, and the client's signals
 * lead to AfterImport() or to an early end. Two timers drive the readers by polling, and both
 * readers share one port object. Reading and registering go on after StartReadData() has returned,
 * so callers learn of the end through importEnded.
 */
#include "import/LoggerImport.h"

#include "core/CommonHelpers.h"
#include "core/CompanionPrograms.h"
#include "core/ConfigLoader.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "core/clsAlarmLong.h"
#include "core/clsMsgString.h"
#include "devices/GpsLoggerRead.h"
#include "devices/MtkDownload.h"
#include "devices/TankLoggerRead.h"
#include "devices/WholeFlashImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Interval of both polling timers; each timeout moves a running reader on by one tick().
constexpr int kTickMs = 10;

void ShowReadError(const QString& description)
{
    Dialogs().message(DialogIcon::Critical, QStringLiteral("読込エラー"), QStringLiteral("GPSロガー読込中：%1(0)").arg(description));
}
} // namespace

// The timers become children of timerOwner when one is given, otherwise of this object. The
// destructor still stops them through Abort(), so a given owner has to be alive at that moment.
LoggerImport::LoggerImport(LoggerImportHost& host, QObject* timerOwner)
    : host_(host),
      gps_(std::make_unique<GpsLoggerRead>(port_)),
      tank_(std::make_unique<TankLoggerRead>(port_)),
      client_(KvxWindowKind::Logger),
      gpsCheck_(new QTimer(timerOwner ? timerOwner : this)),
      gpsCheckT_(new QTimer(timerOwner ? timerOwner : this))
{
    gpsCheck_->setObjectName(QStringLiteral("GpsCheck"));
    gpsCheckT_->setObjectName(QStringLiteral("GpsCheckT"));
    gpsCheck_->setInterval(kTickMs);
    gpsCheckT_->setInterval(kTickMs);
    // tick() may end the run, so the state is asked again afterwards and the timer stops itself in
    // the same timeout. startTimers() sets it going for the next run.
    connect(gpsCheck_, &QTimer::timeout, this, [this] {
        if (gps_->IsRunning())
            gps_->tick();
        if (!gps_->IsRunning())
            gpsCheck_->stop();
    });
    connect(gpsCheckT_, &QTimer::timeout, this, [this] {
        if (tank_->IsRunning())
            tank_->tick();
        if (!tank_->IsRunning())
            gpsCheckT_->stop();
    });
    // The GPS reader can set the tank reader going through this callback without knowing its
    // class. That is why startTimers() and onReadStopped() look at both readers, whichever one was
    // called.
    gps_->SetTankLoggerStart([this](bool clearOnly) { return tank_->StartTankLoggerRead(clearOnly); });

    // Connects either reader: the signal names are the same in both classes, and the class is
    // taken from the pointer's type. When registration cannot start after a finished read, stop()
    // gives the window back, since no client signal would follow to do it.
    auto wire = [this](auto* read) {
        using R = std::remove_pointer_t<decltype(read)>;
        connect(read, &R::Message, this, [this](const QString& text) { host_.WriteOpMsg(text); });
        connect(read, &R::Progress, this, [this](int percent) { host_.SetProgress(percent); });
        connect(read, &R::ProgressCleared, this, [this] { host_.ClearProgress(); });
        connect(read, &R::ReadFinished, this, [this] {
            if (!StartRegistration())
                stop();
        });
        connect(read, &R::ClearFinished, this, &LoggerImport::onClearFinished);
        connect(read, &R::EraseConfirmed, this, [this] { host_.SetWindowEnabled(true); });
        connect(read, &R::Stopped, this, [this](const QString&) { onReadStopped(); });
    };
    wire(gps_.get());
    wire(tank_.get());

    connect(&client_, &KvxClient::logLine, this, [this](const QString& text) { host_.WriteOpMsg(text); });
    connect(&client_, &KvxClient::registered, this, &LoggerImport::onRegistered);
    connect(&client_, &KvxClient::errorRecord, this, &LoggerImport::onErrorRecord);
    connect(&client_, &KvxClient::finished, this, &LoggerImport::onFinished);
}

LoggerImport::~LoggerImport()
{
    Abort();
}

// Builds the path and creates nothing. The readers, the image conversion, the copy and the server
// request all take the folder from here, so they agree on it. CopyToWorkFolder() empties it, so
// nothing that must last may be kept there.
QString LoggerImport::WorkFolder()
{
    return QDir(GetMyDocumentsPath()).filePath(QStringLiteral("WorkPath"));
}

// Copies the current settings into the port object both readers use. It is called before each read
// or erase, so a setting changed in between takes effect.
void LoggerImport::SetPortSwitches()
{
    port_.clCOMDLL_sw = TheConfig().LoggerDllSwitches.UseLoggerDll;
    port_.clLoggerKind = TheConfig().GpsLoggerConfig.LoggerKind;
}

// The common early end: it clears the flag, enables the window and emits importEnded. It leaves
// the timers and the client alone; Abort() is the one that halts them.
void LoggerImport::stop()
{
    reading_ = false;
    host_.SetWindowEnabled(true);
    emit importEnded();
}

// Called after a reader was started. The timer of an idle reader stays off, and a reader started
// through the other one is found here too.
void LoggerImport::startTimers()
{
    if (gps_->IsRunning())
        gpsCheck_->start();
    if (tank_->IsRunning())
        gpsCheckT_->start();
}

// Returns true when a reader or the server dialogue is now running. Before it returns false it has
// called stop(), so importEnded has already been emitted and the caller must not end the import a
// second time.
bool LoggerImport::StartReadData(const QString& folder)
{
    GlobalConfig& config = TheConfig();
    wholeFlashConverted_ = false;
    lastRegistered_ = false;
    config.LastRecordTime = 0;
    // Checked before the window is disabled and the log cleared, so a wrong selection leaves the
    // earlier log readable.
    if (!CheckUserSelect()) {
        stop();
        return false;
    }
    // Kept for the whole run: StartRegistration() may come much later and must use the selection
    // made at the start, whatever the lists show by then.
    truckNo_ = host_.SelectedTruckNo();
    driverId_ = host_.SelectedDriverId();
    SetPortSwitches();
    // The file and its position are reset together, so a new dump does not carry on at the
    // position of the old one.
    if (config.LoggerDllSwitches.DumpLoggerBin) {
        QFile::remove(LoggerBinPath());
        config.LoggerBinPos = 1;
    }
    host_.SetWindowEnabled(false);
    config.BusinessBikeMode = IsBusinessBike(truckNo_);
    LoadWaveConfig();
    reading_ = true;
    host_.StartReadTimer();
    host_.ClearLog();
    if (MainScreenInterface* main = TheMainScreen())
        main->Clear();

    // 1 is a logger on a port, 2 a backup folder the user picks, 3 the folder passed by the
    // caller. The port check applies to 1 only, as the folder kinds read no logger.
    const int kind = host_.HardKind();
    if (kind == 1 && config.GpsLoggerConfig.LoggerComPort < 1) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("GPSロガー未接続"), QStringLiteral("GPSロガーが接続されていません。"));
        stop();
        return false;
    }
    host_.WriteOpMsg(QStringLiteral("GPSデータ取得開始"));
    if (!CheckBackupFolder(config.CardDataBackup)) {
        stop();
        return false;
    }
    if (kind == 2 || kind == 3) {
        QString chosen = folder;
        // Kind 2 replaces the folder argument with the user's choice; an empty choice is logged as
        // a cancel by startFromFolder().
        if (kind == 2)
            chosen = Dialogs().chooseFolder(QStringLiteral("バックアップデータのあるフォルダを選択してください。"),
                                            config.CardDataBackup.Dir);
        if (!startFromFolder(chosen)) {
            stop();
            return false;
        }
        return true;
    }
    // The track file goes to the work folder the server is told about.
    gps_->SetWorkFolder(WorkFolder());
    tank_->SetWorkFolder(WorkFolder());
    // LoggerKind 0 takes the GPS reader, any other value the tank reader.
    const bool started = config.GpsLoggerConfig.LoggerKind == 0 ? gps_->StartGpsLoggerRead(false)
                                                                 : tank_->StartTankLoggerRead(false);
    if (!started) {
        stop();
        return false;
    }
    startTimers();
    return true;
}

// Puts saved data into the work folder, by conversion or by copy, and starts the registration. It
// returns false without ending the import; StartReadData() then calls stop().
bool LoggerImport::startFromFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        host_.WriteOpMsg(QStringLiteral("キャンセルしました"));
        return false;
    }
    QString found;
    // The first name found wins. A folder with both MtkData and Marugoto.bin uses MtkData, so
    // wholeFlashConverted_ stays false and a kind 2 import asks for no server backup.
    for (const QString& name : {QStringLiteral("MtkData"), QStringLiteral("MtkDataSat"), QStringLiteral("Marugoto.bin")}) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile()) {
            found = path;
            break;
        }
    }
    if (found.isEmpty()) {
        host_.WriteOpMsg(QStringLiteral("指定フォルダ内にバックアップデータが存在しません"));
        return false;
    }
    if (QFileInfo(found).fileName() == QLatin1String("Marugoto.bin")) {
        // StartRegistration() reads this to choose the backup flag. A failed conversion leaves it
        // set, but nothing is sent then and the next StartReadData() resets it.
        wholeFlashConverted_ = true;
        // The decoder names damaged sectors and unreadable formats through these, as a download does.
        clsMsgString messages;
        clsAlarmLong progress;
        connect(&messages, &clsMsgString::InputValue, this, [this](const QString& text) { host_.WriteOpMsg(text); });
        connect(&progress, &clsAlarmLong::InputValue, this, [this](qint32 percent) { host_.SetProgress(int(percent)); });
        const WholeFlashResult converted = ConvertWholeFlashImage(found, WorkFolder(), &messages, &progress);
        if (!converted.Ok) {
            // Nothing is sent for an image that did not convert.
            ShowReadError(converted.Error);
            return false;
        }
    } else if (!CopyToWorkFolder(found)) {
        return false;
    }
    return StartRegistration();
}

// Checks driver, then vehicle, then the vehicle's evaluation template, and reports only the first
// fault. The focus goes to list 0 for the driver and 1 for the vehicle; -1 leaves it where it is,
// since a missing template cannot be mended in either list.
bool LoggerImport::CheckUserSelect()
{
    QString title;
    QString text;
    int focus = -1;
    if (host_.SelectedDriverId() <= 0) {
        title = QStringLiteral("乗務員選択エラー");
        text = QStringLiteral("乗務員を選択してください。");
        focus = 0;
    } else if (host_.SelectedTruckNo() <= 0) {
        title = QStringLiteral("車両選択エラー");
        text = QStringLiteral("車両を選択してください。");
        focus = 1;
    } else {
        bool ok = false;
        // Counts the Criterion rows that the vehicle's H_RES_01 points to, so an unset value and
        // one whose row is gone both give 0 and are refused. The ok flag keeps a failed query
        // apart from a true 0.
        const QVariant count = TheDb().scalar(QStringLiteral("SELECT COUNT(CRH.CriterionID) FROM Criterion AS CRH"
                                                             " INNER JOIN Trucks AS T ON T.H_RES_01=CRH.CriterionID"
                                                             " AND T.TruckNo=?"),
                                              {host_.SelectedTruckNo()}, &ok);
        if (!ok) {
            Dialogs().message(DialogIcon::Information, QStringLiteral("ユーザー選択チェックエラー"),
                              QStringLiteral("ユーザー選択チェック中にエラーが発生しました。[CheckUserSelect]\n") + TheDb().lastError());
            return false;
        }
        if (NzNumber(count) > 0)
            return true;
        title = QStringLiteral("評価テンプレート未設定");
        text = QStringLiteral("対象車両に評価テンプレートが設定されていません。\n「管理ツール」→「評価テンプレート設定」より\n"
                              "  この車両のテンプレートを設定してください。");
    }
    Dialogs().message(DialogIcon::Information, title, text + QLatin1Char('\n'));
    if (focus >= 0)
        host_.FocusList(focus);
    return false;
}

bool LoggerImport::IsBusinessBike(qint32 truckNo)
{
    DbReader r = TheDb().query(QStringLiteral("SELECT Type FROM Trucks WHERE DisusedDate IS NULL AND TruckNo = ?"
                                              " AND REC_DelFlag=0 ORDER BY TruckNo"),
                               {truckNo});
    // A failed query, an unknown vehicle and one with a disuse date all count as no business bike.
    return r.ok() && r.next() && NzNumber(r.value(0)) != 0;
}

// The server is sent this ID and not the vehicle number the user sees. 0 stands for a failed query
// or no row, and StartRegistration() refuses values below 1.
qint32 LoggerImport::TruckIdOf(qint32 truckNo)
{
    DbReader r = TheDb().query(QStringLiteral("SELECT ID FROM Trucks WHERE TruckNo=? AND Rec_DelFlag=0"), {truckNo});
    return r.ok() && r.next() ? qint32(NzNumber(r.value(0))) : 0;
}

// Leaves the given file as the sole content of the work folder, under its own name. Every failure
// shows its message here, so the caller just passes the false on.
bool LoggerImport::CopyToWorkFolder(const QString& file)
{
    const QString work = WorkFolder();
    auto fail = [](const QString& title, const QString& text, const QString& why) {
        Dialogs().message(DialogIcon::Critical, title, text + QStringLiteral("\n\n") + why);
        return false;
    };
    CreateFolderIfMissing(work);
    if (!QFileInfo(work).isDir())
        return fail(QStringLiteral("フォルダ作成エラー"), QStringLiteral("運行データ取込フォルダ作成中にエラーが発生しました。"),
                    work);
    QDir dir(work);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is removed as a link; going into it would delete files outside the
        // work folder.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else {
            // Windows does not delete a read-only file, so write permission is given first.
            QFile::setPermissions(entry.filePath(), QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(entry.filePath());
        }
    }
    // The single removals are not checked; a second listing finds whatever survived. Leftovers
    // would otherwise lie beside the new data when the server reads the folder.
    if (!dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return fail(QStringLiteral("ファイル削除エラー"), QStringLiteral("運行データ取込フォルダ内クリア中にエラーが発生しました。"),
                    work);
    const QString target = dir.filePath(QFileInfo(file).fileName());
    QFile source(file);
    // QFile::copy() does not overwrite, so it depends on the clearing above.
    if (!source.copy(target))
        return fail(QStringLiteral("運行データコピーエラー"),
                    host_.HardKind() == 2 ? QStringLiteral("バックアップデータをワークフォルダへのコピー中にエラーが発生しました。")
                                          : QStringLiteral("運行データをUSBからローカルへのコピー中にエラーが発生しました。"),
                    source.errorString());
    return true;
}

// Reached from a reader's ReadFinished or from startFromFolder(). True means that the dialogue has
// begun and its end will come through the client's signals; on false the caller has to end the
// import.
bool LoggerImport::StartRegistration()
{
    const qint32 truckId = TruckIdOf(truckNo_);
    if (truckId < 1) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("読込エラー"), QStringLiteral("GPSロガー読込中：車両IDを取得できません。"));
        return false;
    }
    if (!StartImportServer())
        return false;
    // Pending events, such as repaints, are handled before the dialogue begins.
    QCoreApplication::processEvents();
    // Data read from the unit are backed up by the server; a backup folder only when it held
    // a whole-flash image.
    const bool backup = host_.HardKind() != 2 || wholeFlashConverted_;
    // Kinds 1 and 3 send backup 1; kind 2 sends 0 for a copied MtkData and 1 for a converted
    // Marugoto.bin.
    client_.start(quint16(TheConfig().DBPort), BuildLoggerReadRequest(WorkFolder(), truckId, driverId_, backup));
    return true;
}

// Runs inside the client's registered signal. The import ends here through AfterImport(), or later
// through onClearFinished() when an erase was started with the follow-up pending. With GPSClear
// off nothing is pending, so the import is finished at once even if ClearLoggerMemory() started
// work.
void LoggerImport::onRegistered(const KvxRegistration& registration)
{
    lastRegistered_ = true;
    registeredIds_ = registration.IdText;
    GlobalConfig& config = TheConfig();
    if (config.FlashDataConfig.HardType == 1 && host_.HardKind() == 1) {
        const bool clear = config.FlashDataConfig.GPSClear;
        if (config.GpsLoggerConfig.LoggerKind == 1)
            tank_->PostImportPending = clear;
        else
            gps_->PostImportPending = clear;
        SetPortSwitches();
        const bool started = gps_->ClearLoggerMemory(false);
        if (started) {
            startTimers();
            if (gps_->PostImportPending || tank_->PostImportPending)
                return;   // the end of the erase finishes the import
        }
        // An erase that could not start must not leave the window disabled for ever.
        gps_->PostImportPending = false;
        tank_->PostImportPending = false;
    }
    reading_ = false;
    host_.WriteOpMsg(QStringLiteral("読み取りが終了しました"));
    AfterImport();
}

// Gives the window back before the question is asked, and takes it away again only if an erase
// follows. importEnded is left to onFinished(), which the client calls next.
void LoggerImport::onErrorRecord(int, const QString& text, bool noValidData)
{
    reading_ = false;
    host_.SetWindowEnabled(true);
    // The count comes from the reader that LoggerKind selects. With the no-valid-data flag on kind
    // 1, 100000 leads to the question and 99999 does not.
    const qint32 written = TheConfig().GpsLoggerConfig.LoggerKind == 0 ? gps_->State().RecordCounter : tank_->State().RecordCounter;
    bool erase = false;
    // Only a logger just read can be erased: backup data leave the last read's count behind.
    if (noValidData && written >= 100000 && host_.HardKind() == 1)
        erase = Dialogs().askYesNo(QCoreApplication::applicationName(), QStringLiteral("不要なデータがあります。クリアしてもいいですか？"));
    host_.WriteOpMsg(text);
    if (erase) {
        // Both readers get the request, as the GPS reader may pass the work to the tank reader.
        gps_->ClearRequestFlag = true;
        tank_->ClearRequestFlag = true;
        host_.SetWindowEnabled(false);
        SetPortSwitches();
        if (gps_->ClearLoggerMemory(true))
            startTimers();
        else
            host_.SetWindowEnabled(true);
    }
}

void LoggerImport::onFinished(KvxClient::Outcome outcome, const QString& socketError)
{
    switch (outcome) {
    case KvxClient::Outcome::Registered:
        return;   // handled with the record (possibly still erasing)
    // onErrorRecord() has already set the window's state; stop() would enable the window while an
    // erase it started is still running.
    case KvxClient::Outcome::ErrorRecord:
        emit importEnded();
        return;
    case KvxClient::Outcome::SocketError:
        // The client has logged this text already; the dialog shows it as well.
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(), socketError);
        break;
    case KvxClient::Outcome::Closed:
        break;
    }
    stop();
}

// After a successful read the client is active by now, and the dialogue ends the import instead.
// If the other reader is still running, its own Stopped signal comes here later.
void LoggerImport::onReadStopped()
{
    // A run that ended without handing over (failure, empty logger, end of an erase).
    if (client_.isActive())
        return;
    if (gps_->IsRunning() || tank_->IsRunning())
        return;
    stop();
}

// Finishes an import that onRegistered() left waiting for the erase. Any other erase has no
// follow-up here and ends through onReadStopped().
void LoggerImport::onClearFinished(bool postImport)
{
    if (postImport) {
        reading_ = false;
        AfterImport();
    }
}

// The steps after a registration, for both ways out of onRegistered(). Enabling the window and
// importEnded come last, after the entry forms, the report and the new usage figures.
void LoggerImport::AfterImport()
{
    const GlobalConfig& config = TheConfig();
    const FeatureFlags& flags = config.FeatureFlags;
    // "1234" opens the entry forms; "1234,1235" opens none, because each form is given one trip,
    // and for fuel a message names the screen to use instead.
    const bool single = !registeredIds_.contains(QLatin1Char(','));
    if (flags.HasDeliveryResults && single)
        host_.OpenEntryForm(QStringLiteral("frmDeliveryResults"), registeredIds_);
    if (flags.HasHighwayDistance && single)
        host_.OpenEntryForm(QStringLiteral("frmHighwayDistance"), registeredIds_);
    if (flags.HasSupplyFuel) {
        if (!single)
            Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(),
                              QStringLiteral("データオープン画面から、燃料等を入力してください。"));
        else
            host_.OpenEntryForm(QStringLiteral("frmAccFlow"), registeredIds_);
    }
    // Unlike the entry forms the report takes the whole list, so several trips are passed in one
    // call.
    if (!registeredIds_.isEmpty() && config.FlashDataConfig.DReport)
        host_.PrintDailyReport(registeredIds_);
    host_.ShowDatabaseUsage();
    if (host_.HardKind() == 2)
        StopImportServer();
    reading_ = false;
    host_.SetWindowEnabled(true);
    emit importEnded();
}

// An erase asked for by the user, with no registration after it. ClearLoggerMemory() starts the
// work and the timers carry it on after this method has returned.
void LoggerImport::ClearLogger()
{
    host_.SetWindowEnabled(false);
    host_.ClearLog();
    host_.StartReadTimer();
    SetPortSwitches();
    if (gps_->ClearLoggerMemory(true))
        startTimers();
    host_.SetWindowEnabled(true);
}

// Ends everything without signals or dialogs: importEnded is not emitted and the window is not
// enabled, which suits a closing window. The timers stop before the port is closed, so no later
// timeout lets a reader work on a closed port.
void LoggerImport::Abort()
{
    client_.abort();
    gpsCheck_->stop();
    gpsCheckT_->stop();
    port_.CloseSerial();
    reading_ = false;
}
