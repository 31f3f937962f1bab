// kelvanex-sim serve: the simulated PC in real time behind the service's
// socket, until SIGINT or SIGTERM.
#include "EndpointDirectory.h"
#include "EndpointStore.h"
#include "ServedPc.h"
#include "ServerCommands.h"
#include "SimService.h"
#include "simlink/SocketPath.h"

#include <csignal>
#include <cstdio>
#include <iostream>

namespace kx::sim {

namespace {

// Set just before the signal handlers are installed and cleared as soon as Run returns, so a later
// signal finds null, not a service that is being destroyed.
SimService* g_service = nullptr;

void OnStopSignal(int) {
    if (g_service)
        g_service->RequestStop();
}

int ServeUsage()
{
    std::cerr << "usage: kelvanex-sim serve --state DIR --headset NAME [NAME...]\n";
    return 2;
}

}  // namespace

int RunServe(const std::vector<std::string>& args)
{
    std::string state;
    std::vector<std::string> headsets;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--state" && i + 1 < args.size()) {
            state = args[++i];
        } else if (args[i] == "--headset") {
            // Names are taken until the next argument that starts with "--". A "--headset" with no
            // name after it adds nothing, and the emptiness check after the loop then prints the
            // usage.
            while (i + 1 < args.size() && args[i + 1].compare(0, 2, "--") != 0)
                headsets.push_back(args[++i]);
        } else {
            return ServeUsage();
        }
    }
    if (state.empty() || headsets.empty())
        return ServeUsage();
    // Writing to a socket whose client has gone raises SIGPIPE, which ends the process by default.
    // Ignored, it leaves only a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    ServedPc pc;
    EndpointStore store;
    EndpointDirectory directory(store);
    if (!pc.Boot(state, headsets, &error)) {
        std::cerr << "kelvanex-sim: " << error << "\n";
        return 1;
    }
    int code = 0;
    {
        // The inner block destroys the service before pc.Shutdown removes the devices and headsets
        // it works on. A failed Listen also leaves through that shutdown.
        SimService service(pc, store, directory);
        service.Enumerate();
        const std::string path = simlink::ServiceSocketPath();
        if (!service.Listen(path, &error)) {
            std::cerr << "kelvanex-sim: " << error << "\n";
            code = 1;
        } else {
            g_service = &service;
            std::signal(SIGINT, OnStopSignal);
            std::signal(SIGTERM, OnStopSignal);
            std::printf("serving %zu headsets on %s\n", headsets.size(), path.c_str());
            // Piped output is buffered, so without the flush a waiting script would not see the
            // line.
            std::fflush(stdout);
            service.Run();
            g_service = nullptr;
        }
    }
    if (!pc.Shutdown(&error)) {
        std::cerr << "kelvanex-sim: " << error << "\n";
        return 1;
    }
    return code;
}

}  // namespace kx::sim
