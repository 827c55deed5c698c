#pragma once
// "カスタム集計表印刷" (frmBatch): the wave driving index ranking (mode 1) with its wave zones,
// unit distance and sheet switches kept in the settings store, the per-driver trip list
// (mode 2) and the per-driver button list (mode 3), both for one month and one or all drivers.
// The dialog is made for one run: it closes after the worker returns.
#include "batch/BatchDialogFrame.h"
#include "batch/WaveSheetSettings.h"

#include <array>
#include <memory>

namespace Ui {
class FrmBatch;
}
class QLineEdit;

class FrmBatch : public BatchDialogFrame {
    Q_OBJECT
    Q_PROPERTY(int SetMode READ Mode WRITE SetMode)
public:
    explicit FrmBatch(QWidget* parent = nullptr);
    ~FrmBatch() override;

    // The report kind (1 to 3); the dialog lays itself out for it.
    void SetMode(qint32 mode);

    // The boxes as they stand, as the ranking is handed them.
    WaveSheetBoxes Boxes() const;
    QLineEdit* txtEdit(int index) const { return txtEdit_[static_cast<size_t>(index)]; }

protected:
    void InitOwn() override;
    bool CheckBeforeRun() override;
    void FillOwnFields(BatchCondition& condition) override;
    void RunWorker(BatchCondition& condition, clsAlarmLong* progMax, clsAlarmLong* progValue) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormLoad();
    void InitWaveSheet();
    void InitDriverMonth();
    void UpdateWaveZoneEnabled();
    void UpdateUnitDistanceEnabled();
    void OptBB_Click();
    bool BikesChosen() const;
    // False when the box holds 0 or nothing: the message is shown and the last value returns.
    bool txtEdit_Validate(int index);
    void ShowNormalZoneStart(const QString& safety);

    std::unique_ptr<Ui::FrmBatch> ui;
    std::array<QLineEdit*, 5> txtEdit_{};
    std::array<QString, 5> remembered_;
    qint32 bbMode_ = 0;
    bool loaded_ = false;
};
