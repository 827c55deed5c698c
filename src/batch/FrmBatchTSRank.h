#pragma once
// The temporary-stop ranking dialog: office, driver and period; the run writes the ranking
// workbook and the dialog stays open for another run.
#include "batch/BatchDialogFrame.h"

#include <memory>

namespace Ui {
class FrmBatchTSRank;
}

class FrmBatchTSRank : public BatchDialogFrame {
    Q_OBJECT
public:
    explicit FrmBatchTSRank(QWidget* parent = nullptr);
    ~FrmBatchTSRank() override;

protected:
    void InitOwn() override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;
    AfterRun AfterRunRule() const override { return AfterRun::StayOpen; }

private:
    std::unique_ptr<Ui::FrmBatchTSRank> ui;
};
