// libFuzzer target over the XML scanner of the project reader, held to
// pugixml with the options that the reader once parsed projects with: what
// pugixml refuses, the scanner refuses too (it is stricter: it also refuses
// some of what pugixml lets pass, such as an unknown entity), and every
// start tag it hands on is ended, in order. The scanner over pieces of the
// text, of sizes drawn from the text itself, is held to the scanner over the
// whole text: the same elements, the same fault at the same offset.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ets/xml_scanner.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Also writes down what it is handed, read during Start only, as the piece
// scanner allows.
struct Balance final : trelo::ets::XmlSink {
    std::size_t open = 0;
    std::string scratch;
    std::string log;
    bool Start(std::string_view name, std::span<const trelo::ets::XmlAttribute> attributes) override {
        log.append(name).push_back('<');
        for (const auto& attribute : attributes) {
            const std::string_view value = trelo::ets::AttributeValue(attribute, scratch);
            // Decoding only ever shortens a value or keeps its length.
            Require(value.size() <= attribute.raw.size());
            log.append(attribute.name).append("=").append(value).push_back('\0');
            log.push_back(attribute.plain ? 'p' : 'r');
        }
        ++open;
        return true;
    }
    bool End() override {
        Require(open > 0);
        --open;
        log.push_back('>');
        return true;
    }
};

bool SameFault(const std::optional<trelo::ets::XmlFault>& a, const std::optional<trelo::ets::XmlFault>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->kind == b->kind && a->what == b->what && a->offset == b->offset);
}

// The text in pieces of sizes drawn from a generator seeded with the text:
// mostly short ones, which cut through every construct, and now and then a
// long one.
void HoldPiecesToTheWholeText(std::string_view text, const std::optional<trelo::ets::XmlFault>& wholeFault,
                              const std::string& wholeLog) {
    std::uint64_t state = 0x9E3779B97F4A7C15u ^ text.size();
    for (const char c : text) state = (state ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    Balance balance;
    trelo::ets::XmlPieceScanner scanner(balance);
    std::optional<trelo::ets::XmlFault> fault;
    for (std::size_t at = 0; at < text.size() && !fault;) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const std::size_t draw = static_cast<std::size_t>(state >> 33);
        const std::size_t piece = draw % 8 == 0 ? 1 + draw % 512 : 1 + draw % 9;
        fault = scanner.Feed(text.substr(at, piece));
        at += piece;
    }
    if (!fault) fault = scanner.Finish();
    Require(SameFault(fault, wholeFault));
    Require(balance.log == wholeLog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Balance balance;
    const auto fault = trelo::ets::ScanXml(text, balance);
    HoldPiecesToTheWholeText(text, fault, balance.log);
    if (fault) return 0;
    Require(balance.open == 0);

    std::string copy(text);
    pugi::xml_document document;
    constexpr unsigned kOptions = pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_doctype;
    Require(document.load_buffer_inplace(copy.data(), copy.size(), kOptions, pugi::encoding_utf8));
    for (const pugi::xml_node node : document.children()) Require(node.type() != pugi::node_doctype);
    return 0;
}
