#pragma once
// The sudden acceleration and deceleration map dialog: office, driver, period and whether the
// points carry their time of day; a successful run closes the dialog and opens the route map
// with the points, anything else leaves it open for another try.
#include "batch/BatchDialogFrame.h"

#include <memory>

namespace Ui {
class FrmBatchAcDeCelerationMap;
}

class FrmBatchAcDeCelerationMap : public BatchDialogFrame {
    Q_OBJECT
public:
    explicit FrmBatchAcDeCelerationMap(QWidget* parent = nullptr);
    ~FrmBatchAcDeCelerationMap() override;

protected:
    void InitOwn() override;
    // It writes no workbook.
    bool NeedsExcel() const override { return false; }
    void FillOwnFields(BatchCondition& condition) override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;
    AfterRun AfterRunRule() const override { return shown_ ? AfterRun::Close : AfterRun::StayOpen; }

private:
    std::unique_ptr<Ui::FrmBatchAcDeCelerationMap> ui;
    bool shown_ = false;
};
