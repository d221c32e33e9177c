// The objects linked to a project's addresses and the type they give, as
// trelo-cli --ets --json lists them: small projects made here, each showing
// one rule, and xknxproject's public test projects against its own readings.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ets/fixture_files.h"
#include "tests/ets/project_fixtures.h"
#include "tests/support/process.h"

namespace {

using nlohmann::json;
using trelo::testing::ProcessResult;

// This one string must agree in three places: as the prefix of the ids inside the program, as the
// member name M-0001/<kProgram>.xml in the archive, and as the program that Hardware.xml gives for
// kHardware. Changing it in one place alone leaves the devices without texts and types.
constexpr const char* kProgram = "M-0001_A-0001-10-ABCD";
// A device names this id, not the program, in its Hardware2ProgramRefId; Hardware.xml then leads
// from it to kProgram. The missing-program test breaks that chain at both points.
constexpr const char* kHardware = "M-0001_H-1_HP-0001-10-ABCD";

ProcessResult RunCli(const std::vector<std::string>& arguments) {
    return trelo::testing::RunProcess(TRELO_CLI_PATH, arguments, "");
}

// Ids inside the program are written in full, while instances in the ETS 5 and 6 form use the
// local part: Id("O-0_R-1") gives M-0001_A-0001-10-ABCD_O-0_R-1, and the matching instance says
// just O-0_R-1. The std::string is needed because two C strings cannot be joined with +.
std::string Id(const std::string& local) {
    return std::string(kProgram) + "_" + local;
}

// The program that every device here runs (unless a test names another).
// Object 0 is typed and flagged on every level: its reference R-1 adds
// nothing, R-2 gives its own. Objects 1-4 have only a size; object 6's
// references fill a placeholder from parameters 1 and 2.
std::string Program() {
    // Several tests lean on details here. Objects 1 to 4 enable nothing but communication, so
    // their flags read "C". The texts of object 6 name a parameter reference rather than a
    // parameter, which lets P-1 give "Flur" through R-1 and "Bad" through R-3. The third text,
    // {{0}}, has no default of its own.
    return trelo::testing::ApplicationProgramXml(
        kProgram,
        "<Parameters>"
        "<Parameter Id=\"" +
            Id("P-1") +
            "\" Name=\"Kanal\" Value=\"Flur\" />"
            "<Parameter Id=\"" +
            Id("P-2") +
            "\" Name=\"Leer\" Value=\"\" />"
            "</Parameters><ParameterRefs>"
            "<ParameterRef Id=\"" +
            Id("P-1_R-1") + "\" RefId=\"" + Id("P-1") +
            "\" />"
            "<ParameterRef Id=\"" +
            Id("P-2_R-2") + "\" RefId=\"" + Id("P-2") +
            "\" />"
            "<ParameterRef Id=\"" +
            Id("P-1_R-3") + "\" RefId=\"" + Id("P-1") +
            "\" Value=\"Bad\" />"
            "</ParameterRefs><ComObjectTable>"
            "<ComObject Id=\"" +
            Id("O-0") +
            "\" Name=\"o\" Number=\"0\" Text=\"Objekt\" FunctionText=\"Objektfunktion\" "
            "ObjectSize=\"1 Bit\" ReadFlag=\"Disabled\" WriteFlag=\"Enabled\" CommunicationFlag=\"Enabled\" "
            "TransmitFlag=\"Disabled\" UpdateFlag=\"Disabled\" ReadOnInitFlag=\"Disabled\" DatapointType=\"DPST-1-1\" "
            "/>"
            "<ComObject Id=\"" +
            Id("O-1") +
            "\" Number=\"1\" Text=\"Bit\" ObjectSize=\"1 Bit\" CommunicationFlag=\"Enabled\" />"
            "<ComObject Id=\"" +
            Id("O-2") +
            "\" Number=\"2\" Text=\"Zwei\" ObjectSize=\"2 Bit\" CommunicationFlag=\"Enabled\" />"
            "<ComObject Id=\"" +
            Id("O-3") +
            "\" Number=\"3\" Text=\"Vier\" ObjectSize=\"4 Bit\" CommunicationFlag=\"Enabled\" />"
            "<ComObject Id=\"" +
            Id("O-4") +
            "\" Number=\"4\" Text=\"Byte\" ObjectSize=\"1 Byte\" CommunicationFlag=\"Enabled\" />"
            "<ComObject Id=\"" +
            Id("O-6") +
            "\" Number=\"6\" Text=\"Kanal\" ObjectSize=\"1 Bit\" DatapointType=\"DPST-1-1\" />"
            "<ComObject Id=\"" + Id("O-7") + "\" Number=\"7\" Text=\"Sieben\" ObjectSize=\"4 Bit\" />"
        "</ComObjectTable><ComObjectRefs>"
            "<ComObjectRef Id=\"" +
            Id("O-0_R-1") + "\" RefId=\"" + Id("O-0") +
            "\" />"
            "<ComObjectRef Id=\"" +
            Id("O-0_R-2") + "\" RefId=\"" + Id("O-0") +
            "\" Text=\"Referenz\" "
            "FunctionText=\"Referenzfunktion\" ReadFlag=\"Enabled\" DatapointType=\"DPST-1-8\" />"
            "<ComObjectRef Id=\"" +
            Id("O-1_R-1") + "\" RefId=\"" + Id("O-1") +
            "\" />"
            "<ComObjectRef Id=\"" +
            Id("O-2_R-1") + "\" RefId=\"" + Id("O-2") +
            "\" />"
            "<ComObjectRef Id=\"" +
            Id("O-3_R-1") + "\" RefId=\"" + Id("O-3") +
            "\" />"
            "<ComObjectRef Id=\"" +
            Id("O-4_R-1") + "\" RefId=\"" + Id("O-4") +
            "\" />"
            // A reference whose id does not follow its object's (7, which no
            // other reference names): found all the same, in a second pass.
            "<ComObjectRef Id=\"" +
            Id("O-5_R-1") + "\" RefId=\"" + Id("O-7") +
            "\" Text=\"Anders benannt\" />"
            "<ComObjectRef Id=\"" +
            Id("O-6_R-1") + "\" RefId=\"" + Id("O-6") +
            "\" Text=\"Kanal {{0:ohne Namen}}\" "
            "TextParameterRefId=\"" +
            Id("P-1_R-1") +
            "\" />"
            "<ComObjectRef Id=\"" +
            Id("O-6_R-2") + "\" RefId=\"" + Id("O-6") +
            "\" Text=\"Kanal {{0:ohne Namen}}\" "
            "TextParameterRefId=\"" +
            Id("P-2_R-2") +
            "\" />"
            "<ComObjectRef Id=\"" +
            Id("O-6_R-3") + "\" RefId=\"" + Id("O-6") +
            "\" Text=\"Kanal {{0}}!\" "
            "TextParameterRefId=\"" +
            Id("P-1_R-3") +
            "\" />"
            "</ComObjectRefs>");
}

// A project of the addresses `addresses` (GroupAddress elements, their Id
// "P-0001-0_GA-<n>") and the devices `lines` (Line elements of area 1),
// beside the manufacturer's members.
std::string ProjectOf(const std::string& addresses, const std::string& lines,
                      trelo::testing::ZipEntries members = {
                          {"M-0001/Hardware.xml", trelo::testing::HardwareXml("M-0001", {{kHardware, kProgram}})},
                          {std::string("M-0001/") + kProgram + ".xml", Program()}}) {
    // The default `members` is replaced as a whole, never merged. A test that brings its own
    // program must therefore pass Hardware.xml again beside it, and a test that passes
    // Hardware.xml alone gets a project without the program.
    const std::string directory = trelo::testing::MakeScratchDirectory();
    const std::string path = directory + "/Haus.knxproj";
    // One range spans 0 to 65535, so an address of any number fits without further ranges, and its
    // name "Alle" appears in the table test. The area is fixed at 1, which is why the individual
    // addresses expected below start with "1.".
    trelo::testing::WriteWholeFile(
        path, trelo::testing::PlainProject(
                  trelo::testing::ProjectInformationXml("Haus", "ThreeLevel"),
                  trelo::testing::InstallationXml(
                      "<GroupRange Id=\"P-0001-0_GR-1\" RangeStart=\"0\" RangeEnd=\"65535\" Name=\"Alle\">" +
                          addresses + "</GroupRange>",
                      "<Area Id=\"P-0001-0_A-1\" Address=\"1\" Name=\"Haus\">" + lines + "</Area>"),
                  members));
    return path;
}

// The number is the raw 16-bit address. In the three-level style its low 8 bits are the last part,
// so 5 is listed as 0/0/5, and tests that expect 0/0/n must stay below 256. The id ends in GA-5,
// the short form that Links uses. `attributes` goes in as raw XML and must already be escaped.
std::string Address(int number, const std::string& attributes = "") {
    return "<GroupAddress Id=\"P-0001-0_GA-" + std::to_string(number) + "\" Address=\"" + std::to_string(number) +
           "\" Name=\"A" + std::to_string(number) + "\" " + attributes + " />";
}

// A device at 1.<line>.<device> running kProgram, holding `content`
// (ComObjectInstanceRefs, ParameterInstanceRefs).
std::string Device(int device, const std::string& content, const std::string& hardware = kHardware) {
    // The id is built from the device number alone, without the line, so two devices with the same
    // number on different lines would share an id. Give devices distinct numbers across a whole
    // project, as the ordering test does with 10, 2 and 200.
    return "<DeviceInstance Id=\"P-0001-0_DI-" + std::to_string(device) + "\" Address=\"" + std::to_string(device) +
           "\" ProductRefId=\"M-0001_H-1_P-1\" Hardware2ProgramRefId=\"" + hardware + "\">" + content +
           "</DeviceInstance>";
}

// `devices` is raw XML, so a caller can also put a Segment element around some of them. The number
// is not checked here; a line without an Address has to be written by hand, as the refusal test
// does.
std::string Line(int line, const std::string& devices) {
    return "<Line Id=\"P-0001-0_L-" + std::to_string(line) + "\" Address=\"" + std::to_string(line) +
           "\" Name=\"Linie\">" + devices + "</Line>";
}

std::string Objects(const std::string& instances) {
    return "<ComObjectInstanceRefs>" + instances + "</ComObjectInstanceRefs>";
}

// An instance of reference `reference` ("O-0_R-1"), linked as ETS 5 and 6 link.
std::string Instance(const std::string& reference, const std::string& links, const std::string& attributes = "") {
    // `links` is a list of short address ids separated by spaces, such as "GA-1 GA-2", so one
    // instance can be linked to several addresses. `attributes` holds what the instance overrides;
    // without it the reference and the object decide.
    return "<ComObjectInstanceRef RefId=\"" + reference + "\" " + attributes + " Links=\"" + links + "\" />";
}

// Each listed address by its address text.
std::map<std::string, json> Listing(const ProcessResult& result) {
    // The map drops the order of the output and keeps the last of two lines with the same address,
    // so a size check counts distinct addresses. Output without lines gives an empty map.
    std::map<std::string, json> listed;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        // With --json the output is one JSON value per line, not one array. A line that is not
        // JSON makes parse throw, which fails the running test. The key "address" must be present,
        // because operator[] on a const json cannot add it.
        const json address = json::parse(line);
        listed[address["address"]] = address;
    }
    return listed;
}

// This is for projects expected to pass without a word: the empty stderr is part of the check. A
// test that expects messages must call RunCli and Listing itself.
std::map<std::string, json> Listed(const std::string& project) {
    const ProcessResult result = RunCli({"--ets", project, "--json"});
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a map. After a failure the run goes on, and a missing address then shows up as an
    // exception from at() in the test.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return Listing(result);
}

json Object(const std::string& device, int number, const std::string& text, const std::string& function,
            const std::string& flags, const std::vector<std::string>& types) {
    // Tests compare whole objects, so a key added to the program's output fails them until it is
    // added here too. The order of keys does not matter, but the order within `types` does. An
    // empty vector becomes [], which is not equal to null.
    return {{"device", device},     {"number", number}, {"text", text},
            {"function", function}, {"flags", flags},   {"types", types}};
}

// Text, function, flags and types come from the instance, else its
// reference, else the object; a flag on its own, so each level can give one.
TEST(LinkedObjects, TheInstanceOverTheReferenceOverTheObject) {
    // Device 1 holds two references of the same object 0, so the first two addresses differ just
    // by what R-2 adds. Device 2 uses R-2 again and overrides it on the instance, which brings all
    // three levels into play for address 3.
    const auto listed =
        Listed(ProjectOf(Address(1) + Address(2) + Address(3),
                         Line(1, Device(1, Objects(Instance("O-0_R-1", "GA-1") + Instance("O-0_R-2", "GA-2"))) +
                                     Device(2, Objects(Instance("O-0_R-2", "GA-3",
                                                                "Text=\"Instanz\" FunctionText=\"Instanzfunktion\" "
                                                                "TransmitFlag=\"Enabled\" WriteFlag=\"Disabled\" "
                                                                "DatapointType=\"DPST-1-2\""))))));
    // The size is asserted first, so that a short listing stops here with its count rather than in
    // at().
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed.at("0/0/1")["objects"],
              json::array({Object("1.1.1", 0, "Objekt", "Objektfunktion", "CW", {"DPST-1-1"})}));
    // R-2 enables reading but says nothing of writing or communication, so C and W come from the
    // object and R from the reference: "CRW" where R-1 gave "CW".
    EXPECT_EQ(listed.at("0/0/2")["objects"],
              json::array({Object("1.1.1", 0, "Referenz", "Referenzfunktion", "CRW", {"DPST-1-8"})}));
    // Here each level supplies one letter: C from the object, R from the reference, T from the
    // instance. The instance also disables writing, so the object's W disappears; a disabled flag
    // overrides just as an enabled one does.
    EXPECT_EQ(listed.at("0/0/3")["objects"],
              json::array({Object("1.1.2", 0, "Instanz", "Instanzfunktion", "CRT", {"DPST-1-2"})}));
    // Each address without a type of its own takes its one object's.
    EXPECT_EQ(listed.at("0/0/1")["dpt"], nullptr);
    // "dpt" holds the type the address itself carries and must be there as null when it has none,
    // while "type" holds the result after the objects have been asked.
    EXPECT_EQ(listed.at("0/0/1")["type"], "DPST-1-1");
    EXPECT_EQ(listed.at("0/0/3")["type"], "DPST-1-2");
}

// An object that no level gives a type has its size's: 1, 2 and 4 bits;
// other sizes none.
TEST(LinkedObjects, AnObjectWithoutATypeHasItsSizes) {
    const auto listed =
        Listed(ProjectOf(Address(1) + Address(2) + Address(3) + Address(4) + Address(5),
                         Line(1, Device(1, Objects(Instance("O-1_R-1", "GA-1") + Instance("O-2_R-1", "GA-2") +
                                                   Instance("O-3_R-1", "GA-3") + Instance("O-4_R-1", "GA-4") +
                                                   Instance("O-5_R-1", "GA-5"))))));
    // Each braced {"DPT-1"} is a JSON array of one string, matching "types" in the listing. The
    // case without a type needs json::array(), since {} would be null.
    const std::vector<std::pair<std::string, json>> cases = {{"0/0/1", {"DPT-1"}},
                                                             {"0/0/2", {"DPT-2"}},
                                                             {"0/0/3", {"DPT-3"}},
                                                             {"0/0/4", json::array()},
                                                             {"0/0/5", {"DPT-3"}}};  // reference O-5_R-1 is of object 7
    for (const auto& [address, types] : cases) {
        ASSERT_EQ(listed.at(address)["objects"].size(), 1u) << address;
        EXPECT_EQ(listed.at(address)["objects"][0]["types"], types) << address;
        // With a single object the address simply takes that object's one type, and an object
        // whose size gives none (1 Byte) leaves the address with null.
        EXPECT_EQ(listed.at(address)["type"], types.empty() ? json(nullptr) : types[0]) << address;
    }
    // The number is read from object 7, to which the reference's RefId points, not from the 5 in
    // the reference's own id. The text does come from the reference, which overrides "Sieben".
    EXPECT_EQ(listed.at("0/0/5")["objects"][0]["number"], 7);
    EXPECT_EQ(listed.at("0/0/5")["objects"][0]["text"], "Anders benannt");
}

// The address's type: its own; else the one type that all its typed objects
// share; else their one main number; else none.
TEST(LinkedObjects, TheAddressTakesTheTypeItsObjectsAgreeOn) {
    struct Case {
        std::string ownType;               // the address's DatapointType, or ""
        std::vector<std::string> objects;  // each object's DatapointType ("" for none: object 4 has none)
        json type;
    };
    // A DatapointType may list several types. In the second case the lists share just DPST-1-8. In
    // the third nothing is shared, but both have main number 9, giving DPT-9. In the fourth three
    // types are shared, so no single one wins and the main number decides again. Main numbers 1
    // and 5 give null. An object without a type does not stand in the way of DPST-5-1, and the
    // address's own type beats two objects that agree on another.
    const std::vector<Case> cases = {
        {"", {"DPST-1-1", "DPST-1-1"}, "DPST-1-1"},
        {"", {"DPST-1-1 DPST-1-8", "DPST-1-8"}, "DPST-1-8"},
        {"", {"DPST-9-1", "DPST-9-4"}, "DPT-9"},
        {"", {"DPT-9 DPST-9-1 DPST-9-4", "DPT-9 DPST-9-1 DPST-9-4"}, "DPT-9"},
        {"", {"DPST-1-1", "DPST-5-1"}, nullptr},
        {"", {"", "DPST-5-1"}, "DPST-5-1"},
        {"", {""}, nullptr},
        {"DPST-1-8", {"DPST-1-1", "DPST-1-1"}, "DPST-1-8"},
    };
    std::string addresses;
    std::string devices;
    // The counter runs on across the cases because they share one project and one line: the
    // fifteen objects sit on devices 1.1.1 to 1.1.15.
    int device = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // Without a type the attribute is left out altogether, so the case tests an absent
        // DatapointType.
        addresses += Address(number, cases[i].ownType.empty() ? "" : "DatapointType=\"" + cases[i].ownType + "\"");
        for (const std::string& type : cases[i].objects) {
            // Object 4 is used because neither its definition nor its size (1 Byte) gives a type,
            // so the listed types are exactly those of the case. With object 1 the untyped cases
            // would get DPT-1 from its size.
            devices += Device(++device, Objects(Instance("O-4_R-1", "GA-" + std::to_string(number),
                                                         type.empty() ? "" : "DatapointType=\"" + type + "\"")));
        }
    }
    const auto listed = Listed(ProjectOf(addresses, Line(1, devices)));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const json& address = listed.at("0/0/" + std::to_string(i + 1));
        EXPECT_EQ(address["type"], cases[i].type) << i;
        // Deriving a type must not leak into "dpt": it stays null for the addresses typed by their
        // objects.
        EXPECT_EQ(address["dpt"], cases[i].ownType.empty() ? json(nullptr) : json(cases[i].ownType)) << i;
        EXPECT_EQ(address["objects"].size(), cases[i].objects.size()) << i;
    }
}

// Objects are listed by device (individual address as numbers, not as text)
// and number; a device in a segment of its line (ETS 6) is there too.
TEST(LinkedObjects, ObjectsComeInTheOrderOfDevicesAndNumbers) {
    const auto listed = Listed(ProjectOf(
        Address(1),
        Line(2, Device(10, Objects(Instance("O-1_R-1", "GA-1"))) + "<Segment Id=\"P-0001-0_S-1\" Number=\"0\">" +
                    Device(2, Objects(Instance("O-3_R-1", "GA-1") + Instance("O-1_R-1", "GA-1"))) + "</Segment>") +
            Line(1, Device(200, Objects(Instance("O-2_R-1", "GA-1"))))));
    std::vector<std::pair<std::string, int>> order;
    for (const json& object : listed.at("0/0/1")["objects"]) order.emplace_back(object["device"], object["number"]);
    // The extra parentheses keep the commas inside the braces from being read as further arguments
    // of the EXPECT_EQ macro.
    EXPECT_EQ(order,
              (std::vector<std::pair<std::string, int>>{{"1.1.200", 2}, {"1.2.2", 1}, {"1.2.2", 3}, {"1.2.10", 1}}));
}

// A placeholder takes the text parameter's value on the device, else the
// parameter's default (its reference's, else its own), else its own default.
TEST(LinkedObjects, PlaceholdersAreFilledAsTheDeviceSetsThem) {
    // Addresses 1 and 2 use the same reference on two devices: device 1 sets the parameter and
    // device 2 does not, so the value has to be looked up per device. Address 3 goes through P-2
    // and ends at the default in the placeholder, address 4 through P-1_R-3, whose "Bad" overrides
    // the parameter's "Flur".
    const auto listed =
        Listed(ProjectOf(Address(1) + Address(2) + Address(3) + Address(4) + Address(5),
                         Line(1, Device(1, "<ParameterInstanceRefs><ParameterInstanceRef RefId=\"" + Id("P-1_R-1") +
                                               "\" Value=\"Küche &amp; Bad\" /></ParameterInstanceRefs>" +
                                               Objects(Instance("O-6_R-1", "GA-1"))) +
                                     Device(2, Objects(Instance("O-6_R-1", "GA-2") + Instance("O-6_R-2", "GA-3") +
                                                       Instance("O-6_R-3", "GA-4"))) +
                                     Device(3, Objects(Instance("O-6_R-1", "GA-5", "Text=\"Eigener {{0:Text}}\""))))));
    // The value is written as &amp; in the XML and must come out as a plain &. The last case shows
    // a limit: a text set on the instance is given as it stands, placeholder included, although
    // its reference names a text parameter.
    const std::vector<std::pair<std::string, std::string>> cases = {{"0/0/1", "Kanal Küche & Bad"},
                                                                    {"0/0/2", "Kanal Flur"},
                                                                    {"0/0/3", "Kanal ohne Namen"},
                                                                    {"0/0/4", "Kanal Bad!"},
                                                                    {"0/0/5", "Eigener {{0:Text}}"}};
    for (const auto& [address, text] : cases) {
        ASSERT_EQ(listed.at(address)["objects"].size(), 1u) << address;
        EXPECT_EQ(listed.at(address)["objects"][0]["text"], text) << address;
    }
}

// An object of a module counts its number from its module instance: the
// argument's value, or its place in the argument's allocator; the module's
// texts take the instance's arguments.
TEST(LinkedObjects, ModuleObjectsCountFromTheirInstanceAndFillItsArguments) {
    // The module defines one object whose Number 1 is relative: BaseNumber names argument A-2, and
    // what an instance passes there is added. An unknown name in a placeholder is meant to stay in
    // the text untouched, which {{unbekannt:x}} checks.
    const std::string modules =
        "<Allocators><Allocator Id=\"" + Id("L-1") + "\" Name=\"Objekte\" Start=\"200\" maxInclusive=\"400\" />"
        "</Allocators>"
        "<ModuleDefs><ModuleDef Id=\"" + Id("MD-1") + "\" Name=\"Kanal\"><Arguments>"
        "<Argument Id=\"" + Id("MD-1_A-1") + "\" Name=\"argKanal\" />"
        "<Argument Id=\"" + Id("MD-1_A-2") + "\" Name=\"argBasis\" Allocates=\"10\" />"
        "</Arguments><Static><ComObjects>"
        "<ComObject Id=\"" + Id("MD-1_O-2-1") + "\" Number=\"1\" Text=\"Kanal {{argKanal:?}}\" "
        "FunctionText=\"{{argKanal}} {{unbekannt:x}}\" ObjectSize=\"1 Bit\" BaseNumber=\"" + Id("MD-1_A-2") + "\" />"
        "</ComObjects><ComObjectRefs>"
        "<ComObjectRef Id=\"" + Id("MD-1_O-2-1_R-1") + "\" RefId=\"" + Id("MD-1_O-2-1") + "\" />"
        "</ComObjectRefs></Static></ModuleDef></ModuleDefs>";
    const std::string program = trelo::testing::ApplicationProgramXml(kProgram, modules);
    // Instances name the module and its arguments by local ids, unlike the definitions above.
    // `basis` is either a plain number or the id of an allocator.
    const auto instanceOf = [](int index, const std::string& kanal, const std::string& basis) {
        const std::string id = "MD-1_M-1_MI-" + std::to_string(index);
        return "<ModuleInstance Id=\"" + id + "\" RefId=\"MD-1_M-1\"><Arguments>"
               "<Argument RefId=\"MD-1_A-1\" Value=\"" + kanal + "\" /><Argument RefId=\"MD-1_A-2\" Value=\"" +
               basis + "\" /></Arguments></ModuleInstance>";
    };
    // The instance's id sits inside the object reference: without the part M-1_MI-1_,
    // MD-1_M-1_MI-1_O-2-1_R-1 is the reference MD-1_O-2-1_R-1 of the definition. Instance 1 passes
    // the number 100 and instance 2 the allocator L-1.
    const std::string device =
        "<ModuleInstances>" + instanceOf(1, "Küche", "100") + instanceOf(2, "", "L-1") + "</ModuleInstances>" +
        Objects(Instance("MD-1_M-1_MI-1_O-2-1_R-1", "GA-1") + Instance("MD-1_M-1_MI-2_O-2-1_R-1", "GA-2"));
    const auto listed = Listed(ProjectOf(
        Address(1) + Address(2), Line(1, Device(1, device)),
        {{"M-0001/Hardware.xml", trelo::testing::HardwareXml("M-0001", {{kHardware, kProgram}})},
         {std::string("M-0001/") + kProgram + ".xml", program}}));
    // 100 from the argument plus the object's 1 gives 101. For instance 2 it is 200 + 10 + 1 =
    // 211: it takes the second block of ten, although instance 1 passes a plain number and not the
    // allocator. The flags are empty because the module's object sets none, and DPT-1 comes from
    // its size.
    EXPECT_EQ(listed.at("0/0/1")["objects"],
              json::array({Object("1.1.1", 101, "Kanal Küche", "Küche {{unbekannt:x}}", "", {"DPT-1"})}));
    // Instance 2 is the second in allocator L-1, which gives each 10 numbers from 200.
    EXPECT_EQ(listed.at("0/0/2")["objects"],
              json::array({Object("1.1.1", 211, "Kanal ?", " {{unbekannt:x}}", "", {"DPT-1"})}));
}

// ETS 4 links with Connectors (Send, Receive) and full ids, and names the
// reference with the program's id; ETS 5 and 6 with Links. A link to an
// address that is gone is passed over, as ETS leaves such links behind.
TEST(LinkedObjects, LinksAsEts4AndAsEts5And6WriteThem) {
    // The second instance has no connectors at all and must not turn up under any address.
    const std::string ets4 =
        "<ComObjectInstanceRef RefId=\"" + Id("O-0_R-1") +
        "\"><Connectors>"
        "<Send GroupAddressRefId=\"P-0001-0_GA-1\" /><Receive GroupAddressRefId=\"P-0001-0_GA-2\" />"
        "</Connectors></ComObjectInstanceRef>"
        "<ComObjectInstanceRef RefId=\"" +
        Id("O-1_R-1") + "\" />";
    // Device 2 puts the missing GA-404 between two good links, so the test also shows that reading
    // goes on after it. As Listed demands an empty stderr, the dead link has to pass without a
    // message.
    const auto listed = Listed(
        ProjectOf(Address(1) + Address(2) + Address(3),
                  Line(1, Device(1, Objects(ets4)) + Device(2, Objects(Instance("O-2_R-1", "GA-2 GA-404 GA-3"))))));
    // Send and Receive both count as links and leave no mark in the listing: the object appears in
    // the same form under either address.
    EXPECT_EQ(listed.at("0/0/1")["objects"],
              json::array({Object("1.1.1", 0, "Objekt", "Objektfunktion", "CW", {"DPST-1-1"})}));
    EXPECT_EQ(listed.at("0/0/2")["objects"].size(), 2u);
    EXPECT_EQ(listed.at("0/0/2")["objects"][0]["device"], "1.1.1");
    EXPECT_EQ(listed.at("0/0/2")["objects"][1], Object("1.1.2", 2, "Zwei", "", "C", {"DPT-2"}));
    EXPECT_EQ(listed.at("0/0/3")["objects"], json::array({Object("1.1.2", 2, "Zwei", "", "C", {"DPT-2"})}));
}

// A device whose program the project lacks: its links are listed with what
// the instance says and the number its reference is named by, and one line
// for each missing program names it and its devices.
TEST(LinkedObjects, ADeviceWhoseProgramIsMissingIsListedWithoutItAndNamed) {
    // No Hardware.xml here names this id, so for device 3 not even the name of the program can be
    // found. Devices 1 and 2 get a name, M-0001_A-0001-10-FFFF, but the archive has no such
    // member. These are two different messages.
    const std::string unknown = "M-0002_H-7_HP-0007-10-0000";
    const std::string sound = ProjectOf(
        Address(1),
        Line(1, Device(1, Objects(Instance("O-7_R-3", "GA-1", "DatapointType=\"DPST-5-1\" Text=\"Eigen\""))) +
                    Device(2, Objects(Instance("O-1_R-1", "GA-1"))) +
                    Device(3, Objects(Instance("O-12_R-1", "GA-1")), unknown)),
        {{"M-0001/Hardware.xml", trelo::testing::HardwareXml("M-0001", {{kHardware, "M-0001_A-0001-10-FFFF"}})}});
    const ProcessResult result = RunCli({"--ets", sound, "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The text is compared in full, including the order: the device without a known program first,
    // then the missing program with both its devices gathered in one line. The status stays 0,
    // since the listing is still given.
    EXPECT_EQ(result.err,
              sound + ": device 1.1.3: no Hardware.xml of the project names the application program of " + unknown +
                  ": the linked objects are listed without the program's texts and types\n" + sound +
                  ": the application program M-0001_A-0001-10-FFFF of devices 1.1.1, 1.1.2 is not in the project: "
                  "the linked objects are listed without the program's texts and types\n");
    const auto listed = Listing(result);
    // The numbers 7 and 12 are taken from the names O-7_R-3 and O-12_R-1. Without the program
    // there are no flags and no size, so device 2's object has no type, though with Program() the
    // same reference gives DPT-1.
    EXPECT_EQ(listed.at("0/0/1")["objects"],
              json::array({Object("1.1.1", 7, "Eigen", "", "", {"DPST-5-1"}), Object("1.1.2", 1, "", "", "", {}),
                           Object("1.1.3", 12, "", "", "", {})}));
    // The two objects without a type do not count against the third.
    EXPECT_EQ(listed.at("0/0/1")["type"], "DPST-5-1");
    // An export holds no objects: converting the project tells nothing of them.
    const ProcessResult converted = RunCli({"--ets", sound, "--to", "free"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    // This makes sure that the quiet run really converted something.
    EXPECT_NE(converted.out.find("Address=\"1\""), std::string::npos) << converted.out;
}

// What ETS never writes refuses the whole project, named; nothing is listed.
TEST(LinkedObjects, AProjectThatNoEtsWritesIsRefusedWhole) {
    struct Case {
        std::string lines;
        std::string program;  // kProgram's member, "" for Program()
        std::string message;
    };
    // The first addresses out of range are 16 for a line and 256 for a device, and an absent
    // address is reported like an empty one. The O-99_R-1 case marks the border with the test
    // above: a program that is missing gives a message and a listing, but one that is present and
    // lacks a linked reference refuses the project.
    const std::vector<Case> cases = {
        {"<Line Id=\"L\" Address=\"16\">" + Device(1, Objects(Instance("O-1_R-1", "GA-1"))) + "</Line>", "",
         "a line of area 1 has the address \"16\", which is no number from 0 to 15"},
        {"<Line Id=\"L\">" + Device(1, Objects(Instance("O-1_R-1", "GA-1"))) + "</Line>", "",
         "a line of area 1 has the address \"\", which is no number from 0 to 15"},
        {Line(1, Device(256, Objects(Instance("O-1_R-1", "GA-1")))), "",
         "a device in line 1.1 has the address \"256\", which is no number from 0 to 255"},
        {Line(1, Device(1, Objects(Instance("O-1_R-1", "GA-1", "ReadFlag=\"Yes\"")))), "",
         "device 1.1.1: object O-1_R-1 has the ReadFlag \"Yes\", which is neither Enabled nor Disabled"},
        {Line(1, Device(1, Objects(Instance("O-99_R-1", "GA-1")))), "",
         "device 1.1.1 links its object O-99_R-1, but the program has no " + Id("O-99_R-1")},
        {Line(1, Device(1, Objects(Instance("O-1_R-1", "GA-1")))),
         trelo::testing::ApplicationProgramXml(kProgram, "<ComObject Id=\"" + Id("O-1") +
                                                             "\" Number=\"eins\" />"
                                                             "<ComObjectRef Id=\"" +
                                                             Id("O-1_R-1") + "\" RefId=\"" + Id("O-1") + "\" />"),
         "object " + Id("O-1") + " has the number \"eins\", which is no number"},
        {Line(1, Device(1, Objects(Instance("O-1_R-1", "GA-1")))),
         trelo::testing::ApplicationProgramXml(kProgram, "<ComObjectRef Id=\"" + Id("O-1_R-1") + "\" />"),
         "the program's object reference " + Id("O-1_R-1") + " refers to no object"},
        {Line(1, Device(1, Objects(Instance("O-1_R-1", "GA-1")))), "<KNX><ComObject>", "is no well-formed XML"},
    };
    for (const Case& c : cases) {
        const std::string project =
            ProjectOf(Address(1), c.lines,
                      {{"M-0001/Hardware.xml", trelo::testing::HardwareXml("M-0001", {{kHardware, kProgram}})},
                       {std::string("M-0001/") + kProgram + ".xml", c.program.empty() ? Program() : c.program}});
        // Each project carries a single fault and is run on its own, so the message found belongs
        // to that fault.
        const ProcessResult result = RunCli({"--ets", project, "--json"});
        EXPECT_EQ(result.status, 2) << c.message;
        // An empty stdout shows that nothing was written before the fault was met, so a script
        // never takes half a listing for a whole one.
        EXPECT_EQ(result.out, "") << c.message;
        // The message is searched for within stderr because other text, such as the scratch path,
        // may stand around it.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// The table shows the address's type, its own or its objects'.
TEST(LinkedObjects, TheTableShowsTheType) {
    // One instance links object 0 to both addresses, so the same DPST-1-1 is on offer twice, and
    // just the address without a type of its own takes it.
    const std::string project = ProjectOf(Address(1) + Address(2, "DatapointType=\"DPST-1-8\""),
                                          Line(1, Device(1, Objects(Instance("O-0_R-1", "GA-1 GA-2")))));
    const ProcessResult result = RunCli({"--ets", project});
    ASSERT_EQ(result.status, 0) << result.err;
    // The type is the seventh column, separated by tabs. The whole output is compared, so a change
    // to any other column has to be made here as well.
    EXPECT_EQ(result.out,
              "0/0/1\t0/0/1\t0/1\t1\t0001\tA1\tDPST-1-1\t-\tAlle\t-\n"
              "0/0/2\t0/0/2\t0/2\t2\t0002\tA2\tDPST-1-8\t-\tAlle\t-\n");
}

// xknxproject's public test projects (ETS 4, 5 and 6, protected and not):
// every address's type and linked objects (device, number, types) as
// xknxproject's own expected readings give them (see the README beside them).
class XknxprojectProjects : public ::testing::TestWithParam<std::pair<std::string, bool>> {};

// The equal sizes together with the lookup of each expected address prove that both sides hold the
// same set of addresses, with none left over in the listing.
TEST_P(XknxprojectProjects, GiveTheTypesAndObjectsOfTheirExpectedReadings) {
    const auto& [name, protectedByPassword] = GetParam();
    const std::string folder = trelo::ets::testing::FixturePath("xknxproject/");
    std::vector<std::string> arguments = {"--ets", folder + name + ".knxproj", "--json"};
    // The password reaches the program through a file named by --password-file; projects without
    // protection are run without that option.
    if (protectedByPassword) {
        const std::string password = trelo::testing::MakeScratchDirectory() + "/password";
        trelo::testing::WriteWholeFile(password, "test\n");
        arguments.insert(arguments.end(), {"--password-file", password});
    }
    const ProcessResult result = RunCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto listed = Listing(result);
    const json expected = json::parse(trelo::testing::ReadWholeFile(folder + name + ".expected.json"));
    ASSERT_EQ(listed.size(), expected.size());
    for (const auto& [address, reading] : expected.items()) {
        ASSERT_TRUE(listed.contains(address)) << address;
        const json& got = listed.at(address);
        EXPECT_EQ(got["type"], reading["type"]) << name << " " << address;
        // The readings hold no texts, functions or flags, so the listed objects are cut down to
        // the three keys they share before comparing. The arrays are compared in order, so the
        // readings must list objects by device and number too.
        json objects = json::array();
        for (const json& object : got["objects"]) {
            objects.push_back({{"device", object["device"]}, {"number", object["number"]}, {"types", object["types"]}});
        }
        EXPECT_EQ(objects, reading["objects"]) << name << " " << address;
    }
}

// The flag tells whether the project needs the password. A new project needs both its .knxproj and
// its .expected.json in the fixture folder under the name given here.
INSTANTIATE_TEST_SUITE_P(Ets, XknxprojectProjects,
                         ::testing::Values(std::pair<std::string, bool>{"xknx_test_project", true},
                                           std::pair<std::string, bool>{"test_project-ets4", true},
                                           std::pair<std::string, bool>{"smart_linking", true},
                                           std::pair<std::string, bool>{"testprojekt-ets6-functions", false},
                                           std::pair<std::string, bool>{"ets6_two_level", false},
                                           std::pair<std::string, bool>{"ets6_free", false}),
                         [](const auto& info) {
                             // GoogleTest allows just letters, digits and underscores in these
                             // names, so test_project-ets4 becomes test_project_ets4. Names must
                             // also stay distinct after the replacement, so two projects that
                             // differ only in such a character would clash.
                             std::string name = info.param.first;
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
