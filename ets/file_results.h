// What the readers and converters of ETS exports give back.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "ets/group_addresses.h"

namespace trelo::ets {

// A refused file: every bad line, in file order. One error without a line
// means the file is not an export of this kind at all.
using FileErrors = std::vector<FileError>;

struct ConvertedFile {
    std::string text;
    // The groups that the target style has no place for, each with its line:
    // not written, and named to the user.
    std::vector<FileError> dropped;
    friend bool operator==(const ConvertedFile&, const ConvertedFile&) = default;
};

using ReadResult = std::variant<GroupAddressFile, FileErrors>;
using ConvertResult = std::variant<ConvertedFile, FileErrors>;

}  // namespace trelo::ets
