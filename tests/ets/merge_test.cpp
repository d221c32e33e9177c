// The merge of models: which addresses two files agree on, what the merged
// model holds, and which ranges become one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ets/merge.h"

namespace {

using trelo::ets::AddressStyle;
using trelo::ets::GroupAddress;
using trelo::ets::GroupAddressFile;
using trelo::ets::GroupRange;
using trelo::ets::MergedFiles;
using trelo::ets::SharedAddress;

// Fields not passed here keep their defaults. Expectations that compare a merged address with one
// built here compare those fields too, so a merge that altered them would fail. Leaving out dpt
// makes an address without a type of its own.
GroupAddress Address(std::uint16_t value, std::string name, std::optional<std::string> dpt = std::nullopt) {
    GroupAddress address;
    address.value = value;
    address.name = std::move(name);
    address.dpt = std::move(dpt);
    return address;
}

// The expected result holds for both orders of the pair; the text in what names the row when an
// expectation fails.
struct AgreementCase {
    const char* what;
    GroupAddress first;
    GroupAddress second;
    bool conflicting;
};

// Names must match exactly, case included. Types conflict only if both are known and neither
// covers the other: DPT-1 covers DPST-1-8 but not DPST-14-1, so comparing the leading characters
// is not enough. A list of types counts as a whole: "DPST-1-1,DPST-1-8" conflicts with "DPST-1-1"
// although its first entry is the same.
TEST(Merge, TwoFilesAgreeOnAnAddressByNameAndTypeAlone) {
    // Has no dpt, so the rows using it show that linkedType then takes its place in the
    // comparison.
    GroupAddress linked = Address(1, "Licht");
    linked.linkedType = "DPST-1-1";
    GroupAddress otherwise = Address(1, "Licht", "DPST-1-1");
    otherwise.description = "andere Beschreibung";
    otherwise.central = true;
    const AgreementCase cases[] = {
        {"same name and type", Address(1, "Licht", "DPST-1-1"), Address(1, "Licht", "DPST-1-1"), false},
        {"another name", Address(1, "Licht", "DPST-1-1"), Address(1, "Jalousie", "DPST-1-1"), true},
        {"a name differing in case", Address(1, "Licht"), Address(1, "licht"), true},
        {"another type", Address(1, "Licht", "DPST-1-1"), Address(1, "Licht", "DPST-5-1"), true},
        {"one without a type", Address(1, "Licht"), Address(1, "Licht", "DPST-1-1"), false},
        {"the type its objects give", linked, Address(1, "Licht", "DPST-1-1"), false},
        {"another type than its objects give", linked, Address(1, "Licht", "DPST-1-8"), true},
        {"another description and flags", Address(1, "Licht", "DPST-1-1"), otherwise, false},
        {"the main type of the other", Address(1, "Licht", "DPT-1"), Address(1, "Licht", "DPST-1-8"), false},
        {"another main type", Address(1, "Licht", "DPT-1"), Address(1, "Licht", "DPST-5-1"), true},
        {"a main type that only begins alike", Address(1, "Licht", "DPT-1"), Address(1, "Licht", "DPST-14-1"), true},
        {"two main types", Address(1, "Licht", "DPT-1"), Address(1, "Licht", "DPT-5"), true},
        {"a list of types", Address(1, "Licht", "DPST-1-1,DPST-1-8"), Address(1, "Licht", "DPST-1-1"), true},
    };
    // Each pair is tried both ways round, since the answer must not depend on which file comes
    // first.
    for (const AgreementCase& c : cases) {
        EXPECT_EQ(trelo::ets::Conflicting(c.first, c.second), c.conflicting) << c.what;
        EXPECT_EQ(trelo::ets::Conflicting(c.second, c.first), c.conflicting) << c.what;
    }
}

// A known type beats none, and a subtype beats its main type, whichever file has it: 7 gains
// DPST-1-1 and 10 goes from DPT-9 to DPST-9-1, both from the second file, while 9 keeps DPST-3-7
// over the later DPT-3. Each stays at its place from the first file; new addresses follow in the
// order of the second.
TEST(Merge, AgreeingAddressesAreKeptOnceWithTheMostTellingType) {
    GroupAddressFile first;
    first.addresses = {Address(7, "Licht"), Address(9, "Dimmen", "DPST-3-7"), Address(10, "Heizen", "DPT-9")};
    GroupAddressFile second;
    second.style = AddressStyle::TwoLevel;
    // The two entries for 8 differ in name but stand in one file, so they are no conflict and the
    // merge still succeeds.
    second.addresses = {Address(8, "Neu"), Address(7, "Licht", "DPST-1-1"), Address(8, "Neu doppelt"),
                        Address(9, "Dimmen", "DPT-3"), Address(10, "Heizen", "DPST-9-1")};
    const GroupAddressFile* files[] = {&first, &second};
    const auto merged = trelo::ets::MergeFiles(files);
    // Must come before std::get, which throws if the variant holds the conflicts instead.
    ASSERT_TRUE(std::holds_alternative<MergedFiles>(merged));
    const GroupAddressFile& file = std::get<MergedFiles>(merged).file;
    // Styles differ: free holds the ranges of both.
    EXPECT_EQ(file.style, AddressStyle::Free);
    // A file's own address twice stays twice, as that file alone would.
    ASSERT_EQ(file.addresses.size(), 5u);
    EXPECT_EQ(file.addresses[0], Address(7, "Licht", "DPST-1-1"));
    EXPECT_EQ(file.addresses[1], Address(9, "Dimmen", "DPST-3-7"));
    EXPECT_EQ(file.addresses[2], Address(10, "Heizen", "DPST-9-1"));
    EXPECT_EQ(file.addresses[3].name, "Neu");
    EXPECT_EQ(file.addresses[4].name, "Neu doppelt");
}

// Each pair holds two positions, file then index within its addresses, ordered by the later use.
// For address 1, {0, 0} is "Eins" in a and {1, 1} is "Anders" in b.
TEST(Merge, ConflictsAreEachPairedWithTheFirstUse) {
    GroupAddressFile a;
    a.addresses = {Address(1, "Eins"), Address(2, "Zwei")};
    GroupAddressFile b;
    b.addresses = {Address(2, "Zwei"), Address(1, "Anders")};
    GroupAddressFile c;
    // "Eins" differs from b's "Anders" but agrees with the first use in a, so it is shared without
    // being a conflict. Address 2 is paired with a's entry, not the nearer one in b.
    c.addresses = {Address(2, "Auch anders"), Address(1, "Eins")};
    const GroupAddressFile* files[] = {&a, &b, &c};
    const auto merged = trelo::ets::MergeFiles(files);
    ASSERT_TRUE(std::holds_alternative<std::vector<SharedAddress>>(merged));
    EXPECT_EQ(std::get<std::vector<SharedAddress>>(merged),
              (std::vector<SharedAddress>{{{0, 0}, {1, 1}}, {{0, 1}, {2, 0}}}));
    // Shared, whatever the names: every later use.
    EXPECT_EQ(trelo::ets::SharedAddresses(files),
              (std::vector<SharedAddress>{{{0, 1}, {1, 0}}, {{0, 0}, {1, 1}}, {{0, 1}, {2, 0}}, {{0, 0}, {2, 1}}}));
}

TEST(Merge, RangesOfOneGroupBecomeOneUnderTheFirstName) {
    GroupAddressFile a;
    a.addresses = {Address(5, "Alles aus")};
    // The last list of a range holds indices into the file's addresses, not address values: {0}
    // here is address 5.
    a.ranges = {GroupRange{"Zentral", 1, 2047, {GroupRange{"Alles", 1, 255, {}, {0}}}, {}}};
    GroupAddressFile b;
    b.addresses = {Address(5, "Alles aus"), Address(300, "Neu")};
    // Main group 0 from 0 is the same group; a range of bounds no group has
    // is kept beside, and two ranges of one group within b stay two.
    b.ranges = {GroupRange{"Zentrale", 0, 2047, {GroupRange{"Mitte", 256, 511, {}, {1}}}, {0}},
                GroupRange{"Frei", 10, 20, {}, {}}, GroupRange{"Frei zwei", 10, 20, {}, {}}};
    const GroupAddressFile* files[] = {&a, &b};
    const auto merged = trelo::ets::MergeFiles(files);
    ASSERT_TRUE(std::holds_alternative<MergedFiles>(merged));
    const MergedFiles& result = std::get<MergedFiles>(merged);
    // Only a range merged into one of another name counts as renamed; "Mitte" and the two "Frei"
    // ranges have no counterpart in a and are simply added.
    ASSERT_EQ(result.renamed.size(), 1u);
    EXPECT_EQ(result.renamed[0].file, 1u);
    EXPECT_EQ(result.renamed[0].name, "Zentrale");
    EXPECT_EQ(result.renamed[0].keptName, "Zentral");
    EXPECT_EQ(result.renamed[0].keptFile, 0u);
    // 5 stays in the inner range a gives it, though b has it in the outer.
    EXPECT_EQ(result.file.ranges,
              (std::vector<GroupRange>{GroupRange{"Zentral", 1, 2047,
                                                  {GroupRange{"Alles", 1, 255, {}, {0}},
                                                   GroupRange{"Mitte", 256, 511, {}, {1}}},
                                                  {}},
                                       GroupRange{"Frei", 10, 20, {}, {}}, GroupRange{"Frei zwei", 10, 20, {}, {}}}));
}

}  // namespace
