// vandrel's costs: a 100 MB body over HTTP and over FTP from loopback servers, beside a bare receive loop and beside
// curl fetching the same body from the same servers in the same run (time and peak memory), and setting the cache up
// over 1,000 and 10,000 files.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <md5.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dalvex/memory.h"
#include "vandrel.h"

extern char** environ;

namespace {

constexpr int64_t kBodyBytes = 100 * 1024 * 1024;

// Sends a whole buffer on a blocking socket.
bool sendAll(int peer, const char* bytes, int64_t count) {
    while (count > 0) {
        const ssize_t n = send(peer, bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

// The 100 MB body, a chunk at a time.
void sendBody(int peer, const std::vector<char>& chunk) {
    for (int64_t sent = 0; sent < kBodyBytes;) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(chunk.size()), kBodyBytes - sent);
        if (!sendAll(peer, chunk.data(), n)) break;
        sent += n;
    }
}

int loopbackListener(int* port) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 4);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listener;
}

// A loopback server on its own thread: each connection is answered in turn by `answer`, which sends the 100 MB
// body from a chunk of 1 MB.
class LoopbackServer {
  public:
    using Answer = void (*)(int peer, const std::vector<char>& chunk);
    explicit LoopbackServer(Answer answer) : answer_(answer) {
        listener_ = loopbackListener(&port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int port() const { return port_; }

  private:
    void serve() {
        const std::vector<char> chunk(1 << 20, 'b');
        for (;;) {
            const int peer = accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            answer_(peer, chunk);
            close(peer);
        }
    }
    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// HTTP: the request is read to its empty line, then the body goes out with its length.
void answerHttp(int peer, const std::vector<char>& chunk) {
    char request[4096];
    std::string seen;
    while (seen.find("\r\n\r\n") == std::string::npos && seen.find("\n\r\n") == std::string::npos) {
        const ssize_t got = recv(peer, request, sizeof request, 0);
        if (got <= 0) break;
        seen.append(request, static_cast<size_t>(got));
    }
    const std::string head = "HTTP/1.0 200 OK\r\nContent-length: " + std::to_string(kBodyBytes) + "\r\n\r\n";
    sendAll(peer, head.data(), static_cast<int64_t>(head.size()));
    sendBody(peer, chunk);
}

void reply(int peer, const std::string& text) {
    sendAll(peer, text.data(), static_cast<int64_t>(text.size()));
}

// FTP: anyone is logged in, and every RETR gets the same file, in passive mode (an extended passive request is
// refused, so that every client takes the same route).
void answerFtp(int peer, const std::vector<char>& chunk) {
    reply(peer, "220 bench ready\r\n");
    std::string pending;
    int data = -1;
    char bytes[4096];
    for (;;) {
        const size_t end = pending.find('\n');
        if (end == std::string::npos) {
            const ssize_t got = recv(peer, bytes, sizeof bytes, 0);
            if (got <= 0) break;
            pending.append(bytes, static_cast<size_t>(got));
            continue;
        }
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        const std::string word = line.substr(0, line.find_first_of(" \r"));
        if (word == "USER") {
            reply(peer, "331 password please\r\n");
        } else if (word == "PASS") {
            reply(peer, "230 logged in\r\n");
        } else if (word == "PWD") {
            reply(peer, "257 \"/\"\r\n");
        } else if (word == "TYPE") {
            reply(peer, "200 binary\r\n");
        } else if (word == "PASV") {
            int dataPort = 0;
            const int dataListener = loopbackListener(&dataPort);
            reply(peer, "227 Entering Passive Mode (127,0,0,1," + std::to_string(dataPort / 256) + "," +
                            std::to_string(dataPort % 256) + ")\r\n");
            data = accept(dataListener, nullptr, nullptr);
            close(dataListener);
        } else if (word == "SIZE") {
            reply(peer, "213 " + std::to_string(kBodyBytes) + "\r\n");
        } else if (word == "RETR" && data >= 0) {
            reply(peer, "150 here it comes\r\n");
            sendBody(data, chunk);
            close(data);
            data = -1;
            reply(peer, "226 done\r\n");
        } else if (word == "QUIT") {
            reply(peer, "221 bye\r\n");
            break;
        } else {
            reply(peer, "502 not here\r\n");
        }
    }
    if (data >= 0) close(data);
}

LoopbackServer& server() {
    static LoopbackServer instance(answerHttp);
    return instance;
}

LoopbackServer& ftpServer() {
    static LoopbackServer instance(answerFtp);
    return instance;
}

std::string httpUrl() {
    return "http://127.0.0.1:" + std::to_string(server().port()) + "/big";
}

std::string ftpUrl() {
    return "ftp://127.0.0.1:" + std::to_string(ftpServer().port()) + "/big";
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

// One fetch of the 100 MB body a round, through the whole of LoadDocument.
void fetchBody(benchmark::State& state, std::string (*address)()) {
    const std::string url = address();
    winInitQuorlix();
    // One fetch first, untimed: the first large buffer of a process costs the system more to map than later ones.
    gGarbage = garbyNew();
    URLParts* warm = ParseURL(url.c_str());
    LoadDocument(warm, 0, nullptr, 0);
    garbyFlushMemory(gGarbage);
    gGarbage = nullptr;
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

// One run of curl with these arguments; true when it fetched the whole body.
bool runCurl(std::vector<char*>& args) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string written;
    char bytes[64];
    for (ssize_t got = 0; spawned == 0 && (got = read(ends[0], bytes, sizeof bytes)) > 0;) {
        written.append(bytes, static_cast<size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && atoll(written.c_str()) == kBodyBytes;
}

// curl fetching the same body from the same server into /dev/null: the comparison, in the same run and on the
// same core (the process start is in its time). Wall time is the figure; the child's processor time is not ours.
void curlBody(benchmark::State& state, std::string (*address)()) {
    const std::string url = address();
    const char* curl = "/usr/bin/curl";
    if (access(curl, X_OK) != 0) {
        state.SkipWithError("no /usr/bin/curl");
        return;
    }
    std::vector<std::string> argv = {
        curl, "--http1.0", "--silent", "--show-error", "--output", "/dev/null", "--write-out", "%{size_download}", url};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    // As for our fetch, one run first, untimed.
    if (!runCurl(args)) {
        state.SkipWithError("curl did not fetch the whole body");
        return;
    }
    for (auto _ : state) {
        if (!runCurl(args)) {
            state.SkipWithError("curl did not fetch the whole body");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}

// The four fetches of the 100 MB body, ours and curl's over each protocol, in this order.
const bool kFetchesRegistered = [] {
    using Run = void (*)(benchmark::State&, std::string(*)());
    struct Fetch {
        const char* name;
        Run run;
        std::string (*address)();
    };
    for (const Fetch& fetch :
         {Fetch{"BM_LoadDocument100MB", fetchBody, httpUrl}, Fetch{"BM_LoadDocumentFtp100MB", fetchBody, ftpUrl},
          Fetch{"BM_Curl100MB", curlBody, httpUrl}, Fetch{"BM_CurlFtp100MB", curlBody, ftpUrl}}) {
        benchmark::RegisterBenchmark(fetch.name, fetch.run, fetch.address)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    return true;
}();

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
