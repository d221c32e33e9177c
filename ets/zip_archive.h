// A zip archive held in memory, read through libzip: its member names, and a
// member's bytes inflated and decrypted under a bound that the caller sets.
//
// A member is inflated into room of the size its header states, which the
// bound caps: one that inflates further is refused as damaged, however far
// it would have grown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ets/member_bytes.h"

struct zip;

namespace trelo::ets {

class MemberPieces;

enum class ZipProblem { NotAZip, Damaged, NeedsPassword, WrongPassword, TooLarge };

struct ZipFailure {
    ZipProblem problem;
    std::string what;
};

// How many bytes the members read so far may still inflate to, together.
struct InflationBudget {
    std::uint64_t remaining = 0;
    std::uint64_t bound = remaining;  // what `remaining` started from, for messages
};

class ZipArchive {
public:
    // Opens the archive in `bytes`, which must outlive it. A truncated archive
    // or one whose directory disagrees with its members is refused here.
    [[nodiscard]] static std::variant<ZipArchive, ZipFailure> Open(std::string_view bytes);
    // Opens the archive in the file at `path` for its member names: only its
    // directory is read, no member and no more of the file.
    [[nodiscard]] static std::variant<ZipArchive, ZipFailure> OpenDirectoryAt(const std::string& path);

    [[nodiscard]] std::size_t MemberCount() const noexcept;
    [[nodiscard]] std::string_view NameAt(std::size_t index) const noexcept;
    [[nodiscard]] bool IsEncrypted(std::size_t index) const noexcept;
    // True when the member is encrypted with WinZip AES rather than the
    // traditional PKWARE scheme.
    [[nodiscard]] bool IsAesEncrypted(std::size_t index) const noexcept;

    // The member's bytes, decrypted with `password` when it is encrypted,
    // taken from `budget`. `name` names the member in messages.
    [[nodiscard]] std::variant<MemberBytes, ZipFailure> Read(std::size_t index,
                                                             const std::optional<std::string>& password,
                                                             InflationBudget& budget) const;

    // The same member opened to be read a piece at a time (see MemberPieces),
    // refused up front for the same reasons as by Read.
    [[nodiscard]] std::variant<MemberPieces, ZipFailure> ReadInPieces(std::size_t index,
                                                                      const std::optional<std::string>& password,
                                                                      InflationBudget& budget) const;

private:
    friend class MemberPieces;
    struct OpenedMember;
    [[nodiscard]] std::variant<OpenedMember, ZipFailure> OpenMember(std::size_t index,
                                                                    const std::optional<std::string>& password,
                                                                    const InflationBudget& budget) const;
    struct Closer {
        void operator()(zip* archive) const noexcept;
    };
    explicit ZipArchive(zip* archive) : archive_(archive) {}
    std::unique_ptr<zip, Closer> archive_;
};

// A member inflated a piece at a time into the caller's room, so that a
// member of any size costs a few buffers of fixed size (zlib's window and the
// deflated bytes read ahead). It checks what Read checks, by the member's
// end: the inflation budget, the size its header states, the CRC, and for a
// WinZip AES member its authentication code. The budget, which must outlive
// it, is charged when the member has been read whole.
class MemberPieces {
public:
    MemberPieces(MemberPieces&&) noexcept;
    MemberPieces& operator=(MemberPieces&&) noexcept;
    ~MemberPieces();

    // The next bytes of the member, up to room.size() of them, written to
    // `room`; 0 once the whole member has been read and found sound. After a
    // failure nothing more is read.
    [[nodiscard]] std::variant<std::size_t, ZipFailure> Next(std::span<char> room);

private:
    friend class ZipArchive;
    struct State;
    explicit MemberPieces(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace trelo::ets
