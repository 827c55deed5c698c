#pragma once
// "区間データ": the compact view's section window, copies of the main window's section captions
// and page number, with the redraw and page buttons.
#include "mainwindow/CompactSatellite.h"

#include <memory>

namespace Ui {
class FrmSepSectDisp;
}

class FrmSepSectDisp : public CompactSatellite {
    Q_OBJECT
public:
    explicit FrmSepSectDisp(QWidget* owner = nullptr);
    ~FrmSepSectDisp() override;

    // Copies the eight section captions of the main window.
    void DispData();
    // Empties them.
    void Clear();
    void ColoringForm();
    // To the right of the main window at its top, or flush with the screen's right edge.
    void Snap() override;

    Ui::FrmSepSectDisp& Form() { return *ui_; }

private:
    std::unique_ptr<Ui::FrmSepSectDisp> ui_;
};
