// The bass-management property: its record channels and items, the ranges
// it refuses, a block whose parts stand alone but answer for any refusal,
// and a load that clamps what is stored.
#include "BassManagementProperty.h"
#include "support/LoggedPropertyFixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CallList = std::vector<std::string>;

BASS_MANAGEMENT_RECORD Record(ULONG channel, ULONG item, ULONG v0 = 0, ULONG v1 = 0, float v2 = 0.0f)
{
    BASS_MANAGEMENT_RECORD r = {channel, item, {v0, v1, 0}};
    memcpy(&r.Values[2], &v2, sizeof(v2));
    return r;
}

float GainOf(const BASS_MANAGEMENT_RECORD& r)
{
    float gain;
    memcpy(&gain, &r.Values[2], sizeof(gain));
    return gain;
}

class BassManagementPropertyTest : public kx::test::LoggedPropertyFixture {
protected:
    BASS_MANAGEMENT_RECORD Get(ULONG channel, ULONG item)
    {
        BASS_MANAGEMENT_RECORD answer = {};
        EXPECT_EQ(Select(Record(channel, item), &answer), STATUS_SUCCESS) << channel << "/" << item;
        EXPECT_EQ(answer.Channel, channel);
        return answer;
    }
};

TEST_F(BassManagementPropertyTest, AFreshObjectReportsTheDefaults)
{
    Make(kBassManagementPropertyId);
    EXPECT_EQ(Calls(), (CallList{"SetBassMode(0, 2)", "SetBassCornerFrequency(100)", "SetBassGain(0)",
                                 "SetSpeakerSize(0, 0)", "SetSpeakerSize(1, 0)", "SetSpeakerSize(4, 0)",
                                 "SetSpeakerSize(2, 0)", "SetSpeakerSize(3, 0)", "SetSpeakerSize(6, 0)",
                                 "SetSpeakerSize(7, 0)", "SetSpeakerCompensation(0)", "SetSpeakerDelays(5, 15, 15)"}));
    const BASS_MANAGEMENT_RECORD block = Get(8, 0);
    EXPECT_EQ(block.Values[0], 0u);
    EXPECT_EQ(block.Values[1], 100u);
    EXPECT_EQ(GainOf(block), 0.0f);
    for (ULONG channel : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
        EXPECT_EQ(Get(channel, 0).Values[0], 0u) << channel;
    EXPECT_EQ(Get(2, 1).Values[0], 5u);
    EXPECT_EQ(Get(5, 1).Values[0], 15u);
    EXPECT_EQ(Get(6, 1).Values[0], 15u);
    EXPECT_EQ(Get(8, 1).Values[0], 0u);
}

TEST_F(BassManagementPropertyTest, SetsByChannelAndItem)
{
    struct Case {
        BASS_MANAGEMENT_RECORD record;
        NTSTATUS status;
        CallList calls;
    };
    const Case cases[] = {
        {Record(4, 0, 1), STATUS_SUCCESS, {"SetSpeakerSize(2, 1)"}},  // side left: engine speaker 2
        {Record(2, 0, 7), STATUS_SUCCESS, {"SetSpeakerSize(4, 1)"}},  // centre: engine speaker 4
        {Record(3, 0, 1), STATUS_INVALID_PARAMETER, {}},              // channel 3 has no size flag
        {Record(9, 0, 1), STATUS_INVALID_PARAMETER, {}},
        {Record(5, 1, 20), STATUS_SUCCESS, {"SetSpeakerDelays(5, 20, 15)"}},
        {Record(5, 1, 31), STATUS_INVALID_PARAMETER, {}},
        {Record(7, 1, 0xFFFFFFFF), STATUS_INVALID_PARAMETER, {}},
        {Record(1, 1, 3), STATUS_INVALID_PARAMETER, {}},  // the front pair has no delay
        {Record(8, 1, 1), STATUS_SUCCESS, {"SetSpeakerCompensation(1)"}},
        {Record(8, 2, 1), STATUS_INVALID_PARAMETER, {}},
    };
    Make(kBassManagementPropertyId);
    for (const Case& c : cases) {
        Calls().clear();
        EXPECT_EQ(Set(c.record), c.status) << c.record.Channel << "/" << c.record.Item;
        EXPECT_EQ(Calls(), c.calls) << c.record.Channel << "/" << c.record.Item;
    }
    EXPECT_EQ(Stored<ULONG>(u"SpeakerSize"), (1u << 4) | (1u << 2));
    EXPECT_EQ(Get(4, 0).Values[0], 1u);
    EXPECT_EQ(Get(5, 0).Values[0], 0u);
    EXPECT_EQ(Get(4, 1).Values[0], 20u) << "the side pair shares its delay";
    EXPECT_EQ(Stored<LONG>(u"LsRsDelay"), 20);
    EXPECT_EQ(Stored<LONG>(u"SpeakerCompensation"), 1);
    BASS_MANAGEMENT_RECORD answer = {};
    EXPECT_EQ(Select(Record(3, 0), &answer), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Select(Record(8, 5), &answer), STATUS_UNSUCCESSFUL);
    UCHAR shortRecord[19] = {};
    EXPECT_EQ(m_Object->SetValue(shortRecord, sizeof(shortRecord)), STATUS_UNSUCCESSFUL);
}

// The real engine refuses a bass gain outside -12..+12 dB: mode and
// frequency of the same block still apply, and the block answers that a
// part was refused.
TEST_F(BassManagementPropertyTest, ABlockAppliesItsGoodPartsAndAnswersForTheRefusedOne)
{
    UseRealEngine();
    Make(kBassManagementPropertyId);
    EXPECT_EQ(Set(Record(8, 0, 2, 80, 15.0f)), STATUS_INVALID_PARAMETER);
    BASS_MANAGEMENT_RECORD block = Get(8, 0);
    EXPECT_EQ(block.Values[0], 2u);
    EXPECT_EQ(block.Values[1], 80u);
    EXPECT_EQ(GainOf(block), 0.0f) << "the previous gain";
    EXPECT_EQ(Real()->Parameters()->m_BassCornerFrequency, 80u);
    EXPECT_EQ(Set(Record(8, 0, 1, 30, -6.0f)), STATUS_INVALID_PARAMETER) << "30 Hz is below the crossover's range";
    block = Get(8, 0);
    EXPECT_EQ(block.Values[1], 80u);
    EXPECT_EQ(GainOf(block), -6.0f);
    EXPECT_EQ(Real()->Parameters()->m_BassGain, -6.0f);
    EXPECT_EQ(Set(Record(8, 0, 1, 250, 12.0f)), STATUS_SUCCESS);
    EXPECT_EQ(Stored<ULONG>(u"BassCornerFrequency"), 250u);
    EXPECT_EQ(Stored<float>(u"BassGain"), 12.0f);
}

TEST_F(BassManagementPropertyTest, ARefusedDelayKeepsTheOldOne)
{
    Make(kBassManagementPropertyId);
    m_Fake.m_Log.m_Refuse["SetSpeakerDelays"] = E_INVALIDARG;
    EXPECT_EQ(Set(Record(2, 1, 12)), E_INVALIDARG);
    EXPECT_EQ(Get(2, 1).Values[0], 5u);
    LONG stored = 0;
    EXPECT_NE(AccessIndexedSetting(FunctionalDevice(), SettingRead, &stored, sizeof(stored), u"CenterDelay",
                                   kValueIndex),
              STATUS_SUCCESS)
        << "nothing written";
}

TEST_F(BassManagementPropertyTest, TheLoadClampsStoredValues)
{
    ASSERT_EQ(Store(u"BassCornerFrequency", ULONG(1000)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"BassGain", NAN), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"CenterDelay", LONG(99)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"LbRbDelay", LONG(-4)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"SpeakerSize", ULONG(0x43)), STATUS_SUCCESS);
    Make(kBassManagementPropertyId);
    EXPECT_EQ(m_Fake.m_Log.Count("SetBassCornerFrequency(250)"), 1u);
    EXPECT_EQ(m_Fake.m_Log.Count("SetBassGain(0)"), 1u);
    EXPECT_EQ(m_Fake.m_Log.Count("SetSpeakerDelays(30, 15, 0)"), 1u);
    for (const char* call : {"SetSpeakerSize(0, 1)", "SetSpeakerSize(1, 1)", "SetSpeakerSize(6, 1)",
                             "SetSpeakerSize(4, 0)", "SetSpeakerSize(7, 0)"})
        EXPECT_EQ(m_Fake.m_Log.Count(call), 1u) << call;
    EXPECT_EQ(Get(8, 0).Values[1], 250u);
    EXPECT_EQ(Get(2, 1).Values[0], 30u);
}

}  // namespace
