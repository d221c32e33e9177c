// A model written as ETS's CSV export: the rows in each style, read back by
// the reader, and the types that --fill-types gives.
#include "ets/csv_export_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ets/address_text.h"
#include "ets/csv_export.h"
#include "ets/xml_export.h"

namespace trelo::ets {
namespace {

constexpr std::string_view kHeader =
    "\"Group name\"\t\"Address\"\t\"Central\"\t\"Unfiltered\"\t\"Description\"\t\"DatapointType\"\t\"Security\"\r\n";

GroupAddress AddressOf(std::uint16_t value, std::string name) {
    GroupAddress address;
    address.value = value;
    address.address = std::to_string(value);
    address.name = std::move(name);
    return address;
}

// Three addresses of a project, in named groups of its style: two in main
// group 1, one in main group 2; texts that a CSV quotes, and a flag, a
// description, a type and Security of their own.
GroupAddressFile Project(AddressStyle style = AddressStyle::ThreeLevel) {
    GroupAddressFile project;
    project.style = style;
    GroupAddress first = AddressOf(2305, "Küche \"Spot\";\tDecke");
    first.dpt = "DPST-1-1";
    first.description = "Zeile 1\r\nZeile 2";
    first.central = true;
    first.security = "On";
    GroupAddress second = AddressOf(2306, "Küche Status");
    second.dpt = "DPT-9";
    second.unfiltered = true;
    GroupAddress third = AddressOf(4097, "Alles aus");
    project.addresses = {second, first, third};
    if (style == AddressStyle::ThreeLevel) {
        const GroupRange floor{"Erdgeschoss", 2304, 2559, {}, {0, 1}};
        const GroupRange all{"Alles", 4096, 4351, {}, {2}};
        project.ranges = {{"Licht", 2048, 4095, {floor}, {}}, {"Zentral", 4096, 6143, {all}, {}}};
    } else {
        project.ranges = {{"Licht", 2048, 4095, {}, {0, 1}}, {"Zentral", 4096, 6143, {}, {2}}};
    }
    return project;
}

struct StyleRows {
    AddressStyle from;
    AddressStyle target;
    std::string rows;  // after the header
    std::size_t notes;
};

TEST(CsvWriting, WritesEtsRowsWithTheGroupRowsOfEachStyle) {
    const std::string first = "\t\"x\"\t\"\"\t\"Zeile 1\r\nZeile 2\"\t\"DPST-1-1\"\t\"On\"\r\n";
    const std::string second = "\t\"\"\t\"x\"\t\"\"\t\"DPT-9\"\t\"Auto\"\r\n";
    const std::string third = "\t\"\"\t\"\"\t\"\"\t\"\"\t\"Auto\"\r\n";
    const std::string group = "\t\"\"\t\"\"\t\"\"\t\"\"\t\"Auto\"\r\n";
    const std::string name = "\"Küche \"\"Spot\"\";\tDecke\"";
    for (const StyleRows& row : std::vector<StyleRows>{
             // Addresses in address order within their group.
             {AddressStyle::ThreeLevel, AddressStyle::ThreeLevel,
              "\"Licht\"\t\"1/-/-\"" + group + "\"Erdgeschoss\"\t\"1/1/-\"" + group + name + "\t\"1/1/1\"" + first +
                  "\"Küche Status\"\t\"1/1/2\"" + second + "\"Zentral\"\t\"2/-/-\"" + group + "\"Alles\"\t\"2/0/-\"" +
                  group + "\"Alles aus\"\t\"2/0/1\"" + third,
              0},
             // From 2-level, the middle groups that 3-level needs are added without a name.
             {AddressStyle::TwoLevel, AddressStyle::ThreeLevel,
              "\"Licht\"\t\"1/-/-\"" + group + "\"\"\t\"1/1/-\"" + group + name + "\t\"1/1/1\"" + first +
                  "\"Küche Status\"\t\"1/1/2\"" + second + "\"Zentral\"\t\"2/-/-\"" + group + "\"\"\t\"2/0/-\"" +
                  group + "\"Alles aus\"\t\"2/0/1\"" + third,
              0},
             // 2-level has no middle groups: Erdgeschoss and Alles are named as left out.
             {AddressStyle::ThreeLevel, AddressStyle::TwoLevel,
              "\"Licht\"\t\"1/-\"" + group + name + "\t\"1/257\"" + first + "\"Küche Status\"\t\"1/258\"" + second +
                  "\"Zentral\"\t\"2/-\"" + group + "\"Alles aus\"\t\"2/1\"" + third,
              2},
             {AddressStyle::TwoLevel, AddressStyle::TwoLevel,
              "\"Licht\"\t\"1/-\"" + group + name + "\t\"1/257\"" + first + "\"Küche Status\"\t\"1/258\"" + second +
                  "\"Zentral\"\t\"2/-\"" + group + "\"Alles aus\"\t\"2/1\"" + third,
              0},
             // Free holds every range; these have the bounds of groups and
             // keep their rows in the project's own form.
             {AddressStyle::ThreeLevel, AddressStyle::Free,
              "\"Licht\"\t\"1/-/-\"" + group + "\"Erdgeschoss\"\t\"1/1/-\"" + group + name + "\t\"2305\"" + first +
                  "\"Küche Status\"\t\"2306\"" + second + "\"Zentral\"\t\"2/-/-\"" + group + "\"Alles\"\t\"2/0/-\"" +
                  group + "\"Alles aus\"\t\"4097\"" + third,
              0},
             {AddressStyle::TwoLevel, AddressStyle::Free,
              "\"Licht\"\t\"1/-\"" + group + name + "\t\"2305\"" + first + "\"Küche Status\"\t\"2306\"" + second +
                  "\"Zentral\"\t\"2/-\"" + group + "\"Alles aus\"\t\"4097\"" + third,
              0},
         }) {
        const ConvertedFile written = WriteCsvExport(Project(row.from), row.target);
        const std::string label = std::string(StyleName(row.from)) + " to " + std::string(StyleName(row.target));
        EXPECT_EQ(written.text, std::string(kHeader) + row.rows) << label;
        EXPECT_EQ(written.dropped.size(), row.notes) << label;
        // Whatever the style, the reader takes the file whole.
        EXPECT_TRUE(std::holds_alternative<GroupAddressFile>(ReadCsvExport(written.text))) << label;
    }
}

// What the reader finds in the written file is what the model holds: the
// same addresses in the target style, names, types, descriptions, flags,
// Security and the names of the groups that the style keeps.
TEST(CsvWriting, ReadsBackWithTheSameAddressesNamesTypesAndDescriptions) {
    const GroupAddressFile project = Project();
    for (const AddressStyle target : {AddressStyle::ThreeLevel, AddressStyle::TwoLevel, AddressStyle::Free}) {
        const ConvertedFile written = WriteCsvExport(project, target);
        ASSERT_TRUE(written.text.starts_with(kHeader));
        const ReadResult read = ReadCsvExport(written.text);
        ASSERT_TRUE(std::holds_alternative<GroupAddressFile>(read)) << written.text;
        const GroupAddressFile& file = std::get<GroupAddressFile>(read);
        EXPECT_EQ(file.style, target);
        ASSERT_EQ(file.addresses.size(), 3u);
        // Written in address order: the model's second address comes first.
        for (const auto& [written, model] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 0}, {2, 2}}) {
            const GroupAddress& back = file.addresses[written];
            const GroupAddress& own = project.addresses[model];
            EXPECT_EQ(back.value, own.value);
            EXPECT_EQ(back.address, AddressTextIn(own.value, target));
            EXPECT_EQ(back.name, own.name);
            EXPECT_EQ(back.dpt, own.dpt);
            EXPECT_EQ(back.description, own.description);
            EXPECT_EQ(back.central, own.central);
            EXPECT_EQ(back.unfiltered, own.unfiltered);
            EXPECT_EQ(back.security.value_or("Auto"), own.security.value_or("Auto"));
        }
        const std::vector<std::string> groups = target == AddressStyle::TwoLevel
                                                    ? std::vector<std::string>{"Licht"}
                                                    : std::vector<std::string>{"Licht", "Erdgeschoss"};
        EXPECT_EQ(file.addresses[0].ranges, groups) << written.text;
    }
}

TEST(CsvWriting, AFreeRangeThatIsNoGroupHasNoRowAndIsNamed) {
    GroupAddressFile project;
    project.style = AddressStyle::Free;
    project.addresses = {AddressOf(3, "drei"), AddressOf(1, "eins"), AddressOf(2048, "Licht")};
    project.ranges = {{"Gruppe 1", 1, 512, {{"Gruppe 1.1", 2, 128, {}, {0}}}, {1}}, {"Haupt", 2048, 4095, {}, {2}}};
    const ConvertedFile written = WriteCsvExport(project, AddressStyle::Free);
    const std::string empty = "\t\"\"\t\"\"\t\"\"\t\"\"\t\"Auto\"\r\n";
    // Inside a range, its ranges come before its addresses, as in the XML.
    EXPECT_EQ(written.text, std::string(kHeader) + "\"drei\"\t\"3\"" + empty + "\"eins\"\t\"1\"" + empty +
                                "\"Haupt\"\t\"1/-/-\"" + empty + "\"Licht\"\t\"2048\"" + empty);
    ASSERT_EQ(written.dropped.size(), 2u);
    EXPECT_EQ(written.dropped[0].what,
              "range 1-512 \"Gruppe 1\" is not written: a CSV export has rows for main and middle groups only (an XML "
              "export keeps every range)");
    EXPECT_EQ(written.dropped[1].what.substr(0, 30), "range 2-128 \"Gruppe 1.1\" is no");
    EXPECT_FALSE(written.dropped[0].line.has_value());
    EXPECT_TRUE(std::holds_alternative<GroupAddressFile>(ReadCsvExport(written.text)));
}

struct TypeCase {
    std::optional<std::string> own;
    std::optional<std::string> linked;
    std::optional<std::string> written;  // with WrittenTypes::Filled
};

// Filled, an address's own type stands and its objects' type fills the gap;
// without, only its own is written. In CSV and XML alike.
TEST(CsvWriting, FillTypesWritesTheLinkedTypeWhereAnAddressHasNoneOfItsOwn) {
    const std::vector<TypeCase> cases{
        {"DPST-1-1", std::nullopt, "DPST-1-1"},
        {std::nullopt, "DPST-5-1", "DPST-5-1"},
        {"DPST-1-8", "DPST-1-1", "DPST-1-8"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    GroupAddressFile project;
    project.style = AddressStyle::ThreeLevel;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        GroupAddress address = AddressOf(static_cast<std::uint16_t>(i + 1), "A" + std::to_string(i));
        address.dpt = cases[i].own;
        address.linkedType = cases[i].linked;
        project.addresses.push_back(address);
    }
    for (const WrittenTypes types : {WrittenTypes::Own, WrittenTypes::Filled}) {
        for (const bool csv : {true, false}) {
            const std::string text = csv ? WriteCsvExport(project, AddressStyle::ThreeLevel, types).text
                                         : WriteXmlExport(project, AddressStyle::ThreeLevel, types);
            const ReadResult read = csv ? ReadCsvExport(text) : ReadXmlExport(text);
            ASSERT_TRUE(std::holds_alternative<GroupAddressFile>(read)) << text;
            const auto& back = std::get<GroupAddressFile>(read).addresses;
            ASSERT_EQ(back.size(), cases.size());
            for (std::size_t i = 0; i < cases.size(); ++i) {
                EXPECT_EQ(back[i].dpt, types == WrittenTypes::Filled ? cases[i].written : cases[i].own)
                    << (csv ? "CSV " : "XML ") << i;
            }
        }
    }
}

}  // namespace
}  // namespace trelo::ets
