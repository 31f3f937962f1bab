// The host's side of the headsets' buttons and what the HID library's
// caller tells back: the two vendor buttons with the endpoint each acts
// on, and the state the caller last notified for each (the headset itself
// is told nothing: its HID interface has only its one input byte).
//
//   button     report bit   code   endpoint it acts on
//   vendor 1   0x08         105    the headset's first render endpoint, flow 0
//   vendor 2   0x10         108    endpoint type 2 (microphone), flow 1
#pragma once

#include "EndpointDirectory.h"
#include "simlink/Wire.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kx::sim {

inline constexpr int32_t kVendorButton1Code = 105;
inline constexpr int32_t kVendorButton2Code = 108;
inline constexpr uint32_t kNeverNotified = 2;

class HidRelay {
public:
    // The buttons of a headset, with the states notified so far (0 when never).
    std::vector<simlink::HidButton> Buttons(size_t port, const std::vector<ServedEndpoint>& endpoints) const;
    // The button a report's press stands for; false for another report.
    static bool ButtonOfReport(UCHAR report, int32_t* code);

    void SetState(size_t port, int32_t code, uint32_t state);
    // 0 off, 1 on, kNeverNotified.
    uint32_t State(size_t port, int32_t code) const;

private:
    mutable std::mutex m_lock;
    std::map<std::pair<size_t, int32_t>, uint32_t> m_states;
};

// "0X3A11" (any case, "0x" then hex digits) as a number; false otherwise.
bool ParseHidId(const std::u16string& text, USHORT* value);

}  // namespace kx::sim
