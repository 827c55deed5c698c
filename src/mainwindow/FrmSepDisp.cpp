/*
 * Shows copies of five readout captions of the owner window in a small frameless tool window. One
 * table ties each value label to its title and colour keys, and copying, clearing and colouring
 * all walk it. Values are taken over only when DispData is called, and Snap places the window
 * again from the owner's current frame.
 */
#include "mainwindow/FrmSepDisp.h"

#include "ui_FrmSepDisp.h"

#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "mainwindow/CompactView.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// The five readouts: title, value, its text and background colour keys.
struct Readout {
    const char* title;
    const char* value;
    const char* fore;
    const char* back;
};
// The value name serves as the object name in both windows, so a new row needs a QLabel of that
// name here as well as in the owner.
const Readout kReadouts[] = {{"lblTSpeed", "SpeedDisp", "dFontSpeed", "dFontSpeedBK"},
                             {"lblTRev", "RevDisp", "dFontRev", "dFontRevBK"},
                             {"lblTMil", "MileageDsp", "dFontMileage", "dFontMileageBK"},
                             {"lblTDist", "DistDisp", "dFontDist", "dFontDistBK"},
                             {"lblTFlow", "AccFlowDsp", "dFontFuel", "dFontFuelBK"}};
} // namespace

FrmSepDisp::FrmSepDisp(QWidget* owner)
    : CompactSatellite(QStringLiteral("frmSepDisp"), owner,
                       Qt::Tool | Qt::FramelessWindowHint)
    , ui_(std::make_unique<Ui::FrmSepDisp>())
{
    ui_->setupUi(this);
    AddCaption();
    QPalette black = ui_->Frame1->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    ui_->Frame1->setPalette(black);
    // The form's own hint wins when it is larger; the least size is 1080 / 15 = 72 by 3060 / 15 =
    // 204.
    setFixedSize(sizeHint().expandedTo(QSize(1080 / 15, 3060 / 15)));
    ColoringForm();
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    Clear();
}

FrmSepDisp::~FrmSepDisp() = default;

void FrmSepDisp::DispData()
{
    // A readout not found in the owner keeps the text it had here.
    for (const Readout& r : kReadouts)
        if (QLabel* from = OwnerLabel(Owner(), QLatin1String(r.value)))
            findChild<QLabel*>(QLatin1String(r.value))->setText(from->text());
}

void FrmSepDisp::Clear()
{
    for (const Readout& r : kReadouts)
        findChild<QLabel*>(QLatin1String(r.value))->clear();
}

void FrmSepDisp::ColoringForm()
{
    for (const Readout& r : kReadouts) {
        // Titles share one text colour key and have no background key, hence the null pointer.
        Paint(findChild<QLabel*>(QLatin1String(r.title)), "dText", nullptr);
        Paint(findChild<QLabel*>(QLatin1String(r.value)), r.fore, r.back);
    }
}

void FrmSepDisp::Snap()
{
    QWidget* main = Owner();
    if (!main)
        return;
    const QRect area = AvailableScreenArea(main);
    const QRect m = main->frameGeometry();
    // The outer width is needed because the window stands to the left of the main window, so its
    // left edge depends on how wide it is.
    PlaceWindow(this, QPoint(SepDispLeft(area, m, OuterSize().width()), m.top()));
}
