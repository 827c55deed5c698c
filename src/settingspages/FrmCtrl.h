#pragma once
// The daily-report page: the outside report program's options, the templates of the report
// built here, the night hours the import server counts and colour printing.
#include "settings/DailyReportSettings.h"
#include "coregui/SettingsPage.h"

#include <array>
#include <memory>

namespace Ui {
class FrmCtrl;
}
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class FrmCtrl : public SettingsPage {
    Q_OBJECT
public:
    // `env` decides the tabs and the offered options; by default the running program's.
    explicit FrmCtrl(QWidget* parent = nullptr);
    FrmCtrl(const DailyReportEnvironment& env, QWidget* parent = nullptr);
    ~FrmCtrl() override;

    const DailyReportEnvironment& environment() const { return env_; }
    QWidget* tab(int index) const;
    QLineEdit* templateBox(int index) const;
    // The full path the template box keeps (its text is shortened to fit).
    QString templatePath(int index) const;
    QPushButton* refButton(int index) const;
    QPushButton* openButton(int index) const;
    QRadioButton* eventType(int index) const;
    QCheckBox* event(int index) const;
    QRadioButton* startTime(int index) const;
    QCheckBox* temp(int index) const;
    QCheckBox* spdRev() const;
    QCheckBox* spd70() const;
    QLineEdit* co2(int index) const;
    QCheckBox* diagnosis() const;   // chkQUIVe
    QRadioButton* baseDate(int index) const;
    QCheckBox* output() const;
    QCheckBox* editRept() const;
    QTimeEdit* midNight(int index) const;
    QCheckBox* colour() const;
    QWidget* printFrame() const;

protected:
    bool CheckPage() override;
    bool StoreValues(QString& error) override;
    void OnOk() override;

private:
    void load();
    void setTemplate(int index, const QString& path);
    void chooseTemplate(int index);
    void openTemplate(int index);
    void applySpdRev();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<Ui::FrmCtrl> ui;
    DailyReportEnvironment env_;
    std::array<QString, 3> paths_;
    bool loaded_ = false;
};
