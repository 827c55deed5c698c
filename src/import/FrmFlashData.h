#pragma once
// "メモリカードの読み込み": the operator picks the card's drive and presses 読み込み; the read
// itself runs in CardImport, this window shows it (log, indicator, status panel) and keeps
// its settings (drive, daily report, eject). Closing it stops the import server.
#include "import/CardImport.h"

#include <QDialog>
#include <memory>

namespace Ui {
class FrmFlashData;
}
class ImportStatusPanel;

class FrmFlashData : public QDialog, public CardImportHost {
    Q_OBJECT
public:
    explicit FrmFlashData(QWidget* parent = nullptr);
    ~FrmFlashData() override;

    void Read_Click();
    void WriteOpMsg(const QString& text) override;
    bool ReadingFlag() const { return import_->ReadingFlag(); }
    CardImport& Import() { return *import_; }
    ImportStatusPanel& StatusPanel();

    // Fills the drive list with the mounted removable drives (mount point and label).
    void FillDriveList();
    // The mount point of the list's selection; empty without a drive.
    QString SelectedDrive() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormLoad();
    void chkOutNippou_Click(bool ticked);
    void chkEject_Click(bool ticked);

    // CardImportHost
    void SetReading(bool reading) override;
    bool SubRead() const override;
    bool EjectTicked() const override;
    void ShowDatabaseUsage() override;
    void OpenFuelEntry(qint32 tripId) override;
    QWidget* Owner() override { return this; }

    std::unique_ptr<Ui::FrmFlashData> ui;
    std::unique_ptr<CardImport> import_;
    bool loadedFlag_ = false;
};
