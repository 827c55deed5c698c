/*
 * Prints speed reports for the trips ticked in a list, with options for graph pattern, deviation
 * widths, scale, address and output folder. InitReportOptions loads the stored settings into the
 * widgets and Options() reads the widgets back for the run. Between the two, the event filter
 * keeps the width boxes within range, with lastValid_ as the fallback. CheckBeforeRun clears the
 * way for output, and RunWorker starts the reports and decides from their result whether the
 * dialog hides.
 */
#include "batch/FrmRptRealAndIdealSpeed.h"

#include "batch/WaveSheetSettings.h"
#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "ui_FrmRptRealAndIdealSpeed.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace {

const QString kProgramTitle = QStringLiteral("ロダミナ");

}   // namespace

FrmRptRealAndIdealSpeed::FrmRptRealAndIdealSpeed(QWidget* parent)
    : CheckListDialog(parent), ui(std::make_unique<Ui::FrmRptRealAndIdealSpeed>())
{
    ui->setupUi(this);
    BindCheckList();
    for (QLineEdit* box : {ui->txtEdit_0, ui->txtEdit_1}) {
        // Digits only: no sign, no decimal point.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
        // Three digits still admit up to 999, so the upper limit of 180 is left to
        // txtEdit_Validate.
        box->setMaxLength(3);
    }
    ui->txtEdit_2->setReadOnly(true);
    // The list takes the room the options leave: on a low screen the buttons, the progress and
    // the status line stay inside it, and the list scrolls.
    ui->lstData->setMinimumHeight(120);
    connect(ui->cmdFolder, &QPushButton::clicked, this, &FrmRptRealAndIdealSpeed::cmdFolder_Click);
}

FrmRptRealAndIdealSpeed::~FrmRptRealAndIdealSpeed() = default;

// Any index other than 0 or 1 gives the folder box.
QLineEdit* FrmRptRealAndIdealSpeed::txtEdit(int index) const
{
    switch (index) {
    case 0:
        return ui->txtEdit_0;
    case 1:
        return ui->txtEdit_1;
    default:
        return ui->txtEdit_2;
    }
}

void FrmRptRealAndIdealSpeed::InitReportOptions()
{
    const BulkReports::IdealReportOptions o = BulkReports::ReadIdealReportSettings();
    ui->optGraph_0->setChecked(o.PrintPattern == 1);
    ui->optGraph_1->setChecked(o.PrintPattern == 2);
    ui->optGraph_2->setChecked(o.PrintPattern == 3);
    ui->txtEdit_0->setText(o.HabaLow);
    ui->txtEdit_1->setText(o.HabaHigh);
    // Gives both width boxes a value to fall back on before either has been entered.
    lastValid_[0] = o.HabaLow;
    lastValid_[1] = o.HabaHigh;
    (o.GraphScale == 5 ? ui->optScale_1 : ui->optScale_0)->setChecked(true);
    (o.Address ? ui->optAddress_0 : ui->optAddress_1)->setChecked(true);
    // The member and the read-only box hold the same folder: the member is the starting point for
    // browsing, the box is what Options() reads.
    OutputFolder_ = o.OutputFolder;
    ui->txtEdit_2->setText(OutputFolder_);
    ui->chkTotal->setChecked(o.WorstTotal);
    // The boxes take Enter as Tab, and check themselves on leaving.
    for (QLineEdit* box : {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2})
        box->installEventFilter(this);
}

// Accepts 1 to 180, both ends included. A typed 200 is refused with a message, the last accepted
// text returns, and the box takes the focus with its text selected, ready for overtyping.
bool FrmRptRealAndIdealSpeed::txtEdit_Validate(int index)
{
    QLineEdit* box = txtEdit(index);
    const qint32 value = BoxNumber(box->text());
    QString refusal;
    if (value < 1)
        refusal = QStringLiteral("乖離幅は、1以上の数値を入力してください。");
    else if (value > 180)
        refusal = QStringLiteral("乖離幅は、180以下の数値を入力してください。");
    if (refusal.isEmpty()) {
        lastValid_[index] = box->text();
        return true;
    }
    Dialogs().message(DialogIcon::None, kProgramTitle, refusal);
    box->setText(lastValid_[index]);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return false;
}

bool FrmRptRealAndIdealSpeed::eventFilter(QObject* watched, QEvent* event)
{
    // -1 marks a widget that is not one of the three boxes; its events go straight to the base
    // filter.
    const int index = watched == ui->txtEdit_0 ? 0 : watched == ui->txtEdit_1 ? 1 : watched == ui->txtEdit_2 ? 2 : -1;
    if (index >= 0) {
        auto* box = static_cast<QLineEdit*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            // Only the two width boxes are judged, so only they need a text to return to.
            if (index < 2)
                lastValid_[index] = box->text();
            SelectAllText(box, true);
            break;
        case QEvent::FocusOut:
            box->setStyleSheet(QString());
            box->deselect();
            // Checked when the focus moves on within the window, not when another window takes it.
            if (index < 2 && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason
                && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
                txtEdit_Validate(index);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true keeps Enter from reaching the dialog, where it could press a default
            // button. Moving the focus on also triggers the check in FocusOut.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            if (index == 2 && key == Qt::Key_Delete)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return CheckListDialog::eventFilter(watched, event);
}

void FrmRptRealAndIdealSpeed::cmdFolder_Click()
{
    const QString folder = BrowseFolder(this, QStringLiteral("帳票の出力先を選択してください。"), OutputFolder_, false);
    // An empty result means no folder was chosen; box, member and stored setting keep the old one.
    if (folder.isEmpty())
        return;
    OutputFolder_ = folder;
    ui->txtEdit_2->setText(folder);
    // Stored at once, so the choice is kept even if no report is run.
    BulkReports::SaveIdealOutputFolder(folder);
}

BulkReports::IdealReportOptions FrmRptRealAndIdealSpeed::Options() const
{
    BulkReports::IdealReportOptions o;
    // With neither of the first two buttons checked the pattern is 3, so the third button needs no
    // test.
    o.PrintPattern = ui->optGraph_0->isChecked() ? 1 : ui->optGraph_1->isChecked() ? 2 : 3;
    o.HabaLow = ui->txtEdit_0->text();
    o.HabaHigh = ui->txtEdit_1->text();
    // Only 1 and 5 come out. InitReportOptions maps a stored scale other than 5 to optScale_0, so
    // a stored 2 is handed on as 1.
    o.GraphScale = ui->optScale_0->isChecked() ? 1 : 5;
    o.Address = ui->optAddress_0->isChecked();
    o.WorstTotal = ui->chkTotal->isChecked();
    o.OutputFolder = ui->txtEdit_2->text();
    return o;
}

// The checks run from the period to the ticked rows, and the first failure stops the run. Deleting
// the old list comes last because it is the one step that removes something: a run refused earlier
// leaves that list in place.
bool FrmRptRealAndIdealSpeed::CheckBeforeRun()
{
    if (!CheckDayPeriod())
        return false;
    OutputFolder_ = ui->txtEdit_2->text();
    if (!ExistsPath(OutputFolder_, true)) {
        Dialogs().message(DialogIcon::None, kProgramTitle,
                          QStringLiteral("出力フォルダーが存在しません。\n\n出力フォルダーを設定してください。"));
        return false;
    }
    if (!ExcelCheck() || !HasCheckedRow())
        return false;
    // An old list would mix with this run's; one that cannot go stops the run before any output.
    return BulkReports::DeleteNotOutputList(BulkReports::NotOutputListPath(OutputFolder_));
}

// The condition goes unused: the reports take their input from Options() and the ticked rows.
void FrmRptRealAndIdealSpeed::RunWorker(BatchCondition&, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    // Set ahead of the call, so an exception from the reports leaves the dialog marked to stay
    // open and not with the rule of an earlier run.
    SetAfterRun(AfterRun::StayOpen);
    const BulkReports::RunEnd end = BulkReports::RunIdealSpeedReports(Options(), CheckedTripIdList(TripRows_),
                                                                      progMax, progValue, StatusSink(), &picPrintChart_);
    SetAfterRun(end == BulkReports::RunEnd::Hide ? AfterRun::Hide : AfterRun::StayOpen);
}
