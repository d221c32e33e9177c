// Printing records: tab-separated lines for people and cut/awk, or JSON Lines.
#pragma once

#include <string_view>

#include "cli/output_buffer.h"
#include "cli/records.h"

namespace trelo::cli {

enum class Format { Table, JsonLines };

// One cell of a table, escaped so that it holds no tab, line break or other
// character that acts on a terminal; in a text that is not `utf8`, every byte
// beyond ASCII is escaped on its own.
void PutTableCell(OutputBuffer& out, std::string_view text, bool utf8);

class RecordPrinter {
public:
    explicit RecordPrinter(Format format) noexcept : format_(format) {}

    void Print(const Record& record);
    // Writes what is buffered; false once a write has failed (error() says why).
    bool Flush() { return out_.Flush(); }
    [[nodiscard]] int error() const noexcept { return out_.error(); }

private:
    void PrintTableLine(const Record& record);
    void PrintJsonObject(const Record& record);
    // One cell of the table, escaped so that it holds no tab, line break or
    // other character that acts on a terminal.
    void PutEscapedCell(std::string_view text, bool utf8);

    Format format_;
    OutputBuffer out_;
};

}  // namespace trelo::cli
