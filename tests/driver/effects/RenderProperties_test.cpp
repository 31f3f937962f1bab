// The equaliser, smart-volume, headphone-room and 3D-parameter property
// objects: what each SET asks of the engine, what it answers and stores,
// what a GET reports, and what the load restores after a restart.
#include "DolbyHeadphoneProperty.h"
#include "EqProperty.h"
#include "GxProperty.h"
#include "SmartVolumeProperty.h"
#include "support/LoggedPropertyFixture.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CallList = std::vector<std::string>;

struct EqRecord {
    ULONG band;
    LONG value;
};

struct EqGains {
    LONG value[80];  // channel x 10 + band
};

constexpr LONG Db(double db)
{
    return static_cast<LONG>(db * 65536);
}

class RenderPropertiesTest : public kx::test::LoggedPropertyFixture {};

TEST_F(RenderPropertiesTest, EqSetsReachTheEngineOnlyForItsBandsAndRange)
{
    struct Case {
        EqRecord record;
        NTSTATUS status;
        CallList calls;
    };
    const Case cases[] = {
        {{3, Db(-6)}, STATUS_SUCCESS, {"SetBandGainAllChannels(3, -393216)"}},
        {{9, Db(20)}, STATUS_SUCCESS, {"SetBandGainAllChannels(9, 1310720)"}},
        {{0, Db(-20)}, STATUS_SUCCESS, {"SetBandGainAllChannels(0, -1310720)"}},
        {{10, 0x101}, STATUS_SUCCESS, {"Enable(1)"}},
        {{11, 0}, STATUS_INVALID_PARAMETER, {}},
        {{0x7FFFFFFF, 0}, STATUS_INVALID_PARAMETER, {}},
        {{4, Db(20) + 1}, STATUS_INVALID_PARAMETER, {}},
        {{4, Db(-20) - 1}, STATUS_INVALID_PARAMETER, {}},
        {{4, INT_MAX}, STATUS_INVALID_PARAMETER, {}},
    };
    IEffectProperty* eq = Make(kEqPropertyId);
    for (const Case& c : cases) {
        Calls().clear();
        EXPECT_EQ(Set(c.record), c.status) << c.record.band << " " << c.record.value;
        EXPECT_EQ(Calls(), c.calls) << c.record.band << " " << c.record.value;
    }
    ULONG shortRecord[1] = {3};
    EXPECT_EQ(eq->SetValue(shortRecord, sizeof(shortRecord)), STATUS_UNSUCCESSFUL);
    // What the engine refuses answers its status and stays unstored.
    m_Fake.m_Log.m_Refuse["SetBandGainAllChannels"] = E_INVALIDARG;
    EXPECT_EQ(Set(EqRecord{3, Db(4)}), E_INVALIDARG);
    EqRecord answer = {};
    ASSERT_EQ(Select(EqRecord{3, 0}, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer.value, Db(-6));
    const EqGains gains = Stored<EqGains>(u"EqGain");
    for (ULONG channel = 0; channel < 8; ++channel)
        EXPECT_EQ(gains.value[channel * 10 + 3], Db(-6)) << "every channel row";
}

TEST_F(RenderPropertiesTest, EqGetAnswersOneSelectedBand)
{
    Make(kEqPropertyId);
    ASSERT_EQ(Set(EqRecord{3, Db(-6)}), STATUS_SUCCESS);
    ASSERT_EQ(Set(EqRecord{10, 1}), STATUS_SUCCESS);
    EqRecord answer = {};
    ASSERT_EQ(Select(EqRecord{3, 0}, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer.band, 3u);
    EXPECT_EQ(answer.value, Db(-6));
    EXPECT_EQ(m_Object->GetValue(&answer, sizeof(answer)), STATUS_UNSUCCESSFUL) << "the selector is used up";
    ASSERT_EQ(Select(EqRecord{10, 0}, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer.value & 0xFF, 1);
    EXPECT_EQ(Select(EqRecord{11, 0}, &answer), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Stored<UCHAR>(u"EqEnable"), 1);
}

TEST_F(RenderPropertiesTest, EqLoadClampsStoredGainsAndPushesEveryChannel)
{
    EqGains gains = {};
    gains.value[2 * 10 + 4] = Db(60);
    gains.value[2 * 10 + 5] = Db(-30);
    gains.value[7 * 10 + 9] = Db(7.5);
    ASSERT_EQ(Store(u"EqGain", gains), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"EqEnable", UCHAR(1)), STATUS_SUCCESS);
    Make(kEqPropertyId);
    ASSERT_EQ(Calls().size(), 81u);
    EXPECT_EQ(Calls()[0], "Enable(1)");
    EXPECT_EQ(m_Fake.m_Log.Count("SetBandGain(2, 4, 1310720)"), 1u) << "+60 dB held at +20";
    EXPECT_EQ(m_Fake.m_Log.Count("SetBandGain(2, 5, -1310720)"), 1u) << "-30 dB held at -20";
    EXPECT_EQ(m_Fake.m_Log.Count("SetBandGain(7, 9, 491520)"), 1u);
    EqRecord answer = {};
    ASSERT_EQ(Select(EqRecord{4, 0}, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer.value, 0) << "a GET reads channel row 0";
}

TEST_F(RenderPropertiesTest, SmartVolumeStoresWhatTheEngineTakesAndSkipsTheSameValue)
{
    ASSERT_EQ(Store(u"SmartVolumeParams", LONG(1)), STATUS_SUCCESS);
    IEffectProperty* smart = Make(kSmartVolumePropertyId);
    EXPECT_EQ(Calls(), CallList{"SetMode(1)"});
    EXPECT_EQ(Set(LONG(2)), STATUS_SUCCESS);
    EXPECT_EQ(Stored<LONG>(u"SmartVolumeParams"), 2);
    ASSERT_EQ(Store(u"SmartVolumeParams", LONG(7)), STATUS_SUCCESS);
    Calls().clear();
    EXPECT_EQ(Set(LONG(2)), STATUS_SUCCESS);
    EXPECT_TRUE(Calls().empty()) << "the stored value calls nothing";
    EXPECT_EQ(Stored<LONG>(u"SmartVolumeParams"), 7) << "and writes nothing";
    m_Fake.m_Log.m_Refuse["SetMode"] = E_INVALIDARG;
    EXPECT_EQ(Set(LONG(0)), E_INVALIDARG);
    LONG answer = -1;
    EXPECT_EQ(smart->GetValue(&answer, sizeof(answer)), STATUS_SUCCESS);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(smart->GetValue(&answer, 3), STATUS_UNSUCCESSFUL);
}

// The headphone room: each SET persists DHEnable and DHRoom (what the load
// reads) and the record, and hands the room to SetRoom only when it differs
// from the room SetRoom last applied.
TEST_F(RenderPropertiesTest, HeadphoneRoomSetsAreAppliedOnceAndSurviveARestart)
{
    struct Step {
        HEADPHONE_ROOM_RECORD record;
        CallList calls;
    };
    const Step steps[] = {
        {{0, 2}, {"Enable(0)"}},
        {{1, 2}, {"Enable(1)", "SetRoom(2)"}},  // the loaded room 1 was in force
        {{1, 2}, {"Enable(1)"}},
        {{0x101, 3}, {"Enable(1)", "SetRoom(3)"}},
    };
    Make(kHeadphoneRoomPropertyId);
    EXPECT_EQ(Calls(), (CallList{"Enable(0)", "SetRoom(1)"})) << "the defaults: off, room 1";
    HEADPHONE_ROOM_RECORD answer = {9, 9};
    ASSERT_EQ(m_Object->GetValue(&answer, sizeof(answer)), STATUS_SUCCESS);
    EXPECT_EQ(answer.Enable, 0u);
    EXPECT_EQ(answer.Room, 1u);
    for (const Step& s : steps) {
        Calls().clear();
        EXPECT_EQ(Set(s.record), STATUS_SUCCESS) << s.record.Enable << "/" << s.record.Room;
        EXPECT_EQ(Calls(), s.calls) << s.record.Enable << "/" << s.record.Room;
        EXPECT_EQ(Stored<ULONG>(u"DHEnable"), s.record.Enable & 0xFF);
        EXPECT_EQ(Stored<ULONG>(u"DHRoom"), s.record.Room) << "persisted on every accepted set";
        const HEADPHONE_ROOM_RECORD kept = Stored<HEADPHONE_ROOM_RECORD>(u"DolbyHeadphoneParam");
        EXPECT_EQ(kept.Room, s.record.Room);
    }
    Restart();
    Make(kHeadphoneRoomPropertyId);
    EXPECT_EQ(Calls(), (CallList{"Enable(1)", "SetRoom(3)"}));
    ASSERT_EQ(m_Object->GetValue(&answer, sizeof(answer)), STATUS_SUCCESS);
    EXPECT_EQ(answer.Enable, 1u);
    EXPECT_EQ(answer.Room, 3u);
}

TEST_F(RenderPropertiesTest, HeadphoneRoomRefusalsAreReturnedAndChangeNothing)
{
    Make(kHeadphoneRoomPropertyId);
    // A first SET {1, 0} is a new room: SetRoom runs.
    Calls().clear();
    EXPECT_EQ(Set(HEADPHONE_ROOM_RECORD{1, 0}), STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (CallList{"Enable(1)", "SetRoom(0)"}));
    for (const char* refused : {"Enable", "SetRoom"}) {
        m_Fake.m_Log.m_Refuse.clear();
        m_Fake.m_Log.m_Refuse[refused] = E_OUTOFMEMORY;
        EXPECT_EQ(Set(HEADPHONE_ROOM_RECORD{1, 4}), E_OUTOFMEMORY) << refused;
        HEADPHONE_ROOM_RECORD answer = {};
        ASSERT_EQ(m_Object->GetValue(&answer, sizeof(answer)), STATUS_SUCCESS);
        EXPECT_EQ(answer.Room, 0u) << refused;
        EXPECT_EQ(Stored<ULONG>(u"DHRoom"), 0u) << refused;
    }
    ULONG shortRecord = 1;
    EXPECT_EQ(m_Object->SetValue(&shortRecord, sizeof(shortRecord)), STATUS_UNSUCCESSFUL);
}

TEST_F(RenderPropertiesTest, GxSetsMakeSixCallsInOrderAndStoreOnlyWhenAllPass)
{
    Make(kGxPropertyId);
    EXPECT_EQ(Calls(), (CallList{"SetRolloffScale(1)", "EnableFocus(0)", "SetFocusMirror(0)", "SetFocusWidth(60)",
                              "SetFocusLevel(2000)", "SetFocusRotation(0)"}))
        << "the defaults";
    const GX_PARAMS set = {1.5f, 1, 0, 1000, 90, 30};
    Calls().clear();
    UCHAR shortRecord[23] = {};
    EXPECT_EQ(m_Object->SetValue(shortRecord, sizeof(shortRecord)), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Set(set), STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (CallList{"SetRolloffScale(1.5)", "EnableFocus(1)", "SetFocusMirror(0)", "SetFocusWidth(90)",
                              "SetFocusLevel(1000)", "SetFocusRotation(30)"}));
    EXPECT_EQ(Stored<GX_PARAMS>(u"GXParam").FocusWidth, 90);
    m_Fake.m_Log.m_Refuse["SetFocusMirror"] = E_INVALIDARG;
    Calls().clear();
    EXPECT_EQ(Set(GX_PARAMS{2.0f, 0, 1, 0, 0, 0}), E_INVALIDARG);
    EXPECT_EQ(Calls().size(), 3u) << "the first failure ends the calls";
    GX_PARAMS answer = {};
    ASSERT_EQ(m_Object->GetValue(&answer, sizeof(answer)), STATUS_SUCCESS);
    EXPECT_EQ(memcmp(&answer, &set, sizeof(set)), 0);
    // A stored record the engine refuses makes no object.
    Drop();
    EXPECT_EQ(TryMake(kGxPropertyId), E_INVALIDARG);
    EXPECT_EQ(m_Object, nullptr);
}

// The real engine: the 3D parameters are the listener's focus zone; a width
// past 360 degrees is refused and the zone keeps its width.
TEST_F(RenderPropertiesTest, GxReachesTheListenersFocusZone)
{
    UseRealEngine();
    Make(kGxPropertyId);
    EXPECT_EQ(Set(GX_PARAMS{0.5f, 1, 1, -600, 120, 45}), STATUS_SUCCESS);
    const CEngineParameters& p = *Real()->Parameters();
    EXPECT_EQ(p.m_FocusRolloffScale, 0.5f);
    EXPECT_EQ(p.m_FocusSwitch, 1);
    EXPECT_EQ(p.m_FocusLevel, -600);
    EXPECT_EQ(p.m_FocusWidth, 120);
    EXPECT_EQ(p.m_FocusRotation, 45);
    EXPECT_EQ(Set(GX_PARAMS{0.5f, 1, 1, -600, 400, 45}), E_INVALIDARG);
    EXPECT_EQ(p.m_FocusWidth, 120);
}

}  // namespace
