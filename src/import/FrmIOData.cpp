/*
 * Exports the chosen months to a CONSULTCSV folder on the selected drive, logging each stage and
 * blinking a lamp meanwhile. cmdExec_Click checks the input, disables the window, has
 * ConsultExport write and then pack the tables, and finishes through EndRun. The export runs
 * inside that click, so the timer and closing requests get their turn when WriteOpMsg processes
 * events. exporting_ tells the timer and closeEvent that a run is on; closeRequested_ carries a
 * confirmed close back to the run, which closes the window at its end.
 */
#include "import/FrmIOData.h"

#include "ui_FrmIOData.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "import/ConsultExport.h"
#include "import/OpLog.h"
#include "platform/Drives.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTime>

namespace {
// Each drive item keeps its path in Qt::UserRole, where addItem puts it, and whether it is
// removable in the role after that.
constexpr int kRemovableRole = Qt::UserRole + 1;
const QString kVantelo = QStringLiteral("Vantelo");
const QString kIOData = QStringLiteral("IOData");
const QColor kGreen(0, 255, 0);
const QColor kDarkGreen(0, 128, 0);

// Holds the replacement for today's date; it stays empty, and Today uses the system date, until
// SetTodayForTests fills it.
std::function<QDate()>& TodayFn()
{
    static std::function<QDate()> fn;
    return fn;
}

QDate Today()
{
    return TodayFn() ? TodayFn()() : QDate::currentDate();
}

// The colour is also kept as a property, so ReadTimer_Timer can read the lamp's state without
// parsing the style sheet.
void SetLamp(QLabel* lamp, const QColor& colour)
{
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black; border-radius: 7px;").arg(colour.name()));
    lamp->setProperty("lampColor", colour);
}

QString OneZero(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

void FrmIOData::SetTodayForTests(std::function<QDate()> today)
{
    TodayFn() = std::move(today);
}

FrmIOData::FrmIOData(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmIOData>())
{
    ui->setupUi(this);
    SetUpOpLog(ui->txtOpMsg);
    setObjectName(QStringLiteral("frmIOData"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    readTimer_.setObjectName(QStringLiteral("ReadTimer"));
    readTimer_.setInterval(500);
    connect(&readTimer_, &QTimer::timeout, this, &FrmIOData::ReadTimer_Timer);
    connect(ui->cmdExec, &QPushButton::clicked, this, &FrmIOData::cmdExec_Click);
    connect(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(ui->chkEject, &QCheckBox::clicked, this, &FrmIOData::chkEject_Click);
    connect(ui->chkOpData, &QCheckBox::clicked, this, &FrmIOData::chkOpData_Click);
    // This signal also fires when code changes the index, which is why LoadDriveList and FormLoad
    // block signals and FormLoad calls DriveList_Change itself once at the end.
    connect(ui->DriveList, qOverload<int>(&QComboBox::currentIndexChanged), this, &FrmIOData::DriveList_Change);
    ui->lblLED->installEventFilter(this);
    FormLoad();
    FixWindowFrame(this);
}

FrmIOData::~FrmIOData() = default;

// Removable drives come first and the home folder last, so the list is never empty and index 0 is
// the first removable drive, or the home folder when there is none.
void FrmIOData::LoadDriveList()
{
    const QSignalBlocker block(ui->DriveList);
    ui->DriveList->clear();
    for (const QString& drive : Drives().removableDrives()) {
        const QString label = Drives().volumeLabel(drive);
        ui->DriveList->addItem(label.isEmpty() ? drive : drive + QStringLiteral(" [") + label + QLatin1Char(']'), drive);
        ui->DriveList->setItemData(ui->DriveList->count() - 1, true, kRemovableRole);
    }
    // The home folder stands for the fixed disk.
    ui->DriveList->addItem(QDir::homePath(), QDir::homePath());
    ui->DriveList->setItemData(ui->DriveList->count() - 1, false, kRemovableRole);
    ui->DriveList->setCurrentIndex(0);
}

void FrmIOData::FormLoad()
{
    const IODataConfig& io = TheConfig().IODataConfig;
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    AnimateTrayZoom(this, false);
    ui->chkOpData->setVisible(false);
    ui->chkOpData->setChecked(io.ExportOpData);
    ShowMonthFrom();
    const QDate today = Today();
    // Both pickers start on the first day of last month: 15 March 2024 becomes 1 March, then 1
    // February 2024, and a day in January leads to December of the year before.
    const QDate previous = QDate(today.year(), today.month(), 1).addMonths(-1);
    ui->dtpDate_0->setDate(previous);
    ui->dtpDate_1->setDate(previous);
    LoadDriveList();
    // The saved drive is a list position, not a path. It is taken only if it still lies within the
    // list and the drive there is ready; otherwise the first item stays selected.
    const int saved = io.ExportDrive;
    if (saved >= 0 && saved < ui->DriveList->count()
        && DriveReady(ui->DriveList->itemData(saved).toString(), ui->DriveList->itemData(saved, kRemovableRole).toBool())) {
        const QSignalBlocker block(ui->DriveList);
        ui->DriveList->setCurrentIndex(saved);
    }
    ui->chkEject->setChecked(io.ExportEject);
    exporting_ = false;
    readTimer_.stop();
    DriveList_Change();
    // Set last, since the check box handlers store nothing until the window has been filled.
    loaded_ = true;
}

// With the ExportOpData option on, only the month of the second picker is exported, so the first
// picker and its label are hidden.
void FrmIOData::ShowMonthFrom()
{
    const bool one = TheConfig().IODataConfig.ExportOpData;
    ui->dtpDate_0->setVisible(!one);
    ui->lblMonth->setVisible(!one);
}

QString FrmIOData::CurrentDrive() const
{
    return ui->DriveList->currentData().toString();
}

bool FrmIOData::IsRemovableDrive() const
{
    return ui->DriveList->currentData(kRemovableRole).toBool();
}

bool FrmIOData::DriveReady(const QString& drive, bool removable) const
{
    if (drive.isEmpty())
        return false;
    // A card taken out since the list was filled is not ready, though its mount folder may stay.
    if (removable)
        return Drives().isReady(drive);
    // A fixed place counts as ready when its folder exists and can be written to.
    return QFileInfo(drive).isDir() && QFileInfo(drive).isWritable();
}

void FrmIOData::DriveList_Change()
{
    ui->chkEject->setEnabled(IsRemovableDrive());
}

void FrmIOData::chkEject_Click()
{
    if (!loaded_)
        return;
    TheConfig().IODataConfig.ExportEject = ui->chkEject->isChecked();
    SaveIniSetting(kVantelo, kIOData, QStringLiteral("ExportEject"), OneZero(ui->chkEject->isChecked()));
}

void FrmIOData::chkOpData_Click()
{
    if (!loaded_)
        return;
    TheConfig().IODataConfig.ExportOpData = ui->chkOpData->isChecked();
    ShowMonthFrom();
    SaveIniSetting(kVantelo, kIOData, QStringLiteral("ExportOpData"), OneZero(ui->chkOpData->isChecked()));
}

// Ticks every 500 ms. While a run is on it swaps the two greens; the first tick after the run sets
// the dark one and stops the timer, so EndRun need not touch either.
void FrmIOData::ReadTimer_Timer()
{
    if (exporting_) {
        const QColor now = ui->ReadIndicator->property("lampColor").value<QColor>();
        // Before the first SetLamp the property holds no valid colour, which counts as not dark,
        // so the first tick gives dark green and the swapping starts from there.
        SetLamp(ui->ReadIndicator, now == kDarkGreen ? kGreen : kDarkGreen);
    } else {
        SetLamp(ui->ReadIndicator, kDarkGreen);
        readTimer_.stop();
    }
}

bool FrmIOData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lblLED && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        // The hidden day-page option: right button with Shift, Ctrl and Alt.
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & all) == all)
            ui->chkOpData->setVisible(!ui->chkOpData->isVisible());
        // Every press on this label is consumed, whether or not it was the full combination.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Besides logging, this lets the window repaint and the lamp blink in the middle of a run. User
// input is held back, but other events do run here, so members such as closeRequested_ may have
// changed when it returns.
void FrmIOData::WriteOpMsg(const QString& text)
{
    AppendOpLogEntry(ui->txtOpMsg, QTime::currentTime(), text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Every way out of cmdExec_Click after exporting_ is set must come through here, or the window
// stays disabled and refuses further runs. It calls the base class's done, as reject() would go
// through close() and closeEvent again.
void FrmIOData::EndRun()
{
    exporting_ = false;
    setEnabled(true);
    if (closeRequested_)
        QDialog::done(QDialog::Rejected);
}

void FrmIOData::cmdExec_Click()
{
    if (exporting_)
        return;
    IODataConfig& io = TheConfig().IODataConfig;
    if (TheConfig().CompanyIds.ID <= 0) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("会社コードエラー"),
                          QStringLiteral("会社コードが設定されていない為、データを出力できません。\n会社コードを設定してください。"));
        return;
    }
    const QDate from = ui->dtpDate_0->date();
    const QDate to = ui->dtpDate_1->date();
    // Compares whole months by counting them: December 2023 is 2023*12+12 = 24288 and January 2024
    // is 24289, so that range passes and its reverse is refused. Equal months pass. With
    // ExportOpData the hidden first picker is not compared.
    if (!io.ExportOpData && (to.year() * 12 + to.month()) < (from.year() * 12 + from.month())) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("出力期間選択エラー"), QStringLiteral("期間選択に矛盾があります。"));
        return;
    }
    // The checks above can simply return; from here on the window is locked and each exit needs
    // EndRun. closeRequested_ is cleared so that a request from an earlier run cannot stop this
    // one.
    setEnabled(false);
    exporting_ = true;
    closeRequested_ = false;
    readTimer_.start();
    ui->txtOpMsg->clear();

    const QString drive = CurrentDrive();
    if (!DriveReady(drive, IsRemovableDrive())) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("ドライブエラー"),
                          QStringLiteral("カード読み込み中：デバイスが準備されていません。\n\nドライブの選択が間違いなければ、\n"
                                         "カード(メモリ)とカードリーダを確認してください。"));
        EndRun();
        return;
    }
    const QString folder = QDir(drive).filePath(QStringLiteral("CONSULTCSV"));
    QDir().mkpath(folder);
    // Testing the result rather than mkpath's return value also catches a plain file that already
    // has this name.
    if (!QFileInfo(folder).isDir()) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("エクスポートエラー"),
                          QStringLiteral("データエクスポート中：フォルダを作成できません。(") + folder + QLatin1Char(')'));
        EndRun();
        return;
    }
    // The range covers whole months. From January to February 2024, first is 1 January and last is
    // 1 February plus a month less a day, 29 February. With ExportOpData, first is 1 February.
    const QDate first = io.ExportOpData ? QDate(to.year(), to.month(), 1) : QDate(from.year(), from.month(), 1);
    const QDate last = QDate(to.year(), to.month(), 1).addMonths(1).addDays(-1);

    ConsultExport writer(TheDb(), ConsultExportSettings::FromConfig(), [this](const QString& text) { WriteOpMsg(text); });
    // Files an earlier, failed run left behind must not be packed with this one.
    ConsultExport::RemoveCsvFiles(folder);
    WriteOpMsg(QStringLiteral("データエクスポート開始"));
    // The request is tested after the export because closeEvent can set it while the tables are
    // being written; a cancelled run then counts as failed and its CSV files are removed below.
    bool ok = writer.ExportConsultTables(folder, first, last) && !closeRequested_;
    if (ok) {
        WriteOpMsg(QStringLiteral("データ暗号化中"));
        ok = writer.PackConsultArchive(this, folder, first, last);
    }
    if (!ok) {
        ConsultExport::RemoveCsvFiles(folder);
        EndRun();
        return;
    }
    // The drive is remembered only after a successful export, and written only when it differs
    // from the stored one.
    if (ui->DriveList->currentIndex() != io.ExportDrive) {
        io.ExportDrive = ui->DriveList->currentIndex();
        SaveIniSetting(kVantelo, kIOData, QStringLiteral("ExportDrive"), QString::number(io.ExportDrive));
    }
    if (!closeRequested_) {
        // Opening the folder and ejecting the card exclude each other: yes opens it and leaves the
        // card in, no ejects it if that was ticked. The message that the card can be removed
        // appears only when eject reports success.
        const bool eject = IsRemovableDrive() && ui->chkEject->isChecked();
        QString question = QStringLiteral("データエクスポートが終了しました。保存先を開きますか？");
        if (eject)
            question += QStringLiteral("\n(開く場合は、カード取り出しを行いません)");
        if (Dialogs().askYesNo(QCoreApplication::applicationName(), question)) {
            Dialogs().openWithDesktopOrTell(folder);
        } else if (eject && Drives().eject(drive)) {
            WriteOpMsg(QStringLiteral("メモリカードを取り出すことができます"));
        }
        WriteOpMsg(QStringLiteral("データエクスポート終了"));
    }
    EndRun();
}

// Escape arrives here. Going through close() makes it ask the same question as the window's close
// button during a run.
void FrmIOData::reject()
{
    close();
}

// During a run the event is always ignored: on no the window stays, on yes it is only hidden,
// because cmdExec_Click is still running on this object. EndRun does the real closing. Without a
// run the window closes at once with the result Rejected.
void FrmIOData::closeEvent(QCloseEvent* event)
{
    if (exporting_) {
        if (!Dialogs().askYesNo(QStringLiteral("出力終了"), QStringLiteral("運行データ出力中ですが、強制終了を行いますか？"))) {
            event->ignore();
            return;
        }
        // The run ends at its next step and closes the window then.
        closeRequested_ = true;
        AnimateTrayZoom(this, true);
        event->ignore();
        hide();
        return;
    }
    AnimateTrayZoom(this, true);
    event->accept();
    QDialog::done(QDialog::Rejected);
}
