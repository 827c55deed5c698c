#pragma once
// The database page: the data source, login and database the program works on (a change
// reconnects at once and reads the new database's model and tables), the two start-up options,
// and the registration of a SQL Server login.
#include "coregui/SettingsPage.h"

#include <functional>
#include <memory>

namespace Ui {
class FrmDatabaseConfig;
}
class QLineEdit;

class FrmDatabaseConfig : public SettingsPage {
    Q_OBJECT
public:
    explicit FrmDatabaseConfig(QWidget* parent = nullptr);
    ~FrmDatabaseConfig() override;

    // The password boxes keep the password itself here; the box shows a mask.
    QString passwordTag(int box) const;
    // How a reconnect ends a running import server (tests watch it).
    void setImportServerStopper(std::function<void()> stopper) { stopImportServer_ = std::move(stopper); }
    // "登録", as clicking it does.
    bool ClickRegister();

protected:
    bool StoreValues(QString&) override { return true; }
    bool CheckPage() override;
    void OnOk() override;

private:
    bool saveDatabasePage();
    void takePassword(int box);
    void passwordChanged(int box);
    QLineEdit* edit(int index) const;

    std::unique_ptr<Ui::FrmDatabaseConfig> ui;
    QString tags_[6];
    std::function<void()> stopImportServer_;
};
