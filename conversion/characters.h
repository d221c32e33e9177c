// Characters of a UTF-8 text.
//
// Address texts are UTF-8, and every rule about their characters counts
// Unicode code points. Texts from standard input need not be valid UTF-8; a
// byte that does not belong to a well-formed sequence counts as one character
// of its own, so no input can make a reader step out of bounds.
#pragma once

#include <cstddef>
#include <string_view>

namespace trelo {

// Number of bytes of the character that starts at `text[pos]`: the length of a
// well-formed UTF-8 sequence, or 1 for a byte that starts none.
// Requires pos < text.size().
[[nodiscard]] std::size_t CharacterLength(std::string_view text, std::size_t pos) noexcept;

// Number of characters in `text`, counting no further than `limit + 1`: a
// result above `limit` says only that the text is longer than `limit`.
[[nodiscard]] std::size_t CountCharacters(std::string_view text, std::size_t limit) noexcept;

// True when every character of `text` is ASCII, one byte each.
[[nodiscard]] inline bool IsAscii(std::string_view text) noexcept {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
[[nodiscard]] bool IsValidUtf8(std::string_view text) noexcept;

}  // namespace trelo
