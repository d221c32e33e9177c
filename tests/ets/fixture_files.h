// The fixture files of the ETS tests, read whole as bytes.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace trelo::ets::testing {

inline std::string FixturePath(const std::string& name) { return std::string(TRELO_ETS_FIXTURES) + "/" + name; }

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture " + name);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace trelo::ets::testing
