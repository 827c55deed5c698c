/*
 * Runs a modal dialog that lists the stored trips of a chosen week or month and hands one trip's
 * ID back to the caller. A read fills rows_, counted from 1, and the tree shows only the page of
 * rows at the scroll bar's position; each item carries its row number in the last column, which
 * leads back from an item to its row. Selection marks are kept in rows_, because the items are
 * reused for other rows on scrolling. A read is followed by ShowTripPage to bring the tree into
 * line, and listReady_ holds off scroll and period events while a read or the construction is
 * under way.
 */
#include "triplist/DataOpen.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "masters/FrmSelectMaster.h"
#include "triplist/TripListColumns.h"
#include "triplist/TripListCsv.h"
#include "triplist/TripListPaging.h"
#include "triplist/TripDeletion.h"
#include "triplist/TripListSort.h"
#include "triplist/TripSelection.h"
#include "trip/TripData.h"
#include "ui_DataOpen.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

namespace {
// Widths are stated in twips, 1440 to the inch, so 15 make a pixel at 96 dpi: the 13335 of the
// dialog width gives 889 pixels.
constexpr int kTwipsPerPixel = 15;
const QString kProgramTitle = QStringLiteral("ロダミナ");
} // namespace

DataOpenSetup DataOpenSetup::FromConfig()
{
    DataOpenSetup s;
    s.DbRead = TheConfig().DBREAD;
    return s;
}

DataOpen::DataOpen(QWidget* parent) : DataOpen(DataOpenSetup::FromConfig(), parent) {}

DataOpen::DataOpen(const DataOpenSetup& setup, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DataOpen>()), setup_(setup), options_(setup.Options)
{
    // Must come before anything that counts or searches the rows: UpdateSelectionButtons starts at
    // rows_.begin() + 1 and so relies on an element 0 being there even when no trip is listed.
    ResetTripRows(rows_);
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    WindowRegistry::Register(QStringLiteral("DataOpen"), this);

    // Loading the form.
    listReady_ = false;
    // Both start hidden. UpdateSelectionButtons shows the first by the number of selected rows;
    // the second appears only through the key and mouse combination handled in eventFilter.
    ui->cmdMultiRead->setVisible(false);
    ui->cmdDelete->setVisible(false);
    if (options_.SystemModel != 1) {
        ui->frEdit->setEnabled(false);
        ui->frEdit->setVisible(false);
    }
    // The pattern also accepts an empty text, which leaves that end of the vehicle range unset.
    // One validator serves both boxes and is owned by the dialog.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* box : {ui->txtTruck_0, ui->txtTruck_1}) {
        box->setValidator(digits);
        box->installEventFilter(this);
    }
    // Taken before either box has had the focus, so that FocusOut can put the untouched palette
    // back.
    boxPalette_ = ui->txtTruck_0->palette();
    // The list and its viewport are watched separately: keys arrive at the list itself, mouse
    // presses at the viewport.
    ui->ListView->installEventFilter(this);
    ui->ListView->viewport()->installEventFilter(this);
    ui->lblSelect->installEventFilter(this);

    connect(ui->optDate_0, &QPushButton::clicked, this, [this] { OnPeriodChoice(false); });
    connect(ui->optDate_1, &QPushButton::clicked, this, [this] { OnPeriodChoice(true); });
    connect(ui->cmdRenew, &QPushButton::clicked, this, &DataOpen::cmdRenew_Click);
    connect(ui->cmdExec_0, &QPushButton::clicked, this, [this] { cmdExec_Click(0); });
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] { cmdExec_Click(1); });
    connect(ui->cmdMultiRead, &QPushButton::clicked, this, &DataOpen::cmdMultiRead_Click);
    connect(ui->cmdExit, &QPushButton::clicked, this, &DataOpen::cmdExit_Click);
    connect(ui->cmdCSVOut, &QPushButton::clicked, this, &DataOpen::cmdCSVOut_Click);
    connect(ui->cmdDeliveryResults, &QPushButton::clicked, this, [this] {
        multiReadReady_ = false;
        // idColumn() counts from 1, as TripCellText and the sort do, while tree items count from
        // 0; hence the subtraction wherever an item's ID cell is read.
        OpenEntryForm(QStringLiteral("frmDeliveryResults"), options_.idColumn() - 1);
    });
    connect(ui->cmdHighwayDist, &QPushButton::clicked, this, [this] {
        multiReadReady_ = false;
        OpenEntryForm(QStringLiteral("frmHighwayDistance"), options_.idColumn() - 1);
    });
    connect(ui->cmdConsumpFuel, &QPushButton::clicked, this, [this] {
        // With supply fuel the form opens for the current trip whatever its fuel flag says; the
        // flag counts only for the form opened below.
        if (options_.HasSupplyFuel) {
            OpenEntryForm(QStringLiteral("frmAccFlow"), options_.idColumn() - 1);
            return;
        }
        // Fuel is entered by hand only for trips without measured fuel or with fuel entered before.
        const TripListRow* row = CurrentRow();
        if (row && row->InputFuelFlag)
            OpenEntryForm(QStringLiteral("frmConsumpFuel"), options_.idColumn() - 1);
    });
    connect(ui->cmdEdit_0, &QPushButton::clicked, this, &DataOpen::OpenRepairForm);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &DataOpen::cmdDelete_Click);
    connect(ui->vScroll, &QScrollBar::valueChanged, this, &DataOpen::OnScroll);
    // The list view's own sorting stays off (its items mirror a window of the rows), which also
    // leaves its headings unclickable: the rows are sorted here, on a click of a heading.
    ui->ListView->header()->setSectionsClickable(true);
    connect(ui->ListView->header(), &QHeaderView::sectionClicked, this, &DataOpen::OnColumnClick);
    connect(ui->ListView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ListView_ItemClick(item); });
    // A double click does not pass through the button, so the button's state is asked here;
    // otherwise it would open a trip while the selection forbids opening a single one.
    connect(ui->ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ui->cmdExec_0->isEnabled())
            cmdExec_Click(0);
    });

    // A row height can only be asked of an existing item, so one is put in, measured and deleted.
    // This goes before InitTripList, which fills the list.
    int rowHeight = 0;
    {
        // Japanese text takes the height of its fallback font.
        auto* probe = new QTreeWidgetItem(ui->ListView, QStringList(QStringLiteral("2024/05/06～2024/05/07 乗務員")));
        rowHeight = ui->ListView->sizeHintForRow(0);
        delete probe;
    }
    // Sets the column widths that the size calculation below adds up, so it cannot move after it.
    // listReady_ is still false, which keeps the calls in it from starting a second read.
    InitTripList();

    // Tall enough for a page of 23 rows, wide enough for the columns.
    {
        QTreeWidget* list = ui->ListView;
        int columnsWidth = 0;
        for (int c = 0; c < list->columnCount(); ++c)
            if (!list->isColumnHidden(c))
                columnsWidth += list->columnWidth(c);
        list->setMinimumWidth(columnsWidth + 2 * list->frameWidth() + 2);
        list->setMinimumHeight(list->header()->sizeHint().height() + kTripPageRows * qMax(rowHeight, 16)
                               + 2 * list->frameWidth() + 4);
    }
    // A fixed dialog frame: the stated size, or what the Japanese captions and a page need.
    setFixedSize(qMax(13335 / kTwipsPerPixel, sizeHint().width()), sizeHint().height());
    PlaceCentred(this);
    AnimateTrayZoom(this, false);
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    // From here on a scroll redraws the page, and a period choice or a new showing may read the
    // list again.
    listReady_ = true;
}

DataOpen::~DataOpen()
{
    // The controls hooked in InitTripList are unhooked here, while ui still exists; its members
    // are destroyed only after this body has run.
    AnimateTrayZoom(this, true);
    UnhookControl(ui->ListView);
    UnhookControl(ui->txtTruck_0);
    UnhookControl(ui->txtTruck_1);
}

DbConnection& DataOpen::Db() const { return setup_.Db ? *setup_.Db : TheDb(); }

// ---- Public properties ------------------------------------------------------------------------

qint32 DataOpen::GetGeneralID()
{
    // Reading the ID also clears it, so a second call returns 0, the value for no trip chosen. The
    // caller has to keep the result.
    const qint32 id = selectedTripID_;
    selectedTripID_ = 0;
    return id;
}

bool DataOpen::GetReCalcFlg() const { return ui->chkReAnalize->isChecked(); }

bool DataOpen::GetRunRept()
{
    // Cleared on reading like the trip ID, so that a report request does not carry over to the
    // next trip opened.
    const bool flag = runReportFlag_;
    runReportFlag_ = false;
    return flag;
}

void DataOpen::GeneralID(qint32 id) { selectedTripID_ = id; }

void DataOpen::ListScroll(int notches)
{
    QScrollBar* bar = ui->vScroll;
    const int v = bar->value();
    // Setting the bar's value is enough to move the list: its valueChanged signal reaches
    // OnScroll, which redraws the page in place.
    const int target = WheelScrollTarget(v, bar->maximum(), notches);
    if (target != v)
        bar->setValue(target);
}

// ---- Loading ----------------------------------------------------------------------------------

void DataOpen::InitTripList()
{
    selectedTripID_ = 0;
    runReportFlag_ = false;
    HookControl(ui->ListView, QStringLiteral("DataOpen"));
    HookControl(ui->txtTruck_0);
    HookControl(ui->txtTruck_1);
    SetMaxLength(ui->txtTruck_0, 6);
    SetMaxLength(ui->txtTruck_1, 6);

    ui->optDate_0->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called by hand to enable the
    // matching date box. It reads nothing here, as listReady_ is false.
    OnPeriodChoice(false);
    // A date given in the setup replaces the clock, which makes the listed period repeatable.
    const QDate today = setup_.Today.isValid() ? setup_.Today : QDate::currentDate();
    ui->dtpDate_0->setDate(today);
    ui->dtpDate_1->setDate(today);

    // Has to precede the fill: ShowTripPage takes the number of cells from indexColumn_, and
    // BuildTripList resets the sort marks, both of which are set up here.
    SetupColumns();
    if (setup_.DbRead) {
        BuildTripList();
        ShowTripPage(false);
    } else {
        ui->vScroll->setEnabled(false);
    }

    ui->cmdDeliveryResults->setVisible(options_.HasDeliveryResults);
    ui->cmdHighwayDist->setVisible(options_.HasHighwayDistance);
    ui->cmdConsumpFuel->setVisible(options_.HasConsumpFuel || options_.HasSupplyFuel);
    if (options_.HasSupplyFuel)
        ui->cmdConsumpFuel->setText(QStringLiteral("燃料等入力"));
    multiReadReady_ = false;
    UpdateSelectionButtons();
}

void DataOpen::SetupColumns()
{
    QTreeWidget* list = ui->ListView;
    list->clear();
    const std::vector<TripListColumn> cols = TripListColumns(options_);
    list->setColumnCount(int(cols.size()));
    QStringList captions;
    for (const TripListColumn& c : cols)
        captions << c.Caption;
    list->setHeaderLabels(captions);
    const QFontMetrics fm(list->header()->font());
    for (int i = 0; i < int(cols.size()); ++i) {
        const TripListColumn& c = cols[size_t(i)];
        list->headerItem()->setTextAlignment(i, c.Align);
        // A width of 0 hides a column, but ShowTripPage still fills it, so code that reads a value
        // from an item's cell works for hidden columns too.
        if (c.WidthTwips == 0) {
            list->setColumnHidden(i, true);
            continue;
        }
        // The stated width, widened where the caption (or a whole period) would not fit here.
        int width = qMax(c.WidthTwips / kTwipsPerPixel, fm.horizontalAdvance(c.Caption) + 14);
        if (c.Caption == QStringLiteral("運行期間"))
            width = qMax(width, QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("0000/00/00～0000/00/00")) + 12);
        list->setColumnWidth(i, width);
    }
    // The last column holds the row number that ItemRowIndex reads. sortMarks_ has one entry more
    // than there are columns because it is indexed from 1: 12 columns give indexColumn_ 11 and
    // marks 1 to 12, with entry 0 unused. True means that the next click sorts ascending.
    indexColumn_ = int(cols.size()) - 1;
    sortMarks_.assign(cols.size() + 1, true);
}

void DataOpen::OnPeriodChoice(bool month)
{
    // Only the date box that ChosenPeriod would read for this choice can be edited.
    ui->dtpDate_0->setEnabled(!month);
    ui->dtpDate_1->setEnabled(month);
    // A list once read follows the choice: a click after the date was changed reads that
    // period (a click on the period already listed keeps the rows, their order and scroll
    // position; without DBREAD the list stays empty until 最新データ).
    const TripPeriod chosen = ChosenPeriod();
    if (listReady_ && listedPeriod_.Start.isValid() &&
        (listedPeriod_.Start != chosen.Start || listedPeriod_.End != chosen.End))
        cmdRenew_Click();
}

TripPeriod DataOpen::ChosenPeriod() const
{
    return ui->optDate_0->isChecked() ? WeekPeriod(ui->dtpDate_0->date()) : MonthPeriod(ui->dtpDate_1->date());
}

void DataOpen::BuildTripList()
{
    ResetTripRows(rows_);
    // Stays false until a read has succeeded, which lets ShowCountStatus tell a period without
    // trips from a list that was not read.
    listRead_ = false;
    QProgressBar* bar = ui->pbBar;
    bar->setMinimum(0);
    bar->setValue(0);
    TripListFilter filter;
    filter.Period = ChosenPeriod();
    // A valid Start here is the sign for OnPeriodChoice and showEvent that a list has been asked
    // for; until then neither of them reads by itself.
    listedPeriod_ = filter.Period;
    filter.From = ui->txtTruck_0->text();
    filter.To = ui->txtTruck_1->text();
    const SqlStatement statement = BuildTripListSql(options_, filter);

    // The bar's maximum is the row count, which comes with the first row, so it fills as the
    // rows are read.
    bar->setMaximum(1);
    // The first callback caps the value at the current maximum, which is 1 until the row count
    // arrives. The last one limits the count to what the bar's int can hold and turns 0 into 1,
    // since a bar with minimum and maximum both 0 shows a busy animation instead of progress.
    const TripListResult result = LoadTripRows(
        Db(), options_, statement, rows_,
        [bar](int read) {
            bar->setValue(qMin(read, bar->maximum()));
            // Lets the bar repaint during the read, but also delivers clicks and scrolls. That is
            // why cmdRenew_Click disables the dialog and lowers listReady_ before it comes here.
            QCoreApplication::processEvents();
        },
        500, [bar](qint64 count) { bar->setMaximum(count > 0 ? int(qMin<qint64>(count, INT_MAX)) : 1); });

    listedMark_ = StoredTripsMark();
    const TripScrollSetup scroll = ScrollSetupFor(TripRowCount(rows_));
    {
        // A change of range or value would emit valueChanged; drawing the page is left to the
        // caller's ShowTripPage.
        const QSignalBlocker block(ui->vScroll);
        ui->vScroll->setRange(0, scroll.Maximum);
        ui->vScroll->setSingleStep(1);
        ui->vScroll->setPageStep(scroll.LargeChange);
        ui->vScroll->setValue(0);
        ui->vScroll->setEnabled(scroll.Enabled);
    }
    // The rows are in the order of the query again, so the first click on a heading sorts
    // ascending once more.
    std::fill(sortMarks_.begin(), sortMarks_.end(), true);
    // Rows read before the error are dropped, so a partial list is not taken for the whole period.
    // listRead_ stays false, and the status bar is then cleared instead of reporting zero trips.
    if (!result.Ok) {
        ResetTripRows(rows_);
        Dialogs().message(DialogIcon::None, kProgramTitle, result.message());
        return;
    }
    bar->setValue(bar->maximum());
    listRead_ = true;
}

QString DataOpen::StoredTripsMark() const
{
    // The count and the sum of the IDs: a trip deleted, purged or imported changes one of them.
    bool countOk = false, sumOk = false;
    const QVariant count = Db().scalar(QStringLiteral("SELECT COUNT(*) FROM General"), {}, &countOk);
    // The cast keeps the sum in 64 bits, where adding up many 32-bit IDs could overflow. IDs 3, 5
    // and 9 give the mark "3:17"; without trip 5 it becomes "2:12".
    const QVariant sum = Db().scalar(QStringLiteral("SELECT SUM(CAST(ID AS BIGINT)) FROM General"), {}, &sumOk);
    // An empty mark means failure and nothing else, as the colon makes a successful one non-empty.
    // showEvent treats it as a change and reads again.
    if (!countOk || !sumOk)
        return {};
    return count.toString() + u':' + sum.toString();
}

void DataOpen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Rows kept from an earlier showing stand only while the stored trips are the same: a
    // purge in DBメンテナンス, the import server's removal or a new import reads the period again.
    if (listReady_ && listedPeriod_.Start.isValid()) {
        const QString mark = StoredTripsMark();
        if (mark.isEmpty() || mark != listedMark_)
            cmdRenew_Click();
    }
}

// ---- Paging -----------------------------------------------------------------------------------

void DataOpen::ShowTripPage(bool inPlace)
{
    // A fresh fill creates the items; in place, the existing items take the texts of other rows,
    // which is what a scroll does. In both cases the marks in rows_ decide what is shown as
    // selected.
    QTreeWidget* list = ui->ListView;
    const int n = TripRowCount(rows_);
    if (n == 0) {
        list->clear();
        ShowCountStatus(0);
        return;
    }
    if (!inPlace)
        list->clear();
    const int v = ui->vScroll->value();
    const TripPage page = PageAt(v, n);
    const std::vector<TripListColumn> cols = TripListColumns(options_);
    const bool highway = options_.layout() == TripListLayout::HighwayDistance;
    {
        // Setting texts and selection would otherwise emit a change signal for one cell after
        // another.
        const QSignalBlocker block(list);
        for (int k = page.First; k <= page.Last; ++k) {
            // Position on the page, from 1. At scroll value 10, row 11 gives 1 and goes to item 0,
            // row 12 to item 1.
            const int j = k - v;
            QTreeWidgetItem* item = inPlace ? list->topLevelItem(j - 1) : new QTreeWidgetItem(list);
            if (!item)
                break;   // in place needs the items of the last fresh fill
            const TripListRow& row = rows_[size_t(k)];
            for (int c = 0; c < indexColumn_; ++c) {
                item->setText(c, TripCellText(row, c + 1, options_));
                item->setTextAlignment(c, cols[size_t(c)].Align);
            }
            item->setText(indexColumn_, QString::number(k));
            if (highway) {
                const QColor colour = HighwayRowColour(row);
                for (int c = 0; c <= indexColumn_; ++c)
                    item->setForeground(c, colour);
            }
            // Needed in place as well: the item still carries the mark of the row it showed
            // before.
            item->setSelected(row.Selected);
        }
    }
    ui->stBar->showMessage(QStringLiteral("全%1件").arg(n));
    multiReadReady_ = false;
    UpdateSelectionButtons();
}

void DataOpen::OnScroll()
{
    if (listReady_)
        ShowTripPage(true);
}

void DataOpen::OnColumnClick(int logicalIndex)
{
    const int c = logicalIndex + 1;
    if (c < 1 || c >= int(sortMarks_.size()))
        return;
    // The mark is used and then turned, so clicks on the same heading alternate between ascending
    // and descending. Each column keeps its own mark until the next read.
    const bool ascending = sortMarks_[size_t(c)];
    sortMarks_[size_t(c)] = !ascending;
    SortTripRows(rows_, options_, c, 1, TripRowCount(rows_), ascending);
    ShowTripPage(false);
    // Done after the fill, because a move to 0 redraws in place through OnScroll and needs the
    // items. If the bar is at 0 already, no signal comes and the page just filled stands.
    if (ui->vScroll->isEnabled())
        ui->vScroll->setValue(0);
}

// ---- Selection --------------------------------------------------------------------------------

int DataOpen::ItemRowIndex(const QTreeWidgetItem* item) const
{
    // 0 stands for no row, both for a missing item and for a text that is not a number; real rows
    // start at 1.
    return item ? item->text(indexColumn_).toInt() : 0;
}

std::vector<std::pair<int, bool>> DataOpen::VisibleMarks() const
{
    // Covers the items of the current page only; selected rows that are scrolled out of view are
    // not in the result.
    std::vector<std::pair<int, bool>> marks;
    for (int i = 0; i < ui->ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui->ListView->topLevelItem(i);
        marks.emplace_back(ItemRowIndex(item), item->isSelected());
    }
    return marks;
}

void DataOpen::ListView_ItemClick(QTreeWidgetItem* item)
{
    // 0 means no click since the last read. A Shift click then selects from the first row.
    if (selectAnchor_ == 0)
        selectAnchor_ = 1;
    const int c = ItemRowIndex(item);
    if (c < 1)
        return;
    // The key states were recorded by eventFilter at the mouse press. A plain click selects one
    // row. Shift selects from the anchor, also across pages: anchor 5 and a click on row 30 pass 5
    // and 30 to SelectRange, and the page is redrawn because the tree knows only its visible
    // items. With Ctrl, the tree's own marks are copied into rows_ and the anchor moves to the
    // clicked row.
    if (!ctrlDown_ && !shiftDown_) {
        SelectOnly(rows_, c, selectAnchor_);
        UpdateSelectionButtons();
    } else if (shiftDown_ && !ctrlDown_) {
        SelectRange(rows_, selectAnchor_, c);
        ShowTripPage(true);
        UpdateSelectionButtons();
    } else {
        TakePageMarks(rows_, VisibleMarks());
        UpdateSelectionButtons();
        selectAnchor_ = c;
    }
}

void DataOpen::ListView_Click()
{
    if (selectAnchor_ == 0)
        selectAnchor_ = 1;
    // Runs after each mouse release in the list. A Ctrl press released over another item, or over
    // none, gives no itemClicked, so the marks are copied here as well.
    if (ctrlDown_ && !shiftDown_) {
        TakePageMarks(rows_, VisibleMarks());
        UpdateSelectionButtons();
    }
}

void DataOpen::UpdateSelectionButtons()
{
    const SelectionCount count = CountSelectedRows(rows_);
    ShowCountStatus(count.Selected);
    // The one place where the flag is set from the selection; callers that clear it first get the
    // value for the current rows back from here.
    multiReadReady_ = count.MultiReady;
    const SelectionButtons b = ButtonsForSelection(count.Selected);
    ui->cmdMultiRead->setVisible(b.MultiReadVisible);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->cmdExec_0, ui->cmdExec_1, ui->cmdDeliveryResults,
                                                      ui->cmdHighwayDist, ui->cmdConsumpFuel, ui->cmdEdit_0})
        w->setEnabled(b.SingleTripEnabled);
    ui->cmdDelete->setEnabled(b.DeleteEnabled);

    // Fuel is entered by hand only for a trip without measured fuel or with fuel entered
    // before: for any other trip the button would do nothing, so it says why instead.
    QString fuelRefusal;
    if (options_.HasConsumpFuel && !options_.HasSupplyFuel && b.SingleTripEnabled) {
        const auto selected = std::find_if(rows_.begin() + 1, rows_.end(), [](const TripListRow& r) { return r.Selected; });
        if (selected != rows_.end() && !selected->InputFuelFlag)
            fuelRefusal = QStringLiteral("この運行には車載機が記録した燃料があるため、燃料は入力できません。");
    }
    // Has to follow the loop above, which may just have enabled this button. The tooltip is set in
    // either case, so an empty text removes an earlier refusal.
    if (!fuelRefusal.isEmpty())
        ui->cmdConsumpFuel->setEnabled(false);
    ui->cmdConsumpFuel->setToolTip(fuelRefusal);
}

void DataOpen::ShowCountStatus(int selected)
{
    const int n = TripRowCount(rows_);
    // After a successful read of an empty period the count of 0 is shown; before any read, or
    // after a failed one, the bar stays blank.
    if (n > 0 || listRead_)
        ui->stBar->showMessage(SelectionStatusText(n, selected));
    else
        ui->stBar->clearMessage();
}

// ---- Commands ---------------------------------------------------------------------------------

bool DataOpen::CheckVehicleRange()
{
    const QString from = ui->txtTruck_0->text().trimmed();
    const QString to = ui->txtTruck_1->text().trimmed();
    // Compared as numbers, since as text "9" would come after "10". The check needs both ends;
    // equal ends pass and mean a single vehicle.
    if (!from.isEmpty() && !to.isEmpty() && Val(to) < Val(from)) {
        Dialogs().message(DialogIcon::Information, QStringLiteral("車両番号入力エラー"),
                          QStringLiteral("車両番号のFromがToより大きくなっています。"));
        ui->txtTruck_0->setFocus();
        return false;
    }
    return true;
}

void DataOpen::cmdRenew_Click()
{
    // A refused range leaves the present rows, their period and the selection untouched.
    if (!CheckVehicleRange())
        return;
    listReady_ = false;
    setEnabled(false);
    ui->ListView->setVisible(false);
    ui->vScroll->setVisible(false);
    BuildTripList();
    ShowTripPage(false);
    multiReadReady_ = false;
    UpdateSelectionButtons();
    // The anchor is a row number of the old list and would point to another trip in the new one.
    selectAnchor_ = 0;
    ui->ListView->setVisible(true);
    ui->vScroll->setVisible(true);
    listReady_ = true;
    setEnabled(true);
}

void DataOpen::cmdExec_Click(int index)
{
    // Index 1 asks for the report of the trip, index 0 only opens it.
    if (index == 1)
        multiReadReady_ = false;
    const SelectionCount count = CountSelectedRows(rows_);
    ShowCountStatus(count.Selected);
    // Without a selection fit for comparison the shared counts are zeroed, so that a comparison
    // chosen earlier does not come along with this trip.
    if (!count.MultiReady) {
        TheConfig().MultiTripSelection.Count = 0;
        TheConfig().MultiTripSelection.CountCopy = 0;
    }
    const QTreeWidgetItem* item = ui->ListView->currentItem();
    if (!item)
        return;
    const QString id = item->text(options_.idColumn() - 1);
    if (!IsNumericText(id))
        return;
    // A trip deleted since the list was read (by another window or program) is not opened.
    bool ok = false;
    const QVariant stored = Db().scalar(QStringLiteral("SELECT COUNT(*) FROM General WHERE ID=?"), {qint32(Val(id))}, &ok);
    // Only a definite count of 0 stops the opening; if the query fails, the trip is opened as
    // listed.
    if (ok && NzNumber(stored) == 0) {
        Dialogs().message(DialogIcon::Information, kProgramTitle,
                          QStringLiteral("選択された運行データは削除されています。一覧を最新にします。"));
        cmdRenew_Click();
        return;
    }
    // Both results are set before done() ends the dialog, for the caller to fetch through
    // GetGeneralID and GetRunRept.
    selectedTripID_ = qint32(Val(id));
    runReportFlag_ = index == 1;
    done(QDialog::Accepted);
}

void DataOpen::cmdMultiRead_Click()
{
    if (!multiReadReady_)
        return;
    // Filled before the call, as cmdExec_Click keeps the counts only while the rows still allow a
    // comparison.
    FillMultiTripSelection(rows_, TheConfig().MultiTripSelection);
    cmdExec_Click(0);
}

void DataOpen::cmdExit_Click()
{
    TheConfig().MultiTripSelection.Count = 0;
    // The caller then gets 0 from GetGeneralID. The delete button is hidden too, because the
    // dialog stays loaded and may be shown again.
    selectedTripID_ = 0;
    ui->cmdDelete->setVisible(false);
    done(QDialog::Rejected);
}

// cmdExit_Click ends with done() and not with reject(), so this override does not call itself.
void DataOpen::reject()
{
    // Esc and the close box close as 閉じる does, keeping the dialog loaded.
    cmdExit_Click();
}

void DataOpen::cmdCSVOut_Click()
{
    multiReadReady_ = false;
    if (ui->ListView->topLevelItemCount() == 0)
        return;
    const QString path = Dialogs().chooseSaveFile(QStringLiteral("一覧出力ファイル名設定"), GetDesktopPath(),
                                                  QStringLiteral("CSVﾌｧｲﾙ (*.csv);;TXTﾌｧｲﾙ (*.txt)"));
    if (path.isEmpty())
        return;
    // The lines are made from rows_, so the file holds the whole list in its present order and not
    // just the visible page.
    if (WriteTripListCsv(path, TripListCsvLines(rows_, options_)))
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("一覧出力終了しました。"));
    else
        Dialogs().message(DialogIcon::None, kProgramTitle, QStringLiteral("出力エラーが発生しました。"));
}

TripListRow* DataOpen::CurrentRow()
{
    const int k = ItemRowIndex(ui->ListView->currentItem());
    // The pointer leads into rows_ and is valid only until the next read or sort. It is null
    // without a current item or with a row number out of range.
    return k >= 1 && k <= TripRowCount(rows_) ? &rows_[size_t(k)] : nullptr;
}

void DataOpen::OpenEntryForm(const QString& formName, int idColumn)
{
    const QTreeWidgetItem* item = ui->ListView->currentItem();
    if (!item)
        return;
    const QString id = item->text(idColumn);
    if (!IsNumericText(id))
        return;
    // The QPointer turns null if the dialog deletes itself on closing, and the delete below then
    // does nothing.
    QPointer<QWidget> w = WindowRegistry::Load(formName, this);
    if (!w)
        return;
    w->setProperty("fmDRGID", id);
    w->setProperty("EndCheckFlg", QStringLiteral("False"));
    if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
        dialog->exec();
        delete w.data();
    }
}

void DataOpen::OpenRepairForm()
{
    // The correction form does nothing while a comparison is selected.
    if (multiReadReady_)
        return;
    const TripListRow* row = CurrentRow();
    if (!row) {
        ui->ListView->setFocus();
        return;
    }
    if (row->flgOrvane == 0 || row->flgOrvane == 1) {
        Dialogs().message(DialogIcon::Information, kProgramTitle, QStringLiteral("「QUORBA」のデータは修正できません。"));
        ui->ListView->setFocus();
        return;
    }
    QPointer<QWidget> w = WindowRegistry::Load(QStringLiteral("frmDataRepair"), this);
    if (w) {
        w->setProperty("ID", row->ID);
        w->setProperty("DriverID", row->DriverID);
        w->setProperty("TruckNo", row->TruckNo);
        int ret = 0;
        if (auto* dialog = qobject_cast<QDialog*>(w.data())) {
            dialog->exec();
            // Read while the dialog still exists. A value above 0 leads to a new read, after which
            // row must not be used any more.
            ret = w->property("GetRet").toInt();
            delete w.data();
        }
        if (ret > 0)
            cmdRenew_Click();
    }
    ui->ListView->setFocus();
}

// ---- Deletion ---------------------------------------------------------------------------------

void DataOpen::cmdDelete_Click()
{
    // The list is read again and the button hidden only after a successful deletion; after a
    // refusal or a No, both stay as they are.
    if (ui->ListView->currentItem() && DeleteSelectedTrips()) {
        cmdRenew_Click();
        ui->cmdDelete->setVisible(false);
    }
}

bool DataOpen::DeleteSelectedTrips()
{
    const TripListRow* focused = CurrentRow();
    if (!focused || focused->ID <= 0)
        return false;
    TripDeletion deletion(Db(), TripDeletionFlags::FromConfig());
    if (deletion.CheckOffice(focused->ID))
        return false;
    if (!Dialogs().askYesNo(QStringLiteral("削除確認"),
                            QStringLiteral("選択した運行データを完全に削除します。\n\n本当に削除しますか？")))
        return false;
    std::vector<DeletedTrip> trips;
    // Takes the marks from rows_, so selected trips outside the visible page are deleted as well,
    // not only the focused one.
    for (int k = 1; k <= TripRowCount(rows_); ++k) {
        const TripListRow& row = rows_[size_t(k)];
        if (!row.Selected)
            continue;
        // A trip appears once per driver in the list; it is deleted once.
        if (std::any_of(trips.begin(), trips.end(), [&](const DeletedTrip& t) { return t.ID == row.ID; }))
            continue;
        trips.push_back({row.ID, row.TruckID, row.flgOrvane, row.StartTime, row.EndTime});
    }
    const bool deleted = deletion.DeleteTrips(
        trips,
        [this](qint32 id) {
            ui->stBar->showMessage(QStringLiteral("削除中 (%1)").arg(id));
            // repaint() draws at once without running the event loop, so the progress is visible
            // but no click gets in during the deletion.
            repaint();
        },
        [this] {
            // The progress goes as soon as the deletion has ended, before any message about it.
            ui->stBar->clearMessage();
            UpdateSelectionButtons();
            repaint();
        });
    // The main window must not go on showing a trip that no longer exists, however the
    // deletion ended.
    if (MainScreenInterface* screen = TheMainScreen())
        screen->ClearTripIfGone();
    return deleted;
}

bool DataOpen::DeleteTenko(qint32 id) { return TripDeletion(Db(), TripDeletionFlags::FromConfig()).DeleteTenko(id); }

// ---- Entry-form callbacks ---------------------------------------------------------------------

void DataOpen::DeliveryInstNo_Update(const QString& text)
{
    QTreeWidgetItem* item = ui->ListView->currentItem();
    TripListRow* row = CurrentRow();
    if (!item || !row)
        return;
    // The cell shows the text now; the row keeps it for the next redraw, which fills the cells
    // from rows_ again. The other update methods write both for the same reason.
    item->setText(9, text);
    row->DeliveryInstNo = text;
}

void DataOpen::HighwayDist_Update(const QString& text)
{
    QTreeWidgetItem* item = ui->ListView->currentItem();
    TripListRow* row = CurrentRow();
    if (!item || !row)
        return;
    // An empty entry stays empty instead of becoming 0.0, so a trip without a value can be told
    // from one with zero. "12.34" becomes "12.3".
    const QString value = text.isEmpty() ? QString() : FormatFixed(Val(text), 1);
    item->setText(9, value);
    row->DistHigh = value;
    // Asked only after the row has its new value, since the colour is worked out from the row.
    const QColor colour = HighwayRowColour(*row);
    for (int c = 0; c <= indexColumn_; ++c)
        item->setForeground(c, colour);
}

void DataOpen::ConsumpFuel_Update(const QString& text)
{
    QTreeWidgetItem* item = ui->ListView->currentItem();
    TripListRow* row = CurrentRow();
    if (!item || !row)
        return;
    const QString value = text.isEmpty() ? QStringLiteral("0.0") : FormatFixed(Val(text), 1);
    item->setText(6, value);
    row->AccFlow = float(Val(value));
    // Works with the rounded fuel, so that the quotient agrees with the cells on screen: with 120
    // in column 5, an entry of 40.04 is stored as 40.0 and gives 3.000. Fuel of 0 gives 0 instead
    // of a division by zero.
    const double fuel = Val(value);
    const double economy = fuel == 0 ? 0.0 : Val(item->text(5)) / fuel;
    const QString shown = FormatFixed(economy, 3);
    item->setText(7, shown);
    row->Mileage = float(Val(shown));
}

void DataOpen::AccFlow_Update(const QString& text)
{
    QTreeWidgetItem* item = ui->ListView->currentItem();
    TripListRow* row = CurrentRow();
    if (!item || !row)
        return;
    const QString value = text.isEmpty() ? QStringLiteral("0.0") : FormatFixed(Val(text), 1);
    item->setText(6, value);
    row->SupplyFuel = value;
}

void DataOpen::OpenVehiclePicker(QLineEdit* box)
{
    // Opening the picker takes the focus from the box; the tag tells FocusOut to leave the palette
    // alone meanwhile. It is cleared before the focus comes back, so that the next loss of focus
    // restores the palette as usual.
    box->setProperty("tag", QStringLiteral("1"));
    {
        FrmSelectMaster picker(this, setup_.Db);
        picker.MasterType = 6;
        picker.BBMode = options_.BBMode;
        // The picker gets the date of the period in force, with type 2 for the month and 1 for the
        // week.
        if (ui->optDate_1->isChecked()) {
            picker.MasterSelectType = 2;
            picker.SelectDate = ui->dtpDate_1->date();
        } else {
            picker.MasterSelectType = 1;
            picker.SelectDate = ui->dtpDate_0->date();
        }
        picker.LoadForm();
        picker.move(box->mapToGlobal(QPoint(0, box->height())));
        picker.exec();
        // Closing the picker without a choice leaves the number typed before.
        if (picker.Value() > 0)
            box->setText(QString::number(picker.Value()));
    }
    box->setProperty("tag", QString());
    box->setFocus();
}

// ---- Events -----------------------------------------------------------------------------------

bool DataOpen::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == ui->txtTruck_0 || box == ui->txtTruck_1)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            SelectAllText(box, true);
            // Selected once more after the current event: a mouse click that brings the focus
            // would next place the cursor and drop the selection.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
            break;
        case QEvent::FocusOut:
            if (box->property("tag").toString() != QLatin1String("1"))
                box->setPalette(boxPalette_);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter moves on like Tab. It is consumed here, as the dialog could otherwise take
                // it as a press of its default button.
                focusNextChild();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            OpenVehiclePicker(box);
            return true;
        default:
            break;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == ui->ListView->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Recorded at the press, because itemClicked comes later and carries no key state.
            const Qt::KeyboardModifiers m = static_cast<QMouseEvent*>(event)->modifiers();
            ctrlDown_ = m.testFlag(Qt::ControlModifier);
            shiftDown_ = m.testFlag(Qt::ShiftModifier);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // After the list has applied the click to its own items.
            QTimer::singleShot(0, this, [this] { ListView_Click(); });
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == ui->ListView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidget* list = ui->ListView;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            cmdExec_Click(0);
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const bool down = key->key() == Qt::Key_Down;
            const int count = list->topLevelItemCount();
            const int at = list->indexOfTopLevelItem(list->currentItem());
            // Without a current item the index is -1, which matches neither edge, so the key goes
            // to the tree as usual.
            const bool onEdge = count > 0 && at == (down ? count - 1 : 0);
            const int v = ui->vScroll->value();
            const int target = EdgeKeyTarget(v, ui->vScroll->maximum(), down, onEdge);
            // On an edge row with room to scroll, the page moves and the key is consumed: the
            // current item stays at the edge and shows another row. Elsewhere the tree moves its
            // current item itself.
            if (target != v) {
                ui->vScroll->setValue(target);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched == ui->lblSelect && event->type() == QEvent::MouseButtonPress) {
        // Right button with Shift, Ctrl and Alt held shows or hides 削除.
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        // The mask ignores further modifiers, but all three keys have to be held.
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & all) == all)
            ui->cmdDelete->setVisible(ui->cmdDelete->isHidden());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
