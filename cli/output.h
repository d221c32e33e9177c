// Printing records: tab-separated lines for people and cut/awk, or JSON Lines.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "cli/records.h"

namespace trelo::cli {

enum class Format { Table, JsonLines };

// Collects output in a buffer of fixed size and hands it to standard output
// in large writes, so that a million records cost a few hundred system calls
// and a line of any length costs no more than the line itself once more.
class RecordPrinter {
public:
    explicit RecordPrinter(Format format);
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;

    void Print(const Record& record);
    // Writes what is buffered. Once a write has failed, nothing more is
    // written: Flush returns false from then on and error() says why.
    bool Flush();
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    void PrintTableLine(const Record& record);
    void PrintJsonObject(const Record& record);
    // Writes one field's text, escaped for the format unless `plain`.
    void PutField(const Record& record, DisplayField field, bool plain);
    void PutTableCell(std::string_view text, bool escapeNonAscii);
    void PutJsonString(std::string_view text, bool plain);

    // Room for `length` more characters, at most kRecordRoom, at the end of
    // the buffer; Commit says how many were written there.
    [[nodiscard]] char* Room(std::size_t length);
    void Commit(const char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // Copies `text` of any length, flushing as the buffer fills.
    void Put(std::string_view text);

    Format format_;
    std::unique_ptr<char[]> buffer_;  // [0, used_) is the output not yet written
    std::size_t used_ = 0;
    int error_ = 0;
    std::string scratch_;
};

}  // namespace trelo::cli
