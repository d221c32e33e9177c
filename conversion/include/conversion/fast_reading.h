// The fast path of reading an address text: the only reading in the
// conversion that does not follow the rules step by step. (The other speed
// details only save allocations and calls; ARCHITECTURE.md lists them all.)
//
// Nearly every text that users type, paste or feed to trelo-cli is plain:
// decimal parts of one to nine digits between one or two slashes, or a text
// of at most four bytes without a slash (hex digits, or a short refused
// text). ReadPlainAddress reads those in one pass over the bytes and gives
// the same AddressReading as ReadAddress (notations.h); any other text gives
// nothing and takes the general path. A text of four to eight bytes, every
// valid 2-level and 3-level address among them, is read as one 64-bit word,
// all bytes at once, so that no branch depends on where a part ends.
//
// What it pays for, measured by the project's own benchmarks (budgets in
// bench/README.md):
//   - EvaluateInput on the mixed corpus: bench/evaluate_bench.cpp, BM_EvaluateInputMix;
//   - trelo-cli on 1,000,000 random addresses: bench/peer_bench.sh, bench/cli_bench.sh.
// How it is held equal to ReadAddress:
//   - tests/conversion/fast_reading_test.cpp, exhaustively: every valid
//     address (0 to 7FFF) as the display writes it (hex in upper and in lower
//     case, 2-level and 3-level with shortest decimal parts), every text of up
//     to four hex digits in any mix of cases (so every spelling of every valid
//     hex address), all of which must take the fast path, and every text of
//     up to five characters over the alphabet "019aF/ -"; then border rows
//     (nine and ten digits in a part, sums that wrap, empty parts and bytes
//     beside a digit or a slash, texts of four and eight bytes);
//   - the fuzz target (fuzz/) compares the two on every input it makes, of
//     up to 4,200 bytes from the seeds in fuzz/corpus, for as long as it runs.
// Longer 2-level and 3-level texts in other spellings than the display's
// (leading zeros, parts beyond the valid range) are met by the fuzzer and
// the border rows only, not exhaustively.
#pragma once

#include <optional>
#include <string_view>

#include "conversion/notations.h"

namespace trelo {

// The reading of a plain text, exactly as ReadAddress gives it; nothing for
// a text that is not plain.
[[nodiscard]] std::optional<AddressReading> ReadPlainAddress(std::string_view text) noexcept;
// The same, written into `reading` (untouched for a text that is not plain):
// for trelo-cli's millions of lines, the reading is made in its place, field
// by field. A reading made elsewhere and copied there at once is read back
// while its stores are still on their way, and waits for them.
[[nodiscard]] bool ReadPlainAddress(std::string_view text, AddressReading& reading) noexcept;

}  // namespace trelo
