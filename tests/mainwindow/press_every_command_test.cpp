// Every command a user can reach, pressed as a user presses it: each enabled menu entry and
// toolbar button (triggered) and each command button (clicked with the mouse) of the main
// window, the trip list and the route map, with an imported recorder card open in the classic
// model and an imported GPS-logger trip open in the GPS-logger model. Each must show the user
// something: a window, a message or chooser, a status text, a file in the user's folders, or a
// change of the texts, check marks or pictures of the windows. The commands are taken from the
// widgets themselves, so a command added later is pressed too. The few that do nothing in
// this state, by design, are listed below with the reason.
#include "real_windows_support.h"

#include "map/FrmDataMap.h"
#include "chart/GraphPlaneWidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace {

enum Model { Classic = 1, Logger = 2, Both = 3 };

// Commands that show nothing in the state the test presses them in, and why.
struct Inert {
    int Models;
    const char* Window;
    const char* Command;
    const char* Why;
};
const Inert kInert[] = {
    {Both, "MainScreen", "cmdMovePage_0", "the previous-day button on the trip's first page does nothing"},
    {Both, "MainScreen", "cmdMovePage_1", "the next-day button on the trip's last page does nothing"},
    {Both, "frmDataMap", "tbLocusSpan", "a drop-down button: its entries choose the span, the button itself nothing"},
    {Both, "frmDataMap", "tbTraceSpan", "a drop-down button: its entries choose the step, the button itself nothing"},
    {Both, "DataOpen", "optDate_0", "the period option already chosen when the list opens"},
    {Classic, "DataOpen", "cmdConsumpFuel", "the card measured its fuel: fuel is entered by hand only for trips without"},
};

const Inert* InertEntry(int model, const QString& window, const QString& command)
{
    for (const Inert& e : kInert)
        if ((e.Models & model) && window == QLatin1String(e.Window) && command == QLatin1String(e.Command))
            return &e;
    return nullptr;
}

// Commands whose effect must be one particular window (object name or title) showing.
struct Opens {
    const char* Window;
    const char* Command;
    const char* Shows;
};
const Opens kOpens[] = {
    {"MainScreen", "menColorSample", "frmColorSample"},
    {"MainScreen", "cmdExec_0", "印刷プレビュー"},
    {"frmDataMap", "tbReport", "印刷プレビュー"},
};

// A pressable command: a menu entry or toolbar button, or a command button.
struct Command {
    QString Name;
    QPointer<QAction> Act;
    QPointer<QAbstractButton> Button;
};

bool Reachable(const QAction* a)
{
    return a && !a->isSeparator() && a->isVisible() && a->isEnabled();
}

void CollectMenu(const QMenu* menu, QList<Command>& out, std::set<QString>& seen)
{
    for (QAction* a : menu->actions()) {
        if (!Reachable(a))
            continue;
        if (a->menu()) {
            CollectMenu(a->menu(), out, seen);
            continue;
        }
        const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
        if (seen.insert(name).second)
            out.append({name, a, nullptr});
    }
}

// The window's reachable commands, from its menu bar, tool bars and buttons.
QList<Command> CommandsOf(QWidget* window)
{
    QList<Command> out;
    std::set<QString> seen;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window)
            for (QAction* a : bar->actions())
                if (Reachable(a) && a->menu())
                    CollectMenu(a->menu(), out, seen);
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (bar->window() != window || !bar->isVisible())
            continue;
        for (QAction* a : bar->actions()) {
            if (!Reachable(a))
                continue;
            const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
            if (seen.insert(name).second)
                out.append({name, a, nullptr});
        }
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() != window || !b->isVisible() || !b->isEnabled() || b->objectName().isEmpty()
            || b->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
            continue;
        if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->defaultAction())
            continue;   // a tool bar's button: pressed as its action
        if (seen.insert(b->objectName()).second)
            out.append({b->objectName(), nullptr, b});
    }
    return out;
}

QByteArray PictureKey(QWidget* w)
{
    if (!w || !w->isVisible())
        return {};
    const QImage image = w->grab().toImage();
    return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Md5);
}

// What the user sees of the windows: which are open, their texts, check marks and pictures.
struct Scene {
    std::set<QString> Windows;
    std::map<QString, QString> Texts;
    std::map<QString, qint64> Files;

    static Scene Take(const QStringList& folders)
    {
        Scene s;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || qobject_cast<QMenu*>(top))
                continue;
            const QString window = QStringLiteral("%1|%2|%3").arg(QLatin1String(top->metaObject()->className()),
                                                                   top->objectName(), top->windowTitle());
            s.Windows.insert(window);
            int n = 0;
            const auto put = [&](QObject* o, const QString& what, const QString& value) {
                const QString name = o->objectName().isEmpty() ? QString::number(n) : o->objectName();
                s.Texts[QStringLiteral("%1/%2.%3").arg(top->objectName(), name, what)] = value;
            };
            for (QWidget* w : top->findChildren<QWidget*>()) {
                ++n;
                if (w->window() != top || !w->isVisible())
                    continue;
                if (auto* l = qobject_cast<QLabel*>(w))
                    put(w, QStringLiteral("text"), l->text());
                else if (auto* e = qobject_cast<QLineEdit*>(w))
                    put(w, QStringLiteral("text"), e->text());
                else if (auto* b = qobject_cast<QAbstractButton*>(w))
                    put(w, QStringLiteral("button"), b->text() + (b->isChecked() ? QStringLiteral(" ✓") : QString()));
                else if (auto* g = qobject_cast<QGroupBox*>(w))
                    put(w, QStringLiteral("title"), g->title());
                else if (auto* c = qobject_cast<QComboBox*>(w))
                    put(w, QStringLiteral("text"), c->currentText());
                else if (auto* t = qobject_cast<QTreeWidget*>(w))
                    put(w, QStringLiteral("rows"),
                        QStringLiteral("%1 rows, %2 selected").arg(t->topLevelItemCount()).arg(t->selectedItems().size()));
                else if (auto* t = qobject_cast<QTableWidget*>(w))
                    put(w, QStringLiteral("rows"), QString::number(t->rowCount()));
                else if (auto* bar = qobject_cast<QStatusBar*>(w))
                    put(w, QStringLiteral("message"), bar->currentMessage());
            }
            for (QAction* a : top->findChildren<QAction*>()) {
                ++n;
                put(a, QStringLiteral("action"),
                    QStringLiteral("%1%2%3%4").arg(a->text(), a->isChecked() ? QStringLiteral(" ✓") : QString(),
                                                   a->isEnabled() ? QString() : QStringLiteral(" (off)"),
                                                   a->isVisible() ? QString() : QStringLiteral(" (hidden)")));
            }
            for (const char* picture : {"GraphPlane", "amMap", "picChart"})
                if (auto* w = top->findChild<QWidget*>(QLatin1String(picture)); w && w->window() == top)
                    s.Texts[QStringLiteral("%1/%2.picture").arg(top->objectName(), QLatin1String(picture))] =
                        QString::fromLatin1(PictureKey(w).toHex());
        }
        for (const QString& folder : folders) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                s.Files[it.filePath()] = it.fileInfo().size() ^ (it.fileInfo().lastModified().toMSecsSinceEpoch() << 20);
            }
        }
        return s;
    }

    // What differs from the scene before, in a few words each; `own` is the pressed entry's
    // key, whose own check mark proves nothing (Qt turns it whatever the wiring).
    QStringList Since(const Scene& before, const QString& own) const
    {
        QStringList d;
        for (const QString& w : Windows)
            if (!before.Windows.count(w))
                d << QStringLiteral("window shown: ") + w;
        for (const QString& w : before.Windows)
            if (!Windows.count(w))
                d << QStringLiteral("window closed: ") + w;
        for (const auto& [key, value] : Texts) {
            const auto it = before.Texts.find(key);
            if (it != before.Texts.end() && it->second != value && key != own)
                d << QStringLiteral("%1: %2 -> %3").arg(key, it->second.left(40), value.left(40));
        }
        for (const auto& [file, key] : Files) {
            const auto it = before.Files.find(file);
            if (it == before.Files.end() || it->second != key)
                d << QStringLiteral("file written: ") + file;
        }
        return d;
    }
};

class PressEveryCommandTest : public RealWindowsTest {
protected:
    // The trip of the model open in the main window.
    void OpenModelTrip(TestDb& db, Model model)
    {
        model_ = model;
        if (model == Classic)
            ASSERT_NO_FATAL_FAILURE(ImportCard(db));
        else
            ASSERT_NO_FATAL_FAILURE(ImportLogger(db));
        ASSERT_NO_FATAL_FAILURE(Start(db));
        ASSERT_EQ(TheConfig().LoginInfo.SystemModel, model == Classic ? 0 : 1);
        ASSERT_NO_FATAL_FAILURE(OpenTrip());
    }
    QStringList Folders() const { return {home_.path(), program_.path()}; }

    // Presses the command and returns what the user saw; modal windows and popup menus it
    // opens are closed as the user closes them, windows left open are closed afterwards.
    QStringList Press(const Command& c, QWidget* keep = nullptr)
    {
        ModalCloser closer;
        closer.Keep = keep;
        ShownWindows shown;
        QStringList statuses;
        QList<QMetaObject::Connection> connections;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QStatusBar* bar : top->findChildren<QStatusBar*>())
                connections << QObject::connect(bar, &QStatusBar::messageChanged, [&statuses](const QString& text) {
                    if (!text.isEmpty())
                        statuses << text;
                });
        const qsizetype asked = dialogs_->entries.size();
        const Scene before = Scene::Take(Folders());
        if (c.Act)
            c.Act->trigger();
        else if (c.Button)
            QTest::mouseClick(c.Button, Qt::LeftButton);
        QTest::qWait(150);
        const Scene after = Scene::Take(Folders());
        for (const QMetaObject::Connection& k : connections)
            QObject::disconnect(k);

        QString own;
        if (c.Act)
            if (auto* owner = qobject_cast<QWidget*>(c.Act->parent()); QWidget* top = owner ? owner->window() : nullptr)
                own = QStringLiteral("%1/%2.action").arg(top->objectName(), c.Act->objectName());
        QStringList seen = after.Since(before, own);
        for (const QString& w : shown.Seen)
            seen << QStringLiteral("window shown: ") + w;
        for (const QString& w : closer.Closed)
            seen << QStringLiteral("modal window closed by the test: ") + w;
        for (qsizetype i = asked; i < dialogs_->entries.size(); ++i)
            seen << QStringLiteral("%1: %2 %3").arg(dialogs_->entries[i].kind, dialogs_->entries[i].title,
                                                    dialogs_->entries[i].text.left(40));
        for (const QString& s : statuses)
            seen << QStringLiteral("status: ") + s;
        return seen;
    }

    // Closes the windows a command left open, except these; a closed trip or map comes back.
    void Restore(const std::set<QWidget*>& keep, bool withMap)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !keep.count(top) && top != Map())
                top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!screen_ || !screen_->isVisible())
            return;   // the program was ended
        if (screen_->CompactView)
            screen_->ChengeViewMode();
        if (QWidget* map = Map(); map && !withMap) {
            map->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (TheTrip().General.ID != tripId_)
            OpenTrip();
        // The whole day again, so that a display switch has curves to show.
        if (QAction* day = Action("mnuTimeScale_0"); day && !day->isChecked())
            day->trigger();
        if (withMap && !Map())
            Action("menGps_0")->trigger();
        QTest::qWait(50);
    }

    // Presses each command of the window in turn, the closing ones last, and checks each for
    // an effect (or its place in the table of inert commands).
    void PressAll(const QString& windowName, const std::function<QWidget*()>& window,
                  const QStringList& lastOnes, bool withMap)
    {
        QWidget* w = window();
        ASSERT_TRUE(w);
        QList<Command> commands = CommandsOf(w);
        ASSERT_FALSE(commands.isEmpty());
        std::stable_sort(commands.begin(), commands.end(), [&](const Command& a, const Command& b) {
            return lastOnes.indexOf(a.Name) < lastOnes.indexOf(b.Name);
        });
        QStringList pressed;
        for (const Command& listed : commands) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(windowName, listed.Name).toStdString());
            w = window();
            ASSERT_TRUE(w) << "the window is gone";
            // The command as it stands now (a restored window has new widgets).
            Command c;
            for (const Command& now : CommandsOf(w))
                if (now.Name == listed.Name)
                    c = now;
            if (!c.Act && !c.Button)
                continue;   // not reachable in this state (a replay locks the map's commands)
            Prepare(w, c.Name);
            pressed << c.Name;
            const QStringList seen = Press(c);
            const Inert* inert = InertEntry(model_, windowName, c.Name);
            if (inert)
                EXPECT_TRUE(seen.isEmpty()) << "listed as inert (" << inert->Why << ") but showed: "
                                            << seen.join(QStringLiteral("; ")).toStdString();
            else
                EXPECT_FALSE(seen.isEmpty()) << "pressing it showed the user nothing";
            for (const Opens& o : kOpens)
                if (windowName == QLatin1String(o.Window) && c.Name == QLatin1String(o.Command)) {
                    const QString shows = QString::fromUtf8(o.Shows);
                    EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [&](const QString& e) {
                        return e.contains(QStringLiteral("window")) && e.contains(QLatin1Char('|') + shows, Qt::CaseInsensitive);
                    })) << shows.toStdString() << " did not show: " << seen.join(QStringLiteral("; ")).toStdString();
                }
            Restore({screen_.data()}, withMap);
        }
        std::cout << windowName.toStdString() << ": pressed " << pressed.size() << ": "
                  << pressed.join(QLatin1Char(' ')).toStdString() << std::endl;
    }

    // Before a command: a state in which it can show something.
    void Prepare(QWidget* window, const QString& name)
    {
        // A scale entry already in force is chosen after another one.
        static const QRegularExpression scale(QStringLiteral("^(mnuTimeScale|mnuScale)_(\\d+)$"));
        if (const auto m = scale.match(name); m.hasMatch()) {
            QAction* self = window->findChild<QAction*>(name);
            if (self && self->isChecked()) {
                const int i = m.captured(2).toInt();
                if (QAction* other = window->findChild<QAction*>(QStringLiteral("%1_%2").arg(m.captured(1)).arg(i == 0 ? 1 : i - 1)))
                    other->trigger();
            }
        }
        // The chart's cursor shown, for the commands that redraw the chart (which hides it).
        if (window == screen_.data())
            if (auto* plane = screen_->findChild<GraphPlaneWidget*>()) {
                // Never the same place twice: a pointer that does not move sends no move.
                pointerLeft_ = !pointerLeft_;
                QTest::mouseMove(plane, QPoint(plane->width() * (pointerLeft_ ? 2 : 3) / 5, plane->height() / 2));
            }
        QTest::qWait(30);
    }

    // The trip list's buttons: each pressed in a list opened by the Open command, on the
    // imported trip's row.
    void PressTripList()
    {
        QStringList names;
        WithTripList([&](DataOpen& list) {
            for (const Command& c : CommandsOf(&list))
                names << c.Name;
            list.reject();
        });
        ASSERT_FALSE(names.isEmpty());
        // The buttons that close the list last.
        for (const char* last : {"cmdExec_1", "cmdExec_0", "cmdExit"})
            if (names.removeAll(QLatin1String(last)))
                names << QLatin1String(last);
        for (const QString& name : names) {
            SCOPED_TRACE(QStringLiteral("DataOpen %1").arg(name).toStdString());
            QStringList seen;
            bool pressed = false;
            // What 実行 and 日報 open after the list has closed.
            ModalCloser afterList;
            afterList.KeepClass = QStringLiteral("DataOpen");
            WithTripList([&](DataOpen& list) {
                QPointer<DataOpen> guard(&list);
                SelectTrip(list);
                QTest::qWait(30);
                for (const Command& c : CommandsOf(&list))
                    if (c.Name == name) {
                        pressed = true;
                        seen = Press(c, &list);
                        break;
                    }
                if (guard && guard->isVisible())
                    guard->reject();
            });
            if (!pressed)
                continue;
            const Inert* inert = InertEntry(model_, QStringLiteral("DataOpen"), name);
            if (inert)
                EXPECT_TRUE(seen.isEmpty()) << inert->Why << ": " << seen.join(QStringLiteral("; ")).toStdString();
            else
                EXPECT_FALSE(seen.isEmpty()) << "pressing it showed the user nothing";
            Restore({screen_.data()}, false);
        }
        std::cout << "DataOpen: pressed " << names.join(QLatin1Char(' ')).toStdString() << std::endl;
    }

    void PressMainWindow()
    {
        PressAll(QStringLiteral("MainScreen"), [this] { return static_cast<QWidget*>(screen_.data()); },
                 {QStringLiteral("CloseMenue"), QStringLiteral("Toolbar1/Close"), QStringLiteral("menExit")}, false);
    }

    void PressRouteMap()
    {
        Action("menGps_0")->trigger();
        ASSERT_TRUE(Map());
        QTest::qWait(100);
        PressAll(QStringLiteral("frmDataMap"), [] { return Map(); },
                 {QStringLiteral("mnuClose"), QStringLiteral("mnuQuit")}, true);
    }

    int model_ = Classic;
    bool pointerLeft_ = false;
};

} // namespace

TEST_F(PressEveryCommandTest, ClassicTripList)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenModelTrip(db, Classic));
    PressTripList();
}

TEST_F(PressEveryCommandTest, ClassicRouteMap)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenModelTrip(db, Classic));
    PressRouteMap();
}

TEST_F(PressEveryCommandTest, ClassicMainWindow)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenModelTrip(db, Classic));
    PressMainWindow();
}

TEST_F(PressEveryCommandTest, LoggerTripList)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenModelTrip(db, Logger));
    PressTripList();
}

TEST_F(PressEveryCommandTest, LoggerRouteMap)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenModelTrip(db, Logger));
    PressRouteMap();
}

TEST_F(PressEveryCommandTest, LoggerMainWindow)
{
    TestDb db;
    ASSERT_NO_FATAL_FAILURE(OpenModelTrip(db, Logger));
    PressMainWindow();
}
