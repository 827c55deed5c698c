/*
 * Collects the ticked trips for a bulk run of driving reports. The vehicle-kind buttons act twice:
 * FillQueryInput uses them to narrow the trip list, and RunWorker combines them with BBMode to
 * choose between standard and motorcycle output. CheckBeforeRun has to succeed first, because it
 * fills the folder that RunWorker writes into.
 */
#include "batch/FrmSupportBatch.h"

#include "batch/BulkReportRuns.h"
#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "ui_FrmSupportBatch.h"

FrmSupportBatch::FrmSupportBatch(QWidget* parent) : CheckListDialog(parent), ui(std::make_unique<Ui::FrmSupportBatch>())
{
    ui->setupUi(this);
    BindCheckList();
}

FrmSupportBatch::~FrmSupportBatch() = default;

void FrmSupportBatch::InitReportOptions()
{
    // The vehicle-kind choice only when trucks and business motorcycles are both in use.
    if (TheConfig().BBMode == 2) {
        ui->OptBB_0->setChecked(true);
        ui->OptBB_1->setChecked(false);
        ui->OptBB_0->setVisible(true);
        ui->OptBB_1->setVisible(true);
    }
}

bool FrmSupportBatch::StandardOnly() const
{
    return ui->OptBB_0->isChecked();
}

void FrmSupportBatch::FillQueryInput(TripQueryInput& input) const
{
    CheckListDialog::FillQueryInput(input);
    input.VehicleTypeFilter = true;
    input.BBMode = TheConfig().BBMode;
    input.StandardOnly = StandardOnly();
}

bool FrmSupportBatch::CheckBeforeRun()
{
    // Both checks come before the folder dialog, so the user is not asked for a folder when the
    // run cannot start.
    if (!ExcelCheck() || !HasCheckedRow())
        return false;
    folder_ = BrowseFolder(this, QStringLiteral("運転レポートの出力先を選択してください。"), GetMyDocumentsPath(), false);
    return !folder_.isEmpty();
}

void FrmSupportBatch::RunWorker(BatchCondition&, clsAlarmLong* progMax, clsAlarmLong* progValue)
{
    // StayOpen is set before the work begins, so it still holds if the run ends in an exception;
    // only a result of Hide changes it afterwards.
    SetAfterRun(AfterRun::StayOpen);
    const qint32 sheetFlag = ui->optExcel_1->isChecked() ? 1 : 0;
    const bool bikes = BulkReports::SupportRunBikes(TheConfig().BBMode, StandardOnly());
    const BulkReports::RunEnd end = BulkReports::RunSupportReports(CheckedTripIdList(TripRows_), folder_, sheetFlag,
                                                                   bikes, progMax, progValue, StatusSink(), &picPrintChart_);
    SetAfterRun(end == BulkReports::RunEnd::Hide ? AfterRun::Hide : AfterRun::StayOpen);
}
