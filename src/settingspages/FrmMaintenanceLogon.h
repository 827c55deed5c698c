#pragma once
// The small logon that guards the settings window and the database windows.
#include <QDialog>
#include <memory>

namespace Ui {
class FrmMaintenanceLogon;
}

class FrmMaintenanceLogon : public QDialog {
    Q_OBJECT
public:
    explicit FrmMaintenanceLogon(QWidget* parent = nullptr);
    ~FrmMaintenanceLogon() override;

    // 1 the administration tool, 2 export and import, any other number database maintenance.
    void SetMode(int mode);
    int mode() const { return mode_; }
    bool GetLogonFlg() const { return logonFlg_; }


private:
    void ok();
    void setBusy(bool busy);

    std::unique_ptr<Ui::FrmMaintenanceLogon> ui;
    int mode_ = 0;
    bool logonFlg_ = false;
};

// Shows a fresh logon modally in `mode`; true when the logon succeeded.
bool ShowMaintenanceLogon(int mode, QWidget* parent = nullptr);
