// The sound-enhancement property object: each record's size, range and
// mapping onto the engine, the engine told before anything is stored (and
// told back when it refuses), persistence and the load's fallbacks.
#include "SfxParamProperty.h"
#include "support/PropertyFixture.h"

#include <cstring>

namespace {

constexpr ULONG kListId = 35769;

class SfxParamPropertyTest : public kx::test::PropertyObjectTest {
protected:
    void SetUp() override
    {
        PropertyObjectTest::SetUp();
        ASSERT_EQ(Start(kCapSoundEnhancementMask), STATUS_SUCCESS);
    }
    NTSTATUS Set(ULONG id, const ULONG* fields, ULONG bytes)
    {
        EffectPropertyRequest request = {id, const_cast<ULONG*>(fields)};
        return Object(kListId)->SetValue(&request, bytes);
    }
    std::vector<ULONG> Get(ULONG id, ULONG bytes)
    {
        std::vector<ULONG> fields(bytes / 4, 0xDEAD);
        EffectPropertyRequest request = {id, fields.data()};
        EXPECT_EQ(Object(kListId)->GetValue(&request, bytes), STATUS_SUCCESS) << id;
        return fields;
    }
    std::vector<ULONG> Stored(PCWSTR name, ULONG bytes)
    {
        std::vector<ULONG> fields(bytes / 4);
        EXPECT_EQ(ReadStored(name, fields.data(), bytes), 1u);
        return fields;
    }
    // What the engine holds per record, in the record's field order.
    std::vector<ULONG> Engine(ULONG id)
    {
        const CEngineParameters* p = Parameters();
        switch (id) {
        case 3001:
            return {ULONG(p->m_VoiceClarityEnable), ULONG(p->m_VoiceClarityLevel), ULONG(p->m_NoiseSuppressionLevel)};
        case 3002:
            return {ULONG(p->m_VirtualBass[0]), ULONG(p->m_VirtualBass[1]), ULONG(p->m_VirtualBass[2]),
                    ULONG(p->m_VirtualBass[3])};
        case 3003:  // the engine keeps enable, level, mode
            return {ULONG(p->m_AdaptiveVolume[0]), ULONG(p->m_AdaptiveVolume[2]), ULONG(p->m_AdaptiveVolume[1])};
        default:
            return {ULONG(p->m_BrillianceEnable), ULONG(p->m_BrillianceLevel)};
        }
    }
};

const struct {
    ULONG id;
    PCWSTR name;
    ULONG bytes;
    std::vector<ULONG> defaults;
    std::vector<ULONG> accepted;  // a valid change with the node off
} kRecords[] = {
    {3001, u"VoiceClarityParam", 12, {0, 7, 0}, {0, 10, 20}},
    {3002, u"VirtualBassParam", 16, {0, 1, 5, 200}, {0, 0, 8, 150}},
    {3003, u"AdaptiveVolumeParam", 12, {0, 0, 70}, {0, 1, 40}},
    {3004, u"AudioBrilliantParam", 8, {0, 7}, {0, 5}},
};

TEST_F(SfxParamPropertyTest, EachRecordReachesTheEngineIsStoredAndSurvivesARestart)
{
    for (const auto& r : kRecords) {
        EXPECT_EQ(Get(r.id, r.bytes), r.defaults) << r.id;
        EXPECT_EQ(Engine(r.id), r.defaults) << r.id;
        EXPECT_EQ(Set(r.id, r.accepted.data(), r.bytes), STATUS_SUCCESS) << r.id;
        EXPECT_EQ(Engine(r.id), r.accepted) << r.id;
        EXPECT_EQ(Stored(r.name, r.bytes), r.accepted) << r.id;
    }
    Restart();
    for (const auto& r : kRecords) {
        EXPECT_EQ(Get(r.id, r.bytes + 4).size(), r.bytes / 4 + 1);  // a larger buffer is fine
        EXPECT_EQ(std::vector<ULONG>(Get(r.id, r.bytes)), r.accepted) << r.id;
        EXPECT_EQ(Engine(r.id), r.accepted) << r.id;
    }
}

// Out of range: refused before the engine hears of it, and nothing is
// stored. The cut-off takes the panel's five values only (the block node's
// arrays are sized for them); the Part's example {1, 2, 8, 120} is refused
// for its mode and its cut-off.
TEST_F(SfxParamPropertyTest, RefusedValuesLeaveEngineRecordAndRegistryAsTheyWere)
{
    for (const auto& r : kRecords)
        ASSERT_EQ(Set(r.id, r.accepted.data(), r.bytes), STATUS_SUCCESS);
    const struct {
        ULONG id;
        std::vector<ULONG> value;
        NTSTATUS status;
    } cases[] = {
        {3001, {2, 5, 0}, STATUS_INVALID_PARAMETER},   {3001, {0, 11, 0}, STATUS_INVALID_PARAMETER},
        {3001, {0, 5, 21}, STATUS_INVALID_PARAMETER},  {3002, {1, 2, 8, 120}, STATUS_INVALID_PARAMETER},
        {3002, {0, 1, 11, 200}, STATUS_INVALID_PARAMETER}, {3002, {0, 1, 5, 99}, STATUS_INVALID_PARAMETER},
        {3002, {0, 1, 5, 401}, STATUS_INVALID_PARAMETER}, {3003, {0, 2, 50}, STATUS_INVALID_PARAMETER},
        {3003, {0, 0, 101}, STATUS_INVALID_PARAMETER}, {3004, {2, 5}, STATUS_INVALID_PARAMETER},
        {3002, {0, 1, 5, 120}, STATUS_INVALID_PARAMETER}, {3002, {0, 1, 5, 250}, STATUS_INVALID_PARAMETER},
        {3002, {0, 1, 5, 650}, STATUS_INVALID_PARAMETER}, {3002, {0, 1, 5, 0xFFFFFF38}, STATUS_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        const auto& r = kRecords[c.id - 3001];
        EXPECT_EQ(Set(c.id, c.value.data(), r.bytes), c.status) << c.id << " " << c.value[1];
        EXPECT_EQ(Get(c.id, r.bytes), r.accepted);
        EXPECT_EQ(Engine(c.id), r.accepted);
        EXPECT_EQ(Stored(r.name, r.bytes), r.accepted);
    }
}

TEST_F(SfxParamPropertyTest, SizesIdsAndMissingRequests)
{
    const ULONG value[4] = {0, 1, 5, 200};
    const struct {
        ULONG id, bytes;
    } shortOnes[] = {{3001, 11}, {3002, 15}, {3002, 12}, {3003, 11}, {3004, 7}, {3005, 16}, {3000, 16}};
    for (const auto& c : shortOnes) {
        EXPECT_EQ(Set(c.id, value, c.bytes), STATUS_UNSUCCESSFUL) << c.id << "/" << c.bytes;
        ULONG out[4];
        EffectPropertyRequest request = {c.id, out};
        EXPECT_EQ(Object(kListId)->GetValue(&request, c.bytes), STATUS_UNSUCCESSFUL) << c.id << "/" << c.bytes;
    }
    EXPECT_EQ(Object(kListId)->SetValue(nullptr, 16), STATUS_UNSUCCESSFUL);
    EffectPropertyRequest empty = {3002, nullptr};
    EXPECT_EQ(Object(kListId)->SetValue(&empty, 16), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Object(kListId)->GetValue(&empty, 16), STATUS_UNSUCCESSFUL);
}

// Every node runs: switched on, the engine has it on; each of the five
// cut-offs is taken.
TEST_F(SfxParamPropertyTest, RunningNodesSwitchOn)
{
    const ULONG clarity[3] = {1, 9, 3}, brilliance[2] = {1, 9}, adaptive[3] = {1, 1, 90};
    EXPECT_EQ(Set(3001, clarity, 12), STATUS_SUCCESS);
    EXPECT_EQ(Set(3004, brilliance, 8), STATUS_SUCCESS);
    EXPECT_EQ(Set(3003, adaptive, 12), STATUS_SUCCESS);
    EXPECT_EQ(Engine(3001), (std::vector<ULONG>{1, 9, 3}));
    EXPECT_EQ(Engine(3004), (std::vector<ULONG>{1, 9}));
    EXPECT_EQ(Engine(3003), (std::vector<ULONG>{1, 1, 90}));
    for (ULONG hz : {100u, 150u, 200u, 300u, 400u}) {
        const ULONG bass[4] = {1, 1, 3, hz};
        EXPECT_EQ(Set(3002, bass, 16), STATUS_SUCCESS) << hz;
        EXPECT_EQ(Engine(3002), (std::vector<ULONG>{1, 1, 3, hz}));
    }
}

// The brilliance level takes 0..10, the range its formulas are written for:
// any other level moves to the nearer end, at the property and at load.
TEST_F(SfxParamPropertyTest, BrillianceLevelsAreClampedToTheFormulasRange)
{
    const struct {
        ULONG level, taken;
    } table[] = {{10, 10}, {11, 10}, {30, 10}, {0x7FFFFFFF, 10}, {0xFFFFFFFF, 0}, {0x80000000, 0}, {4, 4}};
    for (const auto& row : table) {
        const ULONG value[2] = {1, row.level};
        EXPECT_EQ(Set(3004, value, 8), STATUS_SUCCESS) << row.level;
        EXPECT_EQ(Get(3004, 8), (std::vector<ULONG>{1, row.taken})) << row.level;
        EXPECT_EQ(Engine(3004), (std::vector<ULONG>{1, row.taken})) << row.level;
        EXPECT_EQ(Stored(u"AudioBrilliantParam", 8), (std::vector<ULONG>{1, row.taken})) << row.level;
    }
    const ULONG stored[2] = {1, 45};
    ASSERT_EQ(WriteStored(u"AudioBrilliantParam", stored, sizeof(stored)), STATUS_SUCCESS);
    Restart();
    EXPECT_EQ(Get(3004, 8), (std::vector<ULONG>{1, 10}));
    EXPECT_EQ(Engine(3004), (std::vector<ULONG>{1, 10}));
}

// A stored field out of range, or one the engine refuses, falls back to its
// default at load.
TEST_F(SfxParamPropertyTest, StoredValuesTheNodesCannotTakeLoadAsDefaults)
{
    const ULONG clarity[3] = {0, 50, 3};
    const ULONG bass[4] = {1, 1, 4, 650};  // a cut-off past the block node's arrays
    ASSERT_EQ(WriteStored(u"VoiceClarityParam", clarity, sizeof(clarity)), STATUS_SUCCESS);
    ASSERT_EQ(WriteStored(u"VirtualBassParam", bass, sizeof(bass)), STATUS_SUCCESS);
    Restart();
    EXPECT_EQ(Get(3001, 12), (std::vector<ULONG>{0, 7, 3}));
    EXPECT_EQ(Get(3002, 16), (std::vector<ULONG>{1, 1, 4, 200}));
    EXPECT_EQ(Engine(3002), (std::vector<ULONG>{1, 1, 4, 200}));
}

}  // namespace

namespace {

// A stream that offers some of the nodes: the other records answer as if
// the object were not there, and keep their defaults (off) in the engine
// whatever the registry holds.
class SfxParamOfferedTest : public SfxParamPropertyTest {
protected:
    void SetUp() override { kx::test::PropertyObjectTest::SetUp(); }
};

TEST_F(SfxParamOfferedTest, RecordsOfNodesTheStreamDoesNotOfferAreRefused)
{
    const ULONG brilliance[2] = {1, 9};
    ASSERT_EQ(WriteStored(u"AudioBrilliantParam", brilliance, sizeof(brilliance)), STATUS_SUCCESS);
    ASSERT_EQ(Start(kCapVoiceClarity), STATUS_SUCCESS);
    for (const auto& r : kRecords) {
        std::vector<ULONG> fields(r.bytes / 4);
        EffectPropertyRequest request = {r.id, fields.data()};
        const NTSTATUS wanted = r.id == 3001 ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
        EXPECT_EQ(Object(kListId)->GetValue(&request, r.bytes), wanted) << r.id;
        EXPECT_EQ(Set(r.id, r.defaults.data(), r.bytes), wanted) << r.id;
    }
    EXPECT_EQ(Engine(3004), (std::vector<ULONG>{0, 7})) << "the stored brilliance stays out of the engine";
}

}  // namespace
