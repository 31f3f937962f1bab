// The control table: lookups, mask conversions, and switching every
// effect page of some endpoint kinds off through the device access.
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"
#include "main/ControlTable.h"

#include <algorithm>

using namespace kx::apptest;

TEST(ControlTable, LookupsTakeTheFirstSlotOfAKeyAndTheEmptyKeyIsTheFirstEmptySlot)
{
    // A lookup needs the exact key: a change of case or a trailing space gives -1. Row 112 answers
    // for the empty key because the keys are empty from there on.
    const std::pair<const char16_t*, int> cases[] = {
        {u"Enable_Channel_COPY_LFX", 11}, {u"", 112},          {u"Enable_TERVIK_HPSPK_LFX", 67},
        {u"TERVIK_HPSPK_USEHP", 68},      {u"AGCControl", 111}, {u"MuteControl", 0},
        {u"agccontrol", -1},              {u"AGCControl ", -1}, {u"NoSuchKey", -1},
    };
    for (auto [name, row] : cases)
        EXPECT_EQ(FindControlRow(name), row) << kx::apptest::Narrow(name);
    // 513 is 512 + 1, so this row applies to both SpeakerQuarter and Speaker.
    EXPECT_EQ(ControlTable[11].endpointMask, 513);
    EXPECT_EQ(ControlTable[11].pageWord, u"Setting");
    // Row 70 names as its enable key the key that the lookup above finds at row 67.
    EXPECT_EQ(ControlTable[70].enableKey, u"Enable_TERVIK_HPSPK_LFX");
    EXPECT_EQ(ControlTable[10].valueType, kControlShortInteger);
}

TEST(ControlTable, TheMasterSwitchesAreTheTwentyTwoRowsWithAllThreeFlags)
{
    std::vector<int> masters;
    for (int slot = 0; slot < kControlTableSlots; ++slot) {
        if (ControlTable[slot].flags & kControlMasterSwitch) {
            EXPECT_EQ(ControlTable[slot].flags, 7) << slot;
            masters.push_back(slot);
        }
        EXPECT_EQ(ControlTable[slot].endpointMarks, 0) << slot;
        // 256 is the bit of kEndpointSpdifInRca. Since no row holds it, switching off for mask 256
        // writes nothing, as the last test of this file expects.
        EXPECT_EQ(ControlTable[slot].endpointMask & 256, 0) << slot;
        EXPECT_EQ(ControlTable[slot].key.empty(), slot >= 112) << slot;
    }
    EXPECT_EQ(masters, (std::vector<int>{14, 16, 17, 18, 23, 34, 37, 59, 63, 65, 67, 72, 77, 85, 89, 93, 94, 99, 102,
                                         106, 108, 111}));
}

TEST(ControlTable, MaskConversionsBothWays)
{
    // Types without a bit of their own (0 and 77 here) give the speaker's bit 1, and kEndpointHdmi
    // shares that bit.
    const std::pair<int, int> types[] = {{kEndpointSpeaker, 1},      {kEndpointHeadPhone, 2},     {kEndpointSpdifOut, 4},
                                         {kEndpointSpdifIn, 8},      {kEndpointMicIn, 16},        {kEndpointLineIn, 32},
                                         {kEndpointStereoMix, 64},   {kEndpointDesktopMic, 128},  {kEndpointSpdifInRca, 256},
                                         {kEndpointSpeakerQuarter, 512}, {kEndpointHdmi, 1},      {0, 1}, {77, 1}};
    for (auto [type, bit] : types)
        EXPECT_EQ(EndpointMaskFromType(type), bit) << type;
    // The way back takes exactly one known bit. Two bits together (3), no bit (0) and an unknown
    // bit (1024) all give type 1, and so does 256, so a round trip does not restore
    // kEndpointSpdifInRca.
    const std::pair<int, int> bits[] = {{1, 1},   {2, 7},    {4, 4},  {8, 104}, {16, 2}, {32, 3}, {64, 8},
                                        {128, 10}, {512, 12}, {256, 1}, {0, 1},   {3, 1},  {1024, 1}};
    for (auto [bit, type] : bits)
        EXPECT_EQ(EndpointTypeFromMask(bit), type) << bit;
}

namespace {

class TurnOffEffects : public DeviceAccessTest {
protected:
    void SetUp() override
    {
        DeviceAccessTest::SetUp();
        speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
        quarter = config.AddEndpoint(kEndpointSpeakerQuarter, kStateActive);
        spdif = config.AddEndpoint(kEndpointSpdifOut, kStateActive);
        mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
        config.SetValue(speaker, u"DefaultDeviceControl", u"1");
        StartWithDevices();
    }
    std::vector<std::string> Writes() { return config.Calls("set "); }
    // The line the fake configuration logs for a switch-off; for endpoint 5 and row 111 it is "set
    // 5 AGCControl 0".
    static std::string Off(LONG id, int row) { return "set " + std::to_string(id) + " " + Narrow(std::u16string(ControlTable[row].key)) + " 0"; }

    LONG speaker = 0, quarter = 0, spdif = 0, mic = 0;
};

}  // namespace

TEST_F(TurnOffEffects, SpeakerWritesEveryMasterSwitchInRowOrderTheVirtualiserTwice)
{
    TurnOffEffectsForMask(*driver, 1);
    std::vector<std::string> expected;
    for (int row : {14, 16, 17, 18, 23, 34, 37, 59, 63, 65, 67, 72, 77, 85, 89, 93, 94, 99, 102, 106, 108, 111})
        expected.push_back(Off(speaker, row));
    EXPECT_EQ(Writes(), expected);
    // The expected lines hold keys, not row numbers, so a count of 2 means that another master row
    // has the same key as row 67. Both rows are written; duplicates are not merged.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), Off(speaker, 67)), 2);
    EXPECT_EQ(Narrow(config.ValueOf(speaker, u"HWEQBassControl")), "0") << "the float masters take the integer 0";
}

TEST_F(TurnOffEffects, EachKindOfTheMaskGetsOnlyTheRowsThatHoldIt)
{
    struct Case {
        int mask;
        std::vector<std::string> writes;
    };
    std::vector<std::string> spdifRows, micRows{Off(mic, 111)}, both;
    for (int row : {14, 23, 34, 37, 63, 65, 99, 102, 106, 108, 111})
        spdifRows.push_back(Off(spdif, row));
    // 513: every master row of Speaker, and on SpeakerQuarter right after when it holds 512 too.
    for (int row : {14, 16, 17, 18, 23, 34, 37, 59, 63, 65, 67, 72, 77, 85, 89, 93, 94, 99, 102, 106, 108, 111}) {
        // The loop over rows is the outer one and the loop over endpoints the inner, which gives
        // 22 pairs, or 44 writes, for mask 513.
        both.push_back(Off(speaker, row));
        both.push_back(Off(quarter, row));
    }
    // Masks 0, 256 and 1024 | 2048 must write nothing. EndpointTypeFromMask would turn such values
    // into type 1, so that fallback must not reach the speaker here.
    const Case cases[] = {{4, spdifRows}, {16, micRows}, {513, both}, {0, {}}, {256, {}}, {1024 | 2048, {}}};
    for (const Case& c : cases) {
        config.ClearCalls();
        TurnOffEffectsForMask(*driver, c.mask);
        EXPECT_EQ(Writes(), c.writes) << c.mask;
    }
}
