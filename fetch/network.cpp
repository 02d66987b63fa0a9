// The network layer: IPv4 stream sockets with poll. Every wait lasts at most one second and is followed by a poll
// of the host's abort hook, so that a transfer, a connect included, can be abandoned within a second.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"

extern "C" {
int32_t (*quorlix_abort)(void) = nullptr;
void (*quorlix_InitWait)(int32_t, int32_t, int32_t, int32_t) = nullptr;
void (*quorlix_DoWait)(int32_t) = nullptr;
void (*quorlix_CloseWait)(void) = nullptr;
}

namespace vandrel {

namespace {

constexpr int kWaitMilliseconds = 1000;
// A receive takes up to this much of a body at once.
constexpr int64_t kReceiveChunk = 64 * 1024;
// A declared length sizes the body buffer up to this bound; beyond it the buffer grows as bytes arrive.
constexpr int64_t kLargestHint = 256 * 1024 * 1024;
// Bodies must fit a tracked block.
constexpr int64_t kLargestBody = INT32_MAX - 2;

bool gStarted = false;
bool gAborted = false;
int gLastConnection = -1;
char gHostName[512];
char gPeerAddress[INET_ADDRSTRLEN];

enum class Wait { ready, timeout, failed };

Wait WaitFor(int socket, short events) {
    pollfd entry{socket, events, 0};
    const int result = poll(&entry, 1, kWaitMilliseconds);
    if (result < 0) return errno == EINTR ? Wait::timeout : Wait::failed;
    if (result == 0) return Wait::timeout;
    // An error or hang-up still lets recv report the end or the failure; for sending it is a failure.
    if ((entry.revents & POLLNVAL) != 0) return Wait::failed;
    return Wait::ready;
}

// Polls the host after a wait round; an abort is remembered for the rest of the fetch.
bool Aborted() {
    if (quorlix_abort != nullptr && (quorlix_abort() & 0xff) != 0) gAborted = true;
    return gAborted;
}

int32_t Clamp(int64_t count) {
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

bool LookUp(const char* host, in_addr* address) {
    if (inet_pton(AF_INET, host, address) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &answer) != 0 || answer == nullptr) return false;
    *address = reinterpret_cast<sockaddr_in*>(answer->ai_addr)->sin_addr;
    freeaddrinfo(answer);
    return true;
}

// Waits for a non-blocking connect in rounds; true once it is established.
bool FinishConnect(int socket) {
    for (;;) {
        const Wait wait = WaitFor(socket, POLLOUT);
        if (wait == Wait::failed) return false;
        if (wait == Wait::ready) {
            int error = 0;
            socklen_t length = sizeof error;
            return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (Aborted()) return false;
    }
}

}  // namespace

bool AbortRequested() {
    return gAborted;
}

void ClearAbort() {
    gAborted = false;
}

int NetConnect(const char* host, uint32_t port) {
    if (!gStarted || host == nullptr || port > 65535) return -1;
    in_addr address{};
    if (!LookUp(host, &address)) return -1;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (socket < 0) return -1;
    KeepHandle(socket);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr = address;
    const int result = connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (result != 0 && (errno != EINPROGRESS || !FinishConnect(socket))) {
        CloseHandle(socket);
        return -1;
    }
    gLastConnection = socket;
    return socket;
}

void NetClose(int socket) {
    if (socket < 0) return;
    if (socket == gLastConnection) gLastConnection = -1;
    CloseHandle(socket);
}

const char* NetLocalHostName() {
    if (!gStarted) return nullptr;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return nullptr;
    const char* found = name;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* answer = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &answer) == 0 && answer != nullptr && answer->ai_canonname != nullptr) {
        found = answer->ai_canonname;
    }
    const size_t length = strlen(found);
    const bool fits = length < sizeof gHostName;
    if (fits) memcpy(gHostName, found, length + 1);
    if (answer != nullptr) freeaddrinfo(answer);
    return fits ? gHostName : nullptr;
}

const char* NetPeerAddress(int socket) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) {
        return nullptr;
    }
    return inet_ntop(AF_INET, &peer.sin_addr, gPeerAddress, sizeof gPeerAddress);
}

int NetWriteAll(int socket, const char* bytes, int64_t count) {
    int64_t sent = 0;
    while (sent < count) {
        const Wait wait = WaitFor(socket, POLLOUT);
        if (wait == Wait::failed) return -1;
        if (wait == Wait::ready) {
            const ssize_t result = send(socket, bytes + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
            if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
            if (result > 0) sent += result;
        }
        if (Aborted()) return -1;
    }
    return 0;
}

int NetReadLine(int socket, char* buffer, int32_t size) {
    if (size < 2) return -1;
    int32_t stored = 0;
    for (;;) {
        const Wait wait = WaitFor(socket, POLLIN);
        if (wait == Wait::failed) return -1;
        if (wait == Wait::ready) {
            char c = 0;
            const ssize_t result = recv(socket, &c, 1, 0);
            if (result == 0) {
                buffer[stored] = 0;
                return stored > 0 ? 0 : 1;
            }
            if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
            if (result == 1) {
                // The line feed always fits: the rest of an overlong line is dropped, never read as a new line.
                if (c == '\n') {
                    buffer[stored++] = '\n';
                    buffer[stored] = 0;
                    return 0;
                }
                if (stored < size - 2) buffer[stored++] = c;
            }
        }
        if (Aborted()) return -1;
    }
}

char* NetReadAll(int socket, int64_t* receivedCount, int64_t expected, int64_t progressTotal, bool* failed,
                 int64_t sizeHint) {
    *failed = false;
    if (quorlix_InitWait != nullptr) quorlix_InitWait(0, 1, Clamp(progressTotal), 0);
    TextBuilder body;
    if (sizeHint > 0) body.reserve(sizeHint < kLargestHint ? sizeHint : kLargestHint);
    int64_t remaining = expected;
    while (expected == 0 || remaining > 0) {
        if (quorlix_DoWait != nullptr) quorlix_DoWait(Clamp(body.length));
        const Wait wait = WaitFor(socket, POLLIN);
        if (wait == Wait::failed) {
            *failed = true;
            break;
        }
        if (wait == Wait::ready) {
            int64_t room = expected != 0 && remaining < kReceiveChunk ? remaining : kReceiveChunk;
            if (body.length + room > kLargestBody) {
                *failed = true;
                break;
            }
            // Grows geometrically once the free room drops below a chunk.
            if (body.capacity - body.length - 1 < room) body.reserve(room);
            room = body.capacity - body.length - 1;
            if (expected != 0 && room > remaining) room = remaining;
            const ssize_t result = recv(socket, body.text + body.length, static_cast<size_t>(room), 0);
            if (result == 0) break;
            if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                *failed = true;
                break;
            }
            if (result > 0) {
                body.length += result;
                remaining -= result;
            }
        }
        if (Aborted()) {
            *failed = true;
            break;
        }
    }
    char* result = nullptr;
    if (*failed || body.length == 0) {
        Free(body.text);
    } else {
        body.text[body.length] = 0;
        *receivedCount = body.length;
        result = body.take();
    }
    if (quorlix_CloseWait != nullptr) quorlix_CloseWait();
    return result;
}

}  // namespace vandrel

using namespace vandrel;

int32_t winInitQuorlix(void) {
    gStarted = true;
    return 1;
}

void winCloseQuorlix(void) {
    if (!gStarted) return;
    gStarted = false;
    ReleaseTextBuffers();
}

void net_close_opened(void) {
    CloseLeftovers();
    gLastConnection = -1;
}
