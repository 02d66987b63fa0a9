// Allocation and release of one small block while a given number of blocks stay live, through the tracked
// family (a table current) and through the C library. Each step frees one live block and allocates its successor,
// so the live count stays fixed and the table's lookups see every live record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "dalvex/memory.h"

namespace {

constexpr int32_t kBlockBytes = 32;

// The order in which live blocks are replaced: a fixed random permutation, so that addresses come in no pattern.
std::vector<size_t> replacementOrder(size_t live) {
    std::vector<size_t> order(live);
    for (size_t i = 0; i < live; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    return order;
}

void trackedAllocAndFree(benchmark::State& state) {
    const size_t live = static_cast<size_t>(state.range(0));
    GarbyTable* table = garbyNew();
    gGarbage = table;
    std::vector<void*> blocks(live);
    for (void*& block : blocks) block = Alloc(1, kBlockBytes);
    const std::vector<size_t> order = replacementOrder(live);
    size_t next = 0;
    for (auto _ : state) {
        const size_t i = order[next];
        next = next + 1 == live ? 0 : next + 1;
        Free(blocks[i]);
        blocks[i] = Alloc(1, kBlockBytes);
        benchmark::DoNotOptimize(blocks[i]);
    }
    gGarbage = nullptr;
    garbyFlushMemory(table);
}

void systemCallocAndFree(benchmark::State& state) {
    const size_t live = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(live);
    for (void*& block : blocks) block = std::calloc(1, kBlockBytes);
    const std::vector<size_t> order = replacementOrder(live);
    size_t next = 0;
    for (auto _ : state) {
        const size_t i = order[next];
        next = next + 1 == live ? 0 : next + 1;
        std::free(blocks[i]);
        blocks[i] = std::calloc(1, kBlockBytes);
        benchmark::DoNotOptimize(blocks[i]);
    }
    for (void* block : blocks) std::free(block);
}

}  // namespace

BENCHMARK(trackedAllocAndFree)->Arg(1000)->Arg(1000000);
BENCHMARK(systemCallocAndFree)->Arg(1000)->Arg(1000000);

BENCHMARK_MAIN();
