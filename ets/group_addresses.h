// What a reader of an ETS export or project found: the group addresses in file
// order and, for an XML export or a project, the tree of group ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trelo::ets {

enum class AddressStyle { ThreeLevel, TwoLevel, Free };

// A communication object of a project's device, linked to a group address.
struct LinkedObject {
    std::string device;               // the device's individual address, "1.1.5"
    std::uint32_t number = 0;         // the object's number in its device
    std::string text;                 // as ETS shows it, placeholders filled
    std::string function;             // its function text
    std::string flags;                // of "CRWTUI" (communication, read, write, transmit, update, read on init), in that order
    std::vector<std::string> types;   // "DPST-1-1", "DPT-9"; empty when nothing gives one
    friend bool operator==(const LinkedObject&, const LinkedObject&) = default;
};

struct GroupAddress {
    std::string address;             // as the file writes it: "1/2/3", "1/515" or "2563"
    std::uint16_t value = 0;         // the 16-bit number
    std::string name;
    std::optional<std::string> dpt;  // as ETS writes it ("DPST-1-8", "DPT-9"); none when the file has none
    std::string description;
    bool central = false;
    bool unfiltered = false;
    std::optional<std::string> security;  // "Auto", "On", "Off" where the file says
    std::vector<std::string> ranges;  // names of the enclosing group ranges (CSV: group rows), outermost first
    std::optional<std::size_t> line;  // line in a CSV or XML file; none for a project
    // Projects only: the type that the linked objects give when the address
    // has no `dpt` of its own, and the objects, in the order of devices and numbers.
    std::optional<std::string> linkedType;
    std::vector<LinkedObject> objects;
    friend bool operator==(const GroupAddress&, const GroupAddress&) = default;
};

// An address's type: its own, else the one its linked objects give.
[[nodiscard]] inline const std::optional<std::string>& TypeOf(const GroupAddress& address) noexcept {
    return address.dpt ? address.dpt : address.linkedType;
}

// The types that a written export gives: each address's own, or with
// --fill-types its own else the one its linked objects give.
enum class WrittenTypes { Own, Filled };

[[nodiscard]] inline const std::optional<std::string>& WrittenTypeOf(const GroupAddress& address,
                                                                     WrittenTypes types) noexcept {
    return types == WrittenTypes::Filled ? TypeOf(address) : address.dpt;
}

struct GroupRange {
    std::string name;
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    std::vector<GroupRange> ranges;     // nested ranges, in file order
    std::vector<std::size_t> addresses;  // indices into GroupAddressFile::addresses, in file order
    friend bool operator==(const GroupRange&, const GroupRange&) = default;
};

struct GroupAddressFile {
    AddressStyle style = AddressStyle::ThreeLevel;
    std::string projectName;              // projects only
    std::vector<GroupRange> ranges;       // top-level ranges (XML export, project); empty for CSV
    std::vector<GroupAddress> addresses;  // every group address, in file order
    // Projects only: what the reader could not complete, one line each (an
    // application program that devices name and the project lacks).
    std::vector<std::string> notes;
    friend bool operator==(const GroupAddressFile&, const GroupAddressFile&) = default;
};

// Why a file was refused: `line` names the line in a CSV or XML file.
struct FileError {
    std::optional<std::size_t> line;
    std::string what;
    friend bool operator==(const FileError&, const FileError&) = default;
};

}  // namespace trelo::ets
