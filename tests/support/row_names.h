// Readable names for the rows of a table of cases, so that ctest and
// GoogleTest list "12_1_2_3" instead of a dump of the row's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace trelo::testing_support {

// The row's number, then its text with every character that a test name
// cannot hold (anything but ASCII letters and digits) written as "_".
inline std::string RowName(std::size_t index, std::string_view text) {
    constexpr std::size_t kMaxTextInName = 32;
    std::string name = std::to_string(index);
    name += text.empty() ? "_empty" : "_";
    for (const char c : text.substr(0, kMaxTextInName)) {
        name += std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80 ? c : '_';
    }
    return name;
}

// For INSTANTIATE_TEST_SUITE_P with rows that have a `text` member.
struct RowNameOfText {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return RowName(info.index, info.param.text);
    }
};

}  // namespace trelo::testing_support
