// The property objects of the headphone processor's switch (id 20) and the
// two virtual surround engines (ids 21, 22): made when the record offers
// them, what a SET tells the engine and stores, refusals that change
// nothing, and the stored values in force after a restart.
#include "HeadphoneProcessorProperty.h"
#include "SurroundProperty.h"
#include "support/PropertyFixture.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kVirtualisers = kCapHeadphoneProcessor | kCapHeadphoneSurround | kCapSpeakerSurround;

bool Same(const VOID* a, const VOID* b, ULONG bytes)
{
    return memcmp(a, b, bytes) == 0;
}

class SurroundPropertiesTest : public kx::test::PropertyObjectTest {
protected:
    void SetUp() override
    {
        PropertyObjectTest::SetUp();
        ASSERT_EQ(Start(0, kVirtualisers), STATUS_SUCCESS);
    }
    SURROUND_RECORD Get(ULONG id)
    {
        SURROUND_RECORD r = {};
        EXPECT_EQ(Object(id)->GetValue(&r, sizeof(r)), STATUS_SUCCESS);
        return r;
    }
};

TEST_F(SurroundPropertiesTest, EachIsMadeOnlyWhenOfferedAndStartsOff)
{
    ASSERT_NE(Object(kHeadphoneProcessorPropertyId), nullptr);
    ASSERT_NE(Object(kHeadphoneSurroundPropertyId), nullptr);
    ASSERT_NE(Object(kSpeakerSurroundPropertyId), nullptr);
    ULONG enable = 7;
    EXPECT_EQ(Object(kHeadphoneProcessorPropertyId)->GetValue(&enable, sizeof(enable)), STATUS_SUCCESS);
    EXPECT_EQ(enable, 0u);
    const SURROUND_RECORD off = {};
    for (ULONG id : {kHeadphoneSurroundPropertyId, kSpeakerSurroundPropertyId}) {
        const SURROUND_RECORD r = Get(id);
        EXPECT_TRUE(Same(&r, &off, id == kSpeakerSurroundPropertyId ? 24 : 20)) << id;
    }
    EXPECT_EQ(Parameters()->m_DolbyHeadphoneSwitch, 0);
    EXPECT_EQ(Parameters()->m_HpSurroundEngine, nullptr);  // made by the first switch-on
    Stop();
    ASSERT_EQ(Start(0, kCapHeadphoneSurround), STATUS_SUCCESS);
    EXPECT_EQ(Object(kHeadphoneProcessorPropertyId), nullptr);
    EXPECT_NE(Object(kHeadphoneSurroundPropertyId), nullptr);
    EXPECT_EQ(Object(kSpeakerSurroundPropertyId), nullptr);
}

// The route of the processor's switch: id 20 SET -> IDolbyHeadphone ->
// the record's switch, stored as DHV2Enable and in force after a restart.
TEST_F(SurroundPropertiesTest, TheProcessorSwitchReachesTheRecordAndPersists)
{
    IEffectProperty* processor = Object(kHeadphoneProcessorPropertyId);
    ULONG on = 1;
    EXPECT_EQ(processor->SetValue(&on, sizeof(on)), STATUS_SUCCESS);
    EXPECT_EQ(Parameters()->m_DolbyHeadphoneSwitch, 1);
    ULONG stored = 0;
    EXPECT_EQ(ReadStored(u"DHV2Enable", &stored, sizeof(stored)), 1u);
    EXPECT_EQ(stored, 1u);
    const struct {
        ULONG value;
        ULONG size;
        NTSTATUS status;
    } refused[] = {{2, 4, STATUS_INVALID_PARAMETER}, {0, 3, STATUS_UNSUCCESSFUL}};
    for (const auto& r : refused) {
        ULONG value = r.value;
        EXPECT_EQ(processor->SetValue(&value, r.size), r.status) << r.value;
        EXPECT_EQ(Parameters()->m_DolbyHeadphoneSwitch, 1);
    }
    Restart();
    EXPECT_EQ(Parameters()->m_DolbyHeadphoneSwitch, 1);
    ULONG got = 0;
    EXPECT_EQ(Object(kHeadphoneProcessorPropertyId)->GetValue(&got, sizeof(got)), STATUS_SUCCESS);
    EXPECT_EQ(got, 1u);
    ULONG off = 0;
    EXPECT_EQ(Object(kHeadphoneProcessorPropertyId)->SetValue(&off, sizeof(off)), STATUS_SUCCESS);
    EXPECT_EQ(Parameters()->m_DolbyHeadphoneSwitch, 0);
}

// A SET gives the engine its levels and switches before the enable; the
// record is stored whole and in force after a restart.
TEST_F(SurroundPropertiesTest, ASurroundSetReachesItsEngineAndPersists)
{
    const SURROUND_RECORD headphones = {1, 1, 0.5f, 1, 1.5f, 0.0f};
    const SURROUND_RECORD speakers = {1, 0, 0.0f, 1, 2.0f, 7.5f};
    EXPECT_EQ(Object(kHeadphoneSurroundPropertyId)->SetValue(const_cast<SURROUND_RECORD*>(&headphones), 20),
              STATUS_SUCCESS);
    EXPECT_EQ(Object(kSpeakerSurroundPropertyId)->SetValue(const_cast<SURROUND_RECORD*>(&speakers), 24),
              STATUS_SUCCESS);
    auto expectEngines = [&]() {
        const CEngineParameters* p = Parameters();
        EXPECT_NE(p->m_HpSurroundEngine, nullptr);
        EXPECT_NE(p->m_SpkSurroundEngine, nullptr);
        EXPECT_EQ(p->m_HpSurroundSwitch, 1);
        EXPECT_EQ(p->m_HpSurround[1], 1);
        EXPECT_EQ(p->m_HpSurround[2], 1);
        EXPECT_EQ(p->m_HpSurroundLevels[0], 0.5f);
        EXPECT_EQ(p->m_HpSurroundLevels[1], 1.5f);
        EXPECT_EQ(p->m_SpkSurroundSwitch, 1);
        EXPECT_EQ(p->m_SpkSurround[1], 0);
        EXPECT_EQ(p->m_SpkSurroundLevels[1], 2.0f);
        EXPECT_EQ(p->m_SpkSurroundLevels[2], 7.5f);
    };
    expectEngines();
    SURROUND_RECORD stored;
    EXPECT_EQ(ReadStored(u"HpSurroundParam", &stored, 20), 1u);
    EXPECT_TRUE(Same(&stored, &headphones, 20));
    EXPECT_EQ(ReadStored(u"SpkSurroundParam", &stored, 24), 1u);
    EXPECT_TRUE(Same(&stored, &speakers, 24));
    Restart();
    expectEngines();
    const SURROUND_RECORD got = Get(kSpeakerSurroundPropertyId);
    EXPECT_TRUE(Same(&got, &speakers, 24));
}

// Values out of range are refused before the engine hears of them; an
// engine that cannot be made (no memory) is told the stored record back.
TEST_F(SurroundPropertiesTest, RefusalsChangeNeitherTheEngineNorTheStore)
{
    const SURROUND_RECORD before = {1, 1, 1.0f, 0, 0.0f, 2.0f};
    ASSERT_EQ(Object(kSpeakerSurroundPropertyId)->SetValue(const_cast<SURROUND_RECORD*>(&before), 24),
              STATUS_SUCCESS);
    struct Case {
        const char* name;
        SURROUND_RECORD record;
        ULONG size;
        NTSTATUS status;
    };
    const Case cases[] = {
        {"short", {0, 0, 0, 0, 0, 0}, 23, STATUS_UNSUCCESSFUL},
        {"enable 2", {2, 0, 0, 0, 0, 0}, 24, STATUS_INVALID_PARAMETER},
        {"centre level 2.5", {1, 1, 2.5f, 0, 0, 0}, 24, STATUS_INVALID_PARAMETER},
        {"harmonizer level NaN", {1, 0, 0, 1, NAN, 0}, 24, STATUS_INVALID_PARAMETER},
        {"spread 10.5", {1, 0, 0, 0, 0, 10.5f}, 24, STATUS_INVALID_PARAMETER},
        {"spread -1", {1, 0, 0, 0, 0, -1.0f}, 24, STATUS_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Object(kSpeakerSurroundPropertyId)->SetValue(const_cast<SURROUND_RECORD*>(&c.record), c.size),
                  c.status);
        const SURROUND_RECORD got = Get(kSpeakerSurroundPropertyId);
        EXPECT_TRUE(Same(&got, &before, 24));
        EXPECT_EQ(Parameters()->m_SpkSurroundLevels[2], 2.0f);
        EXPECT_EQ(Parameters()->m_SpkSurroundLevels[0], 1.0f);
    }
    // No memory for the headphone engine: its parameters return to the stored ones.
    static const ENGINE_NEIGHBOUR_SERVICES noMemory = {
        .CreateSurroundEngine = [](ULONG, CEngineParameters*, ISurroundEngine** engine) -> ULONG {
            *engine = nullptr;
            return 1;
        }};
    EngineSetNeighbourServices(&noMemory);
    const SURROUND_RECORD wanted = {1, 1, 2.0f, 1, 2.0f, 0.0f};
    EXPECT_EQ(Object(kHeadphoneSurroundPropertyId)->SetValue(const_cast<SURROUND_RECORD*>(&wanted), 20),
              E_OUTOFMEMORY);
    EXPECT_EQ(Parameters()->m_HpSurroundSwitch, 0);
    EXPECT_EQ(Parameters()->m_HpSurround[1], 0);
    EXPECT_EQ(Parameters()->m_HpSurroundLevels[0], 0.0f);
    SURROUND_RECORD stored;
    EXPECT_EQ(ReadStored(u"HpSurroundParam", &stored, 20), 0u);  // never written
}

}  // namespace
