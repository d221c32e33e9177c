#include "ets/group_transform.h"

#include <algorithm>
#include <array>

namespace trelo::ets {

namespace {

void SortByBounds(std::vector<std::size_t>& indices, const std::vector<PlannedRange>& ranges) {
    std::stable_sort(indices.begin(), indices.end(), [&ranges](std::size_t a, std::size_t b) {
        const Span x = ranges[a].bounds;
        const Span y = ranges[b].bounds;
        return x.start != y.start ? x.start < y.start : x.end > y.end;
    });
}

void SortByValue(std::vector<std::size_t>& indices, const std::vector<SourceAddress>& addresses) {
    std::stable_sort(indices.begin(), indices.end(),
                     [&addresses](std::size_t a, std::size_t b) { return addresses[a].value < addresses[b].value; });
}

void SortPlan(GroupPlan& plan, const std::vector<SourceAddress>& addresses) {
    SortByBounds(plan.topRanges, plan.ranges);
    SortByValue(plan.topAddresses, addresses);
    for (PlannedRange& range : plan.ranges) {
        SortByBounds(range.ranges, plan.ranges);
        SortByValue(range.addresses, addresses);
    }
}

// Every range where it is: planned range i is the file's range i.
GroupPlan KeepTree(const std::vector<SourceRange>& ranges, const std::vector<SourceAddress>& addresses) {
    GroupPlan plan;
    plan.keepsTree = true;
    plan.ranges.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        plan.ranges.push_back({ranges[i].bounds, i, {}, {}});
        auto& siblings = ranges[i].parent ? plan.ranges[*ranges[i].parent].ranges : plan.topRanges;
        siblings.push_back(i);
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        auto& siblings = addresses[i].range ? plan.ranges[*addresses[i].range].addresses : plan.topAddresses;
        siblings.push_back(i);
    }
    return plan;
}

constexpr std::size_t kNoGroup = SIZE_MAX;

std::size_t SlotOf(Span group) noexcept {
    const bool main = group.end - group.start == 2047;
    return GroupSlot(main ? GroupLevel::Main : GroupLevel::Middle, group.start);
}

GroupPlan PlanTargetGroups(const std::vector<SourceRange>& ranges, const std::vector<SourceAddress>& addresses,
                           AddressStyle to) {
    GroupPlan plan;
    std::array<std::size_t, kGroupSlots> planned{};
    planned.fill(kNoGroup);
    // The planned range of a group, made (unnamed) when it has none yet,
    // inside its main group when it is a middle group.
    const auto groupFor = [&](Span group) {
        std::size_t& slot = planned[SlotOf(group)];
        if (slot == kNoGroup) {
            slot = plan.ranges.size();
            plan.ranges.push_back({WrittenBounds(group), std::nullopt, {}, {}});
        }
        return slot;
    };
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto group = GroupOfRange(ranges[i].bounds, to);
        if (!group) {
            plan.dropped.push_back({i, std::nullopt});
            continue;
        }
        const std::size_t slot = SlotOf(*group);
        if (planned[slot] != kNoGroup) {
            plan.dropped.push_back({i, planned[slot]});
            continue;
        }
        planned[slot] = plan.ranges.size();
        plan.ranges.push_back({ranges[i].bounds, i, {}, {}});
    }
    const auto levelsOf = [to](std::uint16_t value) {
        std::array<std::optional<Span>, 2> levels{MainSpan(value), std::nullopt};
        if (to == AddressStyle::ThreeLevel) levels[1] = MiddleSpan(value);
        return levels;
    };
    // An address lies in the innermost group of the target; a group added
    // for it sits in its main group. A middle group that the file has stands
    // as the file has it, also without its main group.
    std::vector<std::size_t> innermost(addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto levels = levelsOf(addresses[i].value);
        const Span inner = levels[1].value_or(*levels[0]);
        if (planned[SlotOf(inner)] == kNoGroup) {
            (void)groupFor(*levels[0]);
        }
        innermost[i] = groupFor(inner);
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        plan.ranges[innermost[i]].addresses.push_back(i);
    }
    for (std::size_t main = 0; main < kMainGroups; ++main) {
        if (planned[main] != kNoGroup) plan.topRanges.push_back(planned[main]);
        for (std::size_t middle = main * 8; middle < main * 8 + 8 && to == AddressStyle::ThreeLevel; ++middle) {
            if (planned[kMainGroups + middle] == kNoGroup) continue;
            auto& siblings = planned[main] != kNoGroup ? plan.ranges[planned[main]].ranges : plan.topRanges;
            siblings.push_back(planned[kMainGroups + middle]);
        }
    }
    // Nothing moves when every range is kept, each in the planned parent of
    // its own parent, and every address stays in the range it was in.
    plan.keepsTree = plan.dropped.empty() &&
                     std::all_of(plan.ranges.begin(), plan.ranges.end(), [](const PlannedRange& r) { return r.source; });
    for (std::size_t p = 0; plan.keepsTree && p < plan.ranges.size(); ++p) {
        for (const std::size_t child : plan.ranges[p].ranges) {
            plan.keepsTree = plan.keepsTree && ranges[*plan.ranges[child].source].parent == plan.ranges[p].source;
        }
        for (const std::size_t address : plan.ranges[p].addresses) {
            plan.keepsTree = plan.keepsTree && addresses[address].range == plan.ranges[p].source;
        }
    }
    for (const std::size_t top : plan.topRanges) {
        plan.keepsTree = plan.keepsTree && !ranges[*plan.ranges[top].source].parent;
    }
    return plan;
}

// A model's range tree as the transform's list, parents before children.
void Flatten(const std::vector<GroupRange>& ranges, std::optional<std::size_t> parent, ModelPlan& planned,
             std::vector<SourceAddress>& addresses) {
    for (const GroupRange& range : ranges) {
        const std::size_t index = planned.sources.size();
        planned.models.push_back(&range);
        planned.sources.push_back({Span{range.start, range.end}, parent});
        for (const std::size_t a : range.addresses) {
            if (a < addresses.size()) addresses[a].range = index;
        }
        Flatten(range.ranges, index, planned, addresses);
    }
}

}  // namespace

ModelPlan PlanModelGroups(const GroupAddressFile& file, AddressStyle target) {
    ModelPlan planned;
    std::vector<SourceAddress> addresses(file.addresses.size());
    for (std::size_t i = 0; i < file.addresses.size(); ++i) addresses[i].value = file.addresses[i].value;
    Flatten(file.ranges, std::nullopt, planned, addresses);
    planned.plan = PlanGroups(planned.sources, addresses, file.style, target);
    return planned;
}

std::vector<FileError> DroppedRangeNotes(const ModelPlan& planned, AddressStyle from, AddressStyle to) {
    std::vector<FileError> notes;
    for (const DroppedRange& dropped : planned.plan.dropped) {
        const Span bounds = planned.sources[dropped.source].bounds;
        const std::string& name = planned.models[dropped.source]->name;
        notes.push_back({std::nullopt, dropped.writtenAs
                                           ? SecondGroupMessage(bounds, name, planned.NameOf(*dropped.writtenAs), to)
                                           : DroppedGroupMessage(bounds, name, from, to)});
    }
    return notes;
}

GroupPlan PlanGroups(const std::vector<SourceRange>& ranges, const std::vector<SourceAddress>& addresses,
                     AddressStyle from, AddressStyle to) {
    GroupPlan plan = to == AddressStyle::Free || from == to ? KeepTree(ranges, addresses)
                                                            : PlanTargetGroups(ranges, addresses, to);
    SortPlan(plan, addresses);
    return plan;
}

}  // namespace trelo::ets
