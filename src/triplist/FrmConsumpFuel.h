#pragma once
// Consumed fuel of one trip: fuel consumed, idle fuel per hour and while idling; the fuel
// values of the trip's General row are written with it.
#include "triplist/FrmTripEntry.h"

#include <memory>

namespace Ui {
class FrmConsumpFuel;
}

class FrmConsumpFuel : public FrmTripEntry {
    Q_OBJECT
public:
    explicit FrmConsumpFuel(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmConsumpFuel() override;

protected:
    void LoadEntryRow() override;
    BoxCheck CheckBox(int i) override;
    bool CheckBeforeWrite() override;
    QStringList WrittenValues() const override;
    void WriteMessages(bool insert, bool ok, const QString& error) override;
    void NotifyList(DataOpen& list) override;

private:
    std::unique_ptr<Ui::FrmConsumpFuel> ui;
    void ShowFuelEconomy();
    void CalcIdleFuel();
    double ReptTotalDist = 0;
    qint64 IdlingTime = 0;   // seconds, without the idling with power take-off
};
