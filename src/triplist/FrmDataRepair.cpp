/*
 * Lets the user pick a new driver and vehicle for one trip, by typing a number or choosing from a
 * list, and hands the pair to TripCorrection. Box and list with the same index (0 driver, 1
 * vehicle) follow each other: a list change writes the box through cmbData_Click, and leaving a
 * box moves the list through CheckInputID, while testing_ breaks the loop. The correction reads
 * the lists, so BoxMatchesList must hold for both before it runs. Trip, driver and vehicle have to
 * be set before the first showing, which fills the lists.
 */
#include "triplist/FrmDataRepair.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowHooks.h"
#include "triplist/TripCorrection.h"
#include "ui_FrmDataRepair.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>

FrmDataRepair::FrmDataRepair(QWidget* parent, DbConnection* db)
    : QDialog(parent), ui(std::make_unique<Ui::FrmDataRepair>()), db_(db)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int i = 0; i < 2; ++i) {
        Box(i)->setValidator(digits);
        Box(i)->installEventFilter(this);
        connect(List(i), &QComboBox::currentIndexChanged, this, [this, i] { cmbData_Click(i); });
    }
    // Taken before a box can get the focus; FocusOut puts this palette back.
    boxPalette_ = ui->txtEdit_0->palette();
    connect(ui->cmdExec_0, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] {
        // A box whose typed number was refused on leaving it keeps the correction from running.
        if (!BoxMatchesList(0) || !BoxMatchesList(1))
            return;
        if (ExecRepair()) {
            // Set only after a successful correction, so GetRet stays 0 when the dialog is
            // cancelled or ExecRepair fails.
            ret_ = 1;
            done(QDialog::Accepted);
        }
    });
}

FrmDataRepair::~FrmDataRepair()
{
    // Runs while ui still points at the boxes. It also runs when InitRepairForm took the disabled
    // path and hooked neither box.
    UnhookControl(ui->txtEdit_0);
    UnhookControl(ui->txtEdit_1);
}

DbConnection& FrmDataRepair::Db() const { return db_ ? *db_ : TheDb(); }
QLineEdit* FrmDataRepair::Box(int index) const { return index == 0 ? ui->txtEdit_0 : ui->txtEdit_1; }
QComboBox* FrmDataRepair::List(int index) const { return index == 0 ? ui->cmbData_0 : ui->cmbData_1; }

void FrmDataRepair::setID(int id) { tripId_ = id >= 1 ? id : 0; }

// A driver below 1 drops the trip, which makes InitRepairForm open the dialog disabled. Call setID
// first: a setID after this would store the trip again and undo the drop. setTruckNo follows the
// same rule.
void FrmDataRepair::setDriverID(int id)
{
    if (id >= 1)
        currentDriver_ = id;
    else
        tripId_ = 0;
}

void FrmDataRepair::setTruckNo(int no)
{
    if (no >= 1)
        currentTruck_ = no;
    else
        tripId_ = 0;
}

void FrmDataRepair::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        InitRepairForm();
        adjustSize();
        setFixedSize(sizeHint());
        if (parentWidget())
            PlaceCentred(this, parentWidget());
    }
    QDialog::showEvent(event);
}

void FrmDataRepair::InitRepairForm()
{
    loaded_ = true;
    if (tripId_ > 0) {
        HookControl(ui->txtEdit_0);
        HookControl(ui->txtEdit_1);
        SetMaxLength(ui->txtEdit_0, 7);
        SetMaxLength(ui->txtEdit_1, 6);
        ui->lblID->setText(QString::number(tripId_));
        FillRepairList(0);
        FillRepairList(1);
        return;
    }
    // Without a trip the lists stay empty and only cancelling is left, so ExecRepair cannot be
    // started from the button.
    ui->lblID->setText(QStringLiteral("データ未選択"));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->txtEdit_0, ui->txtEdit_1, ui->cmbData_0, ui->cmbData_1, ui->cmdExec_1})
        w->setEnabled(false);
}

void FrmDataRepair::FillRepairList(int index)
{
    const RepairList list =
        LoadRepairList(Db(), index, index == 0 ? currentDriver_ : currentTruck_, RepairListOptions::FromConfig());
    QComboBox* combo = List(index);
    {
        // Blocked because adding the first item to an empty combo box selects it and would already
        // fire cmbData_Click during filling.
        const QSignalBlocker block(combo);
        combo->clear();
        for (const RepairListEntry& e : list.Entries)
            combo->addItem(e.Text, e.Number);
        // Leaves nothing selected, so that the setCurrentIndex(0) after the blocker is a real
        // change and emits the signal that fills the box. Without it the index would already be 0
        // and the box would keep its old text.
        combo->setCurrentIndex(-1);
    }
    if (!list.CurrentText.isEmpty())
        (index == 0 ? ui->lblDriver : ui->lblTruck)->setText(list.CurrentText);
    combo->setCurrentIndex(0);
}

// Copies the number of the chosen entry into the box; a number below 1 empties it. While testing_
// is set the list is following the box, and writing back would replace the typed text, for example
// 0012 by 12.
void FrmDataRepair::cmbData_Click(int index)
{
    if (testing_[index])
        return;
    const int n = List(index)->currentData().toInt();
    Box(index)->setText(n >= 1 ? QString::number(n) : QString());
}

// Moves the list to the entry with the typed number and returns false, after a message, when the
// text is not numeric or no entry has it. The list then keeps its former entry, so box and list
// disagree until the text is corrected. Empty text selects the first entry.
bool FrmDataRepair::CheckInputID(const QString& typed, int index)
{
    const QString text = TrimNull(typed);
    QComboBox* combo = List(index);
    if (text.isEmpty()) {
        combo->setCurrentIndex(0);
        return true;
    }
    if (!IsNumericText(text)) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値エラー"), QStringLiteral("数値を入力してください。"));
        return false;
    }
    const double v = Val(text);
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == v) {
            combo->setCurrentIndex(i);
            return true;
        }
    Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値エラー"), QStringLiteral("指定されたIDは存在しません。"));
    return false;
}

// Compares by value, so 0012 agrees with entry 12. A box left at 99 while the list still stands on
// 12 gives false, and an empty box agrees only with an entry whose number is below 1.
bool FrmDataRepair::BoxMatchesList(int index) const
{
    const QString text = TrimNull(Box(index)->text());
    const int n = List(index)->currentData().toInt();
    return text.isEmpty() ? n < 1 : IsNumericText(text) && Val(text) == n;
}

bool FrmDataRepair::ExecRepair()
{
    // The first entry, which an empty box selects, and a list without selection are both passed on
    // as 0.
    const qint32 driver = ui->cmbData_0->currentIndex() > 0 ? ui->cmbData_0->currentData().toInt() : 0;
    const qint32 truck = ui->cmbData_1->currentIndex() > 0 ? ui->cmbData_1->currentData().toInt() : 0;
    return TripCorrection(Db(), tripId_, currentDriver_).ExecRepair(driver, truck);
}

bool FrmDataRepair::eventFilter(QObject* watched, QEvent* event)
{
    const int index = watched == ui->txtEdit_0 ? 0 : watched == ui->txtEdit_1 ? 1 : -1;
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    QLineEdit* box = Box(index);
    switch (event->type()) {
    case QEvent::FocusIn:
        SelectAllText(box, true);
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
        break;
    case QEvent::FocusOut: {
        box->setPalette(boxPalette_);
        // Set around the check only, so that the list change made by CheckInputID does not come
        // back into the box.
        testing_[index] = true;
        const bool ok = CheckInputID(box->text(), index);
        testing_[index] = false;
        if (!ok) {
            // Deferred until the focus change in progress has finished; setting the focus inside
            // FocusOut would be overridden by it. With the box as context, the call is dropped if
            // the box is destroyed first.
            QTimer::singleShot(0, box, [box] {
                box->setFocus();
                box->selectAll();
            });
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Consumed here, otherwise Enter would go on to the dialog and could press its default
            // button. Moving the focus on triggers the FocusOut check.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
