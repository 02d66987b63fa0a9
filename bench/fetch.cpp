// vandrel's costs: a 100 MB body over loopback against a bare receive loop (time and peak memory), and setting the
// cache up over 1,000 and 10,000 files.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <md5.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dalvex/memory.h"
#include "vandrel.h"

namespace {

constexpr int64_t kBodyBytes = 100 * 1024 * 1024;

// A loopback server that answers every connection with the same large body.
class BodyServer {
  public:
    BodyServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~BodyServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int port() const { return port_; }

  private:
    void serve() {
        std::vector<char> chunk(1 << 20, 'b');
        while (!stop_) {
            const int peer = accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            char request[4096];
            std::string seen;
            while (seen.find("\r\n\r\n") == std::string::npos && seen.find("\n\r\n") == std::string::npos) {
                const ssize_t got = recv(peer, request, sizeof request, 0);
                if (got <= 0) break;
                seen.append(request, static_cast<size_t>(got));
            }
            const std::string head = "HTTP/1.0 200 OK\r\nContent-length: " + std::to_string(kBodyBytes) + "\r\n\r\n";
            send(peer, head.data(), head.size(), MSG_NOSIGNAL);
            for (int64_t sent = 0; sent < kBodyBytes;) {
                const ssize_t n =
                    send(peer, chunk.data(), std::min<int64_t>(chunk.size(), kBodyBytes - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += n;
            }
            close(peer);
        }
    }
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

BodyServer& server() {
    static BodyServer instance;
    return instance;
}

// Peak resident memory since the last reset, in bytes.
void resetPeak() {
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (f != nullptr) {
        fputs("5", f);
        fclose(f);
    }
}

int64_t residentKb(const char* field) {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    int64_t kb = 0;
    while (f != nullptr && fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, field, strlen(field)) == 0) kb = atoll(line + strlen(field));
    }
    if (f != nullptr) fclose(f);
    return kb;
}

void reportMemory(benchmark::State& state, int64_t before) {
    const int64_t peak = residentKb("VmHWM:");
    state.counters["peak_over_body"] = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(kBodyBytes);
}

void BM_LoadDocument100MB(benchmark::State& state) {
    winInitQuorlix();
    const std::string url = "http://127.0.0.1:" + std::to_string(server().port()) + "/big";
    int64_t before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gGarbage = garbyNew();
        URLParts* parts = ParseURL(url.c_str());
        resetPeak();
        before = residentKb("VmRSS:");
        state.ResumeTiming();
        Document* doc = LoadDocument(parts, 0, nullptr, 0);
        if (doc == nullptr || doc->length != kBodyBytes) state.SkipWithError("incomplete body");
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        reportMemory(state, before);
        garbyFlushMemory(gGarbage);
        gGarbage = nullptr;
        state.ResumeTiming();
    }
    winCloseQuorlix();
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}
BENCHMARK(BM_LoadDocument100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: connect, send a request, and receive the body into one buffer of its final size.
void BM_BareReceive100MB(benchmark::State& state) {
    const std::string request = "GET /big HTTP/1.0\r\n\r\n";
    int64_t before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        before = residentKb("VmRSS:");
        state.ResumeTiming();
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server().port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        send(s, request.data(), request.size(), MSG_NOSIGNAL);
        char* buffer = static_cast<char*>(malloc(kBodyBytes + 4096));
        int64_t received = 0;
        for (;;) {
            const ssize_t n = recv(s, buffer + received, 64 * 1024, 0);
            if (n <= 0) break;
            received += n;
        }
        close(s);
        benchmark::DoNotOptimize(buffer);
        state.PauseTiming();
        reportMemory(state, before);
        free(buffer);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}
BENCHMARK(BM_BareReceive100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// A cache directory of n small files, made once per size.
std::string cacheDirectory(int64_t count) {
    const std::string path = "/tmp/vandrel-bench-cache-" + std::to_string(count);
    if (access(path.c_str(), F_OK) == 0) return path;
    mkdir(path.c_str(), 0700);
    for (int64_t i = 0; i < count; ++i) {
        const std::string url = "http://host" + std::to_string(i % 50) + ".example/doc/" + std::to_string(i);
        char digest[MD5_DIGEST_STRING_LENGTH];
        MD5Data(reinterpret_cast<const uint8_t*>(url.data()), url.size(), digest);
        const std::string file = path + "/ccf" + std::string(digest, 11);
        FILE* f = fopen(file.c_str(), "w");
        fprintf(f, "X-URL: %s\nContent-type: text/plain\nContent-length: 5\nX-Note: n\n\nhello", url.c_str());
        fclose(f);
    }
    return path;
}

void BM_InitCache(benchmark::State& state) {
    const std::string path = cacheDirectory(state.range(0));
    for (auto _ : state) {
        gGarbage = garbyNew();
        InitCache(path.c_str(), 0, 0, 0, 0, nullptr);
        state.PauseTiming();
        CleanCache();
        garbyFlushMemory(gGarbage);
        gGarbage = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InitCache)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
