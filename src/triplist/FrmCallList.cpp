/*
 * Fills a fixed-size table from the roll-call records of the opened trip, once, in the
 * constructor. Grid row r shows record r + 1, and a double-click passes that record number to the
 * frmRollCall window. Closing the dialog deletes it, and its destructor plays the closing
 * animation.
 */
#include "triplist/FrmCallList.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "trip/TripData.h"
#include "triplist/RollCallTexts.h"
#include "ui_FrmCallList.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <array>

namespace {
constexpr int kTwipsPerPixel = 15;
}

FrmCallList::FrmCallList(QWidget* parent, DbConnection* db) : QDialog(parent), ui(std::make_unique<Ui::FrmCallList>()), db_(db)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // close() therefore destroys the object; a pointer kept elsewhere must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QTableWidget* grid = ui->flxCallList;
    for (int c = 0; c < 3; ++c)
        grid->setColumnWidth(c, std::array{1850, 2000, 4000}[size_t(c)] / kTwipsPerPixel);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const TripRecords& trip = TheTrip();
    // Record 0 is not listed, so 4 elements give 3 rows. An empty vector gives -1, which qMax
    // below turns into an empty grid.
    const int n = int(trip.TenkoRecords.size()) - 1;
    DbConnection& conn = db_ ? *db_ : TheDb();
    grid->setRowCount(qMax(0, n));
    for (int i = 1; i <= n; ++i) {
        const TenkoData& r = trip.TenkoRecords[size_t(i)];
        QString place;
        // Without a main screen the place column stays blank.
        if (MainScreenInterface* main = TheMainScreen())
            main->GetAddress(r.Latitude, r.Longitude, place);
        auto* time = new QTableWidgetItem(RollCallTimeText(r.RCDate));
        time->setTextAlignment(Qt::AlignCenter);
        grid->setItem(i - 1, 0, time);
        grid->setItem(i - 1, 1, new QTableWidgetItem(RollCallDriverOf(conn, trip, i).Name));
        grid->setItem(i - 1, 2, new QTableWidgetItem(place));
    }
    if (n >= 1)
        grid->selectRow(0);
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row) { OpenRecord(row + 1); });
    connect(ui->cmdExit, &QPushButton::clicked, this, &QDialog::close);
    // 8415 / 15 = 561 pixels is the least width; a larger size hint widens the dialog.
    setFixedSize(qMax(8415 / kTwipsPerPixel, sizeHint().width()), 7800 / kTwipsPerPixel);
    PlaceCentred(this);
    AnimateTrayZoom(this, false);
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
}

FrmCallList::~FrmCallList() { AnimateTrayZoom(this, true); }

void FrmCallList::OpenRecord(int row)
{
    if (row < 1)
        return;
    // The list's parent is handed over rather than the list itself, which is deleted on close.
    QWidget* w = WindowRegistry::Load(QStringLiteral("frmRollCall"), parentWidget());
    if (!w)
        return;
    // Set before show(), so the record number is already there when the window appears.
    w->setProperty("SetDataIndex", row);
    w->show();
    w->raise();
    w->activateWindow();
}
