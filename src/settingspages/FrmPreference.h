#pragma once
// The measurement page: sudden acceleration detection, idling and wave measurement, the
// congestion detection of the classic model and, in the GPS-logger model, the event-button
// restriction, the non-evaluation area and the engine on/off measurement of GPS tracks.
#include "coregui/SettingsPage.h"

#include <memory>

namespace Ui {
class FrmPreference;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
struct MeasureSettings;

class FrmPreference : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmPreference(QWidget* parent = nullptr);
    ~FrmPreference() override;

    QLineEdit* edit(int box) const;
    // (0) and (1) of optWkIdl, optOptLimit, optDeadCircle and optEngineOnOff.
    QRadioButton* workIdling(int index) const;
    QRadioButton* optLimit(int index) const;
    QRadioButton* deadCircle(int index) const;
    QRadioButton* engineOnOff(int index) const;
    QCheckBox* accumRevoEx() const;
    QCheckBox* enginebrake() const;
    QCheckBox* dispEventEngine() const;
    QLabel* spdDist() const;
    QWidget* frame(const char* name) const;

protected:
    bool StoreValues(QString& error) override;
    bool StoresToDatabase() const override { return true; }
    void OnOk() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    MeasureSettings values() const;
    // The check on leaving a box; false when the focus must stay in it.
    bool checkBox(int box);
    void enableAccumRevo();
    void enableEngine();
    bool isGesture(QMouseEvent* event) const;
    void toggleDeadZone();
    void toggleEventSpeed();
    void toggleEngine();

    std::unique_ptr<Ui::FrmPreference> ui;
    bool loaded_ = false;
    bool gps_ = false;
};
