#pragma once
// Input through the X server itself (its XTEST extension), as a user's mouse and keyboard give
// it: the window manager sees a click and focuses the window clicked, and keys go to the window
// the desktop has focused. Available() is false without an X display or the extension.
#include "xcb_windows.h"

#include <QPoint>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <sys/uio.h>

namespace realinput {

using xcbwin::Xcb;

inline xcb_extension_t& XTestExtension()
{
    static xcb_extension_t extension{"XTEST", 0};
    return extension;
}

inline bool Available()
{
    xcb_connection_t* c = Xcb();
    if (!c)
        return false;
    const xcb_query_extension_reply_t* reply = xcb_get_extension_data(c, &XTestExtension());
    return reply && reply->present;
}

// XTEST FakeInput: a core event of `type` with `detail` (button or key code) at root x, y.
inline void FakeInput(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0)
{
    struct Request {
        uint8_t majorOpcode, minorOpcode;
        uint16_t length;
        uint8_t type, detail;
        uint8_t pad0[2];
        uint32_t time;
        xcb_window_t root;
        uint8_t pad1[8];
        int16_t rootX, rootY;
        uint8_t pad2[7];
        uint8_t deviceId;
    } request{};
    static_assert(sizeof(Request) == 36);
    xcb_connection_t* c = Xcb();
    request.type = type;
    request.detail = detail;
    request.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    request.rootX = x;
    request.rootY = y;
    static const xcb_protocol_request_t kFakeInput{2, &XTestExtension(), 2, 1};
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_send_request(c, 0, parts + 2, &kFakeInput);
    xcb_flush(c);
}

// The key code that gives `keysym` unshifted; 0 when the keyboard has none.
inline uint8_t KeyCode(uint32_t keysym)
{
    xcb_connection_t* c = Xcb();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, uint8_t(count)), nullptr);
    uint8_t code = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        const int per = map->keysyms_per_keycode;
        for (int k = 0; k < count && !code; ++k)
            if (per > 0 && syms[k * per] == keysym)
                code = uint8_t(first + k);
        free(map);
    }
    return code;
}

// The pointer moved to a global position and the left button pressed and released there.
inline void Click(QPoint global)
{
    FakeInput(XCB_MOTION_NOTIFY, 0, int16_t(global.x()), int16_t(global.y()));
    FakeInput(XCB_BUTTON_PRESS, 1);
    FakeInput(XCB_BUTTON_RELEASE, 1);
}

// Keysyms of the keys the tests type.
constexpr uint32_t kControl = 0xffe3;   // Control_L
constexpr uint32_t kDown = 0xff54;
inline constexpr uint32_t Letter(char c) { return uint32_t(c); }   // lower-case Latin letters

// The key typed, with Control held when asked. False when the keyboard lacks a key.
inline bool Type(uint32_t keysym, bool control = false)
{
    const uint8_t key = KeyCode(keysym);
    const uint8_t ctrl = KeyCode(kControl);
    if (!key || (control && !ctrl))
        return false;
    if (control)
        FakeInput(XCB_KEY_PRESS, ctrl);
    FakeInput(XCB_KEY_PRESS, key);
    FakeInput(XCB_KEY_RELEASE, key);
    if (control)
        FakeInput(XCB_KEY_RELEASE, ctrl);
    return true;
}

} // namespace realinput
