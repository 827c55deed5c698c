#pragma once
// "運転レポート一括出力" (frmSupportBatch): the ticked GPS-logger trips of a period written as
// driving reports, one workbook or one sheet per driver, for standard vehicles or business
// motorcycles, into a folder picked for each run.
#include "batch/CheckListDialog.h"

#include <memory>

namespace Ui {
class FrmSupportBatch;
}

class FrmSupportBatch : public CheckListDialog {
    Q_OBJECT
public:
    explicit FrmSupportBatch(QWidget* parent = nullptr);
    ~FrmSupportBatch() override;

protected:
    QString Caption() const override { return QStringLiteral("運転レポート一括出力"); }
    QString Title() const override { return QStringLiteral("出力する運転レポートを選択して下さい。"); }
    QString NothingCheckedText() const override { return QStringLiteral("運転レポート出力対象データを選択してください。"); }
    void InitReportOptions() override;
    void FillQueryInput(TripQueryInput& input) const override;
    bool CheckBeforeRun() override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;

private:
    bool StandardOnly() const;

    std::unique_ptr<Ui::FrmSupportBatch> ui;
    QString folder_;
};
