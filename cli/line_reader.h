// Reads records from a file descriptor: each ends at a line feed, a carriage
// return right before the line feed is dropped, and a last line without a line
// feed is a record too. Everything else, blanks, tabs and empty lines
// included, stays exactly as it came.
//
// Memory stays constant however many lines come: only an unfinished line is
// kept between reads.
#pragma once

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "cli/windows_console.h"

namespace trelo::cli {

// Calls `onLine(text)` for every record and `onChunkDone()` after each read,
// so that the caller can pass its output on while the input is still coming.
// Returns false when reading fails.
template <class OnLine, class OnChunkDone>
bool ForEachLine(int fd, OnLine&& onLine, OnChunkDone&& onChunkDone) {
    std::array<char, 1 << 16> chunk;
    std::string unfinished;
    auto emit = [&](std::string_view line, bool endedByLineFeed) {
        if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
        onLine(line);
    };
    for (;;) {
        const ssize_t got = ReadInput(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        std::string_view data(chunk.data(), static_cast<std::size_t>(got));
        for (std::size_t end = data.find('\n'); end != std::string_view::npos; end = data.find('\n')) {
            if (unfinished.empty()) {
                emit(data.substr(0, end), true);
            } else {
                unfinished.append(data.substr(0, end));
                emit(unfinished, true);
                unfinished.clear();
            }
            data.remove_prefix(end + 1);
        }
        unfinished.append(data);
        onChunkDone();
    }
    if (!unfinished.empty()) emit(unfinished, false);
    return true;
}

}  // namespace trelo::cli
