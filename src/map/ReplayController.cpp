/*
 * Drives the replay and the cursor following from two timers that share ViewMode. Start switches
 * to mode 2 and stops the following; each trace tick then advances Trace and has the window draw,
 * until a tick reports a stop or a pause. The sync tick does nothing in mode 2 and otherwise moves
 * the marker to the main screen's cursor time.
 */
#include "map/ReplayController.h"

#include "core/DialogService.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"

ReplayController::ReplayController(ReplayWindow& window, QObject* parent) : QObject(parent), window_(window)
{
    tmSync.setInterval(10);
    tmTrace.setInterval(10);
    connect(&tmSync, &QTimer::timeout, this, &ReplayController::tmSync_Timer);
    connect(&tmTrace, &QTimer::timeout, this, &ReplayController::tmTrace_Timer);
}

void ReplayController::EnableSyncTimer(bool enabled)
{
    if (tmSync.isActive() != enabled) {
        if (enabled)
            tmSync.start();
        else
            tmSync.stop();
    }
    // Cleared when enabling as well as when disabling, so a target has to be set after this call,
    // as Follow does.
    SyncTarget.clear();
}

void ReplayController::Follow(const QDateTime& when)
{
    EnableSyncTimer(true);
    SyncTarget = FormatDateTimeText(when);
}

void ReplayController::Start()
{
    if (!window_.ReplayTripLoaded())
        return;
    // A replay is already under way, so the same call toggles between pause and resume.
    if (ViewMode == 2) {
        if (Trace.PauseFlg) {
            window_.SetReplayButton(QStringLiteral("中断"), QStringLiteral("走行ルートのトレースを中断します"));
            Trace.PauseFlg = false;
            tmTrace.start();
        } else {
            // Only the flag is set here. The timer runs on until a tick reports the pause, and
            // tmTrace_Timer then stops it and changes the button.
            Trace.PauseFlg = true;
        }
        return;
    }
    // Page and Index are not reset here; Stop has already put them back to 1 after an earlier
    // replay.
    ViewMode = 2;
    Trace.StopFlg = false;
    Trace.PauseFlg = false;
    window_.SetReplayButton(QStringLiteral("中断"), QStringLiteral("走行ルートのトレースを中断します"));
    EnableSyncTimer(false);
    window_.EndLocus();
    window_.EnableMapMenu(false);
    tmTrace.start();
}

void ReplayController::Stop()
{
    // Done before the check, so the flag is cleared even when no trip is loaded.
    Trace.ResumeFlg = false;
    if (!window_.ReplayTripLoaded())
        return;
    try {
        // Mode and timer are reset before the window is called, so an exception from the window
        // leaves no replay running.
        ViewMode = 0;
        tmTrace.stop();
        Trace.StopFlg = true;
        Trace.PauseFlg = true;
        window_.SetReplayButton(QStringLiteral("開始"), QStringLiteral("走行ルートのトレースを開始します"));
        window_.EnableMapMenu(true);
        Trace.Page = 1;
        Trace.Index = 1;
    } catch (const std::exception& e) {
        Dialogs().message(DialogIcon::None, QStringLiteral("ロダミナ"), QString::fromLocal8Bit(e.what()));
    }
}

void ReplayController::Halt()
{
    // Makes no call to the window and leaves ViewMode, Page and Index as they are.
    if (tmTrace.isActive()) {
        Trace.StopFlg = true;
        tmTrace.stop();
    }
    tmSync.stop();
}

void ReplayController::tmTrace_Timer()
{
    try {
        const TraceTick tick = RunTraceTick(TheTrip(), Trace);
        // Drawing comes before the stop test, so a tick that carries both still shows its last
        // second.
        if (tick.Found && tick.Draw)
            window_.ShowReplaySecond(tick.Page, tick.Position, tick.Second);
        if (tick.Stop) {
            Stop();
            return;
        }
        if (tick.Pause) {
            window_.SetReplayButton(QStringLiteral("再開"), QStringLiteral("走行ルートのトレースを再開します"));
            tmTrace.stop();
        }
    } catch (...) {
    }
}

void ReplayController::tmSync_Timer()
{
    try {
        // A shown locus gives way, and this same tick goes on to place the marker.
        if (ViewMode == 1) {
            window_.EndLocus();
            ViewMode = 0;
        } else if (ViewMode == 2) {
            return;
        }
        if (!ParseDateTimeText(SyncTarget))
            return;
        MainScreenInterface* main = TheMainScreen();
        if (!main || !window_.ReplayTripLoaded())
            return;
        const auto t = ParseDateTimeText(main->CursolTime());
        const TripRecords& trip = TheTrip();
        if (!t || *t < trip.General.StartTime || *t > trip.General.EndTime)
            return;
        const qsizetype page = trip.General.CurrentPage;
        if (page < 1 || page > Ubound(trip.OpDataPages))
            return;
        // Seconds count from 1: a cursor exactly at the page's start is second 1, and 90 seconds
        // later it is second 91.
        const qsizetype s = WallSecondsBetween(trip.OpDataPages[size_t(page)].PageStart, *t) + 1;
        window_.ShowFollowedSecond(s, *t);
        // The cursor is read again after the marker was placed. If it has moved meanwhile, the
        // timer stays on and the next tick follows it.
        const auto again = ParseDateTimeText(main->CursolTime());
        if (again && *again == *t)
            tmSync.stop();
    } catch (...) {
    }
}
