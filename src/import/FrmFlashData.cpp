/*
 * Lets the operator read trip data from a removable drive. FormLoad fills the drive list and the
 * check boxes from the settings, and Read_Click passes the chosen drive's path to CardImport,
 * which was given this window as its host and works back through it: log lines, the disabled state
 * while reading, the ticks and the fuel entry form. Ticks are saved as they change, the drive
 * after a read that Read reports as true. Closing during a read asks first, then aborts the import
 * before stopping the server.
 */
#include "import/FrmFlashData.h"

#include "ui_FrmFlashData.h"

#include "core/CompanionPrograms.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "import/ImportStatusPanel.h"
#include "import/OpLog.h"
#include "platform/Drives.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <QTime>

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kFlashData = QStringLiteral("FlashData");
} // namespace

FrmFlashData::FrmFlashData(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmFlashData>())
{
    ui->setupUi(this);
    SetUpOpLog(ui->txtOpMsg);
    setObjectName(QStringLiteral("frmFlashData"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    WindowRegistry::Register(QStringLiteral("frmFlashData"), this);

    import_ = std::make_unique<CardImport>(*this);
    ui->StatusPanel->Attach(ui->optAlert, ui->ReadIndicator);
    // Answers false until the import exists, as the panel may ask at a time of its own choosing.
    ui->StatusPanel->SetReadingFlag([this] { return import_ && import_->ReadingFlag(); });
    connect(ui->StatusPanel, &ImportStatusPanel::layoutChanged, this, [this] { adjustSize(); });

    connect(ui->Read, &QPushButton::clicked, this, &FrmFlashData::Read_Click);
    connect(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(ui->chkOutNippou, &QCheckBox::toggled, this, &FrmFlashData::chkOutNippou_Click);
    connect(ui->chkEject, &QCheckBox::toggled, this, &FrmFlashData::chkEject_Click);

    FormLoad();
}

FrmFlashData::~FrmFlashData()
{
    // Covers a window destroyed without being closed; after an ordinary close it repeats the call
    // made in closeEvent.
    if (import_)
        import_->Abort();
}

ImportStatusPanel& FrmFlashData::StatusPanel()
{
    return *ui->StatusPanel;
}

void FrmFlashData::FillDriveList()
{
    ui->DriveList->clear();
    for (const QString& drive : Drives().removableDrives()) {
        const QString label = Drives().volumeLabel(drive);
        const QString shown = label.isEmpty() ? QDir::toNativeSeparators(drive)
                                              : QStringLiteral("%1 [%2]").arg(QDir::toNativeSeparators(drive), label);
        ui->DriveList->addItem(shown, drive);
    }
}

QString FrmFlashData::SelectedDrive() const
{
    // With no drive in the list this is an empty string, and Read_Click passes it on as it is.
    return ui->DriveList->currentData().toString();
}

void FrmFlashData::FormLoad()
{
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    FillDriveList();
    const FlashDataConfig& flash = TheConfig().FlashDataConfig;
    const int saved = flash.Drive;
    // The setting is a position in the list, not a path, so it is checked against the drives
    // present now: a saved 2 with two drives listed is out of range. In that case, or when the
    // drive is not ready, the list keeps its first item.
    if (saved >= 0 && saved < ui->DriveList->count() && Drives().isReady(ui->DriveList->itemData(saved).toString()))
        ui->DriveList->setCurrentIndex(saved);
    ui->chkOutNippou->setChecked(flash.DReport);
    ui->chkEject->setChecked(flash.Eject);
    const BackupConfig& backup = TheConfig().CardDataBackup;
    ui->lblBkUpDir->setText(QStringLiteral("現在のバックアップ先：")
                            + (backup.Enable ? backup.Dir : QStringLiteral("バックアップは無効です。")));
    ShowDatabaseUsage();
    // The check boxes were set from the settings above; only the operator's ticks save.
    loadedFlag_ = true;
}

void FrmFlashData::chkOutNippou_Click(bool ticked)
{
    if (!loadedFlag_)
        return;
    TheConfig().FlashDataConfig.DReport = ticked;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("DReport"), ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void FrmFlashData::chkEject_Click(bool ticked)
{
    if (!loadedFlag_)
        return;
    TheConfig().FlashDataConfig.Eject = ticked;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("Eject"), ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void FrmFlashData::Read_Click()
{
    if (import_->ReadingFlag())
        return;
    // Taken before the read, so that the position saved below is that of the drive the read was
    // started with.
    const int index = ui->DriveList->currentIndex();
    if (!import_->Read(SelectedDrive()))
        return;
    // The drive is remembered once a read has got as far as the server.
    FlashDataConfig& flash = TheConfig().FlashDataConfig;
    // -1 means an empty list and is not stored; an unchanged position needs no write.
    if (index >= 0 && index != flash.Drive) {
        flash.Drive = index;
        SaveIniSetting(kVantelo, kFlashData, QStringLiteral("Drive"), QString::number(index));
    }
}

void FrmFlashData::WriteOpMsg(const QString& text)
{
    AppendOpLogEntry(ui->txtOpMsg, QTime::currentTime(), text);
    // Repaint and let the indicator blink, but leave the server's replies for their own turn
    // so that they are handled in order.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

// The log is cleared at the start and not at the end, so the messages of a finished read stay
// visible until the next one.
void FrmFlashData::SetReading(bool reading)
{
    setEnabled(!reading);
    if (reading) {
        ui->txtOpMsg->clear();
        ui->StatusPanel->StartReadTimer();
    }
}

bool FrmFlashData::SubRead() const
{
    return ui->chkSubRead->isChecked();
}

bool FrmFlashData::EjectTicked() const
{
    return ui->chkEject->isChecked();
}

void FrmFlashData::ShowDatabaseUsage()
{
    ui->StatusPanel->ShowDatabaseUsage(TheConfig().DbServerInfo);
}

void FrmFlashData::OpenFuelEntry(qint32 tripId)
{
    // Owned by the main window: this window stays disabled until the dialogue has ended.
    QPointer<QWidget> w = WindowRegistry::Load(QStringLiteral("frmConsumpFuel"), parentWidget());
    if (!w)
        return;
    // Both properties are set before the form is shown, so it can use them as it opens; the trip
    // number is passed as text.
    w->setProperty("fmDRGID", QString::number(tripId));
    w->setProperty("EndCheckFlg", QStringLiteral("True"));
    if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
        dialog->exec();
        // exec() may have let the form delete itself; the QPointer is null then and the delete
        // does nothing.
        delete w.data();
    } else {
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
    }
}

// Sends Escape through closeEvent as well, so a running read is not left behind without the
// question.
void FrmFlashData::reject()
{
    close();
}

void FrmFlashData::closeEvent(QCloseEvent* event)
{
    // Answering no ignores the event: the window stays open and the read carries on.
    if (import_->ReadingFlag()
        && !Dialogs().askYesNo(QStringLiteral("取込終了"), QStringLiteral("運行データ登録中ですが、強制終了を行いますか？"))) {
        event->ignore();
        return;
    }
    AnimateTrayZoom(this, true);
    import_->Abort();
    StopImportServer();
    event->accept();
    // Ends a running exec() with Rejected. The base closeEvent is not used, because it calls
    // reject(), which would call close() again.
    QDialog::done(QDialog::Rejected);
}
