// A simulated PC with a small test adapter driver whose start routine
// builds a fake unit graph in a CAudioHal function object, creates the
// topology miniport with CreateTopologyMiniport, initialises a topology
// port with it and registers the subdevice under the miniport's name.
// Teardown removes the device, unloads the driver (which fails on any pool
// block left) and fails the test on any verifier violation.
#pragma once

#include "KernelLibTopology.h"
#include "ksclient/audio_client.h"
#include "support/TopologyFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kx::topo::test {

// What the start routine built, valid while the device is started.
struct TopologyWorld {
    const std::vector<FakeNodeSpec>* graph = nullptr;
    std::vector<std::pair<std::u16string, std::vector<BYTE>>> settings;  // binary values seeded before Init
    NTSTATUS initStatus = STATUS_PENDING;
    CFakeAudioHal* hal = nullptr;
    CKernelLibTopology* topology = nullptr;
    std::map<ULONG, CFakeNode*> nodes;
    std::u16string subdeviceName;
};

extern TopologyWorld* g_topologyWorld;

class TopologyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the driver and starts a device with this unit graph; the
    // topology's Init status is in World().initStatus.
    void Start(const std::vector<FakeNodeSpec>& graph);
    // Starts and opens the filter, failing the test when either fails.
    void StartAndOpen(const std::vector<FakeNodeSpec>& graph);
    // A pin-name setting the start routine writes before the miniport reads it.
    void SeedBinarySetting(const std::u16string& name, const void* data, ULONG bytes);

    TopologyWorld& World() { return m_world; }
    CFakeNode* Node(ULONG id) { return m_world.nodes.at(id); }
    kx::ksclient::KsFilter& Filter() { return m_filter; }

    static void Delay(ULONGLONG ms);

private:
    std::vector<FakeNodeSpec> m_graph;
    TopologyWorld m_world;
    kx::ksclient::KsFilter m_filter;
    PDRIVER_OBJECT m_bus = nullptr;
    PDRIVER_OBJECT m_driver = nullptr;
    kx::nt::PnpDevice* m_device = nullptr;
    std::vector<std::string> m_violations;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the port names pins.
std::u16string GuidText(const GUID& guid);

}  // namespace kx::topo::test
