// Reading the application programs of a project in the process alone,
// element by element, side by side in one run:
//   ScanMember          zlib inflating a piece at a time into the scanner's
//                       room (what the listing uses)
//   LibzipPieces        libzip inflating (zip_fread) a piece at a time, the
//                       same scanner
//   WholeThenScanXml    the member inflated whole by libdeflate (ZipArchive::
//                       Read), then ScanXml: fast, but holds the whole member
//   InflateOnly         ScanMember's inflation alone, nothing scanned
//   PieceScanner/N      the scanner alone over the inflated text held in
//                       memory, in pieces of N bytes; ScanXml over it whole
// The project is the first argument (bench/make_ets_project.py --programs);
// every M-XXXX/M-XXXX_A-....xml member of it is read per iteration.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ets/member_scan.h"
#include "ets/xml_scanner.h"
#include "ets/zip_archive.h"

namespace {

using namespace trelo::ets;

constexpr std::uint64_t kBound = std::uint64_t{1} << 32;

// Counts what a reader of objects would look at, so that nothing is skipped.
struct CountingSink final : XmlSink {
    std::size_t elements = 0;
    std::size_t attributes = 0;
    bool Start(std::string_view name, std::span<const XmlAttribute> list) override {
        elements += name.size() != 0;
        attributes += list.size();
        return true;
    }
    bool End() override { return true; }
};

std::string g_bytes;
std::vector<std::size_t> g_programs;
std::uint64_t g_programBytes = 0;

const ZipArchive& Archive() {
    static const ZipArchive archive = [] {
        auto opened = ZipArchive::Open(g_bytes);
        return std::move(std::get<ZipArchive>(opened));
    }();
    return archive;
}

void Finish(benchmark::State& state, const CountingSink& sink) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_programBytes));
    state.counters["elements"] = static_cast<double>(sink.elements);
}

void BM_ScanMember(benchmark::State& state) {
    CountingSink sink;
    for (auto _ : state) {
        sink = {};
        for (const std::size_t index : g_programs) {
            InflationBudget budget{kBound, kBound};
            if (ScanMember(Archive(), index, std::nullopt, budget, sink)) state.SkipWithError("refused");
        }
    }
    Finish(state, sink);
}

void BM_LibzipPieces(benchmark::State& state) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(g_bytes.data(), g_bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    CountingSink sink;
    for (auto _ : state) {
        sink = {};
        for (const std::size_t index : g_programs) {
            zip_file_t* file = zip_fopen_index(archive, index, 0);
            XmlPieceScanner scanner(sink);
            for (;;) {
                const std::span<char> room = scanner.Room(128 * 1024).first(128 * 1024);
                const zip_int64_t got = zip_fread(file, room.data(), room.size());
                if (got < 0) state.SkipWithError("libzip refused");
                if (got <= 0) break;
                if (scanner.Add(static_cast<std::size_t>(got))) state.SkipWithError("refused");
            }
            if (scanner.Finish()) state.SkipWithError("refused");
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    Finish(state, sink);
}

void BM_WholeThenScanXml(benchmark::State& state) {
    CountingSink sink;
    for (auto _ : state) {
        sink = {};
        for (const std::size_t index : g_programs) {
            InflationBudget budget{kBound, kBound};
            auto bytes = Archive().Read(index, std::nullopt, budget);
            if (ScanXml(std::get<MemberBytes>(bytes).view(), sink)) state.SkipWithError("refused");
        }
    }
    Finish(state, sink);
}

void BM_InflateOnly(benchmark::State& state) {
    std::vector<char> room(128 * 1024);
    for (auto _ : state) {
        for (const std::size_t index : g_programs) {
            InflationBudget budget{kBound, kBound};
            auto pieces = std::get<MemberPieces>(Archive().ReadInPieces(index, std::nullopt, budget));
            for (;;) {
                auto got = pieces.Next(room);
                if (!std::holds_alternative<std::size_t>(got)) state.SkipWithError("refused");
                if (!std::holds_alternative<std::size_t>(got) || std::get<std::size_t>(got) == 0) break;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_programBytes));
}

const std::string& FirstProgramText() {
    static const std::string text = [] {
        InflationBudget budget{kBound, kBound};
        auto bytes = Archive().Read(g_programs.front(), std::nullopt, budget);
        return std::string(std::get<MemberBytes>(bytes).view());
    }();
    return text;
}

void BM_PieceScanner(benchmark::State& state) {
    const std::string& text = FirstProgramText();
    const auto piece = static_cast<std::size_t>(state.range(0));
    CountingSink sink;
    for (auto _ : state) {
        sink = {};
        XmlPieceScanner scanner(sink);
        for (std::size_t at = 0; at < text.size(); at += piece) {
            if (scanner.Feed(std::string_view(text).substr(at, piece))) state.SkipWithError("refused");
        }
        if (scanner.Finish()) state.SkipWithError("refused");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ScanXmlWhole(benchmark::State& state) {
    const std::string& text = FirstProgramText();
    CountingSink sink;
    for (auto _ : state) {
        sink = {};
        if (ScanXml(text, sink)) state.SkipWithError("refused");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: member_scan_bench [benchmark options] PROJECT.knxproj\n");
        return 2;
    }
    // Read into room of its exact size, so that the peak memory grows with
    // the archive no more than the archive does.
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    g_bytes.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(g_bytes.data(), static_cast<std::streamsize>(g_bytes.size()));
    auto opened = ZipArchive::Open(g_bytes);
    if (!std::holds_alternative<ZipArchive>(opened)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::get<ZipFailure>(opened).what.c_str());
        return 1;
    }
    // The sizes from the directory: inflating a program here would put the
    // whole of it in the process's peak memory, which the script measures.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(g_bytes.data(), g_bytes.size(), 0, &error);
    zip_t* directory = zip_open_from_source(source, ZIP_RDONLY, &error);
    for (std::size_t i = 0; i < Archive().MemberCount(); ++i) {
        const std::string_view name = Archive().NameAt(i);
        zip_stat_t stat;
        if (name.starts_with("M-") && name.find("_A-") != std::string_view::npos && name.ends_with(".xml") &&
            zip_stat_index(directory, i, 0, &stat) == 0) {
            g_programs.push_back(i);
            g_programBytes += stat.size;
        }
    }
    zip_discard(directory);
    if (g_programs.empty()) {
        std::fprintf(stderr, "%s holds no application program\n", argv[1]);
        return 1;
    }
    benchmark::RegisterBenchmark("ScanMember", BM_ScanMember)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LibzipPieces", BM_LibzipPieces)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WholeThenScanXml", BM_WholeThenScanXml)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("InflateOnly", BM_InflateOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PieceScanner", BM_PieceScanner)
        ->Unit(benchmark::kMillisecond)
        ->Arg(16 << 10)
        ->Arg(64 << 10)
        ->Arg(128 << 10)
        ->Arg(256 << 10)
        ->Arg(1 << 20);
    benchmark::RegisterBenchmark("ScanXmlWhole", BM_ScanXmlWhole)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
