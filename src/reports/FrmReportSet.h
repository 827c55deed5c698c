#pragma once
// The report settings page of the settings window: whether the batch wave-index ranking
// prints the event-button press counts. OK stores the choice, キャンセル drops it.
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmReportSet;
}
class QPushButton;
class QRadioButton;

class FrmReportSet : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmReportSet(QWidget* parent = nullptr);
    ~FrmReportSet() override;

    // optRankingOptPrint(0) "あり", (1) "なし".
    QRadioButton* option(int index) const;
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;

protected:
    bool StoreValues(QString& error) override;

private:
    std::unique_ptr<Ui::FrmReportSet> ui;
};
