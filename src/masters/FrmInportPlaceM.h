#pragma once
// "場所マスター取込": registers, updates and deletes places from a CSV file (PlaceCsvImport).
#include <QDialog>
#include <memory>

namespace Ui {
class FrmInportPlaceM;
}

class FrmInportPlaceM : public QDialog {
    Q_OBJECT
public:
    explicit FrmInportPlaceM(QWidget* parent = nullptr);
    ~FrmInportPlaceM() override;

    void cmdExec_Click();
    void cmdClose_Click();

private:
    std::unique_ptr<Ui::FrmInportPlaceM> ui;
};

// Registers the form "frmInportPlaceM" for the main window's batch menu.
void RegisterPlaceImportForm();
