// Message lookups that miss the cache: each one finds its entry in the file's index and reads only that text.
// Ten times the entries should cost little more per lookup (binary search), not ten times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/messages.h"

namespace {

struct MessageModule {
    std::string root;
    PREFS prefs{};

    explicit MessageModule(int entries) {
        char pattern[] = "/tmp/dalvex-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root + "/QUEL");
        std::ofstream library(root + "/QUEL/newmsg.dv");
        library << "@@%8@@US@@Out of memory@@\n";
        for (int i = 0; i < entries; ++i) {
            library << "@@%" << (i * 7919 % entries + 10) << "@@US@@message text number " << i << "@@\n";
        }
        library.close();
        for (const char* name : {"help.dv", "intermsg.dv", "zrvmenus.dv", "local.dv"}) {
            std::ofstream(root + "/QUEL/" + name) << "@@%1@@US@@x@@";
        }
        gPrefsPtr = &prefs;
        hInstZorvi = root.c_str();
        msgMgr_Init();
    }
    ~MessageModule() {
        msgFreeMessages();
        TrashRegister(nullptr, nullptr);
        hInstZorvi = nullptr;
        gPrefsPtr = nullptr;
        std::filesystem::remove_all(root);
    }
};

void MissesOnAFileOfEntries(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    MessageModule module(entries);
    int next = 0;
    for (auto _ : state) {
        // Strides of 211 keep every lookup a miss: the cache holds 200 texts.
        next = (next + 211) % entries;
        benchmark::DoNotOptimize(msgGetMessage(((next + 10) << 8) | 3));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MissesOnAFileOfEntries)->Arg(2000)->Arg(20000)->Arg(200000);

void HitsInAFullCache(benchmark::State& state) {
    MessageModule module(1000);
    for (int i = 0; i < 199; ++i) msgGetMessage(((i + 10) << 8) | 3);
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % 199;
        benchmark::DoNotOptimize(msgGetMessage(((next + 10) << 8) | 3));
    }
}
BENCHMARK(HitsInAFullCache);

}  // namespace

BENCHMARK_MAIN();
