#pragma once
// The logon dialog: chooses the data source and the login, connects, stores the login and
// hands over to the main window; Cancel (or Esc) ends the program.
#include "core/LoginInfo.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class FrmODBCLogon;
}

// The login the dialog assembles: in hosted-server mode the data source, engine and database
// of the current login; otherwise the chosen entry (position 0, "(なし)", or none is no
// choice and gives nullopt), its engine and the database box. User and password always.
struct LogonChoice {
    int listIndex = -1;
    QString dsn;
    int engine = 0;
    QString dbn;
    QString uid;
    QString pwd;
};
std::optional<LoginInfo> AssembleLogin(const LogonChoice& choice, bool hostedServerMode, const LoginInfo& current);
// Stores the login in Vantelo/Login: ViewLogon, UID and PWD; DBEngine, DSN and DBN when not in
// hosted-server mode; then AppPath, the program folder.
void SaveLoginSettings(const LoginInfo& login, bool hostedServerMode);

class FrmODBCLogon : public QDialog {
    Q_OBJECT
public:
    // openMainWindow creates, loads and shows the main window once the connection is open.
    explicit FrmODBCLogon(std::function<bool()> openMainWindow, QWidget* parent = nullptr);
    ~FrmODBCLogon() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormLoad();
    void cmdOK_Click();
    void setControlsEnabled(bool enabled);

    std::unique_ptr<Ui::FrmODBCLogon> ui;
    std::function<bool()> openMainWindow_;
    bool hosted_ = false;
};
