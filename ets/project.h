// Reading an ETS project file (.knxproj, ETS 4, 5 and 6): a zip that holds
// P-XXXX/project.xml (the project's name and address style) and P-XXXX/0.xml
// (the group ranges and addresses), or, for a protected project, P-XXXX.zip
// with both inside, encrypted.
//
// Every member is inflated under one bound for the whole project (see
// InflationBoundFor), so a zip bomb is refused, not obeyed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ets/group_addresses.h"

namespace trelo::ets {

// True when the bytes start like a zip archive (an ETS project).
[[nodiscard]] bool LooksLikeZip(std::string_view bytes) noexcept;

struct ProjectFailure {
    enum class Kind { NeedsPassword, WrongPassword, Damaged, TooLarge } kind;
    std::string what;
};

// Reads a project's group addresses; `password` is nullopt when the user gave none.
// A protected project of ETS 4 or 5 takes the password as it is; one of ETS 6
// takes the password derived from it (Ets6ArchivePassword).
[[nodiscard]] std::variant<GroupAddressFile, ProjectFailure> ReadProject(std::string_view bytes,
                                                                         const std::optional<std::string>& password);

// A group address as ListProject hands it on; the views last until the call
// returns.
struct ListedAddress {
    AddressStyle style = AddressStyle::ThreeLevel;  // the project's
    std::uint16_t value = 0;
    std::string_view name;
    std::optional<std::string_view> dpt;  // none when the project has none
    std::string_view description;
    bool central = false;
    bool unfiltered = false;
    std::optional<std::string_view> security;
    std::span<const std::string_view> ranges;  // names of the enclosing ranges, outermost first
    std::optional<std::string_view> linkedType;  // only when `dpt` is none: what the objects give
    std::span<const LinkedObject> objects;       // in the order of devices and numbers
};

// A listed address as the model keeps it (its views copied), for comparing
// the listing with ReadProject.
[[nodiscard]] GroupAddress ModelOf(const ListedAddress& listed);

class ProjectListener {
public:
    // false stops the listing: what the addresses go to has gone away.
    virtual bool Address(const ListedAddress& address) = 0;
    // One line of what the listing could not complete (see GroupAddressFile::notes),
    // told before the addresses.
    virtual void Note(std::string_view) {}

protected:
    ~ProjectListener() = default;
};

// Reads a project as ReadProject does and hands its addresses to `listener`
// in file order, keeping no model: memory stays about the size of the
// inflated 0.xml. Nothing is handed on unless the whole project is read and
// sound, so a refused project lists nothing. A listener that stops is no
// failure.
[[nodiscard]] std::optional<ProjectFailure> ListProject(std::string_view bytes,
                                                        const std::optional<std::string>& password,
                                                        ProjectListener& listener);

// What the zip archive in the file at `path` is when it holds no project (a
// product database, an OPC export, or no project at all), as ReadProject
// would name it, told from the archive's directory alone; nullopt when it
// holds a project or its directory cannot be read (ReadProject says why).
[[nodiscard]] std::optional<std::string> ZipWithoutProjectAt(const std::string& path);

// The most that the members of any project may inflate to, together.
inline constexpr std::uint64_t kLargestInflation = std::uint64_t{512} << 20;

// How many bytes the members of a project of `archiveSize` bytes may inflate
// to, together: 64 times the archive, at least 64 MiB, at most
// kLargestInflation. Real projects inflate about ten to thirty times.
[[nodiscard]] std::uint64_t InflationBoundFor(std::size_t archiveSize) noexcept;

}  // namespace trelo::ets
