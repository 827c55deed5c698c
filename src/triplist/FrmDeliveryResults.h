/*
 * Declares the overrides through which the shared entry dialog loads, checks and writes a delivery
 * row.
 */
#pragma once
// Delivery results of one trip: the delivery instruction number and the odometer readings.
#include "triplist/FrmTripEntry.h"

#include <memory>

namespace Ui {
class FrmDeliveryResults;
}

class FrmDeliveryResults : public FrmTripEntry {
    Q_OBJECT
public:
    // A null db makes Db() use TheDb().
    explicit FrmDeliveryResults(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmDeliveryResults() override;

protected:
    void LoadEntryRow() override;
    BoxCheck CheckBox(int i) override;
    // Returns false, which stops the write, for a duplicate instruction number or a failed
    // duplicate check.
    bool CheckBeforeWrite() override;
    QStringList WrittenValues() const override;
    void WriteMessages(bool insert, bool ok, const QString& error) override;
    void NotifyList(DataOpen& list) override;
    void EnterKey(int i) override;

private:
    std::unique_ptr<Ui::FrmDeliveryResults> ui;
};
