// What the service keeps for itself in the simulated PC's registry, under
// \Registry\Machine\Software\KELVANEX\Service (saved with the hive, which
// is written to its file by atomic replace after every change):
//
//   EndpointIds          "<position>/<headset>/<filter>" = REG_DWORD endpoint id
//   Endpoints\<id>       one REG_DWORD per value the service stores itself
//   Defaults             "Render<role>", "Capture<role>" = REG_DWORD endpoint id
//
// Ids start at 1 and are never reused, so an endpoint keeps its id across
// unplug, replug and restart.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace kx::sim {

class EndpointStore {
public:
    // The id of an endpoint identity, assigned at first sight.
    uint32_t EndpointId(const std::u16string& identity);
    // False when the value was never written.
    bool GetValue(uint32_t endpoint, const std::u16string& name, uint32_t* value);
    bool SetValue(uint32_t endpoint, const std::u16string& name, uint32_t value);
    // 0 when no default was chosen for the flow and role.
    uint32_t DefaultEndpoint(uint32_t flow, uint32_t role);
    bool SetDefaultEndpoint(uint32_t flow, uint32_t role, uint32_t endpoint);

private:
    std::mutex m_lock;
};

// A REG_SZ value of any key, by its full path (\Registry\Machine\...);
// the key is created when written. Saved at once.
bool WriteRegistryText(const std::u16string& keyPath, const std::u16string& name, const std::u16string& text);
bool ReadRegistryText(const std::u16string& keyPath, const std::u16string& name, std::u16string* text);

}  // namespace kx::sim
