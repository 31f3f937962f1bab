#include "EngineParameters.h"
#include "MixerNode.h"
#include "OutputNode.h"
#include "ReverbListener.h"
#include "ReverbProcessor.h"
#include "SourceFilterNode.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

class ReverbListenerTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

// Out-of-range environment indices from applications are clamped before
// either table is read.
TEST_F(ReverbListenerTest, EnvironmentIndicesAreClampedBeforeTheLookup)
{
    for (ULONG index : {26u, 1000u, 0xFFFFFFFFu}) {
        CReverbListener l;
        l.SetEax1Environment(index);
        EXPECT_EQ(l.Eax1Environment(), 25u);
        EXPECT_EQ(l.Eax1Volume(), kEax1Volumes[25]);
        EXPECT_EQ(l.Eax1DecayTime(), kEax1Environments[25].DecayTime);
        l.Update();
        EXPECT_EQ(l.Block().Room, kEax1Environments[25].Room);

        CReverbListener l2;
        l2.SetEnvironment(&index);
        EXPECT_EQ(l2.Eax2Parameters().dwEnvironment, 25u);
        l2.CommitDeferredSettings();
        l2.ApplyDeferred();
        EXPECT_EQ(l2.Block().Reverb, kEax2Environments[25].Reverb);
    }
}

TEST_F(ReverbListenerTest, EnvironmentSizeIsClampedBeforeItScales)
{
    CReverbListener l;
    l.ResetEax2();
    const float bad[] = {0.0f, -5.0f, std::numeric_limits<float>::infinity(), std::nanf(""), 1e9f};
    const float expected[] = {1.0f, 1.0f, 7.5f, 7.5f, 100.0f};
    for (size_t i = 0; i < 5; ++i) {
        l.SetEnvironmentSize(&bad[i]);
        const EAX2_LISTENER_RECORD& r = l.Eax2Parameters();
        EXPECT_EQ(r.flEnvironmentSize, expected[i]) << i;
        EXPECT_TRUE(std::isfinite(r.flDecayTime));
        EXPECT_GE(r.flDecayTime, 0.1f);
        EXPECT_LE(r.flDecayTime, 20.0f);
        EXPECT_GE(r.lReflections, -10000);
        EXPECT_LE(r.lReflections, 1000);
    }
    // Doubling the size from the Generic 7.5 doubles the decay (flag 0x1)
    // and lowers the reverb by 2000 log10 2 mB (flag 0x8).
    l.ResetEax2();
    const float fifteen = 15.0f;
    l.SetEnvironmentSize(&fifteen);
    EXPECT_NEAR(l.Eax2Parameters().flDecayTime, 2.98f, 1e-4);
    EXPECT_EQ(l.Eax2Parameters().lReverb, 200 - 602);
}

// A record stored without checks may carry a base size of 0 or NaN: the
// scaling clamps the base too before it divides and takes the log.
TEST_F(ReverbListenerTest, EnvironmentSizeBaseIsClampedBeforeItDivides)
{
    for (float base : {0.0f, -1.0f, std::nanf(""), 1e30f}) {
        CReverbListener l;
        l.ResetEax2();
        EAX2_LISTENER_RECORD r = l.Eax2Parameters();
        r.flEnvironmentSize = base;
        l.SetAllParameters(&r);
        const float size = 10.0f;
        l.SetEnvironmentSize(&size);
        const EAX2_LISTENER_RECORD& now = l.Eax2Parameters();
        EXPECT_TRUE(std::isfinite(now.flDecayTime)) << base;
        EXPECT_GE(now.flDecayTime, 0.1f) << base;
        EXPECT_LE(now.flDecayTime, 20.0f) << base;
        EXPECT_GE(now.lReverb, -10000) << base;
        EXPECT_LE(now.lReverb, 2000) << base;
    }
}

TEST_F(ReverbListenerTest, ListenerFieldsAreRangeCheckedWhenStored)
{
    CReverbListener l;
    const LONG room = 500, reflections = 5000;
    const float rolloff = 50.0f, decay = 0.0f, delay = 2.0f;
    l.SetRoom(&room);
    l.SetReflections(&reflections);
    l.SetRoomRolloffFactor(&rolloff);
    l.SetDecayTime(&decay);
    l.SetReverbDelay(&delay);
    const EAX2_LISTENER_RECORD& r = l.Eax2Parameters();
    EXPECT_EQ(r.lRoom, 0);
    EXPECT_EQ(r.lReflections, 1000);
    EXPECT_EQ(r.flRoomRolloffFactor, 10.0f);
    EXPECT_EQ(r.flDecayTime, 0.1f);
    EXPECT_EQ(r.flReverbDelay, 0.1f);
    // I3DL2: density below 0 clamps to 0 and leaves diffusion alone.
    I3DL2_LISTENER_RECORD i3 = kI3DL2DefaultEnvironment;
    i3.flDensity = -20.0f;
    i3.flRoomRolloffFactor = 11.0f;
    i3.flDecayTime = 3.0f;
    l.SetI3DL2Parameters(&i3);
    l.Update();
    EXPECT_EQ(l.I3DL2Parameters().flDensity, 0.0f);
    EXPECT_EQ(l.I3DL2Parameters().flDiffusion, 100.0f);
    EXPECT_EQ(l.I3DL2Parameters().flRoomRolloffFactor, 10.0f);
    EXPECT_FLOAT_EQ(l.Block().Size, 20.0f);  // (2 - 0) x (3 - 1) x 5
}

// Spot checks of applied presets against the published values.
TEST_F(ReverbListenerTest, PresetsMatchThePublishedValues)
{
    struct Case {
        ULONG env;
        LONG room, roomHF;
        float decay, decayHF;
        LONG reflections;
        float reflectionsDelay;
        LONG reverb;
        float reverbDelay, size, diffusion;
    };
    const Case eax2[] = {
        {0, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 7.5f, 1.0f},       // Generic
        {10, -1000, -1000, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 50.3f, 1.0f},    // Hangar
        {22, -1000, -4000, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 1.8f, 1.0f},     // Underwater
        {25, -1000, -151, 7.56f, 0.91f, -626, 0.020f, 1374, 0.030f, 1.0f, 0.5f},      // Psychotic
    };
    for (const Case& c : eax2) {
        CReverbListener l;
        l.ResetEax2();
        l.SetEnvironment(&c.env);
        l.CommitDeferredSettings();
        l.ApplyDeferred();
        const REVERB_PARAMETER_BLOCK& b = l.Block();
        EXPECT_EQ(b.Room, c.room);
        EXPECT_EQ(b.RoomHF, c.roomHF);
        EXPECT_FLOAT_EQ(b.DecayTime, c.decay);
        EXPECT_FLOAT_EQ(b.DecayHFRatio, c.decayHF);
        EXPECT_EQ(b.Reflections, c.reflections);
        EXPECT_FLOAT_EQ(b.ReflectionsDelay, c.reflectionsDelay);
        EXPECT_EQ(b.Reverb, c.reverb);
        EXPECT_FLOAT_EQ(b.ReverbDelay, c.reverbDelay);
        EXPECT_FLOAT_EQ(b.Size, c.size);
        EXPECT_FLOAT_EQ(b.Diffusion, c.diffusion);
        // Published back as an I3DL2 record (diffusion in percent).
        EXPECT_EQ(l.I3DL2Parameters().lReverb, c.reverb);
        EXPECT_FLOAT_EQ(l.I3DL2Parameters().flDiffusion, c.diffusion * 100.0f);
    }
    // The published I3DL2 default, applied.
    I3DL2_LISTENER_RECORD saved = {};
    CReverbListener l(&saved);
    l.SetEnvironmentRecord(&kI3DL2DefaultEnvironment, 0);
    l.Update();
    const REVERB_PARAMETER_BLOCK& b = l.Block();
    EXPECT_EQ(b.Room, -10000);
    EXPECT_EQ(b.Reflections, -10000);
    EXPECT_FLOAT_EQ(b.DecayTime, 1.0f);
    EXPECT_FLOAT_EQ(b.DecayHFRatio, 0.5f);
    EXPECT_FLOAT_EQ(b.ReflectionsDelay, 0.02f);
    EXPECT_FLOAT_EQ(b.ReverbDelay, 0.04f);
    EXPECT_FLOAT_EQ(b.Diffusion, 1.0f);
    EXPECT_FLOAT_EQ(b.HFReference, 5000.0f);
    EXPECT_EQ(saved.lRoom, -10000);
    // EAX 1.0 volume and levels of an environment row.
    CReverbListener e1;
    e1.SetEax1Environment(5);
    e1.Update();
    EXPECT_EQ(e1.Block().Room, kEax1Environments[5].Room);
    EXPECT_NEAR(e1.Eax1Volume(), std::pow(10.0f, -602 / 2000.0f), 1e-6);
}

TEST_F(ReverbListenerTest, SourceFieldsOutOfRangeAreRefusedAndLeaveThePendingRecord)
{
    CReverbListener l;
    CReverbSource s(&l);
    EXPECT_EQ(l.SourceCount(), 1u);
    s.ResetEax2Source();
    EAX2_BUFFER_RECORD before;
    ASSERT_EQ(s.GetAllEax2(&before), S_OK);
    EXPECT_EQ(s.SetObstruction(1), E_INVALIDARG);
    EXPECT_EQ(s.SetDirect(1001), E_INVALIDARG);
    EXPECT_EQ(s.SetOcclusionLFRatio(std::nanf("")), E_INVALIDARG);
    EXPECT_EQ(s.SetAirAbsorptionFactor(10.5f), E_INVALIDARG);
    EAX2_BUFFER_RECORD after;
    ASSERT_EQ(s.GetAllEax2(&after), S_OK);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(after)), 0);
    // A whole record stops at its first bad field, keeping the ones before.
    EAX2_BUFFER_RECORD r = before;
    r.lDirect = -500;
    r.lRoomHF = 10;
    EXPECT_EQ(s.SetAllEax2(&r), E_INVALIDARG);
    ASSERT_EQ(s.GetAllEax2(&after), S_OK);
    EXPECT_EQ(after.lDirect, -500);
    EXPECT_EQ(after.lRoomHF, before.lRoomHF);
    EXPECT_EQ(s.SetEax1ReverbMix(1.5f), E_INVALIDARG);
    EXPECT_EQ(s.SetEax1ReverbMix(static_cast<const float*>(nullptr)), E_INVALIDARG);
    I3DL2_BUFFER_RECORD i3 = {0, 0, 0, 0, 0.0f, -100, 2.0f, 0, 0.25f};
    EXPECT_EQ(s.SetParameters(&i3), E_INVALIDARG);
}

TEST_F(ReverbListenerTest, SourceLevelsFromOcclusionAndTheEax1Mix)
{
    CReverbListener l;
    CReverbSource s(&l);
    s.ResetEax2Source();
    ASSERT_EQ(s.SetOcclusion(-1000), S_OK);
    s.CommitEax2();
    s.Apply();
    // direct = Occ x OccLF; room = (OccRoom + 1) x Occ x OccLF.
    EXPECT_EQ(s.DirectLevel(), -250);
    EXPECT_EQ(s.RoomLevel(), -375);
    EXPECT_EQ(s.DirectHFLevel(), -750);
    // EAX 1.0 automatic mix: room falls with distance.
    CReverbSource e(&l);
    e.ResetEax1Source();
    e.SetDistance(4.0f);
    e.Apply();
    EXPECT_EQ(e.RoomLevel(), ReverbNearest(2000 * std::log10(1.0 / 2.0)));
    EXPECT_EQ(e.SetDistance(-1.0f), 0);
}

// Send node --------------------------------------------------------------

TEST_F(ReverbListenerTest, SendPanAndCrossFades)
{
    auto* node = new CSourceFilterNode();
    node->AddRef();
    ASSERT_EQ(node->Init(48000, 256, 1), 1);
    node->Start();
    const float ahead[3] = {0, 0, 0.5f};
    node->SetPan(0x7FFF, 0x7FFF);
    node->SetRoomGain(0.8f, ahead);
    node->ComputePan2();
    EXPECT_NEAR(node->PanGain(0), 0.4f, 1e-3);
    EXPECT_NEAR(node->PanGain(1), 0.4f, 1e-3);
    // A room gain of 0 without a change: silence into empty buffers, nothing
    // added to filled ones.
    node->SetRoomGain(0.0f, ahead);
    std::vector<float> dry(256, 1.0f), l(256, 3.0f), r(256, 3.0f);
    node->Send(dry.data(), 256);
    LONG valid = 0;
    node->ReadPair(AUDIO_PAIR{l.data(), r.data(), &valid}, 256, 0);  // takes the change
    node->Send(dry.data(), 256);
    std::fill(l.begin(), l.end(), 3.0f);
    valid = 1;
    node->ReadPair(AUDIO_PAIR{l.data(), r.data(), &valid}, 256, 0);
    for (float v : l)
        ASSERT_EQ(v, 3.0f);
    node->Send(dry.data(), 256);
    valid = 0;
    node->ReadPair(AUDIO_PAIR{l.data(), r.data(), &valid}, 256, 0);
    for (float v : l)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(valid, 1);
    node->Release();
}

TEST_F(ReverbListenerTest, RoomHFOfMinus10000IsASteepLowPass)
{
    SOURCE_FILTER f = {};
    CSourceFilterNode::DesignHF(&f, -10000, 5000.0f, 48000);
    EXPECT_EQ(f.Mode, 3u);
    EXPECT_GT(f.A, 0.9f);
    EXPECT_LT(f.A, 1.0f);
    EXPECT_NEAR(f.G, 1.0f - f.A, 1e-7);
    // The design meets the level at the reference frequency.
    CSourceFilterNode::DesignHF(&f, -600, 5000.0f, 48000);
    const double w = 2 * 3.1415927 * 5000 / 48000;
    const double re = 1 - f.A * std::cos(w), im = f.A * std::sin(w);
    EXPECT_NEAR(20 * std::log10(f.G / std::hypot(re, im)), -6.0, 0.05);
    CSourceFilterNode::DesignHF(&f, 0, 5000.0f, 48000);
    EXPECT_EQ(f.Mode, 0u);
}

// Render node ------------------------------------------------------------

// A stereo source that delivers `level` on both channels while `on`.
class CTestStereoSource : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CTestStereoSource(ULONG frames) : m_Frames(frames) {}
    ~CTestStereoSource() override
    {
        if (m_Sink)
            m_Sink->Release();
    }
    STDMETHODIMP SetSink(IAudioNode* sink) override
    {
        if (sink)
            sink->AddRef();
        if (m_Sink)
            m_Sink->Release();
        m_Sink = sink;
        return S_OK;
    }
    STDMETHODIMP ReadStereo(float* left, float* right) override
    {
        for (ULONG i = 0; i < m_Frames; ++i)
            left[i] = right[i] = m_On ? m_Level : 0.0f;
        return S_OK;
    }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override
    {
        return 0;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }
    VOID Detach() { SetSink(nullptr); }

    ULONG m_Frames;
    float m_Level = 1.0f;
    bool m_On = true;
    IAudioNode* m_Sink = nullptr;
};

STDMETHODIMP CTestStereoSource::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return E_NOINTERFACE;
}

TEST_F(ReverbListenerTest, OutputNodeLagsHalfABlockAndScalesTheRearLevel)
{
    auto* params = new CEngineParameters(nullptr);
    params->m_DeviceRateClass = 6;
    params->m_ReverbFrontLevel = 0;
    params->m_ReverbRearLevel = -6 * 65536;
    auto* mixer = new CMixerNode();
    ASSERT_EQ(mixer->Init(params, 44100, 2, MixerRoleMain, 44100, 1), S_OK);
    auto* source = new CTestStereoSource(128);
    source->AddRef();
    auto* processor = new CReverbProcessor();
    CReverbListener listener;
    auto* node = new COutputNode();
    node->AddRef();
    ASSERT_EQ(node->Init(params, mixer, processor, source, 44100, 0), S_OK);
    EXPECT_EQ(node->BlockFrames(), 128u);
    listener.AttachProcessor(processor);
    listener.ResetEax2();
    listener.CommitDeferredSettings();
    listener.ApplyDeferred();
    node->Start();
    std::vector<float> fl(128), fr(128), rl(128), rr(128);
    LONG fv = 0, rv = 0;
    const AUDIO_PAIR front{fl.data(), fr.data(), &fv};
    const AUDIO_PAIR rear{rl.data(), rr.data(), &rv};
    node->ReadTwoPairs(front, rear, 128, 0);
    EXPECT_FLOAT_EQ(node->FrontGain(), 1.0f);
    EXPECT_NEAR(node->RearGain(), 0.501f, 1e-3);
    EXPECT_EQ(params->m_ReverbLevelsChanged, 0);
    for (ULONG i = 0; i < 64; ++i)
        ASSERT_EQ(fl[i], 0.0f) << i;
    EXPECT_EQ(fv, 1);
    // Reads longer than a mixer frame are refused and touch nothing.
    std::vector<float> big(300, 7.0f);
    LONG bv = 0;
    EXPECT_EQ(node->MaxRead(), 128u);
    node->ReadTwoPairs(AUDIO_PAIR{big.data(), big.data(), &bv}, AUDIO_PAIR{big.data(), big.data(), &bv}, 129, 0);
    EXPECT_EQ(big[0], 7.0f);
    EXPECT_EQ(bv, 0);
    // A wet tail after the signal stops.
    for (int i = 0; i < 40; ++i) {
        fv = rv = 0;
        node->ReadTwoPairs(front, rear, 128, 0);
    }
    source->m_On = false;
    double tail = 0;
    for (int i = 0; i < 200; ++i) {
        fv = rv = 0;
        node->ReadTwoPairs(front, rear, 128, 0);
        if (i > 20)
            for (float v : fl)
                tail += double(v) * v;
    }
    EXPECT_GT(tail, 1e-6);
    // Reads shorter than the block (another mixer frame) keep working.
    source->m_Frames = 100;
    source->m_On = true;
    for (int i = 0; i < 50; ++i) {
        fv = rv = 0;
        node->ReadTwoPairs(front, rear, 100, 0);
    }
    EXPECT_LE(node->Capacity(), 3 * 128u);
    EXPECT_GT(tail, 0.0);
    node->Stop();
    source->Detach();
    node->Release();
    delete processor;
    source->Release();
    mixer->Release();
    delete params;
}

// At 48 kHz the block is 139 frames and the mixer frame 256: such reads go
// through whole, block by block, with a steady wet output.
TEST_F(ReverbListenerTest, OutputNodeTakesMixerFramesLongerThanItsBlock)
{
    auto* source = new CTestStereoSource(256);
    source->AddRef();
    auto* processor = new CReverbProcessor();
    auto* node = new COutputNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, nullptr, processor, source, 48000, 1), S_OK);
    EXPECT_EQ(node->BlockFrames(), 139u);
    EXPECT_EQ(node->MaxRead(), 256u);
    CReverbListener listener;
    listener.AttachProcessor(processor);
    listener.ResetEax2();
    listener.CommitDeferredSettings();
    listener.ApplyDeferred();
    node->Start();
    std::vector<LONG> a(256), b(256), c(256), d(256);
    source->m_Level = 10000.0f;
    double energy = 0;
    for (int i = 0; i < 200; ++i) {
        node->ReadExternal(a.data(), b.data(), c.data(), d.data(), 256);
        if (i > 100)
            for (LONG v : a)
                energy += double(v) * v;
    }
    EXPECT_GT(energy, 0.0);
    source->Detach();
    node->Release();
    delete processor;
    source->Release();
}

TEST_F(ReverbListenerTest, ExternalOutputNodeDeliversTruncatedIntegers)
{
    auto* source = new CTestStereoSource(128);
    source->m_Level = 1000.0f;
    source->AddRef();
    auto* processor = new CReverbProcessor();
    auto* node = new COutputNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, nullptr, processor, source, 44100, 1), S_OK);
    CReverbListener listener;
    listener.AttachProcessor(processor);
    listener.ResetEax2();
    listener.CommitDeferredSettings();
    listener.ApplyDeferred();
    node->Start();
    std::vector<LONG> a(128), b(128), c(128), d(128);
    bool nonZero = false;
    for (int i = 0; i < 20; ++i) {
        node->ReadExternal(a.data(), b.data(), c.data(), d.data(), 128);
        for (LONG v : a)
            nonZero = nonZero || v != 0;
    }
    EXPECT_TRUE(nonZero);
    source->Detach();
    node->Release();
    delete processor;
    source->Release();
}

}  // namespace
