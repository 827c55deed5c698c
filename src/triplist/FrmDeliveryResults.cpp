/*
 * Fills, checks and saves the three delivery values of a trip inside the flow that FrmTripEntry
 * drives. Box 1 holds the instruction number, brought to ten digits when it is left and checked
 * for duplicates before a write; boxes 2 and 3 take decimal numbers.
 */
#include "triplist/FrmDeliveryResults.h"

#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "triplist/DataOpen.h"
#include "ui_FrmDeliveryResults.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

FrmDeliveryResults::FrmDeliveryResults(QWidget* parent, DbConnection* db)
    : FrmTripEntry(EntryTable::DeliveryResults, parent, db), ui(std::make_unique<Ui::FrmDeliveryResults>())
{
    ui->setupUi(this);
    // The instruction number takes digits only.
    ui->txtEdit_1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // Needs the widgets from setupUi. Box 0 is the trip ID, boxes 1 to 3 are the entries; box 1
    // keeps the digits-only validator because SetupFamily sets its own only where none exists.
    SetupFamily(4, QStringLiteral("[0-9.]*"));
}

FrmDeliveryResults::~FrmDeliveryResults() = default;

void FrmDeliveryResults::LoadEntryRow()
{
    // Starts as unregistered, and only a row that was found switches to registered at the end, so
    // the next write inserts or updates accordingly.
    SetEntryMode(true);
    const EntryRead row = ReadEntryRow(Db(), EntryTable::DeliveryResults, TripId());
    if (!row.Ok) {
        ShowReadError(QStringLiteral("配送実績データ取得中"), row);
        return;
    }
    if (!row.Found)
        return;
    for (int i = 1; i <= 3; ++i) {
        // Value i - 1 belongs to box i, the same order that WrittenValues uses for writing.
        Box(i)->setText(NzText(row.Values.value(i - 1)));
        SetLastValid(i);
    }
    SetEntryMode(false);
}

FrmTripEntry::BoxCheck FrmDeliveryResults::CheckBox(int i)
{
    const QString text = BoxText(i);
    if (i == 1) {
        if (text.isEmpty())
            return BoxCheck::Pass;
        if (!IsNumericText(text))
            return BoxCheck::RestoreOnly;
        // Pads with zeros to ten digits, so 123 becomes 0000000123 and equal numbers are stored
        // and compared as equal text.
        Box(1)->setText(QStringLiteral("%1").arg(qint64(Val(text)), 10, 10, QLatin1Char('0')));
        return BoxCheck::Pass;
    }
    // The validator allows digits and points in any order; this refuses a second point, as in
    // 1.2.3.
    if (text.count(u'.') >= 2) {
        Message(QStringLiteral("入力が不正です。"));
        return BoxCheck::Fail;
    }
    return BoxCheck::Pass;
}

bool FrmDeliveryResults::CheckBeforeWrite()
{
    const QString number = BoxText(1);
    if (number.isEmpty())
        return true;
    bool ok = true;
    QString error;
    const qint32 other = FindDeliveryInstNo(Db(), TripId(), number, ok, &error);
    if (!ok) {
        // A check that could not run lets no duplicate in: the write waits for a working check.
        Message(QStringLiteral("配送指示番号重複チェック\n") + error);
        return false;
    }
    // A negative result means that no other trip uses the number; otherwise it is the ID named in
    // the message.
    if (other >= 0) {
        Message(QStringLiteral("入力された配送指示番号を持つ配送実績データが存在します。\n※登録済みID 「%1」\n\n配送指示番号を変更してください。")
                    .arg(other));
        ui->txtEdit_1->setFocus();
        return false;
    }
    return true;
}

QStringList FrmDeliveryResults::WrittenValues() const { return {BoxText(1), BoxText(2), BoxText(3)}; }

void FrmDeliveryResults::WriteMessages(bool insert, bool ok, const QString& error)
{
    WordMessages(QStringLiteral("配送実績"), insert, ok, error);
}

void FrmDeliveryResults::NotifyList(DataOpen& list) { list.DeliveryInstNo_Update(BoxText(1)); }

// Enter closes the dialog, and closeEvent may still ask first when the row is unregistered.
void FrmDeliveryResults::EnterKey(int) { ui->cmdClose->click(); }
