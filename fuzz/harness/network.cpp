// The wrapped connection of the network layer (linked with --wrap): a socket pair instead of a TCP connection.
#include "network.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vandrel {
void KeepHandle(int fd);
}

namespace fuzznet {
namespace {

constexpr int32_t kMaxConnections = 16;
Script gScript;
int32_t gConnections = 0;
int gPeers[kMaxConnections];

// Writes the whole stream into the peer's end; the socket buffer is made large enough for any input the fuzz
// scripts allow, so that this never waits for the reader.
bool preload(int peer, const uint8_t* data, size_t size) {
    int room = static_cast<int>(size) + 65536;
    setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    while (size > 0) {
        const ssize_t sent = send(peer, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return shutdown(peer, SHUT_WR) == 0;
}

}  // namespace

void serve(const Script& script) {
    gScript = script;
    gConnections = 0;
}

void finish() {
    for (int32_t i = 0; i < gConnections; ++i) close(gPeers[i]);
    gConnections = 0;
}

}  // namespace fuzznet

using namespace fuzznet;

// vandrel::NetConnect(const char*, uint32_t)
extern "C" int __wrap__ZN7vandrel10NetConnectEPKcj(const char* host, uint32_t port) {
    if (host == nullptr || port > 65535 || gConnections == kMaxConnections) return -1;
    int32_t stream = gConnections;
    if (stream >= gScript.count) {
        if (!gScript.repeat || gScript.count == 0) return -1;
        stream = gScript.count - 1;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    if (!preload(ends[1], gScript.data[stream], gScript.size[stream])) {
        std::fprintf(stderr, "dalvex fuzz: the scripted stream does not fit a socket buffer\n");
        std::abort();
    }
    gPeers[gConnections++] = ends[1];
    vandrel::KeepHandle(ends[0]);
    return ends[0];
}

// vandrel::NetPeerAddress(int): a socket pair has no address; the scripted server is on loopback.
extern "C" const char* __wrap__ZN7vandrel14NetPeerAddressEi(int) {
    return "127.0.0.1";
}
