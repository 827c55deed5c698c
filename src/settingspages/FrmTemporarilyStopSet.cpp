/*
 * Loads the stop-check values from the configuration into four boxes and two buttons, and writes
 * them back when the page is saved. The constructor gives each box its input rule before filling
 * it, and StoreValues gathers the same boxes and buttons into a fresh TemporarilyStopSettings,
 * which does the writing. Box b stands for Values[b] in both directions, so the order of the array
 * in edit() decides which value a box edits.
 */
#include "settingspages/FrmTemporarilyStopSet.h"

#include "ui_FrmTemporarilyStopSet.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "settings/TemporarilyStopSettings.h"

#include <QLineEdit>
#include <QPushButton>

FrmTemporarilyStopSet::FrmTemporarilyStopSet(QWidget* parent)
    : SettingsPage(QStringLiteral("frmTemporarilyStopSet"), SaveForm::SaveOnChange, parent),
      ui(std::make_unique<Ui::FrmTemporarilyStopSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmTemporarilyStopSet"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    SetKeysMarkChanged(true);
    for (int b = 0; b < TemporarilyStopSettings::kBoxes; ++b) {
        BoxRule rule;
        rule.MaxLength = 2;
        rule.Filter = KeyFilter::Digits;
        rule.Highlight = true;
        rule.Reset = LeaveReset::ColourAndSelection;
        rule.Bad = BadValue::Message;
        // Captures the index by value because the check runs after the loop variable is gone. A
        // failed conversion is refused before Accepts is asked about the number.
        rule.Accept = [b](const QString& text) {
            bool ok = false;
            const qint16 v = ToInteger(Val(text), &ok);
            return ok && TemporarilyStopSettings::Accepts(b, v);
        };
        rule.Message = TemporarilyStopSettings::RangeMessage(b);
        AddBox(edit(b), rule);
    }
    const TemporarilyStopSettings values = TemporarilyStopSettings::FromConfig(TheConfig());
    for (int b = 0; b < TemporarilyStopSettings::kBoxes; ++b)
        SetBoxText(edit(b), QString::number(values.Values[b]));
    // A hand-edited value other than 1 counts as continuous, the default.
    stopCont(values.StopCont == 1 ? 1 : 0)->setChecked(true);
    // Qt emits clicked for the operator's click but not for setChecked, so selecting the stored
    // button above does not mark the page as changed.
    for (int i = 0; i < 2; ++i)
        connect(stopCont(i), &QPushButton::clicked, this, [this] { SetChanged(true); });
}

FrmTemporarilyStopSet::~FrmTemporarilyStopSet() = default;

QLineEdit* FrmTemporarilyStopSet::edit(int box) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3};
    return boxes[box];
}

QPushButton* FrmTemporarilyStopSet::stopCont(int index) const
{
    return index == 0 ? ui->radioStopCont_0 : ui->radioStopCont_1;
}

bool FrmTemporarilyStopSet::StoreValues(QString& error)
{
    TemporarilyStopSettings s;
    for (int b = 0; b < TemporarilyStopSettings::kBoxes; ++b)
        s.Values[b] = ToInteger(Val(TrimNull(edit(b)->text())));
    s.StopCont = stopCont(0)->isChecked() ? 0 : 1;
    if (!s.Save(TheConfig())) {
        error = QStringLiteral("設定ファイルに書き込めません。");
        return false;
    }
    return true;
}
