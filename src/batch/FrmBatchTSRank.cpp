/*
 * Runs the stop ranking from the frame's common fields and reports completion itself, because the
 * dialog stays open and would otherwise give no sign of success.
 */
#include "batch/FrmBatchTSRank.h"

#include "batch/TSRanking.h"
#include "core/DialogService.h"
#include "ui_FrmBatchTSRank.h"

#include <QCoreApplication>

FrmBatchTSRank::FrmBatchTSRank(QWidget* parent) : BatchDialogFrame(parent), ui(std::make_unique<Ui::FrmBatchTSRank>())
{
    ui->setupUi(this);
    InitDialog(QStringLiteral("一時停止ランキング出力"), QStringLiteral("一時停止ランキングを出力します"));
}

FrmBatchTSRank::~FrmBatchTSRank() = default;

void FrmBatchTSRank::InitOwn()
{
    ui->Lbl_MonthOut->setVisible(true);
    ui->cmbBelong->setVisible(true);
    ui->cmbDriver->setVisible(true);
}

void FrmBatchTSRank::RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    // Neither field has a widget handled here, so both are fixed at 0 before the condition reaches
    // the worker.
    condition.WaveKind = 0;
    condition.ShowTimes = 0;
    // The completion message only for a workbook actually made; the worker explains the rest.
    if (TSRank::OutputTSRanking(condition, progMax, progValue))
        Dialogs().message(DialogIcon::None, QCoreApplication::applicationName(), QStringLiteral("出力が終了しました。"));
}
