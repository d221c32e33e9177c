#include "ets/merge.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace trelo::ets {

namespace {

constexpr std::size_t kNone = SIZE_MAX;
constexpr std::size_t kAddressValues = 65536;

// A range of the merged file while it is built: a flat list, so that a later
// file's range can be found by its group and nested anywhere in it.
struct MergedRange {
    std::string name;
    Span bounds;
    std::vector<std::size_t> ranges;
};

// What makes two ranges one: their group when they are a group of any style
// (so that 0-2047 and 1-2047 are the same main group), else their bounds.
std::pair<std::uint16_t, std::uint16_t> GroupKey(Span bounds) noexcept {
    const Span key = GroupOfRange(bounds, AddressStyle::ThreeLevel).value_or(bounds);
    return {key.start, key.end};
}

class Merger {
public:
    explicit Merger(std::span<const GroupAddressFile* const> files)
        : files_(files), firstUse_(kAddressValues), mergedAt_(kAddressValues, kNone) {
        for (AddressOfFile& use : firstUse_) use.file = kNone;
    }

    void Add(std::size_t f) {
        const GroupAddressFile& file = *files_[f];
        rangeOfAddress_.assign(file.addresses.size(), kNone);
        AddRanges(f, file.ranges, kNone);
        for (std::size_t i = 0; i < file.addresses.size(); ++i) AddAddress(f, i);
        // Only now: two ranges of one group in the same file stay two, as they
        // would when the file is converted alone.
        for (const std::size_t r : addedRanges_) earlierGroups_.emplace(GroupKey(ranges_[r].bounds), r);
        addedRanges_.clear();
    }

    [[nodiscard]] MergedFiles Result() && {
        MergedFiles merged;
        merged.renamed = std::move(renamed_);
        GroupAddressFile& file = merged.file;
        file.style = files_.front()->style;
        for (const GroupAddressFile* other : files_) {
            if (other->style != file.style) file.style = AddressStyle::Free;
        }
        file.projectName = files_.front()->projectName;
        std::vector<std::vector<std::size_t>> addressesOf(ranges_.size());
        for (std::size_t a = 0; a < addresses_.size(); ++a) {
            if (rangeOfMerged_[a] != kNone) addressesOf[rangeOfMerged_[a]].push_back(a);
        }
        file.addresses = std::move(addresses_);
        for (const std::size_t top : topRanges_) file.ranges.push_back(Nested(top, addressesOf));
        return merged;
    }

    std::vector<SharedAddress> conflicts;

private:
    void AddRanges(std::size_t f, const std::vector<GroupRange>& ranges, std::size_t parent) {
        for (const GroupRange& range : ranges) {
            const Span bounds{range.start, range.end};
            std::size_t at = kNone;
            if (const auto found = earlierGroups_.find(GroupKey(bounds)); found != earlierGroups_.end()) {
                at = found->second;
                const MergedRange& kept = ranges_[at];
                if (kept.name != range.name) {
                    renamed_.push_back({f, bounds, range.name, fileOfRange_[at], kept.name});
                }
            } else {
                at = ranges_.size();
                ranges_.push_back({range.name, bounds, {}});
                fileOfRange_.push_back(f);
                addedRanges_.push_back(at);
                (parent == kNone ? topRanges_ : ranges_[parent].ranges).push_back(at);
            }
            for (const std::size_t a : range.addresses) {
                if (a < rangeOfAddress_.size()) rangeOfAddress_[a] = at;
            }
            AddRanges(f, range.ranges, at);
        }
    }

    void AddAddress(std::size_t f, std::size_t i) {
        const GroupAddress& address = files_[f]->addresses[i];
        AddressOfFile& first = firstUse_[address.value];
        if (first.file != kNone && first.file != f) {
            const GroupAddress& earlier = files_[first.file]->addresses[first.address];
            if (Conflicting(earlier, address)) {
                conflicts.push_back({first, {f, i}});
                return;
            }
            const std::size_t merged = mergedAt_[address.value];
            GroupAddress& written = addresses_[merged];
            // The more telling type stays: any over none, a subtype over its main type.
            const auto& kept = TypeOf(written);
            const auto& given = TypeOf(address);
            if (given && (!kept || IsMainTypeOf(*kept, *given))) {
                written.dpt = address.dpt;
                written.linkedType = address.linkedType;
            }
            // A 2-level export and its 3-level project: the address stands in
            // the middle group that only the project has.
            const std::size_t inner = rangeOfAddress_[i];
            std::size_t& range = rangeOfMerged_[merged];
            if (inner != kNone && inner != range &&
                (range == kNone || (ranges_[range].bounds.Holds(ranges_[inner].bounds) &&
                                    ranges_[range].bounds != ranges_[inner].bounds))) {
                range = inner;
            }
            return;
        }
        if (first.file == kNone) {
            first = {f, i};
            mergedAt_[address.value] = addresses_.size();
        }
        rangeOfMerged_.push_back(rangeOfAddress_[i]);
        addresses_.push_back(address);
    }

    GroupRange Nested(std::size_t r, std::vector<std::vector<std::size_t>>& addressesOf) const {
        const MergedRange& range = ranges_[r];
        GroupRange nested{range.name, range.bounds.start, range.bounds.end, {}, std::move(addressesOf[r])};
        for (const std::size_t inner : range.ranges) nested.ranges.push_back(Nested(inner, addressesOf));
        return nested;
    }

    std::span<const GroupAddressFile* const> files_;
    std::vector<AddressOfFile> firstUse_;  // by address value; file kNone while unused
    std::vector<std::size_t> mergedAt_;    // by address value: the merged address of its first use
    std::vector<GroupAddress> addresses_;
    std::vector<std::size_t> rangeOfMerged_;  // the innermost range of each merged address; kNone outside any
    std::vector<MergedRange> ranges_;
    std::vector<std::size_t> fileOfRange_;
    std::vector<std::size_t> topRanges_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::size_t> earlierGroups_;
    std::vector<std::size_t> addedRanges_;
    std::vector<std::size_t> rangeOfAddress_;  // of the file being added: its innermost merged range
    std::vector<RenamedRange> renamed_;
};

}  // namespace

bool IsMainTypeOf(std::string_view main, std::string_view sub) noexcept {
    if (!main.starts_with("DPT-") || !sub.starts_with("DPST-")) return false;
    main.remove_prefix(4);
    sub.remove_prefix(5);
    return main.find_first_not_of("0123456789") == std::string_view::npos && !main.empty() &&
           sub.starts_with(main) && sub.size() > main.size() + 1 && sub[main.size()] == '-';
}

bool Conflicting(const GroupAddress& first, const GroupAddress& second) noexcept {
    if (first.name != second.name) return true;
    const auto& a = TypeOf(first);
    const auto& b = TypeOf(second);
    return a && b && *a != *b && !IsMainTypeOf(*a, *b) && !IsMainTypeOf(*b, *a);
}

std::variant<MergedFiles, std::vector<SharedAddress>> MergeFiles(std::span<const GroupAddressFile* const> files) {
    if (files.empty()) return MergedFiles{};
    Merger merger(files);
    for (std::size_t f = 0; f < files.size(); ++f) merger.Add(f);
    if (!merger.conflicts.empty()) return std::move(merger.conflicts);
    return std::move(merger).Result();
}

std::vector<SharedAddress> SharedAddresses(std::span<const GroupAddressFile* const> files) {
    std::vector<AddressOfFile> firstUse(kAddressValues, AddressOfFile{kNone, 0});
    std::vector<SharedAddress> shared;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::vector<GroupAddress>& addresses = files[f]->addresses;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            AddressOfFile& first = firstUse[addresses[i].value];
            if (first.file == kNone) {
                first = {f, i};
            } else if (first.file != f) {
                shared.push_back({first, {f, i}});
            }
        }
    }
    return shared;
}

}  // namespace trelo::ets
