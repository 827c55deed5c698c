// The chart's pointer and keys on the main window.
#include "mainwindow/ChartKeys.h"

#include "ui_MainScreen.h"

#include "chart/ChartTimeScale.h"
#include "chart/GraphPlaneWidget.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/CompactView.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MainScreen.h"
#include "mainwindow/RoadCategoryEditor.h"
#include "trip/TripData.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

namespace {

// One set for the whole process, created on first use. It counts as installed only when
// MarkedPointCount is set; otherwise Form_KeyDown takes the hooks of the window's own road editor.
RoadCategoryKeyHooks& hooks()
{
    static RoadCategoryKeyHooks h;
    return h;
}

MainScreen::PopupHook& popupHook()
{
    static MainScreen::PopupHook hook;
    return hook;
}

// Halves to even, as the chart's seconds were always rounded.
qint64 WholeSecond(double x)
{
    // Rounds by the current floating-point mode, which by default takes halves to the even
    // neighbour: 10.5 gives 10 and 11.5 gives 12.
    return qint64(std::nearbyint(x));
}

// A search dialog holds the cursor where it placed it until its tag lets one move through.
bool SearchDialogHoldsCursor(const QString& form)
{
    QWidget* w = WindowRegistry::Find(form);
    // A Tag that is unset or does not parse as a number reads as 0 and so holds the cursor; a
    // value above 0 lets it move.
    return w && w->property("Tag").toString().toDouble() <= 0;
}

bool SearchDialogLoaded()
{
    return WindowRegistry::Find(QStringLiteral("DialogFind")) || WindowRegistry::Find(QStringLiteral("DialogKairi"));
}

// The pointer over a child widget (its edges included), in global coordinates.
bool PointerOver(const QWidget* w)
{
    // A hidden widget keeps its geometry, so without the visibility test the pointer could count
    // as being over something not shown.
    if (!w || !w->isVisible())
        return false;
    const QPoint p = w->mapFromGlobal(QCursor::pos());
    return p.x() >= 0 && p.y() >= 0 && p.x() <= w->width() && p.y() <= w->height();
}

// Keys pressed anywhere in the main window reach the chart first, whichever control has the
// focus; a key the chart acted on goes no further.
class ChartKeyFilter : public QObject {
public:
    // The window is also the QObject parent, so the filter is deleted with it and the reference
    // cannot outlive the screen.
    explicit ChartKeyFilter(MainScreen& screen) : QObject(&screen), screen_(screen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees the events of all objects, so the cheap type
        // test comes first.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Dialogs and open menus are windows of their own and fail the window() test, so typing
        // there never reaches the chart. A disabled main window takes no chart keys either.
        if (!w || w->window() != &screen_ || !screen_.isEnabled())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The chart's answer is the filter's answer: true stops the event here, false lets the
        // focused control have the key.
        return screen_.Form_KeyDown(key->key(), key->modifiers());
    }

private:
    MainScreen& screen_;
};

} // namespace

// Decides from the given state alone and changes nothing. Action stays None on each refusal, which
// makes Form_KeyDown return false and pass the key on. Second holds the rounded cursor second
// unless an arrow replaces it.
ChartKeyStep ChartKeyFor(int key, Qt::KeyboardModifiers modifiers, const ChartKeyState& s)
{
    ChartKeyStep step;
    if (!s.TripOpen)
        return step;
    const qint64 cur = WholeSecond(s.CursorSecond);
    // The cursor must stand on a recorded sample of the shown page: with a page start of 0 and
    // 86400 samples, seconds 0 to 86399 qualify. With 0 samples the range is empty, so S, E and H
    // are refused. The sum is formed in 64 bits so that it cannot overflow.
    const bool onSample = s.PointerOnChart && cur >= s.PageStartSecond && cur <= qint64(s.PageStartSecond) + s.PageSamples - 1;
    // Flags such as the keypad's are masked out; otherwise the exact comparison with Shift below
    // could fail for an arrow key that carries one.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    step.Second = qint32(cur);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        qint64 delta = key == Qt::Key_Left ? -10 : 10;
        // Shift alone makes the step 100 seconds. Shift together with Ctrl or Alt is not equal to
        // Shift and keeps the step of 10.
        if (held == Qt::ShiftModifier)
            delta *= 10;
        const qint64 target = cur + delta;
        // A step past either edge is refused, not shortened: with the left edge at 0 and the
        // cursor at 5, Left aims at -5 and does nothing. The edges are rounded like the cursor so
        // that both sides compare in whole seconds.
        if (target < WholeSecond(s.ScaleLeft) || target > WholeSecond(s.ScaleLeft + s.ScaleWidth))
            return step;
        step.Action = ChartKeyAction::MoveCursor;
        step.Second = qint32(target);
        return step;
    }
    case Qt::Key_S:
        // An open search dialog blocks the start of a section, but not its end with E.
        if (onSample && !s.SearchDialogLoaded)
            step.Action = ChartKeyAction::OpenSection;
        return step;
    case Qt::Key_E:
        if (onSample)
            step.Action = ChartKeyAction::CloseSection;
        return step;
    case Qt::Key_H:
        if (onSample && !s.LoggerTrip)
            step.Action = ChartKeyAction::MarkRoadPoint;
        return step;
    case Qt::Key_W:
        // W and C concern the road points of the trip, not the second under the cursor, so they
        // need no pointer on the chart.
        if (!s.LoggerTrip)
            step.Action = ChartKeyAction::WriteRoadPoints;
        return step;
    case Qt::Key_C:
        if (!s.LoggerTrip)
            step.Action = ChartKeyAction::ClearRoadPoints;
        return step;
    case Qt::Key_Escape:
        // Esc needs nothing but an open trip, so it also clears a section that was started and
        // never ended.
        step.Action = ChartKeyAction::ClearSection;
        return step;
    default:
        return step;
    }
}

void SetRoadCategoryKeyHooks(RoadCategoryKeyHooks h)
{
    // Installing an empty set puts the window's own editor back in charge, because Form_KeyDown
    // tests MarkedPointCount on each use.
    hooks() = std::move(h);
}

// ---- The main window's side ---------------------------------------------------------------------

void MainScreen::SetPopupHook(PopupHook hook)
{
    // The hook is shared by all main windows of the process and replaces the opening of the menu
    // in GraphPlane_MouseDown.
    popupHook() = std::move(hook);
}

// The picture is found by the object name that the ChartTripView constructor gives it, so the
// chart view has to exist before this runs. If it does not, the loop skips the null entry and the
// picture gets no filter.
void MainScreen::ConnectPointer()
{
    // The chart picture (the drawn plane inside GraphPlane when there is one) and the frame
    // around it report the pointer to the window.
    for (QWidget* w : {static_cast<QWidget*>(ui_->GraphPlane), ui_->GraphPlane->findChild<QWidget*>(QStringLiteral("GraphPlanePicture")),
                       static_cast<QWidget*>(ui_->Frame5)}) {
        if (!w)
            continue;
        // Without tracking, Qt reports moves only while a button is down, and those are the moves
        // PointerEvent ignores.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    ui_->lblTGsensor_1->installEventFilter(this);
    keyFilter_ = new ChartKeyFilter(*this);
    // Installed on the application because a filter on the window alone would miss keys delivered
    // to its child controls.
    qApp->installEventFilter(keyFilter_);
}

bool MainScreen::PointerEvent(QObject* watched, QEvent* event)
{
    // A disabled window (a trip loading, the settings window open over it) leaves the pointer
    // alone, as it does the keys.
    if (!isEnabled())
        return false;
    const bool plane = watched == ui_->GraphPlane || watched->objectName() == QLatin1String("GraphPlanePicture");
    if (event->type() == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (watched == ui_->Frame5) {
            // A move over the surrounding frame means the pointer has left the picture, so the
            // cursor line is hidden. The event still goes on to the frame.
            Frame5_MouseMove();
            return false;
        }
        // Moves with a button held do not drag the cursor.
        if (!plane || e->buttons() != Qt::NoButton)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        qint32 second;
        if (auto* picture = qobject_cast<GraphPlaneWidget*>(w)) {
            second = picture->secondAt(int(e->position().x()));
        } else {
            // Without a picture widget the position is scaled by hand over the span plus the right
            // margin. If the two make 1000 seconds on a widget 500 pixels wide, x = 100 lies 200
            // seconds right of the left edge. qMax keeps a zero width out of the division.
            const qint32 span = TheConfig().VisibleSpan;
            const double width = span + RightMarginOf(span);
            second = qint32(chart_->ScaleLeft() + e->position().x() * width / qMax(1, w->width()));
        }
        GraphPlane_MouseMove(second);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == ui_->lblTGsensor_1) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Reduced to the three modifiers because lblTGsensor_MouseDown compares for exact
        // equality.
        const Qt::KeyboardModifiers held = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        lblTGsensor_MouseDown(1, e->button(), held);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && plane) {
        GraphPlane_MouseDown(static_cast<QMouseEvent*>(event)->button());
        return true;
    }
    return false;
}

// Shared by the pointer and the arrow keys, so both obey the search dialogs. A loaded dialog that
// holds the cursor ends the call before the cursor moves; one that has released it lets the move
// through, and the marked section is dropped first.
void MainScreen::GraphPlane_MouseMove(qint32 second)
{
    try {
        for (const QString& form : {QStringLiteral("DialogKairi"), QStringLiteral("DialogFind")}) {
            if (!WindowRegistry::Find(form))
                continue;
            if (SearchDialogHoldsCursor(form))
                return;
            if (auto* view = dynamic_cast<ChartTripView*>(chart_.get()))
                view->ClearSelection();
        }
        chart_->PointerMove(second);
        // Read back from the view, so the map's trace marker follows the chart's own cursor and
        // not the second that was asked for.
        const double x = chart_->CursorSecond();
        SyncMapTrace(TheTrip().General.CurrentPage, qint32(x));
        // The release is good for one move: with the Tag emptied, SearchDialogHoldsCursor is true
        // again until a positive Tag is set.
        for (const QString& form : {QStringLiteral("DialogFind"), QStringLiteral("DialogKairi")})
            if (QWidget* w = WindowRegistry::Find(form))
                w->setProperty("Tag", QString());
    } catch (...) {
    }
}

void MainScreen::GraphPlane_MouseDown(Qt::MouseButton button)
{
    // Buttons other than left and right have no menu and are ignored.
    QMenu* menu = button == Qt::LeftButton ? ui_->mnuTimeZoom : button == Qt::RightButton ? ui_->menDisp : nullptr;
    if (!menu)
        return;
    if (popupHook())
        popupHook()(menu);
    else
        menu->popup(QCursor::pos());
}

void MainScreen::lblTGsensor_MouseDown(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The hidden switch of the G-sensor baselines: right button on "前後:" with Shift, Ctrl and
    // Alt held together.
    if (index != 1 || button != Qt::RightButton
        || modifiers != (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return;
    try {
        GeneralData& g = TheTrip().General;
        // The message appears when the baselines are about to be switched on, so it must be tested
        // before the flag is flipped. Switching them off is silent.
        if (!g.ShowGBaseline)
            Dialogs().message(DialogIcon::None, QString(), QStringLiteral("Gセンサ　生データ　&　基準線"));
        g.ShowGBaseline = !g.ShowGBaseline;
        Redraw();
    } catch (...) {
    }
}

void MainScreen::Frame5_MouseMove()
{
    // While a search dialog is loaded the cursor line marks the place it found, so leaving the
    // picture must not hide it.
    if (SearchDialogLoaded())
        return;
    double x = chart_->CursorSecond();
    MoveChartCursor(x, false);
}

// Builds a fresh set of hooks around one editor, which is made on first use and kept in
// roadEditor_. The points marked by H therefore survive from one key press to the next, until they
// are written or cleared.
RoadCategoryKeyHooks MainScreen::EditorRoadHooks()
{
    if (!roadEditor_)
        roadEditor_ = std::make_shared<RoadCategoryEditor>();
    // The hooks share ownership of the editor, so it stays alive as long as a copy of them does,
    // even if the window lets go of its own pointer.
    std::shared_ptr<RoadCategoryEditor> editor = roadEditor_;
    RoadCategoryKeyHooks h;
    // The names cross here: this hook only validates the point, and the editor's
    // AddRoadCategoryPoint is called by MakeRoadCategoryEvent below. The event code is handed back
    // even when the point is refused, so callers must look at the result first.
    h.AddRoadCategoryPoint = [editor](qint32 second, int& code) {
        qint32 eventNo = 0;
        const bool ok = editor->ValidateRoadCategoryPoint(second, eventNo);
        code = eventNo;
        return ok;
    };
    h.MakeRoadCategoryEvent = [editor](qint32 second, qint32 page, int code) { editor->AddRoadCategoryPoint(second, page, code); };
    // The list counts from 1, so its upper bound is the number of pending points.
    h.MarkedPointCount = [editor] { return int(Ubound(editor->PendingRoadPoints())); };
    h.WriteRoadCategories = [editor] { return editor->WriteRoadCategories(); };
    h.DeleteRoadCategories = [editor](bool alsoPending) { return editor->DeleteRoadCategories(alsoPending); };
    return h;
}

void MainScreen::ClearRoadCategoryPoints()
{
    // With no editor yet there is nothing pending, and none is created just to be cleared.
    if (roadEditor_)
        roadEditor_->ClearPendingRoadPoints();
}

// Gathers the state, lets ChartKeyFor choose the step and carries it out. True means the key is
// used up, which includes a question answered with No and a point that was refused. An exception
// ends in false, so the key then goes on to the focused control.
bool MainScreen::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    try {
        const TripRecords& trip = TheTrip();
        const GeneralData& g = trip.General;
        ChartKeyState s;
        s.TripOpen = g.ID > 0;
        if (!s.TripOpen)
            return false;
        const qint32 span = TheConfig().VisibleSpan;
        s.CursorSecond = chart_->CursorSecond();
        s.ScaleLeft = chart_->ScaleLeft();
        s.ScaleWidth = span + RightMarginOf(span);
        QWidget* picture = ui_->GraphPlane->findChild<QWidget*>(QStringLiteral("GraphPlanePicture"));
        // Falls back to the frame when the view has no picture widget.
        s.PointerOnChart = PointerOver(picture ? picture : ui_->GraphPlane);
        s.PageStartSecond = g.PageStartSecond;
        // A current page outside the loaded ones leaves PageSamples at 0, and ChartKeyFor then
        // refuses S, E and H.
        if (g.CurrentPage >= 1 && g.CurrentPage <= Ubound(trip.OpDataPages))
            s.PageSamples = qint32(Ubound(trip.OpDataPages[size_t(g.CurrentPage)].Speed));
        s.SearchDialogLoaded = SearchDialogLoaded();
        s.LoggerTrip = g.flgOrvane >= 100;
        const ChartKeyStep step = ChartKeyFor(key, modifiers, s);
        auto* view = dynamic_cast<ChartTripView*>(chart_.get());
        // The installed hooks are taken as a whole or not at all; they are never mixed with the
        // editor's.
        const RoadCategoryKeyHooks road = hooks().MarkedPointCount ? hooks() : EditorRoadHooks();
        // Run after the stored road categories have changed: the two summaries are emptied first
        // and then filled from the recalculated trip.
        const auto refreshSummaries = [] {
            for (const QString& form : {QStringLiteral("SummaryForm"), QStringLiteral("GpsSummaryForm")}) {
                CallFormMember(form, "Clear");
                CallFormMember(form, "DispData");
            }
        };
        switch (step.Action) {
        case ChartKeyAction::None:
            return false;
        case ChartKeyAction::MoveCursor:
            // Takes the pointer's path, so a search dialog can still hold the cursor in place; the
            // key is used up all the same.
            GraphPlane_MouseMove(step.Second);
            return true;
        case ChartKeyAction::OpenSection:
            if (view)
                view->StartSection(step.Second);
            CompactView::DispSection();
            return true;
        case ChartKeyAction::CloseSection:
            if (view)
                view->EndSection(step.Second);
            CompactView::DispSection();
            return true;
        case ChartKeyAction::ClearSection:
            if (view)
                view->ClearSelection();
            CompactView::DispSection();
            return true;
        case ChartKeyAction::MarkRoadPoint: {
            int code = 0;
            // The point is validated first and appended only when accepted, with the code the
            // check produced.
            if (road.AddRoadCategoryPoint && road.MakeRoadCategoryEvent && road.AddRoadCategoryPoint(step.Second, code))
                road.MakeRoadCategoryEvent(step.Second, g.CurrentPage, code);
            return true;
        }
        case ChartKeyAction::WriteRoadPoints: {
            const int marked = road.MarkedPointCount ? road.MarkedPointCount() : 0;
            if (marked < 1)
                return true;
            // Marked points form pairs of a start and an end. With 3 points the last stretch has
            // no end, so nothing is written and the points stay pending.
            if (marked % 2 != 0) {
                Dialogs().message(DialogIcon::Warning, QStringLiteral("道路区分設定エラー"), QStringLiteral("高速道路の終点が設定されていません。"));
                return true;
            }
            if (!Dialogs().askYesNo(QString(), QStringLiteral("道路区分を書き込みます。よろしいですか？")))
                return true;
            // When nothing was stored, the chart and the summaries still show the truth and are
            // left alone.
            if (road.WriteRoadCategories && road.WriteRoadCategories()) {
                chart_->RedrawChart();
                refreshSummaries();
            }
            return true;
        }
        case ChartKeyAction::ClearRoadPoints:
            // Tested before the question, so the user is not asked to confirm something that
            // cannot be done.
            if (!road.DeleteRoadCategories)
                return true;
            if (!Dialogs().askYesNo(QString(), QStringLiteral("道路区分を全て消去します。よろしいですか？")))
                return true;
            // The true also drops points marked but not yet written.
            road.DeleteRoadCategories(true);
            Redraw();
            refreshSummaries();
            return true;
        }
    } catch (...) {
    }
    return false;
}
