// The real chain in the engine's graph: the engine builds it behind its main
// mixer, renders periods through it into the device ring and releases it.
#include "DriverContext.h"
#include "EffectChain.h"
#include "support/ChainTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

using kx::test::CRingStream;

namespace {

// A ring that plays `drain` frames between two state reads.
class CPlayingRing : public CRingStream {
public:
    CPlayingRing() : CRingStream(1 << 16, 0xAA) {}
    STDMETHODIMP GetState(AUDIO_NODE_STATE* state) override
    {
        *state = AUDIO_NODE_STATE{};
        state->Queued = m_Queued;
        return S_OK;
    }
    STDMETHODIMP_(LONG) Render(ULONG frames) override
    {
        m_Queued += frames;
        return 1;
    }
    ULONG m_Queued = 0;
};

class CRingHost : public IWaveHost {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_Refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_Refs; }
    STDMETHODIMP CreateHardwareRenderStream(ULONG, PVOID* stream, IUnknown*, const WAVE_HOST_FORMAT* format) override
    {
        m_Format = *format;
        m_Ring.AddRef();
        *stream = static_cast<IAudioNode*>(&m_Ring);
        return STATUS_SUCCESS;
    }
    STDMETHODIMP SpeakerConfigChanged(ULONG) override { return S_OK; }
    STDMETHODIMP ServicePeriod() override { return S_OK; }
    ULONG m_Refs = 0;
    CPlayingRing m_Ring;
    WAVE_HOST_FORMAT m_Format = {};
};

const ENGINE_NEIGHBOUR_SERVICES kServices = {CEffectChain::Create, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST(EngineChain, TheEngineRendersThroughTheChainIntoTheRing)
{
    NtSimReset();
    EngineSetNeighbourServices(&kServices);
    {
        CRingHost host;
        IStreamManager* manager = nullptr;
        ASSERT_EQ(CreateDriverContext(&manager, &host, nullptr), S_OK);
        ASSERT_EQ(manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 48000, 48000, 30), S_OK);
        ASSERT_EQ(manager->OpenStreamManager(48000, 6, 0), S_OK);
        EXPECT_EQ(host.m_Format.Format.nChannels, 6);
        ASSERT_EQ(manager->Render(), S_OK);
        // Every committed frame of the main mixer went through the chain:
        // 128 frames of six 16-bit channels, silence from an idle mixer.
        ASSERT_FALSE(host.m_Ring.m_Stream.empty());
        EXPECT_EQ(host.m_Ring.m_Stream.size() % (128 * 12), 0u);
        for (UCHAR byte : host.m_Ring.m_Stream)
            ASSERT_EQ(byte, 0);
        manager->CloseStreamManager();
        EXPECT_EQ(manager->Release(), 0u);
        EXPECT_EQ(host.m_Ring.m_Refs, 0) << "the chain gave its device stream back";
    }
    EngineSetNeighbourServices(nullptr);
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

// Every rate the chain converts to, with the high-rate output connection
// where the engine makes one; the graph builds, renders and goes away whole.
TEST(EngineChain, GraphsOfEveryOutputRateBuildRenderAndTearDown)
{
    const struct {
        ULONG rate;
        ULONG config;
        ULONG channels;
        ULONG frameFrames;  // frames per chain block at the output rate
    } cases[] = {{8000, 4, 2, 0}, {44100, 1, 2, 128}, {48000, 7, 8, 128}, {96000, 4, 2, 256}, {192000, 6, 6, 512}};
    for (const auto& c : cases) {
        NtSimReset();
        EngineSetNeighbourServices(&kServices);
        {
            CRingHost host;
            IStreamManager* manager = nullptr;
            ASSERT_EQ(CreateDriverContext(&manager, &host, nullptr), S_OK);
            ASSERT_EQ(manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, c.rate, c.rate, 30), S_OK);
            manager->SetEngineWordG(1);  // high-rate output connection at 96 and 192 kHz
            ASSERT_EQ(manager->OpenStreamManager(c.rate, c.config, 0), S_OK) << c.rate;
            ASSERT_EQ(manager->Render(), S_OK);
            const size_t frameBytes = 2u * c.channels;
            ASSERT_FALSE(host.m_Ring.m_Stream.empty()) << c.rate;
            EXPECT_EQ(host.m_Ring.m_Stream.size() % frameBytes, 0u) << c.rate;
            if (c.frameFrames) {
                EXPECT_EQ(host.m_Ring.m_Stream.size() % (frameBytes * c.frameFrames), 0u) << c.rate;
            }
            manager->CloseStreamManager();
            EXPECT_EQ(manager->Release(), 0u);
            EXPECT_EQ(host.m_Ring.m_Refs, 0) << c.rate;
        }
        EngineSetNeighbourServices(nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u) << c.rate;
    }
}

}  // namespace
