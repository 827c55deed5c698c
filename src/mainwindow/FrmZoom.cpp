#include "mainwindow/FrmZoom.h"

#include "ui_FrmZoom.h"

#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/CompactView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

FrmZoom::FrmZoom(QWidget* owner)
    : CompactSatellite(QStringLiteral("frmZoom"), owner,
                       Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui_(std::make_unique<Ui::FrmZoom>())
{
    ui_->setupUi(this);
    AddCaption();
    // The stated outer size, its title strip and border inside it.
    setFixedSize(1620 / 15, 855 / 15);
    AnimateTrayZoom(this, false);
    SetWindowAlpha(this, 230, true);
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    connect(ui_->cmdBig, &QPushButton::clicked, this, [] {
        if (MainScreenInterface* main = TheMainScreen())
            main->ChengeViewMode();
    });
}

FrmZoom::~FrmZoom() = default;

void FrmZoom::Snap()
{
    // Once, when first shown (its size is final then): beside the main window it returns to
    // the normal view, where it covers no window's title.
    if (placed_)
        return;
    placed_ = true;
    QWidget* main = Owner();
    if (!main) {
        PlaceTopRight(this);
        return;
    }
    // The readout and section windows were placed when shown, perhaps before the window manager
    // framed the main window again after the switch: they take their places against the main
    // window's frame now, as this one does, so that no window lies over another's title.
    for (const char* name : {"frmSepDisp", "frmSepSectDisp"})
        if (auto* w = qobject_cast<CompactSatellite*>(WindowRegistry::Find(QLatin1String(name))); w && w->isVisible())
            w->Snap();
    const QWidget* section = WindowRegistry::Find(QStringLiteral("frmSepSectDisp"));
    const QRect sectionFrame = section && section->isVisible() ? section->frameGeometry() : QRect();
    const QWidget* legend = WindowRegistry::Find(QStringLiteral("frmColorSample"));
    const QRect legendFrame = legend && legend->isVisible() ? legend->frameGeometry() : QRect();
    PlaceWindow(this, ZoomTopLeft(AvailableScreenArea(main), main->frameGeometry(), sectionFrame, frameGeometry().size(),
                                  legendFrame));
}

void FrmZoom::closeEvent(QCloseEvent* event)
{
    // The view switch and the program's shutdown unregister the window before closing it; any
    // other close (the desktop's close command) returns to the normal view instead (and that
    // unloads this window).
    if (!Registered()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (MainScreenInterface* main = TheMainScreen())
        main->ChengeViewMode();
}
