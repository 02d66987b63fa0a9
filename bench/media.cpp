// Writing a 4095 x 4095 picture row by row in each format: pixel bytes per second, and the memory the process
// gained while writing (a few rows, not the 48 MB picture). Reading a TrueType font whole, beside FreeType.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include FT_FREETYPE_H

#include "dalvex/font.h"
#include "dalvex/memory.h"
#include "dalvex/picture.h"

namespace {

// The largest square a PICT file holds (its row bytes, 4 x width, stay below 0x3FFE).
constexpr int32_t kSide = 4095;

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 64 rows of gradients, flat runs and noise, used in turn.
const std::vector<std::vector<uint8_t>>& sampleRows() {
    static const std::vector<std::vector<uint8_t>> rows = [] {
        std::mt19937 random(3);
        std::vector<std::vector<uint8_t>> made(64, std::vector<uint8_t>(kSide * 3));
        for (int32_t r = 0; r < 64; ++r) {
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t* p = &made[r][3 * x];
                if ((x / 256 + r) % 3 == 0) {
                    p[0] = p[1] = p[2] = 40;
                } else if ((x / 256 + r) % 3 == 1) {
                    p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(r * 4),
                    p[2] = static_cast<uint8_t>(x >> 4);
                } else {
                    p[0] = static_cast<uint8_t>(random()), p[1] = static_cast<uint8_t>(random()), p[2] = 7;
                }
            }
        }
        return made;
    }();
    return rows;
}

void WritePicture(benchmark::State& state) {
    const int32_t format = static_cast<int32_t>(state.range(0));
    const std::string path = "/tmp/dalvex-bench-picture-" + std::to_string(getpid());
    const auto& rows = sampleRows();
    GarbyTable* table = garbyNew();
    gGarbage = table;
    const long before = peakKilobytes();
    for (auto _ : state) {
        PicSpool* spool = SpoolBeginPICINFO(path.c_str(), format, kSide, kSide);
        for (int32_t y = 0; y < kSide; ++y) SpoolRowPICINFO(spool, rows[y % 64].data());
        if (!SpoolClosePICINFO(spool)) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 3);
    state.counters["peak_growth_MB"] = static_cast<double>(peakKilobytes() - before) / 1024.0;
    gGarbage = nullptr;
    garbyFlushMemory(table);
    std::remove(path.c_str());
}

BENCHMARK(WritePicture)
    ->Arg(PICINFO_BMP)
    ->Arg(PICINFO_PICT)
    ->Arg(PICINFO_TGA)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading a font whole, beside FreeType opening it and loading every glyph's outline unhinted in font units (the
// work ours does once: every outline, composites resolved).
const char* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};

void ReadFont(benchmark::State& state, const char* path) {
    GarbyTable* table = garbyNew();
    gGarbage = table;
    for (auto _ : state) {
        TTFONT* font = Read_TTFONT(path, 3, 1, 0x409);
        if (font->error != TTFONT_OK) state.SkipWithError("font not read");
        benchmark::DoNotOptimize(font->glyphs);
        Free_TTFONT(font);
    }
    gGarbage = nullptr;
    garbyFlushMemory(table);
}

// FreeType's read of every glyph, as timed beside ours.
void freeTypeRead(FT_Library library, const char* path) {
    FT_Face face;
    if (FT_New_Face(library, path, 0, &face) != 0) return;
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
        FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
        benchmark::DoNotOptimize(face->glyph->outline.n_points);
    }
    FT_Done_Face(face);
}

// Both readers in turn within each iteration, so that a change of the machine's load falls on both: the mean
// time of each (counters ours_ms and freetype_ms) and their ratio.
void FontBesideFreeType(benchmark::State& state, const char* path) {
    GarbyTable* table = garbyNew();
    gGarbage = table;
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) state.SkipWithError("no FreeType");
    double ours = 0, theirs = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        TTFONT* font = Read_TTFONT(path, 3, 1, 0x409);
        benchmark::DoNotOptimize(font->glyphs);
        Free_TTFONT(font);
        const Clock::time_point middle = Clock::now();
        freeTypeRead(library, path);
        const Clock::time_point end = Clock::now();
        ours += std::chrono::duration<double, std::milli>(middle - start).count();
        theirs += std::chrono::duration<double, std::milli>(end - middle).count();
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ours_ms"] = ours / n;
    state.counters["freetype_ms"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    FT_Done_FreeType(library);
    gGarbage = nullptr;
    garbyFlushMemory(table);
}

void FreeTypeFont(benchmark::State& state, const char* path) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) state.SkipWithError("no FreeType");
    for (auto _ : state) freeTypeRead(library, path);
    FT_Done_FreeType(library);
}

BENCHMARK_CAPTURE(FontBesideFreeType, DejaVuSans, kFonts[0])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FontBesideFreeType, LiberationSans, kFonts[1])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadFont, DejaVuSans, kFonts[0])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FreeTypeFont, DejaVuSans, kFonts[0])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReadFont, LiberationSans, kFonts[1])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FreeTypeFont, LiberationSans, kFonts[1])->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
