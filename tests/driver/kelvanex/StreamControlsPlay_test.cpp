// The render stream's software controls heard on the wire, set the way a
// client reaches them: KSPROPERTY_AUDIO_DEV_SPECIFIC on the topology node
// whose KSPROPSETID_NodeKind names it. On the 7.1 headset the two device
// switches exchange centre with LFE and the back pair with the side pair;
// the output level quarters or silences the stream; on the digital output
// (which has no level of its own) the device level scales its channel.
#include "TopologyTables.h"

#include "ksclient/audio_client.h"
#include "support/BootedPc.h"
#include "support/ChannelTones.h"
#include "support/WireAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using kx::test::ChannelTones;
using kx::test::PlayPcm;
using kx::test::SetDeviceFormat;
using kx::test::ToneMatrix;
constexpr ULONG kRate = 48000;
constexpr double kAmplitude = 6000;

struct ChannelInstance {
    ULONG channel;
    ULONG reserved;
};

class StreamControlsPlayTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void TearDown() override { Shutdown(); }

    void BootSurround()
    {
        Boot(headset::SurroundHeadset(), "kx-stream-controls-wire.wav", kx::test::SurroundHeadsetIdentity());
        if (!HasFatalFailure()) {
            ASSERT_EQ(SetDeviceFormat(u"SPKOut00Wave", kRate, 8, 16), STATUS_SUCCESS);
        }
        m_filterName = u"SPKOut00Wave";
        m_channels = 8;
    }
    void BootDigitalOutput()
    {
        Boot(headset::SpdifOutputDevice(), "kx-stream-controls-wire.wav", kx::test::DigitalOutputIdentity());
        if (!HasFatalFailure()) {
            ASSERT_EQ(SetDeviceFormat(u"SPDIFOut00Wave", kRate, 2, 16), STATUS_SUCCESS);
        }
        m_filterName = u"SPDIFOut00Wave";
        m_channels = 2;
    }
    // The topology nodes of a device-specific kind, in node order.
    std::vector<ULONG> NodesOfKind(const GUID& kind)
    {
        kx::ksclient::KsFilter topology;
        EXPECT_EQ(topology.Open(u"GlobalTopo"), STATUS_SUCCESS);
        std::vector<GUID> nodes;
        EXPECT_EQ(topology.Nodes(&nodes), STATUS_SUCCESS);
        std::vector<ULONG> found;
        for (ULONG n = 0; n < nodes.size(); ++n) {
            GUID answer = {};
            if (IsEqualGUID(nodes[n], KSNODETYPE_DEV_SPECIFIC) &&
                NT_SUCCESS(topology.Get(KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, &answer, n)) &&
                IsEqualGUID(answer, kind))
                found.push_back(n);
        }
        return found;
    }
    NTSTATUS SetNode(ULONG node, ULONG channel, LONG value)
    {
        kx::ksclient::KsFilter topology;
        NTSTATUS status = topology.Open(u"GlobalTopo");
        const ChannelInstance instance = {channel, 0};
        return NT_SUCCESS(status) ? topology.Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, value, node,
                                                 &instance, sizeof(instance))
                                  : status;
    }
    // One second of the channel tones; their levels on each wire channel
    // over this play's middle half second.
    std::vector<std::vector<double>> Play()
    {
        const auto outcome = PlayPcm(m_filterName, kRate, m_channels, ChannelTones(kRate, m_channels, kRate, kAmplitude));
        EXPECT_EQ(outcome.rendered, STATUS_SUCCESS);
        kx::ksclient::WavData wav;
        ReadWire(&wav);
        const size_t frames = wav.samples.size() / wav.format.Format.nBlockAlign;
        const size_t from = m_played + kRate / 4;
        m_played = frames;
        EXPECT_GT(frames, from + kRate / 2);
        kx::ksclient::WavData window = wav;
        window.samples.resize((from + kRate / 2) * wav.format.Format.nBlockAlign);
        return ToneMatrix(window, m_channels, from);
    }
    // The wire channel that carries client channel k's tone (-1: none).
    static int CarrierOf(const std::vector<std::vector<double>>& tones, WORD k)
    {
        for (size_t w = 0; w < tones.size(); ++w)
            if (tones[w][k] > kAmplitude * 0.4)
                return static_cast<int>(w);
        return -1;
    }

    const char16_t* m_filterName = nullptr;
    WORD m_channels = 0;
    size_t m_played = 0;
};

TEST_F(StreamControlsPlayTest, TheTwoSwapsExchangeCentreWithLfeAndBackWithSide)
{
    ASSERT_NO_FATAL_FAILURE(BootSurround());
    const std::vector<ULONG> swaps = NodesOfKind(NODEKIND_DeviceSwitch);
    ASSERT_EQ(swaps.size(), 2u);
    const auto plain = Play();
    std::vector<int> wire(8);
    for (WORD k = 0; k < 8; ++k) {
        wire[k] = CarrierOf(plain, k);
        ASSERT_GE(wire[k], 0) << "tone " << k;
    }
    // Wire channels by speaker: FL FR C LFE BL BR SL SR.
    auto speakerOf = [&](int w) {
        for (WORD k = 0; k < 8; ++k)
            if (wire[k] == w)
                return k;
        return WORD(8);
    };
    const struct {
        const char* name;
        LONG centreLfe, sideBack;
        int exchanged[8];  // wire channel w now carries what wire channel exchanged[w] carried
    } steps[] = {
        {"centre/LFE", 1, 0, {0, 1, 3, 2, 4, 5, 6, 7}},
        {"both", 1, 1, {0, 1, 3, 2, 6, 7, 4, 5}},
        {"side/back", 0, 1, {0, 1, 2, 3, 6, 7, 4, 5}},
        {"none", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(SetNode(swaps[0], 0, s.centreLfe), STATUS_SUCCESS);
        ASSERT_EQ(SetNode(swaps[1], 0, s.sideBack), STATUS_SUCCESS);
        const auto tones = Play();
        for (int w = 0; w < 8; ++w) {
            const WORD k = speakerOf(s.exchanged[w]);
            ASSERT_LT(k, 8) << "wire " << w;
            EXPECT_NEAR(tones[w][k], plain[s.exchanged[w]][k], 2.0) << "wire " << w;
        }
    }
}

TEST_F(StreamControlsPlayTest, TheOutputLevelQuartersOrSilencesTheStream)
{
    ASSERT_NO_FATAL_FAILURE(BootSurround());
    const std::vector<ULONG> level = NodesOfKind(NODEKIND_DeviceRange);
    ASSERT_EQ(level.size(), 1u);
    const auto full = Play();
    EXPECT_EQ(SetNode(level[0], 0, 3), STATUS_INVALID_PARAMETER);
    const struct {
        LONG mode;
        double factor;
    } modes[] = {{1, 0.25}, {2, 0.0}, {0, 1.0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        ASSERT_EQ(SetNode(level[0], 0, m.mode), STATUS_SUCCESS);
        const auto tones = Play();
        for (WORD k = 0; k < 8; ++k) {
            const int w = CarrierOf(full, k);
            ASSERT_GE(w, 0);
            EXPECT_NEAR(tones[w][k], full[w][k] * m.factor, 2.0) << "tone " << k;
        }
    }
}

TEST_F(StreamControlsPlayTest, TheDeviceLevelScalesItsChannel)
{
    ASSERT_NO_FATAL_FAILURE(BootDigitalOutput());
    const std::vector<ULONG> gain = NodesOfKind(NODEKIND_DeviceLevel);
    ASSERT_EQ(gain.size(), 1u);
    const auto unity = Play();
    ASSERT_EQ(SetNode(gain[0], 1, -6 * 65536), STATUS_SUCCESS);  // right, -6 dB
    EXPECT_EQ(SetNode(gain[0], 1, 13 * 65536), STATUS_INVALID_PARAMETER);
    const auto lowered = Play();
    EXPECT_NEAR(lowered[0][0], unity[0][0], 2.0);
    EXPECT_NEAR(lowered[1][1], unity[1][1] * std::pow(10.0, -6.0 / 20.0), 2.0);
}

}  // namespace
