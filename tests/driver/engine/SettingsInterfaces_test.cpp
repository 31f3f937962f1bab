// The settings interfaces of the driver context: the enable of a module
// that does not run answers E_NOTIMPL and leaves its switch off, so no
// stage takes a branch for it (the virtualiser test stays false for
// headphones and speakers alike).
#include "DriverContext.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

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
    {"headphone room",
     [](IStreamManager* m, BOOLEAN on) { return Query<IHeadphoneRoom>(m, IID_IHeadphoneRoom)->Enable(on); },
     &CEngineParameters::m_HpRoomSwitch},
    {"speaker room", [](IStreamManager* m, BOOLEAN on) { return Query<ISpeakerRoom>(m, IID_ISpeakerRoom)->Enable(on); },
     &CEngineParameters::m_SpkRoomSwitch},
    {"headphone processor",
     [](IStreamManager* m, BOOLEAN on) { return Query<IDolbyHeadphone>(m, IID_IDolbyHeadphone)->Enable(on); },
     &CEngineParameters::m_DolbyHeadphoneSwitch},
    {"headphone surround",
     [](IStreamManager* m, BOOLEAN on) { return Query<IHeadphoneSurround>(m, IID_IHeadphoneSurround)->Enable(on); },
     &CEngineParameters::m_HpSurroundSwitch},
    {"speaker surround",
     [](IStreamManager* m, BOOLEAN on) { return Query<ISpeakerSurround>(m, IID_ISpeakerSurround)->Enable(on); },
     &CEngineParameters::m_SpkSurroundSwitch},
    {"SFX virtualiser",
     [](IStreamManager* m, BOOLEAN on) { return Query<ISfxVirtualizer>(m, IID_ISfxVirtualizer)->Enable(on); },
     &CEngineParameters::m_SfxSwitch},
    {"speech clarity",
     [](IStreamManager* m, BOOLEAN on) {
         return Query<ISoundEnhancement>(m, IID_ISoundEnhancement)->EnableVoiceClarity(on);
     },
     &CEngineParameters::m_VoiceClarityEnable},
    {"brilliance",
     [](IStreamManager* m, BOOLEAN on) {
         return Query<ISoundEnhancement>(m, IID_ISoundEnhancement)->EnableBrilliance(on);
     },
     &CEngineParameters::m_BrillianceEnable},
    {"3D virtual speakers",
     [](IStreamManager* m, BOOLEAN on) {
         return Query<ISpeakerPosition>(m, IID_ISpeakerPosition)->SetSpeakerLayout(on);
     },
     &CEngineParameters::m_SpeakerLayout},
    {"matrix decoder",
     [](IStreamManager* m, BOOLEAN on) {
         g_Pl2x = {{on, 2, 7, 3, 0}};
         return Query<IPl2xDecoder>(m, IID_IPl2xDecoder)->SetParams(&g_Pl2x);
     },
     nullptr},
    {"second matrix decoder",
     [](IStreamManager* m, BOOLEAN on) {
         g_Neo = {on, 1, 0.5f, 7};
         return Query<INeoDecoder>(m, IID_INeoDecoder)->SetParams(&g_Neo);
     },
     nullptr},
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
    EXPECT_EQ(p->m_Pl2x[0], 0);
    EXPECT_EQ(p->m_Neo.Enable, 0);
    // The nodes of the chain: virtual bass and adaptive volume, and the karaoke pitch shifter.
    ISoundEnhancement* enhancement = Query<ISoundEnhancement>(m_Manager, IID_ISoundEnhancement);
    EXPECT_EQ(enhancement->EnableVirtualBass(1), E_NOTIMPL);
    EXPECT_EQ(enhancement->EnableAdaptiveVolume(1), E_NOTIMPL);
    EXPECT_EQ(p->m_VirtualBass[0], 0);
    EXPECT_EQ(p->m_AdaptiveVolume[0], 0);
    EXPECT_EQ(Query<IKaraoke>(m_Manager, IID_IKaraoke)->EnablePitchShift(1), E_NOTIMPL);
    EXPECT_EQ(p->m_KaraokeValues[1], 0);
}

}  // namespace
