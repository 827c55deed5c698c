/*
 * Shows the logger read settings in a dialog and stores them only when button 1 is pressed.
 * FormLoad copies CurrentGpsReadSettings into the controls, Values gathers the controls into the
 * same struct, and cmdExec_Click passes that to SaveGpsReadSettings. Until then edits live in the
 * controls alone, so button 0 leaves the configuration as it was. An event filter selects a box's
 * text on entry, checks the retry count on leaving and reveals a hidden option.
 */
#include "import/FrmGPSConfig.h"

#include "ui_FrmGPSConfig.h"

#include "core/GlobalConfig.h"

#include <QEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

FrmGPSConfig::FrmGPSConfig(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmGPSConfig>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmGPSConfig"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Digits only, but the pattern also takes an empty text or a number of any size; the 0 to 30
    // range is checked by CheckedRetryText.
    ui->txtEdit_2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->txtEdit_2));
    for (QLineEdit* box : {ui->txtEdit_0, ui->txtEdit_1, ui->txtEdit_2})
        box->installEventFilter(this);
    ui->fmSect_3->installEventFilter(this);
    // Uses clicked, which setChecked does not emit, so the handler can tick the box itself without
    // being called again.
    connect(ui->chkDateSep, &QCheckBox::clicked, this, &FrmGPSConfig::chkDateSep_Click);
    connect(ui->cmdExec_0, &QPushButton::clicked, this, [this] { cmdExec_Click(0); });
    connect(ui->cmdExec_1, &QPushButton::clicked, this, [this] { cmdExec_Click(1); });
    FormLoad();
}

FrmGPSConfig::~FrmGPSConfig() = default;

// Appends to the lists without clearing them, so it may run only once per dialog.
void FrmGPSConfig::FormLoad()
{
    const GpsReadSettings s = CurrentGpsReadSettings();
    ui->txtEdit_0->setText(s.VendorId);
    ui->txtEdit_1->setText(s.ProductId);
    for (int i = 0; i <= 10; ++i)
        ui->cmbDebugLebel->addItem(QString::number(i));
    // Items 0 to 10 are added in order, so the index is the level itself. A stored level outside
    // that range selects nothing, and Values reads that back as 0.
    ui->cmbDebugLebel->setCurrentIndex(s.DebugLebel >= 0 && s.DebugLebel <= 10 ? s.DebugLebel : -1);
    ui->chkText->setChecked(s.OutputText);
    ui->txtEdit_2->setText(s.RetryText);
    for (const GpsSettingItem& item : DataSepItems())
        ui->cmbDataSep->addItem(item.Text, item.Value);
    ui->cmbDataSep->setCurrentIndex(ui->cmbDataSep->findData(s.DataSep));
    for (const GpsSettingItem& item : DataSizeItems())
        ui->cmbDataSize->addItem(item.Text, item.Value);
    ui->cmbDataSize->setCurrentIndex(ui->cmbDataSize->findData(s.DataSize));
    ui->chkClear->setChecked(s.GPSClear);
    ui->chkLoggerAutoSetting->setChecked(s.LoggerAutoSetting);
    // Hidden, the box still holds the stored value, and Values saves it back unchanged.
    ui->chkLoggerAutoSetting->setVisible(false);
    ui->chkDateSep->setChecked(s.DataSepDayFlg || TheConfig().FeatureFlags.HasHighwayDistance);
    ui->cmbDataSep->setEnabled(!ui->chkDateSep->isChecked());
    ui->chkUseComDLL->setVisible(TheConfig().LoggerDllSwitches.LoggerDllPresent);
    ui->chkUseComDLL->setChecked(s.UseComDLL);
}

GpsReadSettings FrmGPSConfig::Values() const
{
    GpsReadSettings s;
    s.VendorId = ui->txtEdit_0->text();
    s.ProductId = ui->txtEdit_1->text();
    s.GPSClear = ui->chkClear->isChecked();
    s.LoggerAutoSetting = ui->chkLoggerAutoSetting->isChecked();
    s.RetryText = ui->txtEdit_2->text();
    s.DebugLebel = qMax(0, ui->cmbDebugLebel->currentIndex());
    s.OutputText = ui->chkText->isChecked();
    // Without a selection currentData().toInt() would give 0, which is the value of a real item,
    // so "nothing selected" is passed on as -1.
    s.DataSep = ui->cmbDataSep->currentIndex() >= 0 ? ui->cmbDataSep->currentData().toInt() : -1;
    s.DataSepDayFlg = ui->chkDateSep->isChecked();
    s.UseComDLL = ui->chkUseComDLL->isChecked();
    s.DataSize = ui->cmbDataSize->currentIndex() >= 0 ? ui->cmbDataSize->currentData().toInt() : -1;
    return s;
}

void FrmGPSConfig::chkDateSep_Click()
{
    // A fixed gap and the change of date exclude each other; the highway-distance table needs
    // the change of date.
    if (TheConfig().FeatureFlags.HasHighwayDistance)
        ui->chkDateSep->setChecked(true);
    ui->cmbDataSep->setEnabled(!ui->chkDateSep->isChecked());
}

void FrmGPSConfig::cmdExec_Click(int index)
{
    if (index == 1) {
        // Enter can trigger the button while the retry box still has the focus, so the check on
        // leaving it may not have run yet.
        ui->txtEdit_2->setText(CheckedRetryText(ui->txtEdit_2->text()));
        SaveGpsReadSettings(Values());
        accept();
    } else {
        reject();
    }
}

bool FrmGPSConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->fmSect_3 && event->type() == QEvent::MouseButtonDblClick) {
        ui->chkLoggerAutoSetting->setVisible(!ui->chkLoggerAutoSetting->isVisible());
        return true;
    }
    if (auto* box = qobject_cast<QLineEdit*>(watched)) {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        else if (event->type() == QEvent::FocusOut && box == ui->txtEdit_2)
            box->setText(CheckedRetryText(box->text()));
    }
    return QDialog::eventFilter(watched, event);
}
