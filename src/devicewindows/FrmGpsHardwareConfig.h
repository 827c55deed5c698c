#pragma once
// The logger configuration page of the settings window ("GPSロガー設定" / "本体設定"): the
// connected logger's port, model and firmware, the unit's alarm thresholds read into the boxes
// and written back, stored defaults, and the hidden maintenance commands. The commands
// themselves are the plain classes of UnitSettings.h and LoggerMaintenance.h; the page maps its
// controls to their record and back and keeps itself disabled while one runs.
#include "coregui/WindowHooks.h"
#include "devices/UnitSettings.h"
#include "platform/GpsCom.h"

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

namespace Ui {
class FrmGpsHardwareConfig;
}
class QLabel;
class QLineEdit;
class QPushButton;

class FrmGpsHardwareConfig : public QWidget, public DeviceCheckOwner {
    Q_OBJECT
public:
    explicit FrmGpsHardwareConfig(QWidget* parent = nullptr);
    ~FrmGpsHardwareConfig() override;

    // Where the logger's port is looked for (tests lay out their own trees); the check runs
    // again at once.
    void SetPortSearch(const QString& sysfsRoot, const QString& deviceFolder);
    // DeviceCheckOwner: a device came or went; look again in 100 ms.
    void StartDeviceCheckTimer() override;
    QTimer& DeviceCheck() { return deviceCheck_; }
    // Finds the logger's port, shows it with the lamp and, with the details toggle on, asks the
    // unit for its model.
    void RunDeviceCheck();

    // The controls as the commands' record, and back.
    UnitPageValues PageValues() const;
    void SetPageValues(const UnitPageValues& values);
    QLineEdit* Box(int index) const;
    QPushButton* Button(int index) const;
    // Checks a box as leaving it does: false when its text was refused and the last accepted
    // text put back.
    bool ValidateBox(int index);

    bool HiddenDisplayToggle() const { return hiddenDisplay_; }
    bool DetailsToggle() const { return details_; }
    bool CommunicationBusy() const { return communicationBusy_; }
    QColor LampColour() const;

public slots:
    // The hidden gestures, also reachable here since window managers often take Ctrl+Alt clicks:
    // the right click with Shift, Ctrl and Alt on "接続ポート" ...
    void ToggleHiddenDisplay();
    // ... the double-click on "接続ロガー" ...
    void ToggleDetails();
    // ... and the right click with Shift, Ctrl and Alt on buttons 0, 10, 11 and 12.
    void cmdSet_Gesture(int index);
    // A click on a command button.
    void cmdSet_Click(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int Kind() const;
    void QueryModel();
    void ShowModelLine();
    void SetKindControlsVisible(bool toggle);
    void SetRangeToolTips();
    void SetUnitButtonsEnabled(bool enabled);
    void SetIndicator(bool on);
    void IndicatorTick();
    void SetBusy(bool busy);
    ToolCommandHooks Hooks();
    void FocusBox(int index);

    std::unique_ptr<Ui::FrmGpsHardwareConfig> ui;
    std::array<QLineEdit*, 9> boxes_{};
    std::array<QString, 9> accepted_;   // the last accepted text of each box
    clsGpsCom gps_;
    LoggerToolConversation conv_;
    QTimer deviceCheck_;
    QTimer readTimer_;
    QString sysfsRoot_ = QStringLiteral("/sys");
    QString deviceFolder_;
    bool details_ = false;
    bool hiddenDisplay_ = false;
    bool communicationBusy_ = false;
    bool savedMinSizeGuard_ = false;
    bool frameBusy_ = false;   // the running command also disables the settings frame and tree
    bool unloaded_ = false;
};
