// The conversion of an ETS CSV export in the process alone, without process
// start or output: the part of `bench/ets_csv_bench.sh` that the ETS code
// pays. The export is the one that script makes (1/1 layout, free style,
// every address from 1 to 65,535, quoted fields, CRLF). ROWS=N in the
// environment makes it N rows long instead (2,048 rows stay in the cache).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <variant>

#include "ets/csv_export.h"

namespace {

const std::string& Export() {
    static const std::string text = [] {
        std::string out =
            "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\";\"Security\"\r\n";
        const int last = std::getenv("ROWS") ? std::atoi(std::getenv("ROWS")) : 65535;
        for (int v = 1; v <= last; ++v) {
            out += "\"Kanal " + std::to_string(v) + " Schalten\";\"" + std::to_string(v) + "\";\"\";\"\";\"Aktor " +
                   std::to_string(v / 8) + "\";\"DPST-1-1\";\"Auto\"\r\n";
        }
        return out;
    }();
    return text;
}

void BM_ConvertCsvExportToThreeLevel(benchmark::State& state) {
    const std::string& text = Export();
    for (auto _ : state) {
        auto edited = trelo::ets::ConvertCsvExportAsEdits(text, trelo::ets::AddressStyle::ThreeLevel);
        if (!std::holds_alternative<trelo::ets::EditedExport>(edited)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(edited);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertCsvExportToThreeLevel)->Unit(benchmark::kMillisecond);

void BM_ReadCsvExport(benchmark::State& state) {
    const std::string& text = Export();
    for (auto _ : state) {
        auto read = trelo::ets::ReadCsvExport(text);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCsvExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
