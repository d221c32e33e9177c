// Reads the X11 CLIPBOARD selection's text from the program that owns it.
//
// Qt asks the owner over the connection it paints with and waits up to five
// seconds without painting; an owner that never answers then looks like an
// empty clipboard. This reader asks over a connection of its own, lets the
// program's windows paint and its timers run while it waits (user input waits
// until the read is over), and tells a silent owner apart from one that offers
// no text.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace trelo::ui {

// How long an owner may take to answer one request, as long as Qt's own X11
// clipboard waits.
inline constexpr std::chrono::milliseconds kClipboardOwnerAnswerTime{5000};

// The text that the owner of CLIPBOARD offers, as UTF-8 (Latin-1 when the
// owner only offers STRING), or nothing when no program owns the selection or
// the owner offers no text. When the owner refuses the conversion it asked
// for, the text is empty. Throws ClipboardError when the X server cannot be
// reached or the owner does not answer a request within `answerTime`.
[[nodiscard]] std::optional<std::string> ReadX11ClipboardText(
    std::chrono::milliseconds answerTime = kClipboardOwnerAnswerTime);

}  // namespace trelo::ui
