/*
 * Shows the window for reading a logger or backup data and carries the choices between its widgets
 * and the two import objects. The constructor builds the imports, wires the signals and ends in
 * FormLoad, which fills the lists from the settings and the database; until that sets loadedFlag_,
 * the change handlers do nothing. The driver and vehicle lists and their number boxes mirror each
 * other, with validating_ stopping a box from being rewritten by its own entry. Read_Click starts
 * one of the imports, which work back through the host methods here. Closing stops the bulk import
 * first, then the single one, then the server.
 */
#include "import/FrmFNaviData.h"

#include "ui_FrmFNaviData.h"

#include "core/CommonHelpers.h"
#include "core/CompanionPrograms.h"
#include "core/DailyReportHook.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "devices/GpsLoggerRead.h"
#include "devices/LoggerPorts.h"
#include "devices/TankLoggerRead.h"
#include "import/FrmGPSConfig.h"
#include "import/ImportStatusPanel.h"
#include "import/OpLog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTime>

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kFlashData = QStringLiteral("FlashData");
constexpr int kDeviceCheckMs = 100;

void SetLamp(QLabel* lamp, const QColor& colour)
{
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black; border-radius: 7px;").arg(colour.name()));
    // The colour is also kept as a property, so it can be read back without parsing the style
    // sheet.
    lamp->setProperty("lampColor", colour);
}
} // namespace

FrmFNaviData::FrmFNaviData(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmFNaviData>())
{
    ui->setupUi(this);
    SetUpOpLog(ui->txtOpMsg);
    setObjectName(QStringLiteral("frmFNaviData"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    WindowRegistry::Register(QStringLiteral("frmFNaviData"), this);

    backupPathPanel_ = new QLabel(this);
    backupPathPanel_->setObjectName(QStringLiteral("BackupPath"));
    serialPortPanel_ = new QLabel(this);
    serialPortPanel_->setObjectName(QStringLiteral("SerialPort"));
    serialPortPanel_->setMinimumWidth(60);
    ui->stInfo->addWidget(backupPathPanel_, 1);
    ui->stInfo->addPermanentWidget(serialPortPanel_);
    // This platform has no device manager to open.
    ui->cmdDevice->setVisible(false);

    import_ = std::make_unique<LoggerImport>(*this, this);
    // The window has several host bases, and the cast names the one meant here. import_ must
    // already exist, because it is dereferenced for the second argument.
    bulk_ = std::make_unique<BulkImport>(static_cast<BulkImportHost&>(*this), *import_);
    ui->StatusPanel->Attach(ui->optAlert, ui->ReadIndicator);
    // ReadingFlag() dereferences both imports, so the panel gets false while either is missing.
    ui->StatusPanel->SetReadingFlag([this] { return import_ && bulk_ && ReadingFlag(); });
    connect(ui->StatusPanel, &ImportStatusPanel::layoutChanged, this, [this] { adjustSize(); });

    deviceCheck_.setObjectName(QStringLiteral("DeviceCheck"));
    deviceCheck_.setSingleShot(true);
    deviceCheck_.setInterval(kDeviceCheckMs);
    connect(&deviceCheck_, &QTimer::timeout, this, &FrmFNaviData::FindPort);

    connect(ui->Read, &QPushButton::clicked, this, &FrmFNaviData::Read_Click);
    connect(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(ui->cmdClear, &QPushButton::clicked, this, &FrmFNaviData::cmdClear_Click);
    // activated comes only from the operator's own choice, so filling this list saves nothing. The
    // two lists below use currentIndexChanged instead, because a choice made by a number box or by
    // an import must run their handlers too.
    connect(ui->cmbHard, qOverload<int>(&QComboBox::activated), this, [this] { cmbHard_Click(); });
    connect(ui->cmbDriver, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbDriver_Click(); });
    connect(ui->cmbTruck, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbTruck_Click(); });
    connect(ui->chkOutNippou, &QCheckBox::toggled, this, [this](bool ticked) {
        // FormLoad sets this box from the stored setting, which also emits toggled; the flag keeps
        // that from being written back.
        if (!loadedFlag_)
            return;
        TheConfig().FlashDataConfig.DReport = ticked;
        SaveIniSetting(kVantelo, kFlashData, QStringLiteral("DReport"), ticked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // A label has no double-click signal, so eventFilter has to catch it.
    ui->lblHard->installEventFilter(this);
    for (QLineEdit* box : {ui->txtEdit_0, ui->txtEdit_1}) {
        box->installEventFilter(this);
        // Digits only: the validator drops every other key.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    }
    FormLoad();
}

FrmFNaviData::~FrmFNaviData()
{
    // Done in the destructor's body, while ui and the other members still exist. After an ordinary
    // close this is the second call, so Abort must bear being repeated.
    if (bulk_)
        bulk_->Abort();
    if (import_)
        import_->Abort();
    UnhookWindow(this);
    UnhookControl(ui->txtEdit_0);
    UnhookControl(ui->txtEdit_1);
}

void FrmFNaviData::FormLoad()
{
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    FindPort();
    HookControl(ui->txtEdit_0);
    HookControl(ui->txtEdit_1);
    LoadTruckList();
    LoadDriverList();
    LoadHardList();
    const FlashDataConfig& flash = TheConfig().FlashDataConfig;
    ui->chkOutNippou->setChecked(flash.DReport);
    // hardKind_ is valid here because LoadHardList has just set it; the clear button works for
    // kind 1, the connected logger.
    ui->cmdClear->setEnabled(hardKind_ == 1);
    ui->cmdClear->setVisible(!flash.GPSClear);
    const BackupConfig& backup = TheConfig().CardDataBackup;
    backupPathPanel_->setText(QStringLiteral("バックアップ先：") + (backup.Enable ? backup.Dir : QStringLiteral("バックアップは無効です。")));
    ShowDatabaseUsage();
    HookDeviceWindow(this, QString());
    // From here on the handlers act and save. Setting this earlier would let the filling above
    // write settings back.
    loadedFlag_ = true;
}

void FrmFNaviData::SetPortSearch(const QString& sysfsRoot, const QString& deviceFolder)
{
    sysfsRoot_ = sysfsRoot;
    deviceFolder_ = deviceFolder;
}

// Runs at load, after the settings dialogue and when the device timer fires. A pending timer is
// stopped first, since this search already does its work. A port number of 3 gives a green lamp
// and "COM3"; 0 gives a red lamp and an empty panel.
void FrmFNaviData::FindPort()
{
    deviceCheck_.stop();
    const LoggerPortResult found = DetectLoggerPort(TheConfig().GpsLoggerConfig, sysfsRoot_, deviceFolder_);
    if (found.PortNumber >= 1) {
        SetLamp(ui->shpLED, QColor(0, 255, 0));
        serialPortPanel_->setText(QStringLiteral("COM%1").arg(found.PortNumber));
    } else {
        SetLamp(ui->shpLED, QColor(255, 0, 0));
        serialPortPanel_->clear();
    }
}

void FrmFNaviData::StartDeviceCheckTimer()
{
    // Starting a single-shot timer that is already running restarts it, so a burst of device
    // changes leads to one search, 100 ms after the last change.
    deviceCheck_.start();
}

void FrmFNaviData::LoadHardList()
{
    ui->cmbHard->clear();
    ui->cmbHard->addItem(QStringLiteral("GPSロガー"), 1);
    ui->cmbHard->addItem(QStringLiteral("バックアップデータ"), 2);
    if (TheConfig().FeatureFlags.BatchReadEnabled)
        ui->cmbHard->addItem(QStringLiteral("バックアップデータ一括取込"), 3);
    const int saved = TheConfig().FlashDataConfig.HardType;
    // findData gives -1 for a kind not in the list, such as a saved 3 while batch reading is
    // switched off; the first item, kind 1, is then shown. The stored setting stays as it is until
    // the operator picks a kind.
    const int index = ui->cmbHard->findData(saved);
    ui->cmbHard->setCurrentIndex(index >= 0 ? index : 0);
    // A saved kind that is no longer offered gives way to the item shown.
    hardKind_ = ui->cmbHard->currentData().toInt();
}

void FrmFNaviData::LoadTruckList()
{
    QComboBox* list = ui->cmbTruck;
    // Clearing and filling would otherwise fire currentIndexChanged and run cmbTruck_Click in the
    // middle of the rebuild.
    const QSignalBlocker block(list);
    list->clear();
    // Item 0 must stay the "not selected" entry: cmbDriver_Click falls back to it and TruckItemOf
    // skips it. After a failed query it is the sole item.
    list->addItem(QStringLiteral("未選択"), -1);
    QString sql = QStringLiteral("SELECT TruckNo,RegNumber,Type FROM Trucks WHERE DisusedDate IS NULL");
    const int bb = TheConfig().BBMode;
    // Mode 0 lists vehicles of type 0 or with no type, mode 1 those of type 1. Other modes add no
    // condition, and mode 2 marks the type 1 vehicles with "(BB)" below.
    if (bb == 0)
        sql += QStringLiteral(" AND (Type IS NULL OR TYPE = 0)");
    else if (bb == 1)
        sql += QStringLiteral(" AND Type = 1");
    sql += QStringLiteral(" AND REC_DelFlag=0 ORDER BY TruckNo");
    DbReader r = TheDb().query(sql);
    if (!r.ok())
        return;
    while (r.next()) {
        const qint32 no = qint32(NzNumber(r.value(0)));
        QString text = NzText(r.value(1));
        if (text.isEmpty())
            text = QString::number(no) + QStringLiteral(":名称未定義");
        if (bb == 2 && NzNumber(r.value(2)) == 1)
            text += QStringLiteral(" (BB)");
        list->addItem(text, no);
    }
    list->setCurrentIndex(0);
}

void FrmFNaviData::LoadDriverList()
{
    QComboBox* list = ui->cmbDriver;
    const QSignalBlocker block(list);
    list->clear();
    // "Not selected" is 0 here but -1 in the vehicle list. The query takes IDs above 0, so no
    // driver can share that value.
    list->addItem(QStringLiteral("未選択"), 0);
    DbReader r = TheDb().query(QStringLiteral("SELECT ID,Name FROM Drivers WHERE ID>0 AND REC_DelFlag=0 ORDER BY ID"));
    if (r.ok())
        while (r.next()) {
            const qint32 id = qint32(NzNumber(r.value(0)));
            const QString name = NzText(r.value(1));
            list->addItem(name.isEmpty() ? QString::number(id) + QStringLiteral(":名称無し") : name, id);
        }
    list->setCurrentIndex(0);
}

void FrmFNaviData::cmbHard_Click()
{
    if (!loadedFlag_)
        return;
    hardKind_ = ui->cmbHard->currentData().toInt();
    ui->cmdClear->setEnabled(hardKind_ == 1);
    TheConfig().FlashDataConfig.HardType = hardKind_;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("HardType"), QString::number(hardKind_));
}

// Choosing a driver also chooses the vehicle assigned to that driver. If there is none, or it is
// not in the list (a disused one, for instance), the vehicle goes back to "not selected". With
// driver 5 assigned to vehicle 12, the list moves to 12, which fires cmbTruck_Click, and the boxes
// end as "5" and "12".
void FrmFNaviData::cmbDriver_Click()
{
    if (!loadedFlag_)
        return;
    const qint32 driver = ui->cmbDriver->currentData().toInt();
    qint32 truckNo = 0;
    if (driver >= 1) {
        DbReader r = TheDb().query(QStringLiteral("SELECT TruckNo FROM Trucks WHERE DriverID=? AND REC_DelFlag=0"), {driver});
        if (r.ok() && r.next())
            truckNo = qint32(NzNumber(r.value(0)));
    }
    int index = 0;
    for (int i = 1; i < ui->cmbTruck->count() && driver >= 1; ++i)
        if (ui->cmbTruck->itemData(i).toInt() == truckNo) {
            index = i;
            break;
        }
    ui->cmbTruck->setCurrentIndex(index);
    // While the box itself is being validated its text is left as typed: "007" selects driver 7
    // and stays "007".
    if (!validating_[0])
        ui->txtEdit_0->setText(driver >= 1 ? QString::number(driver) : QString());
}

void FrmFNaviData::cmbTruck_Click()
{
    // Just the vehicle box's own validation is held off here. During validation of the driver box
    // the vehicle still follows, and its number is written.
    if (!loadedFlag_ || validating_[1])
        return;
    const qint32 no = ui->cmbTruck->currentData().toInt();
    ui->txtEdit_1->setText(no >= 1 ? QString::number(no) : QString());
}

// Compares by value, so "0012" finds 12. The search includes item 0, so "0" in the driver box
// means "not selected", while in the vehicle box, where that item is -1, it needs a vehicle
// numbered 0. A number too long for 64 bits counts as not numeric. On failure the list keeps its
// choice.
bool FrmFNaviData::SelectListById(const QString& text, QComboBox* list)
{
    const QString value = TrimNull(text);
    if (value.isEmpty()) {
        list->setCurrentIndex(0);
        return true;
    }
    bool numeric = false;
    const qlonglong number = value.toLongLong(&numeric);
    if (numeric) {
        for (int i = 0; i < list->count(); ++i)
            if (list->itemData(i).toLongLong() == number) {
                list->setCurrentIndex(i);
                return true;
            }
    }
    Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値エラー"),
                      numeric ? QStringLiteral("指定されたIDは存在しません。") : QStringLiteral("数値を入力してください。"));
    return false;
}

bool FrmFNaviData::txtEdit_Validate(QLineEdit* box)
{
    const int which = box == ui->txtEdit_0 ? 0 : 1;
    // The flag must surround the selection, because changing the list runs its handler at once,
    // inside this call.
    validating_[which] = true;
    const bool ok = SelectListById(box->text(), which == 0 ? ui->cmbDriver : ui->cmbTruck);
    validating_[which] = false;
    if (!ok) {
        box->selectAll();
        box->setFocus();
    }
    return ok;
}

bool FrmFNaviData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lblHard && event->type() == QEvent::MouseButtonDblClick) {
        lblHard_DblClick();
        return true;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == ui->txtEdit_0 || box == ui->txtEdit_1)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            box->setStyleSheet(QStringLiteral("background-color: #FFFF80;"));
            // Deferred to the next turn of the event loop: the mouse press that brought the focus
            // is handled after this event and would clear the selection.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
            break;
        case QEvent::FocusOut:
            box->setStyleSheet(QString());
            // The number chosen must exist before the focus may leave.
            if (!txtEdit_Validate(box))
                return false;
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Moving the focus on makes the box validate itself through FocusOut. The key is
            // swallowed, as the dialogue would otherwise take Enter as a press of its default
            // button.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmFNaviData::Read_Click()
{
    if (ReadingFlag())
        return;
    // A number still in the box counts before the lists are read.
    if (ui->txtEdit_0->hasFocus() && !txtEdit_Validate(ui->txtEdit_0))
        return;
    if (ui->txtEdit_1->hasFocus() && !txtEdit_Validate(ui->txtEdit_1))
        return;
    // Kind 3 goes through the backup folders in bulk; kinds 1 and 2 both start the single import,
    // which can tell them apart by HardKind().
    if (hardKind_ == 3)
        bulk_->Start();
    else
        import_->StartReadData();
}

void FrmFNaviData::cmdClear_Click()
{
    import_->ClearLogger();
}

void FrmFNaviData::lblHard_DblClick()
{
    FrmGPSConfig dialog(this);
    dialog.exec();
    // The dialogue may have changed the clear option and the port settings, so both are applied
    // again, however it was ended.
    ui->cmdClear->setVisible(!TheConfig().FlashDataConfig.GPSClear);
    FindPort();
    ui->txtEdit_0->setFocus();
}

// Timers still run inside this call, so a port search may happen between two log lines. Operator
// input is held back until the normal event loop runs.
void FrmFNaviData::WriteOpMsg(const QString& text)
{
    AppendOpLogEntry(ui->txtOpMsg, QTime::currentTime(), text);
    // Repaint, but leave the server's replies and the port for their own turn.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void FrmFNaviData::ClearLog()
{
    ui->txtOpMsg->clear();
}

void FrmFNaviData::SetWindowEnabled(bool enabled)
{
    // A bulk import keeps the window disabled between its folders.
    setEnabled(enabled && !(bulk_ && bulk_->Running()));
}

// Includes item 0, so a position in the returned list can be passed to SelectDriverItem unchanged.
QStringList FrmFNaviData::DriverItems() const
{
    QStringList texts;
    for (int i = 0; i < ui->cmbDriver->count(); ++i)
        texts << ui->cmbDriver->itemText(i);
    return texts;
}

// The -1 for an unlisted vehicle is not the "not selected" item: passed on to SelectTruckItem, it
// would leave the list with no current item.
int FrmFNaviData::TruckItemOf(qint32 truckNo) const
{
    for (int i = 1; i < ui->cmbTruck->count(); ++i)
        if (ui->cmbTruck->itemData(i).toInt() == truckNo)
            return i;
    return -1;
}

// A change here runs cmbDriver_Click, which also sets the vehicle. A caller wanting a particular
// vehicle must therefore call SelectTruckItem afterwards.
void FrmFNaviData::SelectDriverItem(int index)
{
    ui->cmbDriver->setCurrentIndex(index);
}

void FrmFNaviData::SelectTruckItem(int index)
{
    ui->cmbTruck->setCurrentIndex(index);
}

void FrmFNaviData::StartReadTimer()
{
    ui->StatusPanel->StartReadTimer();
}

qint32 FrmFNaviData::SelectedDriverId() const
{
    return ui->cmbDriver->currentData().toInt();
}

qint32 FrmFNaviData::SelectedTruckNo() const
{
    return ui->cmbTruck->currentData().toInt();
}

void FrmFNaviData::FocusList(int which)
{
    (which == 0 ? ui->cmbDriver : ui->cmbTruck)->setFocus();
}

void FrmFNaviData::SetProgress(int percent)
{
    // Values outside the bar's range are cut: with a maximum of 100, 130 shows as 100% and -5 as
    // 0%. The repaint below draws the bar at once, without waiting for the event loop.
    const int value = qBound(0, percent, ui->pbBar->maximum());
    ui->pbBar->setValue(value);
    ui->pbBar->repaint();
    ui->lblPercent->setText(QString::number(value) + QLatin1Char('%'));
}

void FrmFNaviData::ClearProgress()
{
    ui->pbBar->setValue(0);
    ui->lblPercent->clear();
}

void FrmFNaviData::ShowDatabaseUsage()
{
    ui->StatusPanel->ShowDatabaseUsage(TheConfig().DbServerInfo);
}

void FrmFNaviData::OpenEntryForm(const QString& formName, const QString& tripId)
{
    // Owned by the main window; nothing opens until the form is registered.
    QPointer<QWidget> w = WindowRegistry::Load(formName, parentWidget());
    if (!w)
        return;
    w->setProperty("fmDRGID", tripId);
    w->setProperty("EndCheckFlg", QStringLiteral("True"));
    // A dialogue blocks in exec() and is deleted afterwards; the QPointer turns null if it has
    // already deleted itself, and deleting null does nothing. Another kind of window is just
    // shown, and this method returns while it is open.
    if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
        dialog->exec();
        delete w.data();
    } else {
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
    }
}

void FrmFNaviData::PrintDailyReport(const QString& tripIds)
{
    // The report's progress goes into this window's panel, which gets its own text back after.
    QPointer<QLabel> panel = backupPathPanel_;
    // The callback holds a guarded pointer, so a progress text arriving after the panel has gone
    // is dropped.
    RunDailyReport(
        [panel](const QString& text) {
            if (panel)
                panel->setText(text);
        },
        tripIds);
    backupPathPanel_->setText(QStringLiteral("バックアップ先：")
                              + (TheConfig().CardDataBackup.Enable ? TheConfig().CardDataBackup.Dir : QStringLiteral("バックアップは無効です。")));
}

// Escape ends up here. The default would end the dialogue without a close event, passing by the
// question and the aborts in closeEvent.
void FrmFNaviData::reject()
{
    close();
}

void FrmFNaviData::closeEvent(QCloseEvent* event)
{
    if (ReadingFlag()
        && !Dialogs().askYesNo(QStringLiteral("取込終了"), QStringLiteral("運行データ登録中ですが、強制終了を行いますか？"))) {
        event->ignore();
        return;
    }
    AnimateTrayZoom(this, true);
    bulk_->Abort();
    import_->Abort();
    StopImportServer();
    event->accept();
    // Ends the dialogue directly. The base class's closeEvent would call reject(), which leads
    // back to close().
    QDialog::done(QDialog::Rejected);
}
