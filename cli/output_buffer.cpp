#include "cli/output_buffer.h"

#include <algorithm>

#include "cli/output_stream.h"

namespace trelo::cli {

bool OutputBuffer::Flush() {
    const auto length = static_cast<std::size_t>(next_ - bytes_.get());
    next_ = bytes_.get();
    if (error_ == 0 && length != 0) error_ = WriteAll(Stream::Output, std::string_view(bytes_.get(), length));
    return error_ == 0;
}

void OutputBuffer::PutLong(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = std::min(text.size(), kMaxRoom);
        std::memcpy(Room(length), text.data(), length);
        next_ += length;
        text.remove_prefix(length);
    }
}

}  // namespace trelo::cli
