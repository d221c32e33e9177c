// Several ETS files as one: the addresses of each, the ones two files share
// written once, and the ones two files give different meanings refused.
//
// Two files agree on an address when they give it the same name and the same
// type (TypeOf). A file that gives it no type agrees with any type, and a main
// type ("DPT-1") with each of its subtypes ("DPST-1-1"): an export without
// types, saved from a project whose objects give the type, says less, not
// something else. The more telling type is kept. Description, central, unfiltered and security do not
// decide: they tell people and routers about the address without changing
// what it is, so the first file's are kept.
//
// Ranges of the same group (the same bounds, main group 0 and middle group
// 0/0 starting at 0 or 1 alike) are one range under the first file's name;
// every other range of every file is kept where its file has it, and the
// group transform (ets/group_transform.h) decides what the target style makes
// of them, as it does for one file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ets/group_addresses.h"
#include "ets/group_levels.h"

namespace trelo::ets {

// An address of one of the files: the file's place in the list given, and
// the address's place in that file.
struct AddressOfFile {
    std::size_t file = 0;
    std::size_t address = 0;
    friend bool operator==(const AddressOfFile&, const AddressOfFile&) = default;
};

// The same address in two files: `first` from an earlier file than `second`.
struct SharedAddress {
    AddressOfFile first;
    AddressOfFile second;
    friend bool operator==(const SharedAddress&, const SharedAddress&) = default;
};

// A range of a later file that is written under the name of an earlier
// file's range of the same group.
struct RenamedRange {
    std::size_t file = 0;
    Span bounds;
    std::string name;
    std::size_t keptFile = 0;
    std::string keptName;
    friend bool operator==(const RenamedRange&, const RenamedRange&) = default;
};

struct MergedFiles {
    // In the first file's style when all files have one style, else free,
    // which holds the ranges of every style.
    GroupAddressFile file;
    std::vector<RenamedRange> renamed;  // in the order of the files and their ranges
};

// The conflicts, in the order of the later file's addresses, when there are
// any; else the files as one. Addresses keep the first file's order, each
// later file's new ones after them.
[[nodiscard]] std::variant<MergedFiles, std::vector<SharedAddress>> MergeFiles(
    std::span<const GroupAddressFile* const> files);

// Every address of a later file that an earlier file uses too, whatever the
// names: for files that are to stay apart. Each is paired with its first use.
[[nodiscard]] std::vector<SharedAddress> SharedAddresses(std::span<const GroupAddressFile* const> files);

// True for "DPT-1" and "DPST-1-8": the subtype is one of the main type.
[[nodiscard]] bool IsMainTypeOf(std::string_view main, std::string_view sub) noexcept;

// True when the two give an address different meanings (see above).
[[nodiscard]] bool Conflicting(const GroupAddress& first, const GroupAddress& second) noexcept;

}  // namespace trelo::ets
