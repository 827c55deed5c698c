#pragma once
// The temperature chart print dialog: which of the four temperature channels go on a
// temperature sheet. Shown modally for one use; every showing starts with all four ticked.
#include <QDialog>
#include <memory>

namespace Ui {
class FrmPrintSet;
}

class FrmPrintSet : public QDialog {
    Q_OBJECT
public:
    explicit FrmPrintSet(QWidget* owner = nullptr);
    ~FrmPrintSet() override;

    // The chosen channels, bit 1 temperature 1 .. 8 temperature 4; 0 when nothing was chosen.
    quint8 GetSelectTemp() const { return selectTemp_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::FrmPrintSet> ui_;
    quint8 selectTemp_ = 0;
};
