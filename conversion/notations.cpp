#include "conversion/notations.h"

#include <array>
#include <charconv>

#include "conversion/hex_reading.h"

namespace trelo {
namespace {

constexpr std::int32_t kHighestAddress = 0x7FFF;
constexpr std::uint32_t kMainWeight = 2048;
constexpr std::uint32_t kMiddleWeight = 256;

std::optional<std::int32_t> ReadHexDigits(std::string_view digits, bool negative) noexcept {
    if (digits.empty()) return std::nullopt;
    std::uint32_t pattern = 0;
    int significant = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue({&c, 1});
        if (digit > 15) return std::nullopt;
        if (significant == 0 && digit == 0) continue;
        if (++significant > 8) return std::nullopt;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
}

std::optional<std::int32_t> ReadDecimalDigits(std::string_view digits, bool negative) noexcept {
    if (digits.empty()) return std::nullopt;
    constexpr std::uint64_t kLargestMagnitude = 2147483648u;
    std::uint64_t magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > kLargestMagnitude) return std::nullopt;
    }
    if (!negative && magnitude == kLargestMagnitude) return std::nullopt;
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
}

// main * 2048 + middle * 256 + sub, wrapping; parts that are absent weigh nothing.
std::int32_t AddressValue(std::int32_t main, std::int32_t middle, std::int32_t sub) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(main) * kMainWeight +
                                     static_cast<std::uint32_t>(middle) * kMiddleWeight +
                                     static_cast<std::uint32_t>(sub));
}

std::optional<std::int32_t> ThreeLevelValue(std::string_view text) noexcept {
    const auto main = ParseInteger(TextBeforeSlash(text));
    if (!main) return std::nullopt;
    const auto middle = ParseInteger(MiddleGroupText(text));
    if (!middle) return std::nullopt;
    const auto sub = ParseInteger(TextAfterSlash(TextAfterSlash(text)));
    if (!sub) return std::nullopt;
    return AddressValue(*main, *middle, *sub);
}

std::optional<std::int32_t> TwoLevelValue(std::string_view text) noexcept {
    const auto main = ParseInteger(TextBeforeSlash(text));
    if (!main) return std::nullopt;
    const auto sub = ParseInteger(TextAfterSlash(text));
    if (!sub) return std::nullopt;
    return AddressValue(*main, 0, *sub);
}

void AppendDecimal(std::string& out, std::int32_t value) {
    std::array<char, 12> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), end);
}

// Both splits truncate toward zero, so the remainder keeps the value's sign.
std::string TwoLevelText(std::int32_t value) {
    std::string text;
    AppendDecimal(text, value / 2048);
    text += '/';
    AppendDecimal(text, value % 2048);
    return text;
}

std::string ThreeLevelText(std::int32_t value) {
    const std::int32_t rest = value % 2048;
    std::string text;
    AppendDecimal(text, value / 2048);
    text += '/';
    AppendDecimal(text, rest / 256);
    text += '/';
    AppendDecimal(text, rest % 256);
    return text;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) noexcept {
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text[pos] == '-' || text[pos] == '+') {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        return ReadHexDigits(rest.substr(1), negative);
    }
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        return ReadHexDigits(rest.substr(2), negative);
    }
    return ReadDecimalDigits(rest, negative);
}

std::string_view TextBeforeSlash(std::string_view text) noexcept {
    return text.substr(0, text.find('/'));
}

std::string_view TextAfterSlash(std::string_view text) noexcept {
    const std::size_t slash = text.find('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string_view MiddleGroupText(std::string_view text) noexcept {
    return TextBeforeSlash(TextAfterSlash(text));
}

std::string DecimalText(std::int32_t value) {
    std::string text;
    AppendDecimal(text, value);
    return text;
}

std::string HexText(std::int32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto pattern = static_cast<std::uint32_t>(value);
    std::array<char, 8> buffer{};
    std::size_t first = buffer.size();
    do {
        buffer[--first] = kDigits[pattern & 0xF];
        pattern >>= 4;
    } while (pattern != 0 || first > buffer.size() - 4);
    return {buffer.data() + first, buffer.size() - first};
}

std::optional<std::string> ThreeLevelToHex(std::string_view text) {
    const auto value = ThreeLevelValue(text);
    if (!value) return std::nullopt;
    return HexText(*value);
}

std::optional<std::string> ThreeLevelToTwoLevel(std::string_view text) {
    const auto value = ThreeLevelValue(text);
    if (!value) return std::nullopt;
    return TwoLevelText(*value);
}

std::optional<std::string> TwoLevelToHex(std::string_view text) {
    const auto value = TwoLevelValue(text);
    if (!value) return std::nullopt;
    return HexText(*value);
}

std::optional<std::string> TwoLevelToThreeLevel(std::string_view text) {
    const auto sub = ParseInteger(TextAfterSlash(text));
    if (!sub) return std::nullopt;
    std::string result(TextBeforeSlash(text));
    result += '/';
    AppendDecimal(result, *sub / 256);
    result += '/';
    AppendDecimal(result, *sub % 256);
    return result;
}

std::optional<std::string> HexToTwoLevel(std::string_view text) {
    const auto value = HexValue(text);
    if (!value) return std::nullopt;
    if (*value > kHighestAddress) return std::string(kInvalidMarker);
    return TwoLevelText(*value);
}

std::optional<std::string> HexToThreeLevel(std::string_view text) {
    const auto value = HexValue(text);
    if (!value) return std::nullopt;
    if (*value > kHighestAddress) return std::string(kInvalidMarker);
    return ThreeLevelText(*value);
}

}  // namespace trelo
