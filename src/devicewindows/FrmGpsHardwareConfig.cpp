/*
 * Lets the operator edit a unit's alarm settings and exchange them with the connected unit. Clicks
 * arrive in cmdSet_Click and modified right-clicks come through eventFilter to cmdSet_Gesture; the
 * commands they start share one conversation, conv_, and act back on the window through the
 * callbacks from Hooks. RunDeviceCheck looks for the port and refreshes the lamp, the port text
 * and the controls that depend on the unit's kind. Two flags steer the display: hiddenDisplay_
 * reveals the unit's switches and service buttons, and details_ turns on the model query.
 */
#include "devicewindows/FrmGpsHardwareConfig.h"

#include "ui_FrmGpsHardwareConfig.h"

#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "devices/LoggerMaintenance.h"
#include "devices/LoggerPorts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

const QString kFormName = QStringLiteral("frmGpsHardwareConfig");
// These are the suffixes of the cmdSet_ object names and the numbers cmdSet_Click switches on. A
// button missing from this list gets neither a click handler nor the gesture filter.
const int kButtons[] = {0, 1, 2, 3, 7, 8, 10, 11, 12, 21, 30};

void SetLamp(QLabel* lamp, const QColor& colour, bool round)
{
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;%2")
                            .arg(colour.name(), round ? QStringLiteral(" border-radius: 7px;") : QString()));
    // The colour is also kept as a property, because IndicatorTick and LampColour need it back and
    // would otherwise have to parse the style sheet.
    lamp->setProperty("lampColor", colour);
}

// All three modifiers must be held with the right button; the mask ignores others, such as the
// keypad flag.
bool ServiceGesture(const QMouseEvent* e)
{
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return e->button() == Qt::RightButton && (e->modifiers() & all) == all;
}

} // namespace

FrmGpsHardwareConfig::FrmGpsHardwareConfig(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::FrmGpsHardwareConfig>()), conv_(gps_)
{
    ui->setupUi(this);
    setObjectName(kFormName);
    WindowRegistry::Register(kFormName, this);
    // Must come before RunDeviceCheck below, which sets a tooltip on each box through these
    // pointers.
    for (int i = 0; i < 9; ++i)
        boxes_[size_t(i)] = findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(i));

    const GlobalConfig& config = TheConfig();
    ui->cmdSet_30->setVisible(config.GpsToolMode);
    ui->pbBar->setVisible(false);
    ui->lblInfo_3->clear();
    ui->lblInfo_3->setVisible(true);
    details_ = false;
    ui->cboMode->addItem(QStringLiteral("MIRELKAモード"), 0);
    ui->cboMode->addItem(QStringLiteral("バッテリーモード"), 1);
    ui->cboTankBuzzer->addItem(QStringLiteral("ブザー OFF"), 0);
    ui->cboTankBuzzer->addItem(QStringLiteral("ブザー ON"), 1);
    // The unit's own switches and the service commands wait for the hidden display toggle; the
    // DGPS controls are never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->chkGSensor, ui->chkBuzzer, ui->chkSleep, ui->chkPower,
                                                      ui->cboTankBuzzer, ui->cboMode, ui->cmdSet_7, ui->cmdSet_8,
                                                      ui->cmdSet_10, ui->cmdSet_11, ui->cmdSet_12, ui->cmdSet_21,
                                                      ui->chkDGPSMode, ui->frDGPSSource})
        w->setVisible(false);

    deviceCheck_.setSingleShot(true);
    deviceCheck_.setInterval(100);
    connect(&deviceCheck_, &QTimer::timeout, this, &FrmGpsHardwareConfig::RunDeviceCheck);
    readTimer_.setInterval(500);
    connect(&readTimer_, &QTimer::timeout, this, &FrmGpsHardwareConfig::IndicatorTick);

    for (int i = 0; i < 9; ++i) {
        QLineEdit* box = boxes_[size_t(i)];
        // Three characters are enough for the widest tank range, 0 to 999.
        box->setMaxLength(3);
        HookControl(box);
        box->installEventFilter(this);
    }
    for (int index : kButtons)
        if (QPushButton* b = Button(index)) {
            connect(b, &QPushButton::clicked, this, [this, index] { cmdSet_Click(index); });
            b->installEventFilter(this);
        }
    ui->lblInfo_0->installEventFilter(this);
    ui->lblInfo_2->installEventFilter(this);
    connect(ui->cmdExec, &QPushButton::clicked, this, &QWidget::close);

    RunDeviceCheck();
    // The page opens with read and write enabled even when no port was found; they are disabled
    // for a missing port only while details_ is on.
    SetUnitButtonsEnabled(true);
    // Kept for closeEvent, which puts this state back.
    savedMinSizeGuard_ = TheMinSizeGuard().Enabled;
    HookDeviceWindow(this, kFormName);
    SetPageValues(LoadDefaultUnitSettings(Kind()));
    communicationBusy_ = false;
    // With the busy flag off, one tick paints the lamp dark green and stops the timer, which gives
    // the indicator its resting state.
    IndicatorTick();
    ui->FrVolume->setVisible(false);
    conv_.ReplyTimeoutMs = CurrentToolReplyTimeouts().NormalMs;
    conv_.ReturnAckLine = false;
    hiddenDisplay_ = false;
    ui->tabPreference->setCurrentIndex(0);
}

FrmGpsHardwareConfig::~FrmGpsHardwareConfig() = default;

// Any configured kind other than 1 counts as a GPS logger. The configuration is read on each call,
// so a changed kind takes effect while the window is open.
int FrmGpsHardwareConfig::Kind() const
{
    return TheConfig().GpsLoggerConfig.LoggerKind == 1 ? 1 : 0;
}

QLineEdit* FrmGpsHardwareConfig::Box(int index) const
{
    return index >= 0 && index < 9 ? boxes_[size_t(index)] : nullptr;
}

QPushButton* FrmGpsHardwareConfig::Button(int index) const
{
    return findChild<QPushButton*>(QStringLiteral("cmdSet_%1").arg(index));
}

QColor FrmGpsHardwareConfig::LampColour() const
{
    return ui->shpLED->property("lampColor").value<QColor>();
}

// Checks again at once, so the lamp and port text match the new search folders.
void FrmGpsHardwareConfig::SetPortSearch(const QString& sysfsRoot, const QString& deviceFolder)
{
    sysfsRoot_ = sysfsRoot;
    deviceFolder_ = deviceFolder;
    RunDeviceCheck();
}

// Starting a running timer begins its 100 ms again, so a burst of calls ends in a single check.
void FrmGpsHardwareConfig::StartDeviceCheckTimer()
{
    deviceCheck_.start();
}

void FrmGpsHardwareConfig::RunDeviceCheck()
{
    // A direct call replaces a check that is still waiting.
    deviceCheck_.stop();
    GpsLoggerConfig& logger = TheConfig().GpsLoggerConfig;
    DetectLoggerPort(logger, sysfsRoot_, deviceFolder_);
    QString portText;
    // Port numbers below 1 mean that no unit was found; port 3, for example, gives "COM3" and a
    // green lamp.
    if (logger.LoggerComPort < 1) {
        portText = QStringLiteral("未接続");
        SetLamp(ui->shpLED, QColor(255, 0, 0), false);
        ui->lblInfo_3->clear();
        if (details_)
            SetUnitButtonsEnabled(false);
    } else {
        portText = QStringLiteral("COM%1").arg(logger.LoggerComPort);
        SetLamp(ui->shpLED, QColor(0, 255, 0), false);
        // Outside the details display a found port is enough to enable the buttons. With details
        // on, QueryModel decides from the model the unit reports.
        if (!details_ && !ui->cmdSet_2->isEnabled())
            SetUnitButtonsEnabled(true);
        if (details_)
            QueryModel();
    }
    ui->lblInfo_1->setText(portText);
    SetKindControlsVisible(hiddenDisplay_);
    SetRangeToolTips();
    deviceCheck_.stop();
}

// Asks the unit for its model and shows the model line only when the whole exchange succeeded. A
// GPS logger's output is stopped before the question and resumed after it; a tank logger is not
// asked, its name is simply set. Each way out after the port has opened closes the port or ends
// the conversation.
void FrmGpsHardwareConfig::QueryModel()
{
    const bool tank = Kind() == 1;
    // Cleared first, so that the version of a unit connected earlier does not outlive a failed
    // query.
    conv_.FirmwareRelease.clear();
    conv_.FirmwareBuild.clear();
    if (!conv_.OpenPort())
        return;
    if (!tank && !conv_.StopOutput()) {
        conv_.ClosePort();
        return;
    }
    conv_.FlushToolInput();
    if (tank) {
        // A reply that starts with an asterisk marks a failed question.
        conv_.ModelName = QStringLiteral("TANK");
    } else if (conv_.QueryLoggerModel().startsWith(QLatin1Char('*'))) {
        // The unit's output is not left stopped by a failed question.
        conv_.EndConversation();
        return;
    }
    // For a tank logger the test stops at the first operand, so no resume command is sent to a
    // unit whose output was never stopped.
    const bool resumed = tank || conv_.ResumeOutput();
    conv_.EndConversation();
    if (resumed) {
        ShowModelLine();
        if (!tank)
            SetUnitButtonsEnabled(LoggerToolConversation::IsK7300Model(conv_.ModelName));
    }
}

void FrmGpsHardwareConfig::ShowModelLine()
{
    ui->lblInfo_3->setText(conv_.LoggerModelLine(Kind()));
}

void FrmGpsHardwareConfig::SetKindControlsVisible(bool toggle)
{
    const bool tank = Kind() == 1;
    ui->cboMode->setVisible(toggle && tank);
    if (toggle)
        ui->cboTankBuzzer->setVisible(tank);
    // The kind is tested along with the toggle, so these controls also disappear when the
    // configured kind has changed to tank since the last check.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->chkGSensor, ui->chkBuzzer, ui->chkSleep, ui->chkPower,
                                                      ui->cmdSet_7, ui->cmdSet_8, ui->cmdSet_10, ui->cmdSet_11,
                                                      ui->cmdSet_12, ui->cmdSet_21})
        w->setVisible(toggle && !tank);
}

void FrmGpsHardwareConfig::SetRangeToolTips()
{
    const int kind = Kind();
    for (int i = 0; i < 9; ++i)
        boxes_[size_t(i)]->setToolTip(UnitBoxToolTip(kind, i));
}

void FrmGpsHardwareConfig::SetUnitButtonsEnabled(bool enabled)
{
    ui->cmdSet_2->setEnabled(enabled);
    ui->cmdSet_3->setEnabled(enabled);
}

void FrmGpsHardwareConfig::SetIndicator(bool on)
{
    communicationBusy_ = on;
    // Switching on only starts the timer, so the first change of colour comes after 500 ms.
    // Switching off ticks at once, so the lamp does not stay bright until the next timeout.
    if (on)
        readTimer_.start();
    else
        IndicatorTick();
}

void FrmGpsHardwareConfig::IndicatorTick()
{
    if (!communicationBusy_) {
        SetLamp(ui->ReadIndicator, QColor(0, 128, 0), true);
        readTimer_.stop();
        return;
    }
    // The lamp's present colour is the blink state: dark green turns bright and anything else
    // turns dark, so a full blink takes two ticks, or one second.
    const QColor now = ui->ReadIndicator->property("lampColor").value<QColor>();
    SetLamp(ui->ReadIndicator, now == QColor(0, 128, 0) ? QColor(0, 255, 0) : QColor(0, 128, 0), true);
}

void FrmGpsHardwareConfig::SetBusy(bool busy)
{
    // The dump and the factory reset also hold the settings frame and its tree.
    if (frameBusy_)
        for (const char* name : {"frmAdminMenu", "frmSettingMDI"})
            if (QWidget* w = WindowRegistry::Find(QString::fromLatin1(name)))
                w->setEnabled(!busy);
    setEnabled(!busy);
}

// The callbacks capture this window, so a command object holding them must not outlive it; the
// callers here keep their command objects as locals.
ToolCommandHooks FrmGpsHardwareConfig::Hooks()
{
    ToolCommandHooks h;
    h.SetBusy = [this](bool busy) { SetBusy(busy); };
    h.SetIndicator = [this](bool on) { SetIndicator(on); };
    h.SetProgress = [this](int percent) { ui->pbBar->setValue(percent); };
    // The progress bar and the model line take turns: showing one hides the other.
    h.ShowProgressBar = [this](bool bar) {
        ui->pbBar->setVisible(bar);
        ui->lblInfo_3->setVisible(!bar);
    };
    h.SetReceiveTestCaption = [this](const QString& caption) { ui->cmdSet_7->setText(caption); };
    h.SetUnitButtonsEnabled = [this](bool enabled) { SetUnitButtonsEnabled(enabled); };
    h.SetPowerEnabled = [this](bool enabled) { ui->chkPower->setEnabled(enabled); };
    h.SetResetButtonEnabled = [this](bool enabled) { ui->cmdSet_21->setEnabled(enabled); };
    h.ModelKnown = [this] {
        if (details_)
            ShowModelLine();
    };
    return h;
}

// The box texts are copied as they stand, without a range check. DGPSSource stays -1 when no
// source is selected.
UnitPageValues FrmGpsHardwareConfig::PageValues() const
{
    UnitPageValues v;
    for (int i = 0; i < 9; ++i)
        v.Edit[size_t(i)] = boxes_[size_t(i)]->text();
    v.GSensor = ui->chkGSensor->isChecked() ? 1 : 0;
    v.Buzzer = ui->chkBuzzer->isChecked() ? 1 : 0;
    v.Sleep = ui->chkSleep->isChecked() ? 1 : 0;
    v.Power = ui->chkPower->isChecked() ? 1 : 0;
    v.Volume = ui->SliderVolume->value();
    v.DGPSSource = -1;
    for (int i = 0; i < 3; ++i)
        if (findChild<QRadioButton*>(QStringLiteral("optDGPSSource_%1").arg(i))->isChecked())
            v.DGPSSource = i;
    v.DGPSMode = ui->chkDGPSMode->isChecked() ? 1 : 0;
    v.TankMode = ui->cboMode->currentIndex();
    v.TankBuzzer = ui->cboTankBuzzer->currentIndex();
    v.PowerEnabled = ui->chkPower->isEnabled();
    return v;
}

// PowerEnabled is not applied here; after a successful read cmdSet_Click sets that state itself.
void FrmGpsHardwareConfig::SetPageValues(const UnitPageValues& v)
{
    // Values the page is given are not the operator's accepted entries: the boxes' last
    // accepted texts stay.
    for (int i = 0; i < 9; ++i)
        boxes_[size_t(i)]->setText(v.Edit[size_t(i)]);
    ui->chkGSensor->setChecked(v.GSensor != 0);
    ui->chkBuzzer->setChecked(v.Buzzer != 0);
    ui->chkSleep->setChecked(v.Sleep != 0);
    ui->chkPower->setChecked(v.Power != 0);
    ui->SliderVolume->setValue(v.Volume);
    for (int i = 0; i < 3; ++i)
        findChild<QRadioButton*>(QStringLiteral("optDGPSSource_%1").arg(i))->setChecked(v.DGPSSource == i);
    ui->chkDGPSMode->setChecked(v.DGPSMode != 0);
    ui->cboMode->setCurrentIndex(v.TankMode);
    ui->cboTankBuzzer->setCurrentIndex(v.TankBuzzer);
}

// Accepts a box's text or puts back the last accepted one. The text is cut at the first null
// character, trimmed, read as a number and rounded for the range test. If 60 was accepted in a
// tank's over-speed box (1 to 255) and 0 is entered next, the box returns to 60.
bool FrmGpsHardwareConfig::ValidateBox(int index)
{
    QLineEdit* box = Box(index);
    if (!box)
        return false;
    const QString text = box->text().section(QChar(0), 0, 0).trimmed();
    bool numeric = false;
    const double value = text.toDouble(&numeric);
    if (numeric && UnitBoxAccepts(Kind(), index, qRound(value))) {
        accepted_[size_t(index)] = box->text();
        return true;
    }
    box->setText(accepted_[size_t(index)]);
    return false;
}

void FrmGpsHardwareConfig::FocusBox(int index)
{
    if (QLineEdit* box = Box(index))
        box->setFocus(Qt::OtherFocusReason);
}

void FrmGpsHardwareConfig::ToggleHiddenDisplay()
{
    hiddenDisplay_ = !hiddenDisplay_;
    if (Kind() == 1) {
        ui->cboTankBuzzer->setVisible(hiddenDisplay_);
        ui->cboMode->setVisible(hiddenDisplay_);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{ui->chkGSensor, ui->chkBuzzer, ui->chkSleep, ui->chkPower,
                                                          ui->cmdSet_7, ui->cmdSet_8, ui->cmdSet_10, ui->cmdSet_11,
                                                          ui->cmdSet_12, ui->cmdSet_21})
            w->setVisible(hiddenDisplay_);
    }
}

void FrmGpsHardwareConfig::ToggleDetails()
{
    details_ = !details_;
    // QueryModel writes this line only on success, so clearing it first leaves it empty after a
    // failed query.
    ui->lblInfo_3->clear();
    RunDeviceCheck();
    // Must follow RunDeviceCheck, which sets the visibility of these two buttons from
    // hiddenDisplay_ and would overwrite the choice made here.
    if (Kind() == 0) {
        ui->cmdSet_7->setVisible(details_);
        ui->cmdSet_21->setVisible(details_);
    }
}

void FrmGpsHardwareConfig::cmdSet_Click(int index)
{
    // The conversation was built on gps_, so the library switch and the kind are refreshed from
    // the configuration before each command.
    gps_.clCOMDLL_sw = TheConfig().LoggerDllSwitches.UseLoggerDll;
    gps_.clLoggerKind = qint16(Kind());
    const int kind = Kind();
    switch (index) {
    case 0:
        SetPageValues(LoadDefaultUnitSettings(kind));
        break;
    case 1: {
        // Stays -1 when the operator answers No, so the focus moves only for a broken pair rule.
        int focus = -1;
        if (!SaveDefaultUnitSettings(PageValues(), kind, &focus) && focus >= 0)
            FocusBox(focus);
        break;
    }
    case 2: {
        UnitSettingsCommands commands(conv_, Hooks());
        // The read gets a copy of the page, and the controls change only when it succeeds.
        UnitPageValues page = PageValues();
        if (commands.ReadUnitSettings(page)) {
            SetPageValues(page);
            ui->chkPower->setEnabled(page.PowerEnabled);
        }
        break;
    }
    case 3: {
        UnitSettingsCommands commands(conv_, Hooks());
        int focus = -1;
        if (!commands.WriteUnitSettings(PageValues(), &focus) && focus >= 0)
            FocusBox(focus);
        break;
    }
    case 7:
    case 8:
    case 21: {
        // SetBusy consults this flag both when locking and when unlocking, so it has to stay set
        // until the command has returned; cleared earlier, it would leave the settings frame
        // disabled.
        frameBusy_ = true;
        LoggerMaintenance maintenance(conv_, Hooks());
        if (index == 21)
            maintenance.ResetLoggerToFactory();
        else
            maintenance.ReceiveWholeMemory(index == 7 ? 0 : 1);
        frameBusy_ = false;
        break;
    }
    case 30:
        // Setting the text from code skips ValidateBox, so 0 appears even in boxes whose range
        // starts at 1.
        for (QLineEdit* box : boxes_)
            box->setText(QStringLiteral("0"));
        break;
    default:   // 10, 11 and 12 answer only their gesture
        break;
    }
    // Makes the window usable again whichever way the command ended.
    setEnabled(true);
}

void FrmGpsHardwareConfig::cmdSet_Gesture(int index)
{
    gps_.clCOMDLL_sw = TheConfig().LoggerDllSwitches.UseLoggerDll;
    gps_.clLoggerKind = qint16(Kind());
    LoggerMaintenance maintenance(conv_, Hooks());
    switch (index) {
    case 0:
        // Emptied keys load as built-in defaults, so this gesture restores those, while a plain
        // click on the same button loads the stored values.
        ClearDefaultUnitSettings();
        SetPageValues(LoadDefaultUnitSettings(Kind()));
        break;
    case 10:
        maintenance.ConfirmAndRunFullColdStart();
        break;
    case 11:
        maintenance.ResumeNmeaOutput();
        break;
    case 12:
        maintenance.StopNmeaOutput();
        break;
    default:
        break;
    }
    setEnabled(true);
}

bool FrmGpsHardwareConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* box = qobject_cast<QLineEdit*>(watched)) {
        // A line edit that is not one of the nine gives index 9 and falls through to the mouse
        // checks.
        const int index = int(std::find(boxes_.begin(), boxes_.end(), box) - boxes_.begin());
        if (index < 9) {
            switch (event->type()) {
            case QEvent::KeyPress: {
                // Digits and backspace only; keys that type nothing (arrows, Tab) pass.
                const auto* key = static_cast<QKeyEvent*>(event);
                const QString text = key->text();
                // Returning true swallows the key: "5" reaches the box, "." does not. Control
                // characters are not printable, so shortcuts such as paste pass, and pasted text
                // is checked when the box loses the focus.
                if (!text.isEmpty() && key->key() != Qt::Key_Backspace && text.front().isPrint() &&
                    !(text.size() == 1 && text.front() >= u'0' && text.front() <= u'9'))
                    return true;
                break;
            }
            case QEvent::FocusIn: {
                QPalette p = box->palette();
                p.setColor(QPalette::Base, QColor(255, 255, 128));
                box->setPalette(p);
                // Selecting is put off until the event loop runs again, because a mouse press that
                // gives the focus would then place the cursor and undo the selection. With the box
                // as context, the call is dropped if the box is destroyed first.
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
                break;
            }
            case QEvent::FocusOut:
                ValidateBox(index);
                box->setPalette(QPalette());
                box->deselect();
                box->setCursorPosition(0);
                break;
            default:
                break;
            }
            return QWidget::eventFilter(watched, event);
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == ui->lblInfo_0 && ServiceGesture(mouse)) {
            ToggleHiddenDisplay();
            return true;
        }
        // The press is consumed only when it lands on one of these four buttons; on other watched
        // widgets it goes on as usual.
        if (ServiceGesture(mouse))
            for (int index : {0, 10, 11, 12})
                if (watched == Button(index)) {
                    cmdSet_Gesture(index);
                    return true;
                }
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->lblInfo_2) {
        ToggleDetails();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmGpsHardwareConfig::closeEvent(QCloseEvent* event)
{
    // The teardown runs once; a repeated close event is only accepted.
    if (!unloaded_) {
        unloaded_ = true;
        UnhookWindow(this);
        for (QLineEdit* box : boxes_)
            UnhookControl(box);
        SetMinSizeGuardEnabled(savedMinSizeGuard_);
        conv_.ClosePort();
        // The entry is removed only while it still points to this window, so a newer window
        // registered under the same name keeps its place.
        if (WindowRegistry::Find(kFormName) == this)
            WindowRegistry::Unregister(kFormName);
    }
    event->accept();
}
