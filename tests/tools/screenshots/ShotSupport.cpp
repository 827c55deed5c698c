/*
 * Takes the pictures of the program's windows and prepares the demo trip they show. A caller hands
 * shoot a name and a function that makes the window; shoot prints any messages the window raised,
 * lets it paint through settle, optionally checks its frame against the screen, saves a PNG and
 * hands the window back for putAway. The trip helpers rest on the shared TheTrip record, so
 * openFirstTrip has to load a trip before middleOfDriving can find a moment within it.
 */
#include "ShotSupport.h"

#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/MainScreen.h"
#include "trip/TripData.h"
#include "triplist/DataOpen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace shots {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

void settle(int ms)
{
    // Events are handled in slices of at most 50 ms with a short sleep between, so timers and
    // repaints run without a busy loop; the last slice may overrun ms slightly.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

void Shooter::reportMessages(const QString& name)
{
    for (const ScriptedDialogService::Entry& e : dialogs->entries)
        err() << name << ": the window asked (" << e.kind << ") " << e.title << ": " << e.text << "\n";
    // Emptied so the next window's report does not repeat these messages under its own name.
    dialogs->entries.clear();
}

namespace {

QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

bool Shooter::fits(const QString& name, QWidget* w) const
{
    QWidget* window = w->window();
    // The window manager frames a window a moment after it shows, and the program may then move
    // it inside the screen.
    const bool framed = QTest::qWaitFor([window] { return window->frameGeometry() != window->geometry(); }, 5000);
    const QRect area = AvailableScreenArea(window);
    const bool moved = QTest::qWaitFor([window, area] { return area.contains(window->frameGeometry()); }, 2000);
    // The wait only gives the window time to move; the verdict comes from the frame read afresh
    // below.
    Q_UNUSED(moved)
    const QRect frame = window->frameGeometry();
    if (!framed) {
        err() << name << ": no window manager framed the window\n";
        return false;
    }
    if (!area.contains(frame)) {
        err() << name << ": does not fit the screen: frame " << Describe(frame) << " on " << Describe(area)
              << " (minimum " << window->minimumSizeHint().width() << "x" << window->minimumSizeHint().height()
              << ")\n";
        return false;
    }
    err() << name << ": fits (frame " << Describe(frame) << " on " << Describe(area) << ")\n";
    return true;
}

QWidget* Shooter::shoot(const QString& name, const std::function<QWidget*()>& make)
{
    if (!wanted(name))
        return nullptr;
    // A guarded pointer, because a window set to delete itself on close may vanish while events
    // run in settle.
    QPointer<QWidget> w = make();
    // Comes before the null check, so a window that refused to open still has its messages
    // printed.
    reportMessages(name);
    if (!w) {
        err() << name << ": not available, skipped\n";
        return nullptr;
    }
    if (!w->isVisible())
        w->show();
    w->raise();
    w->activateWindow();
    settle();
    if (!w) {
        err() << name << ": the window closed itself, skipped\n";
        return nullptr;
    }
    const QString base = QDir(folder).filePath(only.value(name.toLower(), name));
    if (checkFit) {
        // A window that does not fit counts as failed, yet its picture is still taken.
        if (!fits(name, w))
            ++failed;
        // The whole screen as the window manager shows it, frames and all, for a look by eye.
        if (QScreen* screen = w->window()->screen())
            screen->grabWindow(0).save(base + QStringLiteral(".desktop.png"));
    }
    const QString file = base + QStringLiteral(".png");
    if (w->grab().save(file)) {
        ++saved;
        err() << "saved " << file << " (" << w->width() << "x" << w->height() << ")\n";
    } else {
        ++failed;
        err() << name << ": could not write " << file << "\n";
    }
    return w;
}

void putAway(QWidget* w)
{
    // Hiding does not trigger WA_DeleteOnClose, so the pointer stays usable; null from a skipped
    // picture is accepted.
    if (w)
        w->hide();
}

void ListDemoWeek(const QDate& day)
{
    WindowRegistry::RegisterFactory(QStringLiteral("DataOpen"), [day](QWidget* parent) {
        DataOpenSetup setup = DataOpenSetup::FromConfig();
        setup.Today = day;
        setup.DbRead = true;
        return new DataOpen(setup, parent);
    });
}

qint32 openFirstTrip(MainScreen& screen)
{
    qint32 chosen = 0;
    QDeadlineTimer deadline(60000);
    std::function<void()> poll;
    poll = [&] {
        auto* list = WindowRegistry::FindAs<DataOpen>(QStringLiteral("DataOpen"));
        if (!list || !list->isVisible()) {
            if (!deadline.hasExpired())
                QTimer::singleShot(20, poll);
            return;
        }
        settle(200);
        auto* view = list->findChild<QTreeWidget*>(QStringLiteral("ListView"));
        // idColumn counts from one, tree columns from zero.
        const int column = list->Options().idColumn() - 1;
        QTreeWidgetItem* pick = nullptr;
        for (int i = 0; view && i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            const qint32 id = item->text(column).toInt();
            // Keeps the lowest positive ID whatever the sort order: rows 7, 3, 5 give 3. Text that
            // is not a number converts to 0 and is passed over.
            if (id > 0 && (!pick || id < chosen)) {
                pick = item;
                chosen = id;
            }
        }
        if (!pick) {
            list->cmdExit_Click();
            return;
        }
        view->setCurrentItem(pick);
        list->cmdExec_Click(0);
    };
    // Queued before the call below, because poll has to run from the events handled while
    // OpenMenue_Click is still busy with the list.
    QTimer::singleShot(0, poll);
    screen.OpenMenue_Click();
    // The choice counts only if that very trip is now loaded and the screen is enabled; otherwise
    // the result is 0.
    return screen.isEnabled() && TheTrip().General.ID == chosen ? chosen : 0;
}

qint32 middleOfDriving()
{
    const TripRecords& trip = TheTrip();
    const qint32 page = trip.General.CurrentPage;
    if (page < 1 || page > Ubound(trip.OpDataPages))
        return 43200;
    const std::vector<quint8>& speed = trip.OpDataPages[size_t(page)].Speed;
    qint32 first = -1;
    qint32 last = -1;
    // Samples count from 1, so element 0 is skipped. Stops between the first and last moving
    // samples do not matter.
    for (size_t i = 1; i < speed.size(); ++i) {
        if (speed[i] == 0)
            continue;
        if (first < 0)
            first = qint32(i);
        last = qint32(i);
    }
    if (first < 0)
        return 43200;
    const qint32 pageStart = QTime(0, 0).secsTo(trip.OpDataPages[size_t(page)].PageStart.time());
    // With a page starting at 08:00:00 (28800) and movement from sample 11 to 31, the middle is
    // sample 21, giving 28820.
    return pageStart + (first + last) / 2 - 1;   // sample k is PageStart + (k - 1) seconds
}

} // namespace shots
