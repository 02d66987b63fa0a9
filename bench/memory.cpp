// The cost of a block through the tracked family (a table current) and through the C library, at live counts from
// 10 to 10,000,000 blocks. Two patterns: each step replaces one live block chosen at random (the table's records
// are touched in no order), and a command's fill and drain (as many blocks made in a row, then freed in the same
// order, as the mesh adjacency tables do). Tracking should add the same cost whatever the live count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "dalvex/memory.h"

namespace {

constexpr int32_t kBlockBytes = 16;

// The order in which live blocks are replaced: a fixed random permutation, so that addresses come in no pattern.
std::vector<size_t> replacementOrder(size_t live) {
    std::vector<size_t> order(live);
    for (size_t i = 0; i < live; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    return order;
}

struct Tracked {
    GarbyTable* table = garbyNew();
    Tracked() { gGarbage = table; }
    ~Tracked() {
        gGarbage = nullptr;
        garbyFlushMemory(table);
    }
    static void* make() { return Alloc(1, kBlockBytes); }
    static void drop(void* block) { Free(block); }
};

struct System {
    static void* make() { return std::calloc(1, kBlockBytes); }
    static void drop(void* block) { std::free(block); }
};

template <class Family>
void randomReplacement(benchmark::State& state) {
    const size_t live = static_cast<size_t>(state.range(0));
    [[maybe_unused]] const Family family;
    std::vector<void*> blocks(live);
    for (void*& block : blocks) block = Family::make();
    const std::vector<size_t> order = replacementOrder(live);
    size_t next = 0;
    for (auto _ : state) {
        const size_t i = order[next];
        next = next + 1 == live ? 0 : next + 1;
        Family::drop(blocks[i]);
        blocks[i] = Family::make();
        benchmark::DoNotOptimize(blocks[i]);
    }
    for (void* block : blocks) Family::drop(block);
    state.SetItemsProcessed(state.iterations());
}

// One iteration makes `live` blocks and frees them; the time is given per block.
template <class Family>
void fillAndDrain(benchmark::State& state) {
    const size_t live = static_cast<size_t>(state.range(0));
    [[maybe_unused]] const Family family;
    std::vector<void*> blocks(live);
    for (auto _ : state) {
        for (void*& block : blocks) block = Family::make();
        benchmark::ClobberMemory();
        for (void* block : blocks) Family::drop(block);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(live));
    state.counters["per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations() * static_cast<int64_t>(live)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void randomTracked(benchmark::State& state) {
    randomReplacement<Tracked>(state);
}
void randomSystem(benchmark::State& state) {
    randomReplacement<System>(state);
}
void fillTracked(benchmark::State& state) {
    fillAndDrain<Tracked>(state);
}
void fillSystem(benchmark::State& state) {
    fillAndDrain<System>(state);
}

void liveCounts(benchmark::internal::Benchmark* b) {
    for (const int64_t live : {10, 20000, 200000, 10000000}) b->Arg(live);
}

}  // namespace

BENCHMARK(randomTracked)->Apply(liveCounts);
BENCHMARK(randomSystem)->Apply(liveCounts);
BENCHMARK(fillTracked)->Apply(liveCounts);
BENCHMARK(fillSystem)->Apply(liveCounts);

BENCHMARK_MAIN();
