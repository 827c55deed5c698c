/*
 * Collects a date range and either every vehicle or the ticked trips of one, then hands that
 * selection to WriteCriterionHistory. The two dates and the mode decide what the vehicle combo
 * holds, and the combo's current entry decides which trips are listed, so refills run in that
 * order: FillTruckCombo, SelectForMode, FillTripList. The widgets hold the selection, and
 * ApplyHistory reads it back from them when it starts. While loaded_ is false, changes to the
 * combo or the mode do not read the trips, which leaves one read during construction.
 */
#include "masters/FrmSaveCriterionHistory.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "masters/CriterionHistory.h"
#include "coregui/SettingsPage.h"
#include "ui_FrmSaveCriterionHistory.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItem>

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int kIdRole = Qt::UserRole;

} // namespace

FrmSaveCriterionHistory::FrmSaveCriterionHistory(QWidget* parent, DbConnection* db)
    : QWidget(parent), ui(std::make_unique<Ui::FrmSaveCriterionHistory>()), db_(db)
{
    ui->setupUi(this);
    UseTemporarilyStop = TheConfig().UseTemporarilyStop;
    for (QDateEdit* day : {ui->dtpDay_0, ui->dtpDay_1}) {
        day->installEventFilter(this);
        // The calendar's pop-up closing is the "close-up" that refreshes the lists; a date
        // stepped with the arrow keys refreshes nothing.
        QWidget* popup = day->calendarWidget()->window();
        // Watching the pop-up window rather than the date box lets eventFilter see its Hide event;
        // calendarPopups_ is how the filter recognises it.
        popup->installEventFilter(this);
        calendarPopups_ << popup;
    }
    connect(ui->optTruck_0, &QRadioButton::clicked, this, &FrmSaveCriterionHistory::ModeChanged);
    connect(ui->optTruck_1, &QRadioButton::clicked, this, &FrmSaveCriterionHistory::ModeChanged);
    connect(ui->cmbTruck, &QComboBox::currentIndexChanged, this, [this] {
        if (loaded_)
            FillTripList();
    });
    // A click on a row's text ticks it too; a click on the box itself is ticked by the list.
    ui->lstTruck->viewport()->installEventFilter(this);
    // Compares the tick now with the one at the press. Pressed unchecked on the text, the row is
    // still unchecked here and gets ticked; pressed on the box, the list has already ticked it,
    // the states differ and nothing more is done.
    connect(ui->lstTruck, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item != pressedItem_ || item->checkState(0) != pressedState_)
            return;
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(ui->cmdExec_0, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cmdExec_1, &QPushButton::clicked, this, &FrmSaveCriterionHistory::ApplyHistory);
    connect(ui->cmdExec_2, &QPushButton::clicked, this, [this] { SetAllChecks(true); });
    connect(ui->cmdExec_3, &QPushButton::clicked, this, [this] { SetAllChecks(false); });

    loaded_ = false;
    InitWindow();
    loaded_ = true;
}

FrmSaveCriterionHistory::~FrmSaveCriterionHistory() = default;

DbConnection& FrmSaveCriterionHistory::db()
{
    return db_ ? *db_ : TheDb();
}

bool FrmSaveCriterionHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == ui->lstTruck->viewport()) {
        pressedItem_ = ui->lstTruck->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        pressedState_ = pressedItem_ ? pressedItem_->checkState(0) : Qt::Unchecked;
    } else if (event->type() == QEvent::Hide && calendarPopups_.contains(watched)) {
        DayCloseUp();
    } else if (event->type() == QEvent::KeyPress && (watched == ui->dtpDay_0 || watched == ui->dtpDay_1)) {
        // Dates are picked, not typed.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Swallows only keys that carry a printable character; the arrow keys have no text and
        // still reach the date box.
        if (!text.isEmpty() && text.at(0).isPrint())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmSaveCriterionHistory::InitWindow()
{
    const QDate today = QDate::currentDate();
    ui->dtpDay_0->setDate(today);
    ui->dtpDay_1->setDate(today);
    // setChecked does not emit clicked, so the ModeChanged call that follows has to be made by
    // hand.
    ui->optTruck_1->setChecked(true);
    ModeChanged();
    QTreeWidget* list = ui->lstTruck;
    // Integer division drops the remainder: 1000 / 15 gives 66 pixels, 2600 gives 173 and 3530
    // gives 235.
    list->setColumnWidth(0, 1000 / kTwipsPerPixel);
    list->setColumnWidth(1, 2600 / kTwipsPerPixel);
    list->setColumnWidth(2, 3530 / kTwipsPerPixel);
    FillTripList();
}

bool FrmSaveCriterionHistory::allVehicles() const
{
    return ui->optTruck_0->isChecked();
}

// Gives -1 both when the combo has no current entry and when the "-----" entry is current, since
// that entry carries -1 as its data.
qint32 FrmSaveCriterionHistory::selectedTruck() const
{
    return ui->cmbTruck->currentIndex() < 0 ? -1 : ui->cmbTruck->currentData().toInt();
}

// The vehicles depend on the period, so the combo is refilled before an entry is selected and its
// trips are read.
void FrmSaveCriterionHistory::DayCloseUp()
{
    FillTruckCombo();
    SelectForMode();
}

void FrmSaveCriterionHistory::ModeChanged()
{
    const bool one = !allVehicles();
    ui->cmbTruck->setEnabled(one);
    ui->lstTruck->setEnabled(one);
    ui->cmdExec_2->setEnabled(one);
    ui->cmdExec_3->setEnabled(one);
    FillTruckCombo();
    SelectForMode();
}

// Expects a combo freshly filled by FillTruckCombo. For all vehicles it selects a "-----" entry at
// the end: with two vehicles listed it is added as index 2, while a combo that already starts with
// "-----" gets no second one. For one vehicle it selects the first entry.
void FrmSaveCriterionHistory::SelectForMode()
{
    QComboBox* combo = ui->cmbTruck;
    {
        // Blocked so that the index change does not start its own FillTripList. The call after
        // this scope reads the trips once, and also when the index stays the same.
        const QSignalBlocker quiet(combo);
        if (allVehicles()) {
            if (combo->count() == 0 || combo->itemData(0).toInt() > 0)
                combo->addItem(QStringLiteral("-----"), -1);
            combo->setCurrentIndex(combo->count() - 1);
        } else {
            combo->setCurrentIndex(0);
        }
    }
    if (loaded_)
        FillTripList();
}

void FrmSaveCriterionHistory::FillTruckCombo()
{
    QComboBox* combo = ui->cmbTruck;
    const QSignalBlocker quiet(combo);
    combo->clear();
    std::vector<HistoryTruck> trucks;
    QString error;
    bool timeout = false;
    if (!ReadHistoryTrucks(db(), {ui->dtpDay_0->date(), ui->dtpDay_1->date()}, trucks, &error, &timeout)) {
        Dialogs().message(DialogIcon::None, kProgramTitle,
                          timeout ? QStringLiteral("時間切れです\n時間をおいて試してください")
                                  : QStringLiteral("車両№取得時にエラーが発生しました\n") + error);
    }
    for (const HistoryTruck& t : trucks)
        combo->addItem(t.Text, t.ID);
    // Keeps the combo from being empty after a failed read or a period without vehicles, so
    // SelectForMode has an entry to select.
    if (combo->count() == 0)
        combo->addItem(QStringLiteral("-----"), -1);
}

// Rebuilds the trip list for the current vehicle and period, with every tick cleared. The list and
// its two tick buttons start disabled and are enabled again only after a successful read that gave
// rows in one-vehicle mode. For all vehicles the list is just emptied.
void FrmSaveCriterionHistory::FillTripList()
{
    QTreeWidget* list = ui->lstTruck;
    list->setEnabled(false);
    ui->cmdExec_2->setEnabled(false);
    ui->cmdExec_3->setEnabled(false);
    bool ok = true;
    {
        WaitCursor wait;
        setEnabled(false);
        list->hide();
        list->clear();
        // clear() has deleted the items, so a pointer kept from an earlier press would dangle.
        pressedItem_ = nullptr;
        if (!allVehicles()) {
            std::vector<HistoryTrip> trips;
            QString error;
            bool timeout = false;
            ok = ReadHistoryTrips(db(), selectedTruck(), {ui->dtpDay_0->date(), ui->dtpDay_1->date()}, trips, &error,
                                  &timeout);
            for (const HistoryTrip& t : trips) {
                auto* item = new QTreeWidgetItem(list, QStringList{QString::number(t.ID), HistoryTripDays(t), t.CriterionID});
                // The trip ID is stored as data on column 0, from where ApplyHistory takes it for
                // the ticked rows.
                item->setData(0, kIdRole, t.ID);
                item->setCheckState(0, Qt::Unchecked);
            }
            if (!ok) {
                Dialogs().message(DialogIcon::None, kProgramTitle,
                                  timeout ? QStringLiteral("時間切れになりました\n少し時間をおいてからもう一度試してください")
                                          : QStringLiteral("データベース接続に不正があります\n") + error);
            }
        }
        list->show();
    }
    if (ok && list->topLevelItemCount() > 0 && !allVehicles()) {
        list->setEnabled(true);
        ui->cmdExec_2->setEnabled(true);
        ui->cmdExec_3->setEnabled(true);
    }
    setEnabled(true);
    // isEnabled is false while the page itself is disabled, so this test has to come after the
    // page is enabled again. During construction loaded_ keeps the focus where it is.
    if (loaded_ && list->isEnabled())
        list->setFocus();
}

void FrmSaveCriterionHistory::SetAllChecks(bool checked)
{
    QTreeWidget* list = ui->lstTruck;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void FrmSaveCriterionHistory::ApplyHistory()
{
    HistoryRun run;
    run.AllVehicles = allVehicles();
    run.Period = {ui->dtpDay_0->date(), ui->dtpDay_1->date()};
    if (!run.AllVehicles) {
        run.TruckID = selectedTruck();
        QTreeWidget* list = ui->lstTruck;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                run.TripIDs.push_back(list->topLevelItem(i)->data(0, kIdRole).toInt());
        }
        // One-vehicle mode needs at least one ticked trip; the check comes before the page is
        // disabled, so the early return leaves it usable.
        if (run.TripIDs.empty()) {
            Dialogs().message(DialogIcon::Information, QStringLiteral("データ未選択"), QStringLiteral("データを選択してください。"));
            return;
        }
    }
    setEnabled(false);
    bool written = false;
    {
        WaitCursor wait;
        std::vector<CriterionHistoryRow> rows;
        QString error;
        // For all vehicles 0 is passed in place of a vehicle ID. The write below is reached only
        // when this read succeeds and gives at least one row.
        if (!ReadCriterion(db(), run.AllVehicles ? 0 : run.TruckID, UseTemporarilyStop, rows, &error)) {
            Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("ReadCriterion でエラーが発生しました\n") + error);
        } else if (rows.empty()) {
            Dialogs().message(DialogIcon::Information, QStringLiteral("No Template"),
                              QStringLiteral("車両に有効なテンプレートが設定されていません。\nテンプレート設定を確認してください。"));
        } else if (!WriteCriterionHistory(db(), run, rows, UseTemporarilyStop, &error)) {
            Dialogs().message(DialogIcon::Critical, QStringLiteral("更新エラー"),
                              QStringLiteral("CriterionHistoryテーブルを更新できません:") + error);
        } else {
            written = true;
        }
    }
    if (written) {
        // The trips are read again before the message appears, so the list behind it shows the
        // stored template names and has no ticks left.
        FillTripList();
        Dialogs().message(DialogIcon::Information, QStringLiteral("更新終了"), QStringLiteral("テンプレートの更新が終了しました。"));
    }
    setEnabled(true);
}
