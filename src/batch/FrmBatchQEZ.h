#pragma once
// "波状運転指数ランキング印刷" for a three-level organisation (frmBatchQEZ): one list per level
// in place of the office list; the choice goes to the ranking both in the condition and in the
// program's organisation selection. The dialog stays open after a run.
#include "batch/BatchDialogFrame.h"

#include <array>
#include <memory>

namespace Ui {
class FrmBatchQEZ;
}

class FrmBatchQEZ : public BatchDialogFrame {
    Q_OBJECT
    Q_PROPERTY(int SetMode READ Mode WRITE SetMode)
public:
    explicit FrmBatchQEZ(QWidget* parent = nullptr);
    ~FrmBatchQEZ() override;

    void SetMode(qint32 mode) { BatchDialogFrame::SetMode(mode); }

protected:
    void InitOwn() override;
    void FillOwnFields(BatchCondition& condition) override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;
    AfterRun AfterRunRule() const override { return AfterRun::StayOpen; }

private:
    std::unique_ptr<Ui::FrmBatchQEZ> ui;
    std::array<QComboBox*, 3> levels_{};
};
