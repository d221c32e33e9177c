// The context menu of an edit field, item for item as Qt builds it, in Qt's
// own (translated) words, with one difference: Qt asks the clipboard whether
// it holds text before the menu opens, to grey out Paste, and that question
// waits for the clipboard's owner without painting, five seconds and more
// when the owner does not answer. This menu asks nothing: Paste is always
// offered and runs the window's paste, which asks while the window paints
// and says so when the owner stays silent.
#pragma once

#include <functional>
#include <memory>

class QLineEdit;
class QMenu;

namespace trelo::ui {

// The menu for `field`, with Paste running `paste`; the caller shows it.
[[nodiscard]] std::unique_ptr<QMenu> CreateFieldMenu(QLineEdit& field, std::function<void()> paste);

}  // namespace trelo::ui
