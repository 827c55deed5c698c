#pragma once
// "理想速度グラフ一括出力" (frmRptRealAndIdealSpeed): the ticked GPS-logger trips of a period
// written as ideal-speed graph reports, one workbook per driver and vehicle, into an output
// folder, with the report kind, the totals block and the deviation range kept as settings.
#include "batch/BulkReportRuns.h"
#include "batch/CheckListDialog.h"

#include <memory>

namespace Ui {
class FrmRptRealAndIdealSpeed;
}
class QLineEdit;

class FrmRptRealAndIdealSpeed : public CheckListDialog {
    Q_OBJECT
public:
    explicit FrmRptRealAndIdealSpeed(QWidget* parent = nullptr);
    ~FrmRptRealAndIdealSpeed() override;

    QLineEdit* txtEdit(int index) const;
    // The deviation box's check on leaving it: 1 to 180, else the message and the box's last
    // valid value back. False when refused.
    bool txtEdit_Validate(int index);
    void cmdFolder_Click();
    // The options as the window shows them.
    BulkReports::IdealReportOptions Options() const;
    const QString& OutputFolder() const { return OutputFolder_; }

protected:
    QString Caption() const override { return QStringLiteral("理想速度グラフ一括出力"); }
    QString Title() const override { return QStringLiteral("出力する帳票と条件を選択して下さい。"); }
    QString NothingCheckedText() const override { return QStringLiteral("帳票出力対象データを選択してください。"); }
    void InitReportOptions() override;
    bool CheckListPeriod() override { return CheckDayPeriod(); }
    bool CheckBeforeRun() override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::FrmRptRealAndIdealSpeed> ui;
    QString OutputFolder_;
    QString lastValid_[2];
};
