/* The loopback server: a listening socket made before the fork, so the port is known and the connection
 * waits in the backlog whoever runs first. The child answers once and exits; an alarm bounds its life. */
#define _POSIX_C_SOURCE 200809L
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Divides one HTTP exchange between two processes linked by the listening socket and the child's
// exit status. startLoopbackServer binds, reads back the port and forks; the child runs serveOne,
// whose result becomes the exit code that stopLoopbackServer turns into true or false. That last
// call also reaps the child and frees the handle, so neither may be used after it.
struct LoopbackServer {
    pid_t child;
    int port;
};

// Reads the request head (up to the blank line) and answers with the body.
static int serveOne(int listener, const char* body) {
    const int connection = accept(listener, NULL, NULL);
    if (connection < 0) return 1;
    char request[4096];
    size_t got = 0;
    while (got < sizeof request - 1) {
        // One byte is held back for the terminator strstr needs, so at most 4095 bytes are read.
        // The search restarts from the beginning each time, since the blank line can arrive split
        // over two reads.
        const ssize_t n = recv(connection, request + got, sizeof request - 1 - got, 0);
        if (n <= 0) break;
        got += (size_t)n;
        request[got] = '\0';
        if (strstr(request, "\r\n\r\n") != NULL || strstr(request, "\n\n") != NULL) break;
    }
    char head[256];
    const int headLength = snprintf(
        head, sizeof head, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %zu\r\n\r\n", strlen(body));
    // A failed step skips the later sends, and MSG_NOSIGNAL turns a closed peer into an error
    // instead of a fatal SIGPIPE.
    const int ok = strncmp(request, "GET ", 4) == 0 &&
                   send(connection, head, (size_t)headLength, MSG_NOSIGNAL) == headLength &&
                   send(connection, body, strlen(body), MSG_NOSIGNAL) == (ssize_t)strlen(body);
    close(connection);
    return ok ? 0 : 1;
}

LoopbackServer* startLoopbackServer(const char* body) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return NULL;
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; /* a free port */
    socklen_t length = sizeof address;
    if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, (struct sockaddr*)&address, &length) != 0) {
        close(listener);
        return NULL;
    }
    LoopbackServer* server = calloc(1, sizeof *server);
    if (server == NULL) {
        close(listener);
        return NULL;
    }
    server->port = ntohs(address.sin_port);
    // Empties the stdio buffers first, so the child does not inherit a second copy of pending
    // output.
    fflush(NULL);
    server->child = fork();
    if (server->child == 0) {
        alarm(10);
        _exit(serveOne(listener, body));
    }
    close(listener);
    if (server->child < 0) {
        free(server);
        return NULL;
    }
    return server;
}

int loopbackPort(const LoopbackServer* server) {
    return server->port;
}

bool stopLoopbackServer(LoopbackServer* server) {
    int status = 0;
    pid_t done = 0;
    // Fifty polls 100 ms apart give about five seconds. On a timeout done stays 0, so a killed
    // child yields false although it is reaped below.
    for (int tries = 0; tries < 50 && (done = waitpid(server->child, &status, WNOHANG)) == 0; ++tries) {
        const struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    if (done == 0) {
        kill(server->child, SIGKILL);
        waitpid(server->child, &status, 0);
    }
    const pid_t child = server->child;
    free(server);
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
