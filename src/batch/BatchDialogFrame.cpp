/*
 * Runs a report worker on the window's own thread while the dialog stays able to cancel it.
 * InitDialog binds and wires the controls and creates the two progress channels, so it has to come
 * before a run. cmdPrint_Click then locks the inputs, builds the condition through the virtual
 * hooks and calls RunWorker, whose steps come back over the channels into SetProgressMax and
 * AddProgress. AddProgress handles waiting events, which is how a Cancel click gets in, and
 * running_ keeps those nested events from starting a second run or closing the window.
 */
#include "batch/BatchDialogFrame.h"

#include "batch/BatchLists.h"
#include "batch/BatchPeriod.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "core/clsAlarmLong.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

const QString kProgramTitle = QStringLiteral("ロダミナ");

// One function for all batch dialogs. Being a local static, it is built on first use and does not
// depend on the order in which files initialise their globals.
std::function<QDate()>& TodayFunction()
{
    static std::function<QDate()> today;
    return today;
}

}   // namespace

BatchDialogFrame::BatchDialogFrame(QWidget* parent) : QDialog(parent)
{
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint
                   & ~Qt::WindowMinMaxButtonsHint);
}

BatchDialogFrame::~BatchDialogFrame() = default;

void BatchDialogFrame::SetTodayFunction(std::function<QDate()> today)
{
    TodayFunction() = std::move(today);
}

QDate BatchDialogFrame::Today()
{
    const auto& today = TodayFunction();
    return today ? today() : QDate::currentDate();
}

void BatchDialogFrame::BindControls()
{
    // A name the form lacks leaves its pointer null. That is how a dialog goes without an office,
    // driver or period choice, and why later code tests these pointers before use.
    lblTitle = findChild<QLabel*>(QStringLiteral("lblTitle"));
    pbBar = findChild<QProgressBar*>(QStringLiteral("pbBar"));
    lblPercent = findChild<QLabel*>(QStringLiteral("lblPercent"));
    cmbBelong = findChild<QComboBox*>(QStringLiteral("cmbBelong"));
    cmbDriver = findChild<QComboBox*>(QStringLiteral("cmbDriver"));
    optDate_0 = findChild<QRadioButton*>(QStringLiteral("optDate_0"));
    optDate_1 = findChild<QRadioButton*>(QStringLiteral("optDate_1"));
    dtMonth = findChild<QDateEdit*>(QStringLiteral("dtMonth"));
    dtpDate_0 = findChild<QDateEdit*>(QStringLiteral("dtpDate_0"));
    dtpDate_1 = findChild<QDateEdit*>(QStringLiteral("dtpDate_1"));
    cmdPrint = findChild<QPushButton*>(QStringLiteral("cmdPrint"));
    if (!cmdPrint)
        cmdPrint = findChild<QPushButton*>(QStringLiteral("cmdExec"));
    cmdCancel = findChild<QPushButton*>(QStringLiteral("cmdCancel"));
}

// The wiring comes before the try block, so Cancel works even when a later step throws and leaves
// the error state.
void BatchDialogFrame::InitDialog(const QString& caption, const QString& title, const QString& errorCaption)
{
    BindControls();
    // Made once and owned by the dialog. A second call keeps the channels and their connections,
    // so a step is not counted twice; the unique connections below do the same for the controls.
    if (!progMax_) {
        progMax_ = new clsAlarmLong(this);
        progValue_ = new clsAlarmLong(this);
        connect(progMax_, &clsAlarmLong::InputValue, this, &BatchDialogFrame::SetProgressMax);
        connect(progValue_, &clsAlarmLong::InputValue, this, &BatchDialogFrame::AddProgress);
    }
    // Enter in any control runs the dialog; the buttons must not act on it themselves.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (cmdPrint)
        connect(cmdPrint, &QPushButton::clicked, this, &BatchDialogFrame::cmdPrint_Click, Qt::UniqueConnection);
    if (cmdCancel)
        connect(cmdCancel, &QPushButton::clicked, this, &BatchDialogFrame::cmdCancel_Click, Qt::UniqueConnection);
    if (optDate_0)
        connect(optDate_0, &QRadioButton::toggled, this, &BatchDialogFrame::optDate_Click, Qt::UniqueConnection);
    if (cmbBelong && cmbDriver && DriverFollowsBelong())
        connect(cmbBelong, &QComboBox::currentIndexChanged, this, &BatchDialogFrame::FillDriverCombo, Qt::UniqueConnection);

    try {
        // Thrown inside the try so that a form without these controls ends in the same error state
        // as a failing list.
        if (!lblTitle || !pbBar || !lblPercent || !cmdPrint || !cmdCancel)
            throw std::runtime_error("batch dialog without its frame controls");
        setWindowTitle(caption);
        lblTitle->setText(title);
        pbBar->setMinimum(0);
        const QDate today = Today();
        if (dtMonth) {
            dtMonth->setDisplayFormat(QStringLiteral("yyyy/MM"));
            dtMonth->setDate(QDate(today.year(), today.month(), 1));
        }
        if (dtpDate_0)
            dtpDate_0->setDate(today);
        if (dtpDate_1)
            dtpDate_1->setDate(today);
        // The month option wins unless the form was laid out with the day option checked.
        if (optDate_0 && !(optDate_1 && optDate_1->isChecked()))
            optDate_0->setChecked(true);
        // Called directly because toggled is emitted only on a change; an option that was already
        // checked would leave the date fields in their old state.
        optDate_Click();
        // The office list goes first, since the driver list is read for the office selected in it.
        FillBelongCombo();
        if (cmbDriver)
            FillDriverCombo();
        InitOwn();
        ShowProgress(false);
        initOk_ = true;
    } catch (const std::exception&) {
        // cmdPrint_Click tests this as well as the button being disabled, because it is public and
        // can be called without the button.
        initOk_ = false;
        setWindowTitle(errorCaption);
        if (lblTitle)
            lblTitle->setText(errorCaption);
        for (QWidget* w : {static_cast<QWidget*>(cmbBelong), static_cast<QWidget*>(dtMonth),
                           static_cast<QWidget*>(cmdPrint)}) {
            if (w)
                w->setEnabled(false);
        }
    }
}

void BatchDialogFrame::FillBelongCombo()
{
    if (!cmbBelong)
        return;
    const QSignalBlocker quiet(cmbBelong);   // the driver list is filled once, after
    cmbBelong->clear();
    const QList<BatchListItem> items = BatchLists::FillBelongCombo(TheDb());
    for (const BatchListItem& item : items)
        cmbBelong->addItem(item.Text, item.Value);
    cmbBelong->setCurrentIndex(0);
}

void BatchDialogFrame::FillDriverCombo()
{
    if (!cmbDriver)
        return;
    // Without an office list, or with its first entry chosen, this is 0 and the drivers of every
    // office are listed.
    const qint32 belong = cmbBelong ? cmbBelong->currentData().toInt() : 0;
    cmbDriver->clear();
    for (const BatchListItem& item : BatchLists::FillDriverCombo(TheDb(), belong))
        cmbDriver->addItem(item.Text, item.Value);
    cmbDriver->setCurrentIndex(0);
}

void BatchDialogFrame::optDate_Click()
{
    // A form without the day option counts as month mode; ReadPeriod decides in the same way.
    const bool month = !(optDate_1 && optDate_1->isChecked());
    if (dtMonth)
        dtMonth->setEnabled(month);
    if (dtpDate_0)
        dtpDate_0->setEnabled(!month);
    if (dtpDate_1)
        dtpDate_1->setEnabled(!month);
}

// Returns false after showing the reason itself, so the caller only has to end the run quietly.
bool BatchDialogFrame::ReadPeriod(BatchCondition& condition)
{
    BatchPeriodInput input;
    input.MonthOption = !(optDate_1 && optDate_1->isChecked());
    if (dtMonth)
        input.Month = dtMonth->date();
    if (dtpDate_0)
        input.DayFrom = dtpDate_0->date();
    if (dtpDate_1)
        input.DayTo = dtpDate_1->date();
    const PeriodCheck check = ReadBatchPeriod(input, Today(), condition);
    if (!input.MonthOption && dtpDate_0 && dtpDate_1) {
        // A swapped range is shown swapped, also when it is then refused.
        dtpDate_0->setDate(input.DayFrom);
        dtpDate_1->setDate(input.DayTo);
    }
    if (check == PeriodCheck::Ok)
        return true;
    // The inputs are given back before the message appears. The unlock at the end of
    // cmdPrint_Click then finds an empty list and does nothing.
    LockInputs(false);
    Dialogs().message(DialogIcon::None, kProgramTitle, PeriodMessage(check));
    return false;
}

void BatchDialogFrame::FillOwnFields(BatchCondition& condition)
{
    if (cmbDriver)
        condition.DriverID = cmbDriver->currentData().toInt();
}

// Remembers just the widgets it disabled itself. In month mode the two day fields are disabled
// already, so they are passed over here and stay disabled after the unlock.
void BatchDialogFrame::LockInputs(bool locked)
{
    if (locked) {
        // Everything but Cancel and the progress pair: Cancel must reach the running worker.
        const QList<QWidget*> kept{cmdCancel, pbBar, lblPercent};
        for (QWidget* w : findChildren<QWidget*>()) {
            if (kept.contains(w) || w->testAttribute(Qt::WA_ForceDisabled))
                continue;
            // Disabling a widget disables all it contains, so a group or panel around Cancel or
            // the progress pair has to be left enabled.
            bool holdsKept = false;
            for (QWidget* k : kept)
                holdsKept = holdsKept || (k && w->isAncestorOf(k));
            if (holdsKept)
                continue;
            w->setEnabled(false);
            locked_.append(w);
        }
    } else {
        // The guarded pointers turn null if a widget is destroyed during the run.
        for (const QPointer<QWidget>& w : std::as_const(locked_)) {
            if (w)
                w->setEnabled(true);
        }
        locked_.clear();
    }
}

// Has one way out for a finished, refused or failed run: the state is put back first, and only a
// worker that returned normally lets AfterRunRule decide about the window.
void BatchDialogFrame::cmdPrint_Click()
{
    if (running_ || !initOk_)
        return;
    if (NeedsExcel() && !TheConfig().ExcelAvailable) {
        Dialogs().message(DialogIcon::Warning, kProgramTitle, QStringLiteral("Excelを起動できません。"));
        return;
    }
    if (!CheckBeforeRun())
        return;

    running_ = true;
    // A request left from before would otherwise still stand when the worker starts. It is not
    // cleared again until the run is over, so a Cancel during the processEvents call below reaches
    // the worker.
    progValue_->ClearCancel();
    progMax_->ClearCancel();
    AfterRun after = AfterRun::StayOpen;
    bool ran = false;
    try {
        LockInputs(true);
        progress_.Reset();
        pbBar->setValue(0);

        BatchCondition condition;
        if (cmbBelong) {
            condition.BelongID = std::max(0, cmbBelong->currentData().toInt());
            // For all offices the ID stays 0 and the name keeps its default, so the text of the
            // entry for all never gets into the condition.
            if (condition.BelongID > 0)
                condition.BelongName = cmbBelong->currentText();
        }
        if (ReadPeriod(condition)) {
            FillOwnFields(condition);
            WaitCursor wait;
            ShowProgress(true);
            pbBar->setMinimum(0);
            // Lets the bar and the locked inputs be painted before the worker takes over the
            // thread.
            QApplication::processEvents();
            RunWorker(condition, progMax_, progValue_);
            ran = true;
            // Asked while a cancel request still stands, so an override can take it into account.
            after = AfterRunRule();
        }
    } catch (...) {
        // The worker shows its own messages; the dialog returns to idle without one.
        after = AfterRun::StayOpen;
    }
    running_ = false;
    ShowProgress(false);
    progress_.Reset();
    pbBar->setValue(0);
    LockInputs(false);
    progValue_->ClearCancel();
    if (!ran)
        return;
    if (after == AfterRun::Close)
        done(QDialog::Accepted);
    else if (after == AfterRun::Hide)
        hide();
}

void BatchDialogFrame::cmdCancel_Click()
{
    if (running_) {
        progValue_->RequestCancel();
        return;
    }
    // Names the base class because the dialog's own reject() leads back here and would recurse
    // without end.
    QDialog::reject();
}

// Qt calls this for Esc, which therefore follows the same rule as the Cancel button: a request
// during a run, the end of the dialog otherwise.
void BatchDialogFrame::reject()
{
    cmdCancel_Click();
}

void BatchDialogFrame::closeEvent(QCloseEvent* event)
{
    if (running_) {
        progValue_->RequestCancel();
        event->ignore();
        return;
    }
    cmdCancel_Click();
    // The dialog has already ended as rejected; ignoring the event keeps the window itself from
    // being closed, so it can be shown again as it was.
    if (KeepsWindowOnClose())
        event->ignore();
    else
        event->accept();
}

void BatchDialogFrame::SetProgressMax(qint32 maximum)
{
    progress_.SetProgressMax(maximum);
    if (pbBar) {
        pbBar->setMaximum(progress_.Maximum());
        // The count survives a new maximum and may exceed it: 80 steps with a new maximum of 50
        // show as 50.
        pbBar->setValue(std::min(progress_.Value(), progress_.Maximum()));
    }
}

void BatchDialogFrame::AddProgress(qint32 step)
{
    progress_.AddProgress(step);
    if (pbBar)
        pbBar->setValue(progress_.Value());
    if (lblPercent)
        lblPercent->setText(progress_.PercentText());
    // Repaints the window and lets Cancel through while the worker runs on this thread.
    QApplication::processEvents();
}

// Hiding also empties the label, so the next run does not open with the last percentage.
void BatchDialogFrame::ShowProgress(bool visible)
{
    if (!visible && lblPercent)
        lblPercent->clear();
    if (pbBar)
        pbBar->setVisible(visible);
    if (lblPercent)
        lblPercent->setVisible(visible);
}

// True means the key is used up and must go no further. The event filter brings the keys of the
// controls here, keyPressEvent those of the dialog itself.
bool BatchDialogFrame::EnterKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (QApplication::activePopupWidget())
        return false;   // an open drop-down takes its own Enter
    // Swallowed even when nothing can run, so that no control acts on Enter by itself.
    if (running_ || !cmdPrint || !cmdPrint->isEnabled())
        return true;
    // Moving the focus lets the control being left finish its entry. Code that runs on this focus
    // change can clear the flag to keep the dialog from running, hence the second test.
    EnterPressed = true;
    cmdPrint->setFocus(Qt::OtherFocusReason);
    if (EnterPressed) {
        EnterPressed = false;
        cmdPrint_Click();
    }
    return true;
}

bool BatchDialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (EnterKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void BatchDialogFrame::keyPressEvent(QKeyEvent* event)
{
    if (EnterKey(event))
        return;
    QDialog::keyPressEvent(event);
}
