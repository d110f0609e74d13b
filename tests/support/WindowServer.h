#pragma once

#include <QSize>
#include <optional>

class QWidget;

namespace testsupport {

// The size the window system gives window's platform window now, asked of
// it directly (a round trip): it may differ from the size Qt shows for the
// window while the server's notices of earlier resizes are still on their
// way. Empty where the window has no platform window or the platform is not
// the X window system (offscreen).
std::optional<QSize> ServerSize(QWidget* window);

} // namespace testsupport
