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
    std::vector<std::size_t> addresses;  // into the merged file's addresses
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
        file.addresses = std::move(addresses_);
        for (const std::size_t top : topRanges_) file.ranges.push_back(Nested(top));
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
                ranges_.push_back({range.name, bounds, {}, {}});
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
            GroupAddress& written = addresses_[mergedAt_[address.value]];
            if (!TypeOf(written) && TypeOf(address)) {
                written.dpt = address.dpt;
                written.linkedType = address.linkedType;
            }
            return;
        }
        if (first.file == kNone) {
            first = {f, i};
            mergedAt_[address.value] = addresses_.size();
        }
        if (rangeOfAddress_[i] != kNone) ranges_[rangeOfAddress_[i]].addresses.push_back(addresses_.size());
        addresses_.push_back(address);
    }

    GroupRange Nested(std::size_t r) const {
        const MergedRange& range = ranges_[r];
        GroupRange nested{range.name, range.bounds.start, range.bounds.end, {}, range.addresses};
        for (const std::size_t inner : range.ranges) nested.ranges.push_back(Nested(inner));
        return nested;
    }

    std::span<const GroupAddressFile* const> files_;
    std::vector<AddressOfFile> firstUse_;  // by address value; file kNone while unused
    std::vector<std::size_t> mergedAt_;    // by address value: the merged address of its first use
    std::vector<GroupAddress> addresses_;
    std::vector<MergedRange> ranges_;
    std::vector<std::size_t> fileOfRange_;
    std::vector<std::size_t> topRanges_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::size_t> earlierGroups_;
    std::vector<std::size_t> addedRanges_;
    std::vector<std::size_t> rangeOfAddress_;  // of the file being added: its innermost merged range
    std::vector<RenamedRange> renamed_;
};

}  // namespace

bool Conflicting(const GroupAddress& first, const GroupAddress& second) noexcept {
    if (first.name != second.name) return true;
    const auto& a = TypeOf(first);
    const auto& b = TypeOf(second);
    return a && b && *a != *b;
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
