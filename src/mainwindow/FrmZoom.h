#pragma once
// The compact view's small always-on-top window above the main window's top right corner: its
// button, and its close box, return to the normal view.
#include "mainwindow/CompactSatellite.h"

#include <QElapsedTimer>
#include <QPoint>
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
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Ui::FrmZoom> ui_;
    bool placed_ = false;
    bool framed_ = false;   // placed again once the window manager's frame was known
    QPoint place_;           // where the frame was put then
    QElapsedTimer sincePlaced_;
};
