// The communication objects linked to a project's group addresses: the
// devices of 0.xml's topology with their linked object instances, completed
// from the application programs that the manufacturers' folders hold.
//
// 0.xml is read once, beside the group addresses (DeviceReader is fed the
// same elements); then each manufacturer's Hardware.xml that a device names
// and each application program of the project's devices are scanned once
// (ScanMember), keeping only the objects, object references and parameters
// that the linked instances name, so that memory follows the links, not the
// size of a program.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ets/group_addresses.h"
#include "ets/member_scan.h"
#include "ets/xml_scanner.h"
#include "ets/zip_archive.h"

namespace trelo::ets {

struct DeviceTopology;  // what DeviceReader found, kept for ResolveLinkedObjects

// Reads 0.xml's first installation for its devices (Topology > Area > Line >
// (Segment >) DeviceInstance) and the ids of its group addresses. It is fed
// every element of 0.xml and judges only what it reads; the text must outlive
// its topology, which views the group addresses' ids in it.
class DeviceReader final : public XmlSink {
public:
    // `holdsDevices` false: 0.xml has no DeviceInstance anywhere, so nothing
    // can link an address and the addresses' ids are not kept.
    DeviceReader(std::string member, bool holdsDevices);
    ~DeviceReader();
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    bool Start(std::string_view name, std::span<const XmlAttribute> attributes) override;
    bool End() override;

    // Why 0.xml was refused, once a call returned false.
    [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
    [[nodiscard]] const DeviceTopology& topology() const { return *topology_; }

private:
    bool Fail(std::string what);
    bool ReadArea(std::span<const XmlAttribute> attributes);
    bool ReadLine(std::span<const XmlAttribute> attributes);
    bool ReadDevice(std::span<const XmlAttribute> attributes);
    bool ReadInstance(std::span<const XmlAttribute> attributes);
    bool ReadConnector(std::span<const XmlAttribute> attributes);
    bool ReadGroupAddress(std::span<const XmlAttribute> attributes);

    std::string member_;
    std::unique_ptr<DeviceTopology> topology_;
    std::vector<int> open_;  // the state of each open element
    bool holdsDevices_ = true;
    bool installationSeen_ = false;
    bool topologyRead_ = false;  // (begun: its devices are kept as they end)
    int area_ = -1;
    int line_ = -1;
    bool inDevice_ = false;  // a device with an individual address is open
    std::string scratch_;
    std::optional<std::string> failure_;
};

// Each linked address's objects, in the order of devices and numbers.
struct AddressObjects {
    std::vector<LinkedObject> objects;
    std::optional<std::string> linkedType;  // LinkedTypeOf(objects)
};

struct LinkedObjects {
    std::map<std::uint16_t, AddressObjects> byAddress;
    // One line for each application program that devices name and the project
    // lacks: their objects are listed without what the program says.
    std::vector<std::string> notes;
};

// Why a member that the objects need was refused.
struct LinkedObjectsFailure {
    std::string member;
    std::optional<MemberScanFailure> scan;  // none when `what` says it
    std::string what;
};

// The linked objects of the devices in `topology`, completed from the
// members of `archive` (the project's outer archive: the manufacturers'
// folders are never encrypted), each inflated from `budget`.
[[nodiscard]] std::variant<LinkedObjects, LinkedObjectsFailure> ResolveLinkedObjects(const DeviceTopology& topology,
                                                                                     const ZipArchive& archive,
                                                                                     InflationBudget& budget);

// The type that linked objects give an address: the one type that all
// objects with a type share; else, when all their types have one main
// number, that main type ("DPT-9"); else none.
[[nodiscard]] std::optional<std::string> LinkedTypeOf(std::span<const LinkedObject> objects);

}  // namespace trelo::ets
