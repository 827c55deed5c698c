#pragma once
// The compact view's small always-on-top window above the main window's top right corner: its
// button returns to the normal view. Too narrow for the desktop's title bar, whose buttons would
// leave its title "·", it has a fixed border of its own with its title whole in a strip at its
// top, and no minimise, maximise or close box.
#include "mainwindow/CompactSatellite.h"

#include <memory>

namespace Ui {
class FrmZoom;
}

class FrmZoom : public CompactSatellite {
    Q_OBJECT
public:
    explicit FrmZoom(QWidget* owner = nullptr);
    ~FrmZoom() override;

    Ui::FrmZoom& Form() { return *ui_; }
    // Its place beside the main window (ZoomTopLeft), taken when first shown.
    void Snap() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::FrmZoom> ui_;
    bool placed_ = false;
};
