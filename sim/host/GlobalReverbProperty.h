// The global reverb of a render filter on the command line (effect-control
// id 4, its new form): "off", or an environment 1..27 with an optional
// room size, "5" (medium), "5/large".
#pragma once

#include "ksclient/audio_client.h"

#include <string>

namespace kx::sim {

bool GetGlobalReverb(const kx::ksclient::KsFilter& filter, std::string* value, std::string* error);
bool SetGlobalReverb(const kx::ksclient::KsFilter& filter, const std::string& value, std::string* error);

}  // namespace kx::sim
