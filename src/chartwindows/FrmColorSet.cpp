/*
 * Edits a working copy of the chart colours, swatches_, taken from the configuration when the page
 * is built. Picks and the defaults change only this copy and the labels that show it. Confirming
 * saves the copy first and then has the main window apply the new colours, while cancelling closes
 * the page and leaves the configuration alone.
 */
#include "chartwindows/FrmColorSet.h"

#include "ui_FrmColorSet.h"

#include "core/DialogService.h"
#include "core/MainScreenInterface.h"

#include <QLabel>
#include <QMouseEvent>

FrmColorSet::FrmColorSet(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::FrmColorSet>())
{
    ui->setupUi(this);
    ui->cmdExec_2->hide();
    const ColorConfig& config = TheConfig().ColorConfig;
    swatches_ = config.ChartColors;
    for (int slot = 0; slot < 52; ++slot) {
        ShowSwatch(slot);
        // Buttons and labels are found by name, cmdColor_0 to cmdColor_51, and a slot whose widget
        // is missing from the form is skipped.
        if (auto* b = findChild<QPushButton*>(QStringLiteral("cmdColor_%1").arg(slot)))
            connect(b, &QPushButton::clicked, this, [this, slot] { cmdColor_Click(slot); });
    }
    ui->chkRound->setChecked(config.WindowRounding);
    connect(ui->cmdExec_0, &QPushButton::clicked, this, [this] { cmdExec_Click(0); });
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] { cmdExec_Click(1); });
    connect(ui->cmdExec_2, &QPushButton::clicked, this, [this] { cmdExec_Click(2); });
    ui->cmdExec_0->installEventFilter(this);
}

FrmColorSet::~FrmColorSet() = default;

void FrmColorSet::ShowSwatch(int slot)
{
    if (auto* l = findChild<QLabel*>(QStringLiteral("lblColor_%1").arg(slot))) {
        QPalette p = l->palette();
        // The swatch is the label's text colour, so the label must have text for the colour to be
        // seen.
        p.setColor(QPalette::WindowText, ColorOfValue(swatches_[size_t(slot)]));
        l->setPalette(p);
    }
}

// True only if the stored value really changes. Cancelling the chooser or picking the current
// colour again gives false, and changed_ is then left alone.
bool FrmColorSet::PickColor(int slot)
{
    const qint32 current = swatches_[size_t(slot)];
    const std::optional<quint32> chosen = Dialogs().chooseColor(ColorSlotCaption(slot), ColorOfValue(current).rgba());
    if (!chosen)
        return false;
    const qint32 value = ValueOfColor(QColor::fromRgba(*chosen));
    // Compared as stored values, not as QColor, so a difference that the conversion drops does not
    // count as a change.
    if (value == current)
        return false;
    swatches_[size_t(slot)] = value;
    return true;
}

void FrmColorSet::cmdColor_Click(int slot)
{
    if (slot < 0 || slot >= 52)
        return;
    if (PickColor(slot)) {
        ShowSwatch(slot);
        changed_ = true;
    }
}

void FrmColorSet::ApplyColorDefaults()
{
    swatches_ = DefaultChartColors();
    for (int slot = 0; slot < 52; ++slot)
        ShowSwatch(slot);
    // Set even if the swatches already held the defaults; no code here sets it back to false.
    changed_ = true;
}

bool FrmColorSet::SaveColorConfig()
{
    // The leading :: selects the free function; without it the name would resolve to this member.
    return ::SaveColorConfig(swatches_, ui->chkRound->isChecked(), TheConfig().ColorConfig, writer_);
}

void FrmColorSet::cmdExec_Click(int index)
{
    try {
        switch (index) {
        case 1:
            if (!SaveColorConfig()) {
                // Nothing was written and the colours in use stay as they were; the page stays
                // open so that the operator can try again or cancel.
                Dialogs().message(DialogIcon::Critical, QStringLiteral("色"),
                                  QStringLiteral("色の設定を保存できませんでした。"));
                return;
            }
            // Comes after the successful save, so the main window never recolours from a choice
            // that was not stored.
            if (MainScreenInterface* main = TheMainScreen())
                main->ApplyColorConfig();
            close();
            break;
        case 2:
            ApplyColorDefaults();
            break;
        default:
            close();
            break;
        }
    } catch (...) {
        close();
    }
}

bool FrmColorSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->cmdExec_0 && event->type() == QEvent::MouseButtonRelease) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
        // Both modifiers must be held, and further ones do not matter. isHidden() reads the
        // button's own hidden flag, so the toggle does not depend on whether the parent is
        // visible.
        if (m->button() == Qt::RightButton && (m->modifiers() & both) == both)
            ui->cmdExec_2->setVisible(ui->cmdExec_2->isHidden());
    }
    return QWidget::eventFilter(watched, event);
}
