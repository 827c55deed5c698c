#pragma once
// "MIRELKAデータ読込": the operator picks driver and vehicle (lists or number boxes) and reads a
// connected GPS or tank logger or one backup folder. The import itself runs in LoggerImport;
// this window shows it (log, progress, lamp, status panel), keeps its settings (kind, daily
// report) and finds the logger's port again after a device change.
#include "coregui/WindowHooks.h"
#include "import/BulkImport.h"
#include "import/LoggerImport.h"

#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class FrmFNaviData;
}
class QComboBox;
class QLineEdit;

class FrmFNaviData : public QDialog, public LoggerImportHost, public BulkImportHost, public DeviceCheckOwner {
    Q_OBJECT
public:
    explicit FrmFNaviData(QWidget* parent = nullptr);
    ~FrmFNaviData() override;

    void Read_Click();
    void cmdClear_Click();
    void lblHard_DblClick();
    void WriteOpMsg(const QString& text) override;
    bool ReadingFlag() const { return import_->ReadingFlag() || bulk_->Running(); }
    LoggerImport& Import() { return *import_; }
    BulkImport& Bulk() { return *bulk_; }

    // Selects the list item whose data is the number typed (empty: "未选択"); asks otherwise.
    static bool SelectListById(const QString& text, QComboBox* list);
    void LoadHardList();
    void LoadTruckList();
    void LoadDriverList();
    // Looks for the logger's port and shows it on the lamp and the status bar.
    void FindPort();
    // The sysfs root and device folder the port is looked for in (tests lay out their own).
    void SetPortSearch(const QString& sysfsRoot, const QString& deviceFolder);

    // DeviceCheckOwner: a device came or went; look again in 100 ms.
    void StartDeviceCheckTimer() override;
    QTimer& DeviceCheck() { return deviceCheck_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormLoad();
    void cmbHard_Click();
    void cmbDriver_Click();
    void cmbTruck_Click();
    bool txtEdit_Validate(QLineEdit* box);

    // BulkImportHost
    QStringList DriverItems() const override;
    int TruckItemOf(qint32 truckNo) const override;
    void SelectDriverItem(int index) override;
    void SelectTruckItem(int index) override;

    // LoggerImportHost
    void ClearLog() override;
    void SetWindowEnabled(bool enabled) override;
    void StartReadTimer() override;
    int HardKind() const override { return hardKind_; }
    qint32 SelectedDriverId() const override;
    qint32 SelectedTruckNo() const override;
    void FocusList(int which) override;
    void SetProgress(int percent) override;
    void ClearProgress() override;
    void ShowDatabaseUsage() override;
    void OpenEntryForm(const QString& formName, const QString& tripId) override;
    void PrintDailyReport(const QString& tripIds) override;
    QWidget* Owner() override { return this; }

    std::unique_ptr<Ui::FrmFNaviData> ui;
    std::unique_ptr<LoggerImport> import_;
    std::unique_ptr<BulkImport> bulk_;
    QTimer deviceCheck_;
    class QLabel* serialPortPanel_ = nullptr;
    class QLabel* backupPathPanel_ = nullptr;
    QString sysfsRoot_ = QStringLiteral("/sys");
    QString deviceFolder_;
    int hardKind_ = 1;
    bool loadedFlag_ = false;
    bool validating_[2] = {false, false};
};
