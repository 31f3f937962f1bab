// A minimal port-class driver for the framework's tests: an adapter with
// power management, a topology miniport and a WaveCyclic miniport whose
// streams play their cyclic buffer on the simulated clock, recording every
// byte they read, and produce a counting pattern for capture.
//
//      Wave filter                          Topo filter
//   +------------------+               +---------------------------+
//   | 0 render (sink)  |               |                           |
//   |      -> DAC -> 1 |===physical===>| 0 -> volume -> mute -> 1  |
//   | 2 capture (sink) |               |       (node 0)  (node 1)  |
//   |      <- ADC <- 3 |               +---------------------------+
//   +------------------+
#pragma once

#include "portcls/portcls.h"

#include <mutex>
#include <string>
#include <vector>

namespace kx::pc::test {

// A private property set on the topology filter: handlers record what
// reached them.
KX_DEFINE_GUID(kTestPropertySet, 0x5E2B7A10, 0x1C3D, 0x4E5F, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x51);
inline constexpr ULONG kEchoProperty = 1;  // GET/SET: records instance and value
inline constexpr ULONG kRaiseProperty = 2;  // SET: raises the control-change event for the node in the value

struct PropertyRecord {
    ULONG node = 0;
    ULONG verb = 0;
    ULONG id = 0;
    std::vector<BYTE> instance;
    std::vector<BYTE> value;  // the value buffer as it arrived
    ULONG valueSize = 0;
    bool majorIsMiniport = false;
    bool minorIsStream = false;
};

struct StreamRecord {
    bool capture = false;
    std::vector<INT> states;      // every SetState, in order
    std::vector<BYTE> read;       // render: bytes the "device" read, in order
    ULONG notifications = 0;      // RequestService calls made
    ULONG bufferSize = 0;
    ULONG notificationMs = 0;
    ULONG framing = 0;
    ULONG formatChanges = 0;
    ULONGLONG produced = 0;       // capture: bytes written into the buffer
    ULONG contentId = 0;          // the last IDrmAudioStream::SetContentId
};

struct World {
    std::mutex lock;
    std::vector<PropertyRecord> properties;
    std::vector<StreamRecord*> streams;  // owned here, one per stream created
    std::vector<std::string> power;      // "adapter D3", "topology D3", "wave D3" ...
    LONG volume[2] = {0, 0};
    BOOL mute = FALSE;
    ULONG bufferBytes = 19200;  // DMA buffer of each new stream (100 ms at 48 kHz stereo 16-bit)
    bool wavePowerNotify = true;
    // The "device" of every stream stops moving (and notifying) while set.
    bool stalled = false;
    IPortEvents* topologyEvents = nullptr;  // while the topology miniport lives
    // Set by the start routine, not counted.
    PDEVICE_OBJECT device = nullptr;
    PPORT topologyPort = nullptr;
    PPORT wavePort = nullptr;
    LONG miniportsAlive = 0;

    ~World();
};

extern World* g_world;

DRIVER_INITIALIZE TestDriverEntry;

// Raises KSEVENT_CONTROL_CHANGE for a topology node, as the miniport does
// when its hardware control changes.
VOID RaiseControlChange(ULONG node);

}  // namespace kx::pc::test
