#pragma once
// "アイドリング集計表印刷" (frmBatchIdling): office, driver and period, and how the total rows'
// wave index is formed; the run prints the idling list and the dialog closes.
#include "batch/BatchDialogFrame.h"

#include <functional>
#include <memory>

namespace Ui {
class FrmBatchIdling;
}

class FrmBatchIdling : public BatchDialogFrame {
    Q_OBJECT
    Q_PROPERTY(int SetMode READ Mode WRITE SetMode)
public:
    using IdlingListWorker = std::function<void(BatchCondition&, clsAlarmLong*, clsAlarmLong*)>;

    explicit FrmBatchIdling(QWidget* parent = nullptr);
    ~FrmBatchIdling() override;

    void SetMode(qint32 mode) { BatchDialogFrame::SetMode(mode); }

    // The worker every idling dialog runs; nullptr restores the real idling list.
    static void SetWorker(IdlingListWorker worker);

protected:
    void InitOwn() override;
    void FillOwnFields(BatchCondition& condition) override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;
    AfterRun AfterRunRule() const override;

private:
    std::unique_ptr<Ui::FrmBatchIdling> ui;
};
