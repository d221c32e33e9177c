#include "ets/zip_archive.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace trelo::ets {

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

std::string LibzipText(zip_error_t& error) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string BoundText(std::uint64_t bytes) { return std::to_string(bytes / kMiB) + " MiB"; }

ZipFailure SizeDiffersFromHeader(const std::string& name) {
    return {ZipProblem::Damaged, name + " is damaged (its size differs from its header)"};
}

// Up to `room` bytes of an opened member as libzip gives them; 0 at its end.
std::variant<std::size_t, ZipFailure> ReadFromLibzip(zip_file_t* file, char* out, std::size_t room,
                                                     const std::string& name, bool encrypted, bool storedWithoutCrc) {
    const zip_int64_t got = zip_fread(file, out, room);
    if (got < 0) {
        const int code = zip_error_code_zip(zip_file_get_error(file));
        if (storedWithoutCrc && code == ZIP_ER_CRC) {
            return ZipFailure{ZipProblem::Damaged, name +
                                                       " is a stored WinZip AES member without CRC (AE-2), which libzip " +
                                                       zip_libzip_version() + " cannot read"};
        }
        // A wrong key that passes the one- or two-byte check of the
        // header still yields garbage: bad data or a failed checksum.
        if (encrypted && (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_CRC || code == ZIP_ER_COMPRESSED_DATA ||
                          code == ZIP_ER_ZLIB)) {
            return ZipFailure{ZipProblem::WrongPassword, name + ": wrong password"};
        }
        return ZipFailure{ZipProblem::Damaged, name + " is damaged (" + zip_file_strerror(file) + ")"};
    }
    return static_cast<std::size_t>(got);
}

// Reads one opened member to its end into memory. A deflated member comes
// from libzip still deflated and is inflated here whole, with libdeflate, into
// a buffer of the size its header declares.
class MemberReader {
public:
    MemberReader(zip_file_t* file, std::string name, bool encrypted, std::uint64_t bound, bool storedWithoutCrc)
        : file_(file),
          name_(std::move(name)),
          encrypted_(encrypted),
          bound_(bound),
          storedWithoutCrc_(storedWithoutCrc) {}

    // The member's bytes as libzip gives them, at most `limit` of them; `expected`
    // sizes the buffer first.
    std::variant<MemberBytes, ZipFailure> ReadAll(std::uint64_t expected, std::uint64_t limit) {
        // One byte of room past the expected size shows a member that runs
        // further than its header says; the buffer grows until the limit.
        MemberBytes bytes(static_cast<std::size_t>(std::min(expected, limit) + 1));
        std::size_t filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (filled > limit) {
                    return TooLarge();
                }
                const std::uint64_t grown = std::max<std::uint64_t>(2 * bytes.size(), 64 * 1024);
                bytes.Grow(static_cast<std::size_t>(std::min(grown, limit + 1)));
            }
            auto got = Plain(bytes.data() + filled, bytes.size() - filled);
            if (const auto* failure = std::get_if<ZipFailure>(&got)) {
                return *failure;
            }
            const std::size_t count = std::get<std::size_t>(got);
            if (count == 0) {
                break;
            }
            filled += count;
            if (filled > limit) {
                return TooLarge();
            }
        }
        bytes.Shrink(filled);
        return bytes;
    }

    // The member's deflated data (`compressed` bytes at most, as the
    // directory says) inflated into a buffer of the `declared` size, never
    // further: a member that runs past its header's size is damaged, whether
    // or not it would also run past the bound, so nothing is inflated twice
    // to tell which.
    std::variant<MemberBytes, ZipFailure> Inflate(std::uint64_t compressed, std::uint64_t declared) {
        // libzip checks a WinZip AES member's authentication code at the
        // member's end, so the deflated data is read to it.
        auto deflated = ReadAll(compressed, compressed);
        if (auto* failure = std::get_if<ZipFailure>(&deflated)) {
            if (failure->problem == ZipProblem::TooLarge) {
                failure->problem = ZipProblem::Damaged;
                failure->what = name_ + " is damaged (its data runs past its stated size)";
            }
            return *failure;
        }
        const MemberBytes& input = std::get<MemberBytes>(deflated);
        const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
            libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
        if (decompressor == nullptr) {
            return ZipFailure{ZipProblem::Damaged, name_ + ": no memory to inflate it"};
        }
        MemberBytes bytes(static_cast<std::size_t>(declared));
        std::size_t inflated = 0;
        const libdeflate_result result = libdeflate_deflate_decompress(decompressor.get(), input.data(), input.size(),
                                                                       bytes.data(), bytes.size(), &inflated);
        if (result != LIBDEFLATE_SUCCESS && encrypted_) {
            // A wrong key that passes the one- or two-byte check of the
            // header still yields garbage, which may inflate to anything.
            return ZipFailure{ZipProblem::WrongPassword, name_ + ": wrong password"};
        }
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            return SizeDiffersFromHeader(name_);
        }
        if (result != LIBDEFLATE_SUCCESS) {
            return ZipFailure{ZipProblem::Damaged, name_ + " is damaged (bad deflate data)"};
        }
        bytes.Shrink(inflated);
        return bytes;
    }

private:
    ZipFailure TooLarge() const { return {ZipProblem::TooLarge, name_ + " inflates past " + BoundText(bound_)}; }

    // Up to `room` bytes as libzip gives them; 0 at the end.
    std::variant<std::size_t, ZipFailure> Plain(char* out, std::size_t room) {
        return ReadFromLibzip(file_, out, room, name_, encrypted_, storedWithoutCrc_);
    }

    zip_file_t* file_;
    std::string name_;
    bool encrypted_;
    std::uint64_t bound_;
    bool storedWithoutCrc_;
};

}  // namespace

void ZipArchive::Closer::operator()(zip* archive) const noexcept { zip_discard(archive); }

std::variant<ZipArchive, ZipFailure> ZipArchive::Open(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        return ZipFailure{ZipProblem::Damaged, LibzipText(error)};
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        const std::string detail = LibzipText(error);
        if (code == ZIP_ER_NOZIP && !bytes.starts_with("PK")) {
            return ZipFailure{ZipProblem::NotAZip, "not a zip archive"};
        }
        // An archive cut short loses the directory at its end, which libzip
        // reports as no zip at all: for a file that starts like one, that is damage.
        return ZipFailure{ZipProblem::Damaged, "the zip archive is damaged or incomplete (" + detail + ")"};
    }
    return ZipArchive(archive);
}

std::variant<ZipArchive, ZipFailure> ZipArchive::OpenDirectoryAt(const std::string& path) {
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        return ZipFailure{ZipProblem::Damaged, LibzipText(error)};
    }
    return ZipArchive(archive);
}

std::size_t ZipArchive::MemberCount() const noexcept {
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    return count < 0 ? 0 : static_cast<std::size_t>(count);
}

std::string_view ZipArchive::NameAt(std::size_t index) const noexcept {
    const char* name = zip_get_name(archive_.get(), index, 0);
    return name == nullptr ? std::string_view{} : std::string_view(name);
}

bool ZipArchive::IsEncrypted(std::size_t index) const noexcept {
    zip_stat_t stat;
    return zip_stat_index(archive_.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
           stat.encryption_method != ZIP_EM_NONE;
}

bool ZipArchive::IsAesEncrypted(std::size_t index) const noexcept {
    zip_stat_t stat;
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0) {
        return false;
    }
    return stat.encryption_method == ZIP_EM_AES_128 || stat.encryption_method == ZIP_EM_AES_192 ||
           stat.encryption_method == ZIP_EM_AES_256;
}

// A member opened for reading, with what its directory entry says of it.
struct ZipArchive::OpenedMember {
    std::string name;
    zip_stat_t stat;
    bool encrypted = false;
    bool aes = false;
    // Deflated members are taken from libzip still deflated (decrypted, and
    // for WinZip AES with its authentication code checked) and inflated here,
    // and their CRC checked here. Besides saving a copy, this reads WinZip AES
    // members of the second kind (AE-2), which carry no CRC: libzip 1.7 checks
    // one anyway and refuses them (fixed in libzip 1.8).
    bool inflateHere = false;
    // libzip 1.7 checks the missing CRC of such a member when it is not
    // deflated either; ETS deflates its members.
    bool storedWithoutCrc = false;
    std::uint64_t limit = 0;     // the budget left
    std::uint64_t declared = 0;  // the size the header states, 0 when it states none
    std::uint64_t compressed = 0;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file{nullptr, zip_fclose};

    [[nodiscard]] bool SizeStated() const noexcept { return (stat.valid & ZIP_STAT_SIZE) != 0; }
    [[nodiscard]] bool CrcToCheck() const noexcept {
        const bool carriesCrc = !aes || stat.crc != 0;
        return inflateHere && carriesCrc && (stat.valid & ZIP_STAT_CRC) != 0;
    }
};

std::variant<ZipArchive::OpenedMember, ZipFailure> ZipArchive::OpenMember(std::size_t index,
                                                                          const std::optional<std::string>& password,
                                                                          const InflationBudget& budget) const {
    OpenedMember member;
    member.name = std::string(NameAt(index));
    const std::string& name = member.name;
    zip_stat_t& stat = member.stat;
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0) {
        return ZipFailure{ZipProblem::Damaged, name + ": " + zip_strerror(archive_.get())};
    }
    member.encrypted = IsEncrypted(index);
    member.aes = IsAesEncrypted(index);
    // Asked first: libzip 1.7 leaks a little memory when it finds out itself.
    if (member.encrypted && zip_encryption_method_supported(stat.encryption_method, 0) == 0) {
        return ZipFailure{ZipProblem::Damaged, name + " is encrypted with a method that cannot be read"};
    }
    if (member.encrypted && !password) {
        return ZipFailure{ZipProblem::NeedsPassword, name + " is encrypted"};
    }
    member.limit = budget.remaining;
    member.declared = member.SizeStated() ? stat.size : 0;
    if (member.declared > member.limit) {
        return ZipFailure{ZipProblem::TooLarge, name + " inflates past " + BoundText(budget.bound)};
    }
    member.inflateHere = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method == ZIP_CM_DEFLATE;
    zip_file_t* file = zip_fopen_index_encrypted(archive_.get(), index, member.inflateHere ? ZIP_FL_COMPRESSED : 0,
                                                 member.encrypted ? password->c_str() : nullptr);
    if (file == nullptr) {
        const int code = zip_error_code_zip(zip_get_error(archive_.get()));
        if (code == ZIP_ER_WRONGPASSWD) {
            return ZipFailure{ZipProblem::WrongPassword, name + ": wrong password"};
        }
        if (code == ZIP_ER_NOPASSWD) {
            return ZipFailure{ZipProblem::NeedsPassword, name + " is encrypted"};
        }
        return ZipFailure{ZipProblem::Damaged, name + ": " + zip_strerror(archive_.get())};
    }
    member.file.reset(file);
    member.storedWithoutCrc = !member.inflateHere && member.aes && stat.crc == 0;
    // Without a stated size a deflated member may take the whole bound.
    member.compressed = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : member.limit;
    return member;
}

std::variant<MemberBytes, ZipFailure> ZipArchive::Read(std::size_t index, const std::optional<std::string>& password,
                                                       InflationBudget& budget) const {
    auto opened = OpenMember(index, password, budget);
    if (auto* failure = std::get_if<ZipFailure>(&opened)) {
        return std::move(*failure);
    }
    const OpenedMember& member = std::get<OpenedMember>(opened);
    const std::string& name = member.name;
    MemberReader reader(member.file.get(), name, member.encrypted, budget.bound, member.storedWithoutCrc);
    auto read = member.inflateHere ? reader.Inflate(member.compressed, member.declared)
                                   : reader.ReadAll(member.declared, member.limit);
    if (const auto* bytes = std::get_if<MemberBytes>(&read)) {
        if (member.SizeStated() && bytes->size() != member.stat.size) {
            return SizeDiffersFromHeader(name);
        }
        if (member.CrcToCheck() && libdeflate_crc32(0, bytes->data(), bytes->size()) != member.stat.crc) {
            if (member.encrypted) {
                return ZipFailure{ZipProblem::WrongPassword, name + ": wrong password"};
            }
            return ZipFailure{ZipProblem::Damaged, name + " is damaged (CRC error)"};
        }
        budget.remaining -= bytes->size();
    }
    return read;
}

// The deflated bytes are read ahead in pieces of this size: zlib inflates
// some ten times as much from each.
constexpr std::size_t kDeflatedPiece = 64 * 1024;

struct MemberPieces::State {
    State(ZipArchive::OpenedMember opened, InflationBudget& charged) : member(std::move(opened)), budget(charged) {}
    ~State() {
        if (inflating) inflateEnd(&stream);
    }

    ZipArchive::OpenedMember member;
    InflationBudget& budget;
    z_stream stream{};
    bool inflating = false;
    bool streamEnded = false;
    bool done = false;
    std::unique_ptr<unsigned char[]> deflated;
    std::uint64_t deflatedRead = 0;
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;

    ZipFailure Fail(ZipFailure failure) {
        done = true;
        return failure;
    }

    ZipFailure BadData() {
        // A wrong key that passes the one- or two-byte check of the header
        // still yields garbage, which may inflate to anything.
        if (member.encrypted) return Fail({ZipProblem::WrongPassword, member.name + ": wrong password"});
        return Fail({ZipProblem::Damaged, member.name + " is damaged (bad deflate data)"});
    }

    // The next deflated bytes into `deflated`; 0 at the member's end.
    std::variant<std::size_t, ZipFailure> ReadDeflated() {
        auto got = ReadFromLibzip(member.file.get(), reinterpret_cast<char*>(deflated.get()), kDeflatedPiece,
                                  member.name, member.encrypted, member.storedWithoutCrc);
        if (const auto* count = std::get_if<std::size_t>(&got)) {
            deflatedRead += *count;
            if (deflatedRead > member.compressed) {
                return Fail({ZipProblem::Damaged, member.name + " is damaged (its data runs past its stated size)"});
            }
        } else {
            done = true;
        }
        return got;
    }

    std::variant<std::size_t, ZipFailure> Inflate(std::span<char> room) {
        if (!inflating) {
            // Raw deflate data, as a zip member holds it: no zlib header.
            if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
                return Fail({ZipProblem::Damaged, member.name + ": no memory to inflate it"});
            }
            inflating = true;
            deflated = std::make_unique_for_overwrite<unsigned char[]>(kDeflatedPiece);
        }
        stream.next_out = reinterpret_cast<Bytef*>(room.data());
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(room.size(), 1u << 30));
        const uInt offered = stream.avail_out;
        while (stream.avail_out != 0 && !streamEnded) {
            if (stream.avail_in == 0) {
                auto got = ReadDeflated();
                if (auto* failure = std::get_if<ZipFailure>(&got)) return std::move(*failure);
                const std::size_t count = std::get<std::size_t>(got);
                // The data ends before the deflate stream does.
                if (count == 0) return BadData();
                stream.next_in = deflated.get();
                stream.avail_in = static_cast<uInt>(count);
            }
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                streamEnded = true;
            } else if (result != Z_OK) {
                return BadData();
            }
        }
        const std::size_t count = offered - stream.avail_out;
        produced += count;
        // Never further than the header says: a member that runs past its
        // size is damaged, whether or not it would also run past the bound.
        if (produced > (member.SizeStated() ? member.declared : member.limit)) {
            if (member.encrypted) return BadData();
            return Fail(member.SizeStated() ? SizeDiffersFromHeader(member.name)
                                            : ZipFailure{ZipProblem::TooLarge,
                                                         member.name + " inflates past " + BoundText(budget.bound)});
        }
        if (member.CrcToCheck()) {
            crc = libdeflate_crc32(crc, room.data(), count);
        }
        return count;
    }

    std::variant<std::size_t, ZipFailure> Stored(std::span<char> room) {
        auto got = ReadFromLibzip(member.file.get(), room.data(), room.size(), member.name, member.encrypted,
                                  member.storedWithoutCrc);
        if (auto* failure = std::get_if<ZipFailure>(&got)) return Fail(std::move(*failure));
        const std::size_t count = std::get<std::size_t>(got);
        produced += count;
        if (produced > member.limit) {
            return Fail({ZipProblem::TooLarge, member.name + " inflates past " + BoundText(budget.bound)});
        }
        return count;
    }

    // At the member's end: what comes after the deflate stream is read to
    // the end too, since libzip checks a WinZip AES member's authentication
    // code there; then the size and the CRC.
    std::optional<ZipFailure> Close() {
        done = true;
        if (member.inflateHere) {
            for (;;) {
                auto got = ReadDeflated();
                if (auto* failure = std::get_if<ZipFailure>(&got)) return std::move(*failure);
                if (std::get<std::size_t>(got) == 0) break;
            }
        }
        if (member.SizeStated() && produced != member.stat.size) {
            return SizeDiffersFromHeader(member.name);
        }
        if (member.CrcToCheck() && crc != member.stat.crc) {
            if (member.encrypted) return ZipFailure{ZipProblem::WrongPassword, member.name + ": wrong password"};
            return ZipFailure{ZipProblem::Damaged, member.name + " is damaged (CRC error)"};
        }
        budget.remaining -= produced;
        return std::nullopt;
    }
};

MemberPieces::MemberPieces(std::unique_ptr<State> state) : state_(std::move(state)) {}
MemberPieces::MemberPieces(MemberPieces&&) noexcept = default;
MemberPieces& MemberPieces::operator=(MemberPieces&&) noexcept = default;
MemberPieces::~MemberPieces() = default;

std::variant<std::size_t, ZipFailure> MemberPieces::Next(std::span<char> room) {
    State& state = *state_;
    if (state.done) return std::size_t{0};
    if (!room.empty() && !(state.member.inflateHere && state.streamEnded)) {
        auto got = state.member.inflateHere ? state.Inflate(room) : state.Stored(room);
        if (std::holds_alternative<ZipFailure>(got) || std::get<std::size_t>(got) != 0) return got;
    }
    if (auto failure = state.Close()) return std::move(*failure);
    return std::size_t{0};
}

std::variant<MemberPieces, ZipFailure> ZipArchive::ReadInPieces(std::size_t index,
                                                                 const std::optional<std::string>& password,
                                                                 InflationBudget& budget) const {
    auto opened = OpenMember(index, password, budget);
    if (auto* failure = std::get_if<ZipFailure>(&opened)) {
        return std::move(*failure);
    }
    return MemberPieces(std::make_unique<MemberPieces::State>(std::move(std::get<OpenedMember>(opened)), budget));
}

}  // namespace trelo::ets
