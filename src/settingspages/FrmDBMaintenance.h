#pragma once
// The maintenance window: deletes every trip that started before the chosen month with all its
// rows, after an optional backup (a dump file, or in the GPS-logger model an export folder).
#include <QDialog>

#include <QDate>
#include <memory>

namespace Ui {
class FrmDBMaintenance;
}
class JobIndicator;

class FrmDBMaintenance : public QDialog {
    Q_OBJECT
public:
    explicit FrmDBMaintenance(QWidget* parent = nullptr);
    ~FrmDBMaintenance() override;

    // "データ削除", as clicking it does.
    void cmdDeleteClick();
    void setPickedMonth(const QDate& date);
    // True when the last command deleted trips.
    int deletedTrips() const { return deletedTrips_; }

private:
    void backupOptionClicked(int index);
    void chooseFolder();
    bool backupDatabase();
    void purgeOperationData();

    std::unique_ptr<Ui::FrmDBMaintenance> ui;
    JobIndicator* indicator_ = nullptr;
    bool loaded_ = false;
    bool exportBackup_ = false;
    int deletedTrips_ = 0;
};
