/*
 * Parses the --fault list and makes each fault when the play reaches its time. ParsePlayFaults
 * checks every item against kFaultNames and keeps the times in order, which lets BeforeRead walk
 * the list with one index. BeforeRead is called from the client's read callback, so time is
 * counted in input frames read, not on a clock, and a fault that sleeps holds up the client
 * itself.
 */
#include "PlayFaults.h"

#include "ProgressLine.h"
#include "ValueText.h"

#include "portcls/pcsim.h"

#include <cstdio>

namespace kx::sim {

namespace {

constexpr double kLongestPlay = 86400.0;

// One row per fault kind, used both to parse the option and to print the report. A new kind needs
// a row here and a case in Make.
struct FaultName {
    const char* name;
    PlayFaultKind kind;
    bool hasAmount;
    ULONG maximum;  // of the amount
};
constexpr FaultName kFaultNames[] = {
    {"late-client", PlayFaultKind::LateClient, true, 10000},
    {"starved-port", PlayFaultKind::StarvedPort, true, 10000},
    {"usb-error", PlayFaultKind::UsbError, false, 0},
    {"lost-packets", PlayFaultKind::LostPackets, true, 100000},
};

// A kind without a row would be reported under the first name, so the table must cover the whole
// enum.
const FaultName& NameOf(PlayFaultKind kind)
{
    for (const FaultName& f : kFaultNames)
        if (f.kind == kind)
            return f;
    return kFaultNames[0];
}

// The playback interface's data endpoint in its current alternate setting.
UCHAR PlaybackEndpoint(const SimulatedPc& pc)
{
    const UCHAR number = pc.PlaybackInterface();
    const headset::InterfaceInfo* info = pc.Headset()->Model().FindInterface(number);
    const headset::AltSettingInfo* alternate = info ? info->Find(pc.Headset()->CurrentAlternate(number)) : nullptr;
    const headset::EndpointInfo* endpoint = alternate ? alternate->DataEndpoint() : nullptr;
    return endpoint ? endpoint->address : 0;
}

}  // namespace

bool ParsePlayFaults(const std::string& text, std::vector<PlayFault>* faults, std::string* error)
{
    faults->clear();
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        // An empty text or a trailing comma yields an empty item, which has no colon and is
        // refused.
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t colon = item.find(':');
        const size_t equals = item.find('=');
        // For "1.5:late-client=100" the colon is at 3 and the equals sign at 15, so the name is
        // the 11 characters from 4.
        const std::string name =
            colon == std::string::npos ? "" : item.substr(colon + 1, equals == std::string::npos ? std::string::npos
                                                                                                : equals - colon - 1);
        PlayFault fault;
        const FaultName* known = nullptr;
        for (const FaultName& f : kFaultNames)
            if (name == f.name)
                known = &f;
        double amount = 0;
        // The order matters: known is tested before it is used. An amount must be a whole number
        // from 1 to the row's maximum, so 2.5 is refused, and a kind without an amount must have
        // no equals sign.
        const bool good = colon != std::string::npos && known &&
                          ParseNumber(item.substr(0, colon), 0, kLongestPlay, &fault.seconds) &&
                          (known->hasAmount ? equals != std::string::npos &&
                                                  ParseNumber(item.substr(equals + 1), 1, known->maximum, &amount) &&
                                                  amount == static_cast<ULONG>(amount)
                                            : equals == std::string::npos);
        if (!good) {
            *error = "--fault '" + item +
                     "' is not T:late-client=MS, T:starved-port=MS, T:usb-error or T:lost-packets=N (T in seconds)";
            return false;
        }
        fault.kind = known->kind;
        fault.amount = static_cast<ULONG>(amount);
        // Equal times are allowed and keep the order they were typed in.
        if (!faults->empty() && fault.seconds < faults->back().seconds) {
            *error = "--fault times must not go back (" + item + ")";
            return false;
        }
        faults->push_back(fault);
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
}

void PlayFaultScript::BeforeRead(const kx::ksclient::KsPin& pin, ULONGLONG framesRead)
{
    // At 44100 Hz a fault at 1 s is made by the first read that starts with 44100 frames or more
    // already read. Several due faults are made in one call, and those past the end of the input
    // are neither made nor reported.
    while (m_next < m_faults.size() &&
           static_cast<double>(framesRead) >= m_faults[m_next].seconds * static_cast<double>(m_rate))
        Make(m_faults[m_next++], pin);
}

void PlayFaultScript::Make(const PlayFault& fault, const kx::ksclient::KsPin& pin)
{
    const FaultName& name = NameOf(fault.kind);
    char line[80];
    if (name.hasAmount)
        std::snprintf(line, sizeof(line), "at %.2f s: %s=%u", fault.seconds, name.name, static_cast<unsigned>(fault.amount));
    else
        std::snprintf(line, sizeof(line), "at %.2f s: %s", fault.seconds, name.name);
    m_report.push_back(line);
    switch (fault.kind) {
    case PlayFaultKind::LateClient:
        // Sleeping inside the read callback is what keeps the client from writing.
        SleepMs(fault.amount);
        break;
    case PlayFaultKind::StarvedPort:
        // Milliseconds become 100 ns units: 100 ms is 1000000.
        PcSimStarvePin(pin.FileObject(), static_cast<ULONGLONG>(fault.amount) * 10000);
        break;
    case PlayFaultKind::UsbError:
        m_pc.Port()->FailTransfer(1, USBD_STATUS_XACT_ERROR, PlaybackEndpoint(m_pc));
        break;
    case PlayFaultKind::LostPackets:
        m_pc.Port()->LosePackets(PlaybackEndpoint(m_pc), fault.amount);
        break;
    }
}

}  // namespace kx::sim
