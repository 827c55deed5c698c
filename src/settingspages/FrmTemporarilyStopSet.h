#pragma once
// The stop-sign check page: the defaults of the temporary-stop check (stop judgement time,
// how the standing time is counted, stop upper speed, intersection radius and approach
// direction range) that a place's approach direction takes when it has none of its own.
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmTemporarilyStopSet;
}
class QLineEdit;
class QPushButton;

class FrmTemporarilyStopSet : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmTemporarilyStopSet(QWidget* parent = nullptr);
    ~FrmTemporarilyStopSet() override;

    QLineEdit* edit(int box) const;
    // 0 "連続", 1 "エリア計".
    QPushButton* stopCont(int index) const;

protected:
    bool StoreValues(QString& error) override;

private:
    std::unique_ptr<Ui::FrmTemporarilyStopSet> ui;
};
