// The driver booted by the PnP stand-in on each shipped headset: every
// stream publishes a wave filter next to the topology filter, and the
// audio stack client reads pins, ranges, nodes and connections from them.
#include "DeviceExtension.h"
#include "DeviceModels.h"
#include "DriverEntry.h"
#include "WaveProperty.h"

#include "ksclient/audio_client.h"
#include "support/BootedPc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kx::ksclient::FilterEntry;
using kx::ksclient::KsFilter;
using kx::ksclient::PinInfo;

// Casts each UTF-16 unit to char, which is lossless only for ASCII. That is enough for the filter
// names compared here.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Keeps the order of the filter list, because the result is later compared with ExpectedWaves()
// element by element. The length test comes first so that size() - 4 cannot wrap, and a bare
// "Wave" with no stem is left out.
std::vector<std::string> WaveNames(const std::vector<FilterEntry>& filters)
{
    std::vector<std::string> names;
    for (const FilterEntry& entry : filters)
        if (entry.name.size() > 4 && entry.name.substr(entry.name.size() - 4) == u"Wave")
            names.push_back(Narrow(entry.name));
    return names;
}

// The parameter is an index into headset::AllFixtures(). SetUp stops once the driver is loaded,
// and each test calls Plug() itself, so it can assert the start status or clear the log just
// before the device starts.
class DriverBootTest : public ::testing::TestWithParam<int>, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        kx::test::ResetSimulatedPc();
        m_fixture = headset::AllFixtures().at(GetParam());
        MakeHeadset(m_fixture);
        // A fatal assertion inside a helper returns only from that helper, so SetUp has to check
        // for it before going on to the next step.
        if (HasFatalFailure())
            return;
        Connect();
        if (HasFatalFailure())
            return;
        LoadDriver();
    }
    // GoogleTest calls this even when SetUp gave up early, so Shutdown() also runs after a partial
    // boot.
    void TearDown() override { Shutdown(); }
    // One wave filter per streaming interface, named after its terminal.
    std::vector<std::string> ExpectedWaves() const
    {
        // Order matters in these lists: they are matched against both the published filters and
        // the install lines in the log.
        if (m_fixture.name == "stereo_headset_uac1")
            return {"HPOut00Wave", "MicIn00Wave"};
        if (m_fixture.name == "surround_headset_uac2")
            return {"SPKOut00Wave", "MicIn00Wave"};
        if (m_fixture.name == "tone_control_uac1")
            return {"SPKOut00Wave"};
        // A fixture not named above is expected to publish no wave filter at all.
        return {};
    }
    NTSTATUS Plug() { return TryPlug(); }

    headset::Fixture m_fixture;
};

TEST_P(DriverBootTest, EveryPublishedFilterOpensAndDescribesItself)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    const auto filters = kx::ksclient::ListFilters();
    ASSERT_FALSE(filters.empty());
    bool topology = false;
    for (const FilterEntry& entry : filters) {
        SCOPED_TRACE(Narrow(entry.name));
        KsFilter filter;
        ASSERT_EQ(filter.Open(entry.name), STATUS_SUCCESS);
        ULONG pins = 0;
        ASSERT_EQ(filter.PinCount(&pins), STATUS_SUCCESS);
        std::vector<GUID> nodes;
        ASSERT_EQ(filter.Nodes(&nodes), STATUS_SUCCESS);
        // For the topology filter, opening it and reading its pin count and nodes is enough. The
        // wave checks below do not apply to it.
        if (entry.name.size() >= 4 && entry.name.substr(entry.name.size() - 4) == u"Topo") {
            topology = true;
            continue;
        }
        // A wave filter: streaming pin 0 with ranges, bridge pin 1 wired
        // to the topology filter.
        ASSERT_EQ(pins, 2u);
        PinInfo streaming, bridge;
        ASSERT_EQ(filter.GetPin(0, &streaming), STATUS_SUCCESS);
        ASSERT_EQ(filter.GetPin(1, &bridge), STATUS_SUCCESS);
        EXPECT_FALSE(streaming.dataRanges.empty());
        EXPECT_EQ(streaming.communication, KSPIN_COMMUNICATION_SINK);
        EXPECT_EQ(bridge.communication, KSPIN_COMMUNICATION_NONE);
        EXPECT_TRUE(bridge.hasPhysicalConnection);
        // Data flow is seen from the filter: IN means the client sends samples into it, so this is
        // playback.
        const bool render = streaming.dataFlow == KSPIN_DATAFLOW_IN;
        EXPECT_EQ(nodes.size(), render ? 7u : 1u);
        std::vector<KSTOPOLOGY_CONNECTION> connections;
        ASSERT_EQ(filter.Connections(&connections), STATUS_SUCCESS);
        // The counts fit a single chain from pin to pin, which has one connection more than it has
        // nodes: 7 nodes give 8, 1 node gives 2.
        EXPECT_EQ(connections.size(), render ? 8u : 2u);
        EXPECT_EQ(entry.name.substr(entry.name.size() - 4), u"Wave");
    }
    EXPECT_TRUE(topology);
    // Comparing whole lists catches a missing, extra or reordered wave filter, which the loop
    // above would not notice.
    EXPECT_EQ(WaveNames(filters), ExpectedWaves());
}

// The driver's start-up lines, in log order.
std::vector<std::string> StartLines()
{
    std::vector<std::string> lines;
    char line[256];
    // rfind with position 0 can match only at the start of the line, so it works as a prefix test.
    for (ULONG i = 0; i < DbgLogLineCount(); ++i)
        if (DbgLogGetLine(i, line, sizeof(line)) &&
            (std::string(line).rfind("StartAdapterDevice", 0) == 0 || std::string(line).rfind("ImportIniSettings", 0) == 0))
            lines.push_back(line);
    return lines;
}

TEST_P(DriverBootTest, StartsInOrderAndEnablesThePrivateInterfaces)
{
    // Drops whatever was logged while SetUp loaded the driver, so only lines from this start are
    // compared.
    DbgLogClear();
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    // Settings seeded, adapter and function up, topology, then one wave
    // subdevice per stream, then the interfaces.
    std::vector<std::string> expected = {"ImportIniSettings: no KELVANEX.INI (ntStatus = c000003a)",
                                         "StartAdapterDevice adapter initialised ntStatus = 0",
                                         "StartAdapterDevice installed GlobalTopo"};
    // The log names the subdevice without its "Wave" suffix: "HPOut00Wave" is expected as
    // "HPOut00". A headset with two streams thus gives six lines in all.
    for (const std::string& wave : ExpectedWaves())
        expected.push_back("StartAdapterDevice installed " + wave.substr(0, wave.size() - 4));
    expected.push_back("StartAdapterDevice done ntStatus = 0");
    EXPECT_EQ(StartLines(), expected);

    // The device's own enumeration interface (the topology filter is
    // published under the same class too).
    size_t own = 0;
    // The suffix is 22 characters long. Each link that ends in it adds one, and the topology
    // filter's link in the same class adds nothing.
    for (const std::u16string& link : kx::nt::DeviceInterfaceList(GUID_TDEnumPrivateInterface))
        own += link.size() > 22 && link.substr(link.size() - 22) == u"TDEnumPrivateInterface";
    EXPECT_EQ(own, 1u);
    // Every USB stream can serve ASIO: the interface is there exactly when
    // the device has streams.
    EXPECT_EQ(kx::nt::DeviceInterfaceList(GUID_TDASIOPrivateInterface).size(), ExpectedWaves().empty() ? 0u : 1u);

    // The adapter stands for the function's units and streams.
    DeviceExtensionRecord* record = GetDeviceRecord(IoGetAttachedDevice(m_port->PhysicalDeviceObject()));
    ASSERT_NE(record->adapter, nullptr);
    EXPECT_EQ(record->adapter->GetStreamCount(), ExpectedWaves().size());
    EXPECT_GT(record->adapter->GetUnitCount(), 0u);
    CapabilityRecord capabilities = {};
    // Stream 0 exists only when the fixture has streams.
    if (!ExpectedWaves().empty()) {
        ASSERT_EQ(record->adapter->GetStreamCapabilities(0, &capabilities), STATUS_SUCCESS);
        EXPECT_TRUE(capabilities.features & kCapAsio);
        EXPECT_GE(capabilities.channels, 1u);
        EXPECT_GE(capabilities.maxRate, 44100u);
    }
}

// The endpoint information a panel reads: the headset's model, and of the
// effects the model offers on the filter's side only those that run.
TEST_P(DriverBootTest, EveryWaveFilterNamesItsModelAndOnlyEffectsThatRun)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    const struct {
        const char* fixture;
        DeviceModelCode code;
    } models[] = {{"stereo_headset_uac1", DeviceModelStereoHeadset},
                  {"surround_headset_uac2", DeviceModelSurroundHeadset},
                  {"tone_control_uac1", DeviceModelToneControl}};
    // A row must match both the fixture's name and its model code. It stays null if the driver's
    // table has no such model, and the assertion below stops the test before it is dereferenced.
    const DEVICE_MODEL_ROW* row = nullptr;
    for (const auto& m : models)
        for (ULONG i = 0; i < g_DeviceModelCount; ++i)
            if (m_fixture.name == m.fixture && g_DeviceModels[i].Code == m.code)
                row = &g_DeviceModels[i];
    ASSERT_NE(row, nullptr);
    for (const std::string& name : ExpectedWaves()) {
        SCOPED_TRACE(name);
        KsFilter filter;
        ASSERT_EQ(filter.Open(std::u16string(name.begin(), name.end())), STATUS_SUCCESS);
        CapabilityRecord record = {};
        ULONG_PTR returned = 0;
        ASSERT_EQ(filter.Property(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, KSPROPERTY_TYPE_GET,
                                  nullptr, 0, &record, sizeof(record), &returned),
                  STATUS_SUCCESS);
        EXPECT_EQ(returned, sizeof(record));
        EXPECT_EQ(record.modelCode, ULONG(row->Code));
        const bool render = record.direction == 0;
        // Checks the reported direction against the name: "MicIn00Wave" contains "In", while
        // "HPOut00Wave" and "SPKOut00Wave" do not.
        EXPECT_EQ(render, name.find("In") == std::string::npos);
        const ULONG offered = render ? row->Render.features : row->CaptureFeatures;
        // The mask on the left limits the comparison to effect bits. The right side is the overlap
        // of offered and running: offered 0110 with running 0011 leaves 0010.
        EXPECT_EQ(record.features & kCapAllEffects.features, offered & kRunningEffectModules.features);
        // Decoders and engine bits belong to playback only, so a capture filter must report zero
        // for both.
        EXPECT_EQ(record.decoders, render ? row->Render.decoders & kRunningEffectModules.decoders : 0u);
        EXPECT_EQ(record.engine, render ? row->Render.engine & kRunningEffectModules.engine : 0u);
        EXPECT_TRUE(record.features & kCapAsio);
    }
}

// Unplugs a started device, then checks that it reached the Removed state and that clients can no
// longer find any filter.
TEST_P(DriverBootTest, RemovalAfterBootLeavesNothingBehind)
{
    ASSERT_EQ(Plug(), STATUS_SUCCESS);
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Removed);
    EXPECT_TRUE(kx::ksclient::ListFilters().empty());
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, and they must be
// unique, so fixture names have to keep to that.
std::string FixtureName(const ::testing::TestParamInfo<int>& info)
{
    return headset::AllFixtures().at(info.param).name;
}

// Range excludes its end, so this runs indices 0, 1 and 2. A further fixture needs a larger end
// here and its own entries in ExpectedWaves() and the models table.
INSTANTIATE_TEST_SUITE_P(Headsets, DriverBootTest, ::testing::Range(0, 3), FixtureName);

}  // namespace
