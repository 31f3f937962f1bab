#include "DriverContext.h"
#include "EngineTrace.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        EngineSetNeighbourServices(TestNeighbourServices());
        ASSERT_EQ(CreateDriverContext(&m_Manager, &m_Host, nullptr), S_OK);
        m_Context = static_cast<CWdmDriverContext*>(m_Manager);
    }
    void TearDown() override
    {
        if (m_Manager) {
            EXPECT_EQ(m_Manager->Release(), 0u);
        }
        EXPECT_EQ(m_Host.m_Refs, 0u);
        EngineSetNeighbourServices(nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    void Configure(ULONG deviceRate = 192000, ULONG latency = 30)
    {
        ASSERT_EQ(m_Manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, deviceRate, deviceRate, latency),
                  S_OK);
        // The wave miniport then applies the stream's channel-copy switch: off.
        ASSERT_EQ(m_Manager->EnableMatrixDecoder(FALSE), S_OK);
    }

    CTestWaveHost m_Host;
    IStreamManager* m_Manager = nullptr;
    CWdmDriverContext* m_Context = nullptr;
};

TEST(EngineAllocTest, ZeroSizeBlockIsAlignedAndFreesItsRawBlock)
{
    NtSimReset();
    PVOID block = EngineAlloc(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(block) % 16, 0u);
    PVOID raw = EngineRawBlock(block);
    ULONG tag = 0;
    SIZE_T size = 0;
    ASSERT_TRUE(NtPoolQueryBlock(raw, &size, &tag));
    EXPECT_EQ(tag, KX_POOL_TAG("Wdm "));
    EXPECT_EQ(size, 40u);
    EngineFree(block);
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

TEST_F(EngineTest, EveryInterfaceAnswersIUnknownWithTheStreamManager)
{
    const GUID* iids[] = {&IID_IEngineFlags, &IID_IEngineFlags2, &IID_IGlobalReverb, &IID_IGraphicEq,
                          &IID_ISpeakerPosition, &IID_IBassManagement, &IID_ISfxVirtualizer, &IID_INeoDecoder};
    for (const GUID* iid : iids) {
        IUnknown* itf = nullptr;
        ASSERT_EQ(m_Manager->QueryInterface(*iid, reinterpret_cast<void**>(&itf)), S_OK);
        IUnknown* unknown = nullptr;
        ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        EXPECT_EQ(unknown, static_cast<IUnknown*>(m_Manager));
        unknown->Release();
        itf->Release();
    }
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    m_Manager->QueryInterface(IID_IEngineFlags, reinterpret_cast<void**>(&a));
    m_Manager->QueryInterface(IID_IEngineFlags2, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(m_Manager->QueryInterface(IID_IAudioNode, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST(EngineCreateTest, FailedAllocationsLeaveNothingBehind)
{
    NtSimReset();
    EngineSetNeighbourServices(TestNeighbourServices());
    CTestWaveHost host;
    for (ULONG n = 1; n <= 6; ++n) {
        NtVerifierFailNthAllocation(n);
        IStreamManager* manager = nullptr;
        HRESULT result = CreateDriverContext(&manager, &host, nullptr);
        NtVerifierClearFaultInjection();
        if (SUCCEEDED(result))
            manager->Release();
        else
            EXPECT_EQ(result, E_OUTOFMEMORY) << n;
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u) << n;
        EXPECT_EQ(host.m_Refs, 0u);
    }
    EngineSetNeighbourServices(nullptr);
}

struct OpenCase {
    ULONG outputRate;
    ULONG maximumRate;
    ULONG config;
    ULONG mixRate;
    ULONG frameSize;
    ULONG mainChannels;
};

class OpenTable : public EngineTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTable, MixRateFrameSizeAndLayout)
{
    const OpenCase& c = GetParam();
    Configure();
    ASSERT_EQ(m_Manager->OpenStreamManager(c.outputRate, c.config, c.maximumRate), S_OK);
    EXPECT_EQ(m_Context->m_MixRate, c.mixRate);
    EXPECT_EQ(CStreamManager::FrameSizeForRate(c.outputRate), c.frameSize);
    ASSERT_NE(m_Context->m_MainMixer, nullptr);
    // The main mixer carries the engine's channels; the device stream the layout's.
    EXPECT_EQ(m_Context->m_MainMixer->Channels(), kDefaultChannelCount);
    EXPECT_EQ(m_Host.m_Format.Format.nSamplesPerSec, c.outputRate);
    EXPECT_EQ(m_Host.m_Format.Format.nChannels, c.mainChannels);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    EXPECT_EQ(m_Manager->CloseStreamManager(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Rates, OpenTable,
                         ::testing::Values(OpenCase{8000, 0, 1, 48000, 22, 2}, OpenCase{44100, 0, 4, 44100, 128, 2},
                                           OpenCase{48000, 0, 3, 48000, 128, 4},
                                           OpenCase{48000, 96000, 4, 96000, 128, 2},
                                           OpenCase{88200, 0, 5, 44100, 256, 4},
                                           OpenCase{96000, 0, 6, 48000, 256, 6},
                                           OpenCase{176400, 0, 19, 44100, 512, 6},
                                           OpenCase{192000, 0, 7, 48000, 512, 8},
                                           OpenCase{192000, 192000, 20, 192000, 512, 6},
                                           OpenCase{44100, 0, 2, 44100, 128, 2}));

TEST_F(EngineTest, OpenRefusesBadRatesAndLayouts)
{
    Configure();
    EXPECT_EQ(m_Manager->OpenStreamManager(32000, 4, 0), E_INVALIDARG);
    EXPECT_EQ(m_Manager->OpenStreamManager(48000, 8, 0), E_INVALIDARG);
    EXPECT_EQ(m_Manager->OpenStreamManager(48000, 4, 48000), E_INVALIDARG);
    EXPECT_FALSE(m_Context->m_Open);
}

TEST_F(EngineTest, PeriodRendersToTheLatencyPlusOneFrameAt192k)
{
    Configure(192000, 30);
    ASSERT_EQ(m_Manager->OpenStreamManager(192000, 4, 0), S_OK);
    CTestDeviceStream* device = m_Host.m_Stream;
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->m_Latency, 5760u);
    ASSERT_EQ(m_Manager->Render(), S_OK);
    // 512-frame frames until 5760 are queued: the last one passes the
    // target by less than a frame. The step that finds the target reached
    // still asks for a frame, but no frame update commits it.
    EXPECT_EQ(device->m_Queued, 12u * 512u);
    EXPECT_LT(device->m_Queued, 5760u + 512u);
    EXPECT_EQ(device->m_Renders, 13u);
    auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
    EXPECT_EQ(chain->m_Processed, 12u);
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, GateNestingNeedsAsManyOpensAsCloses)
{
    Configure(48000, 30);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    CTestDeviceStream* device = m_Host.m_Stream;
    m_Context->CloseRenderGate();
    m_Context->CloseRenderGate();
    m_Manager->Render();
    m_Context->OpenRenderGate();
    m_Manager->Render();
    EXPECT_EQ(device->m_Queued, 0u);
    m_Context->OpenRenderGate();
    m_Manager->Render();
    EXPECT_GT(device->m_Queued, 0u);
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, FailedOwnerRequestLeavesNoMainMixerAndAClosedGate)
{
    Configure(48000, 30);
    m_Host.m_Fail = TRUE;
    EXPECT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), DSERR_ALLOCATED);
    EXPECT_EQ(m_Context->m_MainMixer, nullptr);
    EXPECT_FALSE(m_Context->IsRenderGateOpen());
    m_Manager->Render();
}

struct ShapeCase {
    ULONG outputRate;
    ULONG config;
    ULONG channelCount;
    ULONG highRateTap;
    bool eightChannel;
    bool highRate;
};

class GraphShape : public EngineTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(GraphShape, MixersPresentByConfiguration)
{
    const ShapeCase& c = GetParam();
    Configure();
    ASSERT_EQ(m_Manager->SetChannelCount(c.channelCount), S_OK);
    m_Manager->SetEngineWordG(c.highRateTap);
    ASSERT_EQ(m_Manager->OpenStreamManager(c.outputRate, c.config, 0), S_OK);
    EXPECT_NE(m_Context->m_MainMixer, nullptr);
    EXPECT_NE(m_Context->m_Submix, nullptr);
    EXPECT_NE(m_Context->m_OutputRateMixer, nullptr);
    EXPECT_EQ(m_Context->m_EightMixerA != nullptr, c.eightChannel);
    EXPECT_EQ(m_Context->m_EightMixerB != nullptr, c.eightChannel);
    EXPECT_EQ(m_Context->m_HighRateMixer != nullptr, c.highRate);
    EXPECT_EQ(m_Context->m_ReverbMixer, nullptr);
    EXPECT_EQ(m_Context->m_Submix->Channels(), c.channelCount);
    m_Manager->CloseStreamManager();
}

INSTANTIATE_TEST_SUITE_P(Configurations, GraphShape,
                         ::testing::Values(ShapeCase{48000, 7, 8, 0, true, false}, ShapeCase{48000, 7, 6, 0, false, false},
                                           ShapeCase{96000, 4, 8, 0, true, false}, ShapeCase{96000, 4, 8, 1, true, true},
                                           ShapeCase{192000, 1, 2, 1, false, true},
                                           ShapeCase{44100, 6, 6, 1, false, false}));

TEST_F(EngineTest, SteadyStatePeriodsAllocateNothing)
{
    Configure(192000, 30);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 7, 0), S_OK);
    CTestDeviceStream* device = m_Host.m_Stream;
    m_Manager->Render();
    const ULONG64 before = NtPoolAllocationCount();
    for (int period = 0; period < 200; ++period) {
        device->m_Queued = device->m_Queued > 96 ? device->m_Queued - 96 : 0;  // the device drains 2 ms
        m_Manager->Render();
    }
    EXPECT_EQ(NtPoolAllocationCount(), before);
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, FailedChangeTo51FallsBackToQuadWithTheSameThirdByte)
{
    Configure(48000, 30);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    m_Host.m_RefuseConfig = 6;
    EXPECT_EQ(m_Manager->SetSpeakerConfig(0x00050006), S_OK);
    EXPECT_EQ(m_Context->m_ActiveConfig, 0x00050003u);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, ChannelCountAcceptsOnlyLayoutsOfTheMap)
{
    for (ULONG bad : {0u, 1u, 3u, 9u, 0xFFFFFFFFu})
        EXPECT_EQ(m_Manager->SetChannelCount(bad), E_INVALIDARG) << bad;
    EXPECT_EQ(m_Manager->SetChannelCount(8), S_OK);
    Configure();
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    EXPECT_EQ(m_Manager->SetChannelCount(6), E_NOTIMPL);
    const ULONG map[kChannelMapEntries] = {7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(m_Manager->SetChannelMap(map), S_OK);
    EXPECT_EQ(m_Context->m_ChannelMap[7], 0u);
    EXPECT_EQ(static_cast<CTestEffectChain*>(m_Context->m_EffectChain)->m_Map[0], 7u);
    const ULONG outOfRange[kChannelMapEntries] = {0, 1, 2, 3, 4, 5, 6, 8};
    EXPECT_EQ(m_Manager->SetChannelMap(outOfRange), E_INVALIDARG);
    EXPECT_EQ(m_Context->m_ChannelMap[7], 0u);
    EXPECT_EQ(m_Manager->SetEngineConfig(0xFFFFFFFFu, 65, FALSE, FALSE, -1, TRUE, FALSE, 48000, 48000, 30),
              E_INVALIDARG);
    SHORT values[kChannelMapEntries + 1] = {};
    EXPECT_EQ(m_Manager->ReadOutputTap(values, kChannelMapEntries + 1), E_INVALIDARG);
    EXPECT_EQ(m_Manager->ReadOutputTap(values, kChannelMapEntries), S_OK);
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, UserIndicesAreRangeChecked)
{
    IGraphicEq* eq = nullptr;
    IBassManagement* bass = nullptr;
    ISpeakerPosition* position = nullptr;
    ASSERT_EQ(m_Manager->QueryInterface(IID_IGraphicEq, reinterpret_cast<void**>(&eq)), S_OK);
    ASSERT_EQ(m_Manager->QueryInterface(IID_IBassManagement, reinterpret_cast<void**>(&bass)), S_OK);
    ASSERT_EQ(m_Manager->QueryInterface(IID_ISpeakerPosition, reinterpret_cast<void**>(&position)), S_OK);
    EXPECT_EQ(eq->SetBandGain(kEqChannels, 0, 1), E_INVALIDARG);
    EXPECT_EQ(eq->SetBandGain(0, kEqBands, 1), E_INVALIDARG);
    EXPECT_EQ(eq->SetBandGain(0x80000000u, 0, 1), E_INVALIDARG);
    EXPECT_EQ(eq->SetBandGainAllChannels(kEqBands, 1), E_INVALIDARG);
    EXPECT_EQ(bass->SetSpeakerSize(kSpeakers, 1), E_INVALIDARG);
    EXPECT_EQ(position->SetSpeakerPosition(kSpeakers, 0, 0, 1), E_INVALIDARG);
    LONG level = 0;
    EXPECT_EQ(position->GetSpeakerPosition(kSpeakers, &level), E_INVALIDARG);
    EXPECT_EQ(eq->SetBandGain(7, 9, 3 << 16), S_OK);
    EXPECT_EQ(m_Context->Parameters()->m_EqGains[7][9], 3 << 16);
    eq->Release();
    bass->Release();
    position->Release();
}

// The effect chain reads each karaoke value from the slot of its mask bit.
TEST_F(EngineTest, KaraokeValuesLandInTheSlotsOfTheirBits)
{
    IKaraoke* karaoke = nullptr;
    ASSERT_EQ(m_Manager->QueryInterface(IID_IKaraoke, reinterpret_cast<void**>(&karaoke)), S_OK);
    EXPECT_EQ(karaoke->EnableKaraoke(11), S_OK);
    EXPECT_EQ(karaoke->EnablePitchShift(12), S_OK);
    EXPECT_EQ(karaoke->EnableVocalFading(14), S_OK);
    EXPECT_EQ(karaoke->SetPitchShiftLevel(18), S_OK);
    EXPECT_EQ(karaoke->SetVocalFadingLevel(26), S_OK);
    const CEngineParameters* p = m_Context->Parameters();
    for (ULONG slot = 0; slot < 5; ++slot)
        EXPECT_EQ(p->m_KaraokeValues[slot], LONG(10 + (1 << slot))) << "slot " << slot;
    EXPECT_EQ(p->m_KaraokeMask & 0x1F, 0x1Fu);
    // The vocal-fading level is a percentage.
    for (const auto& [set, stored] : {std::pair{150, 100}, std::pair{-5, 0}, std::pair{100, 100}}) {
        EXPECT_EQ(karaoke->SetVocalFadingLevel(set), S_OK);
        EXPECT_EQ(p->m_KaraokeValues[kVocalFadingLevelSlot], stored) << set;
    }
    karaoke->Release();
}

// The pitch-shift switch makes (or frees) the chain's shifter between two
// periods; a shifter that cannot be made leaves the switch off.
TEST_F(EngineTest, PitchShiftSwitchPreparesTheChainsShifterBetweenPeriods)
{
    Configure();
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
    ASSERT_NE(chain, nullptr);
    IKaraoke* karaoke = nullptr;
    ASSERT_EQ(m_Manager->QueryInterface(IID_IKaraoke, reinterpret_cast<void**>(&karaoke)), S_OK);
    const CEngineParameters* p = m_Context->Parameters();
    EXPECT_EQ(karaoke->EnablePitchShift(1), S_OK);
    EXPECT_TRUE(chain->m_PitchShifterWanted);
    EXPECT_EQ(p->m_KaraokeValues[kPitchShiftSwitchSlot], 1);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    EXPECT_EQ(karaoke->EnablePitchShift(0), S_OK);
    EXPECT_FALSE(chain->m_PitchShifterWanted);
    chain->m_PitchShifterResult = E_OUTOFMEMORY;
    EXPECT_EQ(karaoke->EnablePitchShift(1), E_OUTOFMEMORY);
    EXPECT_EQ(p->m_KaraokeValues[kPitchShiftSwitchSlot], 0);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    karaoke->Release();
    EXPECT_EQ(m_Manager->CloseStreamManager(), S_OK);
}

TEST_F(EngineTest, SpeakerAtTheReferenceDistanceHasUnityGainAndCloseOnesAreCapped)
{
    ISpeakerPosition* position = nullptr;
    ASSERT_EQ(m_Manager->QueryInterface(IID_ISpeakerPosition, reinterpret_cast<void**>(&position)), S_OK);
    ASSERT_EQ(position->SetSpeakerPosition(0, 0.0f, 0.0f, 1.0f), S_OK);
    EXPECT_FLOAT_EQ(m_Context->Parameters()->m_SpeakerGain[0], 1.0f);
    EXPECT_EQ(m_Context->Parameters()->m_SpeakerLevel[0], 0);
    ASSERT_EQ(position->SetSpeakerPosition(1, 0.0f, 0.0f, 0.5f), S_OK);
    EXPECT_FLOAT_EQ(m_Context->Parameters()->m_SpeakerGain[1], 2.37f);
    // A speaker's level is read back for that speaker, whatever slot keeps it.
    ASSERT_EQ(position->SetSpeakerPosition(3, 0.0f, 0.0f, 1.0f), S_OK);
    ASSERT_EQ(position->SetSpeakerPosition(5, 0.0f, 0.0f, 2.0f), S_OK);
    LONG three = -1, five = -1;
    ASSERT_EQ(position->GetSpeakerPosition(3, &three), S_OK);
    ASSERT_EQ(position->GetSpeakerPosition(5, &five), S_OK);
    EXPECT_EQ(three, 0);
    EXPECT_NEAR(five / 65536.0, 20 * std::log10(0.25), 1e-3);
    EXPECT_EQ(position->SetReferenceDistance(0.0f), E_INVALIDARG);
    position->Release();
}

TEST_F(EngineTest, Pl2xSetterStoresWithoutSignBitsAndMarksTheCaller)
{
    PL2X_PARAMS params = {{1, 3, 7, 3, 1}};
    m_Context->Parameters()->SetPl2xParams(&params);
    EXPECT_EQ(static_cast<ULONG>(params.Words[0]) >> 31, 1u);
    EXPECT_EQ(static_cast<ULONG>(params.Words[3]) >> 31, 1u);
    EXPECT_EQ(m_Context->Parameters()->m_Pl2x[0], 1);
    EXPECT_EQ(m_Context->Parameters()->m_Pl2x[4], 1);
    const LONG* block = nullptr;
    EXPECT_EQ(m_Context->Parameters()->GetVirtualizerConfig(&block, kAllDirty), 1u);
    EXPECT_EQ(m_Context->Parameters()->GetVirtualizerConfig(&block, kAllDirty), 0u);
    EXPECT_NE(block, nullptr);
}

TEST_F(EngineTest, EngineInfoIsAnsweredWithoutArmingAndHoldsNoAddresses)
{
    Configure();
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    ENGINE_INFO_RECORD info;
    m_Context->GetEngineInfo(&info);
    EXPECT_EQ(info.OutputRate, 48000u);
    EXPECT_EQ(info.Mixers, 5u);  // main, submix, output-rate and both eight-channel mixers
    EXPECT_STREQ(info.Version, "1083.2.0.0");
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, LevelsWithoutAChainAreTheFloor)
{
    LONG levels[kLevelCount];
    EXPECT_EQ(m_Manager->GetLevels(levels), E_FAIL);
    m_Manager->SetLevelMeterEnable(1);
    ASSERT_EQ(m_Manager->GetLevels(levels), S_OK);
    for (LONG level : levels)
        EXPECT_EQ(level, kLevelFloorDb);
}

}  // namespace

namespace {

TEST_F(EngineTest, LatencyProductsDoNotWrapAt192k)
{
    // 25 s x 192000 Hz passes 32 bits; the frame count itself does not.
    Configure(192000, 25000);
    ASSERT_EQ(m_Manager->OpenStreamManager(192000, 4, 0), S_OK);
    EXPECT_EQ(m_Host.m_Stream->m_Latency, 4800000u);
    EXPECT_EQ(CMixerBus::CapacityForRate(192000), 1024u);
    EXPECT_EQ(CMixerBus::CapacityForRate(11025), 32u);
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, LastClientLeavingReturnsToTheGlobalEnvironment)
{
    Configure(48000, 30);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    EXPECT_EQ(m_Context->AddClient(11), 1u);
    EXPECT_EQ(m_Context->AddClient(12), 1u);
    EXPECT_EQ(m_Context->m_CurrentClient, 12u);
    EXPECT_EQ(m_Context->RemoveClient(99), 0u);
    EXPECT_EQ(m_Context->RemoveClient(12), 1u);
    EXPECT_FALSE(m_Context->m_PendingReverb);
    EXPECT_EQ(m_Context->RemoveClient(11), 1u);
    EXPECT_TRUE(m_Context->m_PendingReverb);
    EXPECT_EQ(m_Context->m_CurrentClient, 0u);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    m_Context->AddClient(13);  // freed with the context
    m_Manager->CloseStreamManager();
}

TEST_F(EngineTest, FormatsTheEngineRefusesAreRefusedBeforeAnyVoiceIsMade)
{
    IUnknown* voice = reinterpret_cast<IUnknown*>(1);
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 24, 0};
    EXPECT_EQ(m_Manager->CreateVoice(&voice, nullptr, &format, TRUE, 0, nullptr), DSERR_ALLOCATED);
    EXPECT_EQ(voice, nullptr);
    format.wBitsPerSample = 12;
    EXPECT_EQ(m_Manager->CreateVoice(&voice, nullptr, &format, FALSE, 0, nullptr), DSERR_ALLOCATED);
    EXPECT_EQ(m_Manager->CreateMultichannelVoice(&voice, nullptr, &format, nullptr), DSERR_ALLOCATED);
    format.wBitsPerSample = 16;
    format.nSamplesPerSec = 32000;
    EXPECT_EQ(m_Manager->CreateSideStream(&voice, nullptr, &format), DSERR_ALLOCATED);
    EXPECT_EQ(m_Manager->SetOutputRate(4, 32000), E_INVALIDARG);
}

TEST_F(EngineTest, MatrixDecoderSwitchIsTheDecoderSelectionEnable)
{
    ASSERT_EQ(m_Manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 192000, 192000, 30), S_OK);
    EXPECT_EQ(m_Context->m_EngineFlags & 0x80u, 0x80u);
    EXPECT_EQ(m_Context->Parameters()->m_DecoderSelection[0], 1);
    m_Manager->EnableMatrixDecoder(FALSE);
    EXPECT_EQ(m_Context->m_EngineFlags & 0x80u, 0u);
    EXPECT_EQ(m_Context->Parameters()->m_DecoderSelection[0], 0);
    EXPECT_TRUE(m_Context->Parameters()->IsDecoderSelectionDirty(kEffectChainBit));
    EXPECT_EQ(m_Context->Parameters()->m_DeviceRateClass, 6);
}

TEST(DecibelToGainTest, TableEnds)
{
    struct {
        LONG db;
        LONG gain;
    } cases[] = {{0, 1024}, {-6 << 16, 513}, {-101 << 16, 0}, {23 << 16, 14464}, {40 << 16, 14464}, {(-3 << 16) + 0x8000, 768}};
    for (const auto& c : cases)
        EXPECT_NEAR(DecibelToGain(c.db), c.gain, 1) << c.db;
}

TEST(DebugTraceTest, OneLineWithSourceAndLineAndNoTrailingNewline)
{
    NtSimReset();
    DebugTrace("Engine.cpp", 42, "value %d\n", 7);
    ASSERT_GT(DbgLogLineCount(), 0u);
    char line[128];
    ASSERT_TRUE(DbgLogGetLine(DbgLogLineCount() - 1, line, sizeof(line)));
    // The debugger log keeps lines without their "\r\n" ending.
    EXPECT_STREQ(line, "Engine.cpp:42$\tvalue 7");
}

}  // namespace

#include "EngineInfoProperty.h"

namespace {

TEST_F(EngineTest, EngineInfoPropertyAnswersEveryCallerAndChecksSizes)
{
    Configure();
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    ENGINE_INFO_RECORD info = {};
    ULONG size = sizeof(info) - 1;
    EXPECT_EQ(EngineInfoProperty(m_Context, kEngineInfoRecord, FALSE, &info, &size), E_INVALIDARG);
    size = sizeof(info);
    ASSERT_EQ(EngineInfoProperty(m_Context, kEngineInfoRecord, FALSE, &info, &size), S_OK);
    EXPECT_EQ(size, 84u);
    EXPECT_EQ(info.MixRate, 48000u);
    ULONG config = 7;
    size = sizeof(config);
    ASSERT_EQ(EngineInfoProperty(m_Context, kEngineInfoSpeakerConfig, TRUE, &config, &size), S_OK);
    config = 0;
    ASSERT_EQ(EngineInfoProperty(m_Context, kEngineInfoSpeakerConfig, FALSE, &config, &size), S_OK);
    EXPECT_EQ(config, 7u);
    USHORT small = 0;
    size = sizeof(small);
    EXPECT_EQ(EngineInfoProperty(m_Context, kEngineInfoMaster, FALSE, &small, &size), E_INVALIDARG);
    EXPECT_EQ(EngineInfoProperty(m_Context, 5, FALSE, &config, &size), E_NOTIMPL);
    m_Manager->CloseStreamManager();
}

}  // namespace

#include "MixerBus.h"

#include <cmath>

namespace {

struct FoldSourceCase {
    ULONG config;
    ULONG channelCount;
    ULONG deviceChannels;
};

class MainMixerCarriesEngineChannels : public EngineTest, public ::testing::WithParamInterface<FoldSourceCase> {};

// Whatever the device layout, the main mixer carries the engine's channels
// to the effect chain, which folds them into the device's: a source on the
// mixer a multichannel voice joins reaches every pair the chain reads,
// while the device stream keeps the layout's channel count.
TEST_P(MainMixerCarriesEngineChannels, EveryPairReachesTheChain)
{
    const FoldSourceCase& c = GetParam();
    Configure(48000);
    ASSERT_EQ(m_Manager->SetChannelCount(c.channelCount), S_OK);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, c.config, 0), S_OK);
    ASSERT_NE(m_Context->m_MainMixer, nullptr);
    EXPECT_EQ(m_Context->m_MainMixer->Channels(), c.channelCount);
    EXPECT_EQ(m_Host.m_Format.Format.nChannels, c.deviceChannels);
    // The mixer ConnectVoice gives a voice of up to six channels.
    CMixerNode* mixer = m_Context->m_EightMixerA ? m_Context->m_EightMixerA : m_Context->m_MainMixer;
    auto* tone = new CTestToneSource(1000.0, 48000.0, 8000.0f);
    tone->AddRef();
    m_Context->CloseRenderGateAndWait();
    ASSERT_EQ(mixer->ConnectInput(tone, 48000, 0, 0), S_OK);
    tone->m_Sink->Start();
    m_Context->OpenRenderGate();
    auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
    for (ULONG f = 0; f < 2; ++f) {
        m_Context->m_MainMixer->RenderFrame(kPassReset | kPassFirst, 128);
        m_Context->FrameUpdate();
    }
    // The chain's scratch holds front, centre/LFE, side, back; the source
    // writes one tone into every pair it is offered.
    float peak = 0.0f, mismatch = 0.0f;
    for (ULONG ch = 2; ch < c.channelCount; ++ch)
        for (ULONG i = 0; i < 128; ++i) {
            peak = std::fmax(peak, std::fabs(chain->m_Scratch[ch][i]));
            mismatch = std::fmax(mismatch, std::fabs(chain->m_Scratch[ch][i] - chain->m_Scratch[ch % 2][i]));
        }
    EXPECT_GT(peak, 4000.0f);
    EXPECT_EQ(mismatch, 0.0f);
    m_Context->CloseRenderGateAndWait();
    tone->Detach();
    m_Context->OpenRenderGate();
    tone->Release();
    m_Manager->CloseStreamManager();
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainMixerCarriesEngineChannels,
                         ::testing::Values(FoldSourceCase{4, 8, 2}, FoldSourceCase{1, 8, 2}, FoldSourceCase{4, 6, 2},
                                           FoldSourceCase{3, 8, 4}, FoldSourceCase{6, 8, 6},
                                           FoldSourceCase{7, 6, 8}));

}  // namespace

#include "Voice.h"

namespace {

// A client stream of 16-bit frames, never zero, different on every channel.
class CCountingStream : public IVoiceDataSource, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CCountingStream(ULONG channels) : CEngineUnknown(nullptr), m_Channels(channels) {}
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override
    {
        auto* out = static_cast<SHORT*>(buffer);
        for (ULONG n = 0; n < frames; ++n, ++m_Next)
            for (ULONG c = 0; c < m_Channels; ++c)
                out[n * m_Channels + c] = Sample(m_Next, c);
        *copied = frames;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) RemainingFrames() override { return kOpenEnded; }
    static SHORT Sample(ULONG64 n, ULONG c) { return static_cast<SHORT>(((n * 37 + c * 3001) % 60000) - 30000) | 1; }
    ULONG m_Channels;
    ULONG64 m_Next = 0;
};

NTSTATUS CCountingStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IVoiceDataSource)) {
        *object = static_cast<IVoiceDataSource*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

struct SplitCase {
    ULONG channels;
    ULONG clientOfScratch[8];  // the client channel in each of the chain's channels; kSilent for none
};

constexpr ULONG kSilent = 8;

class SplitVoiceOnStereo : public EngineTest, public ::testing::WithParamInterface<SplitCase> {};

// A multichannel voice through the channel splitter on the stereo layout:
// its front pair by the output-rate mixer, the rest by the multichannel
// mixer, every client channel arrives unchanged where the chain reads it
// (front, centre/LFE, side, back) for the chain to fold.
TEST_P(SplitVoiceOnStereo, EveryClientChannelReachesTheChain)
{
    const SplitCase& c = GetParam();
    Configure(48000);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    m_Context->m_Params->m_DecoderSelection[1] = 0;  // no virtualiser: the rear passes at unity
    auto* stream = new CCountingStream(c.channels);
    stream->AddRef();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(c.channels);
    format.nSamplesPerSec = 48000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * c.channels);
    format.nAvgBytesPerSec = 48000 * format.nBlockAlign;
    IUnknown* unknown = nullptr;
    ASSERT_EQ(m_Manager->CreateMultichannelVoice(&unknown, static_cast<IVoiceDataSource*>(stream), &format, nullptr),
              S_OK);
    auto* voice = static_cast<CVoice*>(static_cast<IVoiceBuffer*>(unknown));
    ASSERT_NE(voice->m_Splitter, nullptr);
    ASSERT_EQ(voice->Start(), S_OK);
    auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
    ULONG mismatches = 0;
    for (ULONG f = 0; f < 10; ++f) {
        m_Context->m_MainMixer->RenderFrame(kPassReset | kPassFirst, 128);
        m_Context->FrameUpdate();
        for (ULONG ch = 0; ch < 8; ++ch)
            for (ULONG i = 0; i < 128; ++i)
                mismatches += chain->m_Scratch[ch][i] != (c.clientOfScratch[ch] == kSilent
                                                              ? 0.0f
                                                              : CCountingStream::Sample(f * 128 + i,
                                                                                        c.clientOfScratch[ch]));
    }
    EXPECT_EQ(mismatches, 0u);
    unknown->Release();
    stream->Release();
    m_Manager->CloseStreamManager();
}

// Plain 5.1 is FL FR C LFE BL BR (its rear pair on the engine's side pair);
// plain 7.1 is FL FR C LFE BL BR SL SR.
INSTANTIATE_TEST_SUITE_P(Layouts, SplitVoiceOnStereo,
                         ::testing::Values(SplitCase{6, {0, 1, 2, 3, 4, 5, kSilent, kSilent}},
                                           SplitCase{8, {0, 1, 2, 3, 6, 7, 4, 5}}));

}  // namespace
