// The settings interfaces of the driver context: the enable of a module
// that does not run answers E_NOTIMPL and leaves its switch off, so no
// stage takes a branch for it (the virtualiser test stays false for
// headphones and speakers alike); the SFX virtualiser, the virtual surround
// engines (each without its library's routine is absent), the headphone
// processor and the 3D speaker layout, which run, switch on; the rooms
// switch only with filter data.
#include "DriverContext.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A settings interface of the context (which keeps it; no reference held).
template <class I>
I* Query(IStreamManager* manager, REFIID iid)
{
    void* object = nullptr;
    EXPECT_EQ(manager->QueryInterface(iid, &object), S_OK);
    static_cast<I*>(object)->Release();
    return static_cast<I*>(object);
}

class SettingsInterfacesTest : public ::testing::Test {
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
        EXPECT_EQ(m_Manager->Release(), 0u);
        EngineSetNeighbourServices(nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    CTestWaveHost m_Host;
    IStreamManager* m_Manager = nullptr;
    CWdmDriverContext* m_Context = nullptr;
};

struct AbsentModule {
    const char* name;
    HRESULT (*enable)(IStreamManager*, BOOLEAN on);
    LONG CEngineParameters::* switchWord;  // null: checked after the loop
};

PL2X_PARAMS g_Pl2x;
NEO_PARAMS g_Neo;

const AbsentModule kAbsentModules[] = {
    {"headphone surround",
     [](IStreamManager* m, BOOLEAN on) { return Query<IHeadphoneSurround>(m, IID_IHeadphoneSurround)->Enable(on); },
     &CEngineParameters::m_HpSurroundSwitch},
    {"speaker surround",
     [](IStreamManager* m, BOOLEAN on) { return Query<ISpeakerSurround>(m, IID_ISpeakerSurround)->Enable(on); },
     &CEngineParameters::m_SpkSurroundSwitch},
};

TEST_F(SettingsInterfacesTest, EveryEnableOfAnAbsentModuleIsRefusedAndLeavesItOff)
{
    CEngineParameters* p = m_Context->Parameters();
    for (const AbsentModule& m : kAbsentModules) {
        SCOPED_TRACE(m.name);
        for (LONG outputType : {1, 4}) {
            p->m_OutputType = outputType;
            EXPECT_EQ(m.enable(m_Manager, TRUE), E_NOTIMPL);
            if (m.switchWord) {
                EXPECT_EQ(p->*m.switchWord, 0);
            }
            EXPECT_FALSE(p->IsVirtualizerActive());
            EXPECT_EQ(m.enable(m_Manager, FALSE), S_OK);  // switching off is always accepted
        }
    }
    // The matrix decoders run: their records are taken as they are.
    g_Pl2x = {{1, 2, 7, 3, 0}};
    EXPECT_EQ(Query<IPl2xDecoder>(m_Manager, IID_IPl2xDecoder)->SetParams(&g_Pl2x), S_OK);
    EXPECT_EQ(p->m_Pl2x[0], 1);
    g_Neo = {1, 1, 0.5f, 7};
    EXPECT_EQ(Query<INeoDecoder>(m_Manager, IID_INeoDecoder)->SetParams(&g_Neo), S_OK);
    EXPECT_EQ(p->m_Neo.Enable, 1);
    ISoundEnhancement* enhancement = Query<ISoundEnhancement>(m_Manager, IID_ISoundEnhancement);
    // The output mixers' speech clarity and brilliance run.
    EXPECT_EQ(enhancement->EnableVoiceClarity(1), S_OK);
    EXPECT_EQ(enhancement->EnableBrilliance(1), S_OK);
    EXPECT_EQ(p->m_VoiceClarityEnable, 1);
    EXPECT_EQ(p->m_BrillianceEnable, 1);
    // The chain's virtual bass and adaptive volume run: switching one on
    // restarts its warm-up, a repeated enable does not.
    p->m_VirtualBassWarmUp = p->m_AdaptiveVolumeWarmUp = 9;
    EXPECT_EQ(enhancement->EnableVirtualBass(1), S_OK);
    EXPECT_EQ(enhancement->EnableAdaptiveVolume(1), S_OK);
    EXPECT_EQ(p->m_VirtualBass[0], 1);
    EXPECT_EQ(p->m_AdaptiveVolume[0], 1);
    EXPECT_EQ(p->m_VirtualBassWarmUp, 0);
    EXPECT_EQ(p->m_AdaptiveVolumeWarmUp, 0);
    p->m_VirtualBassWarmUp = p->m_AdaptiveVolumeWarmUp = 9;
    enhancement->EnableVirtualBass(1);
    enhancement->EnableAdaptiveVolume(1);
    EXPECT_EQ(p->m_VirtualBassWarmUp, 9);
    EXPECT_EQ(p->m_AdaptiveVolumeWarmUp, 9);
}

// The SFX virtualiser runs once the effect-node library gives it: its first
// enable makes it (through the services) and sets it up with the render gate
// closed: enabled, the branch of the stored mode, eight 16-bit channels at
// the effect processing rate, the branch's room; the switch goes on and the
// warm-up restarts. Without the library's routine the module is absent.
class CRecordingSfxStage : public ISfxVirtualizerStage {
public:
    VOID SetEnabled(LONG flag) override { Log("enabled", flag); }
    VOID SetSpeakerMode(LONG mode) override { Log("speaker mode", mode); }
    LONG SetFormat(const WAVEFORMATEXTENSIBLE* format) override
    {
        m_Format = *format;
        m_GateOpenAtFormat = s_Context->IsRenderGateOpen();
        Log("format", static_cast<LONG>(format->Format.nSamplesPerSec));
        return 1;
    }
    VOID SetSpeakerRoom(LONG room) override { Log("speaker room", room); }
    VOID SetHeadphoneRoom(LONG room) override { Log("headphone room", room); }
    VOID Destroy() override { ++s_Destroyed; }

    VOID Log(const char* what, LONG value) { m_Calls.push_back(std::string(what) + " " + std::to_string(value)); }
    std::vector<std::string> m_Calls;
    WAVEFORMATEXTENSIBLE m_Format = {};
    BOOLEAN m_GateOpenAtFormat = TRUE;
    static CWdmDriverContext* s_Context;
    static int s_Destroyed;
};
CWdmDriverContext* CRecordingSfxStage::s_Context = nullptr;
int CRecordingSfxStage::s_Destroyed = 0;

TEST_F(SettingsInterfacesTest, SfxEnableMakesTheVirtualizerOnceAndSetsItUpBehindTheGate)
{
    static CRecordingSfxStage stage;
    stage = CRecordingSfxStage();
    CRecordingSfxStage::s_Context = m_Context;
    CRecordingSfxStage::s_Destroyed = 0;
    static int made = 0;
    made = 0;
    static ENGINE_NEIGHBOUR_SERVICES services = *TestNeighbourServices();
    services.CreateSfxVirtualizer = [](ISfxVirtualizerStage** out) -> ULONG {
        ++made;
        *out = &stage;
        return 1;
    };
    EngineSetNeighbourServices(&services);
    ASSERT_EQ(m_Manager->OpenStreamManager(44100, 1, 0), S_OK);
    ISfxVirtualizer* sfx = Query<ISfxVirtualizer>(m_Manager, IID_ISfxVirtualizer);
    CEngineParameters* p = m_Context->Parameters();
    ASSERT_EQ(sfx->SetSFXMode(1), S_OK);  // headphone branch
    ASSERT_EQ(sfx->SetSFXHpRoom(2), S_OK);
    p->m_Sfx[kSfxWarmUpSlot] = 9;
    EXPECT_EQ(sfx->Enable(TRUE), S_OK);
    EXPECT_EQ(stage.m_Calls, (std::vector<std::string>{"enabled 1", "speaker mode 0", "format 44100",
                                                       "headphone room 2"}));
    EXPECT_FALSE(stage.m_GateOpenAtFormat);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    EXPECT_EQ(stage.m_Format.Format.nChannels, 8);
    EXPECT_EQ(stage.m_Format.Format.nBlockAlign, 16);
    EXPECT_EQ(stage.m_Format.dwChannelMask, 0x63Fu);
    EXPECT_EQ(p->m_SfxSwitch, 1);
    EXPECT_EQ(p->m_Sfx[kSfxWarmUpSlot], 0);
    EXPECT_EQ(p->m_SfxObject, &stage);
    // Off only clears the switch; on again reuses the object, now the
    // speaker branch with its room.
    EXPECT_EQ(sfx->Enable(FALSE), S_OK);
    EXPECT_EQ(p->m_SfxSwitch, 0);
    stage.m_Calls.clear();
    ASSERT_EQ(sfx->SetSFXMode(0), S_OK);
    ASSERT_EQ(sfx->SetSFXSpkRoom(3), S_OK);  // stored as 2
    EXPECT_EQ(sfx->Enable(TRUE), S_OK);
    EXPECT_EQ(stage.m_Calls,
              (std::vector<std::string>{"enabled 1", "speaker mode 1", "format 44100", "speaker room 2"}));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(m_Manager->CloseStreamManager(), S_OK);
    EXPECT_EQ(m_Manager->Release(), 0u);  // the context frees the virtualiser
    m_Manager = nullptr;
    EXPECT_EQ(CRecordingSfxStage::s_Destroyed, 1);
    ASSERT_EQ(CreateDriverContext(&m_Manager, &m_Host, nullptr), S_OK);
    m_Context = static_cast<CWdmDriverContext*>(m_Manager);
}

TEST_F(SettingsInterfacesTest, SfxEnableWithoutTheVirtualizerIsRefusedAndLeavesItOff)
{
    ISfxVirtualizer* sfx = Query<ISfxVirtualizer>(m_Manager, IID_ISfxVirtualizer);
    CEngineParameters* p = m_Context->Parameters();
    EXPECT_EQ(sfx->Enable(TRUE), E_NOTIMPL);  // the test services have no effect-node library
    EXPECT_EQ(p->m_SfxSwitch, 0);
    static ENGINE_NEIGHBOUR_SERVICES services = *TestNeighbourServices();
    services.CreateSfxVirtualizer = [](ISfxVirtualizerStage** out) -> ULONG {
        *out = nullptr;  // no memory
        return 1;
    };
    EngineSetNeighbourServices(&services);
    EXPECT_EQ(sfx->Enable(TRUE), E_OUTOFMEMORY);
    EXPECT_EQ(p->m_SfxSwitch, 0);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    EXPECT_FALSE(p->IsVirtualizerActive());
}

// The headphone processor's switch: on a headphone output the chain makes
// the processor and only then does the switch go on, the render gate left
// open; a chain that cannot make it leaves the switch off (E_OUTOFMEMORY).
// Without a chain, or on speakers, the switch is stored for the next
// headphone chain to act on when it is configured.
TEST_F(SettingsInterfacesTest, TheHeadphoneProcessorSwitchGoesThroughTheChainOnHeadphones)
{
    IDolbyHeadphone* processor = Query<IDolbyHeadphone>(m_Manager, IID_IDolbyHeadphone);
    CEngineParameters* p = m_Context->Parameters();
    EXPECT_EQ(processor->Enable(TRUE), S_OK);  // no graph yet
    EXPECT_EQ(p->m_DolbyHeadphoneSwitch, 1);
    EXPECT_EQ(processor->Enable(FALSE), S_OK);
    EXPECT_EQ(p->m_DolbyHeadphoneSwitch, 0);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 1, 0), S_OK);
    auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(processor->Enable(TRUE), S_OK);
    EXPECT_EQ(chain->m_ProcessorSwitchOns, 1u);
    EXPECT_EQ(p->m_DolbyHeadphoneSwitch, 1);
    EXPECT_TRUE(p->IsDolbyHeadphoneActive());
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    EXPECT_EQ(processor->Enable(FALSE), S_OK);
    EXPECT_FALSE(p->IsVirtualizerActive());
    chain->m_ProcessorResult = E_OUTOFMEMORY;
    EXPECT_EQ(processor->Enable(TRUE), E_OUTOFMEMORY);
    EXPECT_EQ(p->m_DolbyHeadphoneSwitch, 0);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
    EXPECT_EQ(m_Manager->CloseStreamManager(), S_OK);
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
    EXPECT_EQ(processor->Enable(TRUE), S_OK);
    EXPECT_EQ(chain->m_ProcessorSwitchOns, 0u);
    EXPECT_EQ(p->m_DolbyHeadphoneSwitch, 1);
    EXPECT_FALSE(p->IsDolbyHeadphoneActive());
    EXPECT_EQ(m_Manager->CloseStreamManager(), S_OK);
}

// A virtual surround engine is made and initialised by its first switch-on
// through the chain library's routine and kept by the record: a switch-off
// clears the enable word only, and the context frees the engine. An engine
// that cannot initialise is freed and the switch stays off (E_OUTOFMEMORY).
class CRecordingSurround : public ISurroundEngine {
public:
    ULONG Init() override { return ++m_Inits, m_InitResult; }
    VOID Destroy() override { ++s_Destroyed; }
    ULONG m_Inits = 0;
    ULONG m_InitResult = 1;
    static int s_Destroyed;
};
int CRecordingSurround::s_Destroyed = 0;

TEST_F(SettingsInterfacesTest, SurroundEnableMakesEachEngineOnceAndTheContextFreesIt)
{
    static CRecordingSurround engines[2];
    static ULONG made[2];
    static ULONG madeFor[2];
    for (ULONG k = 0; k < 2; ++k) {
        engines[k] = CRecordingSurround();
        made[k] = 0;
    }
    CRecordingSurround::s_Destroyed = 0;
    static ENGINE_NEIGHBOUR_SERVICES services = *TestNeighbourServices();
    services.CreateSurroundEngine = [](ULONG outputType, CEngineParameters*, ISurroundEngine** out) -> ULONG {
        const ULONG k = outputType == kOutputHeadphones ? 0 : 1;
        ++made[k];
        madeFor[k] = outputType;
        *out = &engines[k];
        return 1;
    };
    EngineSetNeighbourServices(&services);
    CEngineParameters* p = m_Context->Parameters();
    IHeadphoneSurround* headphones = Query<IHeadphoneSurround>(m_Manager, IID_IHeadphoneSurround);
    ISpeakerSurround* speakers = Query<ISpeakerSurround>(m_Manager, IID_ISpeakerSurround);
    EXPECT_EQ(headphones->Enable(TRUE), S_OK);
    EXPECT_EQ(speakers->Enable(TRUE), S_OK);
    EXPECT_EQ(p->m_HpSurroundEngine, &engines[0]);
    EXPECT_EQ(p->m_SpkSurroundEngine, &engines[1]);
    EXPECT_EQ(madeFor[0], static_cast<ULONG>(kOutputHeadphones));
    EXPECT_EQ(madeFor[1], static_cast<ULONG>(kOutputSpeakers));
    EXPECT_EQ(p->m_HpSurroundSwitch, 1);
    EXPECT_EQ(p->m_HpSurround[0], 1);
    EXPECT_EQ(p->m_SpkSurroundSwitch, 1);
    p->m_OutputType = kOutputHeadphones;
    EXPECT_TRUE(p->IsVirtualizerActive());
    EXPECT_EQ(headphones->Enable(FALSE), S_OK);
    EXPECT_EQ(p->m_HpSurroundSwitch, 0);
    EXPECT_EQ(p->m_HpSurround[0], 0);
    EXPECT_EQ(p->m_HpSurroundEngine, &engines[0]);
    EXPECT_FALSE(p->IsVirtualizerActive());
    EXPECT_EQ(headphones->Enable(TRUE), S_OK);
    EXPECT_EQ(made[0], 1u);
    EXPECT_EQ(engines[0].m_Inits, 1u);
    EXPECT_EQ(speakers->SetSpread(10.5f), E_INVALIDARG);
    EXPECT_EQ(speakers->SetSpread(10.0f), S_OK);
    EXPECT_EQ(CRecordingSurround::s_Destroyed, 0);
    EXPECT_EQ(m_Manager->Release(), 0u);  // the context frees both engines
    m_Manager = nullptr;
    EXPECT_EQ(CRecordingSurround::s_Destroyed, 2);
    ASSERT_EQ(CreateDriverContext(&m_Manager, &m_Host, nullptr), S_OK);
    m_Context = static_cast<CWdmDriverContext*>(m_Manager);
    // An engine that cannot initialise.
    engines[0] = CRecordingSurround();
    engines[0].m_InitResult = 0;
    p = m_Context->Parameters();
    headphones = Query<IHeadphoneSurround>(m_Manager, IID_IHeadphoneSurround);
    EXPECT_EQ(headphones->Enable(TRUE), E_OUTOFMEMORY);
    EXPECT_EQ(p->m_HpSurroundEngine, nullptr);
    EXPECT_EQ(p->m_HpSurroundSwitch, 0);
    EXPECT_EQ(CRecordingSurround::s_Destroyed, 3);
    EXPECT_TRUE(m_Context->IsRenderGateOpen());
}

TEST_F(SettingsInterfacesTest, ThreeDimensionalSpeakersSwitchTheSpeakerLayout)
{
    ISpeakerPosition* position = Query<ISpeakerPosition>(m_Manager, IID_ISpeakerPosition);
    CEngineParameters* p = m_Context->Parameters();
    p->GetSpeakerLayout(kEffectChainBit);
    EXPECT_EQ(position->SetSpeakerLayout(1), S_OK);
    EXPECT_EQ(p->m_SpeakerLayout, 1);
    EXPECT_TRUE(p->m_SpeakerLayoutMask & kEffectChainBit);
    EXPECT_EQ(position->SetSpeakerLayout(0), S_OK);
    EXPECT_EQ(p->m_SpeakerLayout, 0);
}

// The rooms run on the context's filter data: without it an enable is
// refused as the convolver cannot be made, and the switch stays off; with
// it the switch follows.
ULONG LoadOneRecord(PVOID table, PCSTR)
{
    auto* record = static_cast<UCHAR*>(EngineAlloc(11));
    if (!record)
        return 0;
    memset(record, 0, 11);
    static_cast<UCHAR**>(table)[0] = record;
    return 1;
}

VOID FreeRecords(PVOID table)
{
    for (ULONG r = 0; r < kFilterDataTableBytes / sizeof(UCHAR*); ++r) {
        EngineFree(static_cast<UCHAR**>(table)[r]);
        static_cast<UCHAR**>(table)[r] = nullptr;
    }
}

TEST_F(SettingsInterfacesTest, TheRoomsSwitchOnlyWithFilterData)
{
    ENGINE_NEIGHBOUR_SERVICES withData = *TestNeighbourServices();
    withData.LoadFilterData = LoadOneRecord;
    withData.FreeFilterData = FreeRecords;
    IStreamManager* loaded = nullptr;
    EngineSetNeighbourServices(&withData);
    ASSERT_EQ(CreateDriverContext(&loaded, &m_Host, nullptr), S_OK);
    struct Case {
        IStreamManager* manager;
        HRESULT result;
        LONG on;
    } cases[] = {{m_Manager, E_OUTOFMEMORY, 0}, {loaded, S_OK, 1}};
    for (const Case& c : cases) {
        CEngineParameters* p = static_cast<CWdmDriverContext*>(c.manager)->Parameters();
        p->m_OutputType = kOutputHeadphones;
        EXPECT_EQ(Query<IHeadphoneRoom>(c.manager, IID_IHeadphoneRoom)->Enable(TRUE), c.result);
        EXPECT_EQ(Query<ISpeakerRoom>(c.manager, IID_ISpeakerRoom)->Enable(TRUE), c.result);
        EXPECT_EQ(p->m_HpRoomSwitch, c.on);
        EXPECT_EQ(p->m_SpkRoomSwitch, c.on);
        EXPECT_EQ(p->IsVirtualizerActive(), c.on ? TRUE : FALSE);
        EXPECT_EQ(Query<IHeadphoneRoom>(c.manager, IID_IHeadphoneRoom)->Enable(FALSE), S_OK);
        EXPECT_EQ(p->m_HpRoomSwitch, 0);
    }
    EXPECT_EQ(loaded->Release(), 0u);
}

}  // namespace
