// Where the simulated PC's service listens: $KELVANEX_SIM_SOCKET when set,
// else $XDG_RUNTIME_DIR/kelvanex-sim.sock, else /tmp/kelvanex-sim-<uid>.sock.
// The server, the command line and both libraries resolve it the same way.
#pragma once

#include <string>

namespace kx::simlink {

std::string ServiceSocketPath();

}  // namespace kx::simlink
