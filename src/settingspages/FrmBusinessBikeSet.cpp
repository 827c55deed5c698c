#include "settingspages/FrmBusinessBikeSet.h"

#include "ui_FrmBusinessBikeSet.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "settings/BusinessBikeSettings.h"

#include <QLabel>
#include <QLineEdit>

namespace {
qint64 BoxValue(const QString& text)
{
    return static_cast<qint64>(RoundHalfEven(Val(TrimNull(text))));
}
} // namespace

FrmBusinessBikeSet::FrmBusinessBikeSet(QWidget* parent)
    : SettingsPage(QStringLiteral("frmBusinessBikeSet"), SaveForm::SaveOnChange, parent),
      ui(std::make_unique<Ui::FrmBusinessBikeSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmBusinessBikeSet"));
    ui->lblNote->setStyleSheet(QStringLiteral("color: red;"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    SetKeysMarkChanged(true);
    for (int b = 0; b < BusinessBikeSettings::kBoxes; ++b) {
        BoxRule rule;
        rule.MaxLength = b < 6 ? 2 : 3;
        rule.Filter = KeyFilter::Digits;
        rule.Highlight = true;
        rule.Reset = LeaveReset::ColourAndSelection;
        rule.Bad = BadValue::Message;
        rule.Accept = [b](const QString& text) {
            bool ok = false;
            const qint16 v = ToInteger(Val(text), &ok);
            return ok && BusinessBikeSettings::Accepts(b, v);
        };
        rule.Message = BusinessBikeSettings::RangeMessage(b);
        AddBox(edit(b), rule);
    }
    ui->frSet->show();
    ui->frSpeeds->show();
    // The stored values are read without switching the mode on: the import server keeps
    // seeing the mode of the data in hand even if the program ends while the page is open.
    fill(BusinessBikeSettings::Load());
    connect(ui->cmd20k, &QPushButton::clicked, this, [this] {
        fill(BusinessBikeSettings::Preset20());
        SetChanged(true);
    });
    connect(ui->cmd10k, &QPushButton::clicked, this, [this] {
        fill(BusinessBikeSettings::Preset10());
        SetChanged(true);
    });
}

FrmBusinessBikeSet::~FrmBusinessBikeSet() = default;

QLineEdit* FrmBusinessBikeSet::edit(int box) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3,
                          ui->txtEdit_4, ui->txtEdit_5, ui->txtEdit_6, ui->txtEdit_7};
    return boxes[box];
}

QLabel* FrmBusinessBikeSet::band(int row) const
{
    QLabel* labels[] = {ui->lblSPD_0, ui->lblSPD_1, ui->lblSPD_2, ui->lblSPD_3};
    return labels[row];
}

QPushButton* FrmBusinessBikeSet::preset20() const
{
    return ui->cmd20k;
}

QPushButton* FrmBusinessBikeSet::preset10() const
{
    return ui->cmd10k;
}

void FrmBusinessBikeSet::fill(const BusinessBikeSettings& values)
{
    for (int b = 0; b < BusinessBikeSettings::kBoxes; ++b)
        SetBoxText(edit(b), QString::number(values.Values[b]));
    showSpeedBands();
}

void FrmBusinessBikeSet::showSpeedBands()
{
    // From the values the boxes last accepted: a refused one is still in its box while its
    // message is up (and the box loses the focus to it), but it is no band.
    const QStringList texts = BusinessBikeSettings::BandTexts(BoxValue(lastValid(edit(0))), BoxValue(lastValid(edit(1))));
    for (int k = 0; k < 4; ++k)
        band(k)->setText(texts[k]);
}

bool FrmBusinessBikeSet::eventFilter(QObject* watched, QEvent* event)
{
    const bool result = SettingsPage::eventFilter(watched, event);
    // The check on leaving has kept or put back the text: the bands follow it.
    if (event->type() == QEvent::FocusOut && (watched == edit(0) || watched == edit(1)))
        showSpeedBands();
    return result;
}

bool FrmBusinessBikeSet::StoreValues(QString&)
{
    BusinessBikeSettings s;
    for (int b = 0; b < BusinessBikeSettings::kBoxes; ++b)
        s.Values[b] = ToInteger(Val(TrimNull(edit(b)->text())));
    s.Save(TheConfig());
    return true;
}
