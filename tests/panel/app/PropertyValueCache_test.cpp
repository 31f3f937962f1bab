// The property value cache: its keys, what a store keeps, what a lookup answers.
#include "app/EndpointNames.h"
#include "app/PropertyValueCache.h"
#include "support/FakeLibraries.h"

#include <gtest/gtest.h>

#include <cstring>

using kx::apptest::Narrow;

namespace {

// The third member follows the type: 0 for a render endpoint and 1 for the others. The remaining
// members are the same in each key.
DeviceKey Key(LONG type) { return DeviceKey{1, type, IsRenderEndpointType(type) ? 0 : 1, 1}; }

class ValueCache : public ::testing::Test {
protected:
    void TearDown() override { PropertyValueCache::Destroy(); }
    // Every test gets a new fixture object, so the reference is taken again after the previous
    // TearDown destroyed the instance. Without that Destroy, one test's entries would still be
    // there for the next.
    PropertyValueCache& cache = PropertyValueCache::Instance();
};

// A key is the endpoint's name, the property and, where it matters, the extra. A number is
// appended in decimal, so 2 gives ".2"; a record is appended as hex, byte by byte, so 02 00 10 00
// 44 AC 00 00 gives ".0200100044AC0000". DefaultDeviceControl names only the direction and drops
// its extra, so Speaker and HeadPhone share one entry.
TEST_F(ValueCache, KeysNameTheEndpointAndKeepRequestsThatDifferByTheirExtraApart)
{
    const LONG two = 2, zero = 0, minusOne = -1;
    const BYTE format[8] = {2, 0, 16, 0, 0x44, 0xAC, 0, 0};
    struct Case {
        LONG type;
        const char16_t* name;
        const void* extra;
        int extraType;
        int extraSize;
        const char16_t* key;
    } cases[] = {
        {kEndpointSpeaker, u"Enable_EQ_GFX", nullptr, 0, 0, u"Speaker.Enable_EQ_GFX"},
        {kEndpointSpeaker, u"DefaultDeviceControl", &zero, 1, 0, u"Render.DefaultDeviceControl"},
        {kEndpointHeadPhone, u"DefaultDeviceControl", &two, 1, 0, u"Render.DefaultDeviceControl"},
        {kEndpointMicIn, u"DefaultDeviceControl", nullptr, 0, 0, u"Capture.DefaultDeviceControl"},
        {kEndpointSpeaker, u"VolumeControl", &two, 0, 0, u"Speaker.VolumeControl.2"},
        {kEndpointSpeaker, u"VolumeControl", nullptr, 0, 0, u"Speaker.VolumeControl"},
        {kEndpointSpeaker, u"VolumeScalarControl", &minusOne, 0, 0, u"Speaker.VolumeScalarControl.-1"},
        // Keys that used to collide across their extras.
        {kEndpointLineIn, u"AAVolumeScalarControl", &zero, 0, 0, u"LineIn.AAVolumeScalarControl.0"},
        {kEndpointLineIn, u"AAVolumeScalarControl", &two, 0, 0, u"LineIn.AAVolumeScalarControl.2"},
        {kEndpointSpeaker, u"OutputTerminalTypeControl", &two, 0, 0, u"Speaker.OutputTerminalTypeControl.2"},
        {kEndpointSpeaker, u"IsSupportFormat", format, kValueRecord, 8, u"Speaker.IsSupportFormat.02001000"
                                                                          u"44AC0000"},
        {99, u"X", nullptr, 0, 0, u"Unknown.X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(PropertyValueCache::MakeKey(Key(c.type), c.name, c.extra, c.extraType, c.extraSize)),
                  Narrow(c.key));
}

TEST_F(ValueCache, StoresNumbersAsTextAndAnswersThemAsTheLibraryWould)
{
    const float half = 0.5f;
    const LONG seven = -7;
    // The last argument chooses the direction: 1 stores, 0 reads. The value pointer serves both
    // ways and so is not const, hence the casts.
    cache.Access(Key(kEndpointSpeaker), u"Level", const_cast<float*>(&half), kValueFloat, 0, nullptr, 0, 0, 1);
    cache.Access(Key(kEndpointSpeaker), u"Count", const_cast<LONG*>(&seven), kValueInteger, 0, nullptr, 0, 0, 1);
    EXPECT_EQ(Narrow(cache.Lookup(u"Speaker.Level")), "0.500000");
    EXPECT_EQ(Narrow(cache.Lookup(u"Speaker.Count")), "-7");

    WCHAR buffer[512];
    // Fills the buffer with something other than zero, so that the zero found at index 100, far
    // behind "-7" and its terminator, proves the clearing.
    std::memset(buffer, 0x77, sizeof(buffer));
    // 0 reports a hit. The answer is text even though the type asked for is an integer.
    EXPECT_EQ(cache.Access(Key(kEndpointSpeaker), u"Count", buffer, kValueInteger, 0, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(std::u16string(buffer), u"-7");
    EXPECT_EQ(buffer[100], 0) << "the buffer is zeroed";

    // A miss: 1, and "0" for a number, nothing for a text.
    EXPECT_EQ(cache.Access(Key(kEndpointSpeaker), u"Never", buffer, kValueInteger, 0, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(std::u16string(buffer), u"0");
    EXPECT_EQ(cache.Access(Key(kEndpointSpeaker), u"Never", buffer, kValueText, 0, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(buffer[0], 0);

    // A text is kept as an empty entry, so reading it back misses.
    const char16_t text[] = u"abc";
    // The size is in bytes: three characters and the terminator, at two bytes each, make 8.
    cache.Access(Key(kEndpointSpeaker), u"Name", const_cast<char16_t*>(text), kValueText, 8, nullptr, 0, 0, 1);
    EXPECT_EQ(cache.Access(Key(kEndpointSpeaker), u"Name", buffer, kValueText, 8, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(buffer[0], 0);

    // A store replaces the old text.
    const LONG eight = 8;
    cache.Access(Key(kEndpointSpeaker), u"Count", const_cast<LONG*>(&eight), kValueInteger, 0, nullptr, 0, 0, 1);
    EXPECT_EQ(Narrow(cache.Lookup(u"Speaker.Count")), "8");
}

}  // namespace
