// A small reader of a whole XML text, element by element, for the members of
// an ETS project: it hands each start tag with its attributes and each end tag
// to a sink, and keeps no tree, so a project of any size costs no more memory
// than its text.
//
// It refuses what is no well-formed XML as far as a reader of attributes
// needs: tags that do not nest, names and attributes badly written, an
// entity reference other than the five of XML or a character reference to no
// character, '<' in an attribute value, NUL anywhere, text or a second
// element beside the document element, elements nested deeper than 256. A document type declaration is
// refused outright: it is the only place that could declare entities, which
// can expand without end. Text, comments, CDATA and processing instructions
// are skipped.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace trelo::ets {

struct XmlAttribute {
    std::string_view name;
    std::string_view raw;  // between the quotes, references not yet decoded
    bool plain = true;     // holds no reference and no blank that reading turns into a space
};

// The value of an attribute that the scanner accepted, references decoded and
// tab, CR and LF turned into spaces as XML reads them (CR LF is one space).
// It is `raw` itself when plain, else written into `scratch`.
[[nodiscard]] std::string_view AttributeValue(const XmlAttribute& attribute, std::string& scratch);

class XmlSink {
public:
    // false stops the scan: the sink keeps its own reason.
    virtual bool Start(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
    virtual bool End() = 0;

protected:
    ~XmlSink() = default;
};

struct XmlFault {
    enum class Kind { NotWellFormed, DocumentType, StoppedBySink } kind;
    std::string what;  // for NotWellFormed: what is wrong
    std::size_t offset = 0;
};

// Scans `text` (a leading UTF-8 byte-order mark is skipped) to its end. The
// views handed to the sink lie in `text`.
[[nodiscard]] std::optional<XmlFault> ScanXml(std::string_view text, XmlSink& sink);

// Scans a text that comes piece by piece, as ScanXml scans it whole: the same
// elements in the same order, the same faults at the same offsets (counted
// from the text's first byte), whatever the pieces' sizes. It holds the piece
// being scanned and the unfinished construct at its end (in practice one
// tag), never the text read before.
//
// The views handed to the sink are valid during that call of Start only: the
// piece they lie in is given up after it. A sink that keeps a name or a value
// copies it. After a fault the scan is over: nothing more is to be added.
class XmlPieceScanner {
public:
    explicit XmlPieceScanner(XmlSink& sink);
    XmlPieceScanner(const XmlPieceScanner&) = delete;
    XmlPieceScanner& operator=(const XmlPieceScanner&) = delete;
    ~XmlPieceScanner();

    // Room for the next piece, at least `least` bytes, which Add then scans:
    // a piece can be inflated straight into it.
    [[nodiscard]] std::span<char> Room(std::size_t least);
    // Scans the `written` bytes just put at the start of Room.
    [[nodiscard]] std::optional<XmlFault> Add(std::size_t written);
    // Room, a copy of `piece` and Add.
    [[nodiscard]] std::optional<XmlFault> Feed(std::string_view piece);
    // The text has ended: what was left unfinished is a fault now.
    [[nodiscard]] std::optional<XmlFault> Finish();

private:
    struct State;
    std::optional<XmlFault> Scan(bool final);
    std::unique_ptr<State> state_;
};

}  // namespace trelo::ets
