/*
 * Shows copies of the owner's section captions and page number in a small frameless tool window,
 * with buttons that pass redraw and page moves on to the main screen. Two tables drive the work:
 * one lists the captions to copy and clear, the other gives their colour keys. The buttons change
 * nothing here themselves; new captions arrive with the next call of DispData.
 */
#include "mainwindow/FrmSepSectDisp.h"

#include "ui_FrmSepSectDisp.h"

#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowHelpers.h"
#include "mainwindow/CompactView.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// These object names are looked up both in the owner and in this form, so a label has to bear the
// same name in the two windows.
const char* const kCaptions[] = {"txtSecTimeStart", "txtSecTimeEnd", "txtSectAvgSpeed", "txtSectDist",
                                 "txtSectFlow",     "txtSectMileage", "txtEneLoss",     "PageNo"};
struct Coloring {
    const char* control;
    const char* fore;
    const char* back;
};
// Holds the same eight names as kCaptions, in another order; a new caption needs a row in each
// table. txtEneLoss borrows the time text colour but has no background key.
const Coloring kColors[] = {{"txtSecTimeStart", "dIntTime", "dIntTimeBK"}, {"txtSecTimeEnd", "dIntTime", "dIntTimeBK"},
                            {"txtEneLoss", "dIntTime", nullptr},           {"txtSectAvgSpeed", "dIntAvgSpeed", "dIntAvgSpeedBK"},
                            {"txtSectDist", "dIntDist", "dIntDistBK"},     {"txtSectFlow", "dIntFuel", "dIntFuelBK"},
                            {"txtSectMileage", "dIntMileage", "dIntMileageBK"}, {"PageNo", "dFontPage", "dFontPageBK"}};
} // namespace

FrmSepSectDisp::FrmSepSectDisp(QWidget* owner)
    : CompactSatellite(QStringLiteral("frmSepSectDisp"), owner,
                       Qt::Tool | Qt::FramelessWindowHint)
    , ui_(std::make_unique<Ui::FrmSepSectDisp>())
{
    ui_->setupUi(this);
    AddCaption();
    QPalette black = ui_->Frame1->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    ui_->Frame1->setPalette(black);
    // The least size is 1275 / 15 = 85 by 4710 / 15 = 314; a larger size hint takes precedence.
    setFixedSize(sizeHint().expandedTo(QSize(1275 / 15, 4710 / 15)));
    ColoringForm();
    SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
    Clear();
    // The main screen is looked up at each click and not kept, so the buttons do nothing while
    // there is none.
    connect(ui_->cmdRedraw, &QPushButton::clicked, this, [] {
        if (MainScreenInterface* main = TheMainScreen())
            main->Redraw();
    });
    connect(ui_->cmdMovePage_0, &QPushButton::clicked, this, [] {
        if (MainScreenInterface* main = TheMainScreen())
            main->PageMove(0);
    });
    connect(ui_->cmdMovePage_1, &QPushButton::clicked, this, [] {
        if (MainScreenInterface* main = TheMainScreen())
            main->PageMove(1);
    });
}

FrmSepSectDisp::~FrmSepSectDisp() = default;

void FrmSepSectDisp::DispData()
{
    // A caption the owner does not have is skipped and keeps its present text here.
    for (const char* name : kCaptions)
        if (QLabel* from = OwnerLabel(Owner(), QLatin1String(name)))
            findChild<QLabel*>(QLatin1String(name))->setText(from->text());
}

void FrmSepSectDisp::Clear()
{
    for (const char* name : kCaptions)
        findChild<QLabel*>(QLatin1String(name))->clear();
}

void FrmSepSectDisp::ColoringForm()
{
    for (const Coloring& c : kColors)
        Paint(findChild<QLabel*>(QLatin1String(c.control)), c.fore, c.back);
}

void FrmSepSectDisp::Snap()
{
    QWidget* main = Owner();
    // Without an owner there is nothing to stand beside, so the window stays where it is.
    if (!main)
        return;
    const QRect area = AvailableScreenArea(main);
    const QRect m = main->frameGeometry();
    // The own outer width matters when there is no room on the right: the left edge must then lie
    // that far from the screen's right edge.
    PlaceWindow(this, QPoint(SepSectDispLeft(area, m, OuterSize().width()), m.top()));
}
