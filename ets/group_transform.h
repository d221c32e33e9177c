// The one transform of a file's groups from its style to another: which of
// its ranges the target keeps (with their names), which it drops, which
// groups it adds, and where each address goes. The CSV and XML converters and
// the project writer all write what this plans.
//
// - To free, or to the file's own style, every range stays where it is: free
//   holds any range, so a file that goes to free and back keeps its groups.
// - To 3-level or 2-level from another style, a range stays when its bounds
//   are a group of the target (a start of 1 counting as 0 for main group 0
//   and middle group 0/0); a group is written once, under the name of its
//   first range; every address lies in its own groups, which are added
//   (unnamed) where the file has none.
// Ranges are planned in the order of their bounds, addresses in address
// order within their range, as ETS writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ets/group_levels.h"

namespace trelo::ets {

// A range of the file, its parent an index into the same list (before it).
struct SourceRange {
    Span bounds;
    std::optional<std::size_t> parent;
};

// An address of the file and the innermost range it stands in.
struct SourceAddress {
    std::uint16_t value = 0;
    std::optional<std::size_t> range;
};

struct PlannedRange {
    Span bounds;                        // as the range is to be written
    std::optional<std::size_t> source;  // the file's range it is; none for an added group
    std::vector<std::size_t> ranges;    // planned ranges inside it, by bounds
    std::vector<std::size_t> addresses; // source addresses inside it, by value
};

struct DroppedRange {
    std::size_t source;
    // Set when the range's group is written under another range's name: the
    // planned range it would have been.
    std::optional<std::size_t> writtenAs;
};

struct GroupPlan {
    std::vector<PlannedRange> ranges;
    std::vector<std::size_t> topRanges;     // planned ranges outside any, by bounds
    std::vector<std::size_t> topAddresses;  // source addresses outside any range, by value
    std::vector<DroppedRange> dropped;      // in the file's order
    // Every range stays and every address stays in its range: converting
    // need only change the address texts.
    bool keepsTree = false;
};

[[nodiscard]] GroupPlan PlanGroups(const std::vector<SourceRange>& ranges, const std::vector<SourceAddress>& addresses,
                                   AddressStyle from, AddressStyle to);

// A model's range tree planned for `target`, for the writers of a fresh
// export: `models[i]` is the model's range behind source range i.
struct ModelPlan {
    GroupPlan plan;
    std::vector<SourceRange> sources;
    std::vector<const GroupRange*> models;
    // The name a planned range is written under: its range's, none for an added group.
    [[nodiscard]] std::string_view NameOf(std::size_t planned) const {
        const auto& source = plan.ranges[planned].source;
        return source ? std::string_view(models[*source]->name) : std::string_view();
    }
};

[[nodiscard]] ModelPlan PlanModelGroups(const GroupAddressFile& file, AddressStyle target);

// What the user is told of each range that the plan leaves out, without a line.
[[nodiscard]] std::vector<FileError> DroppedRangeNotes(const ModelPlan& planned, AddressStyle from, AddressStyle to);

}  // namespace trelo::ets
