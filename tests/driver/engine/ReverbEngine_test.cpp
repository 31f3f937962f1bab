#include "DriverContext.h"
#include "MixerNode.h"
#include "OutputNode.h"
#include "ReverbListener.h"
#include "ReverbProcessor.h"
#include "SettingsInterfaces.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A stereo tone with both channels in phase (the reverb's late part takes
// the sum of the channels).
class CInPhaseTone : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    ~CInPhaseTone() override { Detach(); }
    STDMETHODIMP SetSink(IAudioNode* sink) override
    {
        if (sink)
            sink->AddRef();
        if (m_Sink)
            m_Sink->Release();
        m_Sink = sink;
        return S_OK;
    }
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG) override
    {
        const bool add = *pair.Valid != 0;
        for (ULONG i = 0; i < frames; ++i) {
            const float v = 0.5f * static_cast<float>(std::sin(m_Phase));
            m_Phase += 2 * 3.14159265358979323846 * 440.0 / 44100.0;
            pair.Left[i] = add ? pair.Left[i] + v : v;
            pair.Right[i] = add ? pair.Right[i] + v : v;
        }
        *pair.Valid = 1;
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR&, ULONG frames, ULONG pass) override
    {
        return ReadPair(p1, frames, pass);
    }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG frames, ULONG pass) override
    {
        return ReadPair(p1, frames, pass);
    }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG frames,
                  ULONG pass) override
    {
        return ReadPair(p1, frames, pass);
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }
    VOID Detach() { SetSink(nullptr); }

    IAudioNode* m_Sink = nullptr;
    double m_Phase = 0;
};

STDMETHODIMP CInPhaseTone::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return E_NOINTERFACE;
}

class ReverbEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        EngineSetNeighbourServices(TestNeighbourServices());
        ASSERT_EQ(CreateDriverContext(&m_Manager, &m_Host, nullptr), S_OK);
        m_Context = static_cast<CWdmDriverContext*>(m_Manager);
        ASSERT_EQ(m_Manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 48000, 48000, 30), S_OK);
    }
    void TearDown() override
    {
        if (m_Manager) {
            EXPECT_EQ(m_Manager->Release(), 0u);
        }
        EngineSetNeighbourServices(nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    IGlobalReverb* Reverb()
    {
        IUnknown* itf = nullptr;
        EXPECT_EQ(m_Manager->QueryInterface(IID_IGlobalReverb, reinterpret_cast<void**>(&itf)), S_OK);
        return static_cast<IGlobalReverb*>(itf);
    }
    // Energy of the main mixer's front pair over `periods` render periods.
    double RenderEnergy(int periods)
    {
        auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
        double energy = 0;
        for (int p = 0; p < periods; ++p) {
            // The device played what was queued: one frame is rendered.
            m_Host.m_Stream->m_Queued = 0;
            const ULONG before = chain->m_Processed;
            m_Manager->Render();
            if (chain->m_Processed != before)
                for (ULONG i = 0; i < 256; ++i)
                    energy += double(chain->m_Scratch[0][i]) * chain->m_Scratch[0][i] +
                              double(chain->m_Scratch[1][i]) * chain->m_Scratch[1][i];
        }
        return energy;
    }

    CTestWaveHost m_Host;
    IStreamManager* m_Manager = nullptr;
    CWdmDriverContext* m_Context = nullptr;
};

// Enabling the global reverb builds the reverb branch, loads the
// environment into the processor, and a send into the reverb mixer comes
// back as a wet tail in the main mix after the send stops.
TEST_F(ReverbEngineTest, GlobalReverbBuildsTheBranchAndLeavesAWetTail)
{
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    EXPECT_EQ(m_Context->m_ReverbMixer, nullptr);
    I3DL2_LISTENER_RECORD hall = {0, 0, 0.0f, 2.0f, 0.8f, -1000, 0.01f, 0, 0.02f, 100.0f, 100.0f, 5000.0f};
    IGlobalReverb* reverb = Reverb();
    ASSERT_EQ(reverb->SetGlobalReverb(&hall, 0x2), S_OK);
    ASSERT_NE(m_Context->m_ReverbMixer, nullptr);
    ASSERT_NE(m_Context->m_ReverbOutput, nullptr);
    auto* listener = static_cast<CReverbListener*>(m_Context->m_ReverbListener);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->Mode(), kReverbModeGlobal);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, 2.0f);
    EXPECT_EQ(listener->ProcessorDirty(), 0u);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());

    auto* tone = new CInPhaseTone();
    tone->AddRef();
    ASSERT_EQ(m_Context->m_ReverbMixer->ConnectInput(tone, 44100, 0, 0), S_OK);
    tone->m_Sink->Start();
    const double dry = RenderEnergy(20);
    EXPECT_GT(dry, 0.0);
    tone->Detach();
    RenderEnergy(2);  // the frames in flight
    const double tail = RenderEnergy(10);
    EXPECT_GT(tail, 1e-6);
    // The tail dies away: only the processor's denormal guard is left
    // (the running node keeps feeding its input, silence included).
    RenderEnergy(300);
    EXPECT_LT(RenderEnergy(5), dry * 1e-12);

    // Switching it off again keeps a silent branch (the default environment).
    ASSERT_EQ(reverb->SetGlobalReverb(nullptr, 0), S_OK);
    EXPECT_EQ(static_cast<CReverbListener*>(m_Context->m_ReverbListener)->Block().Room, -10000);
    reverb->Release();
    tone->Release();
    m_Manager->CloseStreamManager();
    EXPECT_EQ(m_Context->m_ReverbListener, nullptr);
}

}  // namespace
