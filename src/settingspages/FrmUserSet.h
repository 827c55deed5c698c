#pragma once
// The administrator page: the ID and password of the account that guards the settings window.
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmUserSet;
}
class QLineEdit;

class FrmUserSet : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmUserSet(QWidget* parent = nullptr);
    ~FrmUserSet() override;

    QString passwordTag(int box) const { return tags_[box]; }

protected:
    bool CheckPage() override;
    bool StoreValues(QString& error) override;
    bool StoresToDatabase() const override { return true; }
    void OnOk() override;

private:
    void takePassword(int box);
    QLineEdit* edit(int index) const;

    std::unique_ptr<Ui::FrmUserSet> ui;
    QString tags_[3];
};
