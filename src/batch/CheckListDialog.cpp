/*
 * Drives the common part of a trip check-list window: it finds the form's widgets, sets their
 * start values once, keeps the period fields consistent, and reads and shows the trip list. The
 * subclass builds its form and calls BindCheckList; after that the first SetMode or the first
 * showing goes through FormLoad. A press of the read button checks the period, collects the query
 * input, refills TripRows_ and ends in ShowTripPage. TripRows_ is the shared state: the model
 * points at it, so each change to it is followed by a Rebuild or Refresh of the model.
 */
#include "batch/CheckListDialog.h"

#include "batch/BatchPeriod.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <stdexcept>

namespace {

const QString kProgramTitle = QStringLiteral("ロダミナ");
const QString kErrorCaption = QStringLiteral("帳票指定エラー");

}   // namespace

CheckListDialog::CheckListDialog(QWidget* parent) : BatchDialogFrame(parent)
{
    // The main window keeps this window loaded after showing it.
    setProperty("KeepLoaded", true);
}

CheckListDialog::~CheckListDialog() = default;

// The widgets are found by object name, so the subclass's form must hold lstData, dtDate_0 to
// dtDate_2, cmdReadData, cmdSelect_0, cmdSelect_1, optDate_0 and optDate_1 under exactly these
// names.
void CheckListDialog::BindCheckList()
{
    lstData = findChild<QTableView*>(QStringLiteral("lstData"));
    for (int i = 0; i < 3; ++i)
        dtDate_[static_cast<size_t>(i)] = findChild<QDateEdit*>(QStringLiteral("dtDate_%1").arg(i));
    stBar_1 = findChild<QLabel*>(QStringLiteral("stBar_1"));
    stBar_2 = findChild<QLabel*>(QStringLiteral("stBar_2"));
    SetPanelText(stBar_1, QString());
    SetPanelText(stBar_2, QString());
    // The model keeps the address of TripRows_. The vector's contents may be replaced freely, but
    // the member itself has to outlive the model's use.
    model_ = new TripRowsModel(&TripRows_, this);
    lstData->setModel(model_);
    lstData->verticalHeader()->setVisible(false);
    lstData->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    lstData->setAlternatingRowColors(false);
    lstData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The stated widths, widened where the Japanese texts and the check box need more.
    const QFontMetrics fm(lstData->font());
    // Sample texts measured in the list's font, plus 40 pixels for the check box and margins or 12
    // for margins alone. The zeros leave the last two columns at their stated widths.
    const int minimum[] = {fm.horizontalAdvance(QStringLiteral("2024/05/08～2024/05/09")) + 40,
                           fm.horizontalAdvance(QStringLiteral("000000")) + 12,
                           fm.horizontalAdvance(QStringLiteral("(所属登録なし)")) + 12, 0, 0};
    for (int c = 0; c < model_->columnCount(); ++c)
        lstData->setColumnWidth(c, std::max(TripRowsModel::ColumnWidth(c), minimum[c]));
    lstData->horizontalHeader()->setStretchLastSection(true);

    connect(findChild<QPushButton*>(QStringLiteral("cmdReadData")), &QPushButton::clicked, this,
            &CheckListDialog::cmdReadData_Click);
    connect(findChild<QPushButton*>(QStringLiteral("cmdSelect_0")), &QPushButton::clicked, this,
            [this] { cmdSelect_Click(0); });
    connect(findChild<QPushButton*>(QStringLiteral("cmdSelect_1")), &QPushButton::clicked, this,
            [this] { cmdSelect_Click(1); });
    // Switching the option toggles both buttons, so the handler can run twice. It reads the
    // current state instead of the signal's argument, and the second run changes nothing.
    for (int i = 0; i < 2; ++i) {
        auto* option = findChild<QRadioButton*>(QStringLiteral("optDate_%1").arg(i));
        connect(option, &QRadioButton::toggled, this, &CheckListDialog::optDateChanged);
    }
    // editingFinished waits until the entry is complete, so a half-typed date is not corrected. It
    // is not emitted by setDate, so the corrections in dtDate_Validate do not call it again.
    for (int i = 0; i < 3; ++i)
        connect(dtDate_[static_cast<size_t>(i)], &QDateEdit::editingFinished, this, [this, i] { dtDate_Validate(i); });
}

void CheckListDialog::SetMode(qint32 mode)
{
    // The kind has to be stored before loading, because InitOwn refuses any kind but 1.
    BatchDialogFrame::SetMode(mode);
    FormLoad();
}

void CheckListDialog::showEvent(QShowEvent* event)
{
    // Covers a window shown without SetMode; the controls get their start values before the base
    // class handles the showing.
    if (!loaded_)
        FormLoad();
    BatchDialogFrame::showEvent(event);
}

void CheckListDialog::FormLoad()
{
    // Loaded once per run of the program: later openings show the window as it was left.
    if (loaded_)
        return;
    // Set before the work starts, so a failed load is not tried again. The controls disabled below
    // then stay disabled, as nothing here enables them later.
    loaded_ = true;
    InitDialog(Caption(), Title(), kErrorCaption);
    if (!InitOk())
        EnableControls(false);
    if (QPushButton* ok = findChild<QPushButton*>(QStringLiteral("cmdPrint")))
        ok->setDefault(true);
}

void CheckListDialog::InitOwn()
{
    // Thrown before any control is touched.
    if (Mode() != 1)
        throw std::runtime_error("unknown report kind");
    ShowProgress(false);
    TripRows_.clear();
    model_->Rebuild();
    findChild<QRadioButton*>(QStringLiteral("optExcel_0"))->setChecked(true);
    InitReportOptions();
    // On 2024-05-08 the day range starts as 05-01 to 05-08 and the month field as 2024/05, with
    // the month option chosen.
    const QDate today = Today();
    const QDate first(today.year(), today.month(), 1);
    dtDate_[0]->setDate(first);
    dtDate_[1]->setDate(today);
    dtDate_[2]->setDisplayFormat(QStringLiteral("yyyy/MM"));
    dtDate_[2]->setDate(first);
    optDate_1->setChecked(true);
    // Called directly because setChecked emits no signal when the button is already checked, and
    // the date fields would keep the form's enabled states.
    optDateChanged();
    SetStatusText(QString());
}

// A name the form lacks is skipped, and widgets not named here keep their state.
void CheckListDialog::EnableControls(bool enabled)
{
    for (const char* name : {"frOutput", "frDate", "frData", "lstData", "cmdSelect_0", "cmdSelect_1", "cmdPrint",
                             "cmdReadData"}) {
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setEnabled(enabled);
    }
}

bool CheckListDialog::DayOption() const
{
    // Without the optDate_0 button the window counts as using the month option.
    return optDate_0 && optDate_0->isChecked();
}

void CheckListDialog::optDateChanged()
{
    const bool day = DayOption();
    dtDate_[0]->setEnabled(day);
    dtDate_[1]->setEnabled(day);
    dtDate_[2]->setEnabled(!day);
}

void CheckListDialog::dtDate_Validate(int index)
{
    const QDate today = Today();
    QDateEdit* picker = dtDate_[static_cast<size_t>(index)];
    if (index == 2) {
        const QDate month(today.year(), today.month(), 1);
        // In May 2024 the limit is 05-31, so June goes back to 2024-05-01, while any day within
        // May is kept.
        if (picker->date() > month.addMonths(1).addDays(-1))
            picker->setDate(month);
        return;
    }
    // The future date is pulled back first, then the other end follows the edited one. With 05-10
    // to 05-12 shown, entering 05-15 as the start moves the end to 05-15 too, so the range never
    // stays reversed.
    if (picker->date() > today)
        picker->setDate(today);
    if (index == 0 && dtDate_[0]->date() > dtDate_[1]->date())
        dtDate_[1]->setDate(dtDate_[0]->date());
    else if (index == 1 && dtDate_[1]->date() < dtDate_[0]->date())
        dtDate_[0]->setDate(dtDate_[1]->date());
}

// A month choice passes untested; the checks below concern the day range.
bool CheckListDialog::CheckDayPeriod()
{
    if (!DayOption())
        return true;
    QDate from = dtDate_[0]->date();
    QDate to = dtDate_[1]->date();
    if (from > to) {
        std::swap(from, to);
        dtDate_[0]->setDate(from);
        dtDate_[1]->setDate(to);
    }
    const PeriodCheck check = CheckPeriod(from, to, Today());
    if (check == PeriodCheck::Ok)
        return true;
    // The window may have been disabled by the caller, and the operator must be able to correct
    // the dates after the message.
    setEnabled(true);
    Dialogs().message(DialogIcon::None, kProgramTitle, PeriodMessage(check));
    return false;
}

void CheckListDialog::FillQueryInput(TripQueryInput& input) const
{
    input.MonthOption = !DayOption();
    input.Month = dtDate_[2]->date();
    input.DayFrom = dtDate_[0]->date();
    input.DayTo = dtDate_[1]->date();
    // A negative or non-numeric entry becomes 0, which the query takes as no restriction. The
    // vehicle-type fields keep their defaults unless a subclass's override fills them.
    input.BelongID = cmbBelong ? std::max(0, cmbBelong->currentData().toInt()) : 0;
    input.DriverID = cmbDriver ? std::max(0, cmbDriver->currentData().toInt()) : 0;
}

void CheckListDialog::cmdReadData_Click()
{
    if (Running() || !CheckListPeriod())
        return;
    TripQueryInput input;
    FillQueryInput(input);
    // Must be read before the load: the ID is looked up in TripRows_ by the view's current row,
    // and the load replaces those rows.
    const qint32 selected = SelectedTripID();
    WaitCursor wait;
    setEnabled(false);
    // A failed read leaves an empty list without a message.
    LoadTripRows(TheDb(), input, TripRows_);
    ShowTripPage(selected);
    setEnabled(true);
}

void CheckListDialog::ShowTripRows(std::vector<BatchTripRow> rows)
{
    TripRows_ = std::move(rows);
    // 0 means no trip is to be selected again.
    ShowTripPage(0);
}

void CheckListDialog::ShowTripPage(qint32 selected)
{
    // The reset comes first because it clears the selection made in the view. For a trip with two
    // drivers the first of its rows is selected, whichever was selected before.
    model_->Rebuild();
    // The trip selected before stays selected when the new list still holds it.
    for (size_t i = 0; selected != 0 && i < TripRows_.size(); ++i) {
        if (TripRows_[i].ID == selected) {
            lstData->selectRow(static_cast<int>(i));
            lstData->scrollTo(model_->index(static_cast<int>(i), 0));
            break;
        }
    }
    SetPanelText(stBar_1, TripRows_.empty() ? QString() : TripCountText(static_cast<qsizetype>(TripRows_.size())));
}

void CheckListDialog::SetPanelText(QLabel* panel, const QString& text)
{
    if (!panel)
        return;
    panel->setText(text);
    // A sunken panel with nothing in it reads as a broken strip below the buttons, so an empty
    // panel, and the bar when both are, is not shown.
    panel->setVisible(!text.isEmpty());
    // The texts are tested, not isVisible, which is false for any panel while the bar around it is
    // hidden; the bar could then never come back.
    if (QWidget* bar = panel->parentWidget())
        bar->setVisible((stBar_1 && !stBar_1->text().isEmpty()) || (stBar_2 && !stBar_2->text().isEmpty()));
}

qint32 CheckListDialog::SelectedTripID() const
{
    const QModelIndex current = lstData->selectionModel() ? lstData->selectionModel()->currentIndex() : QModelIndex();
    // The current row can remain after its selection has been removed, so both are required.
    if (!current.isValid() || !lstData->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return 0;
    return TripRows_[static_cast<size_t>(current.row())].ID;
}

void CheckListDialog::cmdSelect_Click(int index)
{
    if (TripRows_.empty())
        return;
    // Index 0 ticks the rows, any other clears them. Refresh instead of Rebuild keeps the
    // selection and the scroll position.
    for (BatchTripRow& row : TripRows_)
        row.IsChecked = index == 0;
    model_->Refresh();
}

bool CheckListDialog::HasCheckedRow()
{
    if (AnyRowChecked(TripRows_))
        return true;
    Dialogs().message(DialogIcon::Information, QStringLiteral("データ未選択"), NothingCheckedText());
    return false;
}

bool CheckListDialog::ExcelCheck()
{
    // Goes by the configuration's flag; Excel is not started here.
    if (TheConfig().ExcelAvailable)
        return true;
    Dialogs().message(DialogIcon::Warning, kProgramTitle, QStringLiteral("Excelを起動できません。"));
    return false;
}

void CheckListDialog::SetStatusText(const QString& text) { SetPanelText(stBar_2, text); }

std::function<void(const QString&)> CheckListDialog::StatusSink()
{
    // The sink may outlive the window. QPointer turns null when the window is destroyed, and later
    // texts are then dropped.
    QPointer<CheckListDialog> window = this;
    return [window](const QString& text) {
        if (window)
            window->SetStatusText(text);
    };
}
