#include "ets/project.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <functional>
#include <cstring>
#include <utility>

#include "ets/address_text.h"
#include "ets/prefault.h"
#include "ets/file_kind.h"
#include "ets/file_rules.h"
#include "ets/linked_objects.h"
#include "ets/project_password.h"
#include "ets/text_encoding.h"
#include "ets/xml_scanner.h"
#include "ets/zip_archive.h"

namespace trelo::ets {

namespace {

using Kind = ProjectFailure::Kind;

constexpr std::uint64_t kMiB = 1024 * 1024;
// ETS nests ranges two deep in a 3-level project; free projects go a little
// further. A file that nests without end is no project of ETS.
constexpr std::size_t kDeepestRange = 64;

ProjectFailure FailureOf(const ZipFailure& failure) {
    switch (failure.problem) {
        case ZipProblem::NeedsPassword:
            return {Kind::NeedsPassword, "the project is protected by a password"};
        case ZipProblem::WrongPassword:
            return {Kind::WrongPassword, "the password does not open the project"};
        case ZipProblem::TooLarge:
            return {Kind::TooLarge, "refused: " + failure.what + ", the most that a project of this size may hold"};
        case ZipProblem::NotAZip:
        case ZipProblem::Damaged:
            break;
    }
    return {Kind::Damaged, failure.what};
}

// Where the project's two members are: indices into `archive`.
struct ProjectMembers {
    std::optional<std::size_t> information;   // project.xml (Project.xml in ETS 4)
    std::optional<std::size_t> installation;  // 0.xml
};

// The members `folder`project.xml and `folder`0.xml.
ProjectMembers FindMembers(const ZipArchive& archive, std::string_view folder) {
    ProjectMembers members;
    for (std::size_t i = 0; i < archive.MemberCount(); ++i) {
        const std::string_view name = archive.NameAt(i);
        if (!name.starts_with(folder)) {
            continue;
        }
        const std::string_view rest = name.substr(folder.size());
        if (EqualIgnoringAsciiCase(rest, "project.xml") && !members.information) {
            members.information = i;
        } else if (rest == "0.xml" && !members.installation) {
            members.installation = i;
        }
    }
    return members;
}

// The first top-level "P-XXXX/" folder with a 0.xml, or "P-XXXX.zip".
struct ProjectLocation {
    std::string folder;                           // "P-XXXX/", empty when protected
    std::optional<std::size_t> protectedArchive;  // P-XXXX.zip
};

std::optional<ProjectLocation> FindProject(const ZipArchive& archive) {
    std::optional<std::size_t> protectedArchive;
    for (std::size_t i = 0; i < archive.MemberCount(); ++i) {
        const std::string_view name = archive.NameAt(i);
        if (!name.starts_with("P-")) {
            continue;
        }
        const std::size_t slash = name.find('/');
        if (slash != std::string_view::npos && name.substr(slash + 1) == "0.xml") {
            return ProjectLocation{std::string(name.substr(0, slash + 1)), std::nullopt};
        }
        if (slash == std::string_view::npos && name.ends_with(".zip") && !protectedArchive) {
            protectedArchive = i;
        }
    }
    if (protectedArchive) {
        return ProjectLocation{{}, protectedArchive};
    }
    return std::nullopt;
}

// A zip without a project, named by what it holds: a product database
// (.knxprod) holds a folder M-XXXX/ of each manufacturer's devices, an OPC
// export its .esf file.
std::string WhatTheZipHolds(const ZipArchive& archive) {
    const auto isManufacturerFolder = [](std::string_view name) {
        return name.size() > 7 && name.starts_with("M-") && name[6] == '/' &&
               name.substr(2, 4).find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
    };
    const auto isOpcExport = [](std::string_view name) {
        return name.size() >= 4 && EqualIgnoringAsciiCase(name.substr(name.size() - 4), ".esf");
    };
    // A project's folder with its project.xml but no 0.xml is a project
    // that lost its addresses, whatever programs lie beside it.
    const auto isProjectInformation = [](std::string_view name) {
        const std::size_t slash = name.find('/');
        return name.starts_with("P-") && slash != std::string_view::npos &&
               EqualIgnoringAsciiCase(name.substr(slash + 1), "project.xml");
    };
    bool manufacturerData = false;
    std::string_view projectFolder;
    for (std::size_t i = 0; i < archive.MemberCount(); ++i) {
        const std::string_view name = archive.NameAt(i);
        if (isOpcExport(name)) {
            return "an OPC export of ETS, " + std::string(kExportInstead);
        }
        manufacturerData = manufacturerData || isManufacturerFolder(name);
        if (projectFolder.empty() && isProjectInformation(name)) projectFolder = name.substr(0, name.find('/') + 1);
    }
    if (!projectFolder.empty()) {
        return "no ETS project: " + std::string(projectFolder) + "0.xml is missing";
    }
    if (manufacturerData) {
        return "an ETS product database (.knxprod), " + std::string(kExportInstead);
    }
    return "no ETS project: the zip holds no P-XXXX/0.xml and no P-XXXX.zip";
}

std::optional<std::uint16_t> PlainNumber(std::string_view text) noexcept {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<AddressStyle> StyleOf(std::string_view text) {
    if (text == "ThreeLevel") {
        return AddressStyle::ThreeLevel;
    }
    if (text == "TwoLevel") {
        return AddressStyle::TwoLevel;
    }
    if (text == "Free") {
        return AddressStyle::Free;
    }
    return std::nullopt;
}

// `key == literal`, the literal's length known where it is compared, so that
// the comparison is a few loads rather than a call: the attributes of every
// address are compared with these.
template <std::size_t N>
bool Is(std::string_view key, const char (&literal)[N]) noexcept {
    return key.size() == N - 1 && std::memcmp(key.data(), literal, N - 1) == 0;
}

ProjectFailure FailureOf(const XmlFault& fault, const std::string& member) {
    if (fault.kind == XmlFault::Kind::DocumentType) {
        return {Kind::Damaged, member + ": " + std::string(DoctypeRefusal())};
    }
    return {Kind::Damaged,
            member + " is no well-formed XML (" + fault.what + " at byte " + std::to_string(fault.offset) + ")"};
}

// Where an open element lies: on a path of elements named from the document
// element down (KNX > Project > ..., the first of each name, as ETS has one),
// in the group ranges below the path's end, or anywhere else.
class Places {
public:
    static constexpr int kRange = -1;
    static constexpr int kAddress = -2;
    static constexpr int kElsewhere = -3;

    Places(std::span<const std::string_view> path, bool rangesBelow) : path_(path), rangesBelow_(rangesBelow) {}

    // The place of an element that starts here: its index on the path, or one of the k's.
    int Enter(std::string_view name) {
        const int last = static_cast<int>(path_.size()) - 1;
        int place = kElsewhere;
        if (open_.empty()) {
            place = name == path_[0] ? 0 : kElsewhere;
        } else if (const int parent = open_.back(); rangesBelow_ && (parent == last || parent == kRange)) {
            place = name == "GroupRange" ? kRange : name == "GroupAddress" ? kAddress : kElsewhere;
        } else if (parent >= 0 && parent < last && name == path_[parent + 1] && !entered_[parent + 1]) {
            place = parent + 1;
        }
        if (place >= 0) {
            entered_[place] = true;
        }
        open_.push_back(place);
        return place;
    }
    int Leave() {
        const int place = open_.back();
        open_.pop_back();
        return place;
    }
    [[nodiscard]] bool Entered(int index) const { return entered_[index]; }

private:
    std::span<const std::string_view> path_;
    bool rangesBelow_;
    std::vector<int> open_;
    std::array<bool, 8> entered_{};
};

// project.xml: the project's name and address style.
class InformationReader final : public XmlSink {
public:
    explicit InformationReader(std::string member) : member_(std::move(member)) {}

    bool Start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        if (places_.Enter(name) != 2) {
            return true;
        }
        std::string scratch;
        for (const XmlAttribute& attribute : attributes) {
            if (attribute.name == "Name") {
                projectName = AttributeValue(attribute, scratch);
            } else if (attribute.name == "GroupAddressStyle") {
                const std::string_view text = AttributeValue(attribute, scratch);
                const auto read = StyleOf(text);
                if (!read) {
                    failure = ProjectFailure{Kind::Damaged, member_ + ": unknown GroupAddressStyle \"" +
                                                                std::string(text) + "\""};
                    return false;
                }
                style = read;
            }
        }
        return true;
    }
    bool End() override {
        places_.Leave();
        return true;
    }

    std::string projectName;
    std::optional<AddressStyle> style;
    std::optional<ProjectFailure> failure;

private:
    static constexpr std::string_view kInformationPath[] = {"KNX", "Project", "ProjectInformation"};
    std::string member_;
    Places places_{kInformationPath, false};
};

// An address's attributes as the scanner found them: the texts not yet
// decoded (each null when the address has none), the rest read and checked.
struct RawAddress {
    std::uint16_t value = 0;
    bool central = false;
    bool unfiltered = false;
    const XmlAttribute* name = nullptr;
    const XmlAttribute* dpt = nullptr;
    const XmlAttribute* description = nullptr;
    const XmlAttribute* security = nullptr;
};

// What an address's texts are handed on as: decoded, or as the scanner
// found them.
enum class Texts { Decoded, Raw };

// What 0.xml's ranges and addresses go to, in file order. Each returns false
// to stop the reading; Address is called with Texts::Decoded, Raw with
// Texts::Raw.
class InstallationVisitor {
public:
    virtual bool EnterRange(std::string_view name, std::uint16_t start, std::uint16_t end) = 0;
    virtual void LeaveRange() = 0;
    virtual bool Address(const ListedAddress&) { return true; }
    virtual bool Raw(const RawAddress&) { return true; }

protected:
    ~InstallationVisitor() = default;
};

// 0.xml: the first Installation's style when project.xml gives none, then
// the ranges and addresses of its GroupRanges, checked and handed on.
class InstallationReader final : public XmlSink {
public:
    InstallationReader(std::string member, std::optional<AddressStyle> givenStyle, InstallationVisitor& visitor,
                       Texts texts)
        : member_(std::move(member)), givenStyle_(givenStyle), visitor_(visitor), texts_(texts) {
        style = givenStyle.value_or(AddressStyle::ThreeLevel);
    }

    bool Start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        switch (places_.Enter(name)) {
            case kInstallation:
                return ReadInstallation(attributes);
            case Places::kRange:
                return ReadRange(attributes);
            case Places::kAddress:
                return ReadAddress(attributes);
            default:
                return true;
        }
    }

    bool End() override {
        if (places_.Leave() == Places::kRange) {
            rangeNames_.pop_back();
            visitor_.LeaveRange();
        }
        return true;
    }

    // After the scan: the project is there at all.
    bool Finish() {
        if (!places_.Entered(kProject)) {
            failure = ProjectFailure{Kind::Damaged, member_ + ": no KNX project in it"};
            return false;
        }
        return true;
    }

    AddressStyle style;
    std::optional<ProjectFailure> failure;

private:
    static constexpr std::string_view kInstallationPath[] = {"KNX",          "Project",        "Installations",
                                                             "Installation", "GroupAddresses", "GroupRanges"};
    static constexpr int kProject = 1;
    static constexpr int kInstallation = 3;

    bool Fail(const std::string& what) {
        failure = ProjectFailure{Kind::Damaged, member_ + ": " + what};
        return false;
    }

    // ETS 4 keeps the style on the installation when project.xml has none.
    bool ReadInstallation(std::span<const XmlAttribute> attributes) {
        for (const XmlAttribute& attribute : attributes) {
            if (attribute.name == "GroupAddressStyle" && !givenStyle_) {
                const std::string_view text = AttributeValue(attribute, scratch_[0]);
                const auto read = StyleOf(text);
                if (!read) {
                    return Fail("unknown GroupAddressStyle \"" + std::string(text) + "\"");
                }
                style = *read;
            }
        }
        return true;
    }

    bool ReadRange(std::span<const XmlAttribute> attributes) {
        const std::size_t depth = rangeNames_.size();
        if (depth == kDeepestRange) {
            return Fail("group ranges nest deeper than " + std::to_string(kDeepestRange));
        }
        if (nameTexts_.size() == depth) {
            nameTexts_.emplace_back();
        }
        std::string_view name;
        std::string_view startText;
        std::string_view endText;
        for (const XmlAttribute& attribute : attributes) {
            if (attribute.name == "Name") {
                name = AttributeValue(attribute, nameTexts_[depth]);
            } else if (attribute.name == "RangeStart") {
                startText = AttributeValue(attribute, scratch_[0]);
            } else if (attribute.name == "RangeEnd") {
                endText = AttributeValue(attribute, scratch_[1]);
            }
        }
        const auto bounds = ReadRangeBounds(startText, endText);
        if (!bounds) {
            return Fail(BadRangeMessage(name));
        }
        rangeNames_.push_back(name);
        return visitor_.EnterRange(name, bounds->start, bounds->end);
    }

    bool ReadAddress(std::span<const XmlAttribute> attributes) {
        // One pass over the attributes: this is the loop that a large project
        // spends its time in.
        RawAddress raw;
        std::string_view addressText;
        std::optional<bool> central = false;
        std::optional<bool> unfiltered = false;
        std::string_view centralText;
        std::string_view unfilteredText;
        for (const XmlAttribute& attribute : attributes) {
            const std::string_view key = attribute.name;
            if (Is(key, "Address")) {
                addressText = AttributeValue(attribute, scratch_[0]);
            } else if (Is(key, "Name")) {
                raw.name = &attribute;
            } else if (Is(key, "DatapointType")) {
                raw.dpt = &attribute;
            } else if (Is(key, "Description")) {
                raw.description = &attribute;
            } else if (Is(key, "Security")) {
                raw.security = &attribute;
            } else if (Is(key, "Central")) {
                centralText = AttributeValue(attribute, scratch_[5]);
                central = ReadFlag(centralText);
            } else if (Is(key, "Unfiltered")) {
                unfilteredText = AttributeValue(attribute, scratch_[6]);
                unfiltered = ReadFlag(unfilteredText);
            }
        }
        const auto value = PlainNumber(addressText);
        if (!value) {
            const std::string_view name = raw.name != nullptr ? AttributeValue(*raw.name, scratch_[1]) : "";
            return Fail("group address \"" + std::string(name) + "\" has the address \"" + std::string(addressText) +
                        "\", which is no number from 0 to 65535");
        }
        if (used_[*value]) {
            return Fail(UsedTwiceMessage(AddressTextIn(*value, style), std::nullopt));
        }
        used_[*value] = true;
        if (!central || !unfiltered) {
            return Fail("group address " + AddressTextIn(*value, style) + ": " +
                        (central ? BadFlagMessage("Unfiltered", unfilteredText)
                                 : BadFlagMessage("Central", centralText)));
        }
        raw.value = *value;
        raw.central = *central;
        raw.unfiltered = *unfiltered;
        if (texts_ == Texts::Raw) {
            return visitor_.Raw(raw);
        }
        ListedAddress address;
        address.style = style;
        address.value = raw.value;
        address.central = raw.central;
        address.unfiltered = raw.unfiltered;
        address.ranges = rangeNames_;
        address.name = Decoded(raw.name, scratch_[1]);
        // A datapoint type decodes to nothing only when it is written empty.
        if (raw.dpt != nullptr && !raw.dpt->raw.empty()) {
            address.dpt = AttributeValue(*raw.dpt, scratch_[2]);
        }
        address.description = Decoded(raw.description, scratch_[3]);
        if (raw.security != nullptr) {
            address.security = AttributeValue(*raw.security, scratch_[4]);
        }
        return visitor_.Address(address);
    }

    static std::string_view Decoded(const XmlAttribute* attribute, std::string& scratch) {
        return attribute == nullptr ? std::string_view() : AttributeValue(*attribute, scratch);
    }

    std::string member_;
    std::optional<AddressStyle> givenStyle_;
    InstallationVisitor& visitor_;
    Texts texts_;
    Places places_{kInstallationPath, true};
    std::vector<std::string_view> rangeNames_;  // of the open ranges, outermost first
    // Room for the names that references made differ from the text; a deque,
    // so that growing it moves none of the names that rangeNames_ views.
    std::deque<std::string> nameTexts_;
    std::array<std::string, 7> scratch_;
    std::vector<bool> used_ = std::vector<bool>(0x10000);
};

// Builds the model: each range once it ends, into its enclosing one.
class ModelBuilder final : public InstallationVisitor {
public:
    explicit ModelBuilder(GroupAddressFile& file) : file_(file) {}

    bool EnterRange(std::string_view name, std::uint16_t start, std::uint16_t end) override {
        GroupRange range;
        range.name = name;
        range.start = start;
        range.end = end;
        open_.push_back(std::move(range));
        return true;
    }
    void LeaveRange() override {
        GroupRange range = std::move(open_.back());
        open_.pop_back();
        (open_.empty() ? file_.ranges : open_.back().ranges).push_back(std::move(range));
    }
    bool Address(const ListedAddress& listed) override {
        GroupAddress address;
        address.value = listed.value;
        address.address = AddressTextIn(listed.value, listed.style);
        address.name = listed.name;
        if (listed.dpt) {
            address.dpt = std::string(*listed.dpt);
        }
        address.description = listed.description;
        address.central = listed.central;
        address.unfiltered = listed.unfiltered;
        if (listed.security) {
            address.security = std::string(*listed.security);
        }
        address.ranges.assign(listed.ranges.begin(), listed.ranges.end());
        if (!open_.empty()) {
            open_.back().addresses.push_back(file_.addresses.size());
        }
        file_.addresses.push_back(std::move(address));
        return true;
    }

private:
    GroupAddressFile& file_;
    std::vector<GroupRange> open_;
};

// The listing's reading of 0.xml: every check, and of each address where its
// texts lie in the text, so that the addresses are handed on once the whole
// text is found sound, without reading its XML a second time.
class ListingRecorder final : public InstallationVisitor {
public:
    explicit ListingRecorder(std::string_view text)
        : text_(text), records_((text.size() / kShortestAddress.size() + 1) * sizeof(Record)) {}

    bool EnterRange(std::string_view name, std::uint16_t, std::uint16_t) override {
        ranges_.push_back({std::string(name), open_});
        open_ = static_cast<std::uint32_t>(ranges_.size());
        return true;
    }
    void LeaveRange() override { open_ = ranges_[open_ - 1].enclosing; }

    bool Raw(const RawAddress& address) override {
        const Record record{address.value,           address.central,           address.unfiltered,
                            open_,                   SpanOf(address.name),      SpanOf(address.dpt),
                            SpanOf(address.description), SpanOf(address.security)};
        std::memcpy(records_.data() + count_ * sizeof(Record), &record, sizeof(Record));
        ++count_;
        return true;
    }

    // Hands every address to `listener` in file order; false when it stopped.
    bool HandOn(AddressStyle style, const LinkedObjects& linked, ProjectListener& listener) const {
        std::array<std::string, 4> scratch;
        std::vector<std::string_view> names;  // of the ranges around `namesOf`
        std::uint32_t namesOf = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            Record record;
            std::memcpy(&record, records_.data() + i * sizeof(Record), sizeof(Record));
            if (record.range != namesOf) {
                names.clear();
                for (std::uint32_t range = record.range; range != 0; range = ranges_[range - 1].enclosing) {
                    names.push_back(ranges_[range - 1].name);
                }
                std::reverse(names.begin(), names.end());
                namesOf = record.range;
            }
            ListedAddress address;
            address.style = style;
            address.value = record.value;
            address.central = record.central;
            address.unfiltered = record.unfiltered;
            address.name = TextOf(record.name, scratch[0]);
            if (record.dpt.length != 0) {
                address.dpt = TextOf(record.dpt, scratch[1]);
            }
            address.description = TextOf(record.description, scratch[2]);
            if (record.security.present) {
                address.security = TextOf(record.security, scratch[3]);
            }
            address.ranges = names;
            if (const auto found = linked.byAddress.find(record.value); found != linked.byAddress.end()) {
                address.objects = found->second.objects;
                if (!address.dpt && found->second.linkedType) address.linkedType = *found->second.linkedType;
            }
            if (!listener.Address(address)) {
                return false;
            }
        }
        return true;
    }

private:
    // No address is shorter than this, so the text holds at most its size
    // divided by this many.
    static constexpr std::string_view kShortestAddress = "<GroupAddress Address=\"0\"/>";

    // Where an attribute's value lies in the text.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool present = false;
        bool plain = true;
    };
    struct Record {
        std::uint16_t value;
        bool central;
        bool unfiltered;
        std::uint32_t range;  // the innermost enclosing range, 1-based; 0 for none
        Span name;
        Span dpt;
        Span description;
        Span security;
    };
    struct Range {
        std::string name;
        std::uint32_t enclosing;  // 1-based; 0 for none
    };

    Span SpanOf(const XmlAttribute* attribute) const {
        if (attribute == nullptr) {
            return {};
        }
        return {static_cast<std::uint32_t>(attribute->raw.data() - text_.data()),
                static_cast<std::uint32_t>(attribute->raw.size()), true, attribute->plain};
    }
    std::string_view TextOf(const Span& span, std::string& scratch) const {
        const XmlAttribute attribute{{}, text_.substr(span.offset, span.length), span.plain};
        return AttributeValue(attribute, scratch);
    }

    std::string_view text_;
    // Room for the most addresses that the text can hold; only what is
    // written takes memory.
    MemberBytes records_;
    std::size_t count_ = 0;
    std::vector<Range> ranges_;
    std::uint32_t open_ = 0;
};

// The project's members inflated: project.xml read, 0.xml as it is.
struct InflatedProject {
    std::string projectName;
    std::optional<AddressStyle> style;  // project.xml's
    std::string installationName;
    MemberBytes installation;
    InflationBudget budget;  // what the application programs may still inflate to
};

// project.xml and 0.xml of the project in `folder`, read from `archive` with `password`.
std::variant<InflatedProject, ProjectFailure> InflateMembers(const ZipArchive& archive, std::string_view folder,
                                                             const std::optional<std::string>& password,
                                                             InflationBudget& budget) {
    const ProjectMembers members = FindMembers(archive, folder);
    if (!members.installation) {
        return ProjectFailure{Kind::Damaged, "no ETS project: " + std::string(folder) + "0.xml is missing"};
    }

    // ETS 6 encrypts with WinZip AES under a derived password, ETS 4 and 5
    // with the traditional scheme under the password as typed. Neither is
    // copied: the members are read with a reference to one of the two.
    SecretText derived(kEts6ArchivePasswordLength);
    const std::optional<std::string>* memberPassword = &password;
    if (password && archive.IsAesEncrypted(*members.installation)) {
        if (!Ets6ArchivePassword(*password, derived)) {
            return ProjectFailure{Kind::WrongPassword,
                                  "the password is not valid UTF-8, so it cannot open the project"};
        }
        memberPassword = &derived.AsPassword();
    }

    InflatedProject project;
    if (members.information) {
        auto bytes = archive.Read(*members.information, *memberPassword, budget);
        if (const auto* failure = std::get_if<ZipFailure>(&bytes)) {
            return FailureOf(*failure);
        }
        InformationReader reader{std::string(archive.NameAt(*members.information))};
        if (const auto fault = ScanXml(std::get<MemberBytes>(bytes).view(), reader)) {
            if (reader.failure) {
                return *reader.failure;
            }
            return FailureOf(*fault, std::string(archive.NameAt(*members.information)));
        }
        project.projectName = std::move(reader.projectName);
        project.style = reader.style;
    }

    auto bytes = archive.Read(*members.installation, *memberPassword, budget);
    if (const auto* failure = std::get_if<ZipFailure>(&bytes)) {
        return FailureOf(*failure);
    }
    project.installationName = archive.NameAt(*members.installation);
    project.installation = std::move(std::get<MemberBytes>(bytes));
    return project;
}

// The project in `bytes` inflated under one bound for all its members.
std::variant<InflatedProject, ProjectFailure> InflateProject(std::string_view bytes,
                                                             const std::optional<std::string>& password) {
    auto opened = ZipArchive::Open(bytes);
    if (const auto* failure = std::get_if<ZipFailure>(&opened)) {
        return FailureOf(*failure);
    }
    const ZipArchive& archive = std::get<ZipArchive>(opened);
    const auto location = FindProject(archive);
    if (!location) {
        return ProjectFailure{Kind::Damaged, WhatTheZipHolds(archive)};
    }
    const std::uint64_t bound = InflationBoundFor(bytes.size());
    InflationBudget budget{bound, bound};
    if (!location->protectedArchive) {
        auto project = InflateMembers(archive, location->folder, password, budget);
        if (auto* inflated = std::get_if<InflatedProject>(&project)) inflated->budget = budget;
        return project;
    }

    // A protected project: the inner archive is stored plainly, its members encrypted.
    auto inner = archive.Read(*location->protectedArchive, std::nullopt, budget);
    if (const auto* failure = std::get_if<ZipFailure>(&inner)) {
        return FailureOf(*failure);
    }
    auto innerOpened = ZipArchive::Open(std::get<MemberBytes>(inner).view());
    if (const auto* failure = std::get_if<ZipFailure>(&innerOpened)) {
        return ProjectFailure{Kind::Damaged,
                              std::string(archive.NameAt(*location->protectedArchive)) + ": " + failure->what};
    }
    auto project = InflateMembers(std::get<ZipArchive>(innerOpened), "", password, budget);
    if (auto* inflated = std::get_if<InflatedProject>(&project)) inflated->budget = budget;
    return project;
}

// Hands each element to two sinks: 0.xml is read once for its group
// addresses and its devices.
class BothSinks final : public XmlSink {
public:
    BothSinks(XmlSink& first, XmlSink& second) : first_(first), second_(second) {}
    bool Start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        return first_.Start(name, attributes) && second_.Start(name, attributes);
    }
    bool End() override { return first_.End() && second_.End(); }

private:
    XmlSink& first_;
    XmlSink& second_;
};

// 0.xml read through `visitor` and `devices`; `style` becomes the project's.
std::optional<ProjectFailure> ReadInstallation(const InflatedProject& project, InstallationVisitor& visitor,
                                               DeviceReader& devices, AddressStyle& style, Texts texts) {
    InstallationReader reader(project.installationName, project.style, visitor, texts);
    BothSinks both(reader, devices);
    const auto fault = ScanXml(project.installation.view(), both);
    style = reader.style;
    if (fault && fault->kind == XmlFault::Kind::StoppedBySink) {
        if (devices.failure()) return ProjectFailure{Kind::Damaged, *devices.failure()};
        return reader.failure;
    }
    if (fault) {
        return FailureOf(*fault, project.installationName);
    }
    if (!reader.Finish()) {
        return reader.failure;
    }
    return std::nullopt;
}

// Whether 0.xml names a device anywhere: a project of group addresses alone
// (the most common kind, and the largest) then skips the devices' reading,
// which would keep every address's id for links that cannot come.
bool HoldsDevices(std::string_view installation) {
    constexpr std::string_view kDevice = "<DeviceInstance";
    const std::boyer_moore_horspool_searcher searcher(kDevice.begin(), kDevice.end());
    return std::search(installation.begin(), installation.end(), searcher) != installation.end();
}

std::size_t CountOf(std::string_view text, std::string_view what) noexcept {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// The objects linked to the addresses, from the devices of 0.xml and the
// programs in the project's outer archive (`bytes`).
std::variant<LinkedObjects, ProjectFailure> LinkedObjectsOf(std::string_view bytes, const DeviceReader& devices,
                                                           InflatedProject& project) {
    auto opened = ZipArchive::Open(bytes);
    if (const auto* failure = std::get_if<ZipFailure>(&opened)) {
        return FailureOf(*failure);
    }
    auto linked = ResolveLinkedObjects(devices.topology(), std::get<ZipArchive>(opened), project.budget);
    if (auto* failure = std::get_if<LinkedObjectsFailure>(&linked)) {
        if (!failure->scan) {
            return ProjectFailure{Kind::Damaged, failure->member + ": " + failure->what};
        }
        if (failure->scan->zip) {
            return FailureOf(*failure->scan->zip);
        }
        return FailureOf(*failure->scan->xml, failure->member);
    }
    return std::get<LinkedObjects>(std::move(linked));
}

}  // namespace

bool LooksLikeZip(std::string_view bytes) noexcept {
    return bytes.starts_with(std::string_view("PK\x03\x04", 4)) || bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

std::optional<std::string> ZipWithoutProjectAt(const std::string& path) {
    const auto opened = ZipArchive::OpenDirectoryAt(path);
    const auto* archive = std::get_if<ZipArchive>(&opened);
    if (archive == nullptr || FindProject(*archive)) {
        return std::nullopt;
    }
    return WhatTheZipHolds(*archive);
}

GroupAddress ModelOf(const ListedAddress& listed) {
    GroupAddress address;
    address.value = listed.value;
    address.address = AddressTextIn(listed.value, listed.style);
    address.name = listed.name;
    if (listed.dpt) address.dpt = std::string(*listed.dpt);
    address.description = listed.description;
    address.central = listed.central;
    address.unfiltered = listed.unfiltered;
    if (listed.security) address.security = std::string(*listed.security);
    address.ranges.assign(listed.ranges.begin(), listed.ranges.end());
    if (listed.linkedType) address.linkedType = std::string(*listed.linkedType);
    address.objects.assign(listed.objects.begin(), listed.objects.end());
    return address;
}

std::uint64_t InflationBoundFor(std::size_t archiveSize) noexcept {
    return std::clamp<std::uint64_t>(64 * static_cast<std::uint64_t>(archiveSize), 64 * kMiB, kLargestInflation);
}

std::variant<GroupAddressFile, ProjectFailure> ReadProject(std::string_view bytes,
                                                           const std::optional<std::string>& password) {
    auto inflated = InflateProject(bytes, password);
    if (auto* failure = std::get_if<ProjectFailure>(&inflated)) {
        return std::move(*failure);
    }
    InflatedProject& project = std::get<InflatedProject>(inflated);
    GroupAddressFile file;
    file.projectName = project.projectName;
    // A large project's addresses would otherwise be moved into fresh room
    // each time the list grows: room for as many as there are address tags,
    // at once. With it, their small blocks (a name too long to be kept in
    // place, the names of their ranges) and a writer's plan and text: some
    // 256 bytes each. The page faults of that room cost more than reading
    // the addresses, so it is put on huge pages.
    const std::size_t count = CountOf(project.installation.view(), "<GroupAddress ");
    ReserveHeapOnHugePages(count * (sizeof(GroupAddress) + 256));
    file.addresses.reserve(count);
    ModelBuilder builder(file);
    DeviceReader devices(project.installationName, HoldsDevices(project.installation.view()));
    if (auto failure = ReadInstallation(project, builder, devices, file.style, Texts::Decoded)) {
        return std::move(*failure);
    }
    auto linked = LinkedObjectsOf(bytes, devices, project);
    if (auto* failure = std::get_if<ProjectFailure>(&linked)) {
        return std::move(*failure);
    }
    auto& objects = std::get<LinkedObjects>(linked);
    for (GroupAddress& address : file.addresses) {
        const auto found = objects.byAddress.find(address.value);
        if (found == objects.byAddress.end()) continue;
        address.objects = std::move(found->second.objects);
        if (!address.dpt) address.linkedType = std::move(found->second.linkedType);
    }
    file.notes = std::move(objects.notes);
    return file;
}

std::optional<ProjectFailure> ListProject(std::string_view bytes, const std::optional<std::string>& password,
                                          ProjectListener& listener) {
    auto inflated = InflateProject(bytes, password);
    if (auto* failure = std::get_if<ProjectFailure>(&inflated)) {
        return std::move(*failure);
    }
    InflatedProject& project = std::get<InflatedProject>(inflated);
    AddressStyle style = AddressStyle::ThreeLevel;
    ListingRecorder recorder(project.installation.view());
    DeviceReader devices(project.installationName, HoldsDevices(project.installation.view()));
    if (auto failure = ReadInstallation(project, recorder, devices, style, Texts::Raw)) {
        return failure;
    }
    auto linked = LinkedObjectsOf(bytes, devices, project);
    if (auto* failure = std::get_if<ProjectFailure>(&linked)) {
        return std::move(*failure);
    }
    const auto& objects = std::get<LinkedObjects>(linked);
    for (const std::string& note : objects.notes) listener.Note(note);
    (void)recorder.HandOn(style, objects, listener);
    return std::nullopt;
}

}  // namespace trelo::ets
