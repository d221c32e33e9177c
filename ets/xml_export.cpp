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
#include "ets/file_rules.h"
#include "ets/group_levels.h"
#include "ets/group_transform.h"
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
    // Where the markup before the start tag ends: what lies between (a
    // comment, say) belongs with this element when elements move.
    std::size_t leadBegin = 0;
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
    std::size_t lastTagEnd = 0;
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
            lastTagEnd = end;
        } else {
            ElementTags tags;
            tags.startBegin = pos;
            tags.leadBegin = lastTagEnd;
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
            lastTagEnd = tags.startEnd;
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


struct ParsedXml {
    pugi::xml_document document;
    std::vector<ElementTags> tags;
    GroupAddressFile file;
    // Per element in document order: the span of a GroupRange, the address
    // value of a GroupAddress.
    std::vector<std::optional<Span>> rangeSpans;
    std::vector<std::optional<std::uint16_t>> addressValues;
    std::vector<std::string> rangeNames;
    // The file's ranges and addresses for the group transform, with the
    // element each one is.
    std::vector<SourceRange> sourceRanges;
    std::vector<std::size_t> rangeElements;
    std::vector<SourceAddress> sourceAddresses;
    std::vector<std::size_t> addressElements;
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
        ReadChildren(root, nullptr, std::nullopt);
        for (std::size_t i = 0; i < pendingStyle_.size(); ++i) {
            const auto& [text, line, style] = pendingStyle_[i];
            if (style != parsed_.file.style) {
                errors_.push_back({line, MixedStyleMessage(text, style, parsed_.file.style, styleLine_)});
            }
        }
        std::stable_sort(errors_.begin(), errors_.end(),
                         [](const FileError& a, const FileError& b) { return a.line < b.line; });
    }

private:
    void ReadChildren(const pugi::xml_node& parent, GroupRange* range, std::optional<std::size_t> source) {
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
                ReadRange(child, element, line, range, source);
            } else if (name == kAddressName) {
                ReadAddress(child, element, line, range, source);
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

    void ReadRange(const pugi::xml_node& node, std::size_t element, std::size_t line, GroupRange* parent,
                   std::optional<std::size_t> parentSource) {
        const auto bounds = ReadRangeBounds(node.attribute("RangeStart").value(), node.attribute("RangeEnd").value());
        GroupRange range;
        range.name = node.attribute("Name").value();
        if (!bounds) {
            errors_.push_back({line, BadRangeMessage(range.name)});
        } else {
            range.start = bounds->start;
            range.end = bounds->end;
            parsed_.rangeSpans[element] = bounds;
        }
        parsed_.rangeNames[element] = range.name;
        names_.push_back(range.name);
        if (element >= parsed_.tags.size()) {
            errors_.push_back({line, "this group range could not be found in the text"});
        }
        const std::size_t source = parsed_.sourceRanges.size();
        parsed_.sourceRanges.push_back({Span{range.start, range.end}, parentSource});
        parsed_.rangeElements.push_back(element);
        std::vector<GroupRange>& siblings = parent ? parent->ranges : parsed_.file.ranges;
        siblings.push_back(std::move(range));
        ReadChildren(node, &siblings.back(), source);
        names_.pop_back();
    }

    void ReadAddress(const pugi::xml_node& node, std::size_t element, std::size_t line, GroupRange* parent,
                     std::optional<std::size_t> source) {
        const pugi::xml_attribute attribute = node.attribute("Address");
        if (!attribute) {
            errors_.push_back({line, "group address \"" + std::string(node.attribute("Name").value()) +
                                         "\" has no Address"});
            return;
        }
        if (element >= parsed_.tags.size() || !parsed_.tags[element].addressBegin) {
            // The scan of the text and pugixml's tree disagree on this
            // element: converting could not find its Address, so nothing is.
            errors_.push_back({line, "the Address of this group address could not be found in the text"});
            return;
        }
        const std::string text = attribute.value();
        const auto style = StyleOfText(text);
        if (!style) {
            errors_.push_back({line, NotAnAddressMessage(text)});
            return;
        }
        const auto read = ReadAddressIn(text, *style);
        if (!read.value) {
            errors_.push_back({line, read.problem == AddressProblem::OutOfRange ? OutOfRangeMessage(text, *style)
                                                                                : NotAnAddressMessage(text)});
            return;
        }
        if (!styleLine_) {
            parsed_.file.style = *style;
            styleLine_ = line;
        }
        pendingStyle_.emplace_back(text, line, *style);
        if (firstLine_[*read.value] != 0) {
            errors_.push_back({line, UsedTwiceMessage(text, firstLine_[*read.value])});
            return;
        }
        firstLine_[*read.value] = static_cast<std::uint32_t>(line);
        parsed_.addressValues[element] = *read.value;
        parsed_.sourceAddresses.push_back({*read.value, source});
        parsed_.addressElements.push_back(element);

        GroupAddress address;
        address.address = text;
        address.value = *read.value;
        address.name = node.attribute("Name").value();
        if (const pugi::xml_attribute dpts = node.attribute("DPTs")) {
            address.dpt = dpts.value();
        }
        address.description = node.attribute("Description").value();
        if (const pugi::xml_attribute security = node.attribute("Security")) {
            address.security = security.value();
        }
        const auto central = ReadFlag(node.attribute("Central").value());
        const auto unfiltered = ReadFlag(node.attribute("Unfiltered").value());
        for (const auto& [flag, value] : {std::pair{"Central", central}, std::pair{"Unfiltered", unfiltered}}) {
            if (!value) {
                errors_.push_back({line, BadFlagMessage(flag, node.attribute(flag).value())});
                return;
            }
        }
        address.central = *central;
        address.unfiltered = *unfiltered;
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
                               std::string(DoctypeRefusal())}};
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

// The blanks between the start of the line and `position`, when nothing else
// stands there and the line is not the first.
std::optional<std::string_view> BlanksBefore(std::string_view text, std::size_t position) {
    const std::size_t newline = position == 0 ? std::string_view::npos : text.rfind('\n', position - 1);
    if (newline == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view before = text.substr(newline + 1, position - newline - 1);
    if (before.find_first_not_of(" \t") != std::string_view::npos) {
        return std::nullopt;
    }
    return before;
}

std::string RangeStartTag(std::string_view name, Span bounds, bool empty) {
    return "<GroupRange Name=\"" + EscapeAttribute(name) + "\" RangeStart=\"" + std::to_string(bounds.start) +
           "\" RangeEnd=\"" + std::to_string(bounds.end) + (empty ? "\" />" : "\">");
}

struct Element {
    std::string_view text;
    std::string_view lead;  // comments before it in the file
};

// Writes a planned group tree as elements, one per line at the depth of its
// range, indented as the file indents. What each element's text is, is the
// caller's: the file's own tags, or tags made for a project.
class TreeWriter {
public:
    TreeWriter(const GroupPlan& plan, std::string& out, std::string_view lineEnd, std::string_view indentUnit)
        : plan_(plan), out_(out), lineEnd_(lineEnd), unit_(indentUnit) {}

    // `range(planned, empty)` gives a range's start tag, `address(source)` an
    // address's element, each as an Element: on a line of its own, after
    // the lines of what leads it.
    template <class RangeTag, class AddressElement>
    void Write(std::size_t depth, RangeTag&& range, AddressElement&& address) {
        for (const std::size_t top : plan_.topRanges) WriteRange(top, depth, range, address);
        for (const std::size_t top : plan_.topAddresses) Line(depth, address(top));
    }

private:
    template <class RangeTag, class AddressElement>
    void WriteRange(std::size_t planned, std::size_t depth, RangeTag& range, AddressElement& address) {
        const PlannedRange& r = plan_.ranges[planned];
        const bool empty = r.ranges.empty() && r.addresses.empty();
        Line(depth, range(planned, empty));
        if (empty) return;
        for (const std::size_t inner : r.ranges) WriteRange(inner, depth + 1, range, address);
        for (const std::size_t a : r.addresses) Line(depth + 1, address(a));
        Line(depth, "</GroupRange>");
    }

    void Line(std::size_t depth, const Element& element) {
        if (!element.lead.empty()) Line(depth, element.lead);
        Line(depth, element.text);
    }

    void Line(std::size_t depth, std::string_view element) {
        out_ += lineEnd_;
        for (std::size_t i = 0; i < depth; ++i) out_ += unit_;
        out_ += element;
    }

    const GroupPlan& plan_;
    std::string& out_;
    std::string_view lineEnd_;
    std::string_view unit_;
};

// Converts a parsed export by its plan: when no range moves, only the
// Address values change; otherwise the elements between the root's tags are
// written anew in the planned order, each from its own text (its address
// changed), so that attributes, quoting and entities stay as the file has
// them.
ConvertedFile Rewrite(std::string_view text, const ParsedXml& parsed, AddressStyle target) {
    const AddressStyle from = parsed.file.style;
    const GroupPlan plan = PlanGroups(parsed.sourceRanges, parsed.sourceAddresses, from, target);
    ConvertedFile result;
    const auto rangeName = [&](std::size_t source) -> const std::string& {
        return parsed.rangeNames[parsed.rangeElements[source]];
    };
    for (const DroppedRange& dropped : plan.dropped) {
        const ElementTags& tags = parsed.tags[parsed.rangeElements[dropped.source]];
        const Span bounds = parsed.sourceRanges[dropped.source].bounds;
        const std::string& name = rangeName(dropped.source);
        result.dropped.push_back(
            {tags.line, dropped.writtenAs
                            ? SecondGroupMessage(bounds, name, rangeName(*plan.ranges[*dropped.writtenAs].source), target)
                            : DroppedGroupMessage(bounds, name, from, target)});
    }
    std::string& out = result.text;
    out.reserve(text.size() + text.size() / 4);
    std::size_t copied = 0;
    const auto addressText = [&](std::size_t address) {
        return AddressShortTextIn(parsed.sourceAddresses[address].value, target);
    };
    if (plan.keepsTree) {
        for (std::size_t a = 0; a < parsed.addressElements.size(); ++a) {
            const ElementTags& tags = parsed.tags[parsed.addressElements[a]];
            out += text.substr(copied, *tags.addressBegin - copied);
            out += addressText(a).view();
            copied = tags.addressEnd;
        }
        out += text.substr(copied);
        return result;
    }
    const ElementTags& root = parsed.tags[0];
    const std::optional<std::string_view> unit =
        parsed.tags.size() > 1 ? BlanksBefore(text, parsed.tags[1].startBegin) : std::nullopt;
    const std::string_view lineEnd = unit ? LineEndOf(text) : std::string_view{};
    out += text.substr(0, root.startEnd);
    std::string element;
    const auto leadOf = [&](const ElementTags& tags) {
        std::string_view lead = text.substr(tags.leadBegin, tags.startBegin - tags.leadBegin);
        const std::size_t first = lead.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return std::string_view{};
        lead.remove_prefix(first);
        return lead.substr(0, lead.find_last_not_of(" \t\r\n") + 1);
    };
    const auto rangeTag = [&](std::size_t planned, bool empty) -> Element {
        const PlannedRange& range = plan.ranges[planned];
        if (!range.source) {
            element = RangeStartTag("", range.bounds, empty);
            return {element, {}};
        }
        const ElementTags& tags = parsed.tags[parsed.rangeElements[*range.source]];
        element.assign(text.substr(tags.startBegin, tags.startEnd - tags.startBegin));
        if (!tags.endBegin && !empty) {
            // An empty-element tag that now holds something.
            element.resize(element.size() - 2);
            while (!element.empty() && (element.back() == ' ' || element.back() == '\t')) element.pop_back();
            element += '>';
        } else if (tags.endBegin && empty) {
            element += "</GroupRange>";
        }
        return {element, leadOf(tags)};
    };
    const auto addressElement = [&](std::size_t address) -> Element {
        const ElementTags& tags = parsed.tags[parsed.addressElements[address]];
        const std::size_t end = tags.endBegin ? tags.endEnd : tags.startEnd;
        element.assign(text.substr(tags.startBegin, *tags.addressBegin - tags.startBegin));
        element += addressText(address).view();
        element += text.substr(tags.addressEnd, end - tags.addressEnd);
        return {element, leadOf(tags)};
    };
    TreeWriter(plan, out, lineEnd, unit.value_or("")).Write(1, rangeTag, addressElement);
    if (unit) {
        out += lineEnd;
        out += BlanksBefore(text, *root.endBegin).value_or("");
    }
    out += text.substr(*root.endBegin);
    return result;
}

std::string AddressElement(const GroupAddress& address, AddressStyle style, WrittenTypes types) {
    std::string out = "<GroupAddress Name=\"" + EscapeAttribute(address.name) + "\" Address=\"" +
                      AddressTextIn(address.value, style) + "\"";
    if (address.central) out += " Central=\"true\"";
    if (address.unfiltered) out += " Unfiltered=\"true\"";
    if (!address.description.empty()) out += " Description=\"" + EscapeAttribute(address.description) + "\"";
    if (const auto& type = WrittenTypeOf(address, types)) out += " DPTs=\"" + EscapeAttribute(*type) + "\"";
    if (address.security) out += " Security=\"" + EscapeAttribute(*address.security) + "\"";
    out += " />";
    return out;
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
    return Rewrite(bytes, parsed, target);
}

ConvertedFile WriteXmlExportNamingDropped(const GroupAddressFile& file, AddressStyle target, WrittenTypes types) {
    const ModelPlan planned = PlanModelGroups(file, target);
    ConvertedFile result;
    result.dropped = DroppedRangeNotes(planned, file.style, target);
    std::string& out = result.text;
    // Some 120 bytes an address: room for the whole text at once spares
    // copying it as it grows.
    out.reserve(file.addresses.size() * 128 + planned.plan.ranges.size() * 96 + 256);
    out = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
          "<GroupAddress-Export xmlns=\"http://knx.org/xml/ga-export/01\">";
    std::string element;
    TreeWriter(planned.plan, out, "\r\n", "  ")
        .Write(
            1,
            [&](std::size_t range, bool empty) {
                element = RangeStartTag(planned.NameOf(range), planned.plan.ranges[range].bounds, empty);
                return Element{element, {}};
            },
            [&](std::size_t address) {
                element = AddressElement(file.addresses[address], target, types);
                return Element{element, {}};
            });
    out += "\r\n</GroupAddress-Export>\r\n";
    return result;
}

std::string WriteXmlExport(const GroupAddressFile& file, AddressStyle target, WrittenTypes types) {
    return WriteXmlExportNamingDropped(file, target, types).text;
}

}  // namespace trelo::ets
