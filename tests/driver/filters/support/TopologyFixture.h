// The topology tests' fixture: a simulated PC with the test adapter driver
// (TopologyTestDriver.h) and one device built from a fake unit graph.
// Teardown removes the device, unloads the driver (which fails on any pool
// block left) and fails the test on any verifier violation.
#pragma once

#include "ksclient/audio_client.h"
#include "support/TopologyTestDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::topo::test {

class TopologyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the driver and starts a device with this unit graph; the
    // topology's Init status is in World().initStatus.
    void Start(const std::vector<FakeNodeShape>& graph);
    // Starts and opens the filter, failing the test when either fails.
    void StartAndOpen(const std::vector<FakeNodeShape>& graph);
    // A pin-name setting the start routine writes before the miniport reads it.
    void SeedBinarySetting(const std::u16string& name, const void* data, ULONG bytes);

    TopologyWorld& World() { return m_world; }
    CFakeNode* Node(ULONG id) { return m_world.nodes.at(id); }
    kx::ksclient::KsFilter& Filter() { return m_filter; }

private:
    TopologyWorld m_world;
    TopologyPc m_pc;
    kx::ksclient::KsFilter m_filter;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the port names pins.
std::u16string GuidText(const GUID& guid);

}  // namespace kx::topo::test
