// EvaluateInput on a mix of notations, and on texts of many megabytes.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "conversion/evaluation.h"
#include "conversion/stepping.h"

namespace {

// Shown, refused and unchanged texts in each notation, as users type them.
constexpr std::array<std::string_view, 12> kMix = {
    "1/2/3", "1/515", "0A03", "7fff", "15/7/255", "0/2047", "8000", "G", "1/x", " 1/2", "", "31/7/255",
};

void BM_EvaluateInputMix(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trelo::EvaluateInput(kMix[i]));
        i = i + 1 == kMix.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateInputMix);

void BM_EvaluateInputThreeLevel(benchmark::State& state) {
    std::string text = "13/5/201";
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(trelo::EvaluateInput(text));
    }
}
BENCHMARK(BM_EvaluateInputThreeLevel);

void BM_StepAddress(benchmark::State& state) {
    // Taken from an array so that the optimiser cannot fold the step away.
    constexpr std::array<std::string_view, 4> kFields = {"0B2C", "7FFF", "000", "07ff"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(trelo::StepAddress(kFields[i], "1", trelo::StepDirection::Up));
        i = (i + 1) & 3;
    }
}
BENCHMARK(BM_StepAddress);

// Ten megabytes: refused (no slash), unchanged (one slash), and shown (blanks
// before a 2-level address, all copied into the fields).
void BM_EvaluateInputTenMegabytes(benchmark::State& state) {
    std::string text;
    switch (state.range(0)) {
        case 0: text.assign(10'000'000, '7'); break;
        case 1: text.assign(10'000'000, '7'); text += "/1"; break;
        default: text.assign(10'000'000, ' '); text += "1/2"; break;
    }
    for (auto _ : state) benchmark::DoNotOptimize(trelo::EvaluateInput(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EvaluateInputTenMegabytes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
