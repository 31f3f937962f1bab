// Faults scripted into a play, to see each counter of the path catch its
// own kind of glitch: `kelvanex-sim play ... --fault T:KIND[=N][,...]`,
// each once the client has read T seconds of the input:
//   late-client=MS   the client writes nothing for MS ms (its reads wait)
//   starved-port=MS  the port services nothing of the pin for MS ms
//   usb-error        the next render transfer fails on the bus
//   lost-packets=N   the next N packets to the headset are damaged on the
//                    wire (the host sees them sent)
#pragma once

#include "SimulatedPc.h"

#include "ksclient/audio_client.h"

#include <string>
#include <vector>

namespace kx::sim {

enum class PlayFaultKind { LateClient, StarvedPort, UsbError, LostPackets };

struct PlayFault {
    double seconds = 0;
    PlayFaultKind kind = PlayFaultKind::LateClient;
    ULONG amount = 0;  // milliseconds or packets
};

// The faults of `text`, times ascending; false and a one-line reason.
bool ParsePlayFaults(const std::string& text, std::vector<PlayFault>* faults, std::string* error);

// Makes the faults as the client reads its input (RenderOptions::beforeRead).
class PlayFaultScript {
public:
    PlayFaultScript(SimulatedPc& pc, std::vector<PlayFault> faults, ULONG sampleRate)
        : m_pc(pc), m_faults(std::move(faults)), m_rate(sampleRate)
    {
    }
    void BeforeRead(const kx::ksclient::KsPin& pin, ULONGLONG framesRead);
    // One line per fault made: "at 1.00 s: late-client=100".
    const std::vector<std::string>& Report() const { return m_report; }

private:
    void Make(const PlayFault& fault, const kx::ksclient::KsPin& pin);

    SimulatedPc& m_pc;
    std::vector<PlayFault> m_faults;
    ULONG m_rate;
    size_t m_next = 0;
    std::vector<std::string> m_report;
};

}  // namespace kx::sim
