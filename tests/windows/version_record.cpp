// Reads a program's version record and counts its icons the way Explorer's
// Properties dialog does, through the Windows API, and prints them:
//   FileVersion=1.6.0.0       (the string in the record)
//   ProductVersion=1.6
//   FixedFileVersion=1.6.0.0  (the numbers in the record's fixed part)
//   Icons=1
// for a program of version 1.6.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Loads the version resource of the program named on the command line into one buffer, then
// queries that buffer for the strings and the fixed numbers. The strings are filed under a
// language and code page, so the translation table has to be read first. The icon count comes from
// the program file itself.
std::string Narrow(const wchar_t* text) {
    std::string out;
    // Each unit from 0x80 up becomes one '?', so a surrogate pair gives two.
    for (; *text != L'\0'; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

}  // namespace

// Returns 2 for wrong usage and 1 when the record or its translation cannot be read; a missing
// string still ends in 0.
int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: version_record PROGRAM.EXE\n");
        return 2;
    }
    const wchar_t* path = argv[1];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        std::fprintf(stderr, "version_record: no version record (error %lu)\n", GetLastError());
        return 1;
    }
    std::vector<char> record(size);
    if (!GetFileVersionInfoW(path, 0, size, record.data())) {
        std::fprintf(stderr, "version_record: unreadable version record (error %lu)\n", GetLastError());
        return 1;
    }

    struct Translation {
        WORD language;
        WORD codePage;
    };
    // VerQueryValueW sets this to point into record, which must therefore outlive it.
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        length < sizeof(Translation)) {
        std::fprintf(stderr, "version_record: no translation in the version record\n");
        return 1;
    }
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
        wchar_t query[64];
        // Language 0x0407 with code page 0x04b0 gives \StringFileInfo\040704b0\FileVersion. The
        // longer name needs 40 characters with its NUL, so 64 are enough.
        swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage,
                 name);
        wchar_t* value = nullptr;
        UINT valueLength = 0;
        const bool found = VerQueryValueW(record.data(), query, reinterpret_cast<void**>(&value), &valueLength);
        // A string that is not found prints as an empty value, keeping its line in the output.
        std::printf("%s=%s\n", Narrow(name).c_str(), found && value != nullptr ? Narrow(value).c_str() : "");
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    if (VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
        // Each DWORD packs two parts, the high word first: 1.6 is 0x00010006 in dwFileVersionMS.
        std::printf("FixedFileVersion=%u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)},
                    unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                    unsigned{LOWORD(fixed->dwFileVersionLS)});
    }
    // Index -1 with null arrays returns the number of icons and extracts none, so there are no
    // handles to destroy.
    std::printf("Icons=%u\n", ExtractIconExW(path, -1, nullptr, nullptr, 0));
    return 0;
}
