/*
 * Shows the log bits of the logger record as tick boxes and its alarm thresholds as text boxes,
 * and writes both back on OK. The constructor fills the controls from the configuration.
 * StoreValues builds a changed copy of the record, saves it to the database and parks it in
 * pending_. OnOk moves pending_ into the configuration after the save has succeeded, so a failed
 * save leaves the record in memory as it was.
 */
#include "settingspages/FrmGpsPreferenceConfig.h"

#include "ui_FrmGpsPreferenceConfig.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "settings/GpsPreferenceStore.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace GpsPreferenceStore;

FrmGpsPreferenceConfig::FrmGpsPreferenceConfig(QWidget* parent)
    : SettingsPage(QStringLiteral("frmGpsPreferenceConfig"), SaveForm::AlwaysSave, parent),
      ui(std::make_unique<Ui::FrmGpsPreferenceConfig>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmGpsPreferenceConfig"));
    InitCommandBar(ui->cmdExec_1, ui->cmdExec_0);
    for (int b = 0; b < kAlarmBoxes; ++b) {
        BoxRule rule;
        rule.MaxLength = 3;
        rule.Filter = KeyFilter::DigitsAndPoint;
        rule.Highlight = true;
        rule.Reset = LeaveReset::ColourAndSelection;
        rule.Bad = BadValue::Silent;
        // b is captured by value because the rule is run long after this loop has ended.
        rule.Accept = [b](const QString& text) { return Accepts(b, text); };
        AddBox(edit(b), rule);
    }
    const GpsLoggerConfig& logger = TheConfig().GpsLoggerConfig;
    for (int n = 0; n < kLogBits; ++n) {
        if (QCheckBox* box = log(n)) {
            // Bit n of RegFormat ticks box n: a value of 5 (binary 101) ticks boxes 0 and 2 and
            // leaves 1 clear. The unsigned cast makes the shift bring in zeros even for a negative
            // number.
            box->setChecked((static_cast<quint32>(logger.RegFormat) >> n) & 1u);
            box->setEnabled(IsChangeableBit(n));
        }
    }
    // Elevation, azimuth and SNR follow SID only when it is clicked: bits loaded without SID
    // show ticked but cannot be changed.
    log(14)->setEnabled(log(13)->isChecked());
    log(15)->setEnabled(log(13)->isChecked());
    log(16)->setEnabled(log(13)->isChecked());
    connect(log(13), &QCheckBox::clicked, this, [this] { sidClicked(); });
    const auto values = AlarmValues(logger);
    for (int b = 0; b < kAlarmBoxes; ++b)
        SetBoxText(edit(b), QString::number(values[b]));
    SetChanged(true);
}

// Defined here, where the Ui class is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
FrmGpsPreferenceConfig::~FrmGpsPreferenceConfig() = default;

QLineEdit* FrmGpsPreferenceConfig::edit(int box) const
{
    QLineEdit* boxes[] = {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2, ui->txtEdit_3,
                          ui->txtEdit_4, ui->txtEdit_5, ui->txtEdit_6, ui->txtEdit_7};
    return boxes[box];
}

QCheckBox* FrmGpsPreferenceConfig::log(int bit) const
{
    // The position in the list is the bit number, so the null entry for 18 must stay to keep
    // chkLog_19 at index 19. Callers that loop over the bits test for null.
    QCheckBox* boxes[] = {ui->chkLog_0,  ui->chkLog_1,  ui->chkLog_2,  ui->chkLog_3,  ui->chkLog_4,
                          ui->chkLog_5,  ui->chkLog_6,  ui->chkLog_7,  ui->chkLog_8,  ui->chkLog_9,
                          ui->chkLog_10, ui->chkLog_11, ui->chkLog_12, ui->chkLog_13, ui->chkLog_14,
                          ui->chkLog_15, ui->chkLog_16, ui->chkLog_17, nullptr,       ui->chkLog_19};
    return boxes[bit];
}

// Unticking bit 13 clears and locks 14 to 16; ticking it again only unlocks them, so their earlier
// ticks do not come back.
void FrmGpsPreferenceConfig::sidClicked()
{
    const bool on = log(13)->isChecked();
    for (int n : {14, 15, 16}) {
        log(n)->setEnabled(on);
        if (!on)
            log(n)->setChecked(false);
    }
}

bool FrmGpsPreferenceConfig::StoreValues(QString& error)
{
    std::array<bool, kLogBits> ticked{};
    for (int n = 0; n < kLogBits; ++n)
        ticked[n] = log(n) && log(n)->isChecked();
    // Starting from a copy of the current record keeps the fields this page does not show.
    GpsLoggerConfig logger = TheConfig().GpsLoggerConfig;
    logger.RegFormat = ComposeRegFormat(ticked);
    std::array<QString, kAlarmBoxes> texts;
    for (int b = 0; b < kAlarmBoxes; ++b)
        texts[b] = edit(b)->text();
    SetAlarmValues(logger, texts);
    if (!Save(TheDb(), logger, error))
        return false;
    pending_ = logger;
    return true;
}

void FrmGpsPreferenceConfig::OnOk()
{
    // The box being left is checked before its text is read.
    if (auto* box = qobject_cast<QLineEdit*>(focusWidget()))
        ValidateBox(box);
    // A failed save keeps the page open with what was typed; the record takes the values
    // only once the row is committed.
    if (!SavePage())
        return;
    TheConfig().GpsLoggerConfig = pending_;
    close();
}
