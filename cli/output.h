// Printing records: tab-separated lines for people and cut/awk, or JSON Lines.
#pragma once

#include <cstdio>
#include <string>

#include "cli/records.h"

namespace trelo::cli {

enum class Format { Table, JsonLines };

// Collects output in a buffer and hands it to the stream in large writes, so
// that a million records cost a few hundred system calls.
class RecordPrinter {
public:
    RecordPrinter(std::FILE* stream, Format format);
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;
    ~RecordPrinter() { Flush(); }

    void Print(const Record& record);
    void Flush();

private:
    void PrintTableLine(const Record& record, bool plain);
    void PrintJsonObject(const Record& record, bool plain);
    // Writes one field's text, escaped unless `plain`.
    void PutField(const Record& record, DisplayField field, bool plain);

    // Room for `length` more characters at the end of the buffer; Commit says
    // how many were written there.
    [[nodiscard]] char* Room(std::size_t length);
    void Commit(const char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void Put(std::string_view text);

    std::FILE* stream_;
    Format format_;
    std::string buffer_;  // sized once; [0, used_) is the output not yet written
    std::size_t used_ = 0;
    std::string scratch_;
};

}  // namespace trelo::cli
