// What the audio stack client sees of the test driver's two filters.
#include "support/pc_fixture.h"

#include <cstring>

namespace kx::pc::test {
namespace {

using namespace kx::ksclient;

TEST_F(PortClsTest, ClientListsBothFiltersByTheirSubdeviceNames)
{
    std::vector<FilterEntry> filters = ListFilters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].name, u"Topo");
    EXPECT_EQ(filters[1].name, u"Wave");

    KsFilter topo, wave;
    OpenFilter(u"topo", &topo);
    OpenFilter(u"Wave", &wave);
    std::vector<GUID> categories;
    ASSERT_EQ(topo.Categories(&categories), STATUS_SUCCESS);
    EXPECT_EQ(categories, (std::vector<GUID>{KSCATEGORY_AUDIO, KSCATEGORY_TOPOLOGY}));
    ASSERT_EQ(wave.Categories(&categories), STATUS_SUCCESS);
    EXPECT_EQ(categories, (std::vector<GUID>{KSCATEGORY_AUDIO, KSCATEGORY_RENDER, KSCATEGORY_CAPTURE}));
}

TEST_F(PortClsTest, TopologyFilterShowsItsPinsNodesAndConnections)
{
    KsFilter topo;
    OpenFilter(u"Topo", &topo);
    ULONG pins = 0;
    ASSERT_EQ(topo.PinCount(&pins), STATUS_SUCCESS);
    ASSERT_EQ(pins, 2u);

    const struct {
        KSPIN_DATAFLOW flow;
        const GUID* category;
    } expected[] = {{KSPIN_DATAFLOW_IN, &KSCATEGORY_AUDIO}, {KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER}};
    for (ULONG i = 0; i < pins; ++i) {
        PinInfo info;
        ASSERT_EQ(topo.GetPin(i, &info), STATUS_SUCCESS) << i;
        EXPECT_EQ(info.dataFlow, expected[i].flow) << i;
        EXPECT_EQ(info.communication, KSPIN_COMMUNICATION_NONE) << i;
        ASSERT_TRUE(info.hasCategory) << i;
        EXPECT_EQ(info.category, *expected[i].category) << i;
        ASSERT_EQ(info.dataRanges.size(), 1u) << i;
        KSDATARANGE range;
        std::memcpy(&range, info.dataRanges[0].data(), sizeof(range));
        EXPECT_EQ(range.SubFormat, KSDATAFORMAT_SUBTYPE_ANALOG) << i;
    }

    std::vector<GUID> nodes;
    ASSERT_EQ(topo.Nodes(&nodes), STATUS_SUCCESS);
    EXPECT_EQ(nodes, (std::vector<GUID>{KSNODETYPE_VOLUME, KSNODETYPE_MUTE}));
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    ASSERT_EQ(topo.Connections(&connections), STATUS_SUCCESS);
    ASSERT_EQ(connections.size(), 3u);
    const KSTOPOLOGY_CONNECTION table[] = {{KSFILTER_NODE, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, KSFILTER_NODE, 1}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&connections[i], &table[i], sizeof(table[i])), 0) << i;
}

TEST_F(PortClsTest, WaveFilterShowsRangesNamesAndThePhysicalConnection)
{
    KsFilter wave, topo;
    OpenFilter(u"Wave", &wave);
    OpenFilter(u"Topo", &topo);
    FilterEntry topoEntry, waveEntry;
    ASSERT_TRUE(FindFilter(u"Topo", &topoEntry));
    ASSERT_TRUE(FindFilter(u"Wave", &waveEntry));

    PinInfo render;
    ASSERT_EQ(wave.GetPin(0, &render), STATUS_SUCCESS);
    EXPECT_EQ(render.communication, KSPIN_COMMUNICATION_SINK);
    EXPECT_EQ(render.instances.PossibleCount, 1u);
    EXPECT_EQ(render.instances.CurrentCount, 0u);
    ASSERT_EQ(render.dataRanges.size(), 1u);
    ASSERT_EQ(render.dataRanges[0].size(), sizeof(KSDATARANGE_AUDIO));
    KSDATARANGE_AUDIO range;
    std::memcpy(&range, render.dataRanges[0].data(), sizeof(range));
    EXPECT_EQ(range.MaximumChannels, 2u);
    EXPECT_EQ(range.MinimumSampleFrequency, 8000u);
    EXPECT_EQ(range.MaximumSampleFrequency, 48000u);
    EXPECT_FALSE(render.hasPhysicalConnection);

    PinInfo capture;
    ASSERT_EQ(wave.GetPin(2, &capture), STATUS_SUCCESS);
    EXPECT_EQ(capture.dataFlow, KSPIN_DATAFLOW_OUT);
    EXPECT_EQ(capture.name, u"{FB6C4281-0353-11D1-905F-0000C0CC16BA}");

    // The bridge pins see each other across the physical connection.
    PinInfo bridge;
    ASSERT_EQ(wave.GetPin(1, &bridge), STATUS_SUCCESS);
    ASSERT_TRUE(bridge.hasPhysicalConnection);
    EXPECT_EQ(bridge.physicalLink, topoEntry.link);
    EXPECT_EQ(bridge.physicalPin, 0u);
    PinInfo topoIn;
    ASSERT_EQ(topo.GetPin(0, &topoIn), STATUS_SUCCESS);
    ASSERT_TRUE(topoIn.hasPhysicalConnection);
    EXPECT_EQ(topoIn.physicalLink, waveEntry.link);
    EXPECT_EQ(topoIn.physicalPin, 1u);

    PinInfo none;
    EXPECT_EQ(wave.GetPin(4, &none), STATUS_INVALID_PARAMETER);
}

TEST_F(PortClsTest, IntersectionComesFromTheMiniportOrElseFromThePort)
{
    KsFilter wave;
    OpenFilter(u"Wave", &wave);
    KSDATARANGE_AUDIO wide = RangeFor(96000, 2, 16);
    wide.MinimumSampleFrequency = 44100;
    const struct {
        ULONG pin;
        KSDATARANGE_AUDIO wanted;
        NTSTATUS status;
        DWORD rate;
    } cases[] = {
        {0, RangeFor(48000, 2, 16), STATUS_SUCCESS, 48000},   // the miniport's own answer
        {0, wide, STATUS_SUCCESS, 48000},                     // clamped by the miniport
        {0, RangeFor(96000, 2, 16), STATUS_NO_MATCH, 0},      // above the pin's rates
        {0, RangeFor(48000, 2, 24), STATUS_NO_MATCH, 0},      // no 24-bit
        {2, RangeFor(44100, 2, 16), STATUS_SUCCESS, 44100},   // left to the port
        {0, RangeFor(48000, 2, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT), STATUS_NO_MATCH, 0},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> format;
        NTSTATUS status = wave.Intersect(c.pin, &c.wanted.DataRange, &format);
        EXPECT_EQ(status, c.status) << c.pin << " " << c.wanted.MaximumSampleFrequency;
        if (status != STATUS_SUCCESS)
            continue;
        ASSERT_EQ(format.size(), sizeof(KSDATAFORMAT_WAVEFORMATEX));
        KSDATAFORMAT_WAVEFORMATEX f;
        std::memcpy(&f, format.data(), sizeof(f));
        EXPECT_EQ(f.WaveFormatExt.Format.nSamplesPerSec, c.rate);
        EXPECT_EQ(f.WaveFormatExt.Format.nChannels, 2);
        EXPECT_EQ(f.WaveFormatExt.Format.wBitsPerSample, 16);
        EXPECT_EQ(f.WaveFormatExt.SubFormat, KSDATAFORMAT_SUBTYPE_PCM);
    }
}

}  // namespace
}  // namespace kx::pc::test
