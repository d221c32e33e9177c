// The fast path of reading an address text, and the only place in the
// conversion that trades plainness for speed.
//
// Nearly every text that users type, paste or feed to trelo-cli is plain:
// decimal parts of one to nine digits between one or two slashes, or a text
// of at most four bytes without a slash (hex digits, or a short refused
// text). ReadPlainAddress reads those in one pass over the bytes and gives
// the same AddressReading as ReadAddress (notations.h); any other text gives
// nothing and takes the general path.
//
// What it pays for, measured by the project's own benchmarks (budgets in
// bench/README.md):
//   - EvaluateInput on the mixed corpus: bench/evaluate_bench.cpp, BM_EvaluateInputMix;
//   - trelo-cli on 1,000,000 addresses: bench/cli_bench.sh.
// Proof of equality: tests/conversion/fast_reading_test.cpp compares it with
// ReadAddress on every valid notation text, and the fuzz target compares the
// two on every input it makes.
#pragma once

#include <optional>
#include <string_view>

#include "conversion/notations.h"

namespace trelo {

// The reading of a plain text, exactly as ReadAddress gives it; nothing for
// a text that is not plain.
[[nodiscard]] std::optional<AddressReading> ReadPlainAddress(std::string_view text) noexcept;

}  // namespace trelo
