// The plain-text clipboard that copy and paste use, behind an interface so
// that a clipboard that cannot be had can be stood in for in tests.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace trelo::ui {

// The clipboard could not be opened; the message is the one the user sees.
class ClipboardError : public std::runtime_error {
public:
    ClipboardError();
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text up to its first NUL, or nothing when it offers no
    // text (it is then not opened). Throws ClipboardError when the text cannot
    // be had: the clipboard is held by another program, or its owner does not
    // answer in time.
    [[nodiscard]] virtual std::optional<std::string> ReadText() = 0;
    // Replaces every earlier content with `text`. Throws ClipboardError.
    virtual void WriteText(std::string_view text) = 0;
};

// The system clipboard, plain text only: through QClipboard, except that on
// X11 the text of another program is read over a connection of its own, so
// that an owner that does not answer is noticed and the window goes on
// painting while it waits.
class SystemClipboard final : public Clipboard {
public:
    [[nodiscard]] std::optional<std::string> ReadText() override;
    void WriteText(std::string_view text) override;
};

}  // namespace trelo::ui
