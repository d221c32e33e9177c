// Copying the short texts that records are made of (addresses, field texts,
// names) without a call into the C library for each: a handful of bytes is
// moved in one or two fixed-size copies, which compile to plain moves.
#pragma once

#include <cstring>
#include <string_view>

namespace trelo::cli {

// Copies `text` to `out`, which has room for it; returns the end.
inline char* CopySmall(char* out, std::string_view text) noexcept {
    const char* in = text.data();
    const std::size_t n = text.size();
    if (n >= 8 && n <= 16) {
        // Two copies of eight bytes that overlap in the middle.
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0 && n < 4) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    } else if (n > 16) {
        std::memcpy(out, in, n);
    }
    return out + n;
}

}  // namespace trelo::cli
