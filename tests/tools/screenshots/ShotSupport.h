// What the screenshot program's window families share: the shooter that grabs a window to its
// picture, the pause that lets a window paint, and the demo trip opened as the operator opens it.
#pragma once

#include "coregui/ScriptedDialogService.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QTextStream>
#include <functional>

class MainScreen;
class QWidget;

namespace shots {

// The program's notes: what was saved, skipped or asked.
QTextStream& err();

// Lets the window lay itself out and paint: events for a moment.
void settle(int ms = 400);

struct Shooter {
    QString folder;
    QMap<QString, QString> only;   // form name (lower case) -> file name; empty: every form
    ScriptedDialogService* dialogs = nullptr;
    // Under a window manager: each window's frame (title bar and borders included) must lie
    // inside the screen's available area; one that does not is reported and counts as failed.
    bool checkFit = false;
    int saved = 0;
    int failed = 0;

    bool wanted(const QString& name) const { return only.isEmpty() || only.contains(name.toLower()); }

    // Prints the messages the windows asked for, under `name`, and forgets them.
    void reportMessages(const QString& name);

    // Creates the window through `make`, shows it and saves its picture as <name>.png.
    // Returns the window, still open.
    QWidget* shoot(const QString& name, const std::function<QWidget*()>& make);
    // With checkFit: whether the window's frame lies inside the available area (said either way).
    bool fits(const QString& name, QWidget* w) const;
};

// Hides a window once it has been taken, so the next one is not covered.
void putAway(QWidget* w);

// The trip list opens on the demo trips' week.
void ListDemoWeek(const QDate& day);

// Runs the main window's Open command and, once the trip list shows, picks its trip with the
// lowest identifier and presses 実行, as the operator would. Returns that identifier (0 when the
// list showed no trip or did not show at all).
qint32 openFirstTrip(MainScreen& screen);

// The middle of the driving on the current day page, in seconds of the day: halfway between the
// first and the last sample with speed (noon when nothing moved).
qint32 middleOfDriving();

} // namespace shots
