#pragma once
// The page that takes over the shared settings of another installation's settings file,
// after two confirmations, and then ends the program so that the next start reads them.
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmIniFileCopy;
}

class FrmIniFileCopy : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmIniFileCopy(QWidget* parent = nullptr);
    ~FrmIniFileCopy() override;

protected:
    bool StoreValues(QString&) override { return true; }
    void OnOk() override;   // 実行

private:
    void chooseFile();

    std::unique_ptr<Ui::FrmIniFileCopy> ui;
};
