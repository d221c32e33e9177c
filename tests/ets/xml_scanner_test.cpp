// The scanner over a text that comes in pieces is held to the scanner over
// the whole text: for every text of the table and every size of piece, the
// same elements with the same attributes, and the same fault at the same
// offset. Each row also says what the whole text gives, so that both cannot
// be wrong alike.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ets/xml_scanner.h"
#include "tests/ets/element_recorder.h"

namespace trelo::ets {
namespace {

using testing::Recorder;

struct Outcome {
    std::string log;
    std::optional<XmlFault> fault;
};

Outcome Whole(std::string_view text, std::size_t stopAfter) {
    Recorder recorder(stopAfter);
    auto fault = ScanXml(text, recorder);
    return {recorder.Log(), std::move(fault)};
}

Outcome InPieces(std::string_view text, std::size_t piece, std::size_t stopAfter) {
    Recorder recorder(stopAfter);
    XmlPieceScanner scanner(recorder);
    for (std::size_t at = 0; at < text.size(); at += piece) {
        if (auto fault = scanner.Feed(text.substr(at, piece))) return {recorder.Log(), std::move(fault)};
    }
    auto fault = scanner.Finish();
    return {recorder.Log(), std::move(fault)};
}

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e a=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
}

struct ScanCase {
    std::string name;
    std::string text;
    std::string fault;  // what the whole text's fault says holds this; empty when the text is read
    std::size_t stopAfter = 0;  // the sink stops at this element event, 0 for never
};

const std::vector<ScanCase>& Cases() {
    static const std::vector<ScanCase> cases = {
        {"AttributesWithReferences",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX a=\"x &amp; y\" b='q\"&#x41;&#66;&lt;' "
         "c=\"tab\there\r\nnext\" d=\"&#0000000000065;\"><G Name=\"K\xC3\xBC" "che \xE2\x82\xAC\" Id=\"G-1\"/>"
         "<G Id=\"G-2\" /></KNX>",
         ""},
        {"CommentCdataAndInstruction",
         "<r><!-- a -- b > c -\xE2\x82\xAC- --><x/><![CDATA[ <not> ]] a ]> tag ]]><?pi ?? > ?><!----></r>\n", ""},
        {"ByteOrderMark", "\xEF\xBB\xBF<r/>", ""},
        {"MultiByteCharacters", "<Gr\xC3\xBC\xC3\x9F" "e wert=\"\xF0\x9F\x98\x80\xE2\x82\xAC\"></Gr\xC3\xBC\xC3\x9F" "e>",
         ""},
        {"NamePrefixOfAnother", "<r ab=\"1\" abc=\"2\" abcd='3'/>", ""},
        {"BlanksInEndTag", "<r  x = \"1\"  ></r  >", ""},
        {"NestedTwoHundredFiftySix", Nested(256), ""},
        {"NestedTooDeep", Nested(257), "nested deeper than 256"},
        {"UnknownEntity", "<r a=\"x&nbsp;\"/>", "none of &lt;"},
        {"ReferenceWithoutSemicolon", "<r a=\"&amp\"/>", "none of &lt;"},
        {"ReferenceCutAtTheEnd", "<r a=\"&am", "none of &lt;"},
        {"CharacterReferenceToNoCharacter", "<r a=\"&#0;\"/>", "none of &lt;"},
        {"TagCutAtTheEnd", "<r a=\"x\"", "the text ends inside the tag <r>"},
        {"SlashCutAtTheEnd", "<r/", "a '/' in a tag without '>'"},
        {"AttributeCutAtTheEnd", "<root attribute", "the attribute attribute without '='"},
        {"EndTagCut", "<r></r", "an end tag </r without '>'"},
        {"EndTagsCrossed", "<a><b></a></b>", "the end tag </a> where </b> was due"},
        {"ElementLeftOpen", "<a><b/>", "the text ends inside the element <a>"},
        {"DocumentType", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x \"y\">]><r/>", ""},
        {"CommentWithoutEnd", "<r><!-- no end -- >", "a comment without end"},
        {"NulInComment", std::string("<r><!-- \0 --></r>", 17), "a NUL byte"},
        {"NulInCommentWithoutEnd", std::string("<r><!-- \0 -", 11), "a comment without end"},
        {"CdataWithoutEnd", "<r><![CDATA[ ]] ]>", "a CDATA section without end"},
        {"CdataOutside", "<![CDATA[x]]><r/>", "CDATA outside the document element"},
        {"InstructionWithoutName", "<? x?><r/>", "a processing instruction without a name"},
        {"AttributeTwice", "<r abc=\"1\" ab=\"2\" ab=\"3\"/>", "the attribute ab twice"},
        {"LessThanInValue", "<r a=\"<\"/>", "a '<' in the value of a"},
        {"NulInText", std::string("<r>a\0b</r>", 10), "a NUL byte"},
        {"TextOutside", "<r/>\r\n x", "text outside the document element"},
        {"SecondElement", "<r/> <s/>", "a second document element"},
        {"LessThanAlone", "<r>< r/></r>", "a '<' that begins no tag"},
        {"Empty", "", "no document element"},
        {"OnlyBlanks", " \r\n", "no document element"},
        {"SinkStopsAtAStart", "<a><b x=\"1\"/><c y=\"&amp;\"></c></a>", "", 4},
        {"SinkStopsAtAnEnd", "<a><b x=\"1\"/><c y=\"&amp;\"></c></a>", "", 5},
    };
    return cases;
}

class PieceScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(PieceScanTest, GivesWhatTheWholeTextGivesForEveryPieceSize) {
    const ScanCase& row = GetParam();
    const Outcome whole = Whole(row.text, row.stopAfter);
    if (row.name == "DocumentType") {
        ASSERT_TRUE(whole.fault);
        EXPECT_EQ(whole.fault->kind, XmlFault::Kind::DocumentType);
    } else if (row.stopAfter != 0) {
        ASSERT_TRUE(whole.fault);
        EXPECT_EQ(whole.fault->kind, XmlFault::Kind::StoppedBySink);
    } else if (row.fault.empty()) {
        EXPECT_FALSE(whole.fault) << whole.fault->what;
        EXPECT_FALSE(whole.log.empty());
    } else {
        ASSERT_TRUE(whole.fault);
        EXPECT_NE(whole.fault->what.find(row.fault), std::string::npos) << whole.fault->what;
    }

    for (const std::size_t piece : {1, 2, 3, 4, 5, 7, 8, 9, 10, 13, 16, 31, 64, 4096}) {
        const Outcome pieces = InPieces(row.text, piece, row.stopAfter);
        EXPECT_EQ(pieces.log, whole.log) << "pieces of " << piece;
        ASSERT_EQ(pieces.fault.has_value(), whole.fault.has_value()) << "pieces of " << piece;
        if (whole.fault) {
            EXPECT_EQ(pieces.fault->kind, whole.fault->kind) << "pieces of " << piece;
            EXPECT_EQ(pieces.fault->what, whole.fault->what) << "pieces of " << piece;
            EXPECT_EQ(pieces.fault->offset, whole.fault->offset) << "pieces of " << piece;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PieceScanTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Each row above again, cut into two pieces at every byte: a cut inside every
// construct, attribute, reference and multi-byte character of the table.
TEST(PieceScanTest, GivesWhatTheWholeTextGivesCutAnywhere) {
    for (const ScanCase& row : Cases()) {
        const Outcome whole = Whole(row.text, row.stopAfter);
        for (std::size_t cut = 0; cut <= row.text.size(); ++cut) {
            Recorder recorder(row.stopAfter);
            XmlPieceScanner scanner(recorder);
            auto fault = scanner.Feed(std::string_view(row.text).substr(0, cut));
            if (!fault) fault = scanner.Feed(std::string_view(row.text).substr(cut));
            if (!fault) fault = scanner.Finish();
            EXPECT_EQ(recorder.Log(), whole.log) << row.name << " cut at " << cut;
            ASSERT_EQ(fault.has_value(), whole.fault.has_value()) << row.name << " cut at " << cut;
            if (whole.fault) {
                EXPECT_EQ(fault->what, whole.fault->what) << row.name << " cut at " << cut;
                EXPECT_EQ(fault->offset, whole.fault->offset) << row.name << " cut at " << cut;
            }
        }
    }
}

}  // namespace
}  // namespace trelo::ets
