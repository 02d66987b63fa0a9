// Test peers for vandrel: real servers (Python's http.server, pyftpdlib, tinyproxy) and scripted ones, started on
// loopback on free ports and stopped with the test; plus the host's hooks (environment, abort, progress) and a
// check that no descriptor stays open.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dalvex/memory.h"
#include "host/host.h"
#include "vandrel.h"

extern char** environ;

namespace peers {

using Clock = std::chrono::steady_clock;

inline std::string sourceDir() {
    return DALVEX_SOURCE_DIR;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

inline int openDescriptors() {
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds)) count += entry->d_name[0] != '.';
    closedir(fds);
    return count;
}

/// A fresh directory, removed with everything in it.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/vandrel-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() {
        nftw(
            path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

/// A child process whose first line of output is awaited (with a bound), stopped when the object goes.
struct Process {
    pid_t pid = -1;
    int output = -1;

    explicit Process(const std::vector<std::string>& argv) {
        int pipeEnds[2];
        EXPECT_EQ(pipe(pipeEnds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        output = pipeEnds[0];
        fcntl(output, F_SETFD, FD_CLOEXEC);
    }

    /// The first line the process writes, awaited for at most 15 seconds.
    std::string firstLine() {
        std::string line;
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < deadline) {
            pollfd entry{output, POLLIN, 0};
            if (poll(&entry, 1, 100) <= 0) continue;
            char c = 0;
            if (read(output, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        ADD_FAILURE() << "no output from the server";
        return line;
    }

    ~Process() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) close(output);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
};

inline int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

inline bool accepting(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

/// Python's http.server over a directory.
struct HttpServer {
    TempDir root;
    std::unique_ptr<Process> process;
    int port = 0;
    HttpServer() {
        process = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/python3", "-u", "-m", "http.server", "0",
                                                                     "--bind", "127.0.0.1", "--directory", root.path});
        const std::string line = process->firstLine();
        const size_t at = line.find(" port ");
        port = at == std::string::npos ? 0 : atoi(line.c_str() + at + 6);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

/// pyftpdlib with anonymous read access to a directory.
struct FtpServer {
    TempDir root;
    std::unique_ptr<Process> process;
    int port = 0;
    FtpServer() {
        process = std::make_unique<Process>(std::vector<std::string>{
            "/usr/bin/python3", sourceDir() + "/tests/fetch/scripted.py", "realftp", root.path});
        port = atoi(process->firstLine().c_str());
    }
    std::string url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port) + path; }
};

/// tinyproxy on a free port, letting loopback clients through.
struct Proxy {
    TempDir dir;
    std::unique_ptr<Process> process;
    int port = 0;
    Proxy() {
        port = freePort();
        writeFile(dir / "tinyproxy.conf", "Port " + std::to_string(port) +
                                              "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
                                              "LogLevel Critical\nDisableViaHeader Yes\n");
        process = std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", dir / "tinyproxy.conf"});
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!accepting(port) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

/// The scripted peer of scripted.py: answers each connection from a JSON script and records what it received.
struct Scripted {
    TempDir dir;
    std::unique_ptr<Process> process;
    int port = 0;
    Scripted(const std::string& kind, const std::string& script) {
        writeFile(dir / "script.json", script);
        process = std::make_unique<Process>(std::vector<std::string>{
            "/usr/bin/python3", sourceDir() + "/tests/fetch/scripted.py", kind, dir.path, dir / "script.json"});
        port = atoi(process->firstLine().c_str());
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    /// The bytes of connection n, awaited for a moment; empty when it never came.
    std::string received(int n = 0, int waitMs = 2000) const {
        const std::string path = dir / ("connection-" + std::to_string(n));
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        while (!exists(path) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return readFile(path);
    }
    /// Whether connection n came, awaited for at most waitMs.
    bool connected(int n = 0, int waitMs = 300) const {
        const std::string path = dir / ("connection-" + std::to_string(n));
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        while (!exists(path) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return exists(path);
    }
};

/// JSON string literal of raw bytes (kept as Latin-1 code points).
inline std::string json(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

/// A script of HTTP replies, one per connection.
inline std::string httpScript(const std::vector<std::string>& replies, bool cycle = false) {
    std::string out = "{\"cycle\": " + std::string(cycle ? "true" : "false") + ", \"connections\": [";
    for (size_t i = 0; i < replies.size(); ++i)
        out += (i ? ", " : "") + std::string("{\"reply\": ") + json(replies[i]) + "}";
    return out + "]}";
}

// ---------------------------------------------------------------- the host's hooks

inline std::map<std::string, std::string>& environment() {
    static std::map<std::string, std::string> values;
    return values;
}

inline const char* hostGetenv(const char* name) {
    auto found = environment().find(name);
    return found == environment().end() ? nullptr : found->second.c_str();
}

inline Clock::time_point& abortAt() {
    static Clock::time_point at;
    return at;
}

inline int& abortPolls() {
    static int polls = 0;
    return polls;
}

inline int32_t hostAbort() {
    ++abortPolls();
    // 0x100 has a clear low byte: it must not count as an abort.
    return Clock::now() >= abortAt() ? 0x101 : 0x100;
}

struct Progress {
    int starts = 0, steps = 0, ends = 0;
    int32_t total = -1, last = -1;
};

inline Progress& progress() {
    static Progress record;
    return record;
}

/// Every test runs in the test host (a tracking table current, which must be empty at the end), starts the network
/// layer, binds the hooks with an abort after 20 seconds (so that no test can hang) and ends with as many
/// descriptors open as it began with.
class FetchTest : public dvxtest::HostTest {
  protected:
    int descriptors = 0;
    void SetUp() override {
        dvxtest::HostTest::SetUp();
        environment().clear();
        progress() = Progress{};
        abortPolls() = 0;
        abortAt() = Clock::now() + std::chrono::seconds(20);
        quorlix_getenv = hostGetenv;
        quorlix_abort = hostAbort;
        quorlix_InitWait = [](int32_t, int32_t, int32_t total, int32_t) {
            ++progress().starts;
            progress().total = total;
        };
        quorlix_DoWait = [](int32_t received) {
            ++progress().steps;
            progress().last = received;
        };
        quorlix_CloseWait = [] { ++progress().ends; };
        ASSERT_EQ(winInitQuorlix(), 1);
        descriptors = openDescriptors();
    }
    void TearDown() override {
        EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor stayed open";
        CleanCache();
        winCloseQuorlix();
        quorlix_getenv = nullptr;
        quorlix_abort = nullptr;
        quorlix_InitWait = nullptr;
        quorlix_DoWait = nullptr;
        quorlix_CloseWait = nullptr;
        dvxtest::HostTest::TearDown();
    }
    void abortAfter(int milliseconds) { abortAt() = Clock::now() + std::chrono::milliseconds(milliseconds); }
};

/// Fetches a URL text; the document or NULL.
inline Document* load(const std::string& url, int32_t reload = 0, const SuffixTypeEntry* suffixes = nullptr) {
    URLParts* parts = ParseURL(url.c_str());
    Document* doc = LoadDocument(parts, 0, suffixes, reload);
    DestroyURLParts(parts);
    return doc;
}

inline std::string body(const Document* doc) {
    return doc == nullptr || doc->data == nullptr ? std::string() : std::string(doc->data, doc->length);
}

}  // namespace peers
