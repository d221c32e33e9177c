#include "ets/linked_objects.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace trelo::ets {

namespace {

// Communication, read, write, transmit, update, read on init: the order of "CRWTUI".
constexpr std::array<std::string_view, 6> kFlagAttributes = {"CommunicationFlag", "ReadFlag",   "WriteFlag",
                                                             "TransmitFlag",      "UpdateFlag", "ReadOnInitFlag"};
constexpr std::string_view kFlagLetters = "CRWTUI";
using Flags = std::array<std::optional<bool>, 6>;

std::optional<std::uint32_t> NumberOf(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// ETS writes a flag as Enabled or Disabled; nullopt for anything else.
std::optional<bool> EnableOf(std::string_view text) {
    if (text == "Enabled") return true;
    if (text == "Disabled") return false;
    return std::nullopt;
}

// Reads the flag attributes among `attributes` into `flags`; the name of a
// flag whose value is neither Enabled nor Disabled, else empty.
std::string_view ReadFlags(std::string_view key, std::string_view value, Flags& flags) {
    for (std::size_t i = 0; i < kFlagAttributes.size(); ++i) {
        if (key == kFlagAttributes[i]) {
            flags[i] = EnableOf(value);
            if (!flags[i]) return kFlagAttributes[i];
        }
    }
    return {};
}

// The part of an id after its first '_': "P-0001-0_GA-3" → "GA-3", which
// is how ETS 5 and 6 write a link.
std::string_view ShortId(std::string_view id) {
    const std::size_t underscore = id.find('_');
    return underscore == std::string_view::npos ? id : id.substr(underscore + 1);
}

// An object instance's reference with its module instance taken out, as the
// application program names it: "MD-2_M-20_MI-1_O-2-2_R-3" → "MD-2_O-2-2_R-3",
// "MD-4_M-15_MI-1_SM-1_M-1_MI-1-1-2_SM-1_O-3-1_R-2" → "MD-4_SM-1_O-3-1_R-2".
std::string WithoutModuleInstance(std::string_view refId) {
    std::size_t object = 0;
    while (object < refId.size() &&
           !(refId.substr(object).starts_with("O-") && (object == 0 || refId[object - 1] == '_'))) {
        object = refId.find('_', object);
        object = object == std::string_view::npos ? refId.size() : object + 1;
    }
    if (object == 0 || object >= refId.size() || !refId.starts_with("MD-")) return std::string(refId);
    std::string stripped(refId.substr(0, refId.find('_') + 1));
    // The submodule, when the part just before the object is one.
    const std::size_t before = refId.rfind('_', object >= 2 ? object - 2 : 0);
    const std::string_view last = refId.substr(before == std::string_view::npos ? 0 : before + 1,
                                               object - (before == std::string_view::npos ? 0 : before + 1));
    if (last.starts_with("SM-") && before != std::string_view::npos) stripped += last;
    return stripped + std::string(refId.substr(object));
}

// The id of what a reference refers to by ETS's way of naming: "…_O-40_R-1433"
// → "…_O-40", "…_P-12_R-34" → "…_P-12". Only a guess that saves reading a
// program twice; the reference's own RefId decides.
std::string ReferredIdGuess(std::string_view refId) {
    const std::size_t r = refId.rfind("_R-");
    return std::string(r == std::string_view::npos ? refId : refId.substr(0, r));
}

std::string IndividualAddressText(std::uint16_t individual) {
    return std::to_string(individual >> 12) + "." + std::to_string((individual >> 8) & 0xF) + "." +
           std::to_string(individual & 0xFF);
}

// "DPT-9 DPST-9-1" as a list without repeats; a word of another form is
// none of the types ETS knows and is passed over.
std::vector<std::string> TypesOf(std::string_view text) {
    std::vector<std::string> types;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        const bool main = word.starts_with("DPT-") && NumberOf(word.substr(4));
        bool sub = false;
        if (word.starts_with("DPST-")) {
            const std::string_view numbers = word.substr(5);
            const std::size_t dash = numbers.find('-');
            sub = dash != std::string_view::npos && NumberOf(numbers.substr(0, dash)) &&
                  NumberOf(numbers.substr(dash + 1));
        }
        if ((main || sub) && std::find(types.begin(), types.end(), word) == types.end()) types.emplace_back(word);
    }
    return types;
}

std::string_view MainNumberOf(std::string_view type) {
    type.remove_prefix(type.starts_with("DPST-") ? 5 : 4);
    return type.substr(0, type.find('-'));
}

}  // namespace

// ---- 0.xml ------------------------------------------------------------------

struct ObjectInstance {
    std::string refId;
    std::optional<std::string> text;
    std::optional<std::string> function;
    Flags flags;
    std::string types;
    std::vector<std::string> links;  // short group-address ids, "GA-3"
};

struct ModuleInstance {
    std::string id;
    std::vector<std::pair<std::string, std::string>> arguments;  // RefId as written, Value
};

struct Device {
    std::uint16_t individual = 0;
    std::string hardwareProgram;
    std::vector<ObjectInstance> instances;                        // those with links only
    // RefId and Value of each ParameterInstanceRef, viewing the text of 0.xml
    // (a device may set thousands; copies would double them).
    std::vector<std::pair<std::string_view, std::string_view>> parameters;
    std::vector<ModuleInstance> modules;
};

struct DeviceTopology {
    std::vector<Device> devices;  // those with linked objects only
    // By short id; the ids view the text of 0.xml, which outlives the topology.
    std::unordered_map<std::string_view, std::uint16_t> groupAddressIds;
    // Room for the ids and values that references made differ from the text.
    std::vector<std::unique_ptr<std::string>> decoded;

    std::string_view Kept(const XmlAttribute& attribute, std::string& scratch) {
        if (attribute.plain) return attribute.raw;
        decoded.push_back(std::make_unique<std::string>(AttributeValue(attribute, scratch)));
        return *decoded.back();
    }
};

namespace {

enum State : int {
    kOther,
    kKnx,
    kProject,
    kInstallations,
    kInstallation,
    kTopology,
    kArea,
    kLine,
    kSegment,
    kDevice,
    kInstances,
    kInstance,
    kConnectors,
    kParameters,
    kModules,
    kModule,
    kArguments,
    kGroupAddresses,
};

}  // namespace

DeviceReader::DeviceReader(std::string member, bool holdsDevices)
    : member_(std::move(member)), topology_(std::make_unique<DeviceTopology>()), holdsDevices_(holdsDevices) {}
DeviceReader::~DeviceReader() = default;

bool DeviceReader::Fail(std::string what) {
    failure_ = member_ + ": " + std::move(what);
    return false;
}

bool DeviceReader::Start(std::string_view name, std::span<const XmlAttribute> attributes) {
    if (!holdsDevices_) return true;
    const int parent = open_.empty() ? -1 : open_.back();
    int state = kOther;
    bool read = true;
    switch (parent) {
        case -1:
            state = name == "KNX" ? kKnx : kOther;
            break;
        case kKnx:
            state = name == "Project" ? kProject : kOther;
            break;
        case kProject:
            state = name == "Installations" ? kInstallations : kOther;
            break;
        case kInstallations:
            // Only the first installation, as the group addresses are read.
            if (name == "Installation" && !installationSeen_) {
                installationSeen_ = true;
                state = kInstallation;
            }
            break;
        case kInstallation:
            state = name == "Topology" ? kTopology : name == "GroupAddresses" ? kGroupAddresses : kOther;
            topologyRead_ = topologyRead_ || state == kTopology;
            break;
        case kGroupAddresses:
            state = kGroupAddresses;
            // ETS writes the topology first: when it links nothing, the
            // addresses' ids are not needed.
            if (name == "GroupAddress" && (!topologyRead_ || !topology_->devices.empty())) {
                read = ReadGroupAddress(attributes);
            }
            break;
        case kTopology:
            if (name == "Area") state = kArea, read = ReadArea(attributes);
            break;
        case kArea:
            if (name == "Line") state = kLine, read = ReadLine(attributes);
            break;
        case kLine:
        case kSegment:
            if (name == "Segment" && parent == kLine) state = kSegment;
            if (name == "DeviceInstance") state = kDevice, read = ReadDevice(attributes);
            break;
        case kDevice:
            if (!inDevice_) break;
            state = name == "ComObjectInstanceRefs"   ? kInstances
                    : name == "ParameterInstanceRefs" ? kParameters
                    : name == "ModuleInstances"       ? kModules
                                                      : kOther;
            break;
        case kInstances:
            if (name == "ComObjectInstanceRef") state = kInstance, read = ReadInstance(attributes);
            break;
        case kInstance:
            if (name == "Connectors") state = kConnectors;
            break;
        case kConnectors:
            if (name == "Send" || name == "Receive") read = ReadConnector(attributes);
            break;
        case kParameters:
            if (name == "ParameterInstanceRef") {
                std::pair<std::string_view, std::string_view> parameter;
                for (const XmlAttribute& attribute : attributes) {
                    if (attribute.name == "RefId") parameter.first = topology_->Kept(attribute, scratch_);
                    if (attribute.name == "Value") parameter.second = topology_->Kept(attribute, scratch_);
                }
                topology_->devices.back().parameters.push_back(parameter);
            }
            break;
        case kModules:
            if (name == "ModuleInstance") {
                ModuleInstance module;
                for (const XmlAttribute& attribute : attributes) {
                    if (attribute.name == "Id") module.id = AttributeValue(attribute, scratch_);
                }
                topology_->devices.back().modules.push_back(std::move(module));
                state = kModule;
            }
            break;
        case kModule:
            if (name == "Arguments") state = kArguments;
            break;
        case kArguments:
            if (name == "Argument") {
                std::pair<std::string, std::string> argument;
                for (const XmlAttribute& attribute : attributes) {
                    if (attribute.name == "RefId") argument.first = AttributeValue(attribute, scratch_);
                    if (attribute.name == "Value") argument.second = AttributeValue(attribute, scratch_);
                }
                topology_->devices.back().modules.back().arguments.push_back(std::move(argument));
            }
            break;
        default:
            break;
    }
    open_.push_back(state);
    return read;
}

bool DeviceReader::End() {
    if (!holdsDevices_) return true;
    const int state = open_.back();
    open_.pop_back();
    if (state == kDevice && inDevice_) {
        inDevice_ = false;
        // A device without links gives no address an object: nothing of it is kept.
        if (topology_->devices.back().instances.empty()) topology_->devices.pop_back();
    } else if (state == kInstance && inDevice_) {
        auto& instances = topology_->devices.back().instances;
        if (instances.back().links.empty()) instances.pop_back();
    }
    return true;
}

bool DeviceReader::ReadArea(std::span<const XmlAttribute> attributes) {
    std::string_view text;
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == "Address") text = AttributeValue(attribute, scratch_);
    }
    const auto number = NumberOf(text);
    if (!number || *number > 15)
        return Fail("an area has the address \"" + std::string(text) + "\", which is no number from 0 to 15");
    area_ = static_cast<int>(*number);
    return true;
}

bool DeviceReader::ReadLine(std::span<const XmlAttribute> attributes) {
    std::string_view text;
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == "Address") text = AttributeValue(attribute, scratch_);
    }
    const auto number = NumberOf(text);
    if (!number || *number > 15) {
        return Fail("a line of area " + std::to_string(area_) + " has the address \"" + std::string(text) +
                    "\", which is no number from 0 to 15");
    }
    line_ = static_cast<int>(*number);
    return true;
}

bool DeviceReader::ReadDevice(std::span<const XmlAttribute> attributes) {
    std::optional<std::string_view> text;
    std::string hardwareProgram;
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == "Address") {
            text = AttributeValue(attribute, scratch_);
        } else if (attribute.name == "Hardware2ProgramRefId") {
            std::string room;
            hardwareProgram = AttributeValue(attribute, room);
        }
    }
    // A device without an individual address (a power supply, say) has no objects.
    if (!text) return true;
    const auto number = NumberOf(*text);
    if (!number || *number > 255) {
        return Fail("a device in line " + std::to_string(area_) + "." + std::to_string(line_) + " has the address \"" +
                    std::string(*text) + "\", which is no number from 0 to 255");
    }
    Device device;
    device.individual = static_cast<std::uint16_t>((area_ << 12) | (line_ << 8) | static_cast<int>(*number));
    device.hardwareProgram = std::move(hardwareProgram);
    topology_->devices.push_back(std::move(device));
    inDevice_ = true;
    return true;
}

bool DeviceReader::ReadInstance(std::span<const XmlAttribute> attributes) {
    ObjectInstance instance;
    for (const XmlAttribute& attribute : attributes) {
        const std::string_view key = attribute.name;
        const std::string_view value = AttributeValue(attribute, scratch_);
        if (key == "RefId") {
            instance.refId = value;
        } else if (key == "Text") {
            instance.text = std::string(value);
        } else if (key == "FunctionText") {
            instance.function = std::string(value);
        } else if (key == "DatapointType") {
            instance.types = value;
        } else if (key == "Links") {
            for (std::string_view rest = value; !rest.empty();) {
                const std::size_t blank = rest.find(' ');
                if (blank != 0) instance.links.emplace_back(rest.substr(0, blank));
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
            }
        } else if (const std::string_view flag = ReadFlags(key, value, instance.flags); !flag.empty()) {
            return Fail("device " + IndividualAddressText(topology_->devices.back().individual) + ": object " +
                        instance.refId + " has the " + std::string(flag) + " \"" + std::string(value) +
                        "\", which is neither Enabled nor Disabled");
        }
    }
    topology_->devices.back().instances.push_back(std::move(instance));
    return true;
}

// ETS 4 links with full ids: "P-0001-0_GA-3".
bool DeviceReader::ReadConnector(std::span<const XmlAttribute> attributes) {
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == "GroupAddressRefId") {
            topology_->devices.back().instances.back().links.emplace_back(ShortId(AttributeValue(attribute, scratch_)));
        }
    }
    return true;
}

bool DeviceReader::ReadGroupAddress(std::span<const XmlAttribute> attributes) {
    std::string_view id;
    std::optional<std::uint32_t> value;
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == "Id") {
            id = ShortId(topology_->Kept(attribute, scratch_));
        }
        if (attribute.name == "Address") value = NumberOf(AttributeValue(attribute, scratch_));
    }
    // The reader of the group addresses refuses a bad address with its name.
    if (value && *value <= 0xFFFF && !id.empty()) {
        topology_->groupAddressIds.emplace(id, static_cast<std::uint16_t>(*value));
    }
    return true;
}

// ---- the manufacturers' members ---------------------------------------------

namespace {

// Hardware.xml: the application program of each Hardware2Program that a device names.
class HardwareReader final : public XmlSink {
public:
    explicit HardwareReader(std::map<std::string, std::optional<std::string>>& programs) : programs_(programs) {}

    bool Start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        if (name == "Hardware2Program") {
            current_ = nullptr;
            for (const XmlAttribute& attribute : attributes) {
                if (attribute.name != "Id") continue;
                const auto found = programs_.find(std::string(AttributeValue(attribute, scratch_)));
                if (found != programs_.end() && !found->second) current_ = &found->second;
            }
        } else if (name == "ApplicationProgramRef" && current_ != nullptr) {
            for (const XmlAttribute& attribute : attributes) {
                if (attribute.name == "RefId") *current_ = std::string(AttributeValue(attribute, scratch_));
            }
            current_ = nullptr;
        }
        return true;
    }
    bool End() override { return true; }

private:
    std::map<std::string, std::optional<std::string>>& programs_;
    std::optional<std::string>* current_ = nullptr;
    std::string scratch_;
};

// A ComObject or ComObjectRef of an application program, as far as a linked object needs it.
struct ObjectDefinition {
    std::string referred;  // a reference's ComObject
    std::optional<std::string> text;
    std::optional<std::string> function;
    std::optional<std::string> size;
    Flags flags;
    std::string types;
    std::optional<std::uint32_t> number;  // a ComObject's
    std::string baseNumber;               // a ComObject's module argument that its number counts from
    std::string textParameter;            // a reference's TextParameterRefId
};

struct ParameterDefinition {
    std::string referred;  // a ParameterRef's Parameter
    std::optional<std::string> value;
};

// What a scan of a program looks for, and what it found.
struct ProgramWants {
    std::unordered_set<std::string> references, objects, parameterReferences, parameters, arguments;
    std::unordered_map<std::string, ObjectDefinition> found;               // by Id, objects and references
    std::unordered_map<std::string, ParameterDefinition> foundParameters;  // by Id
    std::unordered_map<std::string, std::uint32_t> allocatorStarts;        // by Id
    std::unordered_map<std::string, std::uint32_t> argumentAllocates;      // by Id
    std::unordered_map<std::string, std::string> argumentNames;            // by Id
};

class ProgramReader final : public XmlSink {
public:
    // `stopWhenComplete`: stop once everything wanted is found, for a
    // program already read whole (and so found sound) once.
    ProgramReader(ProgramWants& wants, bool stopWhenComplete) : wants_(wants), stopWhenComplete_(stopWhenComplete) {}

    bool Start(std::string_view name, std::span<const XmlAttribute> attributes) override {
        const bool object = name == "ComObject";
        const bool reference = name == "ComObjectRef";
        if (object || reference) return ReadObject(attributes, reference ? wants_.references : wants_.objects);
        if (name == "ParameterRef" || name == "Parameter") {
            return ReadParameter(attributes, name == "ParameterRef" ? wants_.parameterReferences : wants_.parameters);
        }
        if (name == "Allocator" || name == "Argument") return ReadModulePart(name, attributes);
        return true;
    }
    bool End() override { return true; }

    std::optional<std::string> failure;
    bool complete = false;  // it stopped having found all it wanted

private:
    // After something wanted was found: whether the scan can stop.
    bool GoOn() {
        if (!stopWhenComplete_) return true;
        for (const std::string& id : wants_.objects) {
            if (!wants_.found.contains(id)) return true;
        }
        for (const std::string& id : wants_.parameterReferences) {
            const auto found = wants_.foundParameters.find(id);
            if (found == wants_.foundParameters.end()) return true;
            // A parameter that ETS's naming did not foretell is for a pass of its own.
            const std::string& referred = found->second.referred;
            if (!found->second.value && wants_.parameters.contains(referred) &&
                !wants_.foundParameters.contains(referred)) {
                return true;
            }
        }
        complete = true;
        return false;
    }

    const XmlAttribute* IdOf(std::span<const XmlAttribute> attributes, const std::unordered_set<std::string>& wanted) {
        if (wanted.empty()) return nullptr;
        for (const XmlAttribute& attribute : attributes) {
            if (attribute.name == "Id") {
                id_ = AttributeValue(attribute, scratch_);
                return wanted.contains(id_) && !wants_.found.contains(id_) ? &attribute : nullptr;
            }
        }
        return nullptr;
    }

    bool ReadObject(std::span<const XmlAttribute> attributes, const std::unordered_set<std::string>& wanted) {
        if (IdOf(attributes, wanted) == nullptr) return true;
        ObjectDefinition definition;
        for (const XmlAttribute& attribute : attributes) {
            const std::string_view key = attribute.name;
            const std::string_view value = AttributeValue(attribute, scratch_);
            if (key == "RefId")
                definition.referred = value;
            else if (key == "Text")
                definition.text = std::string(value);
            else if (key == "FunctionText")
                definition.function = std::string(value);
            else if (key == "ObjectSize")
                definition.size = std::string(value);
            else if (key == "DatapointType")
                definition.types = value;
            else if (key == "BaseNumber")
                definition.baseNumber = value;
            else if (key == "TextParameterRefId")
                definition.textParameter = value;
            else if (key == "Number") {
                definition.number = NumberOf(value);
                if (!definition.number) {
                    failure = "object " + id_ + " has the number \"" + std::string(value) + "\", which is no number";
                    return false;
                }
            } else if (const std::string_view flag = ReadFlags(key, value, definition.flags); !flag.empty()) {
                failure = "object " + id_ + " has the " + std::string(flag) + " \"" + std::string(value) +
                          "\", which is neither Enabled nor Disabled";
                return false;
            }
        }
        wants_.found.emplace(id_, std::move(definition));
        return GoOn();
    }

    bool ReadParameter(std::span<const XmlAttribute> attributes, const std::unordered_set<std::string>& wanted) {
        if (wanted.empty()) return true;
        std::string id;
        ParameterDefinition definition;
        for (const XmlAttribute& attribute : attributes) {
            const std::string_view value = AttributeValue(attribute, scratch_);
            if (attribute.name == "Id") id = value;
            if (attribute.name == "RefId") definition.referred = value;
            if (attribute.name == "Value") definition.value = std::string(value);
        }
        if (!wanted.contains(id)) return true;
        wants_.foundParameters.emplace(std::move(id), std::move(definition));
        return GoOn();
    }

    bool ReadModulePart(std::string_view name, std::span<const XmlAttribute> attributes) {
        if (wants_.arguments.empty()) return true;
        std::string id;
        std::string argumentName;
        std::optional<std::uint32_t> number;
        for (const XmlAttribute& attribute : attributes) {
            const std::string_view value = AttributeValue(attribute, scratch_);
            if (attribute.name == "Id") id = value;
            if (attribute.name == "Name") argumentName = value;
            if (attribute.name == (name == "Allocator" ? "Start" : "Allocates")) number = NumberOf(value);
        }
        if (number && name == "Allocator") wants_.allocatorStarts.emplace(std::move(id), *number);
        if (name == "Argument" && wants_.arguments.contains(id)) {
            if (number) wants_.argumentAllocates.emplace(id, *number);
            wants_.argumentNames.emplace(std::move(id), std::move(argumentName));
        }
        return true;
    }

    ProgramWants& wants_;
    bool stopWhenComplete_;
    std::string id_;
    std::string scratch_;
};

// The linked instance of a device as its program completes it.
struct LinkedInstance {
    const Device* device;
    const ObjectInstance* instance;
    std::string reference;  // the ComObjectRef's Id in the program
};

// Fills the "{{0}}" and "{{0:default}}" placeholders of `text` with `value`,
// or with the placeholder's default where the value is empty.
std::string WithPlaceholdersFilled(std::string_view text, std::string_view value) {
    std::string filled;
    while (true) {
        const std::size_t open = text.find("{{0");
        const std::size_t close = open == std::string_view::npos ? open : text.find("}}", open + 3);
        if (close == std::string_view::npos) break;
        filled += text.substr(0, open);
        std::string_view fallback = text.substr(open + 3, close - open - 3);
        if (fallback.starts_with(':')) fallback.remove_prefix(1);
        filled += value.empty() ? fallback : value;
        text.remove_prefix(close + 2);
    }
    filled += text;
    return filled;
}

// Fills the "{{name}}" and "{{name:default}}" placeholders that name one of
// `arguments` (name, value) with its value, or with the default where the
// value is empty; other placeholders stay as they are.
std::string WithArgumentsFilled(std::string_view text, std::span<const std::pair<std::string, std::string>> arguments) {
    std::string filled;
    while (true) {
        const std::size_t open = text.find("{{");
        const std::size_t close = open == std::string_view::npos ? open : text.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        const std::string_view inner = text.substr(open + 2, close - open - 2);
        const std::size_t colon = inner.find(':');
        const std::string_view name = inner.substr(0, colon);
        const std::string_view fallback = colon == std::string_view::npos ? std::string_view() : inner.substr(colon + 1);
        const auto argument = std::find_if(arguments.begin(), arguments.end(),
                                           [&](const auto& candidate) { return candidate.first == name; });
        filled += text.substr(0, argument == arguments.end() ? close + 2 : open);
        if (argument != arguments.end()) filled += argument->second.empty() ? fallback : argument->second;
        text.remove_prefix(close + 2);
    }
    filled += text;
    return filled;
}

// A text parameter's reference on a device, its module instance put in where
// the reference belongs to a module: "<program>_MD-1_P-3_R-4" for an object
// "MD-1_M-2_MI-1_O-…" is "<program>_MD-1_M-2_MI-1_P-3_R-4".
std::string TextParameterOnDevice(std::string_view instanceRef, const std::string& textParameter) {
    const std::size_t module = textParameter.find("_MD-");
    const std::size_t object = instanceRef.find("_O-");
    if (module == std::string::npos || !instanceRef.starts_with("MD-") || object == std::string_view::npos) {
        return textParameter;
    }
    std::size_t parameter = textParameter.find("_P-", module);
    if (parameter == std::string::npos) parameter = textParameter.find("_UP-", module);
    if (parameter == std::string::npos) return textParameter;
    return textParameter.substr(0, module) + "_" + std::string(instanceRef.substr(0, object)) +
           textParameter.substr(parameter);
}

class Resolver {
public:
    Resolver(const DeviceTopology& topology, const ZipArchive& archive, InflationBudget& budget)
        : topology_(topology), archive_(archive), budget_(budget) {
        for (std::size_t i = 0; i < archive.MemberCount(); ++i) members_.emplace(archive.NameAt(i), i);
    }

    std::optional<LinkedObjectsFailure> Run() {
        if (auto failure = FindPrograms()) return failure;
        std::map<std::string, std::vector<const Device*>> byProgram;
        // Devices whose program is missing, by the program's id, or by their
        // hardware's where no Hardware.xml names its program.
        std::map<std::pair<bool, std::string>, std::vector<const Device*>> missing;
        for (const Device& device : topology_.devices) {
            const auto program = programs_.find(device.hardwareProgram);
            const bool known = program != programs_.end() && program->second;
            if (known && members_.contains(MemberOf(*program->second))) {
                byProgram[*program->second].push_back(&device);
            } else {
                missing[{known, known ? *program->second : device.hardwareProgram}].push_back(&device);
            }
        }
        for (const auto& [program, devices] : byProgram) {
            if (auto failure = ReadProgram(program, devices)) return failure;
        }
        for (const auto& [lacking, devices] : missing) {
            std::string names = devices.size() == 1 ? "device " : "devices ";
            for (std::size_t i = 0; i < devices.size(); ++i) {
                names += (i == 0 ? "" : ", ") + IndividualAddressText(devices[i]->individual);
            }
            const auto& [known, id] = lacking;
            linked_.notes.push_back(
                (known ? "the application program " + id + " of " + names + " is not in the project"
                       : names + ": no Hardware.xml of the project names the application program of " + id) +
                ": the linked objects are listed without the program's texts and types");
            for (const Device* device : devices) {
                for (const ObjectInstance& instance : device->instances)
                    Add(*device, instance, ObjectWithoutProgram(instance));
            }
        }
        for (auto& [value, objects] : pending_) {
            std::stable_sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) {
                return std::tuple(a.first, a.second.number) < std::tuple(b.first, b.second.number);
            });
            AddressObjects& address = linked_.byAddress[value];
            for (auto& [individual, object] : objects) address.objects.push_back(std::move(object));
            address.linkedType = LinkedTypeOf(address.objects);
        }
        return std::nullopt;
    }

    LinkedObjects Take() { return std::move(linked_); }

private:

    static std::string ManufacturerOf(std::string_view id) { return std::string(id.substr(0, id.find('_'))); }
    static std::string MemberOf(const std::string& program) { return ManufacturerOf(program) + "/" + program + ".xml"; }

    // Each manufacturer's Hardware.xml that a device names, read once for all of them.
    std::optional<LinkedObjectsFailure> FindPrograms() {
        std::set<std::string> manufacturers;
        for (const Device& device : topology_.devices) {
            programs_.emplace(device.hardwareProgram, std::nullopt);
            manufacturers.insert(ManufacturerOf(device.hardwareProgram));
        }
        for (const std::string& manufacturer : manufacturers) {
            const auto member = members_.find(manufacturer + "/Hardware.xml");
            if (member == members_.end()) continue;
            HardwareReader reader(programs_);
            if (auto failure = ScanMember(archive_, member->second, std::nullopt, budget_, reader)) {
                return LinkedObjectsFailure{member->first, std::move(*failure), {}};
            }
        }
        return std::nullopt;
    }

    static std::string ReferenceOf(const std::string& program, const ObjectInstance& instance) {
        // ETS 4 writes the whole id; ETS 5 and 6 leave the program's out.
        if (instance.refId.starts_with(program + "_")) return instance.refId;
        return program + "_" + WithoutModuleInstance(instance.refId);
    }

    std::optional<LinkedObjectsFailure> ReadProgram(const std::string& program,
                                                    const std::vector<const Device*>& devices) {
        const std::string member = MemberOf(program);
        ProgramWants wants;
        std::vector<LinkedInstance> linked;
        for (const Device* device : devices) {
            for (const ObjectInstance& instance : device->instances) {
                linked.push_back({device, &instance, ReferenceOf(program, instance)});
                wants.references.insert(linked.back().reference);
                wants.objects.insert(ReferredIdGuess(linked.back().reference));
            }
            for (const ModuleInstance& module : device->modules) {
                for (const auto& [refId, value] : module.arguments)
                    wants.arguments.insert(ArgumentId(program, module, refId));
            }
        }
        // Each pass asks for what the one before found referred to and was
        // not where ETS's naming put it; in a program as ETS writes it, one
        // pass finds everything but the defaults of text parameters that no
        // device sets, which come before the objects. The first pass reads the
        // program whole; the others stop once they have found what they want.
        for (int pass = 0; pass < 4; ++pass) {
            ProgramReader reader(wants, pass > 0);
            if (auto failure = ScanMember(archive_, members_.at(member), std::nullopt, budget_, reader);
                failure && !reader.complete) {
                if (reader.failure) return LinkedObjectsFailure{member, std::nullopt, *reader.failure};
                return LinkedObjectsFailure{member, std::move(*failure), {}};
            }
            ProgramWants next;
            for (const LinkedInstance& instance : linked) {
                const auto reference = wants.found.find(instance.reference);
                if (reference == wants.found.end()) continue;
                if (!wants.found.contains(reference->second.referred)) next.objects.insert(reference->second.referred);
                const ObjectDefinition& definition = reference->second;
                if (!definition.text || definition.textParameter.empty()) continue;
                const std::string parameter = TextParameterOnDevice(instance.instance->refId, definition.textParameter);
                if (ValueOnDevice(*instance.device, parameter)) continue;
                const auto found = wants.foundParameters.find(parameter);
                if (found == wants.foundParameters.end()) {
                    next.parameterReferences.insert(parameter);
                    next.parameters.insert(ReferredIdGuess(parameter));
                } else if (!found->second.value && !found->second.referred.empty() &&
                           !wants.foundParameters.contains(found->second.referred)) {
                    next.parameters.insert(found->second.referred);
                }
            }
            std::erase_if(next.objects, [&](const std::string& id) { return wants.objects.contains(id); });
            std::erase_if(next.parameterReferences,
                          [&](const std::string& id) { return wants.parameterReferences.contains(id); });
            std::erase_if(next.parameters, [&](const std::string& id) { return wants.parameters.contains(id); });
            if (next.objects.empty() && next.parameterReferences.empty() && next.parameters.empty()) break;
            wants.references.clear();
            wants.arguments.clear();
            wants.objects = std::move(next.objects);
            wants.parameterReferences = std::move(next.parameterReferences);
            wants.parameters = std::move(next.parameters);
        }
        for (const LinkedInstance& instance : linked) {
            const auto reference = wants.found.find(instance.reference);
            if (reference == wants.found.end()) {
                return LinkedObjectsFailure{member, std::nullopt,
                                            "device " + IndividualAddressText(instance.device->individual) +
                                                " links its object " + instance.instance->refId +
                                                ", but the program has no " + instance.reference};
            }
            const auto object = wants.found.find(reference->second.referred);
            if (object == wants.found.end() || !object->second.number) {
                return LinkedObjectsFailure{
                    member, std::nullopt,
                    "the program's object reference " + instance.reference + " refers to " +
                        (reference->second.referred.empty()
                             ? std::string("no object")
                             : reference->second.referred + ", an object that the program lacks or gives no number")};
            }
            auto completed = Complete(program, instance, reference->second, object->second, wants);
            if (const auto* what = std::get_if<std::string>(&completed))
                return LinkedObjectsFailure{member, std::nullopt, *what};
            Add(*instance.device, *instance.instance, std::get<LinkedObject>(std::move(completed)));
        }
        return std::nullopt;
    }

    static std::string ArgumentId(const std::string& program, const ModuleInstance& module, const std::string& refId) {
        if (refId.starts_with("SM-")) return program + "_" + module.id.substr(0, module.id.find('_')) + "_" + refId;
        return program + "_" + refId;
    }

    static std::optional<std::string_view> ValueOnDevice(const Device& device, const std::string& parameter) {
        for (const auto& [refId, value] : device.parameters) {
            if (refId == parameter) return value;
        }
        return std::nullopt;
    }

    // A text parameter's value on a device, else its default (the reference's, else the parameter's).
    static std::string ParameterValue(const Device& device, const std::string& parameter, const ProgramWants& wants) {
        if (const auto value = ValueOnDevice(device, parameter)) return std::string(*value);
        const auto reference = wants.foundParameters.find(parameter);
        if (reference == wants.foundParameters.end()) return {};
        if (reference->second.value) return *reference->second.value;
        const auto base = wants.foundParameters.find(reference->second.referred);
        return base != wants.foundParameters.end() && base->second.value ? *base->second.value : std::string();
    }

    static std::variant<LinkedObject, std::string> Complete(const std::string& program, const LinkedInstance& linked,
                                                            const ObjectDefinition& reference,
                                                            const ObjectDefinition& object, const ProgramWants& wants) {
        const ObjectInstance& instance = *linked.instance;
        LinkedObject out;
        out.device = IndividualAddressText(linked.device->individual);
        out.number = *object.number;
        if (!object.baseNumber.empty() && instance.refId.starts_with("MD-")) {
            auto base = ModuleBase(program, linked, object.baseNumber, wants);
            if (const auto* what = std::get_if<std::string>(&base)) return *what;
            out.number += std::get<std::uint32_t>(base);
        }
        if (instance.text) {
            out.text = *instance.text;
        } else if (reference.text) {
            out.text = *reference.text;
            if (!reference.textParameter.empty()) {
                const std::string parameter = TextParameterOnDevice(instance.refId, reference.textParameter);
                const std::string filled =
                    WithPlaceholdersFilled(*reference.text, ParameterValue(*linked.device, parameter, wants));
                if (!filled.empty()) out.text = filled;
            }
        } else {
            out.text = object.text.value_or("");
        }
        out.function = instance.function.value_or(reference.function.value_or(object.function.value_or("")));
        // A module's texts name its arguments, which each instance of it sets.
        if (const ModuleInstance* module = ModuleOf(linked); module != nullptr) {
            std::vector<std::pair<std::string, std::string>> arguments;
            for (const auto& [argumentRef, value] : module->arguments) {
                const auto name = wants.argumentNames.find(ArgumentId(program, *module, argumentRef));
                if (name != wants.argumentNames.end() && !name->second.empty()) arguments.emplace_back(name->second, value);
            }
            if (!instance.text) out.text = WithArgumentsFilled(out.text, arguments);
            if (!instance.function) out.function = WithArgumentsFilled(out.function, arguments);
        }
        for (std::size_t i = 0; i < kFlagLetters.size(); ++i) {
            if (instance.flags[i].value_or(reference.flags[i].value_or(object.flags[i].value_or(false)))) {
                out.flags += kFlagLetters[i];
            }
        }
        for (const std::string* types : {&instance.types, &reference.types, &object.types}) {
            out.types = TypesOf(*types);
            if (!out.types.empty()) break;
        }
        if (out.types.empty()) {
            const std::string size = reference.size.value_or(object.size.value_or(""));
            if (size == "1 Bit") out.types = {"DPT-1"};
            if (size == "2 Bit") out.types = {"DPT-2"};
            if (size == "4 Bit") out.types = {"DPT-3"};
        }
        return out;
    }

    // The module instance that an object instance belongs to, if any.
    static const ModuleInstance* ModuleOf(const LinkedInstance& linked) {
        if (!linked.instance->refId.starts_with("MD-")) return nullptr;
        const ModuleInstance* module = nullptr;
        for (const ModuleInstance& candidate : linked.device->modules) {
            if (linked.instance->refId.starts_with(candidate.id + "_")) module = &candidate;
        }
        return module;
    }

    // What a module instance's object counts its number from: the argument's
    // value, or the place of the instance in its allocator.
    static std::variant<std::uint32_t, std::string> ModuleBase(const std::string& program, const LinkedInstance& linked,
                                                               const std::string& baseNumber,
                                                               const ProgramWants& wants) {
        const std::string& refId = linked.instance->refId;
        const ModuleInstance* module = ModuleOf(linked);
        const std::string device = "device " + IndividualAddressText(linked.device->individual);
        if (module == nullptr) return device + ": object " + refId + " belongs to no module instance of the device";
        for (const auto& [argumentRef, value] : module->arguments) {
            const std::string argument = ArgumentId(program, *module, argumentRef);
            if (argument != baseNumber) continue;
            if (const auto number = NumberOf(value)) return *number;
            const auto start = wants.allocatorStarts.find(program + "_" + value);
            const auto allocates = wants.argumentAllocates.find(argument);
            const std::size_t index = module->id.rfind("_MI-");
            const auto position =
                index == std::string::npos
                    ? std::nullopt
                    : NumberOf(module->id.substr(index + 4, module->id.find_first_of("_-", index + 4) - index - 4));
            if (start == wants.allocatorStarts.end() || allocates == wants.argumentAllocates.end() || !position ||
                *position == 0) {
                return device + ": the number of object " + refId + " counts from \"" + value +
                       "\", which is no number and no allocator of the program";
            }
            return start->second + allocates->second * (*position - 1);
        }
        return device + ": module instance " + module->id + " has no argument " + baseNumber;
    }

    // An object whose program is missing: the number its reference is named
    // by ("O-40_R-1433" is object 40), and what the instance itself says.
    static LinkedObject ObjectWithoutProgram(const ObjectInstance& instance) {
        LinkedObject out;
        const std::string_view refId = instance.refId;
        const std::size_t object = refId.starts_with("O-") ? 0 : refId.find("_O-");
        if (object != std::string_view::npos) {
            const std::string_view digits = refId.substr(object + (object == 0 ? 2 : 3));
            (void)std::from_chars(digits.data(), digits.data() + digits.size(), out.number);
        }
        out.text = instance.text.value_or("");
        out.function = instance.function.value_or("");
        for (std::size_t i = 0; i < kFlagLetters.size(); ++i) {
            if (instance.flags[i].value_or(false)) out.flags += kFlagLetters[i];
        }
        out.types = TypesOf(instance.types);
        return out;
    }

    void Add(const Device& device, const ObjectInstance& instance, LinkedObject object) {
        object.device = IndividualAddressText(device.individual);
        // A link to an id that no group address has is passed over, as ETS
        // leaves such links behind when an address is deleted.
        std::vector<std::uint16_t> seen;
        for (const std::string& link : instance.links) {
            const auto address = topology_.groupAddressIds.find(link);
            if (address == topology_.groupAddressIds.end()) continue;
            if (std::find(seen.begin(), seen.end(), address->second) != seen.end()) continue;
            seen.push_back(address->second);
            pending_[address->second].emplace_back(device.individual, object);
        }
    }

    const DeviceTopology& topology_;
    const ZipArchive& archive_;
    InflationBudget& budget_;
    std::unordered_map<std::string, std::size_t> members_;
    std::map<std::string, std::optional<std::string>> programs_;  // Hardware2Program Id → program Id
    // Each address's objects with their device's individual address, until they are ordered.
    std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, LinkedObject>>> pending_;
    LinkedObjects linked_;
};

}  // namespace

std::variant<LinkedObjects, LinkedObjectsFailure> ResolveLinkedObjects(const DeviceTopology& topology,
                                                                       const ZipArchive& archive,
                                                                       InflationBudget& budget) {
    if (topology.devices.empty()) return LinkedObjects{};
    Resolver resolver(topology, archive, budget);
    if (auto failure = resolver.Run()) return std::move(*failure);
    return resolver.Take();
}

std::optional<std::string> LinkedTypeOf(std::span<const LinkedObject> objects) {
    const std::vector<std::string>* first = nullptr;
    std::vector<std::string> shared;
    for (const LinkedObject& object : objects) {
        if (object.types.empty()) continue;
        if (first == nullptr) {
            first = &object.types;
            shared = object.types;
            continue;
        }
        std::erase_if(shared, [&](const std::string& type) {
            return std::find(object.types.begin(), object.types.end(), type) == object.types.end();
        });
    }
    if (first == nullptr) return std::nullopt;
    if (shared.size() == 1) return shared.front();
    std::optional<std::string_view> main;
    for (const LinkedObject& object : objects) {
        for (const std::string& type : object.types) {
            if (main && *main != MainNumberOf(type)) return std::nullopt;
            main = MainNumberOf(type);
        }
    }
    return "DPT-" + std::string(*main);
}

}  // namespace trelo::ets
