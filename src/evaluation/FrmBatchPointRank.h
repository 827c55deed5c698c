#pragma once
// The window "総合評価ランキング印刷" (frmBatchPointRank): a belong and a month; OK evaluates
// every driver of the month and shows the ranking sheet in the workbook preview. The item
// choice and the reference date follow the driving report's evaluation type and cannot be
// changed here. The run itself lives in PointRanking.h.
#include "evaluation/EvalReaders.h"

#include <QDialog>
#include <memory>

namespace Ui {
class FrmBatchPointRank;
}

class FrmBatchPointRank : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int SetMode READ mode WRITE SetMode)
public:
    explicit FrmBatchPointRank(QWidget* parent = nullptr);
    ~FrmBatchPointRank() override;

    // The report kind; negative values are stored as 0. The window does not depend on it.
    void SetMode(int mode) { mode_ = mode < 0 ? 0 : mode; }
    int mode() const { return mode_; }
    // -1 not determined, 0 standard, 1 EX.
    int ReportType() const { return reportType_; }

    void cmdPrint_Click();
    void cmdCancel_Click();

protected:
    void reject() override;

private:
    void FormLoad();
    void ConditionChanged();
    void SetRunning(bool running);

    std::unique_ptr<Ui::FrmBatchPointRank> ui;
    int mode_ = 0;
    int reportType_ = -1;
    QList<PickItem> drivers_;   // what cboDriver holds
};
