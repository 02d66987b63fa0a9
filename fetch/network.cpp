// The network layer: IPv4 stream sockets with poll. Every wait lasts at most one second and is followed by a poll
// of the host's abort hook, so that a transfer, a connect included, can be abandoned within a second.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
// A declared length sizes the body buffer up to this bound; beyond it the buffer grows as bytes arrive.
constexpr int64_t kLargestHint = 256 * 1024 * 1024;
constexpr int64_t kDefaultIdleSeconds = 60;

bool gStarted = false;
Failure gFailure = Failure::none;
int64_t gIdleMilliseconds = kDefaultIdleSeconds * 1000;
int gLastConnection = -1;
char gHostName[512];
char gPeerAddress[INET_ADDRSTRLEN];

// Bytes received ahead of the reader, one buffer per open socket: lines are cut from it without a receive per byte.
// A fetch holds at most a control and a data connection.
struct Incoming {
    int socket = -1;
    int64_t start = 0, end = 0;
    char bytes[16384];
};
Incoming gIncoming[4];

Incoming* IncomingOf(int socket) {
    Incoming* free = nullptr;
    for (Incoming& slot : gIncoming) {
        if (slot.socket == socket) return &slot;
        if (slot.socket < 0 && free == nullptr) free = &slot;
    }
    if (free == nullptr) return nullptr;
    free->socket = socket;
    free->start = free->end = 0;
    return free;
}

void ForgetIncoming(int socket) {
    for (Incoming& slot : gIncoming) {
        if (slot.socket == socket) slot.socket = -1;
    }
}

int64_t NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

enum class Wait { ready, timeout, failed };

// The waits of one transfer: rounds of at most a second, ended for good once no byte has moved for the idle time.
class Rounds {
  public:
    Wait wait(int socket, short events) {
        int64_t left = kWaitMilliseconds;
        if (gIdleMilliseconds > 0) {
            const int64_t idle = gIdleMilliseconds - (NowMilliseconds() - lastMove_);
            if (idle <= 0) {
                gFailure = Failure::timedOut;
                return Wait::failed;
            }
            if (idle < left) left = idle;
        }
        pollfd entry{socket, events, 0};
        const int result = poll(&entry, 1, static_cast<int>(left));
        if (result < 0) return errno == EINTR ? Wait::timeout : Wait::failed;
        if (result == 0) return Wait::timeout;
        // An error or hang-up still lets recv report the end or the failure; for sending it is a failure.
        if ((entry.revents & POLLNVAL) != 0) return Wait::failed;
        return Wait::ready;
    }
    void moved() { lastMove_ = NowMilliseconds(); }

  private:
    int64_t lastMove_ = NowMilliseconds();
};

// Polls the host after a wait round; an abort is remembered for the rest of the fetch.
bool Aborted() {
    if (quorlix_abort != nullptr && (quorlix_abort() & 0xff) != 0) gFailure = Failure::aborted;
    return gFailure == Failure::aborted;
}

bool Retry(ssize_t result) {
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Maps the pages that a body buffer gained, from `from` to its capacity, in two calls rather than one fault per page
// as the receives fill them: on a virtual machine a fault costs microseconds, and 100 MB are 25,600 pages. Large
// pages are asked for first, so that most of the range maps in pieces of 2 MB. Both are hints: a system that refuses
// them (before Linux 5.14, or under a sanitizer's allocator) leaves the buffer as it was.
void Prefault(const TextBuilder& body, int64_t from) {
    constexpr int64_t kWorthIt = 1 << 20;
    constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE
    constexpr int64_t kPage = 4096, kLargePage = 2 << 20;
    if (body.capacity - from < kWorthIt) return;
    // The aligned part of [from, capacity) for an alignment, as a pointer and a length.
    const auto aligned = [&](int64_t alignment, char** start, size_t* length) {
        const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(body.text));
        const int64_t first = ((address + from + alignment - 1) & -alignment) - address;
        const int64_t last = ((address + body.capacity) & -alignment) - address;
        *start = body.text + first;
        *length = last > first ? static_cast<size_t>(last - first) : 0;
    };
    char* start = nullptr;
    size_t length = 0;
    aligned(kLargePage, &start, &length);
    if (length > 0) madvise(start, length, MADV_HUGEPAGE);
    aligned(kPage, &start, &length);
    if (length > 0) madvise(start, length, kPopulateWrite);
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
    Rounds rounds;
    for (;;) {
        const Wait wait = rounds.wait(socket, POLLOUT);
        if (wait == Wait::failed) return false;
        if (wait == Wait::ready) {
            int error = 0;
            socklen_t length = sizeof error;
            return getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (Aborted()) return false;
    }
}

// Receives into the socket's buffer when it is empty: 1 with bytes, 0 at the end of the stream, -1 on a failure.
int Refill(int socket, Incoming* incoming) {
    if (incoming->start < incoming->end) return 1;
    Rounds rounds;
    for (;;) {
        const Wait wait = rounds.wait(socket, POLLIN);
        if (wait == Wait::failed) return -1;
        if (wait == Wait::ready) {
            const ssize_t result = recv(socket, incoming->bytes, sizeof incoming->bytes, 0);
            if (result == 0) return 0;
            if (result < 0 && !Retry(result)) return -1;
            if (result > 0) {
                incoming->start = 0;
                incoming->end = result;
                // The abort poll follows every round, one that brought bytes included.
                return Aborted() ? -1 : 1;
            }
        }
        if (Aborted()) return -1;
    }
}

// The idle time-out the environment asks for: 60 unless the value is a count of seconds (at most a day).
int64_t IdleSecondsAsked() {
    const char* value = GetEnv(kIdleVariable);
    if (value == nullptr) return kDefaultIdleSeconds;
    char* end = nullptr;
    errno = 0;
    const long long seconds = strtoll(value, &end, 10);
    if (end == value || *end != 0 || errno != 0 || seconds < 0 || seconds > 86400) return kDefaultIdleSeconds;
    return seconds;
}

}  // namespace

int64_t IdleSeconds() {
    return gIdleMilliseconds / 1000;
}

Failure LastFailure() {
    return gFailure;
}

bool AbortRequested() {
    return gFailure == Failure::aborted;
}

void ClearFailure() {
    if (gFailure != Failure::aborted) gFailure = Failure::none;
}

void StartFetch() {
    // Every connection of an earlier fetch is closed by now; a buffer left by a raise must not feed this one.
    for (Incoming& slot : gIncoming) slot.socket = -1;
    gFailure = Failure::none;
    gIdleMilliseconds = IdleSecondsAsked() * 1000;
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
    ForgetIncoming(socket);
    gLastConnection = socket;
    return socket;
}

void NetClose(int socket) {
    if (socket < 0) return;
    if (socket == gLastConnection) gLastConnection = -1;
    ForgetIncoming(socket);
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
    Rounds rounds;
    while (sent < count) {
        const Wait wait = rounds.wait(socket, POLLOUT);
        if (wait == Wait::failed) return -1;
        if (wait == Wait::ready) {
            const ssize_t result = send(socket, bytes + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
            if (result < 0 && !Retry(result)) return -1;
            if (result > 0) {
                sent += result;
                rounds.moved();
            }
        }
        if (Aborted()) return -1;
    }
    return 0;
}

int NetReadLine(int socket, char* buffer, int32_t size) {
    if (size < 2) return kLineFailed;
    Incoming* incoming = IncomingOf(socket);
    if (incoming == nullptr) return kLineFailed;
    int32_t stored = 0;
    for (;;) {
        const int refilled = Refill(socket, incoming);
        if (refilled < 0) return kLineFailed;
        if (refilled == 0) {
            buffer[stored] = 0;
            return stored > 0 ? kLineRead : kLineEnd;
        }
        const char* from = incoming->bytes + incoming->start;
        const int64_t available = incoming->end - incoming->start;
        const auto* feed = static_cast<const char*>(memchr(from, '\n', static_cast<size_t>(available)));
        const int64_t take = feed != nullptr ? feed - from + 1 : available;
        // The line feed and the zero byte must fit as well.
        if (stored + take > size - 1) return kLineTooLong;
        memcpy(buffer + stored, from, static_cast<size_t>(take));
        stored += static_cast<int32_t>(take);
        incoming->start += take;
        if (feed != nullptr) {
            buffer[stored] = 0;
            return kLineRead;
        }
    }
}

char* NetReadAll(int socket, int64_t* receivedCount, int64_t expected, int64_t progressTotal, bool* failed,
                 int64_t sizeHint) {
    *failed = false;
    if (quorlix_InitWait != nullptr) quorlix_InitWait(0, 1, Clamp(progressTotal), 0);
    TextBuilder body;
    if (sizeHint > 0) {
        body.reserve(sizeHint < kLargestHint ? sizeHint : kLargestHint);
        Prefault(body, 0);
    }
    // What the line reader received ahead comes first.
    if (Incoming* incoming = IncomingOf(socket)) {
        int64_t take = incoming->end - incoming->start;
        if (expected != 0 && take > expected) take = expected;
        body.append(incoming->bytes + incoming->start, take);
        incoming->start += take;
    }
    Rounds rounds;
    while (expected == 0 || body.length < expected) {
        if (quorlix_DoWait != nullptr) quorlix_DoWait(Clamp(body.length));
        const Wait wait = rounds.wait(socket, POLLIN);
        if (wait == Wait::failed) {
            *failed = true;
            break;
        }
        if (wait == Wait::ready) {
            // What may still come: the rest of the expected count, or one byte beyond the largest document, which
            // tells a body that is too large from one that just fits.
            const int64_t wanted = expected != 0 ? expected - body.length : kLargestDocument + 1 - body.length;
            int64_t room = std::min(body.capacity - body.length - 1, wanted);
            char spill[4096];
            char* into = body.text + body.length;
            // A full buffer takes a small receive aside first: a body that filled its declared size exactly meets the
            // end of the stream there, and the buffer never grows for it.
            if (room <= 0) {
                into = spill;
                room = std::min<int64_t>(sizeof spill, wanted);
            }
            const ssize_t result = recv(socket, into, static_cast<size_t>(room), 0);
            if (result == 0) break;
            if (result < 0 && !Retry(result)) {
                *failed = true;
                break;
            }
            if (result > 0) {
                if (into == spill) {
                    // Grows geometrically.
                    const int64_t had = body.capacity;
                    body.append(spill, result);
                    Prefault(body, had);
                } else {
                    body.length += result;
                }
                rounds.moved();
            }
            if (body.length > kLargestDocument) {
                gFailure = Failure::tooLarge;
                *failed = true;
                break;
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
