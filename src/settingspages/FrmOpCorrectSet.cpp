/*
 * Edits the switches and numbers of the speed corrections, grouped in frames that each have an on
 * and an off option. The constructor gives the boxes their rules, loads the stored settings and
 * locks the boxes of frames that are off. While the page is open, the event filter restores an
 * unusable number when its box is left. StoreValues collects the options and texts into a new
 * settings object and saves it.
 */
#include "settingspages/FrmOpCorrectSet.h"

#include "ui_FrmOpCorrectSet.h"

#include "settings/OpCorrectSettings.h"

#include "core/ValueConverters.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// Indexed by box number: boxes 0, 2 and 4 take three characters, the others five.
const int kMaxLength[OpCorrectSettings::kBoxes] = {3, 5, 3, 5, 3, 5, 5, 5, 5};
// The boxes of each frame.
const QList<int> kFrameBoxes[OpCorrectSettings::kFrames] = {{0, 1}, {2, 3}, {4, 5, 6}, {7, 8}};
} // namespace

FrmOpCorrectSet::FrmOpCorrectSet(QWidget* parent)
    : SettingsPage(QStringLiteral("frmOpCorrectSet"), SaveForm::AlwaysSave, parent),
      ui(std::make_unique<Ui::FrmOpCorrectSet>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmOpCorrectSet"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    for (int b = 0; b < OpCorrectSettings::kBoxes; ++b) {
        BoxRule rule;
        rule.MaxLength = kMaxLength[b];
        rule.Highlight = true;
        rule.Reset = LeaveReset::Colour;
        rule.Bad = BadValue::Message;
        rule.Accept = [b](const QString& text) { return OpCorrectSettings::Accepts(b, text); };
        rule.Message = OpCorrectSettings::ZeroMessage(b);
        AddBox(edit(b), rule);
        // Any change marks the page changed; OK saves whatever the flag says.
        connect(edit(b), &QLineEdit::textChanged, this, [this] { SetChanged(true); });
    }
    // Both options of a frame are connected, so one switch may call enableFrame twice; it reads
    // the state afresh, which makes the repeat harmless.
    for (int f = 0; f < OpCorrectSettings::kFrames; ++f)
        for (int i = 0; i < 2; ++i)
            connect(option(f, i), &QRadioButton::toggled, this, [this, f] { enableFrame(f); });

    const OpCorrectSettings s = OpCorrectSettings::Load();
    for (int b = 0; b < OpCorrectSettings::kBoxes; ++b)
        SetBoxText(edit(b), s.Values[b]);
    for (int f = 0; f < OpCorrectSettings::kFrames; ++f) {
        option(f, s.On[f] ? 0 : 1)->setChecked(true);
        // Called directly as well, because toggled is not emitted when the option was already
        // checked.
        enableFrame(f);
    }
    SetChanged(true);
}

FrmOpCorrectSet::~FrmOpCorrectSet() = default;

QLineEdit* FrmOpCorrectSet::edit(int box) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3, ui->txtEdit_4,
                          ui->txtEdit_5, ui->txtEdit_6, ui->txtEdit_7, ui->txtEdit_8};
    return boxes[box];
}

QRadioButton* FrmOpCorrectSet::option(int frame, int index) const
{
    QRadioButton* options[][2] = {{ui->optHane_0, ui->optHane_1},
                                  {ui->optHaneMi_0, ui->optHaneMi_1},
                                  {ui->optHaneMi2_0, ui->optHaneMi2_1},
                                  {ui->optUmi_0, ui->optUmi_1}};
    return options[frame][index];
}

// Option 0 alone decides. Switching frame 2 off locks boxes 4, 5 and 6 but keeps their texts.
void FrmOpCorrectSet::enableFrame(int frame)
{
    const bool on = option(frame, 0)->isChecked();
    for (int b : kFrameBoxes[frame])
        edit(b)->setEnabled(on);
}

bool FrmOpCorrectSet::eventFilter(QObject* watched, QEvent* event)
{
    // A value beyond what the import server holds in 16 bits is put back without the box's
    // message, which speaks of 0 only.
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        for (int b = 0; b < OpCorrectSettings::kBoxes; ++b) {
            QLineEdit* box = edit(b);
            // Switching to another window or opening a popup is not leaving the box, so a
            // half-typed value is kept.
            if (watched != box || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                continue;
            const QString text = TrimNull(box->text());
            // 70000 fits in five characters but not in 16 bits, so the last valid text returns. A
            // text worth 0 is skipped here and left to the base class, whose rule carries the
            // message about 0.
            if (Val(text) != 0 && !OpCorrectSettings::Accepts(b, text))
                box->setText(lastValid(box));
        }
    }
    // Runs after the text has been put back, so the base class checks the restored value and not
    // the refused one.
    return SettingsPage::eventFilter(watched, event);
}

bool FrmOpCorrectSet::StoreValues(QString&)
{
    OpCorrectSettings s;
    for (int f = 0; f < OpCorrectSettings::kFrames; ++f)
        s.On[f] = option(f, 0)->isChecked();
    // A disabled frame's values are written too, as they stand.
    for (int b = 0; b < OpCorrectSettings::kBoxes; ++b)
        s.Values[b] = edit(b)->text();
    s.Save();
    return true;
}
