// The app-local store: which endpoint knows which name, the shared
// SpeakerQuarter values, Profile.xml written on first start and read back.
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"
#include "win32/windows.h"

#include <fstream>
#include <sstream>

using namespace kx::apptest;
using kx::test::GetFile;
using kx::test::PutFile;

namespace {

// Used in both directions: read to see what the store wrote, and written beforehand to give it
// something to load.
const std::u16string kProfile = std::u16string(kDataFolder) + u"Profile.xml";

std::string Fixture(const char* name)
{
    // Opened in binary mode, so that line ends count in the comparison. A fixture that cannot be
    // opened yields an empty string, and the comparison then fails.
    std::ifstream in(std::string(KX_FIXTURES_DIR) + "/panel/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AppLocalStore : public DeviceAccessTest {
protected:
    // A device with one active endpoint of each type the test names, the
    // first of them the current device.
    IDriverInstance& WithEndpoints(std::initializer_list<LONG> types)
    {
        // Only the first type gets DefaultDeviceControl, so the order of the list matters to the
        // caller. The endpoints are all in place before the start.
        bool first = true;
        for (LONG type : types) {
            const LONG id = config.AddEndpoint(type, kStateActive);
            if (first)
                config.SetValue(id, u"DefaultDeviceControl", u"1");
            first = false;
        }
        return StartWithDevices();
    }
    int Write(IDriverInstance& d, LONG type, const std::u16string& name, LONG value)
    {
        // Addressed by type, so a test can write to an endpoint that is not the current device.
        return d.SetPropertyByType(type, name, &value, kValueInteger, 0, nullptr, 0, 0);
    }
    int Read(IDriverInstance& d, LONG type, const std::u16string& name, LONG* value)
    {
        // Hands back the result code; the value arrives only through the pointer.
        return d.GetPropertyByType(type, name, value, kValueInteger, 0, nullptr, 0, 0, 0, 0);
    }
};

TEST_F(AppLocalStore, EachEndpointKnowsOnlyItsGroupsNames)
{
    IDriverInstance& d = WithEndpoints({kEndpointSpeaker, kEndpointHeadPhone, kEndpointMicIn, kEndpointSpdifOut,
                                        kEndpointDesktopMic, kEndpointStereoMix});
    // Balances start at 1 and the other names at 0. The same name can succeed on one endpoint and
    // fail on another: "__AABalance" is known to the microphones but not to the headphone or the
    // stereo mix. Upper and lower case count, as the last row shows.
    struct Case {
        LONG type;
        const char16_t* name;
        int result;
        LONG value;
    } cases[] = {
        {kEndpointSpeaker, u"__FrontBalance", 0, 1}, {kEndpointSpeaker, u"__Clockwise", 0, 0},
        {kEndpointSpeaker, u"__Balance", -1, 0},     {kEndpointHeadPhone, u"__Balance", 0, 1},
        {kEndpointHeadPhone, u"__AABalance", -1, 0}, {kEndpointHeadPhone, u"__Manual", 0, 0},
        {kEndpointMicIn, u"__AABalance", 0, 1},      {kEndpointMicIn, u"__ListenToDevice", -1, 0},
        {kEndpointSpdifOut, u"__WiseArround", 0, 0}, {kEndpointDesktopMic, u"__AABalance", 0, 1},
        {kEndpointStereoMix, u"__AABalance", -1, 0}, {kEndpointSpeaker, u"__frontbalance", -1, 0},
    };
    for (const Case& c : cases) {
        // Neither 0 nor 1, so a read that reports success without storing anything is noticed.
        LONG value = 55;
        EXPECT_EQ(Read(d, c.type, c.name, &value), c.result) << Narrow(EndpointTypeName(c.type)) << Narrow(c.name);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value) << Narrow(c.name);
        }
    }
    // Unknown names do not reach the library either, although each endpoint asked is active.
    EXPECT_TRUE(config.Calls().empty());
}

TEST_F(AppLocalStore, SpeakerQuarterSharesTheSpeakerValuesAndNothingElseShares)
{
    IDriverInstance& d = WithEndpoints({kEndpointSpeakerQuarter, kEndpointSpeaker, kEndpointMicIn, kEndpointLineIn});
    // The start value is 1, so the 0 read through the speaker below can only come from this write.
    ASSERT_EQ(Write(d, kEndpointSpeakerQuarter, u"__FrontBalance", 0), 0);
    LONG value = 9;
    ASSERT_EQ(Read(d, kEndpointSpeaker, u"__FrontBalance", &value), 0);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(Write(d, kEndpointMicIn, u"__AABalance", 0), 0);
    // Still the start value: the 0 written to the microphone under the same name has not carried
    // over.
    ASSERT_EQ(Read(d, kEndpointLineIn, u"__AABalance", &value), 0);
    EXPECT_EQ(value, 1) << "the microphone and line-in groups keep their own values";
}

TEST_F(AppLocalStore, FirstStartWritesTheStartValuesAndEveryChangeRewritesTheFile)
{
    IDriverInstance& d = WithEndpoints({kEndpointHeadPhone});
    // Compared before any write, so the start alone must have created the file, byte for byte as
    // in the fixture.
    EXPECT_EQ(GetFile(kProfile), Fixture("Profile.xml"));
    ASSERT_EQ(Write(d, kEndpointHeadPhone, u"__Balance", 0), 0);
    const std::string changed = GetFile(kProfile);
    // The searched text fixes the order of the attributes too: Value directly before UIName.
    EXPECT_NE(changed.find("Value=\"0\" UIName=\"__Balance\""), std::string::npos);
    // Ends the first instance, so that the next one cannot answer from values still in memory.
    Stop();
    // The next start reads it back.
    IDriverInstance& again = Start();
    // The endpoint is still in config, so refreshing the list is enough; WithEndpoints would add a
    // second headphone.
    again.RefreshDeviceList();
    LONG value = 9;
    ASSERT_EQ(Read(again, kEndpointHeadPhone, u"__Balance", &value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(AppLocalStore, LoadingTakesValuesByGroupAndUINameAndSkipsWhatDoesNotFit)
{
    const std::string longValue(300, 'x');
    // Written before the start, when the file is loaded. Element names and attribute order differ
    // from what the store writes itself: only the group's Name and the UIName decide where a value
    // goes.
    ASSERT_TRUE(PutFile(kProfile, "<Profile Name=\"Backup\">\n"
                                  "  <Anything>\n"
                                  "    <X Name=\"HeadphoneVolume\">\n"
                                  "      <P UIName=\"__Balance\" Value=\"0\"/>\n"
                                  "    </X>\n"
                                  "    <X Name=\"SpeakerVolume\">\n"
                                  "      <P UIName=\"__FrontBalance\"/>\n"
                                  "      <P UIName=\"__RearBalance\" Value=\"" + longValue + "\"/>\n"
                                  "      <P UIName=\"__SideBalance\" Value=\"0\"/>\n"
                                  "    </X>\n"
                                  "  </Anything>\n"
                                  "</Profile>\n"));
    // Names the two endpoints whose groups the prepared file contains; asking for another type
    // would find no record.
    IDriverInstance& d = WithEndpoints({kEndpointHeadPhone, kEndpointSpeaker});
    LONG value = 9;
    struct Case {
        LONG type;
        const char16_t* name;
        LONG value;
    } cases[] = {
        {kEndpointHeadPhone, u"__Balance", 0},      // from a group under an element of any name
        {kEndpointSpeaker, u"__FrontBalance", 1},   // no Value: unchanged
        {kEndpointSpeaker, u"__RearBalance", 1},    // 300 characters: skipped
        {kEndpointSpeaker, u"__SideBalance", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Read(d, c.type, c.name, &value), 0);
        EXPECT_EQ(value, c.value) << Narrow(c.name);
    }
    // A long text is refused on write.
    const std::u16string text(300, u'y');
    // With its terminator the text takes 602 bytes, well below the 1024 a property may have. The
    // -1 is therefore the store's own limit, not the general size check.
    EXPECT_EQ(d.SetPropertyByType(kEndpointHeadPhone, u"__Balance", text.c_str(), kValueText,
                                  static_cast<int>((text.size() + 1) * 2), nullptr, 0, 0),
              -1);
    // One character less is accepted: 299 plus the terminator make 300, so the terminator counts
    // towards the limit.
    const std::u16string shorter(299, u'y');
    EXPECT_EQ(d.SetPropertyByType(kEndpointHeadPhone, u"__Balance", shorter.c_str(), kValueText,
                                  static_cast<int>((shorter.size() + 1) * 2), nullptr, 0, 0),
              0);
}

}  // namespace
