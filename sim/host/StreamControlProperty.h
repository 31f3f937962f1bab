// A render stream's software controls on the command line, on the topology
// filter (GlobalTopo): "output-level" (0 full, 1 a quarter, 2 silent) is
// the device range node, "swap-centre-lfe" and "swap-side-back" (0/1) the
// two channel-pair device switches, in that order.
#pragma once

#include "ksclient/audio_client.h"

#include <string>

namespace kx::sim {

bool IsStreamControl(const std::string& property);
bool GetStreamControl(const kx::ksclient::KsFilter& topology, const std::string& property, std::string* value,
                      std::string* error);
bool SetStreamControl(const kx::ksclient::KsFilter& topology, const std::string& property, const std::string& value,
                      std::string* error);

}  // namespace kx::sim
