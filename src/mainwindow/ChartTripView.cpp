/*
 * Shows the open trip on the main window: the drawn plane, the captions around it, the cursor
 * readouts and the marked section. LoadDayPage fills the captions of a page, RedrawChart resets
 * the readouts and hands geometry, switches and settings to the plane, and PointerMove moves the
 * cursor and refreshes the values under it. A section runs from StartSection through EndSection to
 * the statistics, with selectionOpen_ and selectionLeft_ holding its state in between. Many
 * controls are found by object name, and a missing one is skipped.
 */
#include "mainwindow/CompactView.h"
#include "mainwindow/ChartTripView.h"

#include "ui_MainScreen.h"

#include "chart/GraphPlaneWidget.h"
#include "core/GlobalConfig.h"
#include "coregui/RouteMapInterface.h"
#include "core/ValueConverters.h"
#include "mainwindow/ChartColorTable.h"
#include "mainwindow/ChartReadouts.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MainScreen.h"
#include "trip/TripData.h"

#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

ChartTripView::ChartTripView(MainScreen& screen) : ChartViewBase(screen)
{
    QWidget* host = screen_.Form().GraphPlane;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    plane_ = new GraphPlaneWidget(host);
    // MainScreen finds the picture by this name for its pointer filter and its key handling, so
    // the name must change in both places or in neither.
    plane_->setObjectName(QStringLiteral("GraphPlanePicture"));
    layout->addWidget(plane_);
    QObject::connect(plane_, &GraphPlaneWidget::pointerMoved, plane_, [this](qint32 second, Qt::MouseButtons buttons) {
        // Moves with a button held leave the cursor where it is, as they do in
        // MainScreen::PointerEvent.
        if (buttons == Qt::NoButton)
            PointerMove(second);
    });
}

// Works through the "text" property, so labels and edit fields are served alike.
void ChartTripView::setText(const QString& name, const QString& text)
{
    if (QObject* w = screen_.findChild<QObject*>(name))
        w->setProperty("text", text);
}

bool ChartTripView::checked(const QString& name) const
{
    const QAction* a = screen_.findChild<QAction*>(name);
    // A menu entry that does not exist counts as not ticked.
    return a && a->isChecked();
}

void ChartTripView::showAccDecBars(const AccelerationBars& bars)
{
    Ui::MainScreen& f = screen_.Form();
    f.ProgBarAcc->setValue(bars.ProgBarAcc);
    f.ProgBarDec->setValue(bars.ProgBarDec);
    f.lblAcc->setText(bars.lblAcc);
    f.lblDec->setText(bars.lblDec);
    // The red of a sudden change goes with its figure: a cleared "0" is in the chart's text colour.
    const QColor text = ColorFromStored(TheConfig().ColorConfig.ChartColors[15]);
    for (auto [label, red] : {std::pair{f.lblAcc, bars.AccRed}, std::pair{f.lblDec, bars.DecRed}}) {
        // A palette is changed on a copy and set back, because the label gives out its own only
        // for reading.
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : text);
        label->setPalette(pal);
    }
}

// Puts the window into its state without a trip. The data is emptied first, so whatever reads the
// trip during the later steps finds no old values.
void ChartTripView::ClearTripView()
{
    try {
        ClearOpData(TheTrip());
        Ui::MainScreen& f = screen_.Form();
        f.txtDate->clear();
        f.txtTruckNo->clear();
        f.lstDriver->clear();
        for (const char* n : {"SpeedDisp", "RevDisp", "MileageDsp", "DistDisp", "AccFlowDsp", "txtOverDist", "lblTempVal_0",
                              "lblTempVal_1", "lblTempVal_2", "lblTempVal_3", "lblGX", "lblGY", "lblGZ", "PageNo",
                              "lblPointDay"})
            setText(QLatin1String(n), QString());
        // A default set of bars means both at 0 with the figure "0" in the normal text colour.
        showAccDecBars(AccelerationBars{});
        ClearSelection();
        f.RecDate->setText(QStringLiteral("9999/99/99"));
        f.RecStart->setText(QStringLiteral("00:00:00"));
        f.RecEnd->setText(QStringLiteral("00:00:00"));
        f.CurTime->setText(QStringLiteral("00:00:00"));
        double x = 0;
        // Sends the cursor to 0 and hides its line.
        screen_.MoveChartCursor(x, false);
        plane_->clearPicture();
        CompactView::ClearReadouts();
        f.StatusBar1->clearMessage();
        for (const char* form : {"SummaryForm", "GpsSummaryForm", "FftForm", "DialogFind"})
            CallFormMember(QLatin1String(form), "Clear");
        // The route map stays open when its own 開く loads the next trip: it must not keep
        // the figures, pins and readouts of the trip it showed before.
        if (RouteMapInterface* map = LoadedRouteMap())
            map->Clear(true);
    } catch (const std::exception&) {
    }
}

// Shows or hides the menu entries according to menus_, which the first load of a trip fills.
// LoadDayPage therefore calls it only after that load has succeeded.
void ChartTripView::applyMenuStates()
{
    const std::pair<const char*, bool> entries[] = {
        {"menPrintPreview_1", menus_.menPrintPreview1}, {"menPrTemp", menus_.menPrTemp},
        {"menEventPrint", menus_.menEventPrint},        {"menViewData_1", menus_.menViewData1},
        {"menViewData_4", menus_.menViewData4},         {"menViewData_5", menus_.menViewData5},
        {"menViewEventData", menus_.menViewEventData},   {"menViewTempData_2", menus_.menViewTempData2},
        {"menViewTempData_3", menus_.menViewTempData3},
    };
    for (const auto& [name, visible] : entries)
        if (QAction* a = screen_.findChild<QAction*>(QLatin1String(name)))
            a->setVisible(visible);
    // The two submenus are menus; their actions carry the visibility.
    for (const auto& [name, visible] : {std::pair{"menChartTemp", menus_.menChartTemp}, std::pair{"menChartGSen", menus_.menChartGSen}}) {
        if (QObject* o = screen_.findChild<QObject*>(QLatin1String(name))) {
            // The name may belong to an action or to a menu, and a menu's entry is hidden through
            // its menuAction.
            if (auto* a = qobject_cast<QAction*>(o))
                a->setVisible(visible);
            else if (auto* m = qobject_cast<QMenu*>(o))
                m->menuAction()->setVisible(visible);
        }
    }
}

// Loads the current page and shows its captions. The trip's own captions, the driver list and the
// menus are set on the first load only, as they do not change from page to page. When the load
// fails the captions stay as they were.
void ChartTripView::LoadDayPage(bool firstLoad, bool resetScale)
{
    Ui::MainScreen& f = screen_.Form();
    f.StatusBar1->showMessage(QStringLiteral("データのロード中...."));
    try {
        const int model = TheConfig().LoginInfo.SystemModel;
        DayPageCaptions page;
        TripHeaderCaptions header;
        // The leading :: calls the free function; without it the name would mean this method.
        if (::LoadDayPage(TheTrip(), firstLoad, menus_, model, page, header)) {
            if (firstLoad) {
                applyMenuStates();
                f.txtDate->setText(header.txtDate);
                f.txtTruckNo->setText(header.txtTruckNo);
                f.lstDriver->clear();
                for (const DriverEntry& d : header.Drivers)
                    f.lstDriver->addItem(d.Text, d.DriverID);
                // Selected after the list is filled, since clearing it also dropped the selection.
                f.lstDriver->setCurrentIndex(header.SelectedDriver);
                for (int i = 0; i < 7; ++i)
                    setText(QStringLiteral("lblFlowScale_%1").arg(i + 1), header.FlowScale[size_t(i)]);
            }
            f.PageNo->setText(page.PageNo);
            f.RecDate->setText(page.RecDate);
            f.lblPointDay->setText(page.lblPointDay);
            f.RecStart->setText(page.RecStart);
            f.RecEnd->setText(page.RecEnd);
            // Comes last, when the page and its captions are in place.
            if (resetScale)
                screen_.mnuTimeScale_Click(0);
        }
    } catch (const std::exception&) {
    }
    // Stands outside the try block so that the loading message goes away after a failure too.
    f.StatusBar1->clearMessage();
}

// Resets what belonged to the old cursor position, then rebuilds the time labels, the geometry and
// the picture. A redraw therefore always drops the marked section and hides the cursor. Without a
// trip it does nothing.
void ChartTripView::RedrawChart()
{
    TripRecords& trip = TheTrip();
    GeneralData& g = trip.General;
    if (g.ID < 1)
        return;
    try {
        Ui::MainScreen& f = screen_.Form();
        const GlobalConfig& config = TheConfig();
        for (const char* n : {"SpeedDisp", "RevDisp", "MileageDsp", "DistDisp", "AccFlowDsp", "txtOverDist", "lblTempVal_0",
                              "lblTempVal_1", "lblTempVal_2", "lblTempVal_3", "lblGX", "lblGY", "lblGZ"})
            setText(QLatin1String(n), QString());
        showAccDecBars(AccelerationBars{});
        ClearSelection();
        CompactView::ClearReadouts();
        f.StatusBar1->clearMessage();
        double x = 0;
        screen_.MoveChartCursor(x, false);

        const std::array<QString, 5> labels = ShowTimeLabels();

        const qsizetype p = g.CurrentPage;
        // With no valid page the readouts are already blank and the labels set, but the picture is
        // not redrawn.
        if (p < 1 || p > Ubound(trip.OpDataPages))
            return;
        // For this model the three captions describe the visible span, from the first time label
        // to the last. They are filled after the clearing above, which would otherwise wipe them.
        if (config.LoginInfo.SystemModel == 1) {
            const SpanCaptions span = SpanCaptionsFor(g, trip.OpDataPages, trip.OpDataPages[size_t(p)], labels[0], labels[4]);
            f.RevDisp->setText(span.RevDisp);
            f.AccFlowDsp->setText(span.AccFlowDsp);
            f.MileageDsp->setText(span.MileageDsp);
        }

        // The height factor comes from the plane's present height, so a resized window needs a new
        // redraw to fit.
        ChartGeometry geometry =
            scale_.geometry(g.PageStartSecond, ChartHeightFactorFor(plane_->height(), config.MainResize));
        // Also writes the draw window into the trip header, so it must run before the geometry is
        // handed to the plane.
        SetDrawWindow(geometry, g);

        // The ticks are read afresh from the menus on each redraw; no copy is kept that could fall
        // out of step.
        ChartSeriesSwitches view;
        view.EventStrips = checked(QStringLiteral("menViewEventData"));
        for (int i = 0; i < 6; ++i)
            view.ViewData[size_t(i)] = checked(QStringLiteral("menViewData_%1").arg(i));
        for (int i = 0; i < 4; ++i)
            view.Temp[size_t(i)] = checked(QStringLiteral("menViewTempData_%1").arg(i));
        for (int i = 0; i < 3; ++i)
            view.Gsen[size_t(i)] = checked(QStringLiteral("menViewGsenData_%1").arg(i));
        // The plane gets all three settings before redrawChart, so the picture is drawn from one
        // consistent state.
        plane_->setChartGeometry(geometry);
        plane_->setSeriesSwitches(view);
        plane_->setPaintSettings(ChartPaintSettings::FromConfig());
        plane_->redrawChart();
        // The spectrum window follows every redraw while its menu entry is ticked.
        if (checked(QStringLiteral("menViewData_3")))
            CallFormMember(QStringLiteral("FftForm"), "DrawChart");
    } catch (const std::exception&) {
    }
}

void ChartTripView::ApplyChartColors()
{
    const auto& colors = TheConfig().ColorConfig.ChartColors;
    for (const ChartColorAssignment& a : ChartColorAssignments(TheConfig().LoginInfo.SystemModel)) {
        QWidget* w = screen_.findChild<QWidget*>(a.Control);
        if (!w)
            continue;
        QPalette pal = w->palette();
        // A negative slot means that the colour of this control is left as it is.
        if (a.Fore >= 0) {
            const QColor c = ColorFromStored(colors[size_t(a.Fore)]);
            // Labels paint with WindowText and Window, edit fields and lists with Text and Base,
            // so both pairs are set whatever the control is.
            pal.setColor(QPalette::WindowText, c);
            pal.setColor(QPalette::Text, c);
        }
        if (a.Back >= 0) {
            const QColor c = ColorFromStored(colors[size_t(a.Back)]);
            pal.setColor(QPalette::Window, c);
            pal.setColor(QPalette::Base, c);
            // Without this a label would let its parent's background show through instead of the
            // new colour.
            w->setAutoFillBackground(true);
        }
        w->setPalette(pal);
    }
    plane_->setPaintSettings(ChartPaintSettings::FromConfig());
}

void ChartTripView::LayoutSpeedScale()
{
    // Only the texts and the visibility are taken from this layout; PlaceScaleLabels below puts
    // the labels in position. The :: reaches the free function of the same name.
    const SpeedScaleLayout l = ::LayoutSpeedScale(TheConfig().BikeBands, 140);
    for (int i = 0; i < 7; ++i) {
        if (QWidget* w = screen_.findChild<QWidget*>(QStringLiteral("lblSpeedScale_%1").arg(i + 1))) {
            w->setProperty("text", l.Labels[size_t(i)]);
            w->setVisible(l.LabelVisible[size_t(i)]);
        }
    }
    screen_.PlaceScaleLabels();
    plane_->setPaintSettings(ChartPaintSettings::FromConfig());
}

// Moves the cursor line, stretches an open section up to it and refreshes the readouts, using x as
// it stands after the move.
void ChartTripView::PointerMove(int second)
{
    double x = second;
    screen_.MoveChartCursor(x, true);
    if (selectionOpen_) {
        // With the section started at 100, a cursor at 130 gives a width of 30. Left of the start
        // the width is 0, so the shaded part never runs backwards while it is open.
        const double width = x >= selectionLeft_ ? x - selectionLeft_ : 0;
        plane_->setSection(true, selectionLeft_, width);
    }
    ShowCursorReadouts(qint32(x));
}

void ChartTripView::SetCursorLine(double x, bool visible)
{
    // Hiding the line keeps the last second, so the position is not lost when the pointer leaves
    // the chart.
    if (visible)
        cursorSecond_ = x;
    plane_->setCursorLine(cursorSecond_, visible);
}

void ChartTripView::ShowCursorReadouts(qint32 second)
{
    try {
        const TripRecords& trip = TheTrip();
        const CursorReadouts r =
            CursorReadoutsAt(trip.General, trip.OpDataPages, second, screen_.TripLoading, CursorReadoutSettings::FromConfig());
        Ui::MainScreen& f = screen_.Form();
        f.CurTime->setText(r.CurTime);
        // Without a trip, or while one is loading, only the clock changes and the other captions
        // keep their contents.
        if (!r.Filled)
            return;
        f.SpeedDisp->setText(r.SpeedDisp);
        f.DistDisp->setText(r.DistDisp);
        setText(QStringLiteral("txtOverDist"), r.txtOverDist);
        // An empty optional means that the model does not supply this value, and the caption must
        // not be overwritten.
        if (r.RevDisp)
            f.RevDisp->setText(*r.RevDisp);
        if (r.MileageDsp)
            f.MileageDsp->setText(*r.MileageDsp);
        if (r.AccFlowDsp)
            f.AccFlowDsp->setText(*r.AccFlowDsp);
        for (int i = 0; i < 4; ++i)
            if (r.lblTempVal[size_t(i)])
                setText(QStringLiteral("lblTempVal_%1").arg(i), *r.lblTempVal[size_t(i)]);
        if (r.lblGX)
            f.lblGX->setText(*r.lblGX);
        if (r.lblGY)
            f.lblGY->setText(*r.lblGY);
        if (r.lblGZ)
            f.lblGZ->setText(*r.lblGZ);
        if (r.Bars)
            showAccDecBars(*r.Bars);
        f.StatusBar1->showMessage(r.StatusText);
        // The slot is matched to the entries really in the list, so a short list selects its first
        // driver and an empty one selects nothing.
        f.lstDriver->setCurrentIndex(DriverListEntry(r.DriverSlot, f.lstDriver->count()));
        CompactView::DispReadouts();
    } catch (const std::exception&) {
    }
}

void ChartTripView::StartSection(qint32 second)
{
    // Must come first: it drops the old section with its captions and lowers selectionOpen_, which
    // is raised again below.
    ClearSelection();
    selectionOpen_ = true;
    selectionLeft_ = second;
    plane_->setSection(true, second, 0);
    setText(QStringLiteral("txtSecTimeStart"), SecToHms(second));
}

void ChartTripView::EndSection(qint32 second)
{
    // An end without a start is ignored, and so is a second end after the section was closed.
    if (!selectionOpen_)
        return;
    // Lowered before the statistics are asked for, because ShowSectionStatistics refuses to work
    // on an open section.
    selectionOpen_ = false;
    // An end left of the start gives a negative width here; the statistics swap the two times and
    // still cover the same stretch.
    plane_->setSection(true, selectionLeft_, second - selectionLeft_);
    setText(QStringLiteral("txtSecTimeEnd"), SecToHms(second));
    ShowSectionStatistics();
}

void ChartTripView::ClearSelection()
{
    selectionOpen_ = false;
    plane_->setSection(false);
    for (const char* n : {"txtSecTimeEnd", "txtSecTimeStart", "txtSectAvgSpeed", "lblSectRev", "txtSectMileage",
                          "txtSectDist", "txtSectFlow", "txtEneLoss"})
        setText(QLatin1String(n), QString());
    CompactView::ClearSection();
}

void ChartTripView::ShowSectionStatistics()
{
    // Only a section that is shown and closed has both of its times.
    if (!plane_->sectionVisible() || selectionOpen_)
        return;
    try {
        const TripRecords& trip = TheTrip();
        const qsizetype p = trip.General.CurrentPage;
        if (p < 1 || p > Ubound(trip.OpDataPages))
            return;
        const OpDataPage& page = trip.OpDataPages[size_t(p)];
        const auto text = [this](const char* name) {
            const QObject* o = screen_.findChild<QObject*>(QLatin1String(name));
            return o ? o->property("text").toString() : QString();
        };
        // The times are read back from the two captions, not from the stored seconds, so what
        // stands in those fields is what gets calculated. Both are taken on the date of the
        // current page.
        const SectionCaptions c = SectionCaptionsFor(trip.General, trip.OpDataPages, SectionTime(page, text("txtSecTimeStart")),
                                                     SectionTime(page, text("txtSecTimeEnd")));
        setText(QStringLiteral("txtSectAvgSpeed"), c.txtSectAvgSpeed);
        setText(QStringLiteral("lblSectRev"), c.lblSectRev);
        setText(QStringLiteral("txtSectMileage"), c.txtSectMileage);
        setText(QStringLiteral("txtSectDist"), c.txtSectDist);
        setText(QStringLiteral("txtSectFlow"), c.txtSectFlow);
        setText(QStringLiteral("txtEneLoss"), c.txtEneLoss);
        CompactView::DispSection();
    } catch (const std::exception&) {
    }
}

void InstallChartTripView()
{
    // Only registers how to build the view; the view itself is made when the factory is called
    // with a window.
    MainScreen::SetChartViewFactory([](MainScreen& screen) { return std::make_unique<ChartTripView>(screen); });
}
