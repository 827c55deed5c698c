#pragma once
// Odometer readings at departure and return, and the fuel supplied, of one trip.
#include "triplist/FrmTripEntry.h"

#include <memory>

namespace Ui {
class FrmAccFlow;
}

class FrmAccFlow : public FrmTripEntry {
    Q_OBJECT
public:
    explicit FrmAccFlow(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmAccFlow() override;

protected:
    void LoadEntryRow() override;
    BoxCheck CheckBox(int i) override;
    bool CheckBeforeWrite() override;
    QStringList WrittenValues() const override;
    void WriteMessages(bool insert, bool ok, const QString& error) override;
    void NotifyList(DataOpen& list) override;

private:
    std::unique_ptr<Ui::FrmAccFlow> ui;
    void ShowDayDistance();
};
