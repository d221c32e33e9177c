#include "cli/windows_console.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

namespace trelo::cli {

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

ConsoleWrite WriteIfConsole(std::FILE* stream, std::string_view text) {
    DWORD handleId;
    if (stream == stdout) {
        handleId = STD_OUTPUT_HANDLE;
    } else if (stream == stderr) {
        handleId = STD_ERROR_HANDLE;
    } else {
        return ConsoleWrite::NotAConsole;
    }
    HANDLE console = GetStdHandle(handleId);
    DWORD mode;
    if (console == INVALID_HANDLE_VALUE || console == nullptr || !GetConsoleMode(console, &mode)) {
        return ConsoleWrite::NotAConsole;
    }
    // The C runtime would pass the bytes through the console's code page (and
    // splits multi-byte characters between writes), so the text goes to the
    // console as UTF-16 instead, whatever its code page. Callers hand over
    // whole lines, so no character is cut in two here.
    std::fflush(stream);
    if (text.empty()) return ConsoleWrite::Written;
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wideLength);
    const wchar_t* next = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(console, next, left, &written, nullptr) || written == 0) return ConsoleWrite::Failed;
        next += written;
        left -= written;
    }
    return ConsoleWrite::Written;
}

}  // namespace trelo::cli

#else

namespace trelo::cli {

void UseBinaryStandardStreams() {}

ConsoleWrite WriteIfConsole(std::FILE*, std::string_view) { return ConsoleWrite::NotAConsole; }

}  // namespace trelo::cli

#endif
