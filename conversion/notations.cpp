#include "conversion/notations.h"

#include <array>
#include <charconv>

#include "conversion/hex_reading.h"

namespace trelo {
namespace {

constexpr std::uint32_t kMainWeight = 2048;
constexpr std::uint32_t kMiddleWeight = 256;

// The readings report success and write the value through a reference: GCC
// builds a returned optional<int32_t> in memory with two stores and reads it
// back with one wider load, a stall on every part of every address.
bool ReadHexDigits(std::string_view digits, bool negative, std::int32_t& value) noexcept {
    if (digits.empty()) return false;
    std::uint32_t pattern = 0;
    int significant = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue({&c, 1});
        if (digit > 15) return false;
        if (significant == 0 && digit == 0) continue;
        if (++significant > 8) return false;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
    }
    value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    return true;
}

[[gnu::always_inline]] inline bool ReadDecimalDigits(std::string_view digits, bool negative,
                                                     std::int32_t& value) noexcept {
    if (digits.empty()) return false;
    constexpr std::uint64_t kLargestMagnitude = 2147483648u;
    std::uint64_t magnitude = 0;
    // Nine digits cannot leave the range; only longer numbers need the check
    // after every digit, which also keeps a long row of zeros from overflowing.
    const bool mayOverflow = digits.size() > 9;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
        if (mayOverflow && magnitude > kLargestMagnitude) return false;
    }
    if (!negative && magnitude == kLargestMagnitude) return false;
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    return true;
}

// main * 2048 + middle * 256 + sub, wrapping; parts that are absent weigh nothing.
std::int32_t AddressValue(std::int32_t main, std::int32_t middle, std::int32_t sub) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(main) * kMainWeight +
                                     static_cast<std::uint32_t>(middle) * kMiddleWeight +
                                     static_cast<std::uint32_t>(sub));
}

// Writes a text of numbers and slashes to a buffer with room for it.
class TextBuilder {
public:
    explicit TextBuilder(char* out) noexcept : begin_(out), end_(out) {}

    TextBuilder& Decimal(std::int32_t value) noexcept {
        // The parts of real addresses have one to four digits: written here
        // without the general conversion's setup.
        if (value >= 0 && value < 10000) {
            const int digits = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
            for (int i = digits - 1; i >= 0; --i) {
                end_[i] = static_cast<char>('0' + value % 10);
                value /= 10;
            }
            end_ += digits;
            return *this;
        }
        end_ = std::to_chars(end_, end_ + 11, value).ptr;
        return *this;
    }
    TextBuilder& Slash() noexcept {
        *end_++ = '/';
        return *this;
    }
    [[nodiscard]] std::size_t Length() const noexcept { return static_cast<std::size_t>(end_ - begin_); }

private:
    char* begin_;
    char* end_;
};

// The reading itself, always inlined where the parts of an address are read.
[[gnu::always_inline]] inline bool ReadInteger(std::string_view text, std::int32_t& value) noexcept {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos < text.size()) {
        const char first = text[pos];
        if (first == '$' || first == 'x' || first == 'X') return ReadHexDigits(text.substr(pos + 1), negative, value);
        if (first == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            return ReadHexDigits(text.substr(pos + 2), negative, value);
        }
    }
    return ReadDecimalDigits(text.substr(pos), negative, value);
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) noexcept {
    std::int32_t value = 0;
    if (!ReadInteger(text, value)) return std::nullopt;
    return value;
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

std::optional<std::int32_t> ThreeLevelValue(std::string_view text) noexcept {
    return ThreeLevelValue(text, FindSlashes(text));
}

// main = TextBeforeSlash, middle = MiddleGroupText and sub = TextAfterSlash of
// TextAfterSlash, cut at the slashes already found.
std::optional<std::int32_t> ThreeLevelValue(std::string_view text, const SlashPositions& slashes) noexcept {
    const std::size_t first = slashes.first;
    if (first == std::string_view::npos) return std::nullopt;
    const char* const data = text.data();
    const std::size_t end = slashes.second == std::string_view::npos ? text.size() : slashes.second;
    std::int32_t main = 0;
    std::int32_t middle = 0;
    std::int32_t sub = 0;
    if (!ReadInteger({data, first}, main)) return std::nullopt;
    if (!ReadInteger({data + first + 1, end - first - 1}, middle)) return std::nullopt;
    // Without a second slash, TextAfterSlash of the middle part is the middle part itself.
    const std::size_t subStart = slashes.second == std::string_view::npos ? first + 1 : slashes.second + 1;
    if (!ReadInteger({data + subStart, text.size() - subStart}, sub)) return std::nullopt;
    return AddressValue(main, middle, sub);
}

std::optional<TwoLevelParts> ReadTwoLevel(std::string_view text) noexcept {
    return ReadTwoLevel(text, text.find('/'));
}

std::optional<TwoLevelParts> ReadTwoLevel(std::string_view text, std::size_t slash) noexcept {
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view mainText(text.data(), slash);
    std::int32_t main = 0;
    std::int32_t sub = 0;
    if (!ReadInteger(mainText, main)) return std::nullopt;
    if (!ReadInteger({text.data() + slash + 1, text.size() - slash - 1}, sub)) return std::nullopt;
    return TwoLevelParts{mainText, main, sub, AddressValue(main, 0, sub)};
}

std::optional<std::int32_t> TwoLevelValue(std::string_view text) noexcept {
    const auto parts = ReadTwoLevel(text);
    if (!parts) return std::nullopt;
    return parts->value;
}

std::size_t WriteMiddleAndSub(char* out, std::int32_t sub) noexcept {
    return TextBuilder(out).Slash().Decimal(sub / 256).Slash().Decimal(sub % 256).Length();
}

std::string ThreeLevelFromTwoLevel(std::string_view mainText, std::int32_t sub) {
    std::array<char, kMaxValueTextLength> rest;
    const std::size_t length = WriteMiddleAndSub(rest.data(), sub);
    std::string result;
    result.reserve(mainText.size() + length);
    result.append(mainText).append(rest.data(), length);
    return result;
}

std::size_t WriteTwoLevel(char* out, std::int32_t value) noexcept {
    return TextBuilder(out).Decimal(value / 2048).Slash().Decimal(value % 2048).Length();
}

std::size_t WriteThreeLevel(char* out, std::int32_t value) noexcept {
    const std::int32_t rest = value % 2048;
    return TextBuilder(out).Decimal(value / 2048).Slash().Decimal(rest / 256).Slash().Decimal(rest % 256).Length();
}

std::size_t WriteHexText(char* out, std::int32_t value) noexcept {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto pattern = static_cast<std::uint32_t>(value);
    std::size_t length = 4;
    while (length < 8 && (pattern >> (4 * length)) != 0) ++length;
    for (std::size_t i = 0; i < length; ++i) out[i] = kDigits[(pattern >> (4 * (length - 1 - i))) & 0xF];
    return length;
}

namespace {

template <std::size_t (*Write)(char*, std::int32_t) noexcept>
std::string TextOf(std::int32_t value) {
    std::array<char, kMaxValueTextLength> buffer;
    return std::string(buffer.data(), Write(buffer.data(), value));
}

}  // namespace

std::string FormatTwoLevel(std::int32_t value) { return TextOf<WriteTwoLevel>(value); }
std::string FormatThreeLevel(std::int32_t value) { return TextOf<WriteThreeLevel>(value); }
std::string HexText(std::int32_t value) { return TextOf<WriteHexText>(value); }

std::string DecimalText(std::int32_t value) {
    std::array<char, kMaxValueTextLength> buffer;
    return std::string(buffer.data(), TextBuilder(buffer.data()).Decimal(value).Length());
}

std::optional<std::string> ThreeLevelToHex(std::string_view text) {
    const auto value = ThreeLevelValue(text);
    if (!value) return std::nullopt;
    return HexText(*value);
}

std::optional<std::string> ThreeLevelToTwoLevel(std::string_view text) {
    const auto value = ThreeLevelValue(text);
    if (!value) return std::nullopt;
    return FormatTwoLevel(*value);
}

std::optional<std::string> TwoLevelToHex(std::string_view text) {
    const auto value = TwoLevelValue(text);
    if (!value) return std::nullopt;
    return HexText(*value);
}

std::optional<std::string> TwoLevelToThreeLevel(std::string_view text) {
    const auto sub = ParseInteger(TextAfterSlash(text));
    if (!sub) return std::nullopt;
    return ThreeLevelFromTwoLevel(TextBeforeSlash(text), *sub);
}

std::optional<std::string> HexToTwoLevel(std::string_view text) {
    const auto value = HexValue(text);
    if (!value) return std::nullopt;
    if (*value > kHighestAddress) return std::string(kInvalidMarker);
    return FormatTwoLevel(*value);
}

std::optional<std::string> HexToThreeLevel(std::string_view text) {
    const auto value = HexValue(text);
    if (!value) return std::nullopt;
    if (*value > kHighestAddress) return std::string(kInvalidMarker);
    return FormatThreeLevel(*value);
}

}  // namespace trelo
