// How wide a window manager will make the frame around a window it has not
// mapped yet: the splash is centred by its outer size, title bar included,
// and the frame must be known before the window comes on screen.
#pragma once

#include <QMargins>
#include <optional>

class QWindow;

namespace trelo::ui {

// Asks an X11 window manager for its estimate of the frame that it will put
// around `window`, created but not yet mapped (EWMH's
// _NET_REQUEST_FRAME_EXTENTS). Nothing when the program is not on X11, no
// window manager offers the estimate, or none answers within a short wait.
[[nodiscard]] std::optional<QMargins> RequestFrameExtents(const QWindow& window);

}  // namespace trelo::ui
