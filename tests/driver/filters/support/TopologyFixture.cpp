#include "support/TopologyFixture.h"

#include <cstdio>

namespace kx::topo::test {

void TopologyTest::SetUp()
{
    m_world = TopologyWorld{};
    m_pc.Reset(&m_world);
}

void TopologyTest::SeedBinarySetting(const std::u16string& name, const void* data, ULONG bytes)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    m_world.settings.emplace_back(name, std::vector<BYTE>(p, p + bytes));
}

void TopologyTest::Start(const std::vector<FakeNodeShape>& graph)
{
    m_world.graph = graph;
    ASSERT_EQ(m_pc.Plug(), STATUS_SUCCESS);
}

void TopologyTest::StartAndOpen(const std::vector<FakeNodeShape>& graph)
{
    Start(graph);
    ASSERT_EQ(m_world.initStatus, STATUS_SUCCESS);
    ASSERT_TRUE(m_pc.Started());
    ASSERT_EQ(m_filter.Open(m_world.subdeviceName), STATUS_SUCCESS);
}

void TopologyTest::TearDown()
{
    m_filter.Close();
    std::string leaks;
    EXPECT_TRUE(m_pc.Unplug(&leaks)) << leaks;
    m_pc.Shutdown();
    for (const std::string& v : m_pc.violations)
        ADD_FAILURE() << "verifier: " << v;
    m_pc.violations.clear();
}

std::u16string GuidText(const GUID& g)
{
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace kx::topo::test
