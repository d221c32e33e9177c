// The plain-text clipboard that copy and paste use, behind an interface so
// that a clipboard that cannot be had can be stood in for in tests.
#pragma once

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
    // Whether the clipboard offers plain text; never fails.
    [[nodiscard]] virtual bool HasText() const = 0;
    // The clipboard's text up to its first NUL. Throws ClipboardError.
    [[nodiscard]] virtual std::string ReadText() = 0;
    // Replaces every earlier content with `text`. Throws ClipboardError.
    virtual void WriteText(std::string_view text) = 0;
};

// The system clipboard through QClipboard, plain text only.
class SystemClipboard final : public Clipboard {
public:
    [[nodiscard]] bool HasText() const override;
    [[nodiscard]] std::string ReadText() override;
    void WriteText(std::string_view text) override;
};

}  // namespace trelo::ui
