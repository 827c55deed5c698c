/*
 * Shows ten numbers from a trip header in a small fixed-size window. The constructor builds the
 * form and calls Load, which takes the values from DrvPrefValues, formats each with DrvPrefText
 * and writes it to the label whose name ends in the row number. The accessors read those labels
 * back, so no second copy of the values is kept.
 */
#include "devicewindows/FrmDrvPref.h"

#include "ui_FrmDrvPref.h"

#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "trip/TripData.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

// The position in this array is the row number in the label names, so a changed order puts values
// beside the wrong captions.
std::array<double, 10> DrvPrefValues(const GeneralData& g)
{
    return {g.PreHighLimit, g.PreHighReset, g.PreLowLimit, g.PreLowReset, g.PreStart,
            g.PreAcc,       g.PreDeadZone,  g.PreDec,      g.PreMaxG,     g.PreSteering};
}

QString DrvPrefText(double value)
{
    // Fifteen significant digits drop binary rounding noise, so 0.1 + 0.2 reads "0.3"; upper case
    // affects only exponents, as in "1E+20".
    return QString::number(value, 'g', 15).toUpper();
}

FrmDrvPref::FrmDrvPref(QWidget* parent) : FrmDrvPref(TheTrip().General, parent) {}

FrmDrvPref::FrmDrvPref(const GeneralData& general, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FrmDrvPref>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmDrvPref"));
    // A tool window with a fixed border and no minimise or maximise buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::close);
    Load(general);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

FrmDrvPref::~FrmDrvPref() = default;

void FrmDrvPref::Load(const GeneralData& general)
{
    AnimateTrayZoom(this, false);
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    const auto values = DrvPrefValues(general);
    for (int row = 0; row < 10; ++row)
        findChild<QLabel*>(QStringLiteral("lblPref_%1").arg(row))->setText(DrvPrefText(values[row]));
    // The maximum-G and steering rows carry their values but are not shown.
    for (int row : {8, 9}) {
        findChild<QLabel*>(QStringLiteral("Label1_%1").arg(row))->setVisible(false);
        findChild<QLabel*>(QStringLiteral("lblPref_%1").arg(row))->setVisible(false);
    }
}

QString FrmDrvPref::valueText(int row) const
{
    const auto* label = findChild<QLabel*>(QStringLiteral("lblPref_%1").arg(row));
    return label ? label->text() : QString();
}

bool FrmDrvPref::rowVisible(int row) const
{
    // isHidden looks at the label's own flag, so the answer also holds before the window is shown.
    const auto* label = findChild<QLabel*>(QStringLiteral("lblPref_%1").arg(row));
    return label && !label->isHidden();
}

void FrmDrvPref::closeEvent(QCloseEvent* event)
{
    AnimateTrayZoom(this, true);
    QDialog::closeEvent(event);
}
