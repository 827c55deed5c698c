#include "mainwindow/FrmZoom.h"

#include "ui_FrmZoom.h"

#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowHelpers.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

FrmZoom::FrmZoom(QWidget* owner)
    : CompactSatellite(QStringLiteral("frmZoom"), owner,
                       Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui::FrmZoom>())
{
    ui_->setupUi(this);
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
    // Once, when first shown (its size is final then): the top right corner of the screen.
    if (placed_)
        return;
    placed_ = true;
    PlaceTopRight(this);
}

void FrmZoom::closeEvent(QCloseEvent* event)
{
    // The view switch and the program's shutdown unregister the window before closing it; any
    // other close is the operator's close box, which returns to the normal view instead (and
    // that unloads this window).
    if (!Registered()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (MainScreenInterface* main = TheMainScreen())
        main->ChengeViewMode();
}
