/* A one-request HTTP server on the loopback interface, for the example host's http fetch. It runs in a child
 * process, so the host stays single-threaded, as the libraries require. */
#ifndef EXAMPLE_LOOPBACK_H
#define EXAMPLE_LOOPBACK_H

#include <stdbool.h>

typedef struct LoopbackServer LoopbackServer;

/** Listens on a free loopback port and answers one GET with the body as text/plain; NULL when it cannot. */
LoopbackServer* startLoopbackServer(const char* body);
/** The port it listens on. */
int loopbackPort(const LoopbackServer* server);
/** Waits for the server (at most a few seconds, then stops it); true when it answered one request. */
bool stopLoopbackServer(LoopbackServer* server);

#endif
