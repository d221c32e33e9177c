// The password that opens the inner archive of a protected ETS 6 project,
// derived from the password the user typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trelo::ets {

// The text in UTF-16, little-endian, two or four bytes a character;
// nothing when `utf8` is not valid UTF-8.
[[nodiscard]] std::optional<std::string> Utf16LittleEndian(std::string_view utf8);

// Base64 of PBKDF2-HMAC-SHA256 over the password in UTF-16LE, with ETS 6's
// salt and 65,536 rounds, 32 bytes long; nothing when `password` is not
// valid UTF-8.
[[nodiscard]] std::optional<std::string> Ets6ArchivePassword(std::string_view password);

}  // namespace trelo::ets
