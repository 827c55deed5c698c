#pragma once
// The export/import window: exports every table of the database into a folder (optionally one
// password-protected archive), imports such an export in place of the database's data, or
// empties the database ("全削除") or its operation data ("削除", options the stored mode alone
// selects). The work is done by the jobs of the database administration (dbadmin); the window shows, asks and reports.
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class FrmDBBackup;
}
class JobIndicator;

class FrmDBBackup : public QDialog {
    Q_OBJECT
public:
    explicit FrmDBBackup(QWidget* parent = nullptr);
    ~FrmDBBackup() override;

    // The temporary folder into which a packed export is unpacked.
    QString tempFolder() const { return tempFolder_; }
    // How an import ends a running import server (tests watch it).
    void setImportServerStopper(std::function<void()> stopper) { stopImportServer_ = std::move(stopper); }
    // "開始", as clicking it does; true when the job completed.
    bool cmdStartClick();
    // Picks the job (0 export, 1 import, 2 delete all, 3 delete operation data).
    void selectJob(int index);
    int selectedJob() const;

    // Closing stores the job choice and removes the temporary folder.
    void done(int result) override;

private:
    void jobChosen(int index);
    void chooseFolder();
    bool checkExportData(bool warn);
    QString jobName(int index) const;

    std::unique_ptr<Ui::FrmDBBackup> ui;
    JobIndicator* indicator_ = nullptr;
    QString tempFolder_;
    std::function<void()> stopImportServer_;
    bool closed_ = false;
};
