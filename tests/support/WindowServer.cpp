/*
 * Asks the X server directly for a widget's current window geometry and converts it to
 * device-independent pixels; builds without xcb support always report nothing.
 */
#include "tests/support/WindowServer.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#ifdef TAVIMO_TESTS_XCB
#include <xcb/xcb.h>
#endif

namespace testsupport {

std::optional<QSize> ServerSize(QWidget* window) {
#ifdef TAVIMO_TESTS_XCB
    // Only a window already created on the server has an id worth asking about.
    if (!window || !window->windowHandle() || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Waits for the server's answer; a null reply yields no size.
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!reply) return std::nullopt;
    // The server counts device pixels.
    const qreal ratio = window->devicePixelRatioF();
    // For example, 300 device pixels at ratio 1.5 round to 200.
    const QSize size(static_cast<int>(std::lround(reply->width / ratio)), static_cast<int>(std::lround(reply->height / ratio)));
    // xcb allocates the reply with malloc and the caller owns it.
    std::free(reply);
    return size;
#else
    (void)window;
    return std::nullopt;
#endif
}

} // namespace testsupport
