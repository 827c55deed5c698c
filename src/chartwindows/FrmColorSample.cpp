/*
 * Shows a fixed legend window that Esc or the frame closes; either way closeEvent plays the zoom
 * animation and the object is then deleted.
 */
#include "chartwindows/FrmColorSample.h"

#include "ui_FrmColorSample.h"

#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"

#include <QCloseEvent>
#include <QKeyEvent>

FrmColorSample::FrmColorSample(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(std::make_unique<Ui::FrmColorSample>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    adjustSize();
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
}

FrmColorSample::~FrmColorSample() = default;

void FrmColorSample::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrmColorSample::closeEvent(QCloseEvent* event)
{
    // Runs before the event is accepted, while the window is still on the screen.
    AnimateTrayZoom(this, true);
    event->accept();
}
