// A scripted peer for the network readers. The fuzz targets that read replies are linked with the connection of
// the network layer wrapped: each connection the library opens is one end of a socket pair whose other end has
// already sent the next scripted stream and closed for writing, as a server that answers everything at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzznet {

/// One stream per connection, in the order the library connects; a connection beyond them is refused. With
/// `repeat`, the last stream is served again to every later connection (redirects come back to the same server).
struct Script {
    const uint8_t* data[4] = {};
    size_t size[4] = {};
    int32_t count = 0;
    bool repeat = false;
};

/// Serves the script to the connections made until `finish`.
void serve(const Script& script);
/// Closes the peers' ends of the connections made.
void finish();

}  // namespace fuzznet
