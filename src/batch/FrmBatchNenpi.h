#pragma once
// "燃料集計表印刷" (frmBatchNenpi): office and period, and whether a trip belongs to the period
// by its start or by its end; the run prints the fuel list and the dialog closes.
#include "batch/BatchDialogFrame.h"

#include <functional>
#include <memory>

namespace Ui {
class FrmBatchNenpi;
}

class FrmBatchNenpi : public BatchDialogFrame {
    Q_OBJECT
    Q_PROPERTY(int SetMode READ Mode WRITE SetMode)
public:
    // The list worker's call: the condition, the two progress channels and the by-end-time flag.
    using FuelListWorker = std::function<void(BatchCondition&, clsAlarmLong*, clsAlarmLong*, bool byEndTime)>;

    explicit FrmBatchNenpi(QWidget* parent = nullptr);
    ~FrmBatchNenpi() override;

    void SetMode(qint32 mode) { BatchDialogFrame::SetMode(mode); }

    // The worker every fuel dialog runs; nullptr restores the real fuel list.
    static void SetWorker(FuelListWorker worker);

protected:
    void InitOwn() override;
    void FillOwnFields(BatchCondition& condition) override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;
    AfterRun AfterRunRule() const override;

private:
    std::unique_ptr<Ui::FrmBatchNenpi> ui;
};
