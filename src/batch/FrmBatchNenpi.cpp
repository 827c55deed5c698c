#include "batch/FrmBatchNenpi.h"

#include "core/clsAlarmLong.h"
#include "reports/lists/FuelList.h"
#include "ui_FrmBatchNenpi.h"

namespace {

FrmBatchNenpi::FuelListWorker& Worker()
{
    static FrmBatchNenpi::FuelListWorker worker;
    return worker;
}

}   // namespace

FrmBatchNenpi::FrmBatchNenpi(QWidget* parent) : BatchDialogFrame(parent), ui(std::make_unique<Ui::FrmBatchNenpi>())
{
    ui->setupUi(this);
    InitDialog(QStringLiteral("燃料集計表印刷"), QStringLiteral("燃料集計表を印刷します"));
    adjustSize();
}

FrmBatchNenpi::~FrmBatchNenpi() = default;

void FrmBatchNenpi::SetWorker(FuelListWorker worker)
{
    Worker() = std::move(worker);
}

void FrmBatchNenpi::InitOwn()
{
    // Every opening judges by the trip's end until the operator says otherwise.
    ui->optDateSelect_0->setChecked(false);
    ui->optDateSelect_1->setChecked(true);
}

void FrmBatchNenpi::FillOwnFields(BatchCondition& condition)
{
    condition.DriverID = 0;
    condition.WaveKind = 0;
    condition.ShowTimes = 0;
}

void FrmBatchNenpi::RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    const bool byEndTime = ui->optDateSelect_1->isChecked();
    if (Worker())
        Worker()(condition, progMax, progValue, byEndTime);
    else
        mdlPrintFuelList::PrintFuelList(condition, progMax, progValue, byEndTime);
}

BatchDialogFrame::AfterRun FrmBatchNenpi::AfterRunRule() const
{
    // A cancelled run leaves the dialog open for another try; any other run closes it.
    return fmProgValue()->CancelRequested() ? AfterRun::StayOpen : AfterRun::Close;
}
