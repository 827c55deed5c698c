#pragma once
// "ボタン名編集": the six option-button names of one owner. The caller sets DriverID (the owner
// whose row the trip loader reads) and DriverName, shows the dialog modally and reads Value:
// 1 after a save, 0 otherwise.
#include <QDialog>
#include <memory>

namespace Ui {
class FrmOptionName;
}
class DbConnection;

class FrmOptionName : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int DriverID WRITE SetDriverID READ driverId)
    Q_PROPERTY(QString DriverName WRITE SetDriverName READ driverName)
    Q_PROPERTY(int Value READ Value)
public:
    explicit FrmOptionName(QWidget* parent = nullptr);
    ~FrmOptionName() override;

    void SetDriverID(int id) { driverId_ = id; }
    void SetDriverName(const QString& name) { driverName_ = name; }
    int driverId() const { return driverId_; }
    QString driverName() const { return driverName_; }
    int Value() const { return value_; }
    // The connection the names are read from and written to (the program's by default).
    void SetDb(DbConnection* db) { db_ = db; }

    void cmdExec_Click(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormLoad();
    bool SaveOptionNames();

    std::unique_ptr<Ui::FrmOptionName> ui;
    int driverId_ = 0;
    QString driverName_;
    int value_ = 0;
    bool loaded_ = false;
    DbConnection* db_ = nullptr;
};
