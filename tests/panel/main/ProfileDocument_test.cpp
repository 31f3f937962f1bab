// Profile documents: the user profile's settings document, collecting a
// document into a record, applying one (only known keys and sound values),
// the deferred device format, and the comparison with the device.
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"
#include "main/ControlTable.h"
#include "main/ProfileDocument.h"
#include "markup/ProfileControl.h"
#include "markup/XmlObject.h"
#include "win32/shellapi.h"

#include <fstream>
#include <sstream>

using namespace kx::apptest;

namespace {

// Ends in a backslash, so a file name can be appended directly.
constexpr const char16_t* kFolder = u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\Profile\\Speaker\\";

// The document a parse of text gives (owned by the caller).
class DocumentLoader : public IProfileControllerListener {
public:
    // Relies on the listener being called before the control's Load returns. The root is cleared
    // first so that a failed parse gives null and not the document of an earlier call, and the
    // listener is taken off again so that the control keeps no pointer to this object.
    IXmlObject* Load(const std::u16string& path)
    {
        root = nullptr;
        CProfileControl::GetInstance()->SetListener(this);
        CProfileControl::GetInstance()->Load(path.c_str());
        CProfileControl::GetInstance()->SetListener(nullptr);
        return root;
    }
    void OnLoaded(IXmlObject* loaded) override { root = loaded; }
    // An error needs no handling, as the root simply stays null.
    void OnError(std::u16string) override {}
    IXmlObject* root = nullptr;
};

class ProfileDocuments : public DeviceAccessTest {
protected:
    void SetUp() override
    {
        DeviceAccessTest::SetUp();
        // The folder has to exist before Parse or a save puts a file into it.
        SHCreateDirectoryExW(nullptr, kFolder, nullptr);
        speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", u"4,0,0,0,0,0,0");  // EQ
        config.SetValue(speaker, u"DefaultDeviceControl", u"1");
        // Makes the fake hold this key as a float, which is why a write of 0.54 is logged as
        // "0.540000".
        config.SetKind(u"HWEQBassControl", FakeKind::Float);
    }
    void TearDown() override
    {
        // The profile control is shared by the process, so it is destroyed after each test, before
        // the base class takes down what lies under it.
        CProfileControl::GetInstance()->Destroy();
        DeviceAccessTest::TearDown();
    }
    // Each call overwrites the same file. The returned document does not depend on it, and the
    // tests that pass the root to Apply release it themselves.
    IXmlObject* Parse(const std::string& text)
    {
        const std::u16string path = std::u16string(kFolder) + u"in.profile";
        EXPECT_TRUE(kx::test::PutFile(path, text));
        return loader.Load(path);
    }
    // The fake's log of calls, cut down to writes and in the order they were made.
    std::vector<std::string> Writes() { return config.Calls("set "); }
    // The log line of one write to the speaker. For an endpoint with the id 1 it would be "set 1
    // DevSampleRateControl 44100".
    std::string Set(const char* key, const char* value) { return "set " + std::to_string(speaker) + " " + key + " " + value; }

    LONG speaker = 0;
    DocumentLoader loader;
};

// Puts the properties under the speaker's equaliser page whatever they are, so the tests also pass
// volume and format keys through it.
std::string Document(const std::string& properties)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Profile Name=\"UserDefine\"><Endpoint Name=\"Speakers\" "
           "DataFlow=\"Out\"><ApoEffect Name=\"SpeakerEQ\">" +
           properties + "</ApoEffect></Endpoint></Profile>\n";
}

// The texts go in unescaped, so they must hold no quotes, ampersands or angle brackets. Args
// carries the channel for keys that have one.
std::string Property(const std::string& name, const std::string& value, const std::string& args = "")
{
    return "<Property Name=\"" + name + "\" Value=\"" + value + "\" UIName=\"\" ValueType=\"\" Args=\"" + args +
           "\" ArgsType=\"\"/>";
}

}  // namespace

TEST_F(ProfileDocuments, ASpeakerProfileHoldsTheSwitchesAndSlidersButNoVolumeMuteOrBalance)
{
    config.SetValue(speaker, u"Enable_EQ_GFX", u"1");
    config.SetValue(speaker, u"EQ_Slider1", u"3");
    // Volume and mute are given readable values, so their absence from the file is a choice of the
    // writer. EQ_Slider2 is missing for another reason: it has no value on the device.
    config.SetValue(speaker, u"VolumeControl", u"0.5");
    config.SetValue(speaker, u"MuteControl", u"0");
    config.SetValue(speaker, u"Enable_SMART_VOLUME_GFX", u"0");
    StartWithDevices();
    const std::u16string path = std::u16string(kFolder) + u"Night.profile";
    EXPECT_NE(WriteUserProfileDocument(*driver, path), 0);
    const std::string text = kx::test::GetFile(path);
    EXPECT_NE(text.find("<Profile Name=\"UserDefine\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Endpoint Name=\"Speakers\" DataFlow=\"Out\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<ApoEffect Name=\"SpeakerEQ\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Property Name=\"Enable_EQ_GFX\" Value=\"1\" UIName=\"\" ValueType=\"\" Args=\"\" ArgsType=\"\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Name=\"EQ_Slider1\" Value=\"3\""), std::string::npos) << text;
    for (const char* absent : {"VolumeControl", "MuteControl", "Balance", "EQ_Slider2"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
    EXPECT_NE(text.find("<ApoEffect Name=\"SpeakerVol\">"), std::string::npos) << "Vol is always supported";
    EXPECT_NE(text.find("Name=\"Enable_SMART_VOLUME_GFX\" Value=\"0\""), std::string::npos) << text;

    // Read back: the record holds what was saved, the unnamed masters as "0".
    ProfileRecord record;
    record.document = loader.Load(path);
    ASSERT_NE(record.document, nullptr);
    CProfileReader reader(*driver, nullptr);
    reader.Collect(record.document, record);
    EXPECT_EQ(record.endpointMask, 1);
    EXPECT_EQ(Narrow(record.values.at(u"Speaker.EQ_Slider1").text), "3");
    EXPECT_EQ(record.values.at(u"Speaker.EQ_Slider1").effective, 1);
    // This switch was not set on the device. Collecting fills it in, so that a record says
    // something about each master switch even where the document is silent.
    EXPECT_EQ(Narrow(record.values.at(u"Speaker.Enable_BM_GFX").text), "0") << "completed";
    EXPECT_EQ(record.values.count(u"Speaker.VolumeControl"), 0u);
    EXPECT_EQ(reader.MatchesCurrentSettings(record), 1);
    // The comparison reads the device on each call, so the same record stops matching at 4 and
    // matches again at 3.
    config.SetValue(speaker, u"EQ_Slider1", u"4");
    EXPECT_EQ(reader.MatchesCurrentSettings(record), 0) << "a kept value changed";
    config.SetValue(speaker, u"EQ_Slider1", u"3");
    EXPECT_EQ(reader.MatchesCurrentSettings(record), 1) << "changed back";
}

TEST_F(ProfileDocuments, ValuesOfASwitchedOffPageAreNotEffective)
{
    StartWithDevices();
    ProfileRecord record;
    // The document keeps a slider value of 7 although its page is off. Collect still records it,
    // but marks it as not effective.
    record.document = Parse(Document(Property("Enable_EQ_GFX", "0") + Property("EQ_Slider1", "7")));
    CProfileReader reader(*driver, nullptr);
    reader.Collect(record.document, record);
    EXPECT_EQ(record.values.at(u"Speaker.EQ_Slider1").effective, 0);
    config.SetValue(speaker, u"Enable_EQ_GFX", u"0");
    // Differs from the document's 7 on purpose: the match below holds only if the slider is
    // skipped.
    config.SetValue(speaker, u"EQ_Slider1", u"2");
    // The record holds "0" for the speaker's master switches the document leaves out. The device
    // gets the same, so that the slider is the only difference left.
    for (const ControlRow& row : ControlTable) {
        if ((row.flags & kControlMasterSwitch) && (row.endpointMask & 1))
            config.SetValue(speaker, std::u16string(row.key), u"0");
    }
    EXPECT_EQ(reader.MatchesCurrentSettings(record), 1) << "the slider of a page that is off is not compared";
}

TEST_F(ProfileDocuments, ApplyingWritesOnlyKnownKeysWithSoundValues)
{
    StartWithDevices();
    struct Case {
        const char* what;
        std::string properties;
        std::vector<std::string> writes;
    } cases[] = {
        {"known keys in document order",
         Property("Enable_EQ_GFX", "1") + Property("EQ_Slider3", "-4"),
         {"Enable_EQ_GFX 1", "EQ_Slider3 -4"}},
        {"a key the table does not hold", Property("GetSupportFeature", "1"), {}},
        {"a float past the float range", Property("HWEQBassControl", "1e999"), {}},
        {"not a number", Property("EQ_Slider1", "3x") + Property("EQ_Slider2", "") + Property("EQ_Slider4", "99999999999"), {}},
        {"a float within 0.03 is left", Property("HWEQBassControl", "0.52"), {}},
        {"a float 0.04 away is written", Property("HWEQBassControl", "0.54"), {"HWEQBassControl 0.540000"}},
        {"a channel outside -1..7", Property("VolumeControl", "0.5", "8"), {}},
    };
    // The starting point for the float cases: 0.52 is 0.02 away and is left alone, 0.54 is 0.04
    // away and is written.
    config.SetValue(speaker, u"HWEQBassControl", u"0.5");
    config.SetValue(speaker, u"EQ_Slider3", u"0");
    for (const Case& c : cases) {
        IXmlObject* root = Parse(Document(c.properties));
        ASSERT_NE(root, nullptr) << c.what;
        // Cleared after the parse and the setup, so that only the writes of Apply are counted.
        config.ClearCalls();
        CProfileReader reader(*driver, nullptr);
        reader.Apply(root, false);
        std::vector<std::string> expected;
        for (const std::string& w : c.writes)
            expected.push_back("set " + std::to_string(speaker) + " " + w);
        // Comparing whole lists checks the order of the writes and also that nothing else was
        // written.
        EXPECT_EQ(Writes(), expected) << c.what;
        root->Release();
        // A case that writes the bass changes the device, so the next one is given the same
        // starting value again.
        config.SetValue(speaker, u"HWEQBassControl", u"0.5");
    }
}

TEST_F(ProfileDocuments, TheDeviceFormatIsOneRecordWhenTwoDifferElseTheOneKey)
{
    config.SetValue(speaker, u"DevChannelNumControl", u"2");
    config.SetValue(speaker, u"DevSampleRateControl", u"48000");
    config.SetValue(speaker, u"DevBitDepthControl", u"16");
    StartWithDevices();
    // The bit depth stays at the device's 16, so at most two of the three format values can
    // differ.
    auto format = [](const char* channels, const char* rate) {
        return Property("DevChannelNumControl", channels) + Property("DevSampleRateControl", rate) +
               Property("DevBitDepthControl", "16");
    };
    int records = 0;
    // Counts every access to the combined record, reads too. It leaves the three single keys
    // unchanged, so the second block below still starts from 2 channels at 48000.
    config.SetProperty(u"DevFormatControl", [&](const DeviceKey&, WCHAR*, BYTE* extra, bool set) {
        ++records;
        return 0;
    });
    {
        IXmlObject* root = Parse(Document(format("6", "44100")));
        CProfileReader reader(*driver, nullptr);
        config.ClearCalls();
        reader.Apply(root, false);
        EXPECT_TRUE(Writes().empty()) << "kept back";
        // The reader carries the format values from Apply to this call, so both must be made on
        // the same reader. Channels (2 to 6) and rate (48000 to 44100) both differ, which gives a
        // single combined write.
        reader.ApplyDeviceFormat(kEndpointSpeaker);
        EXPECT_EQ(Writes().size(), 1u);
        EXPECT_EQ(records, 1);
        root->Release();
    }
    {
        IXmlObject* root = Parse(Document(format("2", "44100")));
        CProfileReader reader(*driver, nullptr);
        config.ClearCalls();
        reader.Apply(root, false);
        // Only the rate differs now, so its own key is written and the combined record is not
        // used.
        reader.ApplyDeviceFormat(kEndpointSpeaker);
        EXPECT_EQ(Writes(), std::vector<std::string>{Set("DevSampleRateControl", "44100")});
        root->Release();
    }
}

// The whole file, byte for byte, against a fixture written out by hand
// (tests/fixtures/panel/Speaker_Night.profile, which the profile_fixture
// test also reads with Python's ElementTree).
TEST_F(ProfileDocuments, ASavedSpeakerProfileEqualsTheFixture)
{
    // The treble needs the float kind as well, as it is given the fraction -1.25 below.
    config.SetKind(u"HWEQTrebleControl", FakeKind::Float);
    config.SetValue(speaker, u"HWEQBassControl", u"3");
    config.SetValue(speaker, u"HWEQTrebleControl", u"-1.25");
    config.SetValue(speaker, u"Enable_EQ_GFX", u"1");
    config.SetValue(speaker, u"EQ_Slider1", u"3");
    config.SetValue(speaker, u"EQ_Slider10", u"-12");
    config.SetValue(speaker, u"Enable_SMART_VOLUME_GFX", u"0");
    config.SetValue(speaker, u"VolumeControl", u"0.5");
    config.SetValue(speaker, u"MuteControl", u"1");
    config.SetValue(speaker, u"__Balance", u"20");
    StartWithDevices();
    const std::u16string path = std::u16string(kFolder) + u"Night.profile";
    ASSERT_NE(WriteUserProfileDocument(*driver, path), 0);
    // Opened as binary so that line ends are compared as they are. If the fixture cannot be
    // opened, the stream stays empty and the comparison fails.
    std::ifstream in(std::string(KX_FIXTURES_DIR) + "/panel/Speaker_Night.profile", std::ios::binary);
    std::stringstream fixture;
    fixture << in.rdbuf();
    EXPECT_EQ(kx::test::GetFile(path), fixture.str());
}
