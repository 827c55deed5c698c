#pragma once
// What the X server says of the program's windows under the window manager: the owner the
// manager keeps a window above (WM_TRANSIENT_FOR), and whether the manager has framed it and
// left it where it stays; with the texts the tests' failure messages give of places and sizes.
#include "coregui/WindowHelpers.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace xcbwin {

inline xcb_connection_t* Xcb()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The window the window manager keeps this one above, or 0.
inline xcb_window_t OwnerOf(QWidget* w)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Xcb(), xcb_get_property(Xcb(), 0, xcb_window_t(w->winId()), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    xcb_window_t owner = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return owner;
}

// The window is shown and the window manager has put its frame round it: the frame then
// encloses more than the client area.
inline bool IsFramed(const QWidget* w)
{
    return w->isVisible() && w->frameGeometry() != w->geometry();
}

// True once the window is framed (IsFramed); false when no frame comes.
inline bool WaitFramed(QWidget* w)
{
    return QTest::qWaitFor([w] { return IsFramed(w); }, 10000);
}

// Where the window's client area stands on the screen, as the X server has it: Qt's own idea of
// the place can stay behind when the window manager places a window without moving it after.
inline QRect ScreenGeometry(QWidget* w)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Xcb())).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        Xcb(), xcb_translate_coordinates(Xcb(), xcb_window_t(w->winId()), root, 0, 0), nullptr);
    QRect r;
    if (reply)
        r = QRect(reply->dst_x, reply->dst_y, w->width(), w->height());
    free(reply);
    return r;
}

// True once the window manager has framed the window, as its native side knows (false when no
// frame comes). The widget's own frame can stay behind when the manager frames a window where it
// stands, so this is for tests that need the window framed, not its frame's exact size.
inline bool WaitNativeFramed(QWidget* w)
{
    return QTest::qWaitFor(
        [w] { return w->isVisible() && w->windowHandle() && !w->windowHandle()->frameMargins().isNull(); }, 10000);
}

// The window once the window manager has framed it and it lies where it is going to stay;
// false for no window or no frame.
inline bool Settled(QWidget* w)
{
    if (!w || !WaitFramed(w))
        return false;
    const QRect area = AvailableScreenArea(w);
    static_cast<void>(QTest::qWaitFor([&] { return area.contains(w->frameGeometry()); }, 5000));
    QTest::qWait(200);   // a last move or resize the window manager still makes
    return true;
}

// "x,y wxh", for failure messages.
inline std::string Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The screen's size as "wxh", for failure messages of the tests that run at several sizes.
inline std::string ScreenSize()
{
    const QSize s = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString();
}

inline xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(Xcb(), xcb_intern_atom(Xcb(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

inline std::vector<xcb_window_t> WindowList(xcb_window_t window, xcb_atom_t property)
{
    std::vector<xcb_window_t> list;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Xcb(), xcb_get_property(Xcb(), 0, window, property, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        list.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return list;
}

// The managed windows from the bottom up, as the window manager has stacked them.
inline std::vector<xcb_window_t> Stacking()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(Xcb())).data->root;
    return WindowList(root, Atom("_NET_CLIENT_LIST_STACKING"));
}

// The window's place in the stacking order (0 the lowest), or -1 when it is not managed.
inline int Level(QWidget* w)
{
    const std::vector<xcb_window_t> order = Stacking();
    const auto it = std::find(order.begin(), order.end(), xcb_window_t(w->winId()));
    return it == order.end() ? -1 : int(it - order.begin());
}

// True when the window manager stacks `upper` above `lower`.
inline bool Above(QWidget* upper, QWidget* lower)
{
    return Level(upper) > Level(lower) && Level(lower) >= 0;
}

} // namespace xcbwin
