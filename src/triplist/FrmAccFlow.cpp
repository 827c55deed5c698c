/*
 * Fits FrmTripEntry to the SupplyFuel table, where three stored values fill boxes 1, 2 and 4 and
 * box 3 shows the difference between the two meters. Loading and CheckBox both refresh that
 * difference. CheckBeforeWrite tests the two meters against each other, WrittenValues supplies the
 * row, and NotifyList passes box 4 on to the trip list.
 */
#include "triplist/FrmAccFlow.h"

#include "core/ValueConverters.h"
#include "triplist/DataOpen.h"
#include "ui_FrmAccFlow.h"

#include <QLineEdit>

FrmAccFlow::FrmAccFlow(QWidget* parent, DbConnection* db)
    : FrmTripEntry(EntryTable::SupplyFuel, parent, db), ui(std::make_unique<Ui::FrmAccFlow>())
{
    ui->setupUi(this);
    SetupFamily(5, QStringLiteral("[0-9.]*"));
    // The day's distance is computed, never typed.
    ui->txtEdit_3->removeEventFilter(this);
    ui->txtEdit_3->setReadOnly(true);
    ui->txtEdit_3->setFocusPolicy(Qt::NoFocus);
}

FrmAccFlow::~FrmAccFlow() = default;

void FrmAccFlow::LoadEntryRow()
{
    // Entry mode stays true unless a stored row reaches the boxes, so a failed read and a missing
    // row both leave it true.
    SetEntryMode(true);
    const EntryRead row = ReadEntryRow(Db(), EntryTable::SupplyFuel, TripId());
    if (!row.Ok) {
        ShowReadError(QStringLiteral("燃料等データ取得中"), row);
        return;
    }
    if (!row.Found)
        return;
    ui->txtEdit_1->setText(NzText(row.Values.value(0)));
    ui->txtEdit_2->setText(NzText(row.Values.value(1)));
    ShowDayDistance();
    // Stored value 2 belongs to box 4 because box 3 is computed; WrittenValues must keep the same
    // order.
    ui->txtEdit_4->setText(NzText(row.Values.value(2)));
    for (int i = 1; i <= 4; ++i)
        SetLastValid(i);
    SetEntryMode(false);
}

void FrmAccFlow::ShowDayDistance() { ui->txtEdit_3->setText(MeterDifference(BoxText(1), BoxText(2))); }

FrmTripEntry::BoxCheck FrmAccFlow::CheckBox(int i)
{
    const bool meter = i == 1 || i == 2;
    const QString message = meter ? CheckDecimalBox(BoxText(i), 10000000, QStringLiteral("整数部は7桁までです。"), 1)
                                  : CheckDecimalBox(BoxText(i), 10000, QStringLiteral("整数部は4桁までです。"), 1);
    if (!message.isEmpty()) {
        Message(message);
        return BoxCheck::Fail;
    }
    if (meter) {
        // An empty meter stays empty instead of becoming a formatted number, so CheckBeforeWrite
        // can tell a missing reading from a zero.
        if (!BoxText(i).isEmpty())
            Box(i)->setText(FormatFixed(Val(BoxText(i)), 1));
        ShowDayDistance();
    } else {
        Box(i)->setText(FormatFixed(Val(BoxText(i)), 1));
    }
    return BoxCheck::Pass;
}

bool FrmAccFlow::CheckBeforeWrite()
{
    auto refuse = [this](const QString& text, QLineEdit* box) {
        Message(text);
        box->setFocus();
        return false;
    };
    if (BoxText(1).isEmpty())
        return refuse(QStringLiteral("出庫メーターを入力してください。"), ui->txtEdit_1);
    if (Val(BoxText(1)) == 0)
        return refuse(QStringLiteral("出庫メーターに、0は登録できません。"), ui->txtEdit_1);
    if (BoxText(2).isEmpty())
        return refuse(QStringLiteral("帰庫メーターを入力してください。"), ui->txtEdit_2);
    if (Val(BoxText(2)) == 0)
        return refuse(QStringLiteral("帰庫メーターに、0は登録できません。"), ui->txtEdit_2);
    // Equal readings are refused too: 1200.0 and 1200.0 fail, 1200.0 and 1200.1 pass.
    if (Val(BoxText(2)) <= Val(BoxText(1)))
        return refuse(QStringLiteral("出庫メーター ＜ 帰庫メーター で、入力してください。"), ui->txtEdit_1);
    return true;
}

QStringList FrmAccFlow::WrittenValues() const { return {BoxText(1), BoxText(2), BoxText(4)}; }

void FrmAccFlow::WriteMessages(bool insert, bool ok, const QString& error)
{
    WordMessages(QStringLiteral("燃料等"), insert, ok, error);
}

void FrmAccFlow::NotifyList(DataOpen& list) { list.AccFlow_Update(BoxText(4)); }
