// The buffer that all of trelo-cli's records are written into: it collects
// output in fixed room and hands it to standard output in large writes, so
// that a million records cost a few hundred system calls and a line of any
// length costs no more than the line itself once more.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace trelo::cli {

class OutputBuffer {
public:
    // The most that Room may ask for at once: a longer text goes through Put.
    static constexpr std::size_t kMaxRoom = 1 << 16;

    OutputBuffer() : bytes_(new char[kSize]), next_(bytes_.get()) {}
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Room for `length` (at most kMaxRoom) more bytes at the end of the
    // buffer; Commit then says where the bytes written there end.
    [[nodiscard]] char* Room(std::size_t length) {
        if (static_cast<std::size_t>(bytes_.get() + kSize - next_) < length) Flush();
        return next_;
    }
    void Commit(char* end) noexcept { next_ = end; }

    // Copies `text` of any length, passing the buffer on as it fills.
    void Put(std::string_view text) {
        if (text.size() <= kMaxRoom) {
            char* out = Room(text.size());
            std::memcpy(out, text.data(), text.size());
            next_ = out + text.size();
            return;
        }
        PutLong(text);
    }
    void Put(char c) {
        char* out = Room(1);
        *out = c;
        next_ = out + 1;
    }

    // Passes the buffer on once it holds enough for a large write.
    void FlushWhenFull() {
        if (next_ - bytes_.get() >= static_cast<std::ptrdiff_t>(kFlushThreshold)) Flush();
    }
    // Writes what is buffered. Once a write has failed, nothing more is
    // written: Flush returns false from then on and error() says why.
    bool Flush();
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    static constexpr std::size_t kFlushThreshold = 1 << 16;
    static constexpr std::size_t kSize = kFlushThreshold + kMaxRoom;

    void PutLong(std::string_view text);

    std::unique_ptr<char[]> bytes_;
    char* next_;  // [bytes_, next_) is the output not yet written
    int error_ = 0;
};

}  // namespace trelo::cli
