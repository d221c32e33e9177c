#include "ets/xml_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trelo::ets {

namespace {

enum CharClass : std::uint8_t {
    kOther = 0,
    kNameStart = 1,  // and name character
    kNameOnly = 2,   // a name character that starts none: digits, '-', '.'
    kBlank = 4,
    kValueStop = 8,  // ends the plain run of an attribute value: quotes, '<', '&', NUL, tab, CR, LF
};

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = kNameStart;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kNameStart;
    for (int c = 0x80; c <= 0xFF; ++c) classes[c] = kNameStart;
    classes['_'] = classes[':'] = kNameStart;
    for (int c = '0'; c <= '9'; ++c) classes[c] = kNameOnly;
    classes['-'] = classes['.'] = kNameOnly;
    for (const unsigned char c : {' ', '\t', '\r', '\n'}) classes[c] |= kBlank;
    for (const unsigned char c : {'"', '\'', '<', '&', '\0', '\t', '\r', '\n'}) classes[c] |= kValueStop;
    return classes;
}();

// ETS nests elements some fifteen deep, ranges included; a text that nests
// without end would make the stack of open elements grow with it.
constexpr std::size_t kDeepestElement = 256;

std::uint8_t ClassOf(char c) noexcept { return kClasses[static_cast<unsigned char>(c)]; }

// The first byte from `at` on that may end the plain run of an attribute
// value (kValueStop), else `end`. Values are most of a program's bytes, and
// the run is found sixteen bytes at a time: the bytes up to CR, which
// include NUL, tab, LF and CR, are tested at once, and the few other
// control characters among them are passed over one by one.
const char* FindValueStop(const char* at, const char* end) noexcept {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i apostrophe = _mm_set1_epi8('\'');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, carriageReturn), bytes);
        const __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, apostrophe));
        const __m128i markup = _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, ampersand));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quotes, markup))));
        if (mask == 0) {
            at += 16;
            continue;
        }
        at += std::countr_zero(mask);
        if ((ClassOf(*at) & kValueStop) != 0) return at;
        ++at;
    }
#endif
    while (at < end && (ClassOf(*at) & kValueStop) == 0) ++at;
    return at;
}

// XML's Char: what a character reference may name.
bool IsXmlCharacter(std::uint32_t code) noexcept {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

struct Reference {
    std::uint32_t code = 0;  // the character, UTF-32
    std::size_t length = 0;  // from '&' to ';', both included; 0 when it is none of XML's
};

// The reference at `text` (which starts with '&'): one of the five entities
// that XML predefines or a character reference.
Reference ReadReference(std::string_view text) noexcept {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, character] : kEntities) {
        if (text.starts_with(entity)) return {static_cast<std::uint32_t>(character), entity.size()};
    }
    if (!text.starts_with("&#")) return {};
    const bool hex = text.size() > 2 && text[2] == 'x';
    std::size_t at = hex ? 3 : 2;
    const std::size_t first = at;
    std::uint32_t code = 0;
    for (; at < text.size() && text[at] != ';'; ++at) {
        const char c = text[at];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
            digit = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
        } else {
            return {};
        }
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF) return {};
    }
    if (at == first || at == text.size() || !IsXmlCharacter(code)) return {};
    return {code, at + 1};
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Scans a text that may come in pieces. Over a whole text (`final_` from the
// start) it reads every construct to its end. Over a piece that more text
// follows, a construct that runs to the piece's end is not decided: the scan
// pauses at its '<' and resumes there once the next piece is appended, so
// each element is handed on once and every fault is found where a scan of
// the whole text finds it. Only comments, CDATA sections and processing
// instructions are skipped across pieces, since nothing of them is kept.
class Scanner {
public:
    explicit Scanner(XmlSink& sink) : sink_(sink) {}

    // Scans [text, text + size), which lies `before` bytes into the whole
    // text; `final` when nothing follows it. Without a fault, Scanned() then
    // tells how much of it was read; the rest must be given again, with what
    // follows.
    std::optional<XmlFault> Scan(const char* text, std::size_t size, std::size_t before, bool final) {
        begin_ = text;
        at_ = text;
        end_ = text + size;
        before_ = before;
        final_ = final;
        paused_ = false;
        auto fault = Run();
        if (paused_) return std::nullopt;
        return fault;
    }

    [[nodiscard]] std::size_t Scanned() const noexcept { return static_cast<std::size_t>(at_ - begin_); }

private:
    std::optional<XmlFault> Run() {
        if (!byteOrderMarkRead_) {
            constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
            const std::string_view rest(at_, end_);
            if (!final_ && rest.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(rest)) return Pause();
            if (rest.starts_with(kByteOrderMark)) at_ += kByteOrderMark.size();
            byteOrderMarkRead_ = true;
        }
        if (skipping_) {
            if (auto fault = SkipOn()) return fault;
            if (skipping_) return std::nullopt;
        }
        while (at_ < end_) {
            if (*at_ != '<') {
                if (auto fault = SkipText()) return fault;
                continue;
            }
            const char* const construct = at_;
            const std::string_view rest(at_, end_);
            // Enough to tell every kind of construct apart by its opening.
            if (!final_ && rest.size() < std::string_view("<![CDATA[").size()) return Pause();
            std::optional<XmlFault> fault;
            const char second = rest.size() > 1 ? rest[1] : '\0';
            // Start and end tags first: they are nearly all of a project.
            if ((ClassOf(second) & kNameStart) != 0) {
                fault = StartTag();
            } else if (second == '/') {
                fault = EndTag();
            } else if (rest.starts_with("<?")) {
                if (rest.size() == 2 || (ClassOf(rest[2]) & kNameStart) == 0) {
                    return NotWellFormed("a processing instruction without a name");
                }
                fault = Skip("<?", "?>", "a processing instruction");
            } else if (rest.starts_with("<!--")) {
                fault = Skip("<!--", "-->", "a comment");
            } else if (rest.starts_with("<![CDATA[")) {
                if (depth_ == 0) return NotWellFormed("CDATA outside the document element");
                fault = Skip("<![CDATA[", "]]>", "a CDATA section");
            } else if (rest.starts_with("<!DOCTYPE")) {
                return XmlFault{XmlFault::Kind::DocumentType, {}, Offset()};
            } else {
                return NotWellFormed("a '<' that begins no tag");
            }
            if (fault) {
                if (paused_) at_ = construct;
                return fault;
            }
            // A skipped construct that goes on in the next piece.
            if (skipping_) return std::nullopt;
        }
        if (!final_) return std::nullopt;
        if (depth_ != 0) {
            return NotWellFormed("the text ends inside the element <" + open_[depth_ - 1] + ">");
        }
        if (!rootSeen_) return NotWellFormed("no document element");
        return std::nullopt;
    }

    std::size_t Offset() const noexcept { return before_ + static_cast<std::size_t>(at_ - begin_); }

    XmlFault NotWellFormed(std::string what) const {
        return XmlFault{XmlFault::Kind::NotWellFormed, std::move(what), Offset()};
    }

    // Stops the scan of this piece undecided: what the caller sees is no fault.
    XmlFault Pause() noexcept {
        paused_ = true;
        return XmlFault{XmlFault::Kind::NotWellFormed, {}, 0};
    }

    // At the text's end inside a construct: its end is still to come when more
    // text follows, else `what` is wrong.
    XmlFault EndsHere(std::string what) { return final_ ? NotWellFormed(std::move(what)) : Pause(); }

    std::optional<XmlFault> SkipText() {
        const auto* next = static_cast<const char*>(std::memchr(at_, '<', static_cast<std::size_t>(end_ - at_)));
        const char* const stop = next == nullptr ? end_ : next;
        const bool outside = depth_ == 0;
        for (const char* at = at_; at < stop; ++at) {
            if (*at == '\0' || (outside && (ClassOf(*at) & kBlank) == 0)) {
                at_ = at;
                return NotWellFormed(*at == '\0' ? "a NUL byte" : "text outside the document element");
            }
        }
        at_ = stop;
        return std::nullopt;
    }

    // From `open` to the end of `close`, which holds no NUL byte. Its faults
    // stand at its '<', even when they are found pieces later.
    std::optional<XmlFault> Skip(std::string_view open, std::string_view close, std::string_view what) {
        skipping_ = true;
        skipClose_ = close;
        skipWhat_ = what;
        skipStart_ = Offset();
        skipNul_ = false;
        at_ += open.size();
        return SkipOn();
    }

    std::optional<XmlFault> SkipOn() {
        const std::string_view rest(at_, end_);
        const std::size_t closing = rest.find(skipClose_);
        const std::size_t searched = closing == std::string_view::npos ? rest.size() : closing;
        skipNul_ = skipNul_ || rest.substr(0, searched).find('\0') != std::string_view::npos;
        if (closing == std::string_view::npos) {
            if (final_) return NotWellFormedAt(skipStart_, std::string(skipWhat_) + " without end");
            // The close may begin in what is kept and end in the next piece.
            at_ = end_ - std::min(rest.size(), skipClose_.size() - 1);
            return std::nullopt;
        }
        if (skipNul_) return NotWellFormedAt(skipStart_, "a NUL byte");
        skipping_ = false;
        at_ += closing + skipClose_.size();
        return std::nullopt;
    }

    XmlFault NotWellFormedAt(std::size_t offset, std::string what) const {
        return XmlFault{XmlFault::Kind::NotWellFormed, std::move(what), offset};
    }

    // The hot loops below step a local pointer: at_ itself, stepped byte by
    // byte, would be written back to memory on every byte.
    std::string_view Name() noexcept {
        const char* const start = at_;
        const char* at = at_;
        while (at < end_ && (ClassOf(*at) & (kNameStart | kNameOnly)) != 0) ++at;
        at_ = at;
        return {start, static_cast<std::size_t>(at - start)};
    }

    bool SkipBlanks() noexcept {
        const char* const start = at_;
        const char* at = at_;
        while (at < end_ && (ClassOf(*at) & kBlank) != 0) ++at;
        at_ = at;
        return at != start;
    }

    std::optional<XmlFault> EndTag() {
        at_ += 2;
        if (at_ == end_) return EndsHere("an end tag without a name");
        if ((ClassOf(*at_) & kNameStart) == 0) return NotWellFormed("an end tag without a name");
        const std::string_view name = Name();
        SkipBlanks();
        if (at_ == end_) return EndsHere("an end tag </" + std::string(name) + " without '>'");
        if (*at_ != '>') return NotWellFormed("an end tag </" + std::string(name) + " without '>'");
        if (depth_ == 0) return NotWellFormed("the end tag </" + std::string(name) + "> closes no element");
        const std::string& due = open_[depth_ - 1];
        if (name != due) {
            return NotWellFormed("the end tag </" + std::string(name) + "> where </" + due + "> was due");
        }
        ++at_;
        --depth_;
        if (!sink_.End()) return XmlFault{XmlFault::Kind::StoppedBySink, {}, Offset()};
        return std::nullopt;
    }

    std::optional<XmlFault> StartTag() {
        if (depth_ == 0 && rootSeen_) return NotWellFormed("a second document element");
        ++at_;
        const std::string_view name = Name();
        attributes_.clear();
        bool empty = false;
        for (;;) {
            const bool blank = SkipBlanks();
            if (at_ == end_) return EndsHere("the text ends inside the tag <" + std::string(name) + ">");
            if (*at_ == '>') {
                ++at_;
                break;
            }
            if (*at_ == '/') {
                if (at_ + 1 == end_) return EndsHere("a '/' in a tag without '>' after it");
                if (at_[1] != '>') return NotWellFormed("a '/' in a tag without '>' after it");
                at_ += 2;
                empty = true;
                break;
            }
            if (!blank || (ClassOf(*at_) & kNameStart) == 0) {
                return NotWellFormed("a bad attribute in the tag <" + std::string(name) + ">");
            }
            if (auto fault = Attribute()) return fault;
        }
        rootSeen_ = true;
        if (!empty) {
            if (depth_ == kDeepestElement) {
                return NotWellFormed("elements nested deeper than " + std::to_string(kDeepestElement));
            }
            // The names are kept, not viewed: the piece they lie in may be
            // given up before their end tags come.
            if (depth_ == open_.size()) {
                open_.emplace_back(name);
            } else {
                open_[depth_].assign(name);
            }
            ++depth_;
        }
        if (!sink_.Start(name, attributes_) || (empty && !sink_.End())) {
            return XmlFault{XmlFault::Kind::StoppedBySink, {}, Offset()};
        }
        return std::nullopt;
    }

    std::optional<XmlFault> Attribute() {
        XmlAttribute attribute;
        attribute.name = Name();
        // A name that reaches the end may go on in the next piece.
        if (at_ == end_ && !final_) return Pause();
        for (const XmlAttribute& earlier : attributes_) {
            if (earlier.name.size() == attribute.name.size() && earlier.name[0] == attribute.name[0] &&
                earlier.name == attribute.name) {
                return NotWellFormed("the attribute " + std::string(attribute.name) + " twice in a tag");
            }
        }
        SkipBlanks();
        if (at_ == end_) return EndsHere("the attribute " + std::string(attribute.name) + " without '='");
        if (*at_ != '=') return NotWellFormed("the attribute " + std::string(attribute.name) + " without '='");
        ++at_;
        SkipBlanks();
        if (at_ == end_) return EndsHere("the attribute " + std::string(attribute.name) + " without a quoted value");
        if (*at_ != '"' && *at_ != '\'') {
            return NotWellFormed("the attribute " + std::string(attribute.name) + " without a quoted value");
        }
        const char quote = *at_++;
        const char* start = at_;
        for (;;) {
            at_ = FindValueStop(at_, end_);
            if (at_ == end_) return EndsHere("the text ends inside the value of " + std::string(attribute.name));
            const char c = *at_;
            if (c == quote) break;
            if (c == '<') return NotWellFormed("a '<' in the value of " + std::string(attribute.name));
            if (c == '\0') return NotWellFormed("a NUL byte");
            if (c == '&') {
                const std::string_view rest(at_, end_);
                const Reference reference = ReadReference(rest);
                if (reference.length == 0) {
                    // Every reference ends with ';': one cut off by the
                    // piece's end is still to be read whole.
                    if (!final_ && rest.find(';') == std::string_view::npos) return Pause();
                    return NotWellFormed("a reference in the value of " + std::string(attribute.name) +
                                         " that is none of &lt; &gt; &amp; &quot; &apos; or a character");
                }
                at_ += reference.length;
            } else {
                ++at_;  // the other quote, or a blank that reading turns into a space
            }
            attribute.plain = attribute.plain && c == (quote == '"' ? '\'' : '"');
        }
        attribute.raw = std::string_view(start, static_cast<std::size_t>(at_ - start));
        ++at_;
        attributes_.push_back(attribute);
        return std::nullopt;
    }

    XmlSink& sink_;
    const char* begin_ = nullptr;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    std::size_t before_ = 0;  // bytes of the text before begin_
    bool final_ = true;
    bool paused_ = false;
    bool byteOrderMarkRead_ = false;
    // Inside a comment, CDATA section or processing instruction.
    bool skipping_ = false;
    std::string_view skipClose_;
    std::string_view skipWhat_;
    std::size_t skipStart_ = 0;
    bool skipNul_ = false;
    // open_[0, depth_) are the open elements' names; the rest keep their room.
    std::vector<std::string> open_;
    std::size_t depth_ = 0;
    std::vector<XmlAttribute> attributes_;
    bool rootSeen_ = false;
};

}  // namespace

std::string_view AttributeValue(const XmlAttribute& attribute, std::string& scratch) {
    if (attribute.plain) return attribute.raw;
    scratch.clear();
    const std::string_view raw = attribute.raw;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The plain run up to the next reference or blank, in one piece.
        std::size_t plain = i;
        while (plain < raw.size() && (ClassOf(raw[plain]) & kValueStop) == 0) ++plain;
        scratch.append(raw, i, plain - i);
        if (plain == raw.size()) break;
        i = plain;
        const char c = raw[i];
        if (c == '&') {
            const Reference reference = ReadReference(raw.substr(i));
            AppendUtf8(scratch, reference.code);
            i += reference.length - 1;
        } else if (c == '\r') {
            scratch += ' ';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else if (c == '\t' || c == '\n') {
            scratch += ' ';
        } else {
            scratch += c;
        }
    }
    return scratch;
}

std::optional<XmlFault> ScanXml(std::string_view text, XmlSink& sink) {
    return Scanner(sink).Scan(text.data(), text.size(), 0, true);
}

struct XmlPieceScanner::State {
    explicit State(XmlSink& sink) : scanner(sink) {}
    Scanner scanner;
    std::unique_ptr<char[]> window;
    std::size_t room = 0;
    std::size_t filled = 0;   // bytes of the window that hold text
    std::size_t before = 0;   // bytes of the text before the window
    // A construct that ran to the window's end is scanned again only once the
    // window has grown to this: over a construct longer than the pieces, each
    // new scan then reads at least twice as much as the last.
    std::size_t scanFrom = 0;
};

XmlPieceScanner::XmlPieceScanner(XmlSink& sink) : state_(std::make_unique<State>(sink)) {}

XmlPieceScanner::~XmlPieceScanner() = default;

std::span<char> XmlPieceScanner::Room(std::size_t least) {
    State& state = *state_;
    if (state.room - state.filled < least) {
        const std::size_t room = std::max(state.filled + least, 2 * state.room);
        auto window = std::make_unique_for_overwrite<char[]>(room);
        if (state.filled != 0) std::memcpy(window.get(), state.window.get(), state.filled);
        state.window = std::move(window);
        state.room = room;
    }
    return {state.window.get() + state.filled, state.room - state.filled};
}

std::optional<XmlFault> XmlPieceScanner::Scan(bool final) {
    State& state = *state_;
    if (!final && state.filled < state.scanFrom) return std::nullopt;
    if (auto fault = state.scanner.Scan(state.window.get(), state.filled, state.before, final)) return fault;
    const std::size_t scanned = state.scanner.Scanned();
    const std::size_t kept = state.filled - scanned;
    if (kept != 0 && scanned != 0) std::memmove(state.window.get(), state.window.get() + scanned, kept);
    state.before += scanned;
    state.filled = kept;
    state.scanFrom = 2 * kept;
    return std::nullopt;
}

std::optional<XmlFault> XmlPieceScanner::Add(std::size_t written) {
    state_->filled += written;
    return Scan(false);
}

std::optional<XmlFault> XmlPieceScanner::Feed(std::string_view piece) {
    const std::span<char> room = Room(piece.size());
    if (!piece.empty()) std::memcpy(room.data(), piece.data(), piece.size());
    return Add(piece.size());
}

std::optional<XmlFault> XmlPieceScanner::Finish() { return Scan(true); }

}  // namespace trelo::ets
