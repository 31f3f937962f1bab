// The commands of kelvanex-sim that run the simulated PC as a service, or
// talk to a running one:
//
//   kelvanex-sim serve --state DIR --headset NAME [NAME...]
//   kelvanex-sim endpoints
//   kelvanex-sim plug PORT | unplug PORT
//   kelvanex-sim jack PORT N on|off
//   kelvanex-sim button PORT vendor1|vendor2
//   kelvanex-sim get --server --endpoint ID NAME [--extra N[,N...]]
//   kelvanex-sim set --server --endpoint ID NAME VALUE [--extra N[,N...]]
//   kelvanex-sim get --server --port PORT buttons
//   kelvanex-sim get --server asio
//   kelvanex-sim play --server --endpoint ID --in IN.wav --wire OUT.wav [--seconds S]
//
// PORT is a headset's position in serve's --headset list, from 0; ID an
// endpoint id as `endpoints` lists them; NAME a property name of the
// configuration library (orvancfg/PropertyMap.h).
#pragma once

#include <string>
#include <vector>

namespace kx::sim {

int RunServe(const std::vector<std::string>& args);
// The arguments (after the program name) name a command of this file.
bool IsServerCommand(const std::vector<std::string>& args);
int RunServerCommand(const std::vector<std::string>& args);

}  // namespace kx::sim
