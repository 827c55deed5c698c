/*
 * Runs the dialog in which the places of a trip's events are reviewed, changed and saved. The
 * constructor loads the places, then fills the grid from BuildWorkList; from there the grid cells
 * hold the working state, with the place, operation and event numbers in hidden columns and a mark
 * on each row to be saved. A click on a row can offer nearby places and prepares the panel for a
 * new one. Choices change only cells and marks until SaveVisitData collects the marked rows,
 * whereas RegisterPlace writes its place to the database at once.
 */
#include "reports/visits/FrmEditRept.h"

#include "ui_FrmEditRept.h"

#include "core/CommonHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "reports/visits/Cp932ByteLimit.h"
#include "reports/visits/VisitData.h"
#include "reports/visits/VisitMap.h"
#include "trip/TripData.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTableWidget>
#include <algorithm>
#include <climits>

using namespace visits;

namespace {
// Sizes in this window are given in twips and divided down to pixels: a column of 1950 becomes
// 130, and 550 becomes 36 because the division drops the fraction.
constexpr int kTwipsPerPixel = 15;
// The mark is kept as item data on column 0, apart from the row number shown there, so setting it
// changes no visible text.
constexpr int kMarkRole = Qt::UserRole + 1;
const QColor kOddRow(255, 255, 255);
const QColor kEvenRow(255, 255, 128);
const QString kCrLf = QStringLiteral("\r\n");

// Passed to BuildWorkList as its address search. Without a main screen it still fills in a text
// for the address column, but returns false to say that no address was found.
bool MainScreenAddress(qint32 latitude, qint32 longitude, QString& address)
{
    if (MainScreenInterface* main = TheMainScreen())
        return main->GetAddress(latitude, longitude, address);
    address = QStringLiteral("未捕捉");
    return false;
}
} // namespace

FrmEditRept::FrmEditRept(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::FrmEditRept>())
{
    ui->setupUi(this);
    txtEdit_[0] = ui->txtEdit_0;
    txtEdit_[1] = ui->txtEdit_1;
    txtEdit_[2] = ui->txtEdit_2;
    txtEdit_[3] = ui->txtEdit_3;
    txtEdit_[4] = ui->txtEdit_4;
    // The boxes, the buttons and the list share one eventFilter, which tells them apart by the
    // watched object.
    for (QLineEdit* box : txtEdit_)
        box->installEventFilter(this);
    for (QPushButton* b : {ui->cmdExec_0, ui->cmdExec_1, ui->cmdExec_2})
        b->installEventFilter(this);
    ui->lstPlace->installEventFilter(this);
    ui->lstPlace->setFixedHeight(1110 / kTwipsPerPixel);
    ui->lstPlace->raise();
    connect(ui->cmdExec_0, &QPushButton::clicked, this, [this] { cmdExec_Click(0); });
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] { cmdExec_Click(1); });
    connect(ui->cmdExec_2, &QPushButton::clicked, this, [this] { cmdExec_Click(2); });
    // The table counts rows from 0, while the window's own methods and row tags count from 1, so
    // that 0 can mean no row. The columns count from 0 in both.
    connect(ui->flxEvent, &QTableWidget::cellClicked, this, [this](int row, int column) { flxEvent_Click(row + 1, column); });
    connect(ui->lstPlace, &QListWidget::itemClicked, this, [this] { lstPlace_Click(); });
    // One choice can raise both signals. The second call then finds the chosen ID already in the
    // cell and changes nothing.
    connect(ui->lstPlace, &QListWidget::itemActivated, this, [this] { lstPlace_Click(); });

    // The load sequence.
    const ::MapConfig& mapConfig = TheConfig().MapConfig;
    map_ = std::make_unique<VisitMap>(ui->mapHolder, ui->vsScale, mapConfig.MapVersion);
    if (mapConfig.MapVersion == 0)
        ui->mapHolder->setVisible(false);
    // The order matters: InitVisitWindow uses map_ and draws a marker for each loaded place, and
    // FillEventGrid looks up place names in places_, so the map object and the places must exist
    // first.
    LoadPlaces(TheDb(), places_);
    InitVisitWindow();
    InitEventGrid();
    FillEventGrid();
}

FrmEditRept::~FrmEditRept() = default;

MapView* FrmEditRept::map() const
{
    return map_ ? map_->map() : nullptr;
}

void FrmEditRept::InitVisitWindow()
{
    // Byte limits in the order of txtEdit_: the two meter readings, then the name, kana and
    // address of a new place. Fifty bytes hold 25 full-width characters.
    const int limits[5] = {9, 9, 50, 50, 90};
    for (int i = 0; i < 5; ++i)
        SetMaxBytes(txtEdit_[i], limits[i]);
    EnablePlaceEdit(false);
    map_->Init(TheConfig().MapConfig.MapDir);

    const GeneralData& g = TheTrip().General;
    const QString format = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    ui->lblInfo_0->setText(QString::number(g.ID));
    ui->lblInfo_1->setText(g.StartTime.toString(format));
    ui->lblInfo_2->setText(g.EndTime.toString(format));
    ui->lblInfo_3->setText(g.Drivers[0].DriverName);
    ui->txtEdit_0->setText(FormatOneDecimal(g.WaveLikeHighCnt));
    ui->txtEdit_1->setText(FormatOneDecimal(g.WaveLikeLowCnt));
    // Entry 0 of the place list is a placeholder, so real places start at 1 and a size of 1 means
    // there are none.
    for (size_t i = 1; i < places_.size(); ++i) {
        const PlaceData& p = places_[i];
        map_->ShowPlaceMarker(p.ID, MapLatText(p.Latitude), MapLonText(p.Longitude), p.Name);
    }
    ui->frPlaceEdit->setEnabled(false);
}

void FrmEditRept::InitEventGrid()
{
    QTableWidget* grid = ui->flxEvent;
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(8);
    grid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("日時"), QStringLiteral("作業内容"),
                                     QStringLiteral("場所名称"), QStringLiteral("住所"), QString(), QString(), QString()});
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
    QFont bold = grid->font();
    bold.setPointSize(9);
    bold.setBold(true);
    grid->setFont(bold);
    header->setFont(bold);
    const int widths[5] = {550, 1950, 1200, 1800, 3420};
    for (int c = 0; c < 5; ++c)
        grid->setColumnWidth(c, widths[c] / kTwipsPerPixel);
    // The time on one line in the bold font, however wide the font draws it.
    const int timeWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 12;
    grid->setColumnWidth(1, std::max(grid->columnWidth(1), timeWidth));
    grid->setWordWrap(false);
    // The hidden columns carry the place ID (5), operation ID (6) and event index (7) of the row.
    // The click handlers and SaveVisitData read them back from the cells, so their positions must
    // match FillEventGrid.
    for (int c = 5; c < 8; ++c)
        grid->setColumnHidden(c, true);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void FrmEditRept::FillEventGrid()
{
    QTableWidget* grid = ui->flxEvent;
    const TripRecords& trip = TheTrip();
    const std::vector<VisitRow> rows =
        BuildWorkList(trip.General, trip.TripEvents, places_, TheConfig().MapConfig.Radius, &MainScreenAddress);
    grid->setRowCount(int(rows.size()));
    // Here i is the row number from 1, used for the shown number, the colour and the mark, and
    // lowered by one for the vector and the table. Odd rows are white and even rows yellow, except
    // for column 0, which keeps the default background.
    for (int i = 1; i <= int(rows.size()); ++i) {
        const VisitRow& r = rows[size_t(i - 1)];
        const QString texts[8] = {QString::number(i), r.Time, r.Work, r.PlaceName, r.Address,
                                  QString::number(r.PlaceID), QString::number(r.OperationID),
                                  QString::number(r.EventIndex)};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            const Qt::Alignment h = c == 1 ? Qt::AlignHCenter : (c >= 2 && c <= 4) ? Qt::AlignLeft : Qt::AlignRight;
            item->setTextAlignment(h | Qt::AlignVCenter);
            if (c >= 1)
                item->setBackground(i % 2 == 1 ? kOddRow : kEvenRow);
            grid->setItem(i - 1, c, item);
        }
        // The mark sits on the item of column 0, so it can be set only after the cells of the row
        // have been created; SetRowMark does nothing when that item is absent.
        SetRowMark(i, r.Mark);
    }
    if (!rows.empty())
        grid->setCurrentCell(0, 1);
}

// A missing item reads as an empty string, which toInt turns into 0, and the callers take 0 as no
// place or no event.
QString FrmEditRept::Cell(int row, int column) const
{
    const QTableWidgetItem* item = ui->flxEvent->item(row - 1, column);
    return item ? item->text() : QString();
}

void FrmEditRept::SetCell(int row, int column, const QString& text)
{
    if (QTableWidgetItem* item = ui->flxEvent->item(row - 1, column))
        item->setText(text);
}

void FrmEditRept::SetRowMark(int row, int mark)
{
    if (QTableWidgetItem* item = ui->flxEvent->item(row - 1, 0))
        item->setData(kMarkRole, mark);
}

int FrmEditRept::RowMark(int row) const
{
    const QTableWidgetItem* item = ui->flxEvent->item(row - 1, 0);
    return item ? item->data(kMarkRole).toInt() : 0;
}

void FrmEditRept::SetPlaceDistance(double latitude, double longitude)
{
    visits::SetPlaceDistance(places_, latitude, longitude);
}

// With clearTag the list also forgets its row, and lstPlace_Click then ignores a choice. Without
// it the list is only hidden and placeListRow_ keeps the row.
void FrmEditRept::HidePlaceList(bool clearTag)
{
    ui->lstPlace->setVisible(false);
    if (clearTag)
        placeListRow_ = 0;
}

void FrmEditRept::flxEvent_Click(int row, int column)
{
    HidePlaceList(true);
    if (row < 1)
        return;
    QString latitudeText, longitudeText, comment;
    const qint32 j = Cell(row, 7).toInt();
    const EventDataArray& events = TheTrip().TripEvents;
    // Index 0 is no event, and an index outside the trip's events leaves both position texts
    // empty.
    if (j >= 1 && size_t(j) < events.size()) {
        latitudeText = MapLatText(events[size_t(j)].Latitude);
        longitudeText = MapLonText(events[size_t(j)].Longitude);
    }
    comment = Cell(row, 1) + kCrLf + Cell(row, 2);
    // A click on the number column only closes an open place list; the panel keeps what it had.
    if (column < 1 || column > 4)
        return;
    // The list is offered only on the place name column, and only for a row that already has a
    // place. The panel for a new place is prepared in either case.
    if (column == 3 && places_.size() > 1 && Cell(row, 5).toInt() > 0 && j >= 1 && size_t(j) < events.size())
        OfferPlaceList(row, j);
    PreparePlaceEdit(row, latitudeText, longitudeText, comment);
}

void FrmEditRept::OfferPlaceList(int row, qint32 eventIndex)
{
    const EventData& e = TheTrip().TripEvents[size_t(eventIndex)];
    // This measures and re-sorts places_ itself, because PlaceChoices relies on ascending
    // distances. Indexes into places_ are therefore not stable from one click to the next, which
    // is why rows and list items carry the place ID instead.
    SetPlaceDistance(e.Latitude, e.Longitude);
    QListWidget* list = ui->lstPlace;
    list->clear();
    const qint32 current = Cell(row, 5).toInt();
    int remembered = -1;
    for (const PlaceChoice& c : PlaceChoices(places_, TheConfig().MapConfig.Radius)) {
        auto* item = new QListWidgetItem(c.Text, list);
        item->setData(Qt::UserRole, c.ID);
        // Constructing the item with the list as parent has already appended it, so its row is the
        // count less one. The row's present place is thus preselected if it lies within the
        // radius.
        if (c.ID == current)
            remembered = list->count() - 1;
    }
    if (list->count() == 0)
        return;

    // Under the clicked cell, or over it when the list would leave the screen.
    QTableWidget* grid = ui->flxEvent;
    const QRect cell = grid->visualItemRect(grid->item(row - 1, 3));
    const QPoint cellTop = grid->viewport()->mapTo(this, cell.topLeft());
    const int height = list->height();
    int top = cellTop.y() + cell.height();
    const QScreen* screen = this->screen();
    const int screenBottom = screen ? screen->geometry().bottom() : INT_MAX;
    // With a cell top at 400, a cell height of 20 and a list of 74 pixels, the list starts at 420;
    // if it would end below the screen it starts at 326 instead. The comparison is in global
    // coordinates, the geometry in those of the window.
    if (mapToGlobal(QPoint(0, top)).y() + height > screenBottom)
        top = cellTop.y() - height;
    list->setGeometry(cellTop.x(), top, cell.width() * 2, height);
    if (remembered >= 0)
        list->setCurrentRow(remembered);
    else
        list->setCurrentRow(-1);
    // Only now does the list serve the row, so the preselection is no choice.
    placeListRow_ = row;
    list->setVisible(true);
    list->raise();
}

void FrmEditRept::lstPlace_Click()
{
    const int row = placeListRow_;
    if (row > 0) {
        const QListWidgetItem* item = ui->lstPlace->currentItem();
        const qint32 id = item ? item->data(Qt::UserRole).toInt() : 0;
        if (item && id != Cell(row, 5).toInt()) {
            // The ID is looked up again because the sorting moves places around. An ID that is not
            // found leaves the row untouched.
            if (const int32_t k = FindPlaceIndex(places_, id); k > 0) {
                SetCell(row, 3, places_[size_t(k)].Name);
                SetCell(row, 5, QString::number(id));
                const qint32 j = Cell(row, 7).toInt();
                const EventDataArray& events = TheTrip().TripEvents;
                // The mark compares the choice with the place stored in the trip, not with the
                // cell's previous text. If 7 is stored, choosing 12 sets the mark, and going back
                // to 7 clears it, so the row is not written.
                const qint32 stored = j >= 1 && size_t(j) < events.size() ? events[size_t(j)].PlaceID : 0;
                SetRowMark(row, id != stored ? 1 : 0);
            }
        }
    } else {
        return;
    }
    HidePlaceList(false);
    ui->flxEvent->setFocus();
}

// Handles focus and the Enter key for the watched controls. Events it has no use for, and the
// focus events it reacts to, still go on to the base class, so the controls behave as usual.
bool FrmEditRept::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lstPlace) {
        if (event->type() == QEvent::FocusOut)
            HidePlaceList(false);
        return QDialog::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool isBox = box && std::find(std::begin(txtEdit_), std::end(txtEdit_), box) != std::end(txtEdit_);
    const bool isButton = watched == ui->cmdExec_0 || watched == ui->cmdExec_1 || watched == ui->cmdExec_2;
    if (event->type() == QEvent::FocusIn && (isBox || isButton)) {
        // Moving to a box or button ends the choice for good, so the row tag is cleared too.
        if (ui->lstPlace->isVisible())
            HidePlaceList(true);
        if (isBox)
            SelectAllText(box, true);
    } else if (event->type() == QEvent::FocusOut && isBox) {
        box->setPalette(QPalette());
    } else if (event->type() == QEvent::KeyPress && isBox) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // The key is consumed here; passed on, Enter would reach the dialog and could press
            // its default button instead of only moving to the next field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmEditRept::cmdExec_Click(int index)
{
    switch (index) {
    case 0:
        reject();
        break;
    case 1:
        // When saving fails, the window stays open with its cells and marks intact, so the user
        // can try again.
        if (SaveVisitData())
            accept();
        break;
    case 2:
        RegisterPlace();
        break;
    default:
        break;
    }
}

bool FrmEditRept::SaveVisitData()
{
    std::vector<VisitAssignment> assignments;
    const int rows = ui->flxEvent->rowCount();
    // Only marked rows are sent. This includes rows that BuildWorkList marked because the place it
    // found differs from the stored one, even if the user never touched them.
    for (int r = 1; r <= rows; ++r)
        if (RowMark(r) > 0)
            assignments.push_back({Cell(r, 7).toInt(), Cell(r, 5).toInt(), Cell(r, 6).toInt()});
    TripRecords& trip = TheTrip();
    QString error;
    if (visits::SaveVisitData(TheDb(), trip.General, trip.TripEvents, ui->txtEdit_0->text(), ui->txtEdit_1->text(),
                              assignments, &error))
        return true;
    Dialogs().message(DialogIcon::Critical, QStringLiteral("更新エラー"),
                      QStringLiteral("更新処理中にエラーが発生しました。") + u'\n' + error);
    return false;
}

// Disabling also empties the panel and drops its row tag; enabling leaves the texts alone, so
// PreparePlaceEdit can fill them first. The boxes take the dialog's base colour when open and its
// button colour when closed.
void FrmEditRept::EnablePlaceEdit(bool enabled)
{
    ui->frPlaceEdit->setEnabled(enabled);
    const QPalette::ColorRole role = enabled ? QPalette::Base : QPalette::Button;
    if (!enabled) {
        ui->lblID->clear();
        ui->lblLatitude->clear();
        ui->lblLongitude->clear();
        placeEditRow_ = 0;
    }
    for (int i = 2; i <= 4; ++i) {
        QLineEdit* box = txtEdit_[i];
        box->setEnabled(enabled);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, palette().color(role));
        box->setPalette(p);
        if (!enabled)
            box->clear();
    }
    ui->cmdExec_2->setEnabled(enabled);
}

void FrmEditRept::PreparePlaceEdit(int row, const QString& latitudeText, const QString& longitudeText,
                                   const QString& comment)
{
    placeEditRow_ = 0;
    // This number is only a preview. InsertPlace determines the real one when the place is
    // written, and RegisterPlace then updates the label.
    ui->lblID->setText(QString::number(NextPlaceId(TheDb())));
    ui->txtEdit_2->clear();
    ui->txtEdit_3->clear();
    ui->txtEdit_4->setText(Cell(row, 4));
    ui->lblLatitude->setText(latitudeText);
    ui->lblLongitude->setText(longitudeText);
    placeEditRow_ = row;
    EnablePlaceEdit(true);
    // The clicked position uses the reserved unit kPendingUnit instead of a place ID, and
    // RegisterPlace removes that marker once the real place has its own.
    map_->ShowPlaceMarker(kPendingUnit, latitudeText, longitudeText, comment);
}

// Name and address are required, while the kana may stay empty. On failure the focus goes to the
// box concerned.
bool FrmEditRept::ValidatePlaceInput()
{
    if (TrimNull(ui->txtEdit_2->text()).isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値確認"), QStringLiteral("場所名を入力してください。"));
        ui->txtEdit_2->setFocus();
        return false;
    }
    if (TrimNull(ui->txtEdit_4->text()).isEmpty()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("入力値確認"), QStringLiteral("住所を入力してください。"));
        ui->txtEdit_4->setFocus();
        return false;
    }
    return true;
}

void FrmEditRept::RegisterPlace()
{
    if (!ValidatePlaceInput())
        return;
    NewPlace place;
    place.Name = ui->txtEdit_2->text();
    place.Kana = ui->txtEdit_3->text();
    place.Address = ui->txtEdit_4->text();
    place.LatitudeText = ui->lblLatitude->text();
    place.LongitudeText = ui->lblLongitude->text();
    qint32 id = 0;
    QString error;
    // The place is committed here, on its own, before the grid or the map is changed. After an
    // error the panel keeps its input for another try.
    if (!InsertPlace(TheDb(), place, &id, &error)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("場所登録エラー"),
                          QStringLiteral("場所マスタ登録中にエラーが発生しました。") + u'\n' + error);
        return;
    }
    // Another workstation may have taken the number shown when the panel was prepared.
    ui->lblID->setText(QString::number(id));
    Dialogs().message(DialogIcon::Information, QStringLiteral("確認"), QStringLiteral("場所を新規登録しました。"));
    const PlaceData added = PlaceOf(id, place);
    // Appended without regard to distance; the next SetPlaceDistance measures it and sorts it in.
    places_.push_back(added);
    map_->ShowPlaceMarker(id, place.LatitudeText, place.LongitudeText, added.Name);
    map_->DeletePendingMarker();
    if (placeEditRow_ > 0 && placeEditRow_ <= ui->flxEvent->rowCount()) {
        SetCell(placeEditRow_, 5, QString::number(id));
        SetCell(placeEditRow_, 3, added.Name);
        // Marks the row so that OK writes the new place to the event; registering alone does not
        // store the assignment.
        SetRowMark(placeEditRow_, 1);
    }
    // This has to come last: it resets placeEditRow_, which the lines above still need.
    EnablePlaceEdit(false);
}

void FrmEditRept::done(int result)
{
    // Closing: the places are released and the map taken down; nothing else is written.
    if (map_)
        map_->TakeDown();
    // Leaves just the placeholder entry 0, the same form as a list without places.
    places_.assign(1, PlaceData{});
    QDialog::done(result);
}
