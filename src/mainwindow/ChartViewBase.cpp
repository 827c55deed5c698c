/*
 * Keeps the window's labels, scroll bar and day page in step with the loaded trip, without drawing
 * a chart. LoadDayPage fills the labels from the trip's current page, and TimeScaleClick passes
 * the chosen scale on to the configuration and the scroll bar. Paging, scaling and scrolling
 * change this state first and then ask the window to redraw. The scale and the cursor second live
 * here, while the page number lives in the trip record.
 */
#include "mainwindow/BbTemplate.h"
#include "mainwindow/ChartReadouts.h"
#include "mainwindow/ChartViewBase.h"

#include "ui_MainScreen.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "mainwindow/CompactView.h"
#include "mainwindow/MainScreen.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripData.h"

#include <QApplication>
#include <array>
#include <cmath>

ChartViewBase::ChartViewBase(MainScreen& screen)
    : screen_(screen)
{
}

void ChartViewBase::ClearTripView()
{
    ClearOpData(TheTrip());
    Ui::MainScreen& f = screen_.Form();
    f.txtDate->clear();
    f.txtTruckNo->clear();
    f.lstDriver->clear();
    // These texts are placeholders for an empty view, not a date or times to parse.
    f.RecDate->setText(QStringLiteral("9999/99/99"));
    f.RecStart->setText(QStringLiteral("00:00:00"));
    f.RecEnd->setText(QStringLiteral("00:00:00"));
    f.CurTime->setText(QStringLiteral("00:00:00"));
    f.PageNo->clear();
    f.StatusBar1->clearMessage();
}

void ChartViewBase::LoadDayPage(bool firstLoad, bool resetScale)
{
    TripRecords& trip = TheTrip();
    if (firstLoad)
        trip.General.CurrentPage = 1;
    const qint32 page = trip.General.CurrentPage;
    // Pages count from 1, so the check must come before the indexing below; an empty page list
    // returns here and leaves the labels as they were.
    if (page < 1 || page > Ubound(trip.OpDataPages))
        return;
    Ui::MainScreen& f = screen_.Form();
    const OpDataPage& p = trip.OpDataPages[size_t(page)];
    f.PageNo->setText(QString::number(page));
    // Page 1 is the day the trip starts: for a start on 30 March, page 3 adds two days and shows 1
    // April.
    const QDate day = trip.General.StartTime.date().addDays(page - 1);
    f.RecDate->setText(day.toString(QStringLiteral("yyyy/MM/dd")));
    f.lblPointDay->setText(day.toString(QStringLiteral("dd")));
    f.RecStart->setText(p.PageStart.toString(QStringLiteral("hh:mm:ss")));
    f.RecEnd->setText(p.PageEnd.toString(QStringLiteral("hh:mm:ss")));
    const QTime start = p.PageStart.time();
    // Seconds since midnight: a page starting at 08:30:15 gives 30615.
    trip.General.PageStartSecond = start.hour() * 3600 + start.minute() * 60 + start.second();
    if (resetScale)
        screen_.mnuTimeScale_Click(0);
}

void ChartViewBase::RedrawChart()
{
    if (TheTrip().General.ID <= 0)
        return;
    double x = cursorSecond_;
    screen_.MoveChartCursor(x, false);
    ShowTimeLabels();
}

std::array<QString, 5> ChartViewBase::ShowTimeLabels()
{
    Ui::MainScreen& f = screen_.Form();
    const ChartScaleState& s = scale_.state();
    const std::array<QString, 5> texts = ChartTimeLabels(s.ScaleLeft, s.VisibleSpan);
    QLabel* labels[5] = {f.TimeLeft, f.TimeQuater, f.TimeCenter, f.Time3Quater, f.TimeRight};
    for (int i = 0; i < 5; ++i)
        labels[i]->setText(texts[size_t(i)]);
    return texts;
}

void ChartViewBase::ApplyChartColors()
{
    QWidget* plane = screen_.Form().GraphPlane;
    const qint32 back = TheConfig().ColorConfig.ChartColors[0];
    QPalette pal = plane->palette();
    // The stored colour has red in its lowest byte, so 0xFF8040 becomes red 64, green 128, blue
    // 255. A negative value selects the dark green instead.
    pal.setColor(QPalette::Window, back < 0 ? QColor(0, 64, 0) : QColor(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF));
    plane->setPalette(pal);
}

void ChartViewBase::LayoutSpeedScale()
{
}

void ChartViewBase::LoadTenkoQuestions()
{
    ::LoadTenkoQuestions(TheDb(), TheConfig().FeatureFlags.HasTenko, TenkoQuestions());
}

void ChartViewBase::EnsureBbTemplate()
{
    ::EnsureBbTemplate(TheDb(), TheConfig().BBMode);
}

void ChartViewBase::TimeScaleClick(int index)
{
    if (TheTrip().General.ID <= 0)
        return;
    Ui::MainScreen& f = screen_.Form();
    const QList<QAction*> entries = f.mnuTimeZoom->actions();
    // Clearing comes before the range check, so an index out of range leaves no entry ticked and
    // the scale unchanged.
    for (QAction* a : entries)
        a->setChecked(false);
    if (index < 0 || index >= kTimeScaleCount)
        return;
    if (index < entries.size())
        entries[index]->setChecked(true);
    // The cursor second is rounded to the nearest whole second, so 3599.6 is passed as 3600.
    scale_.select(index, qint32(std::lround(cursorSecond_)));
    const ChartScaleState& s = scale_.state();
    GlobalConfig& config = TheConfig();
    config.VisibleSpan = s.VisibleSpan;
    config.SampleStep = s.SampleStep;
    f.TimeScale->setText(s.Label);
    QScrollBar* bar = f.HScroll1;
    // Changing the maximum or the value can emit valueChanged, so the Tag reads OFF until the bar
    // is consistent. The maximum goes first because setValue clamps to the range in force.
    bar->setProperty("Tag", QStringLiteral("OFF"));
    bar->setEnabled(s.ScrollEnabled);
    bar->setPageStep(s.ScrollLargeChange);
    bar->setMaximum(s.ScrollMax);
    bar->setValue(s.ScrollValue);
    bar->setProperty("Tag", QStringLiteral("ON"));
    screen_.Redraw();
}

void ChartViewBase::PointerMove(int second)
{
    double x = second;
    screen_.MoveChartCursor(x, true);
    screen_.Form().CurTime->setText(SecToHms(qint64(x)));
}

void ChartViewBase::ScrollChanged(int value)
{
    scale_.scrollTo(value);
    screen_.Redraw();
}

void ChartViewBase::MovePage(int index)
{
    TripRecords& trip = TheTrip();
    const qint32 page = trip.General.CurrentPage;
    // Index 0 goes back and 1 goes forward; at the first or last page the call does nothing.
    if (trip.General.ID <= 0 || (index == 0 && page <= 1) || (index == 1 && page >= Ubound(trip.OpDataPages))
        || (index != 0 && index != 1))
        return;
    // The window waits while the page loads; it comes back also after an error.
    screen_.setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        trip.General.CurrentPage = page + (index == 0 ? -1 : 1);
        LoadDayPage(false, false);
        QScrollBar* bar = screen_.Form().HScroll1;
        // With 86400 seconds visible the whole day is shown, so there is no scroll position to
        // choose.
        if (TheConfig().VisibleSpan == 86400) {
            screen_.Redraw();
        } else {
            // Going back lands at the end of the earlier day, going forward at the start of the
            // next. A bar already there emits no valueChanged, hence the direct redraw.
            const int target = index == 0 ? bar->maximum() : 0;
            if (bar->value() == target)
                screen_.Redraw();
            else
                bar->setValue(target);
        }
    } catch (...) {
    }
    QApplication::restoreOverrideCursor();
    screen_.setEnabled(true);
}

void ChartViewBase::SetCursorLine(double x, bool visible)
{
    cursorVisible_ = visible;
    // Hiding the line keeps its last second, which redraws and scale changes still use.
    if (visible)
        cursorSecond_ = x;
}

void ChartViewBase::ToggleCompactView()
{
    CompactView::Toggle(&screen_, screen_.CompactView);
}

void ChartViewBase::ShowCompactWindows(bool show)
{
    CompactView::ShowSatellites(show);
}

void ChartViewBase::RecolorCompactWindows()
{
    CompactView::Recolor();
}
