/*
 * Collects the conditions for the acceleration map and starts it, using shown_ to carry the result
 * from RunWorker to AfterRunRule, which decides whether the dialog closes.
 */
#include "batch/FrmBatchAcDeCelerationMap.h"

#include "batch/AccDecMapReader.h"
#include "core/GlobalConfig.h"
#include "ui_FrmBatchAcDeCelerationMap.h"

FrmBatchAcDeCelerationMap::FrmBatchAcDeCelerationMap(QWidget* parent)
    : BatchDialogFrame(parent), ui(std::make_unique<Ui::FrmBatchAcDeCelerationMap>())
{
    ui->setupUi(this);
    InitDialog(QStringLiteral("急加減速マップ表示"), QStringLiteral("急加減速マップ表示を行います"),
               QStringLiteral("バッチ指定エラー"));
}

FrmBatchAcDeCelerationMap::~FrmBatchAcDeCelerationMap() = default;

void FrmBatchAcDeCelerationMap::InitOwn()
{
    ui->cmbBelong->setVisible(true);
    ui->cmbDriver->setVisible(true);
    ui->chkTime->setChecked(false);
}

void FrmBatchAcDeCelerationMap::FillOwnFields(BatchCondition& condition)
{
    // The frame fills the shared fields first; the two below are then set over its result.
    BatchDialogFrame::FillOwnFields(condition);
    condition.WaveKind = 0;
    condition.ShowTimes = ui->chkTime->isChecked() ? 1 : 0;
}

void FrmBatchAcDeCelerationMap::RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    shown_ = false;
    // Set before the run and left on after a successful one, while the map is open. A false result
    // or an exception counts as not shown, and the flag is taken back.
    TheConfig().AccDecMapMode = true;
    try {
        // The modal dialog steps aside before the map window shows.
        shown_ = AccDecMap::RunAccDecMap(condition, progMax, progValue, [this] { hide(); });
    } catch (...) {
        shown_ = false;
    }
    if (!shown_)
        TheConfig().AccDecMapMode = false;
}
