#include "ets/xml_export.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

#include "conversion/numbers.h"
#include "ets/address_text.h"
#include "ets/group_levels.h"
#include "ets/text_encoding.h"

namespace trelo::ets {

namespace {

constexpr std::string_view kRootName = "GroupAddress-Export";
constexpr std::string_view kRangeName = "GroupRange";
constexpr std::string_view kAddressName = "GroupAddress";

// Where each element's tags are in the text, found by a scan of the document
// that pugixml has already accepted as well-formed, so the scan need only
// tell the kinds of markup apart. Elements are numbered in document order, as
// pugixml's tree walks them.
struct ElementTags {
    std::size_t startBegin = 0;
    std::size_t startEnd = 0;  // after ">" or "/>"
    std::optional<std::size_t> endBegin;  // none for an empty-element tag
    std::size_t endEnd = 0;
    std::size_t line = 0;
    // The value of an Address attribute, between its quotes.
    std::optional<std::size_t> addressBegin;
    std::size_t addressEnd = 0;
};

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '='; }

std::vector<ElementTags> ScanTags(std::string_view text) {
    std::vector<ElementTags> elements;
    std::vector<std::size_t> open;
    std::size_t line = 1;
    std::size_t counted = 0;
    const auto lineAt = [&](std::size_t position) {
        line += static_cast<std::size_t>(std::count(text.begin() + counted, text.begin() + position, '\n'));
        counted = position;
        return line;
    };
    const auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t found = text.find(end, from);
        return found == std::string_view::npos ? text.size() : found + end.size();
    };
    std::size_t pos = text.find('<');
    while (pos != std::string_view::npos && pos < text.size()) {
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            pos = skipPast(pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = skipPast(pos + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            pos = skipPast(pos + 2, "?>");
        } else if (rest.starts_with("<!")) {
            pos = skipPast(pos + 2, ">");
        } else if (rest.starts_with("</")) {
            const std::size_t end = skipPast(pos, ">");
            if (!open.empty()) {
                elements[open.back()].endBegin = pos;
                elements[open.back()].endEnd = end;
                open.pop_back();
            }
            pos = end;
        } else {
            ElementTags tags;
            tags.startBegin = pos;
            tags.line = lineAt(pos);
            std::size_t i = pos + 1;
            while (i < text.size() && !IsNameEnd(text[i])) {
                ++i;
            }
            for (;;) {
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
                    ++i;
                }
                if (i >= text.size() || text[i] == '>' || text[i] == '/') {
                    break;
                }
                const std::size_t nameBegin = i;
                while (i < text.size() && !IsNameEnd(text[i])) {
                    ++i;
                }
                const std::string_view name = text.substr(nameBegin, i - nameBegin);
                i = text.find_first_of("\"'", i);
                if (i == std::string_view::npos) {
                    i = text.size();
                    break;
                }
                const char quote = text[i];
                const std::size_t valueBegin = i + 1;
                i = text.find(quote, valueBegin);
                if (i == std::string_view::npos) {
                    i = text.size();
                    break;
                }
                if (name == "Address") {
                    tags.addressBegin = valueBegin;
                    tags.addressEnd = i;
                }
                ++i;
            }
            const bool empty = i < text.size() && text[i] == '/';
            tags.startEnd = std::min(text.size(), i + (empty ? 2 : 1));
            elements.push_back(tags);
            if (!empty) {
                open.push_back(elements.size() - 1);
            }
            pos = tags.startEnd;
        }
        pos = text.find('<', pos);
    }
    return elements;
}

std::size_t LineOfOffset(std::string_view text, std::ptrdiff_t offset) {
    const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
    return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

std::optional<std::uint16_t> ReadRangeBound(const pugi::xml_node& range, const char* attribute) {
    const pugi::xml_attribute bound = range.attribute(attribute);
    if (!bound) {
        return std::nullopt;
    }
    return ReadAddressIn(bound.value(), AddressStyle::Free).value;
}

struct ParsedXml {
    pugi::xml_document document;
    std::vector<ElementTags> tags;
    GroupAddressFile file;
    // Per element in document order: the span of a GroupRange, the address
    // value of a GroupAddress.
    std::vector<std::optional<Span>> rangeSpans;
    std::vector<std::optional<std::uint16_t>> addressValues;
    std::vector<std::string> rangeNames;
};

class TreeReader {
public:
    TreeReader(ParsedXml& parsed, FileErrors& errors) : parsed_(parsed), errors_(errors) {
        parsed_.rangeSpans.resize(parsed_.tags.size());
        parsed_.addressValues.resize(parsed_.tags.size());
        parsed_.rangeNames.resize(parsed_.tags.size());
        firstLine_.assign(65536, 0);
    }

    void Read(const pugi::xml_node& root) {
        index_ = 1;  // the root is element 0
        ReadChildren(root, nullptr);
        for (std::size_t i = 0; i < pendingStyle_.size(); ++i) {
            const auto& [text, line, style] = pendingStyle_[i];
            if (style != parsed_.file.style) {
                errors_.push_back({line, "\"" + text + "\" is " + std::string(StyleName(style)) +
                                             ", but this export is " + std::string(StyleName(parsed_.file.style)) +
                                             " (line " + std::to_string(styleLine_) + ")"});
            }
        }
        std::stable_sort(errors_.begin(), errors_.end(),
                         [](const FileError& a, const FileError& b) { return a.line < b.line; });
    }

private:
    void ReadChildren(const pugi::xml_node& parent, GroupRange* range) {
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) {
                continue;
            }
            const std::size_t element = index_++;
            const std::size_t line = element < parsed_.tags.size() ? parsed_.tags[element].line : 0;
            const std::string_view name = child.name();
            if ((name == kRangeName || name == kAddressName) && HasRepeatedAttribute(child, line)) {
                SkipElements(child);
                continue;
            }
            if (name == kRangeName) {
                ReadRange(child, element, line, range);
            } else if (name == kAddressName) {
                ReadAddress(child, element, line, range);
            } else {
                SkipElements(child);
            }
        }
    }

    // XML forbids an attribute twice in one tag; pugixml would take the first
    // and a later reading might take the other, so the file is refused.
    bool HasRepeatedAttribute(const pugi::xml_node& node, std::size_t line) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
                if (std::string_view(a.name()) == b.name()) {
                    errors_.push_back({line, std::string("not well-formed XML: attribute ") + a.name() +
                                                 " given twice"});
                    return true;
                }
            }
        }
        return false;
    }

    void SkipElements(const pugi::xml_node& node) {
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) {
                ++index_;
                SkipElements(child);
            }
        }
    }

    void ReadRange(const pugi::xml_node& node, std::size_t element, std::size_t line, GroupRange* parent) {
        const auto start = ReadRangeBound(node, "RangeStart");
        const auto end = ReadRangeBound(node, "RangeEnd");
        GroupRange range;
        range.name = node.attribute("Name").value();
        if (!start || !end || *start > *end) {
            errors_.push_back({line, "group range \"" + range.name +
                                         "\" needs RangeStart and RangeEnd from 0 to 65535, start first"});
        } else {
            range.start = *start;
            range.end = *end;
            parsed_.rangeSpans[element] = Span{*start, *end};
        }
        parsed_.rangeNames[element] = range.name;
        names_.push_back(range.name);
        std::vector<GroupRange>& siblings = parent ? parent->ranges : parsed_.file.ranges;
        siblings.push_back(std::move(range));
        ReadChildren(node, &siblings.back());
        names_.pop_back();
    }

    void ReadAddress(const pugi::xml_node& node, std::size_t element, std::size_t line, GroupRange* parent) {
        const pugi::xml_attribute attribute = node.attribute("Address");
        if (!attribute) {
            errors_.push_back({line, "group address \"" + std::string(node.attribute("Name").value()) +
                                         "\" has no Address"});
            return;
        }
        const std::string text = attribute.value();
        const auto style = StyleOfText(text);
        if (!style) {
            errors_.push_back({line, "\"" + text + "\" is no group address"});
            return;
        }
        const auto read = ReadAddressIn(text, *style);
        if (!read.value) {
            errors_.push_back({line, read.problem == AddressProblem::OutOfRange
                                         ? "address " + text + " is out of range for " + std::string(StyleName(*style))
                                         : "\"" + text + "\" is no group address"});
            return;
        }
        if (!styleLine_) {
            parsed_.file.style = *style;
            styleLine_ = line;
        }
        pendingStyle_.emplace_back(text, line, *style);
        if (firstLine_[*read.value] != 0) {
            errors_.push_back({line, "address " + text + " is used twice (first on line " +
                                         std::to_string(firstLine_[*read.value]) + ")"});
            return;
        }
        firstLine_[*read.value] = static_cast<std::uint32_t>(line);
        parsed_.addressValues[element] = *read.value;

        GroupAddress address;
        address.address = text;
        address.value = *read.value;
        address.name = node.attribute("Name").value();
        if (const pugi::xml_attribute dpts = node.attribute("DPTs")) {
            address.dpt = dpts.value();
        }
        address.description = node.attribute("Description").value();
        address.central = node.attribute("Central").as_bool();
        address.unfiltered = node.attribute("Unfiltered").as_bool();
        address.ranges = names_;
        address.line = line;
        if (parent) {
            parent->addresses.push_back(parsed_.file.addresses.size());
        }
        parsed_.file.addresses.push_back(std::move(address));
    }

    ParsedXml& parsed_;
    FileErrors& errors_;
    std::size_t index_ = 0;
    std::vector<std::string> names_;
    std::vector<std::uint32_t> firstLine_;
    std::size_t styleLine_ = 0;
    std::vector<std::tuple<std::string, std::size_t, AddressStyle>> pendingStyle_;
};

// A file cut short fails where the text runs out: pugixml then names
// whatever it was reading there (a tag, an attribute, a comment, or end tags
// that never came), which reads as a fault of the last line rather than of
// the file. Whatever the parser met, no tag closes after the point where it
// gave up; a real fault near the end still has its own tag's ">" after it.
bool EndsBeforeItsElementsClose(std::string_view text, const pugi::xml_parse_result& result) {
    if (result.status == pugi::status_no_document_element) return false;
    const auto from = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)) + 1, text.size());
    return text.find('>', from) == std::string_view::npos;
}

// The last line that holds anything, for a file that ends too early.
std::size_t LastLineOf(std::string_view text) {
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string_view::npos ? 1 : LineOfOffset(text, static_cast<std::ptrdiff_t>(end));
}

FileErrors NotAnExport(std::string what) {
    return {{std::nullopt, "not an ETS XML group-address export: " + std::move(what)}};
}

std::variant<std::unique_ptr<ParsedXml>, FileErrors> Parse(std::string_view text) {
    auto parsed = std::make_unique<ParsedXml>();
    const pugi::xml_parse_result result = parsed->document.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!result) {
        if (EndsBeforeItsElementsClose(text, result)) {
            return FileErrors{{LastLineOf(text), "the file ends before its elements are closed"}};
        }
        return FileErrors{{LineOfOffset(text, result.offset), std::string("not well-formed XML: ") + result.description()}};
    }
    for (pugi::xml_node node = parsed->document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) {
            return FileErrors{{LineOfOffset(text, node.offset_debug()),
                               "a document type declaration (DOCTYPE) is refused: an ETS export has none, "
                               "and its entities could expand without bound"}};
        }
    }
    const pugi::xml_node root = parsed->document.document_element();
    if (std::string_view(root.name()) == "KNX") {
        // 0.xml or project.xml unpacked from a project by hand: its group
        // addresses are there, but without the project's style to read them.
        return NotAnExport("its root element is <KNX>, as in the files inside a project: give the project "
                           "(.knxproj) itself");
    }
    if (std::string_view(root.name()) != kRootName) {
        return NotAnExport("its root element is <" + std::string(root.name()) + ">");
    }
    parsed->tags = ScanTags(text);
    FileErrors errors;
    TreeReader(*parsed, errors).Read(root);
    if (!errors.empty()) {
        return errors;
    }
    return parsed;
}

std::string EscapeAttribute(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string_view LineEndOf(std::string_view text) {
    const std::size_t newline = text.find('\n');
    return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

class XmlRewriter {
public:
    XmlRewriter(std::string_view text, const ParsedXml& parsed, AddressStyle target)
        : text_(text), parsed_(parsed), from_(parsed.file.style), to_(target), lineEnd_(LineEndOf(text)) {
        out_.reserve(text.size() + text.size() / 4);
    }

    ConvertedFile Write() {
        // Tags in text order: each element's start tag, and the end tags once
        // their position comes.
        struct Event {
            std::size_t position;
            std::size_t element;
            bool start;
        };
        std::vector<Event> events;
        events.reserve(parsed_.tags.size() * 2);
        for (std::size_t i = 0; i < parsed_.tags.size(); ++i) {
            events.push_back({parsed_.tags[i].startBegin, i, true});
            if (parsed_.tags[i].endBegin) {
                events.push_back({*parsed_.tags[i].endBegin, i, false});
            }
        }
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.position < b.position; });
        for (const Event& event : events) {
            if (event.start) {
                Start(event.element);
            } else {
                End(event.element);
            }
        }
        out_ += text_.substr(copied_);
        return {std::move(out_), std::move(dropped_)};
    }

private:
    enum class Kind { Kept, Dropped, Other };

    void Start(std::size_t element) {
        const ElementTags& tags = parsed_.tags[element];
        if (const auto& span = parsed_.rangeSpans[element]) {
            if (KeepsGroup(*span, from_, to_)) {
                CloseInserted();
                if (tags.endBegin) {
                    kept_.push_back(*span);
                }
                lastTagEnd_ = tags.startEnd;
                return;
            }
            dropped_.push_back({tags.line, DroppedGroupMessage(*span, parsed_.rangeNames[element], from_, to_)});
            Remove(tags.startBegin, tags.startEnd);
            return;
        }
        if (const auto& value = parsed_.addressValues[element]) {
            OpenGroupsOf(*value, tags.startBegin);
            out_ += text_.substr(copied_, *tags.addressBegin - copied_);
            out_ += AddressTextIn(*value, to_);
            copied_ = tags.addressEnd;
        }
        lastTagEnd_ = tags.startEnd;
    }

    void End(std::size_t element) {
        const ElementTags& tags = parsed_.tags[element];
        if (const auto& span = parsed_.rangeSpans[element]) {
            if (KeepsGroup(*span, from_, to_)) {
                CloseInserted();
                kept_.pop_back();
            } else {
                Remove(*tags.endBegin, tags.endEnd);
            }
        } else if (element == 0) {
            CloseInserted();
        }
        lastTagEnd_ = tags.endEnd;
    }

    // Opens, before the address at `position`, the target's groups of `value`
    // that neither a kept range nor an inserted one opens already.
    void OpenGroupsOf(std::uint16_t value, std::size_t position) {
        std::vector<Span> needed;
        for (const Span& group : GroupsOf(value, to_)) {
            if (std::find(kept_.begin(), kept_.end(), group) == kept_.end()) {
                needed.push_back(group);
            }
        }
        std::size_t common = 0;
        while (common < inserted_.size() && common < needed.size() && inserted_[common].span == needed[common]) {
            ++common;
        }
        while (inserted_.size() > common) {
            CloseOne();
        }
        if (common == needed.size()) {
            return;
        }
        out_ += text_.substr(copied_, position - copied_);
        copied_ = position;
        const std::string indent = IndentBefore(position);
        for (std::size_t i = common; i < needed.size(); ++i) {
            out_ += "<GroupRange Name=\"\" RangeStart=\"" + std::to_string(needed[i].start) + "\" RangeEnd=\"" +
                    std::to_string(needed[i].end) + "\">";
            out_ += indent.empty() ? std::string_view{} : lineEnd_;
            out_ += indent;
            inserted_.push_back({needed[i], indent});
        }
    }

    void CloseInserted() {
        while (!inserted_.empty()) {
            CloseOne();
        }
    }

    // Closes the innermost inserted range right after the last tag, on a
    // line of its own when the range was opened on one.
    void CloseOne() {
        if (lastTagEnd_ > copied_) {
            out_ += text_.substr(copied_, lastTagEnd_ - copied_);
            copied_ = lastTagEnd_;
        }
        const Inserted& last = inserted_.back();
        if (last.indent.empty()) {
            out_ += "</GroupRange>";
        } else if (out_.ends_with('\n')) {
            out_ += last.indent;
            out_ += "</GroupRange>";
            out_ += lineEnd_;
        } else {
            out_ += lineEnd_;
            out_ += last.indent;
            out_ += "</GroupRange>";
        }
        inserted_.pop_back();
    }

    // The blanks from the start of the line to `position`; empty when anything
    // else stands before it on its line.
    std::string IndentBefore(std::size_t position) const {
        const std::size_t newline = text_.rfind('\n', position == 0 ? 0 : position - 1);
        const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
        const std::string_view before = text_.substr(lineStart, position - lineStart);
        if (before.find_first_not_of(" \t") != std::string_view::npos) {
            return {};
        }
        return std::string(before);
    }

    // Takes a tag out; with its line when nothing else stands on it.
    void Remove(std::size_t begin, std::size_t end) {
        const std::size_t newline = text_.rfind('\n', begin == 0 ? 0 : begin - 1);
        const std::size_t lineStart = newline == std::string_view::npos || begin == 0 ? 0 : newline + 1;
        const std::size_t lineEnd = text_.find('\n', end);
        const std::string_view before = text_.substr(lineStart, begin - lineStart);
        const std::string_view after = text_.substr(end, (lineEnd == std::string_view::npos ? text_.size() : lineEnd) - end);
        if (lineStart >= copied_ && lineEnd != std::string_view::npos &&
            before.find_first_not_of(" \t") == std::string_view::npos &&
            after.find_first_not_of(" \t\r") == std::string_view::npos) {
            begin = lineStart;
            end = lineEnd + 1;
        }
        out_ += text_.substr(copied_, begin - copied_);
        copied_ = end;
    }

    struct Inserted {
        Span span;
        std::string indent;
    };

    std::string_view text_;
    const ParsedXml& parsed_;
    AddressStyle from_;
    AddressStyle to_;
    std::string_view lineEnd_;
    std::string out_;
    std::vector<FileError> dropped_;
    std::size_t copied_ = 0;
    std::size_t lastTagEnd_ = 0;
    std::vector<Span> kept_;
    std::vector<Inserted> inserted_;
};

void WriteRange(std::string& out, const GroupAddressFile& file, const GroupRange& range, const std::string& indent,
                std::vector<bool>& written);

void WriteAddress(std::string& out, const GroupAddressFile& file, std::size_t index, const std::string& indent,
                  std::vector<bool>& written) {
    const GroupAddress& address = file.addresses[index];
    written[index] = true;
    out += indent + "<GroupAddress Name=\"" + EscapeAttribute(address.name) + "\" Address=\"" +
           AddressTextIn(address.value, file.style) + "\"";
    if (address.central) {
        out += " Central=\"true\"";
    }
    if (address.unfiltered) {
        out += " Unfiltered=\"true\"";
    }
    if (!address.description.empty()) {
        out += " Description=\"" + EscapeAttribute(address.description) + "\"";
    }
    if (address.dpt) {
        out += " DPTs=\"" + EscapeAttribute(*address.dpt) + "\"";
    }
    out += " />\r\n";
}

void WriteRange(std::string& out, const GroupAddressFile& file, const GroupRange& range, const std::string& indent,
                std::vector<bool>& written) {
    out += indent + "<GroupRange Name=\"" + EscapeAttribute(range.name) + "\" RangeStart=\"" +
           std::to_string(range.start) + "\" RangeEnd=\"" + std::to_string(range.end) + "\"";
    if (range.ranges.empty() && range.addresses.empty()) {
        out += " />\r\n";
        return;
    }
    out += ">\r\n";
    for (const GroupRange& inner : range.ranges) {
        WriteRange(out, file, inner, indent + "  ", written);
    }
    for (const std::size_t index : range.addresses) {
        if (index < file.addresses.size() && !written[index]) {
            WriteAddress(out, file, index, indent + "  ", written);
        }
    }
    out += indent + "</GroupRange>\r\n";
}

}  // namespace

bool LooksLikeXml(std::string_view bytes) noexcept {
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    }
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '<';
}

ReadResult ReadXmlExport(std::string_view bytes) {
    auto parsedOrErrors = Parse(bytes);
    if (auto* errors = std::get_if<FileErrors>(&parsedOrErrors)) {
        return std::move(*errors);
    }
    return std::move(std::get<std::unique_ptr<ParsedXml>>(parsedOrErrors)->file);
}

ConvertResult ConvertXmlExport(std::string_view bytes, AddressStyle target) {
    auto parsedOrErrors = Parse(bytes);
    if (auto* errors = std::get_if<FileErrors>(&parsedOrErrors)) {
        return std::move(*errors);
    }
    const ParsedXml& parsed = *std::get<std::unique_ptr<ParsedXml>>(parsedOrErrors);
    if (parsed.file.style == target) {
        return ConvertedFile{std::string(bytes), {}};
    }
    return XmlRewriter(bytes, parsed, target).Write();
}

ConvertedFile WriteXmlExportNamingDropped(const GroupAddressFile& file, AddressStyle target) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
                      "<GroupAddress-Export xmlns=\"http://knx.org/xml/ga-export/01\">\r\n";
    std::vector<bool> written(file.addresses.size(), false);
    for (const GroupRange& range : file.ranges) {
        WriteRange(out, file, range, "  ", written);
    }
    for (std::size_t i = 0; i < file.addresses.size(); ++i) {
        if (!written[i]) {
            WriteAddress(out, file, i, "  ", written);
        }
    }
    out += "</GroupAddress-Export>\r\n";
    if (target == file.style) {
        return {std::move(out), {}};
    }
    auto converted = ConvertXmlExport(out, target);
    if (auto* errors = std::get_if<FileErrors>(&converted)) {
        // The project's own text failed to read back: a project whose ranges
        // are not numbers cannot reach here, so this is a fault to show.
        return {std::move(out), std::move(*errors)};
    }
    auto result = std::get<ConvertedFile>(std::move(converted));
    for (FileError& dropped : result.dropped) {
        dropped.line.reset();
    }
    return result;
}

std::string WriteXmlExport(const GroupAddressFile& file, AddressStyle target) {
    return WriteXmlExportNamingDropped(file, target).text;
}

}  // namespace trelo::ets
