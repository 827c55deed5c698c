/*
 * Runs one maintenance page for several master tables: the layout chosen by configType_ decides
 * which boxes, grid columns and buttons apply. FormLoad must run before the page is used, since it
 * picks the layout and makes the first list. Rows go from ReadMasterRows into model_, and a chosen
 * row goes through BoxesFromGridRow into the edit boxes. Beside each box text stands a stored ID,
 * above zero once a look-up or picker has settled the text. editBusy_ marks changes made by the
 * code itself, so that they neither reset those IDs nor count as the operator leaving a box.
 * csvPending_ keeps editing locked while the list holds a file's rows.
 */
#include "masters/FrmMaster.h"

#include "ui_FrmMaster.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/RankThreshold.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "map/FrmSelectMap.h"
#include "masters/FrmSelectMaster.h"
#include "masters/IntersectionInfo.h"
#include "masters/MasterChecks.h"
#include "masters/MasterOperations.h"
#include "masters/MasterQueries.h"
#include "platform/Cp932.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// Twips of the stated sizes to pixels at 96 dpi.
int Px(int twips) { return (twips + 7) / 15; }

}   // namespace

// Builds only what is the same for every master; everything that depends on the layout waits for
// FormLoad. Without a connection of its own the page works on TheDb().
FrmMaster::FrmMaster(QWidget* parent, DbConnection* db)
    : QWidget(parent), ui(std::make_unique<Ui::FrmMaster>()), db_(db ? db : &TheDb())
{
    ui->setupUi(this);
    // The null entries belong to the direction boxes, which FormLoad takes from the intersection
    // frame on the place master only. Code that walks boxes_ or titles_ must therefore allow for
    // null.
    boxes_ = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3, ui->txtEdit_4, ui->txtEdit_5,
              ui->txtEdit_6, ui->txtEdit_7, nullptr, nullptr, nullptr, nullptr};
    titles_ = {ui->lblTitle_0, ui->lblTitle_1, ui->lblTitle_2, ui->lblTitle_3, ui->lblTitle_4, ui->lblTitle_5,
               ui->lblTitle_6, ui->lblTitle_7, nullptr, nullptr, nullptr, nullptr};
    stbInfo_ = new QLabel(ui->stBar);
    stbInfo_->setObjectName(QStringLiteral("stbInfo"));
    stbTDataCount_ = new QLabel(ui->stBar);
    stbTDataCount_->setObjectName(QStringLiteral("stbTDataCount"));
    stbDataCount_ = new QLabel(ui->stBar);
    stbDataCount_->setObjectName(QStringLiteral("stbDataCount"));
    // The stretch of 1 gives the info text all the free width, while the two counts stay at the
    // right end as permanent widgets.
    ui->stBar->addWidget(stbInfo_, 1);
    ui->stBar->addPermanentWidget(stbTDataCount_);
    ui->stBar->addPermanentWidget(stbDataCount_);
    ui->flxMaster->setModel(&model_);
    ui->flxMaster->verticalHeader()->hide();
    // Fixed sections cannot be dragged by the operator, so the widths remain those that FormLoad
    // and fitColumns set.
    ui->flxMaster->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->flxMaster->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->flxMaster->setFocusPolicy(Qt::ClickFocus);
    // The viewport is watched rather than the view because its width is what fitColumns has to
    // fill; see the resize case in eventFilter.
    ui->flxMaster->viewport()->installEventFilter(this);
    connect(ui->flxMaster, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { flxMaster_DblClick(index.row()); });
    for (int i = 0; i <= 7; ++i) {
        QPushButton* b = cmdExec(i);
        connect(b, &QPushButton::clicked, this, [this, i] { cmdExec_Click(i); });
    }
    // clicked is not sent for the right button, so the way into the deleted view has to be caught
    // as a raw mouse press in eventFilter.
    ui->cmdExec_4->installEventFilter(this);
    // Even when hidden, box 6 carries a text on the truck master: ClearMasterInput writes the
    // default criterion ID into it.
    ui->txtEdit_6->hide();
    ui->lblTitle_6->hide();
    setWindowTitle(QStringLiteral("マスタメンテナンス"));
}

FrmMaster::~FrmMaster() = default;

QLineEdit* FrmMaster::txtEdit(int index) const
{
    // Null has two meanings here: the index is out of range, or this master has no such box.
    return index >= 0 && index < kMasterBoxCount ? boxes_[size_t(index)] : nullptr;
}

QLabel* FrmMaster::lblTitle(int index) const
{
    return index >= 0 && index < kMasterBoxCount ? titles_[size_t(index)] : nullptr;
}

// The numbers are those cmdExec_Click switches on, which lets the loops over {2, 5, 6} address
// buttons by command.
QPushButton* FrmMaster::cmdExec(int index) const
{
    switch (index) {
    case 0: return ui->cmdExec_0;
    case 1: return ui->cmdExec_1;
    case 2: return ui->cmdExec_2;
    case 3: return ui->cmdExec_3;
    case 4: return ui->cmdExec_4;
    case 5: return ui->cmdExec_5;
    case 6: return ui->cmdExec_6;
    case 7: return ui->cmdExec_7;
    default: return nullptr;
    }
}

QCheckBox* FrmMaster::chkBB() const { return ui->chkBB; }
QTableView* FrmMaster::flxMaster() const { return ui->flxMaster; }
QLabel* FrmMaster::lblTable() const { return ui->lblTable; }

QLabel* FrmMaster::statusPanel(const QString& name) const
{
    if (name == u"stbInfo")
        return stbInfo_;
    if (name == u"stbTDataCount")
        return stbTDataCount_;
    if (name == u"stbDataCount")
        return stbDataCount_;
    return nullptr;
}

// ---- Loading -----------------------------------------------------------------------------------

void FrmMaster::FormLoad()
{
    // A second run would connect the box signals again and add another intersection frame, so
    // later calls do nothing.
    if (loaded_)
        return;
    loaded_ = true;
    const GlobalConfig& config = TheConfig();
    // Both modes are copied once; a change of the configuration afterwards does not reach a page
    // that is already loaded.
    highway_ = config.FeatureFlags.HasHighwayDistance;
    bbMode_ = config.BBMode;
    layout_ = MasterLayoutFor(configType_, highway_);

    // SetupMasterLayout
    for (int i = 0; i < kMasterBoxCount; ++i) {
        if (boxes_[size_t(i)] && i != kMasterKeywordBox)
            boxes_[size_t(i)]->hide();
        if (titles_[size_t(i)] && i != kMasterKeywordBox)
            titles_[size_t(i)]->hide();
    }
    ui->chkBB->hide();
    if (!layout_.CanDelete)
        ui->cmdExec_4->setEnabled(false);
    ui->lblMaster->setText(layout_.Title);
    setWindowTitle(layout_.Title);
    for (const MasterBox& b : layout_.Boxes) {
        // The direction boxes come from the intersection frame, which is created further down, so
        // their entries are still null at this point.
        if (b.Index >= kMasterFirstDirectionBox)
            continue;
        QLineEdit* box = boxes_[size_t(b.Index)];
        // The palette is taken before anything recolours the box, and for boxes that are not shown
        // too, because ClearMasterInput restores it for every box of the layout below the
        // direction boxes.
        palettes_[size_t(b.Index)] = box->palette();
        if (!b.Shown)
            continue;
        titles_[size_t(b.Index)]->setText(b.Caption);
        titles_[size_t(b.Index)]->show();
        box->show();
        // Numeric boxes take no input method and offer no context menu to paste through.
        box->setAttribute(Qt::WA_InputMethodEnabled, !b.ImeOff);
        if (b.ImeOff)
            box->setContextMenuPolicy(Qt::NoContextMenu);
        box->installEventFilter(this);
        // An edit by the operator makes the stored ID stale. If a picker left ID 12 with its name,
        // one typed character sets the ID to 0, and txtEdit_Validate checks the text again on
        // leaving.
        connect(box, &QLineEdit::textChanged, this, [this, i = b.Index] {
            if (!editBusy_)
                storedId_[size_t(i)] = 0;
        });
    }
    if (configType_ == kMasterTrucks && bbMode_ == 2)
        ui->chkBB->show();
    if (configType_ == kMasterPlaces) {
        intersection_ = CreateIntersectionFrame(ui->intersectionHost);
        if (intersection_) {
            ui->intersectionLayout->addWidget(intersection_);
            // Without UseTemporarilyStop the frame is hidden but still exists, so loading and
            // clearing a place go through it in both cases.
            intersection_->setVisible(config.UseTemporarilyStop);
            for (int i = kMasterFirstDirectionBox; i < kMasterBoxCount; ++i) {
                boxes_[size_t(i)] = IntersectionDirectionBox(intersection_, i);
                if (boxes_[size_t(i)])
                    palettes_[size_t(i)] = boxes_[size_t(i)]->palette();
            }
            // The string form of connect is resolved at run time: after renaming the signal or the
            // slot this would still compile and only print a warning when the form loads.
            connect(intersection_, SIGNAL(bearingPickRequested(int)), this, SLOT(ShowPlacePickerSlot(int)));
        }
    }
    ui->intersectionHost->setVisible(intersection_ && config.UseTemporarilyStop);
    ui->lblTitle_7->setText(layout_.SearchCaption);
    palettes_[kMasterKeywordBox] = ui->txtEdit_7->palette();
    ui->txtEdit_7->installEventFilter(this);
    searchKeyword_.clear();
    stbInfo_->clear();
    // This has to follow the palette capture and the creation of the frame, as it restores
    // palettes_ and clears intersection_.
    ClearMasterInput();

    // SetupMasterGrid
    model_.setLayout(layout_);
    QHeaderView* header = ui->flxMaster->horizontalHeader();
    for (int c = 0; c < int(layout_.Columns.size()); ++c) {
        const MasterGridColumn& col = layout_.Columns[size_t(c)];
        // A width of 0 twips marks a column whose cells stay in the model for the code but are not
        // shown.
        ui->flxMaster->setColumnHidden(c, col.WidthTwips == 0);
        // Px rounds to the nearest pixel: 1207 twips give 1214 / 15 = 80, and 1208 give 1215 / 15
        // = 81.
        if (col.WidthTwips > 0)
            header->resizeSection(c, Px(col.WidthTwips));
    }
    QFont headerFont = header->font();
    headerFont.setPointSize(9);
    headerFont.setBold(true);
    // The bold font is set before the first fill because fitColumns measures the captions with it.
    header->setFont(headerFont);

    FillMasterGrid(false);
}

// ---- Boxes -------------------------------------------------------------------------------------

QString FrmMaster::BoxText(int index) const
{
    const QLineEdit* box = txtEdit(index);
    return box ? box->text() : QString();
}

// Zero stands for a text not settled by a look-up or picker, and also for an index out of range.
qint32 FrmMaster::StoredId(int index) const
{
    return index >= 0 && index < kMasterBoxCount ? storedId_[size_t(index)] : 0;
}

void FrmMaster::SetBox(int index, const QString& text, qint32 storedId)
{
    QLineEdit* box = txtEdit(index);
    if (!box)
        return;
    // The former state is put back at the end instead of false, so a call made while editBusy_ is
    // already set does not end the outer caller's protection. The other methods that save busy do
    // it for the same reason.
    const bool busy = editBusy_;
    editBusy_ = true;
    box->setText(text);
    storedId_[size_t(index)] = storedId;
    editBusy_ = busy;
}

bool FrmMaster::IdBoxEnabled() const { return ui->txtEdit_0->isEnabled(); }
bool FrmMaster::BBChecked() const { return ui->chkBB->isChecked(); }

void FrmMaster::FocusBox(int index)
{
    if (QLineEdit* box = txtEdit(index)) {
        box->setFocus(Qt::OtherFocusReason);
        // setFocus sends no FocusIn to a box that already has the focus, so the text is selected
        // here as well.
        enterBox(box);
    }
}

// Empties the page for a new row and undoes lockIdBox. The keyword box is emptied too, but
// searchKeyword_ is left alone, so a later reload can still be filtered by a keyword no longer
// visible.
void FrmMaster::ClearMasterInput()
{
    const bool busy = editBusy_;
    editBusy_ = true;
    for (int i = 0; i < kMasterBoxCount; ++i) {
        QLineEdit* box = boxes_[size_t(i)];
        storedId_[size_t(i)] = 0;
        // The stored IDs of the direction boxes are reset above; their texts are left to
        // ClearIntersectionFrame below.
        if (!box || (i >= kMasterFirstDirectionBox))
            continue;
        box->clear();
        if (layout_.Box(i) || i == kMasterKeywordBox) {
            box->setEnabled(true);
            if (titles_[size_t(i)])
                titles_[size_t(i)]->setEnabled(true);
            box->setPalette(palettes_[size_t(i)]);
        }
    }
    if (configType_ == kMasterTrucks) {
        ui->txtEdit_6->setText(TheRankThresholds().DefaultCriterionID);
        ui->chkBB->setEnabled(true);
        // In mode 1 the box starts ticked although FormLoad does not show it; in mode 2 it is
        // shown and starts unticked.
        ui->chkBB->setChecked(bbMode_ == 1);
    }
    if (configType_ == kMasterPlaces)
        ClearIntersectionFrame(intersection_);
    editBusy_ = busy;
}

// A disabled ID box means that an existing row is loaded. ShowPlacePicker passes the ID to the map
// only in that state, and txtEdit_Validate reads it as a successful look-up.
void FrmMaster::lockIdBox()
{
    // Disabling the focused ID box moves the focus on; that is not the operator leaving it.
    const bool busy = editBusy_;
    editBusy_ = true;
    ui->txtEdit_0->setPalette(palettes_[0]);
    ui->txtEdit_0->setEnabled(false);
    editBusy_ = busy;
}

void FrmMaster::applyBoxValues(const MasterBoxValues& v, bool includeId)
{
    const bool busy = editBusy_;
    editBusy_ = true;
    // Without includeId the loop starts at box 1, so the ID that the operator has just typed keeps
    // its form.
    for (int i = includeId ? 0 : 1; i < layout_.BoxCount; ++i) {
        if (QLineEdit* box = boxes_[size_t(i)]) {
            box->setText(v.Text[size_t(i)]);
            // Written together with the text, the stored ID spares the box a new check when the
            // operator leaves it unchanged.
            storedId_[size_t(i)] = v.StoredId[size_t(i)];
        }
    }
    if (configType_ == kMasterOptionName && !includeId) {
        // The option names show the driver in the ID box.
        ui->txtEdit_0->setText(v.Text[0]);
        storedId_[0] = v.StoredId[0];
    }
    if (configType_ == kMasterTrucks)
        ui->chkBB->setChecked(v.BB);
    editBusy_ = busy;
}

// ---- The list ----------------------------------------------------------------------------------

void FrmMaster::setDataCount()
{
    stbDataCount_->setText(QString::number(model_.rowCount()) + QStringLiteral("件"));
}

void FrmMaster::ShowGridRows(std::vector<MasterGridRow> rows)
{
    model_.setRows(std::move(rows));
    // Hidden rows stay in the model, which keeps view rows and model rows under the same numbers;
    // setDataCount therefore counts them too.
    for (int r = 0; r < model_.rowCount(); ++r)
        ui->flxMaster->setRowHidden(r, model_.rows()[size_t(r)].Hidden);
    setDataCount();
    // The widths depend on the texts of the new rows, so they are fitted only after the model has
    // them.
    fitColumns();
}

void FrmMaster::fitColumns()
{
    // A column narrower than its texts (a class name such as 「中型トラック」) widens; the room
    // comes from the grid's free width first, then from columns wider than their own texts,
    // none of which gets narrower than its texts.
    QTableView* grid = ui->flxMaster;
    QHeaderView* header = grid->horizontalHeader();
    const int count = std::min<int>(int(layout_.Columns.size()), model_.columnCount());
    std::vector<int> width(size_t(std::max(0, count)), 0), need(width.size(), 0);
    int total = 0;
    for (int c = 0; c < count; ++c) {
        const int design = Px(layout_.Columns[size_t(c)].WidthTwips);
        // Columns left out here keep width and need at 0, which excludes them from the totals,
        // from giving up room and from resizing.
        if (design <= 0 || grid->isColumnHidden(c))
            continue;
        // QTableView makes sizeHintForColumn protected while its base class has it public, hence
        // the cast; the virtual call still reaches the table's version.
        need[size_t(c)] = std::max(static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c), header->sectionSizeHint(c));
        width[size_t(c)] = std::max(design, need[size_t(c)]);
        total += width[size_t(c)];
    }
    int designTotal = 0;
    for (int c = 0; c < count; ++c)
        if (width[size_t(c)] > 0)
            designTotal += Px(layout_.Columns[size_t(c)].WidthTwips);
    // With designs of 100 and 200, needs of 140 and 120 and a viewport of 300, the widths start at
    // 140 and 200. The excess is 340 - 300 = 40, the second column can spare 80 and gives 40, and
    // the result is 140 and 160.
    int excess = total - std::max(designTotal, grid->viewport()->width());
    while (excess > 0) {
        // The column with the most to spare gives first.
        int giver = -1;
        int spare = 0;
        for (int c = 0; c < count; ++c)
            if (width[size_t(c)] - need[size_t(c)] > spare) {
                spare = width[size_t(c)] - need[size_t(c)];
                giver = c;
            }
        // No column has room left, so the total stays wider than the grid rather than cutting off
        // texts.
        if (giver < 0)
            break;
        const int take = std::min(spare, excess);
        // Each round either uses up the excess or brings one column down to its need, so the loop
        // ends after at most one round per column.
        width[size_t(giver)] -= take;
        excess -= take;
    }
    for (int c = 0; c < count; ++c)
        if (width[size_t(c)] > 0)
            header->resizeSection(c, width[size_t(c)]);
}

// The tag is not displayed. flxMaster_DblClick refuses to load a row while the tag reads as a
// number above zero, and FillMasterGrid resets it to empty.
void FrmMaster::SetListCaption(const QString& text, const QColor& color, const QString& tag)
{
    ui->lblTable->setText(text);
    QPalette p = ui->lblTable->palette();
    p.setColor(QPalette::WindowText, color);
    ui->lblTable->setPalette(p);
    listTag_ = tag;
}

void FrmMaster::SetStatusInfo(const QString& text)
{
    stbInfo_->setText(text);
}

void FrmMaster::FillMasterGrid(bool deleted)
{
    MasterListOptions o;
    o.ConfigType = configType_;
    o.Keyword = searchKeyword_;
    o.HighwayDistanceMode = highway_;
    o.BBMode = bbMode_;
    bool ok = false;
    // A request for deleted rows is honoured only if the layout has such a view. The 0 stands
    // where LoadMasterById passes the ID of a single row.
    std::vector<MasterGridRow> rows = ReadMasterRows(*db_, o, deleted && layout_.HasDeletedView, 0, &ok);
    bool view = deleted && layout_.HasDeletedView;
    if (ok) {
        if (!rows.empty()) {
            ShowGridRows(std::move(rows));
            ui->flxMaster->selectRow(0);
        } else if (view) {
            Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("削除されたデータはありません。"));
            // With nothing deleted the view is not entered: the list keeps its rows, and the
            // buttons and caption are set as for the normal list.
            view = false;
        } else {
            ShowGridRows({});
        }
    }
    // This must be set before lockEditing runs below, which reads deletedView_ to decide which
    // buttons come back.
    deletedView_ = view;
    // Clearing for a new row, export and import are off in the deleted view, as is delete below;
    // the save button is not touched here.
    for (int i : {2, 5, 6})
        cmdExec(i)->setEnabled(!view);
    ui->cmdExec_4->setEnabled(!view && layout_.CanDelete);
    SetListCaption(view ? QStringLiteral("削除データ") : QString(), view ? QColor(255, 0, 0) : QColor(0, 0, 0), QString());
    if (csvPending_) {
        // The file's rows are gone: the boxes are free again, emptied as for a new row.
        csvPending_ = false;
        lockEditing(false);
        ClearMasterInput();
    }
    setDataCount();
}

void FrmMaster::SetCsvPending(bool on)
{
    // Repeating the same state must not reach lockEditing: an extra false would enable the ID box
    // of a row that is loaded and locked.
    if (on == csvPending_)
        return;
    csvPending_ = on;
    lockEditing(on);
}

void FrmMaster::lockEditing(bool locked)
{
    // While the list holds a file's rows, nothing typed or loaded may mix with them: a box
    // would load a stored row, and new/delete/export/import would act beside the file. 検索
    // goes with its keyword box: reloading the list would drop the rows, which is 最新's to do.
    const bool busy = editBusy_;
    // Disabling the focused box moves the focus on, and without this mark the FocusOut would
    // validate the box and perhaps load a row.
    editBusy_ = true;
    for (int i = 0; i < kMasterBoxCount; ++i) {
        QLineEdit* box = boxes_[size_t(i)];
        // isVisibleTo asks whether the box would show if the page did, so the lock also works
        // while the page itself is not on screen.
        if (!box || !box->isVisibleTo(this))
            continue;
        box->setEnabled(!locked);
        if (titles_[size_t(i)])
            titles_[size_t(i)]->setEnabled(!locked);
        if (locked) {
            QPalette p = box->palette();
            // The button face colour replaces the background in all three colour groups, so a
            // locked box looks grey whichever state it is painted in.
            const QColor face = p.color(QPalette::Active, QPalette::Button);
            p.setColor(QPalette::Active, QPalette::Base, face);
            p.setColor(QPalette::Inactive, QPalette::Base, face);
            p.setColor(QPalette::Disabled, QPalette::Base, face);
            box->setPalette(p);
        } else {
            box->setPalette(palettes_[size_t(i)]);
        }
    }
    if (configType_ == kMasterTrucks && bbMode_ == 2)
        ui->chkBB->setEnabled(!locked);
    // Unlocking alone does not enable these buttons; the deleted view still keeps them off.
    // Buttons 0, 1 and 3 stay usable during the lock, so the file's rows can be saved, dropped by
    // a reload or left by closing.
    for (int i : {2, 5, 6})
        cmdExec(i)->setEnabled(!locked && !deletedView_);
    ui->cmdExec_4->setEnabled(!locked && !deletedView_ && layout_.CanDelete);
    ui->cmdExec_7->setEnabled(!locked);
    editBusy_ = busy;
}

void FrmMaster::ShowGridRow(int row)
{
    if (row < 0 || row >= model_.rowCount())
        return;
    const MasterBoxValues v = BoxesFromGridRow(configType_, model_.rows()[size_t(row)].Cells, highway_, QString());
    applyBoxValues(v, true);
    if (configType_ == kMasterPlaces) {
        const QStringList& cells = model_.rows()[size_t(row)].Cells;
        // Cell 6 of a place row holds the intersection detail; value() yields an empty string if
        // the row is shorter.
        LoadIntersectionFrame(intersection_, cells.value(6));
    }
    lockIdBox();
}

// Reads the row afresh from the database, so the boxes can be filled even if the list does not
// contain it. The list is only searched afterwards to move the selection.
void FrmMaster::LoadMasterById(qint32 id)
{
    MasterListOptions o;
    o.ConfigType = configType_;
    o.Keyword = searchKeyword_;
    o.HighwayDistanceMode = highway_;
    o.BBMode = bbMode_;
    const std::vector<MasterGridRow> rows = ReadMasterRows(*db_, o, false, id);
    if (rows.empty())
        return;   // a new ID: the box stays enabled
    const MasterBoxValues v = BoxesFromGridRow(configType_, rows.front().Cells, highway_, QString());
    applyBoxValues(v, false);
    if (configType_ == kMasterPlaces)
        LoadIntersectionFrame(intersection_, rows.front().Cells.value(6));
    for (int r = 0; r < model_.rowCount(); ++r) {
        // The IDs are compared as numbers, so a padded cell such as 000012 matches ID 12.
        if (ToLong(Val(model_.rows()[size_t(r)].Cells.value(0))) == id) {
            ui->flxMaster->selectRow(r);
            ui->flxMaster->scrollTo(model_.index(r, 0), QAbstractItemView::PositionAtTop);
            break;
        }
    }
    // The lock comes only after a row was found, because txtEdit_Validate tests the ID box to
    // learn the outcome.
    lockIdBox();
}

// Keeps the current keyword filter; only button 3 clears searchKeyword_ before coming here.
void FrmMaster::RefreshMasterList()
{
    ClearMasterInput();
    FillMasterGrid(false);
    FocusBox(0);
}

// ---- Commands ----------------------------------------------------------------------------------

void FrmMaster::cmdExec_Click(int index)
{
    switch (index) {
    case 0: {
        // The page has no OK or キャンセル: its 閉じる ends the settings window it was opened in,
        // rather than leaving that window on an empty page.
        QWidget* holder = window();
        close();
        // If the page is a window of its own, holder is the page itself, and the test keeps
        // closeEvent from running twice.
        if (holder != this)
            holder->close();
        break;
    }
    case 1:
        MasterSaveCommand(*this);
        break;
    case 2:
        ClearMasterInput();
        FocusBox(0);
        break;
    case 3:
        searchKeyword_.clear();
        RefreshMasterList();
        break;
    case 4:
        MasterDeleteCommand(*this);
        break;
    case 5:
        MasterExportCommand(*this);
        break;
    case 6:
        MasterImportCommand(*this);
        break;
    case 7:
        // The keyword counts from this click on, not while it is being typed. Unlike
        // RefreshMasterList, this leaves the edit boxes and the visible keyword as they are.
        searchKeyword_ = ui->txtEdit_7->text();
        FillMasterGrid(false);
        FocusBox(0);
        break;
    default:
        break;
    }
}

void FrmMaster::cmdDelete_RightClick(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers keys = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Exactly Ctrl+Alt is asked for: adding Shift fails the comparison, while other modifier flags
    // are masked out beforehand.
    if (keys != (Qt::ControlModifier | Qt::AltModifier) || !layout_.HasDeletedView)
        return;
    // The greyed button still sees the click; the view would drop a file's pending rows.
    if (csvPending_)
        return;
    if (!Dialogs().askOkCancel(DialogIcon::Question, QStringLiteral("確認"), QStringLiteral("削除データを表示しますか？"),
                               false))
        return;
    ClearMasterInput();
    FillMasterGrid(true);
    FocusBox(0);
}

void FrmMaster::flxMaster_DblClick(int row)
{
    // Rows of a pending file, and lists whose tag is a number above zero, are for viewing only and
    // do not load into the boxes.
    if (csvPending_ || ToLong(Val(listTag_)) > 0)
        return;
    ShowGridRow(row);
    // The ID box has just been locked, so box 1 is the first one that can take the focus.
    FocusBox(1);
}

// ---- Checks on leaving a box -------------------------------------------------------------------

bool FrmMaster::txtEdit_Validate(int index)
{
    // The keyword, the direction boxes and boxes outside the layout have no check here and count
    // as valid.
    if (index == kMasterKeywordBox || index >= kMasterFirstDirectionBox || !layout_.Box(index))
        return true;
    if (storedId_[size_t(index)] > 0)
        return true;   // checked by a look-up or a picker
    QLineEdit* box = boxes_[size_t(index)];
    const QString text = TrimNull(box->text());
    if (text.isEmpty())
        return true;
    // The texts set below would otherwise reset the stored IDs, and the focus change caused by
    // lockIdBox would start another validation.
    editBusy_ = true;
    QString name;
    const bool valid = CheckMasterInput(*db_, configType_, qint16(index), text, name);
    if (valid) {
        if (index == 0) {
            const qint32 id = MasterIdNumber(text);
            if (configType_ == kMasterBelongs && highway_)
                box->setText(FormatCode6(id));
            LoadMasterById(id);
            // The ID box is still enabled only if LoadMasterById found no row. In that case the
            // typed driver number is replaced by the reference text with the name, and its ID is
            // kept.
            if (configType_ == kMasterOptionName && IdBoxEnabled()) {
                box->setText(MasterReferenceText(id, name, false));
                storedId_[0] = id;
            }
            // The former text of box 1 is selected, so typing replaces it.
            SelectAllText(ui->txtEdit_1, true);
        } else if ((configType_ == kMasterTrucks && index >= 3 && index <= 5)
                   || (configType_ == kMasterDrivers && index == 2)) {
            const qint32 id = MasterIdNumber(text);
            // These boxes refer to rows of other masters by number. Truck box 4 and driver box 2
            // are the ones whose text depends on highway_.
            const bool office = (configType_ == kMasterTrucks && index == 4) || configType_ == kMasterDrivers;
            box->setText(MasterReferenceText(id, name, office && highway_));
            storedId_[size_t(index)] = id;
        } else if (configType_ == kMasterPlaces && index == 3) {
            // The address is turned into coordinates only if ExCheckBearing gives 0 for the
            // latitude or the longitude; otherwise the position already entered stays.
            if (ExCheckBearing(TrimNull(ui->txtEdit_4->text())) == 0
                || ExCheckBearing(TrimNull(ui->txtEdit_5->text())) == 0) {
                QString lat, lon;
                if (MainScreenInterface* main = TheMainScreen())
                    main->GetLocation(text, lat, lon);
                ui->txtEdit_4->setText(lat);
                ui->txtEdit_5->setText(lon);
            }
        }
    } else {
        // A rejected text is removed, so the next check sees an empty box and passes. The focus is
        // not held back, as eventFilter ignores the result.
        box->clear();
        storedId_[size_t(index)] = 0;
    }
    // eventFilter calls this only while editBusy_ is false, so a plain false is enough here.
    editBusy_ = false;
    return valid;
}

// ---- Pickers -----------------------------------------------------------------------------------

void FrmMaster::placeBelow(QWidget* popup, QLineEdit* box) const
{
    // Px(100) is 107 / 15 = 7, so the popup opens 7 pixels to the right of the box's left edge and
    // 7 below its lower edge.
    const QPoint below = box->mapToGlobal(QPoint(Px(100), box->height() + Px(100)));
    const QScreen* screen = box->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // Before it is shown a window may not have its final size yet, so the larger of its frame and
    // its size hint is used.
    const QSize size = popup->frameGeometry().size().expandedTo(popup->sizeHint());
    int x = below.x();
    int y = below.y();
    if (x < area.left())
        x = area.left();
    else if (x + size.width() > area.right() + 1)
        x = area.right() + 1 - size.width();
    if (y < area.top())
        y = area.top();
    else if (y + size.height() > area.bottom() + 1)
        y = area.bottom() + 1 - size.height();
    popup->move(x, y);
}

void FrmMaster::ShowMasterPicker(int index, int kind)
{
    QLineEdit* box = txtEdit(index);
    if (!box)
        return;
    // The dialog takes the focus from the box; this flag keeps that FocusOut from validating the
    // half-entered text or dropping its selection.
    pickerOpen_ = true;
    qint32 value = 0;
    QString text;
    {
        // The inner block destroys the dialog while pickerOpen_ is still set, so focus changes
        // during its closing are ignored too.
        FrmSelectMaster picker(window(), db_);
        picker.setObjectName(QStringLiteral("frmSelectMaster"));
        picker.MasterType = kind;
        picker.ID = storedId_[size_t(index)];
        picker.LoadForm();
        placeBelow(&picker, box);
        picker.exec();
        value = picker.Value();
        text = picker.StrValue();
    }
    // Zero means that nothing was chosen, and the box keeps its text and stored ID.
    if (value > 0) {
        editBusy_ = true;
        box->setText(text);
        storedId_[size_t(index)] = value;
    }
    editBusy_ = false;
    pickerOpen_ = false;
}

void FrmMaster::ShowPlacePicker(int index)
{
    GlobalConfig& config = TheConfig();
    if (config.MapConfig.MapVersion == 0)
        return;
    QLineEdit* box = txtEdit(index);
    if (!box)
        return;
    pickerOpen_ = true;
    PlacePickState& pick = config.PlacePickState;
    // The map window and this page share this state through the configuration. PlaceKind goes in
    // as the box number; for a direction box the pick counts below only if it has come back as 0.
    pick.PlaceKind = index;
    pick.PlaceMoved = 0;   // only a move made in this showing counts
    const bool direction = index >= kMasterFirstDirectionBox;
    if (direction) {
        QString detail = IntersectionDetail(intersection_, index);
        if (detail.size() < 9)
            detail = DefaultApproachDetail(config.TemporarilyStopConfig);
        // The two ranges are two-digit fields at positions 5 and 7 of the detail: 123450612 gives
        // 6 and 12. A detail shorter than 9 characters cannot hold both, so the default is used.
        pick.RangeValues = {qint16(Val(detail.mid(5, 2))), qint16(Val(detail.mid(7, 2)))};
    }
    QString lat, lon;
    {
        FrmSelectMap picker(window());
        if (!IdBoxEnabled())
            picker.setID(MasterIdNumber(TrimNull(ui->txtEdit_0->text())));
        picker.setLatitude(TrimNull(ui->txtEdit_4->text()));
        picker.setLongitude(TrimNull(ui->txtEdit_5->text()));
        placeBelow(&picker, box);
        picker.exec();
        lat = picker.Latitude();
        lon = picker.Longitude();
    }
    // Empty coordinates mean no pick was made, and all boxes stay as they are.
    if (!lat.isEmpty() && !lon.isEmpty()) {
        editBusy_ = true;
        // An ordinary box always takes the picked position; a direction box takes it only if the
        // place itself was moved on the map.
        bool position = !direction;
        if (direction && pick.PlaceKind == 0) {
            SetIntersectionDirection(intersection_, index, pick.Bearing);
            if (pick.PlaceMoved) {
                // The old address no longer fits the moved place; emptying it makes the look-up
                // below fetch a new one.
                ui->txtEdit_3->clear();
                position = true;
            }
        }
        if (position) {
            // An address already entered is kept and only an empty one is filled in.
            if (TrimNull(ui->txtEdit_3->text()).isEmpty()) {
                QString address;
                if (MainScreenInterface* main = TheMainScreen()) {
                    // mid(1) drops the leading character of the coordinate so that Val starts at
                    // the digits.
                    if (!main->GetAddress(DmsToMilliMinutes(Val(lat.mid(1))), DmsToMilliMinutes(Val(lon.mid(1))), address))
                        address.clear();
                }
                ui->txtEdit_3->setText(address);
            }
            ui->txtEdit_4->setText(lat);
            ui->txtEdit_5->setText(lon);
        }
    }
    editBusy_ = false;
    pickerOpen_ = false;
    raise();
    activateWindow();
}

// ---- Events ------------------------------------------------------------------------------------

int FrmMaster::boxIndexOf(const QObject* object) const
{
    // The object must not be null, as it would match the first empty entry of boxes_.
    for (int i = 0; i < kMasterBoxCount; ++i)
        if (boxes_[size_t(i)] == object)
            return i;
    return -1;
}

void FrmMaster::enterBox(QLineEdit* box)
{
    SelectAllText(box, true);
    // A mouse click gives the focus first and then sets the cursor, which drops the selection; the
    // zero timer selects again once that event is done. With box as context the call is dropped if
    // the box is destroyed.
    QTimer::singleShot(0, box, [box] {
        if (box->hasFocus())
            box->selectAll();
    });
}

void FrmMaster::leaveBox(QLineEdit* box)
{
    const int i = boxIndexOf(box);
    // While a picker is open the box keeps its look and selection, as the operator will come back
    // to it.
    if (pickerOpen_ || i < 0)
        return;
    box->setPalette(palettes_[size_t(i)]);
    box->setSelection(0, 0);
    box->deselect();
}

// Returning true swallows the key; false leaves it to the line edit.
bool FrmMaster::filterKey(int index, QLineEdit* box, QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Moving on sends FocusOut to this box, so Enter validates it just as Tab does.
        focusNextChild();
        return true;
    }
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
        const MasterBox* b = layout_.Box(index);
        if (b && b->PickerKind)
            ShowMasterPicker(index, b->PickerKind);
        else if (b && b->PlacePicker)
            ShowPlacePicker(index);
        // Down is swallowed in boxes without a picker too.
        return true;
    }
    if (key->matches(QKeySequence::Paste))
        return layout_.KeysOf(index) != MasterKeys::Any;   // numeric boxes take no pasted text
    QString typed = key->text();
    // Keys without text, such as the arrows, and Ctrl or Alt combinations are not entries and go
    // on unfiltered.
    if (typed.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Backspace, Tab and Delete arrive as control characters and must reach the line edit, even in
    // a numeric box.
    if (typed == QStringLiteral("\b") || (typed.size() == 1 && typed.at(0).category() == QChar::Other_Control))
        return false;
    const MasterKeys keys = layout_.KeysOf(index);
    QString passing;
    for (const QChar c : typed) {
        const bool digit = c >= u'0' && c <= u'9';
        bool ok = true;
        switch (keys) {
        case MasterKeys::Any: ok = true; break;
        case MasterKeys::Numeric: ok = digit || c == u'.'; break;
        case MasterKeys::LatLon: ok = digit || c == u'.' || c == u'E' || c == u'N' || c == u'n'; break;
        case MasterKeys::Digits: ok = digit; break;
        }
        if (ok)
            passing += c;
    }
    if (passing.isEmpty())
        return true;
    // The entry limit counts CP932 bytes and holds for typing only.
    const int limit = index == kMasterKeywordBox ? kMasterKeywordMaxBytes : (layout_.Box(index) ? layout_.Box(index)->MaxBytes : 0);
    if (limit > 0) {
        // Typing replaces the selection, so its bytes do not count. With a limit of 10 and 9 bytes
        // in use, a one-byte letter still fits but a two-byte kanji does not.
        const int used = Cp932Length(box->text()) - Cp932Length(box->selectedText());
        QString fitting;
        int bytes = used;
        for (const QChar c : passing) {
            const int n = Cp932Length(QString(c));
            // Stopping at the first character that does not fit cuts the text at its end; skipping
            // it could let later, shorter characters through and leave a gap.
            if (bytes + n > limit)
                break;
            bytes += n;
            fitting += c;
        }
        passing = fitting;
        if (passing.isEmpty())
            return true;
    }
    // Text that passes whole is left to the line edit's own handling. Only a shortened text is
    // inserted here, and the original key is then swallowed.
    if (passing == typed)
        return false;
    box->insert(passing);
    return true;
}

bool FrmMaster::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cmdExec_4 && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            cmdDelete_RightClick(mouse->modifiers());
            return true;
        }
        // Other buttons go through, so a left press still becomes a normal click.
        return false;
    }
    if (watched == ui->flxMaster->viewport()) {
        if (event->type() == QEvent::Resize)
            fitColumns();
        return false;
    }
    const int index = boxIndexOf(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    auto* box = static_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        return filterKey(index, box, static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod: {
        // Committed text of an input method obeys the same byte limit.
        auto* im = static_cast<QInputMethodEvent*>(event);
        const MasterBox* b = layout_.Box(index);
        const int limit = index == kMasterKeywordBox ? kMasterKeywordMaxBytes : (b ? b->MaxBytes : 0);
        // A commit over the limit is refused whole, whereas filterKey keeps the part that fits.
        if (limit > 0 && !im->commitString().isEmpty()
            && Cp932Length(box->text()) - Cp932Length(box->selectedText()) + Cp932Length(im->commitString()) > limit)
            return true;
        return false;
    }
    case QEvent::FocusIn:
        enterBox(box);
        return false;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        leaveBox(box);
        // Switching to another window or opening a popup is not leaving the box, and neither is a
        // focus change caused by the code; the text is checked only when the operator really moves
        // on.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || pickerOpen_ || editBusy_)
            return false;
        if (index != kMasterKeywordBox)
            txtEdit_Validate(index);
        // False lets the line edit handle its own FocusOut, whatever the check returned.
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        const MasterBox* b = layout_.Box(index);
        if (b && b->PickerKind)
            ShowMasterPicker(index, b->PickerKind);
        else if (b && b->PlacePicker && index <= 5)
            ShowPlacePicker(index);
        // A double-click on a box with a picker is swallowed, so the line edit does not select a
        // word afterwards.
        return b && (b->PickerKind || b->PlacePicker);
    }
    default:
        return false;
    }
}

void FrmMaster::closeEvent(QCloseEvent* event)
{
    // Every close is announced and then accepted; nothing is asked here, even with a file's rows
    // still pending.
    emit unloaded();
    event->accept();
}
