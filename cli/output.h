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
    void AppendField(const Record& record, DisplayField field, bool plain);

    std::FILE* stream_;
    Format format_;
    std::string buffer_;
    std::string scratch_;
};

}  // namespace trelo::cli
