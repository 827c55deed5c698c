// The route map window's speed strip: its left edge and time scale (its own menu or the main
// window's), the scroll bar, the cursor it shares with the main window, the mouse on it, and
// the section marked on it with the section's figures and highlight on the map.
#include "map/FrmDataMap.h"

#include "ui_FrmDataMap.h"

#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "map/MapTables.h"
#include "platformgui/MapView.h"
#include "trip/SectionStats.h"

#include <QLabel>
#include <QMenu>
#include <cmath>

namespace {

// Twips of a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;

// Six-place fixed text with halves going to the even digit.
QString Fixed(double value, int decimals)
{
    // nearbyint follows the current rounding mode, by default halves to even: with 0 decimals 2.5
    // gives "2" and 3.5 gives "4". QString::number then only writes out the rounded value.
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::nearbyint(value * scale) / scale, 'f', decimals);
}

}   // namespace

// ---- Left edge and time scale --------------------------------------------------------------

void FrmDataMap::SetChartTime(const QString& text)
{
    try {
        const auto when = ParseDateTimeText(text);
        const GeneralData& g = TheTrip().General;
        if (!when || !TripLoaded()) {
            // An empty ChartStartTime is how the strip says it has no left edge; StripLeft then
            // returns nothing, and the cursor and scroll handling stop there.
            ChartStartTime.clear();
            return;
        }
        const int span = std::max(60, TheConfig().VisibleSpan);
        // The text names the left edge, but the limits apply to the centre. With a span of 3600 a
        // wish for 08:00 is checked as 08:30, and half the span is taken off again afterwards.
        const QDateTime centre = ClampChartCenter(when->addSecs(span / 2), span, g.StartTime, g.EndTime);
        const QDateTime left = centre.addSecs(-(span / 2));
        ChartStartTime = FormatDateTimeText(left);
        int value = 0;
        // The bar counts minutes from midnight of the trip's first day, so a left edge at 08:00 is
        // 480. A maximum of 1 marks a bar that is switched off, and its value is left alone.
        if (ui_->scChartScroll->maximum() >= 2)
            value = int(WallSecondsBetween(QDateTime(g.StartTime.date(), QTime(0, 0)), left) / 60);
        // Without the guard scChartScroll_Change would answer setValue and write the left edge
        // back in whole minutes, turning 08:00:30 into 08:00:00.
        scrollGuard_ = QStringLiteral("OFF");
        if (ui_->scChartScroll->maximum() > 1)
            ui_->scChartScroll->setValue(value);
        // Set before the redraw, because StripLook draws the trip's data only when this flag is
        // on.
        InitEndFlg = true;
        RedrawChartStrip();
        scrollGuard_ = QStringLiteral("ON");
    } catch (...) {
        ChartStartTime.clear();
        scrollGuard_ = QStringLiteral("ON");
    }
}

void FrmDataMap::SetTimeScale(int index)
{
    // Lowered while the main window's scale is taken over; mnuTimeScale_Click raises it again once
    // it has read the wanted centre.
    InitEndFlg = false;
    if (!TimeScaleBusyFlg) {
        // Tells mnuTimeScale_Click that the change came from the main window, so that it does not
        // send the scale back there.
        TimeScaleFromMainFlg = true;
        mnuTimeScale_Click(index);
        TimeScaleFromMainFlg = false;
    }
    InitEndFlg = true;
}

void FrmDataMap::mnuTimeScale_Click(int index)
{
    // The main window may answer a new scale by calling SetTimeScale; the busy flag stops that
    // answer from starting a second change inside the first.
    if (TimeScaleBusyFlg || index < 0 || index >= kTimeScaleEntries)
        return;
    TimeScaleBusyFlg = true;
    try {
        GlobalConfig& config = TheConfig();
        std::optional<QDateTime> wanted;
        if (TimeScaleFromMainFlg) {
            wanted = ParseDateTimeText(MainCenterDate);
            // The centre is used once; left in place, it would also be applied to the next change
            // from the main window.
            MainCenterDate.clear();
            InitEndFlg = true;
        }
        for (int i = 0; i < kTimeScaleEntries; ++i)
            Action(QStringLiteral("mnuTimeScale_%1").arg(i))->setChecked(i == index);
        const int span = MapTimeScaleTable()[size_t(index)].Span;
        std::optional<QDateTime> c;
        if (InitEndFlg) {
            // Read before the span changes: CursorTime turns the cursor's pixel into a time with
            // the current VisibleSpan, and with the new one it would give another moment.
            c = CursorTime();
            if (!TimeScaleFromMainFlg) {
                MainScreenInterface* main = TheMainScreen();
                if (main && c)
                    main->SetCursol(*c);
                if (main)
                    main->SetTimeScale(SpanToIndex(span));
            }
        }
        // Without a main window (or before it answers) the strip keeps its own span.
        if (!TheMainScreen() || config.VisibleSpan <= 0)
            config.VisibleSpan = span;
        sbTimeScale_->setText(TimeScaleStatusText(index));
        UpdateChartScrollBar();
        const GeneralData& g = TheTrip().General;
        const std::optional<QDateTime> centre = TimeScaleFromMainFlg ? wanted : c;
        // Without a left edge, a loaded trip or a centre, only the scale itself changes and the
        // strip is not moved.
        if (TripLoaded() && StripLeft() && InitEndFlg && centre) {
            const QDateTime mid = ClampChartCenter(*centre, span, g.StartTime, g.EndTime);
            // SetChartTime expects the left edge, so half the span is taken off: a centre of 10:00
            // with a span of 7200 starts at 09:00.
            SetChartTime(FormatDateTimeText(mid.addSecs(-(span / 2))));
        }
    } catch (...) {
    }
    // Reset after the catch, or a single failure would block every later change of scale.
    TimeScaleBusyFlg = false;
}

void FrmDataMap::UpdateChartScrollBar()
{
    const int span = std::max(60, TheConfig().VisibleSpan);
    const qint64 pages = std::max<qsizetype>(0, Ubound(TheTrip().OpDataPages));
    // Lowering the maximum can push the bar's value down and signal a change, which must not move
    // the strip.
    scrollGuard_ = QStringLiteral("OFF");
    ui_->scChartScroll->setPageStep(std::max(1, span / 60));
    // Counts the minutes the left edge can travel: two pages with a span of 3600 give (172800 -
    // 3600) / 60 = 2820. One page with a span of 86400 gives 0, and the bar is switched off.
    const qint64 max = (pages * 86400 - span) / 60;
    if (max <= 0) {
        ui_->scChartScroll->setMaximum(1);
        ui_->scChartScroll->setEnabled(false);
    } else {
        ui_->scChartScroll->setMaximum(int(max));
        ui_->scChartScroll->setEnabled(true);
    }
    scrollGuard_ = QStringLiteral("ON");
}

void FrmDataMap::scChartScroll_Change(int value)
{
    // Ignores movements made by the code itself, and any movement while there is no strip to
    // scroll.
    if (scrollGuard_ == QLatin1String("OFF") || !StripLeft() || !TripLoaded())
        return;
    const QDateTime firstMidnight(TheTrip().General.StartTime.date(), QTime(0, 0));
    ChartStartTime = FormatDateTimeText(firstMidnight.addSecs(qint64(value) * 60));
    RedrawChartStrip();
}

// ---- Strip and cursor ----------------------------------------------------------------------

std::optional<QDateTime> FrmDataMap::StripLeft() const
{
    if (ChartStartTime.isEmpty())
        return std::nullopt;
    return ParseDateTimeText(ChartStartTime);
}

std::optional<QDateTime> FrmDataMap::CursorTime() const
{
    const auto left = StripLeft();
    if (!left)
        return std::nullopt;
    // The span is held at 60 seconds or more here as in the drawing, so pixel and time are
    // converted on the same scale.
    return left->addSecs(StripSecondsAt(ui_->picChart->cursorX(), std::max(60, TheConfig().VisibleSpan)));
}

void FrmDataMap::ViewCursorLine(double x, bool visible)
{
    ui_->picChart->setCursorLine(x, visible);
}

void FrmDataMap::SetCursol(const QDateTime& when)
{
    try {
        auto left = StripLeft();
        const GeneralData& g = TheTrip().General;
        if (!left) {
            // Without a left edge a time has no place on the strip, so the line is hidden.
            ViewCursorLine(kStripLeft, false);
            return;
        }
        const int span = std::max(60, TheConfig().VisibleSpan);
        // Half a span before the wanted time, the left edge that would put the cursor in the
        // middle.
        QDateTime t = when.addSecs(-(span / 2));
        const QDateTime firstMidnight(g.StartTime.date(), QTime(0, 0));
        if (t.date() < g.StartTime.date())
            t = firstMidnight;
        // The division by 60 below drops the seconds, so adding a minute from 30 seconds up rounds
        // to the nearest one: 08:00:40 becomes 08:01:40 and gives 481, while 08:00:20 gives 480.
        if (t.time().second() >= 30)
            t = t.addSecs(60);
        if (ui_->scChartScroll->isEnabled()) {
            const int m = int(std::min<qint64>(WallSecondsBetween(firstMidnight, t) / 60, ui_->scChartScroll->maximum()));
            if (ui_->scChartScroll->value() != m) {
                ui_->scChartScroll->setValue(m);
                // Moving the bar runs scChartScroll_Change, which sets a new ChartStartTime, so
                // the edge read at the top is out of date. That redraw also hides the cursor and
                // clears the section; the cursor is shown again below.
                left = StripLeft();
                if (!left)
                    return;
            }
        }
        // Measured from the real left edge, so near the start or end of the trip, where the bar
        // cannot go further, the cursor stands off centre.
        const double x = StripXOf(WallSecondsBetween(*left, when), span);
        ViewCursorLine(x, true);
    } catch (...) {
        ViewCursorLine(kStripLeft, false);
    }
}

void FrmDataMap::RedrawChartStrip()
{
    // The cursor and the section are held as pixel positions, which no longer mean the same times
    // once the edge or the scale changes; both are dropped before the new scale is set.
    ViewCursorLine(kStripLeft, false);
    ClearSectionRange();
    ui_->picChart->updateScale(!InitEndFlg, TheConfig().BikeBands);
    ui_->chartArea->setVisible(TheConfig().MapConfig.ViewChart);
}

SpeedStripView::Look FrmDataMap::StripLook() const
{
    const auto& c = TheConfig().ColorConfig.ChartColors;
    SpeedStripView::Look look;
    StripPaintOptions& o = look.Strip;
    // Without a left edge the option keeps its default value.
    if (const auto left = StripLeft())
        o.Left = *left;
    o.Span = std::max(60, TheConfig().VisibleSpan);
    o.BikeBands = TheConfig().BikeBands;
    o.Speed = ui_->mnuViewData_0->isChecked();
    o.IdealSpeed = ui_->mnuViewData_1->isChecked();
    // The date is shown only while fewer than two trips are compared.
    o.ShowDate = TheConfig().MultiTripSelection.CountCopy < 2;
    o.DrawData = TripLoaded() && InitEndFlg;
    o.Back = MapColorFromStored(c[0]);
    o.Line = MapColorFromStored(c[5]);
    o.Unit = MapColorFromStored(c[10]);
    o.Scale = MapColorFromStored(c[11]);
    o.SpeedColor = MapColorFromStored(c[1]);
    look.Cursor = MapColorFromStored(c[6]);
    return look;
}

SpeedStripView& FrmDataMap::Strip() const { return *ui_->picChart; }

bool FrmDataMap::eventFilter(QObject* watched, QEvent* event)
{
    // The legend takes its events first; what it does not claim goes on to the strip and the base
    // class.
    if (LegendEvent(watched, event))
        return true;
    // Keeps the close button in the strip's top right corner. The resize is not consumed and still
    // reaches the strip.
    if (watched == ui_->picChart && event->type() == QEvent::Resize)
        ui_->cmdCloseGraph->move(ui_->picChart->width() - ui_->cmdCloseGraph->width(), 0);
    return QMainWindow::eventFilter(watched, event);
}

void FrmDataMap::picChart_MouseMove(double x, double y)
{
    try {
        // Moving the mouse over the strip ends a locus and clears its arrows, so that the single
        // arrow can follow the mouse. In mode 2 the mouse has no effect.
        if (replay_.ViewMode == 1) {
            ui_->tbLocus->setChecked(false);
            replay_.ViewMode = 0;
            amTruck_->clearFigure();
        } else if (replay_.ViewMode == 2) {
            return;
        }
        const StripScale& scale = ui_->picChart->scale();
        const bool inside = x >= kStripLeft && x <= kStripWidth - kStripRightMargin && y >= scale.Margin
                            && y <= scale.Height() - scale.Margin;
        ui_->picChart->setCursor(inside ? Qt::SizeHorCursor : Qt::ArrowCursor);
        // Outside the plotted area the line is hidden, and nothing below moves the vehicle.
        ViewCursorLine(x, inside);
        const auto left = StripLeft();
        if (!inside || !left || !TripLoaded())
            return;
        const TripRecords& trip = TheTrip();
        const QDateTime t = left->addSecs(StripSecondsAt(x, std::max(60, TheConfig().VisibleSpan)));
        if (t < trip.General.StartTime || t > trip.General.EndTime)
            return;
        // Pages are the trip's calendar days counted from 1: the start date is page 1 and the next
        // day page 2.
        const qsizetype page = trip.General.StartTime.date().daysTo(t.date()) + 1;
        if (page < 1 || page > Ubound(trip.OpDataPages))
            return;
        // Counted from 1, so the page's very first second is 1.
        const qsizetype second = WallSecondsBetween(trip.OpDataPages[size_t(page)].PageStart, t) + 1;
        replay_.Trace.ResumePage = page;
        replay_.Trace.ResumeIndex = second;
        ViewTruckPosition(second, page);
        SpeedStripView& strip = *ui_->picChart;
        // While a section is open its right edge follows the cursor; left of the start the width
        // is held at 0.
        if (SectionMarker == QLatin1String("On"))
            strip.setSectionWidth(strip.cursorX() >= strip.sectionLeft() ? strip.cursorX() - strip.sectionLeft() : 0);
    } catch (...) {
    }
}

int FrmDataMap::TickedTimeScale() const
{
    for (int i = 0; i < kTimeScaleEntries; ++i)
        if (Action(QStringLiteral("mnuTimeScale_%1").arg(i))->isChecked())
            return i;
    // -1 stands for no ticked entry.
    return -1;
}

void FrmDataMap::picChart_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& at)
{
    // Other bits, such as the keypad's, are masked off so that the exact comparisons below still
    // match.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (button == Qt::LeftButton) {
        const int index = TickedTimeScale();
        // Ctrl goes one entry up the list and Shift one down, each only when held alone; any other
        // combination opens the scale menu.
        if (mods == Qt::ControlModifier) {
            // The click zoom stops at "5分"; "1分" is reached through the menu only.
            if (index < 8)
                mnuTimeScale_Click(index + 1);
        } else if (mods == Qt::ShiftModifier) {
            if (index > 0)
                mnuTimeScale_Click(index - 1);
        } else {
            ui_->mnuTimeScaleMenu->popup(at);
        }
    } else if (button == Qt::RightButton) {
        ui_->mnuViewDataMenu->popup(at);
    }
}

// ---- Marked section ------------------------------------------------------------------------

void FrmDataMap::SectionKey(int key, Qt::KeyboardModifiers mods)
{
    if (key == Qt::Key_Escape) {
        // Esc with exactly one of these modifiers leaves the section alone; plain Esc or a
        // combination of them clears it.
        const bool one = mods == Qt::ShiftModifier || mods == Qt::ControlModifier || mods == Qt::AltModifier;
        if (!one)
            ClearSectionRange();
        return;
    }
    SpeedStripView& strip = *ui_->picChart;
    // A mark is taken from the cursor line, so it must be visible; S and E count only without
    // modifiers.
    if ((key != Qt::Key_S && key != Qt::Key_E) || mods != Qt::NoModifier || !strip.cursorVisible())
        return;
    const auto t = CursorTime();
    const GeneralData& g = TheTrip().General;
    if (!t || !TripLoaded() || *t < g.StartTime || *t > g.EndTime)
        return;
    if (key == Qt::Key_S) {
        // No new section is started while either search dialog is open.
        if (WindowRegistry::Find(QStringLiteral("DialogFind")) || WindowRegistry::Find(QStringLiteral("DialogKairi")))
            return;
        // Comes before the marker is set, because it puts SectionMarker back to "Off" and empties
        // the labels.
        ClearSectionRange();
        // "On" means start marked, end still open: picChart_MouseMove stretches the section and
        // ShowSectionData stays quiet until E is pressed.
        SectionMarker = QStringLiteral("On");
        strip.showSection(strip.cursorX(), 0);
        // 1335 twips at 15 to a pixel are 89 pixels. Equal minimum and maximum fix the panel's
        // width; ClearSectionRange folds it away with 0.
        ui_->frSectionData->setMaximumWidth(1335 / kTwipsPerPixel);
        ui_->frSectionData->setMinimumWidth(1335 / kTwipsPerPixel);
        // The label shows only the time and its "Tag" carries the day. DrawTripRoute and
        // ShowSectionData join the two again, so both must be written together.
        ui_->txtSecTimeStart->setProperty("Tag", t->toString(QStringLiteral("yyyy/MM/dd")));
        ui_->txtSecTimeStart->setText(t->toString(QStringLiteral("HH:mm:ss")));
    } else if (SectionMarker != QLatin1String("Off")) {
        // Set before ShowSectionData is called, which returns at once while the marker is "On".
        SectionMarker = QStringLiteral("Off");
        strip.setSectionWidth(strip.cursorX() - strip.sectionLeft());
        ui_->txtSecTimeEnd->setProperty("Tag", t->toString(QStringLiteral("yyyy/MM/dd")));
        ui_->txtSecTimeEnd->setText(t->toString(QStringLiteral("HH:mm:ss")));
        ShowSectionData();
    }
}

void FrmDataMap::ClearSectionRange()
{
    ui_->picChart->hideSection();
    SectionMarker = QStringLiteral("Off");
    ui_->frSectionData->setMinimumWidth(0);
    ui_->frSectionData->setMaximumWidth(0);
    for (QLabel* l : {ui_->txtSecTimeStart, ui_->txtSecTimeEnd, ui_->txtSectAvgSpeed, ui_->txtSectDist, ui_->txtEneLoss}) {
        l->clear();
        // The day goes with the text, so no old date is left to be joined to a later time.
        l->setProperty("Tag", QString());
    }
    // The strip can be redrawn before the map layer for the section exists.
    if (amSectionRoot_)
        amSectionRoot_->clearFigure();
}

void FrmDataMap::ShowSectionData()
{
    try {
        // Figures are worked out only for a finished section, one that is shown and has its end
        // marked.
        if (!ui_->picChart->sectionShown() || SectionMarker == QLatin1String("On") || !TripLoaded())
            return;
        const auto start = ParseDateTimeText(ui_->txtSecTimeStart->property("Tag").toString() + QLatin1Char(' ')
                                             + ui_->txtSecTimeStart->text());
        const auto end = ParseDateTimeText(ui_->txtSecTimeEnd->property("Tag").toString() + QLatin1Char(' ')
                                           + ui_->txtSecTimeEnd->text());
        if (!start || !end)
            return;
        SectionStats stats;
        stats.SectionStart = *start;
        stats.SectionEnd = *end;
        const TripRecords& trip = TheTrip();
        CalcSectionData(trip.General, trip.OpDataPages, stats);
        const bool ok = stats.Valid;
        // An invalid result shows "--" in all three fields. A valid one is rounded to 0 places for
        // the speed, 1 for the distance and 2 for the loss.
        ui_->txtSectAvgSpeed->setText(ok ? Fixed(stats.AvgSpeed, 0) : QStringLiteral("--"));
        ui_->txtSectDist->setText(ok ? Fixed(stats.SectionDist, 1) : QStringLiteral("--"));
        ui_->txtEneLoss->setText(ok ? Fixed(stats.LossPerKm, 2) : QStringLiteral("--"));
        // Only the highlight is drawn again: the route itself is on the map already.
        amSectionRoot_->clearFigure();
        RouteOptions options = RouteOptions::FromConfig();
        options.Section = std::make_pair(*start, *end);
        // The route is built again only to get its Section part; its Lines are not used here.
        const TripRoute route = BuildTripRoute(trip, options);
        DrawSection(route);
    } catch (...) {
    }
}
