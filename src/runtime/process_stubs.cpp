// Process functions for the Tcl library: the libraries start no processes.
#include "dalvex/system.h"

int32_t dvx_fork() {
    return -1;
}
int32_t dvx_waitpid(int32_t, int32_t*, int32_t) {
    return -1;
}
int32_t dvx_pipe(int32_t*) {
    return -1;
}
int32_t dvx_getpid() {
    return -1;
}
int32_t dvx_geteuid() {
    return -1;
}
void dvx_execvp(const char*, char* const*) {}
