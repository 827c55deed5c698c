/*
 * Declares the one-value variant of the shared entry dialog, whose check depends on a total read
 * while loading.
 */
#pragma once
// Expressway distance of one trip, against the trip's total distance.
#include "triplist/FrmTripEntry.h"

#include <memory>

namespace Ui {
class FrmHighwayDistance;
}

class FrmHighwayDistance : public FrmTripEntry {
    Q_OBJECT
public:
    explicit FrmHighwayDistance(QWidget* parent = nullptr, DbConnection* db = nullptr);
    ~FrmHighwayDistance() override;

protected:
    void LoadEntryRow() override;
    BoxCheck CheckBox(int i) override;

    QStringList WrittenValues() const override;
    void WriteMessages(bool insert, bool ok, const QString& error) override;
    void NotifyList(DataOpen& list) override;
    void EnterKey(int i) override;

private:
    std::unique_ptr<Ui::FrmHighwayDistance> ui;
    void ShowGeneralRoadDistance();
    // Filled by LoadEntryRow, then used by CheckBox and ShowGeneralRoadDistance, so loading must
    // come first. It stays 0 until a total is read.
    double ReptTotalDist = 0;
};
