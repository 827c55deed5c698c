/*
 * Takes the expressway distance of a trip and shows the rest of the trip's total as general road
 * distance. Loading reads the stored entry and then the total, and each accepted change of box 1
 * recalculates the rest.
 */
#include "triplist/FrmHighwayDistance.h"

#include "core/ValueConverters.h"
#include "triplist/DataOpen.h"
#include "ui_FrmHighwayDistance.h"

#include <QLineEdit>

FrmHighwayDistance::FrmHighwayDistance(QWidget* parent, DbConnection* db)
    : FrmTripEntry(EntryTable::HighwayDistance, parent, db), ui(std::make_unique<Ui::FrmHighwayDistance>())
{
    ui->setupUi(this);
    SetupFamily(2, QStringLiteral("[0-9.]*"));
}

FrmHighwayDistance::~FrmHighwayDistance() = default;

void FrmHighwayDistance::LoadEntryRow()
{
    SetEntryMode(true);
    const EntryRead row = ReadEntryRow(Db(), EntryTable::HighwayDistance, TripId());
    if (!row.Ok) {
        ShowReadError(QStringLiteral("高速道路距離データ取得中"), row);
    } else if (row.Found) {
        ui->txtEdit_1->setText(NzText(row.Values.value(0)));
        SetLastValid(1);
        SetEntryMode(false);
    }
    // The total is read even when the entry row is missing or could not be read. A failed read
    // returns before the labels are touched.
    bool found = false;
    const EntryRead total = ReadHighwayTotalDistance(Db(), TripId(), found, ReptTotalDist);
    if (!total.Ok) {
        ShowReadError(QStringLiteral("日報データ取得中"), total);
        return;
    }
    ui->lblTotal->setText(found ? FormatFixed(ReptTotalDist, 1) : QString());
    ShowGeneralRoadDistance();
}

// Total minus entry, with an empty box counting as 0: a total of 350.5 and an entry of 120 show
// 230.5. ReptTotalDist must have been loaded before.
void FrmHighwayDistance::ShowGeneralRoadDistance()
{
    ui->lblNormal->setText(FormatFixed(ReptTotalDist - Val(BoxText(1)), 1));
}

FrmTripEntry::BoxCheck FrmHighwayDistance::CheckBox(int i)
{
    // An empty message means accepted. A refused value leaves the rest label unchanged, and the
    // base restores the former text.
    const QString message = CheckHighwayBox(BoxText(i), ReptTotalDist);
    if (!message.isEmpty()) {
        Message(message);
        return BoxCheck::Fail;
    }
    if (!BoxText(i).isEmpty())
        Box(i)->setText(FormatFixed(Val(BoxText(i)), 1));
    ShowGeneralRoadDistance();
    return BoxCheck::Pass;
}

QStringList FrmHighwayDistance::WrittenValues() const { return {BoxText(1)}; }

void FrmHighwayDistance::WriteMessages(bool insert, bool ok, const QString& error)
{
    WordMessages(QStringLiteral("高速道路距離"), insert, ok, error);
}

void FrmHighwayDistance::NotifyList(DataOpen& list) { list.HighwayDist_Update(BoxText(1)); }

// Does nothing on purpose of the override: the base filter still consumes Enter, so the focus
// stays and no default button is pressed.
void FrmHighwayDistance::EnterKey(int) {}
