// What every fuzz target shares: a host started once (slots bound from a Tcl table, an installation directory
// with its message files, zeroed host records), each input read as a command under its own tracking table and
// recovery point, and the checks after it: nothing left tracked, no file descriptor left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace fuzzhost {

/// Starts the host once per process; later calls do nothing.
void start();

/// The host's installation directory (QUELPATH) and its resource directory (hInstZorvi).
const std::string& installation();
const std::string& module();

/// Writes bytes to a file (created or emptied); aborts when it cannot, as nothing else can be fuzzed then.
void writeFile(const std::string& path, const uint8_t* data, size_t size);

/// Runs a reader on one input as the host runs a command: a fresh tracking table current and a recovery point.
/// A raise (memory refused for a size out of all proportion) is a normal outcome and answers true. After a return
/// the table must record nothing and no descriptor may have been left open; either fault aborts, so that the
/// fuzzer keeps the input.
bool runCommand(void (*body)(void*), void* context);

template <typename Body>
bool run(Body&& body) {
    return runCommand([](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); },
                      const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace fuzzhost
