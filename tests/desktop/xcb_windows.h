#pragma once
// What the X server says of the program's windows under the window manager: the owner the
// manager keeps a window above (WM_TRANSIENT_FOR), and whether the manager has framed it.
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <xcb/xcb.h>

#include <cstdlib>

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

// True once the window manager has put its frame round the window.
inline bool WaitFramed(QWidget* w)
{
    return QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 10000);
}

} // namespace xcbwin
