// The group levels of each address style, as spans of addresses: a 3-level
// project has main groups (2048 addresses) holding middle groups (256), a
// 2-level one main groups only, a free one none of its own. Converting a file
// keeps a group whose span the target style has, drops the others and adds the
// ones it needs, so this is where that is decided for CSV rows, XML ranges and
// projects alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ets/group_addresses.h"

namespace trelo::ets {

struct Span {
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
    [[nodiscard]] bool Holds(std::uint16_t value) const noexcept { return start <= value && value <= end; }
};

enum class GroupLevel { Main, Middle };

[[nodiscard]] Span MainSpan(std::uint16_t value) noexcept;
[[nodiscard]] Span MiddleSpan(std::uint16_t value) noexcept;

// The level that `span` is in `style`, if it is one of that style's groups.
[[nodiscard]] std::optional<GroupLevel> LevelIn(Span span, AddressStyle style) noexcept;

// The groups that enclose an address in a style, outermost first: none, one or two.
struct Groups {
    std::array<Span, 2> spans{};
    std::size_t count = 0;
    [[nodiscard]] const Span* begin() const noexcept { return spans.data(); }
    [[nodiscard]] const Span* end() const noexcept { return spans.data() + count; }
    [[nodiscard]] std::size_t size() const noexcept { return count; }
    [[nodiscard]] const Span& operator[](std::size_t i) const noexcept { return spans[i]; }
};

[[nodiscard]] Groups GroupsOf(std::uint16_t value, AddressStyle style) noexcept;

// Whether a group of `from` with this span is kept when converting to `to`.
// A free project's ranges are arbitrary spans: they stay only in free.
[[nodiscard]] bool KeepsGroup(Span span, AddressStyle from, AddressStyle to) noexcept;

// "main group 1/-/-", "middle group 1/2/-", "main group 1/-", "range 100-199":
// how a group is named in messages.
[[nodiscard]] std::string GroupLabel(Span span, AddressStyle style);

// What the user is told of a group that converting from `from` to `to` drops.
[[nodiscard]] std::string DroppedGroupMessage(Span span, std::string_view name, AddressStyle from, AddressStyle to);

}  // namespace trelo::ets
