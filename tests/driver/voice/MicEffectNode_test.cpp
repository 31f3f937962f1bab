// The microphone effect node: what each mode and switch gives the
// processors, its preset ranges, the reverb record across modes, its
// creation by the stream manager, and the data path (idle, magic voice).
#include "MicEffectNode.h"
#include "ReverbListener.h"
#include "support/MicObjectFixture.h"

#include "nt/sim.h"

#include <cstring>
#include <vector>

namespace {

using kx::test::Db;
using kx::test::ToneAmplitude;

bool SameRecord(const ECHO_REVERB_PARAMS& a, const ECHO_REVERB_PARAMS& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

class MicEffectNodeTest : public kx::test::MicObjectTest<CMicEffectNode, IMicEffectNode> {
protected:
    CMicEffectNode*& m_Node = m_Object;
};

TEST_F(MicEffectNodeTest, TheStreamManagerKeepsItsReverbParameters)
{
    auto* context = static_cast<CWdmDriverContext*>(m_Engine);
    ASSERT_NE(context->m_MicReverbParams, nullptr);
    PVOID params = nullptr;
    ASSERT_EQ(m_Node->QueryInterface(IID_IMicReverbParams, &params), S_OK);
    EXPECT_EQ(params, static_cast<PVOID>(context->m_MicReverbParams));
    static_cast<IUnknown*>(params)->Release();
    // The caller's reference goes first; the context's keeps the node.
    EXPECT_EQ(m_Node->Release(), 1u);
    m_Node = nullptr;
}

TEST_F(MicEffectNodeTest, PresetIndicesAreChecked)
{
    EXPECT_EQ(m_Node->SetMagicVoiceEchoPreset(4), E_INVALIDARG);
    EXPECT_EQ(m_Node->SetMagicVoicePitchPreset(5), E_INVALIDARG);
    EXPECT_EQ(m_Node->SetMagicVoiceEchoPreset(ULONG(-1)), E_INVALIDARG);
    ASSERT_EQ(m_Node->EnableMagicVoicePitch(1), S_OK);
    ASSERT_EQ(m_Node->SetMode(MicNodeMagicVoiceMode), S_OK);
    EXPECT_EQ(m_Node->Wanted().Pitch, 0);  // preset 0 kept
    ASSERT_EQ(m_Node->SetMagicVoicePitchPreset(2), S_OK);
    EXPECT_EQ(m_Node->Wanted().Pitch, 10);
    ASSERT_EQ(m_Node->EnableMagicVoiceEcho(1), S_OK);
    ASSERT_EQ(m_Node->SetMagicVoiceEchoPreset(1), S_OK);
    EXPECT_TRUE(SameRecord(m_Node->Wanted().Record, kMicReverbPresetTable[1]));
    EXPECT_TRUE(m_Node->Wanted().EchoOn && m_Node->Wanted().PitchOn);
}

// Mode 2 changes nothing but the mode until the karaoke echo is switched
// on; then the echo runs the karaoke record at the karaoke gain.
TEST_F(MicEffectNodeTest, KaraokeModeWaitsForItsEchoSwitch)
{
    ASSERT_EQ(m_Node->SetKaraokeEchoGain(-6 * 65536), S_OK);
    const MIC_SETTINGS before = m_Node->Wanted();
    ASSERT_EQ(m_Node->SetMode(MicNodeKaraokeMode), S_OK);
    EXPECT_EQ(memcmp(&before, &m_Node->Wanted(), sizeof(before)), 0);
    EXPECT_EQ(m_Node->Mode(), ULONG(MicNodeKaraokeMode));
    ASSERT_EQ(m_Node->EnableKaraokeEcho(1), S_OK);
    EXPECT_TRUE(m_Node->Wanted().EchoOn);
    EXPECT_FALSE(m_Node->Wanted().PitchOn);
    EXPECT_TRUE(SameRecord(m_Node->Wanted().Record, kMicReverbPresetTable[3]));
    EXPECT_NEAR(double(m_Node->Wanted().EchoLevel), 0x4000 * 0.501, 40);
}

// Reverb values set in another mode are only kept; switching to mode 0
// gives them to the echo's reverb, which takes them at the next block.
TEST_F(MicEffectNodeTest, ReverbValuesOfAnotherModeApplyOnTheSwitchToModeZero)
{
    ASSERT_EQ(m_Node->SetMode(MicNodeMagicVoiceMode), S_OK);
    ASSERT_EQ(m_Node->EnableMagicVoiceEcho(1), S_OK);
    const ULONG serial = m_Node->Wanted().RecordSerial;
    ASSERT_EQ(m_Node->SetDecayTime(4.0f), S_OK);
    ASSERT_EQ(m_Node->SetRoom(-500), S_OK);
    ASSERT_EQ(m_Node->Commit(), S_OK);
    EXPECT_EQ(m_Node->Wanted().RecordSerial, serial);
    EXPECT_EQ(m_Node->ChangeState(), 2u);
    ASSERT_EQ(m_Node->EnableEcho(1), S_OK);
    ASSERT_EQ(m_Node->SetMode(MicNodeEchoMode), S_OK);
    EXPECT_FLOAT_EQ(m_Node->Wanted().Record.flDecayTime, 4.0f);
    EXPECT_EQ(m_Node->Wanted().Record.lRoom, -500);
    std::vector<SHORT> frames(2 * 256, 100);
    ASSERT_EQ(m_Node->ProcessInt16(frames.data(), 256, 1), S_OK);
    EXPECT_FLOAT_EQ(m_Node->Echo()->Listener()->I3DL2Parameters().flDecayTime, 4.0f);
    // In mode 0 a value waits for Commit.
    ASSERT_EQ(m_Node->SetDecayTime(1.0f), S_OK);
    EXPECT_FLOAT_EQ(m_Node->Wanted().Record.flDecayTime, 4.0f);
    ASSERT_EQ(m_Node->Commit(), S_OK);
    EXPECT_FLOAT_EQ(m_Node->Wanted().Record.flDecayTime, 1.0f);
}

// With neither effect on, every process call leaves its data as it was.
TEST_F(MicEffectNodeTest, IdleProcessingTouchesNothing)
{
    std::vector<SHORT> frames(2 * 300);
    std::vector<LONG> wide(2 * 300);
    std::vector<float> left(300), right(300);
    for (size_t i = 0; i < 300; ++i) {
        frames[2 * i] = frames[2 * i + 1] = SHORT(i * 11);
        wide[2 * i] = wide[2 * i + 1] = LONG(i * 0x12345);
        left[i] = right[i] = float(i);
    }
    const auto frames0 = frames;
    const auto wide0 = wide;
    const auto left0 = left;
    ASSERT_EQ(m_Node->SetMode(MicNodeKaraokeEchoMode), S_OK);
    ASSERT_EQ(m_Node->ProcessInt16(frames.data(), 300, 1), S_OK);
    ASSERT_EQ(m_Node->ProcessInt32(wide.data(), 300, 1), S_OK);
    ASSERT_EQ(m_Node->ProcessFloat(left.data(), right.data(), 300, 1), S_OK);
    EXPECT_EQ(frames, frames0);
    EXPECT_EQ(wide, wide0);
    EXPECT_EQ(left, left0);
    EXPECT_EQ(right, left0);
}

// The magic voice on planar float data: a 1 kHz tone comes out at +10
// semitones, one block late, with the preset's echo off.
TEST_F(MicEffectNodeTest, MagicVoiceShiftsAFloatStream)
{
    constexpr double kRate = 48000.0;
    ASSERT_EQ(m_Node->SetMagicVoicePitchPreset(2), S_OK);
    ASSERT_EQ(m_Node->EnableMagicVoicePitch(1), S_OK);
    ASSERT_EQ(m_Node->SetMode(MicNodeMagicVoiceMode), S_OK);
    const std::vector<double> x = kx::test::Sine(1000.0, kRate, 8000.0, 24000);
    std::vector<float> left(x.begin(), x.end()), right(x.begin(), x.end());
    for (size_t done = 0; done < x.size(); done += 300)
        ASSERT_EQ(m_Node->ProcessFloat(left.data() + done, right.data() + done, 300, 1), S_OK);
    const double shifted = 1000.0 * std::exp2(10.0 / 12.0);
    EXPECT_NEAR(Db(ToneAmplitude(left, shifted, kRate, 12000, 4800) / 8000.0), 0.0, 1.0);
    EXPECT_LT(Db(ToneAmplitude(left, 1000.0, kRate, 12000, 4800) / 8000.0), -30.0);
    EXPECT_EQ(left, right);
}

TEST(MicEffectNodeInit, AFailedInitFailsTheCreationAndLeaksNothing)
{
    NtSimReset();
    IStreamManager* engine = nullptr;
    ASSERT_EQ(CreateDriverContext(&engine, nullptr, nullptr), S_OK);
    const ULONG blocks = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
    ULONG failures = 0;
    for (ULONG n = 1; n < 200; ++n) {
        IUnknown* object = nullptr;
        NtVerifierFailNthAllocation(n);
        const HRESULT result = CMicEffectNode::Create(static_cast<CWdmDriverContext*>(engine), &object);
        NtVerifierClearFaultInjection();
        if (SUCCEEDED(result)) {
            object->Release();
            break;
        }
        ++failures;
        EXPECT_EQ(result, E_OUTOFMEMORY) << "allocation " << n;
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), blocks) << "allocation " << n;
    }
    EXPECT_GT(failures, 5u);
    EXPECT_EQ(engine->Release(), 0u);
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

}  // namespace
