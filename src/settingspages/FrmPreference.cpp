/*
 * Loads the measurement settings into the controls, checks each box as it is left, and stores
 * everything on OK. The event filter sends a box that loses focus to checkBox, which keeps the new
 * text or puts back the last valid one. values() gathers all controls into one MeasureSettings,
 * used first for the database row and then for the configuration. The system model read in the
 * constructor decides which frames appear, and a right click with Shift, Ctrl and Alt held shows
 * or hides further ones.
 */
#include "settingspages/FrmPreference.h"

#include "ui_FrmPreference.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "settings/MeasureSettings.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>

FrmPreference::FrmPreference(QWidget* parent)
    : SettingsPage(QStringLiteral("Preference"), SaveForm::AlwaysSave, parent), ui(std::make_unique<Ui::FrmPreference>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Preference"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    for (int b = 0; b < MeasureSettings::kBoxes; ++b) {
        BoxRule rule;
        // Boxes 8, 9, 12 and 13 take four characters, the rest three. The filter follows other
        // limits: box 8 may hold a decimal point, while 9 to 13 take digits only.
        rule.MaxLength = b == 8 || b == 9 || b == 12 || b == 13 ? 4 : 3;
        rule.Filter = b >= 9 && b <= 13 ? KeyFilter::Digits : KeyFilter::DigitsAndPoint;
        rule.Highlight = true;
        rule.Reset = LeaveReset::Colour;
        AddBox(edit(b), rule);   // checked by this page on leaving (eventFilter)
    }
    // Ignored until loaded_ is set, since ticking the box during loading also emits toggled; the
    // constructor calls enableAccumRevo itself once the values are in.
    connect(ui->chkAccumRevoEx, &QCheckBox::toggled, this, [this] {
        if (loaded_)
            enableAccumRevo();
    });
    connect(ui->optEngineOnOff_0, &QRadioButton::toggled, this, [this] { enableEngine(); });
    ui->lblEdit_0->installEventFilter(this);
    ui->lblOptLimit->installEventFilter(this);

    const GlobalConfig& config = TheConfig();
    gps_ = config.LoginInfo.SystemModel == 1;
    const MeasureSettings s = MeasureSettings::Load(config);
    for (int b = 0; b < MeasureSettings::kBoxes; ++b)
        SetBoxText(edit(b), s.Boxes[b]);
    // A negative WorkIdling means no stored choice to show, so the options stay as the form draws
    // them.
    if (s.WorkIdling >= 0)
        workIdling(s.WorkIdling)->setChecked(true);
    ui->lblSpdDist->setText(s.SpdDist8 ? QStringLiteral("8") : QStringLiteral("10"));
    optLimit(s.OptLimitOn ? 0 : 1)->setChecked(true);
    ui->chkAccumRevoEx->setChecked(s.AccumRevoEx);
    ui->chkEnginebrake->setChecked(s.Enginebrake);
    enableAccumRevo();
    // These controls start hidden in both models and appear only through the mouse gestures below.
    ui->frEngineOnOff->hide();
    ui->frDeadZoneRadius->hide();
    ui->lblEdit_14->hide();
    ui->txtEdit_14->hide();
    ui->lblUnit_14->hide();
    if (gps_) {
        // frEngineOnOff and frDeadZoneRadius take the place of the hidden frame below.
        ui->frAccumRevo->setEnabled(false);
        ui->frAccumRevo->hide();
        deadCircle(s.DeadCircle)->setChecked(true);
        engineOnOff(s.EngineOnOff ? 0 : 1)->setChecked(true);
        ui->chkDispEventEngine->setChecked(s.DispEventEngine);
        ui->chkDispEventIdling->setChecked(s.DispEventIdling);
    } else {
        ui->frPreferenceOpt->hide();
    }
    // Needed even though the option is connected: toggled is not emitted when the option already
    // had the loaded state.
    enableEngine();
    loaded_ = true;
    SetChanged(true);
}

FrmPreference::~FrmPreference() = default;

QLineEdit* FrmPreference::edit(int box) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0,  ui->txtEdit_1,  ui->txtEdit_2,  ui->txtEdit_3,  ui->txtEdit_4,
                          ui->txtEdit_5,  ui->txtEdit_6,  ui->txtEdit_7,  ui->txtEdit_8,  ui->txtEdit_9,
                          ui->txtEdit_10, ui->txtEdit_11, ui->txtEdit_12, ui->txtEdit_13, ui->txtEdit_14};
    return boxes[box];
}

// In these four getters index 0 gives the first button and any other number the second.
QRadioButton* FrmPreference::workIdling(int i) const { return i == 0 ? ui->optWkIdl_0 : ui->optWkIdl_1; }
QRadioButton* FrmPreference::optLimit(int i) const { return i == 0 ? ui->optOptLimit_0 : ui->optOptLimit_1; }
QRadioButton* FrmPreference::deadCircle(int i) const { return i == 0 ? ui->optDeadCircle_0 : ui->optDeadCircle_1; }
QRadioButton* FrmPreference::engineOnOff(int i) const { return i == 0 ? ui->optEngineOnOff_0 : ui->optEngineOnOff_1; }
QCheckBox* FrmPreference::accumRevoEx() const { return ui->chkAccumRevoEx; }
QCheckBox* FrmPreference::enginebrake() const { return ui->chkEnginebrake; }
QCheckBox* FrmPreference::dispEventEngine() const { return ui->chkDispEventEngine; }
QLabel* FrmPreference::spdDist() const { return ui->lblSpdDist; }

// Finds a child by its object name; the result is null when there is none.
QWidget* FrmPreference::frame(const char* name) const
{
    return findChild<QWidget*>(QString::fromLatin1(name));
}

// Only locks the controls. Their texts and ticks stay, and values() still reads them.
void FrmPreference::enableAccumRevo()
{
    const bool on = ui->chkAccumRevoEx->isChecked();
    for (int b : {5, 6, 7})
        edit(b)->setEnabled(on);
    ui->chkEnginebrake->setEnabled(on);
}

void FrmPreference::enableEngine()
{
    const bool on = ui->optEngineOnOff_0->isChecked();
    for (int b = 9; b <= 13; ++b)
        edit(b)->setEnabled(on);
    ui->chkDispEventEngine->setEnabled(on);
    ui->chkDispEventIdling->setEnabled(on);
}

// All three modifiers must be down: Shift and Ctrl without Alt fail the comparison. Modifiers
// outside the mask, such as the keypad flag, are ignored.
bool FrmPreference::isGesture(QMouseEvent* event) const
{
    const auto all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return event->button() == Qt::RightButton && (event->modifiers() & all) == all;
}

// The dead zone frame and the engine frame share one place, so showing this one hides the other.
// Hiding it does not bring the other back. toggleEngine is the mirror image.
void FrmPreference::toggleDeadZone()
{
    ui->frDeadZoneRadius->setVisible(ui->frDeadZoneRadius->isHidden());
    if (ui->frDeadZoneRadius->isVisibleTo(this))
        ui->frEngineOnOff->hide();
}

void FrmPreference::toggleEventSpeed()
{
    // Read once before anything changes, so that label, box and unit always switch together.
    const bool show = ui->txtEdit_14->isHidden();
    ui->lblEdit_14->setVisible(show);
    ui->txtEdit_14->setVisible(show);
    ui->lblUnit_14->setVisible(show);
}

void FrmPreference::toggleEngine()
{
    ui->frEngineOnOff->setVisible(ui->frEngineOnOff->isHidden());
    if (ui->frEngineOnOff->isVisibleTo(this))
        ui->frDeadZoneRadius->hide();
}

void FrmPreference::mousePressEvent(QMouseEvent* event)
{
    // The frame itself, not a control in it.
    if (gps_ && isGesture(event) && childAt(event->position().toPoint()) == ui->frPreference) {
        toggleEngine();
        return;
    }
    SettingsPage::mousePressEvent(event);
}

bool FrmPreference::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == ui->lblEdit_0 && isGesture(mouse)) {
            toggleDeadZone();
            // The press is consumed here, so the label and the base class do not see it.
            return true;
        }
        if (watched == ui->lblOptLimit && gps_ && isGesture(mouse)) {
            toggleEventSpeed();
            return true;
        }
    }
    // The base class handles the event first; the page's own check of the box follows on leaving
    // it.
    const bool handled = SettingsPage::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Moving to another window or a popup is not leaving the box, so no check runs and no
        // message interrupts.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return handled;
        for (int b = 0; b < MeasureSettings::kBoxes; ++b)
            if (watched == edit(b))
                checkBox(b);
    }
    return handled;
}

bool FrmPreference::checkBox(int b)
{
    QLineEdit* box = edit(b);
    // The texts of boxes 9 and 13 go along with each check, so a verdict can depend on them as
    // well as on the box being left.
    const auto verdict = MeasureSettings::Check(b, box->text(), edit(9)->text(), edit(13)->text());
    if (verdict.Accept) {
        SetLastValid(box, box->text());
        return true;
    }
    if (!verdict.Message.isEmpty())
        Dialogs().message(DialogIcon::None, kProgramTitle, verdict.Message);
    // The last accepted text replaces the refused one, so a refused value is not what OK later
    // reads.
    box->setText(lastValid(box));
    // The focus is still moving while FocusOut is handled, so it is set back from the event loop
    // after the move is done. Using the box as context drops the call if the box is destroyed
    // first.
    if (verdict.FocusStays)
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
    // True does not mean that the text was accepted: a refused value that was put back without
    // holding the focus also returns true, and OK then goes on with the restored text.
    return !verdict.FocusStays;
}

MeasureSettings FrmPreference::values() const
{
    MeasureSettings s;
    for (int b = 0; b < MeasureSettings::kBoxes; ++b)
        s.Boxes[b] = edit(b)->text();
    s.WorkIdling = ui->optWkIdl_1->isChecked() ? 1 : 0;
    s.OptLimitOn = ui->optOptLimit_0->isChecked();
    // Neither option ticked is kept apart as -1, unlike WorkIdling above, where it counts as 0.
    s.DeadCircle = ui->optDeadCircle_0->isChecked() ? 0 : (ui->optDeadCircle_1->isChecked() ? 1 : -1);
    s.AccumRevoEx = ui->chkAccumRevoEx->isChecked();
    s.Enginebrake = ui->chkEnginebrake->isChecked();
    s.EngineOnOff = ui->optEngineOnOff_0->isChecked();
    s.DispEventEngine = ui->chkDispEventEngine->isChecked();
    s.DispEventIdling = ui->chkDispEventIdling->isChecked();
    return s;
}

bool FrmPreference::StoreValues(QString& error)
{
    return values().SaveRow(TheDb(), TheConfig().LoginInfo.DBEngine, error);
}

void FrmPreference::OnOk()
{
    // The box being left is checked before its text is read.
    for (int b = 0; b < MeasureSettings::kBoxes; ++b)
        if (edit(b) == focusWidget() && !checkBox(b))
            return;
    // The row first: a failed save keeps the page open and changes neither the record nor
    // the settings file.
    if (!SavePage())
        return;
    // Nothing on the page changes between the save and this second reading, so the configuration
    // takes the same values as the row.
    values().Apply(TheConfig());
    // Told after Apply, so that the main screen finds the new values in the configuration; without
    // a main screen the step is skipped.
    if (MainScreenInterface* main = TheMainScreen())
        main->ApplyPreference();
    close();
}
