#pragma once
// "走行データ": the compact view's readout window, copies of the main window's five readouts.
#include "mainwindow/CompactSatellite.h"

#include <memory>

namespace Ui {
class FrmSepDisp;
}

class FrmSepDisp : public CompactSatellite {
    Q_OBJECT
public:
    explicit FrmSepDisp(QWidget* owner = nullptr);
    ~FrmSepDisp() override;

    // Copies the readout captions of the main window.
    void DispData();
    // Empties the five value captions.
    void Clear();
    void ColoringForm();
    // To the left of the main window at its top, or at the screen's left edge.
    void Snap() override;

    Ui::FrmSepDisp& Form() { return *ui_; }

private:
    std::unique_ptr<Ui::FrmSepDisp> ui_;
};
