#include "ets/group_levels.h"

#include "conversion/numbers.h"
#include "ets/address_text.h"

namespace trelo::ets {

Span MainSpan(std::uint16_t value) noexcept {
    const auto start = static_cast<std::uint16_t>(value & 0xF800);
    return {start, static_cast<std::uint16_t>(start + 2047)};
}

Span MiddleSpan(std::uint16_t value) noexcept {
    const auto start = static_cast<std::uint16_t>(value & 0xFF00);
    return {start, static_cast<std::uint16_t>(start + 255)};
}

std::optional<GroupLevel> LevelIn(Span span, AddressStyle style) noexcept {
    if (style != AddressStyle::Free && MainSpan(span.start) == span) {
        return GroupLevel::Main;
    }
    if (style == AddressStyle::ThreeLevel && MiddleSpan(span.start) == span) {
        return GroupLevel::Middle;
    }
    return std::nullopt;
}

Groups GroupsOf(std::uint16_t value, AddressStyle style) noexcept {
    switch (style) {
        case AddressStyle::ThreeLevel: return {{MainSpan(value), MiddleSpan(value)}, 2};
        case AddressStyle::TwoLevel: return {{MainSpan(value), Span{}}, 1};
        case AddressStyle::Free: break;
    }
    return {};
}

bool KeepsGroup(Span span, AddressStyle from, AddressStyle to) noexcept {
    if (from == to) {
        return true;
    }
    return from != AddressStyle::Free && LevelIn(span, to).has_value();
}

std::string GroupLabel(Span span, AddressStyle style) {
    const auto level = LevelIn(span, style);
    const std::string main = std::to_string(span.start >> 11);
    if (level == GroupLevel::Main) {
        return "main group " + main + (style == AddressStyle::ThreeLevel ? "/-/-" : "/-");
    }
    if (level == GroupLevel::Middle) {
        return "middle group " + main + "/" + std::to_string((span.start >> 8) & 7) + "/-";
    }
    return "range " + std::to_string(span.start) + "-" + std::to_string(span.end);
}

std::string DroppedGroupMessage(Span span, std::string_view name, AddressStyle from, AddressStyle to) {
    std::string why;
    if (to == AddressStyle::Free) {
        why = "free has no groups";
    } else if (from != AddressStyle::Free && LevelIn(span, from) == GroupLevel::Middle) {
        why = std::string(StyleName(to)) + " has no middle groups";
    } else {
        why = "it is no group of " + std::string(StyleName(to));
    }
    return GroupLabel(span, from) + " \"" + std::string(name) + "\" is not written: " + why;
}

}  // namespace trelo::ets
