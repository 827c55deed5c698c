/*
 * Searches the trip for sharp speed changes and shows one hit at a time with its course in a grid.
 * LoadCriteria fills the boxes from the preferences, RunSearch turns them into criteria for
 * FindAccDecHits, and ShowResult unpacks a hit. The interval of the last search is kept in
 * searchedInterval_, because ShowResult needs it to work out the grid's times.
 */
#include "chartwindows/DialogFind.h"

#include "ui_DialogFind.h"
#include "ui_SearchDialogFrame.h"

#include "chartwindows/SearchHits.h"
#include "core/GlobalConfig.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <algorithm>

DialogFind::DialogFind(QWidget* parent)
    : SearchDialogFrame(QStringLiteral("DialogFind"), QStringLiteral("急加速・急減速を検索"), 3, true, parent),
      ui(std::make_unique<Ui::DialogFind>())
{
    // The holder is destroyed when the constructor ends, together with any children it still has,
    // so InstallPanels must take the panels out of it first.
    QWidget holder;
    ui->setupUi(&holder);
    InstallPanels(ui->Frame3Panel, ui->Frame2Panel);
    SetNumericBoxes({{ui->txtEdit_0, 140}, {ui->txtEdit_1, 60}, {ui->txtEdit_2, 140}});
    // Runs last, because the overrides use widgets that exist only after setupUi. Called from this
    // constructor's body, virtual calls reach this class's overrides; from the base constructor
    // they would not.
    FormLoad();
}

// Defined here because unique_ptr needs the complete Ui::DialogFind to delete it, and the header
// only declares that class.
DialogFind::~DialogFind() = default;

void DialogFind::LoadCriteria()
{
    ui->txtEdit_0->setMaxLength(3);
    ui->txtEdit_1->setMaxLength(2);
    ui->txtEdit_2->setMaxLength(3);
    const PreferenceConfig& p = TheConfig().PreferenceConfig;
    ui->txtEdit_0->setText(QString::number(p.DeadZone));
    ui->txtEdit_1->setText(QString::number(p.UnitTime));
    ui->txtEdit_2->setText(QString::number(p.SpeedLimit));

    QTableWidget* grid = ui->flxSpeed;
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels(QStringLiteral("時間|速度推移|変化速度").split(QLatin1Char('|')));
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The stated widths, widened where the font needs more for "00:00:00 → 00:00:00".
    const QFontMetrics fm(grid->font());
    const int pad = 12;
    // Integer division gives minimum widths of 111, 100 and 66 pixels for the three columns.
    grid->setColumnWidth(0, std::max(1670 / 15, fm.horizontalAdvance(QStringLiteral("00:00:00 → 00:00:00")) + pad));
    grid->setColumnWidth(1, std::max(1500 / 15, fm.horizontalAdvance(QStringLiteral("000 → 000")) + pad));
    grid->setColumnWidth(2, std::max(1000 / 15, fm.horizontalAdvance(QStringLiteral("変化速度")) + pad));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

bool DialogFind::RunSearch(EventDataArray& hits)
{
    // A copy, so that the values typed for a search do not change the stored preferences.
    PreferenceConfig criteria = TheConfig().PreferenceConfig;
    criteria.DeadZone = qint16(BoxNumber(ui->txtEdit_0));
    criteria.UnitTime = qint16(BoxNumber(ui->txtEdit_1));
    criteria.SpeedLimit = qint16(BoxNumber(ui->txtEdit_2));
    // Taken before the search, so it is updated even when nothing is found.
    searchedInterval_ = criteria.UnitTime;
    const TripRecords& trip = TheTrip();
    return FindAccDecHits(trip.General, trip.OpDataPages, hits, criteria, StartSecond());
}

void DialogFind::ShowResult(const EventData& hit)
{
    // Date is the end of the hit and PlaceID its length in seconds: an end of 10:00:08 with length
    // 5 gives the start 10:00:03.
    const QDateTime start = hit.Date.addSecs(-hit.PlaceID);
    playerTime_ = start.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    const int n = searchedInterval_;
    ui->lblTime_0->setText(start.toString(QStringLiteral("HH:mm:ss")));
    ui->lblTime_1->setText(hit.Date.toString(QStringLiteral("HH:mm:ss")));
    ui->lblTime_2->setText(QString::number(hit.PlaceID) + QStringLiteral("秒"));
    ui->lblResultSpeed_0->setText(QString::number(hit.CurrentDist));
    // CurrentDist is the speed at the start and OperationID the signed change: 60 and -25 show 35
    // as the final speed, with the change in red.
    ui->lblResultSpeed_1->setText(QString::number(hit.CurrentDist + hit.OperationID));
    ui->lblResultSpeed_2->setText(QString::number(hit.OperationID));
    ui->lblResultSpeed_2->setStyleSheet(hit.OperationID < 0
                                            ? QStringLiteral("background-color: rgb(255, 255, 255); color: rgb(255, 0, 0);")
                                            : QStringLiteral("background-color: rgb(255, 255, 255); color: rgb(0, 0, 0);"));

    QTableWidget* grid = ui->flxSpeed;
    grid->setUpdatesEnabled(false);
    // The two lists run in parallel, one entry per row. The differences set the row count;
    // splitting an empty text still gives one empty entry, hence one row.
    const QStringList diffs = hit.DiffList.split(QLatin1Char(','));
    const QStringList speeds = hit.SpeedList.split(QLatin1Char(','));
    grid->setRowCount(int(diffs.size()));
    const QString arrow = QStringLiteral(" → ");
    for (int k = 0; k < diffs.size(); ++k) {
        // value() gives an empty text when the speed list is the shorter one, where at() would be
        // out of range.
        const QString speed = speeds.value(k);
        // Row k covers the n seconds from start + k, so neighbouring rows overlap: with start
        // 10:00:03 and n = 3, row 2 reads 10:00:05 → 10:00:08.
        const QString cells[3] = {
            start.addSecs(k).toString(QStringLiteral("HH:mm:ss")) + arrow
                + start.addSecs(k + n).toString(QStringLiteral("HH:mm:ss")),
            speed + arrow + QString::number(speed.toDouble() + diffs.at(k).toDouble()),
            diffs.at(k),
        };
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 2 ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
            // The table takes ownership of the item and deletes the one it replaces.
            grid->setItem(k, c, item);
        }
    }
    grid->scrollToTop();
    grid->setUpdatesEnabled(true);
}

void DialogFind::ClearPanel()
{
    for (QLabel* l : {ui->lblTime_0, ui->lblTime_1, ui->lblTime_2, ui->lblResultSpeed_0, ui->lblResultSpeed_1,
                      ui->lblResultSpeed_2})
        l->clear();
    // Removes the rows and their items but keeps the column headers.
    ui->flxSpeed->setRowCount(0);
}
