// Filling a sorted set with records in random order, at two sizes ten times apart, with a table current: the
// cost should grow a little faster than the count (n log^2 n), far from the square of a shifted array.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dalvex/containers.h"
#include "dalvex/memory.h"

namespace {

int32_t compareInts(const void* stored, const void* candidate) {
    const int32_t a = *static_cast<const int32_t*>(stored), b = *static_cast<const int32_t*>(candidate);
    return a < b ? -1 : a > b ? 1 : 0;
}

void dichoRandomRecords(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    std::vector<int32_t> records(count);
    std::mt19937 random(5);
    for (int32_t& record : records) record = static_cast<int32_t>(random());
    GarbyTable* table = garbyNew();
    gGarbage = table;
    for (auto _ : state) {
        DICHO* set = dichoNew(sizeof(int32_t), 256, compareInts);
        for (const int32_t& record : records) benchmark::DoNotOptimize(dichoInsert(set, &record));
        int32_t stored = 0;
        Free(dichoClose(set, &stored));
    }
    state.SetItemsProcessed(state.iterations() * count);
    gGarbage = nullptr;
    garbyFlushMemory(table);
}

}  // namespace

BENCHMARK(dichoRandomRecords)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
