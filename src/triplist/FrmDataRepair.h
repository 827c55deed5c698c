#pragma once
// The trip correction dialog: moves one GPS-logger trip to another driver, another vehicle or
// both. The caller writes ID, DriverID and TruckNo, shows it modally and reads GetRet.
#include <QDialog>
#include <QPalette>
#include <memory>

class DbConnection;
class QComboBox;
class QLineEdit;

namespace Ui {
class FrmDataRepair;
}

class FrmDataRepair : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int ID READ tripId WRITE setID)
    Q_PROPERTY(int DriverID READ driverId WRITE setDriverID)
    Q_PROPERTY(int TruckNo READ truckNo WRITE setTruckNo)
    Q_PROPERTY(int GetRet READ GetRet)
public:
    explicit FrmDataRepair(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmDataRepair() override;

    void setID(int id);
    void setDriverID(int id);
    void setTruckNo(int no);
    int GetRet() const { return ret_; }
    int tripId() const { return tripId_; }
    int driverId() const { return currentDriver_; }
    int truckNo() const { return currentTruck_; }

    // Prepares the dialog (done by the first showing when not called before).
    void InitRepairForm();
    // Applies a typed number to its pick list (0 drivers, 1 vehicles).
    bool CheckInputID(const QString& text, int index);
    bool ExecRepair();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRepairList(int index);
    void cmbData_Click(int index);
    bool BoxMatchesList(int index) const;
    QLineEdit* Box(int index) const;
    QComboBox* List(int index) const;
    DbConnection& Db() const;

    std::unique_ptr<Ui::FrmDataRepair> ui;
    DbConnection* db_ = nullptr;
    qint32 ret_ = 0;
    qint32 tripId_ = 0;
    qint32 currentDriver_ = 0;
    qint32 currentTruck_ = 0;
    bool loaded_ = false;
    bool testing_[2] = {false, false};
    QPalette boxPalette_;
};
