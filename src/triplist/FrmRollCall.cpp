/*
 * Shows one roll-call record of the trip in TheTrip, pages through the records and prints the
 * shown one. dataIndex_ selects the record, with 0 for none, and showing, paging and printing all
 * depend on it. ShowRollCall fills the window and then opens, updates or removes the photo window;
 * OutPutExcel gathers the same values again for the sheet. The first filling waits for the first
 * showing.
 */
#include "triplist/FrmRollCall.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowHelpers.h"
#include "trip/TripData.h"
#include "triplist/FrmImage.h"
#include "triplist/RollCallPhoto.h"
#include "triplist/RollCallSheet.h"
#include "triplist/RollCallTexts.h"
#include "ui_FrmRollCall.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <array>

namespace {
// A twip is 1/1440 inch, so 15 of them make one pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
}

FrmRollCall::FrmRollCall(QWidget* parent, DbConnection* db) : QDialog(parent), ui(std::make_unique<Ui::FrmRollCall>()), db_(db)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The window deletes itself when closed, so it must be created with new and a caller's plain
    // pointer is invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QTableWidget* grid = ui->flxCall;
    // Integer division turns the widths into 26, 470 and 113 pixels.
    for (int c = 0; c < 3; ++c)
        grid->setColumnWidth(c, std::array{400, 7050, 1700}[size_t(c)] / kTwipsPerPixel);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->setRowCount(0);
    connect(ui->cmdDataMove_0, &QPushButton::clicked, this, [this] { cmdDataMove_Click(0); });
    connect(ui->cmdDataMove_1, &QPushButton::clicked, this, [this] { cmdDataMove_Click(1); });
    connect(ui->cmdPrint_0, &QPushButton::clicked, this, [this] { cmdPrint_Click(0); });
    connect(ui->cmdPrint_1, &QPushButton::clicked, this, [this] { cmdPrint_Click(1); });
    connect(ui->cmdExit, &QPushButton::clicked, this, &QDialog::close);
    // At least 646 x 552 pixels, or larger where the layout needs it.
    setFixedSize(qMax(9690 / kTwipsPerPixel, sizeHint().width()), qMax(8280 / kTwipsPerPixel, sizeHint().height()));
    PlaceCentred(this);
    AnimateTrayZoom(this, false);
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
}

FrmRollCall::~FrmRollCall()
{
    // Removes the photo window before the closing animation. The QPointer is null when the window
    // is already gone, so nothing is deleted twice.
    if (photo_)
        delete photo_.data();
    AnimateTrayZoom(this, true);
}

// Records sit at 1 to n and element 0 is not counted: a size of 4 means 3 records. The cast comes
// before the subtraction, so an empty list gives -1 instead of wrapping, and callers test for less
// than 1.
int FrmRollCall::RecordCount() const { return int(TheTrip().TenkoRecords.size()) - 1; }

void FrmRollCall::SetDataIndex(int index)
{
    dataIndex_ = index >= 1 && index <= RecordCount() ? index : 0;
    // Before the first showing the index is only stored; showEvent then displays it.
    if (shown_)
        ShowRollCall();
}

void FrmRollCall::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        // Later showings keep the content; only paging or SetDataIndex fills it again.
        shown_ = true;
        ShowRollCall();
    }
}

void FrmRollCall::ClearRollCall()
{
    for (QLabel* l : {ui->lblTruckNo, ui->lblRegNo, ui->lblCallTime, ui->lblDriverName, ui->lblPlaceName})
        l->clear();
    ui->flxCall->setRowCount(0);
}

void FrmRollCall::ShowRollCall()
{
    if (RecordCount() < 1 || dataIndex_ < 1) {
        ClearRollCall();
        return;
    }
    const TripRecords& trip = TheTrip();
    const TenkoData record = trip.TenkoRecords[size_t(dataIndex_)];
    ui->lblTruckNo->setText(QString::number(trip.General.TruckNo));
    ui->lblRegNo->setText(trip.General.RegNumber);
    ui->lblCallTime->setText(RollCallTimeText(record.RCDate));
    ui->lblDriverName->setText(RollCallDriverOf(db_ ? *db_ : TheDb(), trip, dataIndex_).Name);
    QString place;
    // Without a main screen the place stays empty.
    if (MainScreenInterface* main = TheMainScreen())
        main->GetAddress(record.Latitude, record.Longitude, place);
    ui->lblPlaceName->setText(place);
    const std::vector<RollCallRow> rows = RollCallRows(record);
    QTableWidget* grid = ui->flxCall;
    // The rows must exist before setItem, which has no effect outside the table. The table owns
    // the items and deletes the ones it replaces.
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        auto* no = new QTableWidgetItem(rows[size_t(i)].No);
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(i, 0, no);
        grid->setItem(i, 1, new QTableWidgetItem(rows[size_t(i)].Question));
        grid->setItem(i, 2, new QTableWidgetItem(rows[size_t(i)].Result));
    }
    ShowRollCallPhoto();
}

// Looks for the photo file of the shown record and returns whether it exists. Without a file the
// photo window is deleted, so the picture of another record does not remain; photo_ then becomes
// null and the next record with a photo opens a new window. Needs a valid dataIndex_.
bool FrmRollCall::ShowRollCallPhoto()
{
    const TripRecords& trip = TheTrip();
    const TenkoData& record = trip.TenkoRecords[size_t(dataIndex_)];
    const QString path = RollCallPhotoPath(TheConfig().ImageConfig.Dir, trip.General.Date.date(), trip.General.TruckID,
                                           trip.General.ID, record.EventSeqNo);
    if (!QFileInfo::exists(path)) {
        if (photo_)
            delete photo_.data();
        return false;
    }
    if (!photo_) {
        photo_ = new FrmImage(this);
        photo_->show();
    }
    // Flag and path have to be set first, because SetBMP reads both.
    photo_->SetReverseFlg(record.ReverseFlg);
    photo_->SetFileName(path);
    photo_->SetBMP();
    photo_->raise();
    return true;
}

// Stops at both ends instead of wrapping: with 3 records, next on record 3 returns without
// redrawing.
void FrmRollCall::cmdDataMove_Click(int index)
{
    const int n = RecordCount();
    if (n < 1 || dataIndex_ < 1)
        return;
    if (index == 1 && dataIndex_ < n)
        ++dataIndex_;
    else if (index == 0 && dataIndex_ >= 2)
        --dataIndex_;
    else
        return;
    ShowRollCall();
}

void FrmRollCall::cmdPrint_Click(int index)
{
    if (!TheConfig().ExcelAvailable) {
        Dialogs().message(DialogIcon::Warning, QString(), QStringLiteral("Excelを起動できません。"));
        return;
    }
    setEnabled(false);
    // Workbook and standard exceptions are turned into a message inside, so the window is enabled
    // again after them.
    OutPutExcel(index == 1);
    setEnabled(true);
}

void FrmRollCall::OutPutExcel(bool preview)
{
    // Nothing shown, nothing to write.
    if (RecordCount() < 1 || dataIndex_ < 1)
        return;
    QString error;
    try {
        // Repeats the photo step for the record being printed; without a photo file the sheet gets
        // a null image.
        const bool withPhoto = ShowRollCallPhoto() && photo_;
        const TripRecords& trip = TheTrip();
        const TenkoData record = trip.TenkoRecords[size_t(dataIndex_)];
        const RollCallDriver driver = RollCallDriverOf(db_ ? *db_ : TheDb(), trip, dataIndex_);
        RollCallSheetData values;
        values.CallTime = RollCallTimeText(record.RCDate);
        values.TruckID = trip.General.TruckID;
        values.TruckNo = trip.General.TruckNo;
        values.RegNumber = trip.General.RegNumber;
        values.DriverID = driver.ID;
        values.DriverName = driver.Name;
        if (MainScreenInterface* main = TheMainScreen())
            main->GetAddress(record.Latitude, record.Longitude, values.Place);
        values.TenkoLogID = record.TenkoLogID;
        values.Rows = RollCallRows(record);
        const std::unique_ptr<Workbook> book = BuildRollCallSheet(values, withPhoto ? photo_->Picture() : QImage());
        // Success leaves here. False falls through to the message below the handlers, with the
        // error text filled in by the call.
        if (OutputRollCallSheet(*book, preview, this, &error))
            return;
    } catch (const WorkbookError& e) {
        error = e.description();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    Dialogs().message(DialogIcon::Critical, QStringLiteral("印刷エラー"),
                      QStringLiteral("印刷時(OutPutExcel)エラーが発生しました。") + QLatin1Char('\n') + error);
}
