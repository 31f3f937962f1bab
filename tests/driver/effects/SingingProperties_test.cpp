// The karaoke and microphone-effect property objects over the logging
// engine: what their load and each SET ask of the engine, what they answer
// and store, and what a GET reports.
#include "CapabilityRecord.h"
#include "KaraokeProperty.h"
#include "MicEffectProperty.h"
#include "support/LoggedPropertyFixture.h"

#include <string>
#include <vector>

namespace {

using CallList = std::vector<std::string>;

struct ItemRecord {
    ULONG item;
    LONG value;
};

class SingingPropertiesTest : public kx::test::LoggedPropertyFixture {
protected:
    ItemRecord Get(ULONG item)
    {
        ItemRecord record = {item, -1};
        EXPECT_EQ(m_Object->GetValue(&record, sizeof(record)), STATUS_SUCCESS) << "item " << item;
        return record;
    }
};

// Load: karaoke, then key shift and vocal fading where offered (stored
// values, levels held to their ranges), else off at their default levels.
TEST_F(SingingPropertiesTest, KaraokeLoadsWhatTheDeviceOffers)
{
    const struct {
        ULONG features;
        CallList calls;
    } cases[] = {
        {kCapKaraokePitch | kCapKaraokeVocalFade,
         {"EnableKaraoke(1)", "SetPitchShiftLevel(12)", "EnablePitchShift(1)", "SetVocalFadingLevel(100)",
          "EnableVocalFading(1)"}},
        {kCapKaraokeVocalFade,
         {"EnableKaraoke(1)", "SetPitchShiftLevel(0)", "EnablePitchShift(0)", "SetVocalFadingLevel(100)",
          "EnableVocalFading(1)"}},
        {kCapKaraokePitch,
         {"EnableKaraoke(1)", "SetPitchShiftLevel(12)", "EnablePitchShift(1)", "SetVocalFadingLevel(50)",
          "EnableVocalFading(0)"}},
    };
    ASSERT_EQ(Store(u"EnableKaraoke", LONG(1)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"EnablePithcShifit", LONG(1)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"PithcShifitLevel", LONG(20)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"EnableVocalFading", LONG(1)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"VocalFadingLevel", LONG(250)), STATUS_SUCCESS);
    for (const auto& c : cases) {
        m_Capabilities.features = c.features;
        Calls().clear();
        Make(kKaraokePropertyId);
        EXPECT_EQ(Calls(), c.calls) << std::hex << c.features;
    }
    // A key shift the engine cannot set up loads off.
    m_Capabilities.features = kCapKaraokePitch;
    m_Fake.m_Log.m_Refuse["EnablePitchShift"] = E_OUTOFMEMORY;
    Make(kKaraokePropertyId);
    EXPECT_EQ(Get(PitchShiftSwitchItem).value, 0);
}

TEST_F(SingingPropertiesTest, KaraokeSetsCheckTheOffersAndAnswerTheEngine)
{
    m_Capabilities.features = kCapKaraokeVocalFade;
    Make(kKaraokePropertyId);
    const struct {
        ItemRecord record;
        NTSTATUS status;
        CallList calls;
    } cases[] = {
        {{KaraokeSwitchItem, 0x101}, STATUS_SUCCESS, {"EnableKaraoke(1)"}},
        {{VocalFadingSwitchItem, 1}, STATUS_SUCCESS, {"EnableVocalFading(1)"}},
        {{VocalFadingLevelItem, 150}, STATUS_SUCCESS, {"SetVocalFadingLevel(100)"}},
        {{VocalFadingLevelItem, -3}, STATUS_SUCCESS, {"SetVocalFadingLevel(0)"}},
        {{PitchShiftLevelItem, 3}, STATUS_INVALID_PARAMETER, {}},  // no key shift on this device
        {{PitchShiftSwitchItem, 1}, STATUS_INVALID_PARAMETER, {}},
        {{5, 1}, STATUS_INVALID_PARAMETER, {}},
    };
    for (const auto& c : cases) {
        Calls().clear();
        EXPECT_EQ(Set(c.record), c.status) << c.record.item << " " << c.record.value;
        EXPECT_EQ(Calls(), c.calls) << c.record.item << " " << c.record.value;
    }
    EXPECT_EQ(Stored<LONG>(u"VocalFadingLevel"), 0);
    EXPECT_EQ(Stored<LONG>(u"EnableKaraoke"), 1);
    ULONG shortRecord = VocalFadingLevelItem;
    EXPECT_EQ(m_Object->SetValue(&shortRecord, sizeof(shortRecord)), STATUS_UNSUCCESSFUL);
    // The engine's refusal is the answer; nothing changes or is stored.
    m_Fake.m_Log.m_Refuse["SetVocalFadingLevel"] = E_INVALIDARG;
    EXPECT_EQ(Set(ItemRecord{VocalFadingLevelItem, 40}), E_INVALIDARG);
    EXPECT_EQ(Get(VocalFadingLevelItem).value, 0);
    EXPECT_EQ(Stored<LONG>(u"VocalFadingLevel"), 0);
}

// A GET answers the item in its buffer, or that of a pending selector
// (once); a pitch item reads on a device without key shift too.
TEST_F(SingingPropertiesTest, KaraokeGetAnswersTheNamedItem)
{
    m_Capabilities.features = kCapKaraokePitch | kCapKaraokeVocalFade;
    Make(kKaraokePropertyId);
    ASSERT_EQ(Set(ItemRecord{PitchShiftLevelItem, -30}), STATUS_SUCCESS);
    ASSERT_EQ(Set(ItemRecord{VocalFadingLevelItem, 70}), STATUS_SUCCESS);
    EXPECT_EQ(Get(PitchShiftLevelItem).value, -12);
    EXPECT_EQ(Get(VocalFadingLevelItem).value, 70);
    ItemRecord answer = {KaraokeSwitchItem, 0};
    ASSERT_EQ(Select(ItemRecord{VocalFadingLevelItem, 0}, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer.item, ULONG(VocalFadingLevelItem));
    EXPECT_EQ(answer.value, 70);
    ItemRecord bad = {9, 0};
    EXPECT_EQ(m_Object->GetValue(&bad, sizeof(bad)), STATUS_INVALID_PARAMETER);
    Restart();
    m_Capabilities.features = 0;
    Make(kKaraokePropertyId);
    EXPECT_EQ(Get(PitchShiftLevelItem).value, 0);  // not offered now: loaded at its default
    EXPECT_EQ(Get(VocalFadingLevelItem).value, 50);
}

// Load: mode, preset, echo gain and room, then the switches, then the
// voice changer runs as they say; without the echo the mode is 1.
TEST_F(SingingPropertiesTest, MicEffectLoadsAndRunsTheVoiceChanger)
{
    const struct {
        ULONG features;
        CallList calls;
    } cases[] = {
        {kCapMicEcho | kCapMagicVoice,
         {"CreateMagicSound()", "SetMode(0)", "SetPreset(1)", "SetEchoGain(0)", "SetEchoParameters(2)", "Enable(0)"}},
        {kCapMagicVoice,
         {"CreateMagicSound()", "SetMode(1)", "SetPreset(1)", "SetEchoGain(0)", "SetEchoParameters(2)", "Enable(0)"}},
    };
    for (const auto& c : cases) {
        m_Capabilities.features = c.features;
        Calls().clear();
        Make(kMicEffectPropertyId);
        EXPECT_EQ(Calls(), c.calls);
    }
    // Without echo a SET of mode 0 fails and the mode stays 1.
    EXPECT_EQ(Set(ItemRecord{MicEffectModeItem, 0}), STATUS_UNSUCCESSFUL);
    ItemRecord modeAnswer = {MicEffectModeItem, 0};
    EXPECT_EQ(m_Object->GetValue(&modeAnswer, sizeof(modeAnswer)), STATUS_UNSUCCESSFUL);  // mode reads with the echo only
    // Stored switches and an out-of-range preset from before: the preset
    // loads as its default, the effect runs.
    ASSERT_EQ(Store(u"MagicVoiceMode", ULONG(9)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"EnableMagicVoice", UCHAR(1)), STATUS_SUCCESS);
    ASSERT_EQ(Store(u"EnableMicEffect", UCHAR(1)), STATUS_SUCCESS);
    m_Fake.m_Log.m_Refuse["SetPreset"] = E_INVALIDARG;
    Calls().clear();
    Make(kMicEffectPropertyId);
    EXPECT_EQ(Calls(), (CallList{"CreateMagicSound()", "SetMode(1)", "SetPreset(9)", "SetPreset(1)", "SetEchoGain(0)",
                                 "SetEchoParameters(2)", "Enable(1)"}));
    EXPECT_EQ(Get(MagicVoicePresetItem).value, 1);
    // Capture blocks go through the voice changer with the dry voice.
    SHORT frames[2 * 64] = {};
    Calls().clear();
    EXPECT_EQ(m_Object->ProcessCapture(frames, 64), STATUS_SUCCESS);
    EXPECT_EQ(Calls(), (CallList{"ProcessInt16(64, 1)"}));
    EXPECT_EQ(m_Object->Reset(), STATUS_SUCCESS);
    // No voice changer, no object.
    m_Fake.m_Log.m_Refuse["CreateMagicSound"] = E_OUTOFMEMORY;
    EXPECT_EQ(TryMake(kMicEffectPropertyId), E_OUTOFMEMORY);
    EXPECT_EQ(m_Object, nullptr);
}

TEST_F(SingingPropertiesTest, MicEffectSwitchesFollowTheMode)
{
    m_Capabilities.features = kCapMicEcho | kCapMagicVoice;
    Make(kMicEffectPropertyId);
    const struct {
        ItemRecord record;
        NTSTATUS status;
        CallList calls;
    } steps[] = {
        // The effect switch with nothing to run stays off.
        {{MicEffectSwitchItem, 1}, STATUS_SUCCESS, {"Enable(0)"}},
        {{MagicVoiceSwitchItem, 1}, STATUS_SUCCESS, {"Enable(0)"}},
        {{MicEffectSwitchItem, 1}, STATUS_SUCCESS, {"Enable(0)"}},  // mode 0: the echo is off
        {{MicEffectModeItem, 1}, STATUS_SUCCESS, {"SetMode(1)", "SetPreset(1)", "Enable(1)"}},
        {{MicEchoSwitchItem, 0}, STATUS_SUCCESS, {"Enable(1)"}},  // mode 1 keeps running
        {{MicEchoGainItem, -6 * 65536}, STATUS_SUCCESS, {}},      // used in mode 0 only
        {{MagicVoicePresetItem, 3}, STATUS_SUCCESS, {"SetPreset(3)"}},
        {{MagicVoicePresetItem, 5}, E_INVALIDARG, {}},
        {{MicEffectModeItem, 0}, STATUS_SUCCESS, {"SetMode(0)", "SetEchoGain(-393216)", "Enable(0)"}},
        {{MagicVoicePresetItem, 7}, E_INVALIDARG, {}},  // refused in mode 0 too
        {{MicEchoSwitchItem, 1}, STATUS_SUCCESS, {"Enable(1)"}},
        {{6, 1}, STATUS_INVALID_PARAMETER, {}},
    };
    for (const auto& s : steps) {
        Calls().clear();
        EXPECT_EQ(Set(s.record), s.status) << s.record.item << " " << s.record.value;
        EXPECT_EQ(Calls(), s.calls) << s.record.item << " " << s.record.value;
    }
    EXPECT_EQ(Stored<ULONG>(u"MagicVoiceMode"), 3u);
    EXPECT_EQ(Get(MagicVoicePresetItem).value, 3);
    EXPECT_EQ(Stored<UCHAR>(u"EnableMicEffect"), 1);
    EXPECT_EQ(Stored<LONG>(u"MicEchoGain"), -6 * 65536);
    EXPECT_EQ(Get(MicEffectSwitchItem).value, 1);
    EXPECT_TRUE(static_cast<CMicEffectProperty*>(m_Object)->IsRunning());
    // A voice changer that cannot be built: the switch stays as it was.
    ASSERT_EQ(Set(ItemRecord{MicEffectSwitchItem, 0}), STATUS_SUCCESS);
    m_Fake.m_Log.m_Refuse["Enable"] = E_OUTOFMEMORY;
    EXPECT_EQ(Set(ItemRecord{MicEffectSwitchItem, 1}), E_OUTOFMEMORY);
    EXPECT_EQ(Get(MicEffectSwitchItem).value, 0);
    EXPECT_EQ(Stored<UCHAR>(u"EnableMicEffect"), 0);
}

}  // namespace
