#pragma once
// The general page: company code, support-sheet folder, import server port, operation-data
// backup, map and address folders with the place-match radius and the map display switches,
// and whether the main window may be resized.
#include "core/GlobalConfig.h"
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmAdminBaseConfig;
}
class QCheckBox;
class QLineEdit;
class QRadioButton;

class FrmAdminBaseConfig : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmAdminBaseConfig(QWidget* parent = nullptr);
    ~FrmAdminBaseConfig() override;

    QLineEdit* edit(int box) const;
    QCheckBox* backup() const;
    QCheckBox* houseScale() const;
    QRadioButton* addressOn() const;
    QCheckBox* mainResize() const;
    // Opens the folder picker of a folder box (1, 3, 4 or 5), as a double click does.
    void PickFolder(int box);

protected:
    bool StoresToDatabase() const override;
    bool StoreValues(QString& error) override;
    void OnOk() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CompanyIds typedCompany() const;
    bool companyChanged() const;

    std::unique_ptr<Ui::FrmAdminBaseConfig> ui;
};
