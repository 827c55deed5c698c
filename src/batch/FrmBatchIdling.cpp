/*
 * Prints the idling list for the chosen driver and wave choice, through a replaceable worker if
 * one is set and through the real list otherwise. The worker is shared by the whole program, so
 * SetWorker affects dialogs that already exist as well.
 */
#include "batch/FrmBatchIdling.h"

#include "core/clsAlarmLong.h"
#include "reports/IdlingList.h"
#include "ui_FrmBatchIdling.h"

#include <QComboBox>
#include <algorithm>

namespace {

// A function-local static is built on first use, so SetWorker may be called before any dialog
// exists. It starts empty, which selects the real list.
FrmBatchIdling::IdlingListWorker& Worker()
{
    static FrmBatchIdling::IdlingListWorker worker;
    return worker;
}

}   // namespace

FrmBatchIdling::FrmBatchIdling(QWidget* parent) : BatchDialogFrame(parent), ui(std::make_unique<Ui::FrmBatchIdling>())
{
    ui->setupUi(this);
    InitDialog(QStringLiteral("アイドリング集計表印刷"), QStringLiteral("アイドリング集計表を印刷します"));
    adjustSize();
}

FrmBatchIdling::~FrmBatchIdling() = default;

void FrmBatchIdling::SetWorker(IdlingListWorker worker)
{
    Worker() = std::move(worker);
}

void FrmBatchIdling::InitOwn()
{
    ui->optWave_0->setChecked(true);
    ui->optWave_1->setChecked(false);
}

void FrmBatchIdling::FillOwnFields(BatchCondition& condition)
{
    // A negative entry value becomes 0: -1 gives 0, while 12 stays 12.
    condition.DriverID = std::max(0, ui->cmbDriver->currentData().toInt());
    condition.WaveKind = ui->optWave_0->isChecked() ? 0 : 1;
    condition.ShowTimes = 0;
}

void FrmBatchIdling::RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    if (Worker())
        Worker()(condition, progMax, progValue);
    else
        mdlPrintIdlingList::PrintIdlingList(condition, progMax, progValue);
}

BatchDialogFrame::AfterRun FrmBatchIdling::AfterRunRule() const
{
    // A cancelled run leaves the dialog open for another try; any other run closes it.
    return fmProgValue()->CancelRequested() ? AfterRun::StayOpen : AfterRun::Close;
}
