// Device records: probing, the capture pass's types, roles, default and
// current devices, labels, the channel probe, the endpoint-name mappings.
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"

#include <cstring>

using namespace kx::apptest;

namespace {

// Fixture for the record tests. Endpoints and their property texts go into config before
// StartWithDevices, because the driver reads them while it starts; later changes need
// RefreshDeviceList or UpdateDefaultDevices to show.
class DeviceRecords : public DeviceAccessTest {
protected:
    std::vector<DeviceKey> Keys()
    {
        std::vector<DeviceKey> keys;
        for (const auto& r : driver->Records())
            keys.push_back(r->key);
        return keys;
    }
};

TEST(EndpointNameMappings, ExactNamesPrefixesAndTypeNames)
{
    EXPECT_EQ(EndpointTypeFromText(u"SpeakerEQ"), -1);
    // The prefix lookup accepts text that starts with an endpoint name, so a panel name such as
    // SpeakerEQ still gives Speaker's type 1; the exact lookup answers -1 for it.
    EXPECT_EQ(EndpointTypeFromName(u"SpeakerEQ"), 1);
    // Some names begin with a shorter name, and the longer must win: SpeakerQuarterEQ gives 12 and
    // not Speaker's 1, SPDIFInRCAVol gives 11 and not SPDIFIn's 104. Case matters in both lookups,
    // so speaker gives -1.
    struct Case {
        const char16_t* text;
        int exact;
        int prefix;
    } cases[] = {
        {u"Speaker", 1, 1},          {u"SpeakerQuarterEQ", -1, 12}, {u"SpeakerQuarter", 12, 12},
        {u"SPDIFInRCAVol", -1, 11},  {u"SPDIFInVol", -1, 104},      {u"SPDIFIn", 104, 104},
        {u"DesktopMicAEC", -1, 10},  {u"MicInAGC", -1, 2},          {u"speaker", -1, -1},
        {u"AGC", -1, -1},            {u"", -1, -1},                 {u"HDMI", 9, 9},
        {u"HeadPhoneZorvelCarolix", -1, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EndpointTypeFromText(c.text), c.exact) << Narrow(c.text);
        EXPECT_EQ(EndpointTypeFromName(c.text), c.prefix) << Narrow(c.text);
    }
    EXPECT_EQ(Narrow(EndpointTypeName(104)), "SPDIFIn");
    EXPECT_EQ(Narrow(EndpointTypeName(5)), "Unknown");
}

TEST_F(DeviceRecords, ProbingAcceptsSevenFeaturePiecesAndTheCapturePassRenamesSpdifTypes)
{
    // The seven numbers are split at the commas. Counted from zero, piece 0 becomes effectWord
    // (5), piece 4 surroundWord (9) and piece 6 extraWord (3).
    config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\a", u"5,0,0,0,9,0,3");
    // The gap between the two commas is not counted as a piece, so 1,2,3,4,,6,7 falls one short
    // and the endpoint gets no record.
    config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\b", u"1,2,3,4,,6,7");  // six pieces
    // An output type found in the capture flow is stored as kEndpointSpdifIn, and so is the RCA
    // input below; the type in the key can therefore differ from the one the endpoint was added
    // with.
    config.AddEndpoint(kEndpointSpdifOut, kStateActive, u"usb\\c", u"0,0,0,0,0,0,0", kCaptureFlow);
    config.AddEndpoint(kEndpointSpdifInRca, kStateUnplugged, u"usb\\d", u"0,0,0,0,0,0,0", kCaptureFlow);
    config.AddEndpoint(kEndpointMicIn, 16, u"usb\\e");  // an unknown state
    const LONG noId = config.AddEndpoint(kEndpointLineIn, kStateActive);
    config.RemoveValue(noId, u"GetDeviceID");
    StartWithDevices();
    const std::vector<DeviceKey> keys = Keys();
    // Of six endpoints three are kept. The headphone fails on its pieces, the microphone on its
    // state and the line input on its absent GetDeviceID, while being unplugged does not keep the
    // RCA input out.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].type, kEndpointSpeaker);
    EXPECT_EQ(keys[1].type, kEndpointSpdifIn);
    EXPECT_EQ(keys[1].flow, kCaptureFlow);
    EXPECT_EQ(keys[2].type, kEndpointSpdifIn);
    const DeviceRecord& speaker = *driver->Records()[0];
    EXPECT_EQ(speaker.effectWord, 5u);
    EXPECT_EQ(speaker.surroundWord, 9u);
    EXPECT_EQ(speaker.extraWord, 3u);
    EXPECT_EQ(Narrow(speaker.deviceId), "usb\\a");
    // Counting takes only active endpoints whose probe succeeds.
    EXPECT_EQ(driver->CountUsableDevices(), 2);
}

TEST_F(DeviceRecords, RolesDefaultsAndTheCurrentDevice)
{
    // The render-device queries look at the first render record without moving on to an active
    // one, so putting this disabled endpoint first decides what they answer.
    const LONG spdif = config.AddEndpoint(kEndpointSpdifOut, kStateDisabled);
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
    config.SetValue(headphone, u"DefaultDeviceControl", u"1");
    config.SetValue(mic, u"DefaultDeviceControl", u"1");
    config.SetValue(speaker, u"GetDeviceFriendlyName", u"Speakers (Headset)");
    IDriverInstance& d = StartWithDevices();
    EXPECT_EQ(Narrow(d.GetRenderDeviceName()), "") << "the first render device is the disabled S/PDIF out";
    EXPECT_EQ(d.HasRenderDevice(), 0);
    EXPECT_EQ(Narrow(d.GetSpeakerDeviceName()), "Speaker");
    EXPECT_EQ(Narrow(d.GetDefaultRenderName()), "HeadPhone");
    EXPECT_EQ(Narrow(d.GetDefaultCaptureName()), "MicIn");
    EXPECT_EQ(Narrow(d.GetCurrentDeviceName()), "HeadPhone") << "the default render device comes first";
    EXPECT_EQ(d.GetActiveDeviceCount(), 3);
    EXPECT_EQ(d.GetDeviceCount(), 4);
    EXPECT_EQ(d.GetEndpointState(u"SPDIFOut"), kStateDisabled);
    EXPECT_EQ(d.GetEndpointState(u"LineIn"), 0);
    std::vector<int> types;
    EXPECT_EQ(d.CollectDefaultRenderType(types), (std::vector<int>{kEndpointHeadPhone}));
    // Starting at -1 lets a lookup that finds no active endpoint be told by its id; the call
    // returns a usable pointer in that case too.
    DeviceKey key{-1, -1, -1, -1};
    EXPECT_EQ(d.GetDeviceKeyByType(&key, kEndpointSpdifOut)->id, -1) << "no active S/PDIF out";
    EXPECT_EQ(d.GetDeviceKeyByType(&key, kEndpointSpeaker)->id, speaker);
    (void)spdif;

    // The last panel shown wins over the default; an inactive one falls back.
    services.lastApoName = u"SpeakerEQ";
    d.RefreshDeviceList();
    EXPECT_EQ(Narrow(d.GetCurrentDeviceName()), "Speaker");
    EXPECT_EQ(Narrow(services.audioDevice), "Speakers (Headset)");
    services.lastApoName = u"SPDIFOutVol";
    d.RefreshDeviceList();
    EXPECT_EQ(Narrow(d.GetCurrentDeviceName()), "HeadPhone");

    // A failing CreateDeviceList keeps the records.
    config.SetCreateDeviceListResult(5);
    d.RefreshDeviceList();
    EXPECT_EQ(d.GetDeviceCount(), 4);
}

TEST_F(DeviceRecords, SelectingAnInactiveEndpointClearsTheCurrentDeviceAndReportsNothingSelected)
{
    config.AddEndpoint(kEndpointSpdifOut, kStateUnplugged);
    config.SetValue(config.AddEndpoint(kEndpointSpeaker, kStateActive), u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    ASSERT_EQ(Narrow(d.GetCurrentDeviceName()), "Speaker");
    EXPECT_EQ(d.SelectDeviceByName(u"SpeakerVol"), 0) << "already current";
    EXPECT_EQ(Narrow(d.GetDeviceLabel(u"Speaker")), "SpeakerVol");
    // The answer 0 does not mean that nothing happened: the unplugged endpoint is refused, and the
    // current device is cleared as well. Selecting the speaker afterwards is a change again and
    // gives 1.
    EXPECT_EQ(d.SelectDeviceByName(u"SPDIFOutVol"), 0);
    EXPECT_EQ(Narrow(d.GetCurrentDeviceName()), "");
    EXPECT_EQ(d.SelectDeviceByName(u"SpeakerEQ"), 1);
    EXPECT_EQ(Narrow(d.GetDeviceLabel(u"Speaker")), "SpeakerEQ");
    // There is no headphone endpoint here; the label falls back to the type's name plus Vol. The
    // argument must be a plain endpoint name, so SpeakerEQ in the next line finds no label.
    EXPECT_EQ(Narrow(d.GetDeviceLabel(u"HeadPhone")), "HeadPhoneVol");
    EXPECT_EQ(Narrow(d.GetDeviceLabel(u"SpeakerEQ")), "");
}

TEST_F(DeviceRecords, UnlabelledSpeakerGivesSpeakerVol)
{
    config.AddEndpoint(kEndpointSpeaker, kStateActive);
    IDriverInstance& d = StartWithDevices();
    EXPECT_EQ(Narrow(d.GetDeviceLabel(u"Speaker")), "SpeakerVol");
}

TEST_F(DeviceRecords, DefaultDevicesAreSetForBothRolesAndAFailedWriteReportsNothingDone)
{
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive);
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    EXPECT_EQ(d.SetDefaultRenderByName(u"Speaker"), 0) << "already the default";
    EXPECT_EQ(d.SetDefaultRenderByName(u"MicIn"), 0) << "not a render type";
    // Both refusals come before any write, so the log is still untouched.
    EXPECT_TRUE(config.Calls().empty());
    EXPECT_EQ(d.SetDefaultRenderByName(u"HeadPhone"), 1);
    EXPECT_EQ(config.Calls(), (std::vector<std::string>{"set 2 DefaultDeviceControl 1 x0",
                                                        "set 2 DefaultDeviceControl 1 x2"}));
    EXPECT_EQ(Narrow(d.GetDefaultRenderName()), "HeadPhone");
    config.SetResult(u"DefaultDeviceControl", 0x80004005);
    EXPECT_EQ(d.SetDefaultCaptureByName(u"MicIn"), 0) << "the write failed";
    EXPECT_EQ(Narrow(d.GetDefaultCaptureName()), "");
    (void)headphone;
    (void)mic;
}

TEST_F(DeviceRecords, UpdatingTheDefaultsReportsEveryChange)
{
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive);
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    EXPECT_EQ(d.UpdateDefaultDevices(), 0);
    config.SetValue(speaker, u"DefaultDeviceControl", u"0");
    config.SetValue(headphone, u"DefaultDeviceControl", u"1");
    // The result is a flag and not a count: the speaker loses the default and the headphone gains
    // it, yet the answer is 1. Losing the default without a successor also counts as a change.
    EXPECT_EQ(d.UpdateDefaultDevices(), 1);
    EXPECT_EQ(Narrow(d.GetDefaultRenderName()), "HeadPhone");
    config.SetValue(headphone, u"DefaultDeviceControl", u"0");
    EXPECT_EQ(d.UpdateDefaultDevices(), 1);
    EXPECT_EQ(Narrow(d.GetDefaultRenderName()), "");
}

TEST_F(DeviceRecords, TheChannelProbeTriesEightSixFourTwoAndKeepsTheFirstAccepted)
{
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.SetValue(speaker, u"DefaultDeviceControl", u"1");
    std::vector<int> asked;
    int accept = 6;
    // extra holds the format asked about: channels at byte 0, bits at 2, rate at 4. The answer is
    // the text 1 or 0, since the return value is 0 either way. accept is captured by reference, so
    // assigning it later changes the answers.
    config.SetProperty(u"IsSupportFormat", [&](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
        USHORT channels = 0, bits = 0;
        ULONG rate = 0;
        std::memcpy(&channels, extra, 2);
        std::memcpy(&bits, extra + 2, 2);
        std::memcpy(&rate, extra + 4, 4);
        EXPECT_EQ(bits, 16);
        EXPECT_EQ(rate, 44100u);
        asked.push_back(channels);
        value[0] = channels == accept ? u'1' : u'0';
        return 0;
    });
    IDriverInstance& d = StartWithDevices();
    EXPECT_EQ(d.GetMaxChannelCount(1), 6);
    EXPECT_EQ(asked, (std::vector<int>{8, 6}));
    EXPECT_EQ(d.GetMaxChannelCount(0), 6) << "kept";
    EXPECT_EQ(asked.size(), 2u);
    accept = 0;
    d.RefreshDeviceList();
    // Clearing after the refresh keeps anything asked by the refresh itself out of the list. Two
    // full rounds of four then make 8, because a result of 0 is not kept.
    asked.clear();
    EXPECT_EQ(d.GetMaxChannelCount(1), 0);
    EXPECT_EQ(asked, (std::vector<int>{8, 6, 4, 2}));
    d.GetMaxChannelCount(1);
    EXPECT_EQ(asked.size(), 8u) << "nothing accepted: probed again";
}

TEST_F(DeviceRecords, CapabilityFlagsAndTheHeadphoneAmplifier)
{
    const LONG speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"pci\\x");
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\y");
    const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\z");
    config.SetValue(speaker, u"IsSupportDolbyDigitalLive", u"1");
    config.SetValue(speaker, u"IsSupportDTSInteractive", u"2");
    // Having the property is what counts here, not its value: bass and treble at 0 give hardwareEq
    // 1, and AGCControl at 0 gives gainControl 1. The Dolby and DTS flags do go by the value.
    config.SetValue(speaker, u"HWEQBassControl", u"0");
    config.SetValue(speaker, u"HWEQTrebleControl", u"0");
    config.SetValue(headphone, u"HWEQBassControl", u"0");
    config.SetValue(speaker, u"AGCControl", u"0");
    config.SetValue(mic, u"BoostControl", u"10");
    config.SetValue(mic, u"AGCControl", u"1");
    config.SetValue(headphone, u"HPAmplifierControl", u"-3");
    IDriverInstance& d = StartWithDevices();
    // r refers to the driver's own list, so indexing it after the refresh reads the current
    // records, in the order the endpoints were added: speaker 0, headphone 1, microphone 2.
    const auto& r = driver->Records();
    EXPECT_EQ(r[0]->dolbyDigitalLive, 1);
    EXPECT_EQ(r[0]->dtsInteractive, 0) << "only the value 1 counts";
    EXPECT_EQ(r[0]->hardwareEq, 1);
    EXPECT_EQ(r[1]->hardwareEq, 0) << "treble missing";
    EXPECT_EQ(r[2]->microphoneBoost, 1);
    EXPECT_EQ(r[0]->gainControl, 1);
    EXPECT_EQ(d.IsHeadphoneAmplifierAvailable(), 1);

    // Before Vista: a USB microphone offers no boost, a device that is not USB no AGC.
    services.vista = FALSE;
    config.RemoveValue(headphone, u"HPAmplifierControl");
    d.RefreshDeviceList();
    EXPECT_EQ(r[2]->microphoneBoost, 0);
    EXPECT_EQ(r[2]->gainControl, 1);
    EXPECT_EQ(r[0]->gainControl, 0);
    EXPECT_EQ(d.IsHeadphoneAmplifierAvailable(), 0);
}

}  // namespace
