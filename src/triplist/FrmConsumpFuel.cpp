/*
 * Fits FrmTripEntry to the ConsumpFuel table: box 1 holds the fuel used, box 2 the idling rate per
 * hour and box 3 the idling fuel. LoadEntryRow first reads the trip's distance and idling time,
 * which the later calculations share. CheckBox then recomputes the economy label when box 1 is
 * checked and the idling fuel when box 2 is. CheckBeforeWrite compares boxes 1 and 3 before the
 * row is written.
 */
#include "triplist/FrmConsumpFuel.h"

#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "triplist/DataOpen.h"
#include "ui_FrmConsumpFuel.h"

#include <QLineEdit>

FrmConsumpFuel::FrmConsumpFuel(QWidget* parent, DbConnection* db)
    : FrmTripEntry(EntryTable::ConsumpFuel, parent, db), ui(std::make_unique<Ui::FrmConsumpFuel>())
{
    ui->setupUi(this);
    SetupFamily(4, QStringLiteral("[0-9.]*"));
    // Box 0 of this form is marked as the result labels are.
    QPalette p = ui->txtEdit_0->palette();
    p.setColor(QPalette::Base, QColor(0xC0, 0xFF, 0xC0));
    ui->txtEdit_0->setPalette(p);
}

FrmConsumpFuel::~FrmConsumpFuel() = default;

void FrmConsumpFuel::LoadEntryRow()
{
    // Cleared again only when a stored row is found; a new entry or a failed read stays in this
    // mode.
    SetEntryMode(true);
    TripFuelBasis basis;
    const EntryRead general = ReadTripFuelBasis(Db(), TripId(), basis);
    if (!general.Ok) {
        ShowReadError(QStringLiteral("日報データ取得中"), general);
    } else {
        // Kept in members because ShowFuelEconomy and CalcIdleFuel need them again at each edit.
        // They must be set before either is called below.
        ReptTotalDist = basis.Distance;
        IdlingTime = basis.IdlingSeconds;
        ui->lblDistance->setText(basis.Found ? FormatFixed(ReptTotalDist, 1) : QString());
        ui->lblIdlingTime->setText(SecToHms(IdlingTime));
    }
    // Read even if the basis could not be, so stored values still appear.
    const EntryRead row = ReadEntryRow(Db(), EntryTable::ConsumpFuel, TripId());
    if (!row.Ok) {
        ShowReadError(QStringLiteral("消費燃料データ取得中"), row);
    } else if (row.Found) {
        for (int i = 1; i <= 3; ++i) {
            const QString text = NzText(row.Values.value(i - 1));
            // An empty stored value stays an empty box instead of turning into 0.000.
            Box(i)->setText(text.isEmpty() ? QString() : FormatFixed(NzNumber(row.Values.value(i - 1)), 3));
            SetLastValid(i);
        }
        SetEntryMode(false);
    } else {
        // A trip without a stored row starts from a rate of 2.000, from which the idling fuel is
        // worked out at once.
        ui->txtEdit_2->setText(QStringLiteral("2.000"));
        CalcIdleFuel();
    }
    ShowFuelEconomy();
}

void FrmConsumpFuel::ShowFuelEconomy()
{
    const double fuel = Val(BoxText(1));
    // No fuel shows 0.000 instead of dividing by zero. A distance of 300 on 60 of fuel shows
    // 5.000.
    ui->lblNormal->setText(FormatFixed(fuel == 0 ? 0.0 : ReptTotalDist / fuel, 3));
}

void FrmConsumpFuel::CalcIdleFuel()
{
    const double perHour = IdleFuelPerHour(Val(BoxText(2)));
    // The rate returned by IdleFuelPerHour is written back, so box 2 shows the figure that box 3
    // was calculated from.
    ui->txtEdit_2->setText(FormatFixed(perHour, 3));
    ui->txtEdit_3->setText(FormatFixed(IdleFuel(IdlingTime, perHour), 3));
}

FrmTripEntry::BoxCheck FrmConsumpFuel::CheckBox(int i)
{
    const QString message = CheckDecimalBox(BoxText(i), 10000, QStringLiteral("整数部は4桁までです。"), 3);
    if (!message.isEmpty()) {
        Message(message);
        return BoxCheck::Fail;
    }
    Box(i)->setText(FormatFixed(Val(BoxText(i)), 3));
    if (i == 1)
        ShowFuelEconomy();
    // Box 2 can never stay at 0, and box 3 follows it whenever it is left.
    if (i == 2)
        CalcIdleFuel();
    return BoxCheck::Pass;
}

bool FrmConsumpFuel::CheckBeforeWrite()
{
    // Idling fuel is part of the total, so it may equal box 1 but not exceed it: 5.000 against
    // 5.000 passes, 5.001 does not.
    if (Val(BoxText(3)) > Val(BoxText(1))) {
        Message(QStringLiteral("消費燃料が、アイドリング消費燃料を下回っています。\n「消費燃料 ≧ アイドリング消費燃料」としてください。"));
        ui->txtEdit_1->setFocus();
        return false;
    }
    return true;
}

// Same order as the stored values are read in LoadEntryRow.
QStringList FrmConsumpFuel::WrittenValues() const { return {BoxText(1), BoxText(2), BoxText(3)}; }

void FrmConsumpFuel::WriteMessages(bool insert, bool ok, const QString& error)
{
    const QString id = QStringLiteral("ID 「") + fmDRGID() + QStringLiteral("」 の消費燃料を");
    if (ok)
        Dialogs().message(DialogIcon::Information, insert ? QStringLiteral("登録完了") : QStringLiteral("更新完了"),
                          id + (insert ? QStringLiteral("新規登録しました。") : QStringLiteral("更新しました。")));
    else
        Dialogs().message(DialogIcon::Critical, QStringLiteral("登録エラー"),
                          id + (insert ? QStringLiteral("新規登録できませんでした。") : QStringLiteral("更新できませんでした。")) +
                              u'\n' + error);
}

// The list receives only the total fuel; the idling figures are not passed on.
void FrmConsumpFuel::NotifyList(DataOpen& list) { list.ConsumpFuel_Update(BoxText(1)); }
