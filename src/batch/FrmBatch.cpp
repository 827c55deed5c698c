/*
 * Runs one dialog for three reports, laying out the same form by the kind in Mode(): kind 1 shows
 * the wave zone and unit distance groups, kinds 2 and 3 a month and a driver. SetMode, or the
 * first show if no kind was set, goes through FormLoad, which sets the titles, and InitOwn, which
 * fills the widgets. When a run is asked for, CheckBeforeRun judges the boxes, FillOwnFields
 * completes the condition and RunWorker hands it to the matching entry of TheFrmBatchWorkers().
 * The event filter checks the number boxes as they are left, with remembered_ holding the text a
 * refused box returns to.
 */
#include "batch/FrmBatch.h"

#include "batch/FrmBatchWorkers.h"
#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/ConfigLoader.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "ui_FrmBatch.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kProgramTitle = QStringLiteral("ロダミナ");

// The empty string doubles as the test for an unknown kind: FormLoad turns it into the error
// titles and InitOwn into an exception, so a new kind needs a name here before anything else
// works.
QString ReportName(qint32 mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("波状運転指数ランキング");
    case 2:
        return QStringLiteral("乗務員別運行一覧表");
    case 3:
        return QStringLiteral("乗務員別ボタン一覧");
    default:
        return {};
    }
}

}   // namespace

// Widgets are only wired here; the layout waits for FormLoad, because the report kind is not known
// yet.
FrmBatch::FrmBatch(QWidget* parent) : BatchDialogFrame(parent), ui(std::make_unique<Ui::FrmBatch>())
{
    ui->setupUi(this);
    // The index is the box's meaning throughout: 0 and 1 are the first safety and normal pair, 3
    // and 4 the pair shown for OptBB_1, and 2 the unit distance. The pointers belong to the form,
    // not to the array.
    txtEdit_ = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3, ui->txtEdit_4};
    for (QLineEdit* box : txtEdit_)
        box->installEventFilter(this);
    connect(ui->chkBackColor, &QCheckBox::clicked, this, &FrmBatch::UpdateWaveZoneEnabled);
    connect(ui->chkAddLine, &QCheckBox::clicked, this, &FrmBatch::UpdateWaveZoneEnabled);
    connect(ui->chkTaniKyoriAcc, &QCheckBox::clicked, this, &FrmBatch::UpdateUnitDistanceEnabled);
    connect(ui->chkTaniKyoriDeAcc, &QCheckBox::clicked, this, &FrmBatch::UpdateUnitDistanceEnabled);
    connect(ui->OptBB_0, &QRadioButton::clicked, this, &FrmBatch::OptBB_Click);
    connect(ui->OptBB_1, &QRadioButton::clicked, this, &FrmBatch::OptBB_Click);
}

// Defined here because unique_ptr needs the complete Ui::FrmBatch to delete it, and the header
// only forward declares that type.
FrmBatch::~FrmBatch() = default;

void FrmBatch::SetMode(qint32 mode)
{
    // The frame gets the kind first, since FormLoad reads it back through Mode().
    BatchDialogFrame::SetMode(mode);
    FormLoad();
}

void FrmBatch::showEvent(QShowEvent* event)
{
    // Shown without a report kind: the error state of kind 0.
    if (!loaded_)
        FormLoad();
    BatchDialogFrame::showEvent(event);
}

void FrmBatch::FormLoad()
{
    // Set before the work, so a show that follows SetMode does not load the dialog a second time
    // and overwrite its widgets.
    loaded_ = true;
    // A second load (a new kind) starts from a usable dialog.
    for (QWidget* w : {static_cast<QWidget*>(ui->cmbBelong), static_cast<QWidget*>(ui->dtMonth),
                       static_cast<QWidget*>(ui->cmdPrint)})
        w->setEnabled(true);
    const QString name = ReportName(Mode());
    if (name.isEmpty())
        InitDialog(QStringLiteral("帳票指定エラー"), QStringLiteral("帳票指定エラー"));
    else
        InitDialog(name + QStringLiteral("印刷"), name + QStringLiteral("を印刷します"));
    adjustSize();
}

void FrmBatch::InitOwn()
{
    if (ReportName(Mode()).isEmpty())
        throw std::runtime_error("unknown report kind");
    if (Mode() == 1)
        InitWaveSheet();
    else
        InitDriverMonth();
}

void FrmBatch::InitWaveSheet()
{
    // Kept for the life of the layout, so the settings are written back under the same mode they
    // were read with, even if the configuration changes meanwhile.
    bbMode_ = TheConfig().BBMode;
    ui->Frame3->setVisible(true);
    ui->Frame4->setVisible(true);
    ui->Frame2->setVisible(false);
    const WaveSheetBoxes b = ReadWaveSheetSettings(bbMode_);
    for (size_t i = 0; i < txtEdit_.size(); ++i)
        txtEdit_[i]->setText(b.Text[i]);
    // Only mode 2 offers the choice between the two pairs; in other modes the radio buttons are
    // hidden and the pair 0 and 1 stays in view.
    const bool both = bbMode_ == 2;
    ui->OptBB_0->setVisible(both);
    ui->OptBB_1->setVisible(both);
    // setChecked does not emit clicked, so OptBB_Click does not run here and the visibility of
    // both pairs is set by hand below.
    ui->OptBB_0->setChecked(true);
    ui->txtEdit_0->setVisible(true);
    ui->txtEdit_1->setVisible(true);
    ui->txtEdit_3->setVisible(false);
    ui->txtEdit_4->setVisible(false);
    ui->chkBackColor->setChecked(b.BackColor);
    ui->chkAddLine->setChecked(b.AddLine);
    ui->chkTaniKyoriAcc->setChecked(b.TaniKyoriAcc);
    ui->chkTaniKyoriDeAcc->setChecked(b.TaniKyoriDeAcc);
    // Seeds the fallback texts, so a refusal before the first accepted entry restores the stored
    // setting and not an empty box.
    for (size_t i = 0; i < txtEdit_.size(); ++i)
        remembered_[i] = txtEdit_[i]->text();
    // Called directly for the same reason: the check boxes report only clicks. Both calls must
    // follow the setChecked lines they read.
    UpdateWaveZoneEnabled();
    UpdateUnitDistanceEnabled();
    ShowNormalZoneStart(ui->txtEdit_0->text());
}

void FrmBatch::InitDriverMonth()
{
    // Only a month and a driver: the wave groups, the day range and the office list go.
    ui->Frame3->setVisible(false);
    ui->Frame4->setVisible(false);
    ui->Frame2->setVisible(Mode() == 2);
    ui->optWave_0->setChecked(true);
    ui->optDate_0->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(ui->optDate_0), static_cast<QWidget*>(ui->optDate_1),
                       static_cast<QWidget*>(ui->dtpDate_0), static_cast<QWidget*>(ui->dtpDate_1),
                       static_cast<QWidget*>(ui->lblDTPStart), static_cast<QWidget*>(ui->lblDTPEnd),
                       static_cast<QWidget*>(ui->Label_hMsg), static_cast<QWidget*>(ui->cmbBelong)})
        w->setVisible(false);
    ui->Lbl_MonthOut->setVisible(true);
    ui->cmbDriver->setVisible(true);
}

void FrmBatch::UpdateWaveZoneEnabled()
{
    // One zone pair serves both switches, so it stays open while either of them is on.
    const bool zones = ui->chkBackColor->isChecked() || ui->chkAddLine->isChecked();
    ui->txtEdit_0->setEnabled(zones);
    ui->txtEdit_1->setEnabled(zones);
}

void FrmBatch::UpdateUnitDistanceEnabled()
{
    ui->txtEdit_2->setEnabled(ui->chkTaniKyoriAcc->isChecked() || ui->chkTaniKyoriDeAcc->isChecked());
}

void FrmBatch::OptBB_Click()
{
    const bool bikes = ui->OptBB_1->isChecked();
    ui->txtEdit_0->setVisible(!bikes);
    ui->txtEdit_1->setVisible(!bikes);
    ui->txtEdit_3->setVisible(bikes);
    ui->txtEdit_4->setVisible(bikes);
    ShowNormalZoneStart((bikes ? ui->txtEdit_3 : ui->txtEdit_0)->text());
}

// Mode 1 means bikes whatever the radio buttons say, mode 2 asks OptBB_1, and any other mode gives
// false.
bool FrmBatch::BikesChosen() const
{
    return bbMode_ == 1 || (bbMode_ == 2 && ui->OptBB_1->isChecked());
}

// The normal zone begins where the safety zone ends, so a safety value of 40 shows as "40～".
void FrmBatch::ShowNormalZoneStart(const QString& safety)
{
    ui->LabelZN->setText(QString::number(BoxNumber(safety)) + QStringLiteral("～"));
}

// An accepted value is rewritten as the plain number that was read and becomes the new fallback. A
// refused box gets its remembered text back, and the false result tells the caller to keep the
// focus or stop the run.
bool FrmBatch::txtEdit_Validate(int index)
{
    QLineEdit* box = txtEdit(index);
    const qint32 value = BoxNumber(box->text());
    if (value == 0) {
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("1以上の数値を入力してください。"));
        box->setText(remembered_[static_cast<size_t>(index)]);
        EnterPressed = false;   // the run Enter asked for does not start
        return false;
    }
    box->setText(QString::number(value));
    remembered_[static_cast<size_t>(index)] = box->text();
    // Boxes 0 and 3 hold the safety values, the ones the label is built from.
    if (index == 0 || index == 3)
        ShowNormalZoneStart(box->text());
    return true;
}

bool FrmBatch::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = std::find(txtEdit_.begin(), txtEdit_.end(), watched);
    if (it != txtEdit_.end()) {
        QLineEdit* box = *it;
        const int index = static_cast<int>(it - txtEdit_.begin());
        switch (event->type()) {
        case QEvent::FocusIn:
            SelectAllText(box, true);
            break;
        case QEvent::FocusOut:
            // A box that loses the focus because it was disabled, or because a run started, is not
            // judged. The return of the focus is queued so that it happens after the current focus
            // change has finished.
            if (!Running() && box->isEnabled() && !txtEdit_Validate(index)) {
                // The focus stays on the refused box.
                QMetaObject::invokeMethod(box, [box] { box->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
            }
            box->setStyleSheet(QString());
            box->deselect();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Backspace, Tab and Enter carry control characters, which are not printable, and
            // arrow keys carry no text, so they pass. A full-width digit is printable but outside
            // '0' to '9', so it is dropped.
            const QString text = key->text();
            // Digits and editing keys only; the full stop and every other character are dropped.
            if (!text.isEmpty() && text.at(0).isPrint() && !(text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9'))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return BatchDialogFrame::eventFilter(watched, event);
}

// Takes the texts of all five boxes, hidden or disabled ones included, so the values of the pair
// not in use are carried along too.
WaveSheetBoxes FrmBatch::Boxes() const
{
    WaveSheetBoxes b;
    for (size_t i = 0; i < txtEdit_.size(); ++i)
        b.Text[i] = txtEdit_[i]->text();
    b.BackColor = ui->chkBackColor->isChecked();
    b.AddLine = ui->chkAddLine->isChecked();
    b.TaniKyoriAcc = ui->chkTaniKyoriAcc->isChecked();
    b.TaniKyoriDeAcc = ui->chkTaniKyoriDeAcc->isChecked();
    return b;
}

bool FrmBatch::CheckBeforeRun()
{
    if (Mode() != 1)
        return true;
    // A box left by Enter has not been checked yet.
    for (int i = 0; i < 5; ++i) {
        // Enter can start the run without moving the focus, so FocusOut has not judged this box.
        if (txtEdit(i)->hasFocus() && txtEdit(i)->isEnabled() && !txtEdit_Validate(i))
            return false;
    }
    const bool bikePair = bbMode_ == 2 && ui->OptBB_1->isChecked();
    QLineEdit* safety = bikePair ? ui->txtEdit_3 : ui->txtEdit_0;
    QLineEdit* normal = bikePair ? ui->txtEdit_4 : ui->txtEdit_1;
    // Equal values are refused as well: safety 60 with normal 60 leaves no safety zone below the
    // normal one. With both wave switches off, boxes 0 and 1 are disabled and their order is not
    // judged.
    if (safety->isEnabled() && normal->isEnabled() && BoxNumber(normal->text()) <= BoxNumber(safety->text())) {
        Dialogs().message(DialogIcon::Warning, kProgramTitle,
                          QStringLiteral("波状ゾーン値は、\nセーフティーゾーン＜ノーマルゾーンとしてください。"));
        safety->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void FrmBatch::FillOwnFields(BatchCondition& condition)
{
    // The ranking takes its own choices from Boxes() in RunWorker, so the condition stays as the
    // frame filled it.
    if (Mode() == 1)
        return;
    condition.DriverID = ui->cmbDriver->currentData().toInt();
    if (Mode() == 2)
        condition.WaveKind = ui->optWave_0->isChecked() ? 0 : 1;
}

void FrmBatch::RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    FrmBatchWorkers& workers = TheFrmBatchWorkers();
    switch (Mode()) {
    case 1: {
        const BatchWaveSheetOptions options = WaveSheetOptionsOf(Boxes());
        // A named local, so the scope lasts to the end of this case and covers both the settings
        // write and the ranking.
        BikeModeScope bikes(BikesChosen());
        // Written before the ranking starts, so the choices are kept whatever the outcome of the
        // run.
        WriteWaveSheetSettings(bbMode_, options);
        workers.RankingSheet(condition, options, progMax, progValue);
        break;
    }
    case 2:
        workers.DriverTripList(condition, progMax, progValue);
        break;
    case 3:
        workers.DriverButtonList(condition, progMax, progValue, QString());
        break;
    default:
        break;
    }
}
