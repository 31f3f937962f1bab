// The virtual-speaker property object: positions relative to the head reach
// the engine, the read selector, refusals that change nothing (a distance
// the engine refuses, non-finite floats), persistence across a restart.
#include "VirtualSpeakerProperty.h"
#include "support/PropertyFixture.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kId = 6;

struct Value {
    ULONG Speaker;
    ULONG Item;
    float V[3];
};
static_assert(sizeof(Value) == 20);

class VirtualSpeakerPropertyTest : public kx::test::PropertyObjectTest {
protected:
    void SetUp() override
    {
        PropertyObjectTest::SetUp();
        ASSERT_EQ(Start(kCapVirtualSpeakers), STATUS_SUCCESS);
    }
    NTSTATUS Set(ULONG speaker, ULONG item, float x, float y = 0, float z = 0)
    {
        Value v = {speaker, item, {x, y, z}};
        return Object(kId)->SetValue(&v, sizeof(v));
    }
    NTSTATUS SetByte(ULONG speaker, ULONG item, UCHAR byte)
    {
        Value v = {speaker, item, {}};
        memcpy(v.V, &byte, 1);
        return Object(kId)->SetValue(&v, sizeof(v));
    }
    Value Get(ULONG speaker, ULONG item, NTSTATUS expected = STATUS_SUCCESS)
    {
        Value selector = {speaker | kReadSelectorBit, item, {}};
        EXPECT_EQ(Object(kId)->SetValue(&selector, sizeof(selector)), STATUS_SUCCESS);
        Value out = {};
        EXPECT_EQ(Object(kId)->GetValue(&out, sizeof(out)), expected) << speaker << "/" << item;
        return out;
    }
    // The engine's distance of a speaker (its slot: 0, 1, 4, 7, 2, 3, 5, 6).
    float EngineDistance(ULONG speaker)
    {
        static const ULONG kSlot[8] = {0, 1, 4, 7, 2, 3, 5, 6};
        return Parameters()->m_SpeakerDistance[kSlot[speaker]];
    }
};

TEST_F(VirtualSpeakerPropertyTest, LoadPlacesEachSpeakerRelativeToTheStoredHead)
{
    const HEAD_POSITION head = {0.0f, 0.0f, 0.5f, 0};
    ASSERT_EQ(WriteStored(u"HeadPos", &head, sizeof(head)), STATUS_SUCCESS);
    Restart();
    // Speaker 2 (0, 0.5, 0.7180703) reaches the engine as (0, 0.5, 0.2180703).
    EXPECT_NEAR(EngineDistance(2), std::hypot(0.5, 0.2180703), 1e-5);
    EXPECT_NEAR(Parameters()->m_SpeakerAzimuth[4], 0.0f, 1e-4);
    EXPECT_NEAR(Parameters()->m_ReferenceDistance, 0.4285714f, 1e-7);
    EXPECT_EQ(Get(9, 0).V[2], 0.5f);
    // Moving the head re-sends all eight.
    ASSERT_EQ(Set(9, 0, 0.1f, 0.0f, 0.0f), STATUS_SUCCESS);
    const float x[8] = {-0.5077524f, 0.5077524f, 0, 0.18585028f, -0.7180703f, 0.7180703f, -0.5077524f, 0.5077524f};
    const float z[8] = {0.5077524f, 0.5077524f, 0.7180703f, 0.6936027f, -0.00001f, 0, -0.5077524f, -0.5077524f};
    for (ULONG s = 0; s < 8; ++s)
        EXPECT_NEAR(EngineDistance(s), std::sqrt((x[s] - 0.1) * (x[s] - 0.1) + 0.25 + z[s] * z[s]), 1e-5) << s;
}

TEST_F(VirtualSpeakerPropertyTest, ReadSelectorAnswersEachItem)
{
    EXPECT_EQ(Get(8, 5).Speaker, 8u);  // bit 31 cleared
    ULONG count;
    memcpy(&count, Get(8, 5).V, 4);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(Get(1, 0).V[0], 0.5077524f);
    EXPECT_EQ(reinterpret_cast<const UCHAR*>(Get(0, 1).V)[0], 1);
    // Item 2: the engine's level; a speaker at the reference distance plays at 0 dB.
    ASSERT_EQ(Set(8, 4, 1.0f), STATUS_SUCCESS);
    ASSERT_EQ(Set(3, 0, 0.0f, 0.0f, 1.0f), STATUS_SUCCESS);
    LONG level;
    memcpy(&level, Get(3, 2).V, 4);
    EXPECT_EQ(level, 0);
    Get(8, 6, STATUS_UNSUCCESSFUL);
    Get(10, 0, STATUS_UNSUCCESSFUL);
    Value out;
    EXPECT_EQ(Object(kId)->GetValue(&out, sizeof(out)), STATUS_UNSUCCESSFUL);  // no pending selector
    EXPECT_EQ(Object(kId)->GetValue(&out, 19), STATUS_UNSUCCESSFUL);
}

TEST_F(VirtualSpeakerPropertyTest, RefusalsChangeNothing)
{
    const struct {
        Value value;
        ULONG size;
        NTSTATUS status;
    } cases[] = {
        {{8, 4, {0.0f}}, 20, E_INVALIDARG},                  // the engine refuses a zero distance
        {{8, 4, {NAN}}, 20, STATUS_INVALID_PARAMETER},
        {{8, 4, {INFINITY}}, 20, STATUS_INVALID_PARAMETER},
        {{2, 0, {0.1f, NAN, 0.2f}}, 20, STATUS_INVALID_PARAMETER},
        {{9, 0, {-INFINITY, 0, 0}}, 20, STATUS_INVALID_PARAMETER},
        {{0, 2, {0}}, 20, STATUS_UNSUCCESSFUL},              // the level is read only
        {{8, 5, {0}}, 20, STATUS_UNSUCCESSFUL},
        {{9, 1, {0}}, 20, STATUS_UNSUCCESSFUL},
        {{10, 0, {0}}, 20, STATUS_UNSUCCESSFUL},
        {{2, 0, {0.3f, 0.3f, 0.3f}}, 19, STATUS_UNSUCCESSFUL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Object(kId)->SetValue(const_cast<Value*>(&c.value), c.size), c.status)
            << c.value.Speaker << "/" << c.value.Item;
        float distance;
        memcpy(&distance, Get(8, 4).V, 4);
        EXPECT_EQ(distance, 0.4285714f);
        EXPECT_NEAR(Parameters()->m_ReferenceDistance, 0.4285714f, 1e-7);
        EXPECT_EQ(Get(2, 0).V[1], 0.5f);
        EXPECT_EQ(Get(9, 0).V[0], 0.0f);
        float stored = 0;
        EXPECT_EQ(ReadStored(u"ZorvelDist0dB", &stored, 4), 0u) << "nothing was written";
    }
}

TEST_F(VirtualSpeakerPropertyTest, PositionsSwitchAndDistancePersistAndSurviveARestart)
{
    ASSERT_EQ(Set(5, 0, 0.6f, 0.1f, -0.2f), STATUS_SUCCESS);
    ASSERT_EQ(SetByte(5, 1, 1), STATUS_SUCCESS);
    ASSERT_EQ(Set(4, 0, -0.6f, 0.1f, -0.2f), STATUS_SUCCESS);  // writes the flag of speaker 5 too
    ASSERT_EQ(SetByte(8, 3, 1), STATUS_SUCCESS);
    ASSERT_EQ(Set(8, 4, 0.75f), STATUS_SUCCESS);
    ASSERT_EQ(Set(9, 0, 0.0f, 0.1f, 0.0f), STATUS_SUCCESS);
    EXPECT_EQ(Parameters()->m_SpeakerLayout, 1);
    Restart();
    EXPECT_EQ(Parameters()->m_SpeakerLayout, 1);
    EXPECT_NEAR(Parameters()->m_ReferenceDistance, 0.75f, 1e-7);
    const Value five = Get(5, 0);
    EXPECT_EQ(five.V[0], 0.6f);
    EXPECT_EQ(five.V[2], -0.2f);
    EXPECT_NEAR(EngineDistance(5), std::hypot(0.6, 0.2), 1e-5);  // relative to the head at y = 0.1
    EXPECT_EQ(reinterpret_cast<const UCHAR*>(Get(5, 1).V)[0], 1);  // the flag is carried
    EXPECT_EQ(Get(9, 0).V[1], 0.1f);
}

}  // namespace
