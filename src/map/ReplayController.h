#pragma once
// The route map's two 10 ms timers and what they run: the replay of the opened trip (one
// RunTraceTick per tick, drawn by the window) and the following of the main window's chart
// cursor. It keeps the marker's mode, which the locus shares: 0 follows the chart, 1 locus
// shown, 2 replay. Tests call the ticks directly.
#include "map/TraceReplay.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

// What the replay asks of the window it runs in.
class ReplayWindow {
public:
    virtual ~ReplayWindow() = default;
    virtual bool ReplayTripLoaded() const = 0;
    // The marker at `position` of `page`, the readouts of `second` and the strip cursor there.
    virtual void ShowReplaySecond(qsizetype page, qsizetype position, qsizetype second) = 0;
    // The marker at `second` of the trip's current page and the strip cursor at `at`.
    virtual void ShowFollowedSecond(qsizetype second, const QDateTime& at) = 0;
    virtual void SetReplayButton(const QString& caption, const QString& tip) = 0;
    // The map's menus and most toolbar buttons are off while the replay runs.
    virtual void EnableMapMenu(bool enabled) = 0;
    // The locus goes: its button is released and the marker cleared.
    virtual void EndLocus() = 0;
};

class ReplayController : public QObject {
    Q_OBJECT
public:
    explicit ReplayController(ReplayWindow& window, QObject* parent = nullptr);

    // Starts the replay; a running one pauses, a paused one resumes.
    void Start();
    // Ends the replay; the next one starts from the beginning.
    void Stop();
    // Follows the main window's cursor until it stands at its target (`when`).
    void Follow(const QDateTime& when);
    void EnableSyncTimer(bool enabled);
    // Both timers stop; a running replay ends where it is (the window closes).
    void Halt();

    int ViewMode = 0;
    TraceState Trace;           // page, index, step, flags, resume point, last position
    QString SyncTarget;         // the cursor-follow timer's target
    QTimer tmSync;
    QTimer tmTrace;

public slots:
    void tmTrace_Timer();
    void tmSync_Timer();

private:
    ReplayWindow& window_;
};
