// ETS XML group-address exports: <GroupAddress-Export> with nested
// <GroupRange Name RangeStart RangeEnd> and <GroupAddress Name Address ...>,
// where Address is in the project's style ("1/2/3", "1/515" or "2563").
//
// Converting rewrites the text, not a parsed tree written anew: only Address
// values change, and GroupRange tags that the target style lacks are taken out
// or ones it needs put in, so the encoding, quoting, whitespace, comments and
// byte-order mark of the file stay as they were.
#pragma once

#include <string>
#include <string_view>

#include "ets/file_results.h"

namespace trelo::ets {

// True when the bytes, after a byte-order mark and blanks, start with "<".
[[nodiscard]] bool LooksLikeXml(std::string_view bytes) noexcept;

// A document type declaration is refused whole: entities that expand are no
// part of an ETS export, and an expanding one is how an XML bomb works.
[[nodiscard]] ReadResult ReadXmlExport(std::string_view bytes);

[[nodiscard]] ConvertResult ConvertXmlExport(std::string_view bytes, AddressStyle target);

// A project's group addresses as an ETS XML group-address export in `target`
// style, the groups the target lacks named in `dropped` (without a line).
[[nodiscard]] ConvertedFile WriteXmlExportNamingDropped(const GroupAddressFile& file, AddressStyle target,
                                                        WrittenTypes types = WrittenTypes::Own);
[[nodiscard]] std::string WriteXmlExport(const GroupAddressFile& file, AddressStyle target,
                                         WrittenTypes types = WrittenTypes::Own);

}  // namespace trelo::ets
