#pragma once
// The GPS preference page: which items a logger record carries and the thresholds of the
// logger's four alarms, kept in GpsPreference and in the logger record of the configuration.
#include "core/GlobalConfig.h"
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmGpsPreferenceConfig;
}
class QCheckBox;
class QLineEdit;

class FrmGpsPreferenceConfig : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmGpsPreferenceConfig(QWidget* parent = nullptr);
    ~FrmGpsPreferenceConfig() override;

    QLineEdit* edit(int box) const;
    // The box of log bit n; none for bit 18.
    QCheckBox* log(int bit) const;

protected:
    bool StoreValues(QString& error) override;
    bool StoresToDatabase() const override { return true; }
    void OnOk() override;

private:
    void sidClicked();

    std::unique_ptr<Ui::FrmGpsPreferenceConfig> ui;
    GpsLoggerConfig pending_;   // what the save wrote, taken into the configuration once committed
};
