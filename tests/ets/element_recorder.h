// A sink for the tests of the XML scanner and of members read in pieces.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "ets/xml_scanner.h"

namespace trelo::testing {

// Writes down every element as it comes, values decoded; the views are read
// during Start only, as the piece scanner allows.
class Recorder final : public ets::XmlSink {
public:
    explicit Recorder(std::size_t stopAfter = 0) : stopAfter_(stopAfter) {}

    bool Start(std::string_view name, std::span<const ets::XmlAttribute> attributes) override {
        log_ += "<" + std::string(name);
        for (const ets::XmlAttribute& attribute : attributes) {
            log_ += " " + std::string(attribute.name) + "=[" + std::string(ets::AttributeValue(attribute, scratch_)) +
                    "]" + (attribute.plain ? "" : "*");
        }
        log_ += ">";
        return ++events_ != stopAfter_;
    }
    bool End() override {
        log_ += "</>";
        return ++events_ != stopAfter_;
    }
    [[nodiscard]] const std::string& Log() const noexcept { return log_; }

private:
    std::size_t stopAfter_;
    std::size_t events_ = 0;
    std::string log_;
    std::string scratch_;
};

}  // namespace trelo::testing
