#include "simlink/SocketPath.h"

#include <cstdlib>
#include <unistd.h>

namespace kx::simlink {

std::string ServiceSocketPath()
{
    const char* chosen = std::getenv("KELVANEX_SIM_SOCKET");
    if (chosen && *chosen)
        return chosen;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/kelvanex-sim.sock";
    return "/tmp/kelvanex-sim-" + std::to_string(static_cast<unsigned long>(getuid())) + ".sock";
}

}  // namespace kx::simlink
