// A small test adapter driver for the topology miniport: its start routine
// builds a fake unit graph in a CAudioHal function object, creates the
// miniport with CreateTopologyMiniport, initialises a topology port with it
// and registers the subdevice under the miniport's name. TopologyPc boots a
// simulated PC with that driver and one device, and takes it down again,
// reporting pool blocks left and verifier violations. Shared by the tests
// and the property fuzz target.
#pragma once

#include "KernelLibTopology.h"
#include "support/TopologyFakes.h"

#include "nt/pnp.h"

#include <map>
#include <string>
#include <vector>

namespace kx::topo::test {

// What the start routine built, valid while the device is started.
struct TopologyWorld {
    std::vector<FakeNodeShape> graph;
    std::vector<std::pair<std::u16string, std::vector<BYTE>>> settings;  // binary values written before Init
    NTSTATUS initStatus = STATUS_PENDING;
    ULONG failAllocation = 0;       // non-zero: the n-th pool allocation of the port's Init fails
    ULONG64 initAllocations = 0;    // pool allocations the port's Init made
    CFakeAudioHal* hal = nullptr;
    CKernelLibTopology* topology = nullptr;
    std::map<ULONG, CFakeNode*> nodes;
    std::u16string subdeviceName;
};

class TopologyPc {
public:
    // Resets the simulated PC (the calling thread joins its clock) and
    // collects verifier violations from then on.
    void Reset(TopologyWorld* world);
    // Loads the driver and plugs a device built from world->graph.
    NTSTATUS Plug();
    bool Started() const;
    // Removes the device and unloads the driver. Returns FALSE when pool
    // blocks were left (described in *leaks) or the unload failed.
    bool Unplug(std::string* leaks);
    // Deletes the bus and resets the simulated PC.
    void Shutdown();

    std::vector<std::string> violations;

private:
    PDRIVER_OBJECT m_bus = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
};

}  // namespace kx::topo::test
