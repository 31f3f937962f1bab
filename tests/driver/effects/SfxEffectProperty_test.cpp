// The SFX virtualiser's two property objects over one record: what a SET
// tells the engine and stores, the rollback of a refused field, the forms
// and sizes, persistence across a restart, and earlier stored forms.
#include "SfxEffectProperty.h"
#include "support/PropertyFixture.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kShortId = 10, kFullId = 17;
constexpr ULONG kSfxBits = kCapSfxVirtualizer;

bool Same(const SFX_EFFECT_RECORD& a, const SFX_EFFECT_RECORD& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

class SfxEffectPropertyTest : public kx::test::PropertyObjectTest {
protected:
    void SetUp() override
    {
        PropertyObjectTest::SetUp();
        ASSERT_EQ(Start(kSfxBits), STATUS_SUCCESS);
    }
    SFX_EFFECT_RECORD GetFull()
    {
        SFX_EFFECT_RECORD r;
        EXPECT_EQ(Object(kFullId)->GetValue(&r, sizeof(r)), STATUS_SUCCESS);
        return r;
    }
    SFX_EFFECT_RECORD Stored()
    {
        SFX_EFFECT_RECORD r;
        EXPECT_EQ(ReadStored(u"SfxEffect", &r, sizeof(r)), 1u);
        return r;
    }
    // The engine's view of the record (what the chain will run with).
    VOID ExpectEngineHas(const SFX_EFFECT_RECORD& r)
    {
        const CEngineParameters* p = Parameters();
        EXPECT_EQ(p->m_SfxSwitch, r.Enable ? 1 : 0);
        EXPECT_EQ(p->m_Sfx[kSfxModeSlot], LONG(r.Mode));
        EXPECT_EQ(p->m_Sfx[kSfxSpeakerRoomSlot], LONG(r.SpeakerRoom == 3 ? 2 : r.SpeakerRoom));
        EXPECT_EQ(p->m_Sfx[kSfxHeadphoneRoomSlot], LONG(r.HeadphoneRoom));
        EXPECT_EQ(p->m_Sfx[kSfxSpanSlot], LONG(r.Span));
        EXPECT_EQ(p->m_Sfx[kSfxAngleSlot], LONG(r.SpeakerAngle));
        EXPECT_EQ(p->m_Sfx[kSfxSpeakerVariantSlot], LONG(r.SpeakerVariant));
        EXPECT_EQ(p->m_Sfx[kSfxHeadphoneVariantSlot], LONG(r.HeadphoneVariant));
        EXPECT_EQ(p->m_SfxOutputGain, r.OutputGain);
    }
};

TEST_F(SfxEffectPropertyTest, BothObjectsAreMadeWithTheDefaultsAndShareOneRecord)
{
    ASSERT_NE(Object(kShortId), nullptr);
    ASSERT_NE(Object(kFullId), nullptr);
    const SFX_EFFECT_RECORD defaults = {0, 0, 1, 1, 0, 0, 0, 0, 6.0f};
    EXPECT_TRUE(Same(GetFull(), defaults));
    ExpectEngineHas(defaults);
    // A change through the short object is seen by the full one and the reverse.
    ULONG shortForm[4] = {1, 1, 2, 0};
    EXPECT_EQ(Object(kShortId)->SetValue(shortForm, sizeof(shortForm)), STATUS_SUCCESS);
    SFX_EFFECT_RECORD full = GetFull();
    EXPECT_EQ(full.Enable, 1u);
    EXPECT_EQ(full.HeadphoneRoom, 0u);
    full.Span = 3;
    full.OutputGain = 2.5f;
    EXPECT_EQ(Object(kFullId)->SetValue(&full, sizeof(full)), STATUS_SUCCESS);
    ULONG back[4] = {};
    EXPECT_EQ(Object(kShortId)->GetValue(back, sizeof(back)), STATUS_SUCCESS);
    EXPECT_EQ(memcmp(back, shortForm, sizeof(back)), 0);
    ExpectEngineHas(full);
    EXPECT_TRUE(Same(Stored(), full));
    EXPECT_NE(Parameters()->m_SfxObject, nullptr);  // the enable made the virtualiser
}

// A full SET that changes only the output gain calls that slot alone and
// writes the whole record; a refused field (speaker room 5) rolls the
// engine back to the stored values and leaves the registry as it was.
TEST_F(SfxEffectPropertyTest, OnlyChangedFieldsReachTheEngineAndARefusalRollsBack)
{
    SFX_EFFECT_RECORD r = GetFull();
    r.OutputGain = 3.0f;
    const LONG warmUp = Parameters()->m_Sfx[kSfxWarmUpSlot] = 5;
    EXPECT_EQ(Object(kFullId)->SetValue(&r, sizeof(r)), STATUS_SUCCESS);
    EXPECT_EQ(Parameters()->m_SfxOutputGain, 3.0f);
    EXPECT_EQ(Parameters()->m_Sfx[kSfxWarmUpSlot], warmUp) << "enable was not called again";
    EXPECT_TRUE(Same(Stored(), r));

    const SFX_EFFECT_RECORD before = r;
    r.Mode = 1;
    r.SpeakerRoom = 5;  // outside 0..3
    r.HeadphoneVariant = 1;
    EXPECT_EQ(Object(kFullId)->SetValue(&r, sizeof(r)), E_INVALIDARG);
    EXPECT_TRUE(Same(GetFull(), before));
    EXPECT_TRUE(Same(Stored(), before));
    ExpectEngineHas(before);  // the mode set before the refusal is told back
}

TEST_F(SfxEffectPropertyTest, MalformedValuesAreRefusedAndChangeNothing)
{
    SFX_EFFECT_RECORD r = GetFull();
    r.Enable = 1;
    ASSERT_EQ(Object(kFullId)->SetValue(&r, sizeof(r)), STATUS_SUCCESS);
    const SFX_EFFECT_RECORD before = GetFull();
    const struct {
        ULONG id;
        ULONG size;
        ULONG field;   // field set to `value` (9: the gain as a float)
        ULONG value;
        float gain;
        NTSTATUS status;
    } cases[] = {
        {kShortId, 15, 1, 1, 0, STATUS_UNSUCCESSFUL},   {kFullId, 23, 1, 1, 0, STATUS_UNSUCCESSFUL},
        {kFullId, 36, 9, 0, NAN, STATUS_INVALID_PARAMETER}, {kFullId, 36, 9, 0, INFINITY, STATUS_INVALID_PARAMETER},
        {kFullId, 36, 9, 0, 6.5f, E_INVALIDARG},        {kFullId, 36, 9, 0, -0.5f, E_INVALIDARG},
        {kFullId, 24, 4, 5, 0, E_INVALIDARG},           {kFullId, 36, 6, 2, 0, E_INVALIDARG},
        {kShortId, 16, 3, 3, 0, E_INVALIDARG},          {kShortId, 16, 1, 2, 0, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        SFX_EFFECT_RECORD bad = before;
        if (c.field == 9)
            bad.OutputGain = c.gain;
        else
            reinterpret_cast<ULONG*>(&bad)[c.field] = c.value;
        EXPECT_EQ(Object(c.id)->SetValue(&bad, c.size), c.status) << c.id << "/" << c.field;
        EXPECT_TRUE(Same(GetFull(), before));
        EXPECT_TRUE(Same(Stored(), before));
        ExpectEngineHas(before);
    }
    EXPECT_EQ(Object(kShortId)->SetValue(nullptr, 16), STATUS_UNSUCCESSFUL);
    UCHAR small[20];
    EXPECT_EQ(Object(kShortId)->GetValue(small, 15), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Object(kFullId)->GetValue(small, 20), STATUS_UNSUCCESSFUL);
}

TEST_F(SfxEffectPropertyTest, EachFormPersistsTheWholeRecordAndItSurvivesARestart)
{
    SFX_EFFECT_RECORD r = {1, 1, 2, 0, 4, 3, 1, 1, 1.5f};
    ASSERT_EQ(Object(kFullId)->SetValue(&r, sizeof(r)), STATUS_SUCCESS);
    // The 24-byte form changes fields 0..5 and keeps the stored others.
    ULONG middle[6] = {1, 0, 3, 0, 2, 1};
    ASSERT_EQ(Object(kFullId)->SetValue(middle, sizeof(middle)), STATUS_SUCCESS);
    memcpy(&r, middle, sizeof(middle));
    UCHAR stored[40];
    ASSERT_EQ(ReadStored(u"SfxEffect", stored, sizeof(stored)), 1u);
    EXPECT_EQ(memcmp(stored, &r, sizeof(r)), 0);
    EXPECT_EQ(stored[36], 0xEE) << "exactly 36 bytes";
    Restart();
    EXPECT_TRUE(Same(GetFull(), r));
    ULONG back[4];
    ASSERT_EQ(Object(kShortId)->GetValue(back, sizeof(back)), STATUS_SUCCESS);
    EXPECT_EQ(memcmp(back, &r, sizeof(back)), 0);
    ExpectEngineHas(SFX_EFFECT_RECORD{1, 0, 2, 0, 2, 1, 1, 1, 1.5f});
}

// Earlier stored forms (16 and 24 bytes) replace the leading fields; a
// stored field the engine refuses, or a stored gain that is not a number,
// falls back to its default.
TEST_F(SfxEffectPropertyTest, EarlierStoredFormsAndStoredNonsenseLoad)
{
    const struct {
        ULONG bytes;
        SFX_EFFECT_RECORD stored;
        SFX_EFFECT_RECORD loaded;
    } cases[] = {
        {16, {1, 1, 0, 2, 9, 9, 9, 9, 9}, {1, 1, 0, 2, 0, 0, 0, 0, 6.0f}},
        {24, {0, 1, 3, 0, 4, 2, 9, 9, 9}, {0, 1, 3, 0, 4, 2, 0, 0, 6.0f}},
        {36, {0, 7, 1, 9, 8, 1, 1, 0, NAN}, {0, 0, 1, 1, 0, 1, 1, 0, 6.0f}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(WriteStored(u"SfxEffect", &c.stored, c.bytes), STATUS_SUCCESS);
        Restart();
        EXPECT_TRUE(Same(GetFull(), c.loaded)) << c.bytes;
        ExpectEngineHas(c.loaded);
    }
}

}  // namespace
