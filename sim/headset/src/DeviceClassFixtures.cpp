// Fixture devices shaped after the USB audio devices people plug in:
// telephony and narrowband headsets, a conference speakerphone, a webcam
// microphone, small audio interfaces, and the designs the driver refuses.
// Each descriptor set follows the layouts of the USB Audio Class 1.0 and
// 2.0 documents (and their examples: a USB headset with a side-tone mix,
// a speakerphone, a microphone, a clock domain with two sources).
#include "headset/Fixtures.h"

#include "DescriptorBuilders.h"

#include <string>

namespace headset {

namespace {

using namespace build;

constexpr UCHAR A = USB_DEVICE_CLASS_AUDIO;
constexpr UCHAR AC = uac::SUBCLASS_AUDIOCONTROL;
constexpr UCHAR AS = uac::SUBCLASS_AUDIOSTREAMING;
constexpr UCHAR V2 = uac::PROTOCOL_VERSION_2;
constexpr UCHAR kMidiStreamingSubclass = 0x03;
constexpr UCHAR kVideoClass = 0x0E;
constexpr UCHAR kVideoControlSubclass = 0x01;
constexpr UCHAR kVideoStreamingSubclass = 0x02;
constexpr UCHAR kVideoInterfaceCollection = 0x03;
constexpr USHORT kTerminalSpeakerphone = 0x0405;  // echo-cancelling speakerphone
constexpr USHORT kTerminalLineConnector = uac::TT_LINE_CONNECTOR;

constexpr ULONG kMasterMuteVolume10 = 0x03;  // class 1.0 bitmap: mute, volume
constexpr ULONG kMuteVolume20 = 0x0F;        // class 2.0 word: mute and volume read/write
constexpr ULONG kVolume20 = 0x0C;
constexpr ULONG kInputGainPad20 = 0x3u << 22;  // control 12, read/write
constexpr ULONG kInputGain20 = 0x3u << 20;     // control 11, read/write

// The stereo headset's button report, for the devices with call buttons.
Bytes HidButtons(UCHAR interfaceNumber, UCHAR endpoint)
{
    const Bytes report = ButtonReportDescriptor();
    return Cat({Interface(interfaceNumber, 0, 1, USB_DEVICE_CLASS_HUMAN_INTERFACE, 0, 0),
                HidDescriptor(USHORT(report.size())), Endpoint(endpoint, USB_ENDPOINT_TYPE_INTERRUPT, 1, 10)});
}

// One class 1.0 streaming interface: the zero-bandwidth setting, then one
// setting per format descriptor (with a sampling-frequency control).
struct Setting10 {
    Bytes format;
    USHORT maxPacket;
};
Bytes Streaming10(UCHAR number, UCHAR terminal, UCHAR address, UCHAR attributes, const std::vector<Setting10>& settings)
{
    Bytes body = Interface(number, 0, 0, A, AS, 0);
    UCHAR alternate = 1;
    for (const Setting10& s : settings)
        body = Cat({body, Interface(number, alternate++, 1, A, AS, 0), AsGeneral10(terminal), s.format,
                    AudioEndpoint10(address, attributes, s.maxPacket, 1, 0, 0), EndpointGeneral10(0x01)});
    return body;
}

Fixture Finish(const char* name, Bytes device, UCHAR interfaces, const Bytes& body, const char16_t* product)
{
    Fixture f;
    f.name = name;
    f.descriptors.device = std::move(device);
    f.descriptors.configuration = Configuration(interfaces, body, 50);
    f.descriptors.strings = {u"KELVANEX Audio", product, u"KX0100"};
    return f;
}

}  // namespace

Fixture TelephonyHeadset(ULONG rate)
{
    // Playback: IT 1 (streaming, mono) -> FU 2 -> OT 3 (headset).
    // Capture:  IT 4 (microphone) -> FU 5 -> OT 6 (streaming).
    Bytes ac = AudioControl10({1, 2}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 1, 0x0000),
        FeatureUnit10(2, 1, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(3, uac::TT_HEADSET, 2),
        InputTerminal10(4, uac::TT_MICROPHONE, 1, 0x0000),
        FeatureUnit10(5, 4, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(6, uac::TT_USB_STREAMING, 5),
    });
    const USHORT packet = MaxPacket(rate, 1000, 2);
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), ac,
        Streaming10(1, 1, 0x01, kAdaptiveIsoch, {{FormatType10(1, 2, 16, {rate}), packet}}),
        Streaming10(2, 6, 0x82, kAsyncIsoch, {{FormatType10(1, 2, 16, {rate}), packet}}),
        HidButtons(3, 0x83),
    });
    Fixture f = Finish("telephony_headset_uac1", DeviceDescriptor(0x0110, 0, 0, 0, 0x5001), 4, body,
                       u"KX Office Headset");
    if (rate != 16000)
        f.name = "telephony_headset_" + std::to_string(rate) + "_uac1";
    f.settings.ranges = {{2, uac::FU_VOLUME, -11520, 0, 256, -2560}, {5, uac::FU_VOLUME, -2816, 3072, 256, 0}};
    return f;
}

Fixture NarrowbandHeadset()
{
    // As the telephony headset, with one rate per alternate setting on both
    // interfaces: 8 kHz (setting 1) and 16 kHz (setting 2).
    Bytes ac = AudioControl10({1, 2}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 1, 0x0000),
        FeatureUnit10(2, 1, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(3, uac::TT_HEADSET, 2),
        InputTerminal10(4, uac::TT_MICROPHONE, 1, 0x0000),
        FeatureUnit10(5, 4, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(6, uac::TT_USB_STREAMING, 5),
    });
    const std::vector<Setting10> settings = {{FormatType10(1, 2, 16, {8000}), MaxPacket(8000, 1000, 2)},
                                             {FormatType10(1, 2, 16, {16000}), MaxPacket(16000, 1000, 2)}};
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), ac,
        Streaming10(1, 1, 0x01, kAdaptiveIsoch, settings),
        Streaming10(2, 6, 0x82, kAsyncIsoch, settings),
        HidButtons(3, 0x83),
    });
    Fixture f = Finish("narrowband_headset_uac1", DeviceDescriptor(0x0110, 0, 0, 0, 0x5002), 4, body,
                       u"KX Narrowband Headset");
    f.settings.ranges = {{2, uac::FU_VOLUME, -11520, 0, 256, -2560}, {5, uac::FU_VOLUME, -2816, 3072, 256, 0}};
    return f;
}

Fixture Speakerphone()
{
    // Playback: IT 1 (streaming, mono) -> FU 2 -> OT 3 (speakerphone).
    // Capture:  IT 4 (speakerphone) -> FU 5 -> OT 6 (streaming).
    // Both settings take any rate of a continuous range.
    Bytes ac = AudioControl10({1, 2}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 1, 0x0000),
        FeatureUnit10(2, 1, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(3, kTerminalSpeakerphone, 2),
        InputTerminal10(4, kTerminalSpeakerphone, 1, 0x0000),
        FeatureUnit10(5, 4, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(6, uac::TT_USB_STREAMING, 5),
    });
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), ac,
        Streaming10(1, 1, 0x01, kAdaptiveIsoch, {{ContinuousFormatType10(1, 2, 16, 6400, 96000), MaxPacket(96000, 1000, 2)}}),
        Streaming10(2, 6, 0x82, kAsyncIsoch, {{ContinuousFormatType10(1, 2, 16, 4990, 55010), MaxPacket(55010, 1000, 2)}}),
    });
    Fixture f = Finish("speakerphone_uac1", DeviceDescriptor(0x0110, 0, 0, 0, 0x5003), 3, body,
                       u"KX Conference Speakerphone");
    f.settings.ranges = {{2, uac::FU_VOLUME, -12800, 1536, 256, -1536}, {5, uac::FU_VOLUME, -2816, 3072, 256, 0}};
    return f;
}

Fixture FeedbackInterface()
{
    // A two-in, two-out line interface. Playback: IT 1 (streaming) -> FU 2
    // -> OT 3 (line out); capture: IT 4 (line in) -> FU 5 -> OT 6
    // (streaming). The playback endpoint is asynchronous and names its
    // class 1.0 synch endpoint (0x81, plain isochronous IN) in
    // bSynchAddress; the playback interface comes before the capture one.
    Bytes ac = AudioControl10({1, 2}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 2, 0x0003),
        FeatureUnit10(2, 1, 1, {0x01, 0x02, 0x02}),
        OutputTerminal10(3, kTerminalLineConnector, 2),
        InputTerminal10(4, kTerminalLineConnector, 2, 0x0003),
        FeatureUnit10(5, 4, 1, {0x01, 0x02, 0x02}),
        OutputTerminal10(6, uac::TT_USB_STREAMING, 5),
    });
    const std::vector<ULONG> rates = {44100, 48000};
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), ac,
        Interface(1, 0, 0, A, AS, 0),
        Interface(1, 1, 2, A, AS, 0), AsGeneral10(1), FormatType10(2, 2, 16, rates),
        AudioEndpoint10(0x01, kAsyncIsoch, MaxPacket(48000, 1000, 4), 1, 0, 0x81), EndpointGeneral10(0x01),
        AudioEndpoint10(0x81, kSynchIsoch10, 3, 1, 2, 0),
        Interface(2, 0, 0, A, AS, 0),
        Interface(2, 1, 1, A, AS, 0), AsGeneral10(6), FormatType10(2, 2, 16, rates),
        AudioEndpoint10(0x82, kAsyncIsoch, MaxPacket(48000, 1000, 4), 1, 0, 0), EndpointGeneral10(0x01),
    });
    Fixture f = Finish("feedback_interface_uac1", DeviceDescriptor(0x0110, 0, 0, 0, 0x5004), 3, body,
                       u"KX Line Interface 2x2");
    f.settings.ranges = {{2, uac::FU_VOLUME, -24576, 0, 256, 0}, {5, uac::FU_VOLUME, -24576, 3072, 256, 0}};
    return f;
}

Fixture WebcamMicrophone()
{
    // A camera: video control (camera terminal -> output terminal) and one
    // video streaming interface, then a class 1.0 microphone function: IT 1
    // (microphone) -> FU 2 -> OT 3 (streaming), one rate per setting.
    ByteWriter vc;
    vc.U16(0x0100).U16(13 + 18 + 9).U32(48000000).U8(1).U8(1);
    Bytes videoHeader = Cs(uac::CS_INTERFACE, 0x01, vc.Bytes());
    ByteWriter camera;
    camera.U8(1).U16(0x0201).U8(0).U8(0).U16(0).U16(0).U16(0).U8(3).U8(0).U8(0).U8(0);
    ByteWriter videoOut;
    videoOut.U8(2).U16(0x0101).U8(0).U8(1).U8(0);
    ByteWriter vsHeader;
    vsHeader.U8(0).U16(14).U8(0x81).U8(0).U8(2).U8(0).U8(0).U8(0).U8(0).U8(0);
    Bytes ac = AudioControl10({3}, {
        InputTerminal10(1, uac::TT_MICROPHONE, 1, 0x0000),
        FeatureUnit10(2, 1, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(3, uac::TT_USB_STREAMING, 2),
    });
    Bytes body = Cat({
        Association(0, 2, kVideoClass, kVideoInterfaceCollection, 0),
        Interface(0, 0, 1, kVideoClass, kVideoControlSubclass, 0), videoHeader,
        Cs(uac::CS_INTERFACE, 0x02, camera.Bytes()), Cs(uac::CS_INTERFACE, 0x03, videoOut.Bytes()),
        Endpoint(0x83, USB_ENDPOINT_TYPE_INTERRUPT, 16, 8),
        Interface(1, 0, 0, kVideoClass, kVideoStreamingSubclass, 0), Cs(uac::CS_INTERFACE, 0x01, vsHeader.Bytes()),
        Interface(1, 1, 1, kVideoClass, kVideoStreamingSubclass, 0),
        Endpoint(0x81, USB_ENDPOINT_TYPE_ISOCHRONOUS | USB_ENDPOINT_SYNC_ASYNCHRONOUS, 0x0C00, 1),
        Association(2, 2, A, 0, 0),
        Interface(2, 0, 0, A, AC, 0), ac,
        Streaming10(3, 3, 0x84, kAsyncIsoch,
                    {{FormatType10(1, 2, 16, {48000}), MaxPacket(48000, 1000, 2)},
                     {FormatType10(1, 2, 16, {16000}), MaxPacket(16000, 1000, 2)}}),
    });
    // High speed: the audio endpoints poll every 8 microframes (bInterval 4).
    for (size_t at = 0; at + 9 <= body.size(); at += body[at] ? body[at] : 1)
        if (body[at] == 9 && body[at + 1] == USB_ENDPOINT_DESCRIPTOR_TYPE && body[at + 2] == 0x84)
            body[at + 6] = 4;
    Fixture f = Finish("webcam_microphone_uac1", DeviceDescriptor(0x0200, 0xEF, 0x02, 0x01, 0x5005), 4, body,
                       u"KX Webcam");
    f.settings.highSpeed = true;
    f.settings.ranges = {{2, uac::FU_VOLUME, -2816, 3072, 256, 0}};
    return f;
}

Fixture MidiAndAudioInterface()
{
    // A MIDI function (class 1.0 AudioControl header listing its MIDI
    // streaming interface 1) before a class 2.0 audio function on
    // interfaces 2 to 4: clock 10; playback IT 11 (streaming) -> FU 12 ->
    // OT 13 (line out); capture IT 14 (line in) -> FU 15 -> OT 16.
    constexpr UCHAR kClock = 10;
    ByteWriter ms;
    ms.U16(0x0100).U16(7 + 6 + 9);
    ByteWriter jackIn;
    jackIn.U8(0x01).U8(1).U8(0);
    ByteWriter jackOut;
    jackOut.U8(0x01).U8(2).U8(1).U8(1).U8(1).U8(0);
    const std::vector<ULONG> rates = {44100, 48000, 96000};
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), AudioControl10({1}, {}),
        Interface(1, 0, 2, A, kMidiStreamingSubclass, 0), Cs(uac::CS_INTERFACE, 0x01, ms.Bytes()),
        Cs(uac::CS_INTERFACE, 0x02, jackIn.Bytes()), Cs(uac::CS_INTERFACE, 0x03, jackOut.Bytes()),
        AudioEndpoint10(0x02, USB_ENDPOINT_TYPE_BULK, 512, 0, 0, 0), Cs(uac::CS_ENDPOINT, 0x01, {1, 1}),
        AudioEndpoint10(0x83, USB_ENDPOINT_TYPE_BULK, 512, 0, 0, 0), Cs(uac::CS_ENDPOINT, 0x01, {1, 2}),
        Association(2, 3, A, 0, V2),
        Interface(2, 0, 0, A, AC, V2),
        AudioControl20({
            ClockSource20(kClock),
            InputTerminal20(11, uac::TT_USB_STREAMING, kClock, 2, 0x3),
            FeatureUnit20(12, 11, {kMuteVolume20, kVolume20, kVolume20}),
            OutputTerminal20(13, kTerminalLineConnector, 12, kClock),
            InputTerminal20(14, kTerminalLineConnector, kClock, 2, 0x3),
            FeatureUnit20(15, 14, {kMuteVolume20, kVolume20, kVolume20}),
            OutputTerminal20(16, uac::TT_USB_STREAMING, 15, kClock),
        }),
        Interface(3, 0, 0, A, AS, V2),
        Interface(3, 1, 2, A, AS, V2), AsGeneral20(11, 2, 0x3), FormatType20(3, 24),
        Endpoint(0x01, kAsyncIsoch, MaxPacket(96000, 8000, 6), 1), EndpointGeneral20(),
        Endpoint(0x81, kFeedbackIsoch, 4, 4),
        Interface(4, 0, 0, A, AS, V2),
        Interface(4, 1, 1, A, AS, V2), AsGeneral20(16, 2, 0x3), FormatType20(3, 24),
        Endpoint(0x82, kAsyncIsoch, MaxPacket(96000, 8000, 6), 1), EndpointGeneral20(),
    });
    Fixture f = Finish("midi_interface_uac2", DeviceDescriptor(0x0200, 0xEF, 0x02, 0x01, 0x5006), 5, body,
                       u"KX Studio Interface");
    f.settings.highSpeed = true;
    f.settings.rates = {{kClock, rates}};
    f.settings.ranges = {{12, uac::FU_VOLUME, -32512, 0, 256, 0}, {15, uac::FU_VOLUME, -32512, 0, 256, 0}};
    return f;
}

// A class 2.0 headset of one headphone pair and one microphone whose
// feature unit has `microphoneControls` (master word).
// Playback: IT 1 (streaming) -> FU 2 -> OT 3 (headphones); capture: IT 4
// (microphone) -> FU 5 -> OT 6 (streaming).
constexpr UCHAR kSmallHeadsetClock20 = 8;
Bytes SmallHeadset20(ULONG microphoneControls)
{
    constexpr UCHAR kClock = kSmallHeadsetClock20;
    return Cat({
        Association(0, 3, A, 0, V2),
        Interface(0, 0, 0, A, AC, V2),
        AudioControl20({
            ClockSource20(kClock),
            InputTerminal20(1, uac::TT_USB_STREAMING, kClock, 2, 0x3),
            FeatureUnit20(2, 1, {kMuteVolume20, kVolume20, kVolume20}),
            OutputTerminal20(3, uac::TT_HEADPHONES, 2, kClock),
            InputTerminal20(4, uac::TT_MICROPHONE, kClock, 1, 0x4),
            FeatureUnit20(5, 4, {microphoneControls, 0}),
            OutputTerminal20(6, uac::TT_USB_STREAMING, 5, kClock),
        }),
        Interface(1, 0, 0, A, AS, V2),
        Interface(1, 1, 2, A, AS, V2), AsGeneral20(1, 2, 0x3), FormatType20(2, 16),
        Endpoint(0x01, kAsyncIsoch, MaxPacket(48000, 8000, 4), 1), EndpointGeneral20(),
        Endpoint(0x81, kFeedbackIsoch, 4, 4),
        Interface(2, 0, 0, A, AS, V2),
        Interface(2, 1, 1, A, AS, V2), AsGeneral20(6, 1, 0x4), FormatType20(2, 16),
        Endpoint(0x82, kAsyncIsoch, MaxPacket(48000, 8000, 2), 1), EndpointGeneral20(),
    });
}

Fixture GainPadHeadset()
{
    // The microphone feature unit (mute, volume, gain pad) declares an
    // input gain pad the device does not implement (every request on it
    // stalls).
    Fixture f = Finish("gain_pad_headset_uac2", DeviceDescriptor(0x0200, 0xEF, 0x02, 0x01, 0x5007), 3,
                       SmallHeadset20(kMuteVolume20 | kInputGainPad20), u"KX Gaming Headset");
    f.settings.highSpeed = true;
    f.settings.rates = {{kSmallHeadsetClock20, {48000}}};
    f.settings.ranges = {{2, uac::FU_VOLUME, -16384, 0, 128, -3072}, {5, uac::FU_VOLUME, -3072, 6144, 256, 0}};
    f.settings.absent = {{5, 12}};
    return f;
}

Fixture MicBoostHeadset()
{
    // The microphone feature unit (mute, volume, input gain) boosts the
    // microphone by 0 to +30 dB in 10 dB steps.
    Fixture f = Finish("mic_boost_headset_uac2", DeviceDescriptor(0x0200, 0xEF, 0x02, 0x01, 0x500B), 3,
                       SmallHeadset20(kMuteVolume20 | kInputGain20), u"KX Voice Headset");
    f.settings.highSpeed = true;
    f.settings.rates = {{kSmallHeadsetClock20, {48000}}};
    f.settings.ranges = {{2, uac::FU_VOLUME, -16384, 0, 128, -3072},
                         {5, uac::FU_VOLUME, -3072, 6144, 256, 0},
                         {5, uac::FU_INPUT_GAIN, 0, 7680, 2560, 0}};
    return f;
}

Fixture SideToneHeadset(const UCHAR ids[8])
{
    // The class 1.0 headset example with a side-tone mix and a record
    // selector: playback IT a (streaming) and the microphone IT b meet in
    // mixer c -> FU d -> OT e (headphones); the microphone -> FU f, and
    // selector g records f or the mix c -> OT h (streaming).
    const UCHAR a = ids[0], b = ids[1], c = ids[2], d = ids[3], e = ids[4], g = ids[6], h = ids[7];
    const UCHAR fid = ids[5];
    ByteWriter mixer;
    // Inputs a (2 ch) and b (1 ch), two outputs; a's channels straight
    // through and b to both: programmable gains on the crossings.
    mixer.U8(c).U8(2).U8(a).U8(b).U8(2).U16(0x0003).U8(0).U8(0x9C).U8(0);
    ByteWriter selector;
    selector.U8(g).U8(2).U8(fid).U8(c).U8(0);
    Bytes ac = AudioControl10({1, 2}, {
        InputTerminal10(a, uac::TT_USB_STREAMING, 2, 0x0003),
        InputTerminal10(b, uac::TT_MICROPHONE, 1, 0x0000),
        Cs(uac::CS_INTERFACE, uac::AC_MIXER_UNIT, mixer.Bytes()),
        FeatureUnit10(d, c, 1, {0x01, 0x02, 0x02}),
        OutputTerminal10(e, uac::TT_HEADPHONES, d),
        FeatureUnit10(fid, b, 1, {kMasterMuteVolume10, 0}),
        Cs(uac::CS_INTERFACE, uac::AC_SELECTOR_UNIT, selector.Bytes()),
        OutputTerminal10(h, uac::TT_USB_STREAMING, g),
    });
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), ac,
        Interface(1, 0, 0, A, AS, 0),
        Interface(1, 1, 2, A, AS, 0), AsGeneral10(a), FormatType10(2, 2, 16, {48000}),
        AudioEndpoint10(0x01, kAsyncIsoch, MaxPacket(48000, 1000, 4), 1, 0, 0x81), EndpointGeneral10(0x01),
        AudioEndpoint10(0x81, kFeedbackIsoch, 3, 1, 2, 0),
        Interface(2, 0, 0, A, AS, 0),
        Interface(2, 1, 1, A, AS, 0), AsGeneral10(h), FormatType10(2, 2, 16, {48000}),
        AudioEndpoint10(0x82, kAsyncIsoch, MaxPacket(48000, 1000, 4), 1, 0, 0), EndpointGeneral10(0x01),
    });
    Fixture f = Finish("sidetone_headset_uac1", DeviceDescriptor(0x0110, 0, 0, 0, 0x5008), 3, body,
                       u"KX Side-tone Headset");
    f.settings.ranges = {{d, uac::FU_VOLUME, -12032, 0, 256, -2560}, {fid, uac::FU_VOLUME, -2816, 3072, 256, 0}};
    return f;
}

Fixture LoopbackInterface(const UCHAR ids[5])
{
    // A class 1.0 speaker interface that returns what it plays: the
    // capture interface records the playback stream itself.
    // Playback: IT a (streaming, stereo) -> FU b -> OT c (speaker).
    // Capture:  IT a -> FU d -> OT e (streaming).
    const UCHAR a = ids[0], b = ids[1], c = ids[2], d = ids[3], e = ids[4];
    Bytes ac = AudioControl10({1, 2}, {
        InputTerminal10(a, uac::TT_USB_STREAMING, 2, 0x0003),
        FeatureUnit10(b, a, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(c, uac::TT_SPEAKER, b),
        FeatureUnit10(d, a, 1, {kMasterMuteVolume10, 0}),
        OutputTerminal10(e, uac::TT_USB_STREAMING, d),
    });
    const USHORT packet = MaxPacket(48000, 1000, 4);
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), ac,
        Streaming10(1, a, 0x01, kAdaptiveIsoch, {{FormatType10(2, 2, 16, {48000}), packet}}),
        Streaming10(2, e, 0x82, kAsyncIsoch, {{FormatType10(2, 2, 16, {48000}), packet}}),
    });
    Fixture f = Finish("loopback_interface_uac1", DeviceDescriptor(0x0110, 0, 0, 0, 0x5009), 3, body,
                       u"KX Loopback Interface");
    f.settings.ranges = {{b, uac::FU_VOLUME, -12032, 0, 256, -2560}, {d, uac::FU_VOLUME, -12032, 0, 256, 0}};
    return f;
}

Fixture ClockSelectorInterface()
{
    // Two clock sources (the 44.1 and 48 kHz families) behind a clock
    // selector that clocks both terminals: IT 1 (streaming) -> FU 2 -> OT 3
    // (speaker).
    ByteWriter selector;
    selector.U8(7).U8(2).U8(5).U8(6).U8(0x03).U8(0);
    Bytes body = Cat({
        Association(0, 2, A, 0, V2),
        Interface(0, 0, 0, A, AC, V2),
        AudioControl20({
            ClockSource20(5), ClockSource20(6), Cs(uac::CS_INTERFACE, uac::AC2_CLOCK_SELECTOR, selector.Bytes()),
            InputTerminal20(1, uac::TT_USB_STREAMING, 7, 2, 0x3),
            FeatureUnit20(2, 1, {kMuteVolume20, kVolume20, kVolume20}),
            OutputTerminal20(3, uac::TT_SPEAKER, 2, 7),
        }),
        Interface(1, 0, 0, A, AS, V2),
        Interface(1, 1, 2, A, AS, V2), AsGeneral20(1, 2, 0x3), FormatType20(3, 24),
        Endpoint(0x01, kAsyncIsoch, MaxPacket(96000, 8000, 6), 1), EndpointGeneral20(),
        Endpoint(0x81, kFeedbackIsoch, 4, 4),
    });
    Fixture f = Finish("clock_selector_uac2", DeviceDescriptor(0x0200, 0xEF, 0x02, 0x01, 0x5009), 2, body,
                       u"KX Clock Domain DAC");
    f.settings.highSpeed = true;
    f.settings.rates = {{5, {44100, 88200}}, {6, {48000, 96000}}};
    return f;
}

Fixture ProcessingUnitSpeaker()
{
    // A stereo speaker with an up/down-mix processing unit (process type 1)
    // between the streaming terminal and its feature unit.
    ByteWriter pu;
    pu.U8(2).U16(0x0001).U8(1).U8(1).U8(2).U16(0x0003).U8(0).U8(1).U8(0x01).U8(0).U8(1).U16(0x0003);
    Bytes ac = AudioControl10({1}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 2, 0x0003),
        Cs(uac::CS_INTERFACE, uac::AC1_PROCESSING_UNIT, pu.Bytes()),
        FeatureUnit10(3, 2, 1, {0x01, 0x02, 0x02}),
        OutputTerminal10(4, uac::TT_SPEAKER, 3),
    });
    Bytes body = Cat({
        Interface(0, 0, 0, A, AC, 0), ac,
        Streaming10(1, 1, 0x01, kAdaptiveIsoch, {{FormatType10(2, 2, 16, {48000}), MaxPacket(48000, 1000, 4)}}),
    });
    Fixture f = Finish("processing_unit_uac1", DeviceDescriptor(0x0110, 0, 0, 0, 0x500A), 2, body,
                       u"KX Desktop Speaker");
    f.settings.ppm = 0;
    return f;
}

std::vector<Fixture> DeviceClassFixtures()
{
    const UCHAR sideTone[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const UCHAR loopback[5] = {1, 2, 3, 4, 5};
    return {TelephonyHeadset(16000), NarrowbandHeadset(),   Speakerphone(),       FeedbackInterface(),
            WebcamMicrophone(),      MidiAndAudioInterface(), GainPadHeadset(),   SideToneHeadset(sideTone),
            LoopbackInterface(loopback), ClockSelectorInterface(), ProcessingUnitSpeaker(), MicBoostHeadset()};
}

}  // namespace headset
