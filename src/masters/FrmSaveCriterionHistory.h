#pragma once
// The settings page "走行データテンプレート": re-applies the vehicles' current evaluation
// templates to the stored GPS-logger trips of a period, for all vehicles or for the ticked
// trips of one. A child page of the settings window.
#include <QWidget>
#include <memory>

class DbConnection;
class QDateEdit;
class QTreeWidgetItem;

namespace Ui {
class FrmSaveCriterionHistory;
}

class FrmSaveCriterionHistory : public QWidget {
    Q_OBJECT
public:
    explicit FrmSaveCriterionHistory(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmSaveCriterionHistory() override;

    // The temporary-stop feature (from the configuration; tests set it).
    bool UseTemporarilyStop = false;

    // A date picker's calendar closed: the vehicle list and the mode's selection follow.
    void DayCloseUp();
    // "適用".
    void ApplyHistory();

private:
    void InitWindow();
    void ModeChanged();
    void SelectForMode();
    void FillTruckCombo();
    void FillTripList();
    void SetAllChecks(bool checked);
    bool allVehicles() const;
    qint32 selectedTruck() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    DbConnection& db();

    std::unique_ptr<Ui::FrmSaveCriterionHistory> ui;
    DbConnection* db_;
    bool loaded_ = false;
    QList<QObject*> calendarPopups_;
    // The row under the last press and its tick then: a click toggles it only where the
    // list has not already done so.
    QTreeWidgetItem* pressedItem_ = nullptr;
    Qt::CheckState pressedState_ = Qt::Unchecked;
};
