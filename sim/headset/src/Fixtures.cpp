#include "headset/Fixtures.h"

#include "DescriptorBuilders.h"

#include <optional>

namespace headset {

namespace {

using namespace build;

// synchronousPlayback: a synchronous playback endpoint without a feedback
// endpoint in place of the asynchronous one with feedback.
Fixture BuildStereo(std::optional<BrokenDescriptor> fault, bool synchronousPlayback = false)
{
    using BD = BrokenDescriptor;
    Fixture f;
    f.name = "stereo_headset_uac1";
    // Playback: IT 1 (streaming) -> FU 2 -> OT 3 (headphones).
    // Capture:  IT 4 (microphone) -> FU 5 -> OT 6 (streaming).
    UCHAR fu2Source = 1;
    if (fault == BD::SelfSource)
        fu2Source = 2;
    if (fault == BD::UnitCycle)
        fu2Source = 3;
    Bytes fu2 = FeatureUnit10(2, fu2Source, fault == BD::ZeroControlSize ? 0 : 1, {0x01, 0x02, 0x02});
    if (fault == BD::ZeroLength)
        fu2[0] = 0;
    Bytes ac = AudioControl10({1, 2}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 2, 0x0003),
        fu2,
        OutputTerminal10(3, uac::TT_HEADPHONES, 2),
        InputTerminal10(4, uac::TT_MICROPHONE, 1, 0x0000),
        FeatureUnit10(5, 4, 1, {0x03, 0x00}),
        OutputTerminal10(6, uac::TT_USB_STREAMING, 5),
    });
    Bytes report = ButtonReportDescriptor();
    USHORT playMax = fault == BD::ZeroMaxPacket ? 0 : MaxPacket(48000, 1000, 4);
    Bytes body = Cat({
        Interface(0, 0, 1, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOCONTROL, 0), ac,
        AudioEndpoint10(0x83, USB_ENDPOINT_TYPE_INTERRUPT, 2, 32, 0, 0),
        Interface(1, 0, 0, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        Interface(1, 1, synchronousPlayback ? 1 : 2, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        AsGeneral10(1), FormatType10(2, 2, 16, {48000, 44100}),
        synchronousPlayback ? AudioEndpoint10(0x01, kSyncIsoch, playMax, 1, 0, 0)
                            : AudioEndpoint10(0x01, kAsyncIsoch, playMax, 1, 0, 0x81),
        EndpointGeneral10(0x01),
        synchronousPlayback ? Bytes{} : AudioEndpoint10(0x81, kFeedbackIsoch, 3, 1, 2, 0),
        Interface(2, 0, 0, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        Interface(2, 1, 1, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        AsGeneral10(6), FormatType10(1, 2, 16, {48000, 44100}),
        AudioEndpoint10(0x82, kAsyncIsoch, MaxPacket(48000, 1000, 2), 1, 0, 0), EndpointGeneral10(0x01),
        Interface(3, 0, 1, USB_DEVICE_CLASS_HUMAN_INTERFACE, 0, 0), HidDescriptor(USHORT(report.size())),
        Endpoint(0x84, USB_ENDPOINT_TYPE_INTERRUPT, 1, 10),
    });
    if (fault == BD::RepeatedInterface)
        body = Cat({body, Interface(3, 0, 1, USB_DEVICE_CLASS_HUMAN_INTERFACE, 0, 0),
                    HidDescriptor(USHORT(report.size())), Endpoint(0x85, USB_ENDPOINT_TYPE_INTERRUPT, 1, 10)});
    f.descriptors.device = DeviceDescriptor(0x0110, 0, 0, 0, 0x1001);
    f.descriptors.configuration = Configuration(4, body, 50);
    if (fault == BD::LengthPastTotal) {
        // wTotalLength ends three bytes into the last endpoint descriptor.
        auto& c = f.descriptors.configuration;
        c.resize(c.size() - 4);
        c[2] = UCHAR(c.size()), c[3] = UCHAR(c.size() >> 8);
    }
    f.descriptors.strings = {u"KELVANEX Audio", u"KX Stereo Headset", u"KX0001"};
    HeadsetSettings& s = f.settings;
    s.ranges = {
        {2, uac::FU_VOLUME, -12032, 0, 256, -2560},
        {5, uac::FU_VOLUME, -4608, 7680, 384, 0},
    };
    s.rates = {{0x01, {48000, 44100}}, {0x82, {48000, 44100}}};
    s.jacks = {
        {3, 0, 0x3, JackWord(4, 1, 0, 0)},  // green 3.5 mm headphone plug
        {4, 0, 0x1, JackWord(9, 1, 0, 0)},  // pink microphone plug
    };
    if (fault)
        f.name = std::string("broken_") + BrokenDescriptorName(*fault);
    return f;
}

}  // namespace

std::vector<UCHAR> ButtonReportDescriptor()
{
    return {
        0x05, 0x0C,        // usage page: consumer
        0x09, 0x01,        // usage: consumer control
        0xA1, 0x01,        // collection: application
        0x15, 0x00,        //   logical minimum 0
        0x25, 0x01,        //   logical maximum 1
        0x75, 0x01,        //   report size 1
        0x95, 0x03,        //   report count 3
        0x09, 0xE9,        //   usage: volume increment
        0x09, 0xEA,        //   usage: volume decrement
        0x09, 0xE2,        //   usage: mute
        0x81, 0x02,        //   input: data, variable, absolute
        0x06, 0x00, 0xFF,  //   usage page: vendor
        0x95, 0x02,        //   report count 2
        0x09, 0x01,        //   usage: vendor button 1
        0x09, 0x02,        //   usage: vendor button 2
        0x81, 0x02,        //   input: data, variable, absolute
        0x95, 0x03,        //   report count 3
        0x81, 0x01,        //   input: constant (padding)
        0xC0,              // end collection
    };
}

Fixture StereoHeadset() { return BuildStereo(std::nullopt); }

Fixture SynchronousStereoHeadset()
{
    Fixture f = BuildStereo(std::nullopt, true);
    f.name = "synchronous_headset_uac1";
    return f;
}

Fixture BrokenHeadset(BrokenDescriptor fault) { return BuildStereo(fault); }

const char* BrokenDescriptorName(BrokenDescriptor fault)
{
    switch (fault) {
    case BrokenDescriptor::ZeroLength:
        return "zero_length";
    case BrokenDescriptor::LengthPastTotal:
        return "length_past_total";
    case BrokenDescriptor::SelfSource:
        return "self_source";
    case BrokenDescriptor::UnitCycle:
        return "unit_cycle";
    case BrokenDescriptor::ZeroControlSize:
        return "zero_control_size";
    case BrokenDescriptor::ZeroMaxPacket:
        return "zero_max_packet";
    case BrokenDescriptor::RepeatedInterface:
        return "repeated_interface";
    }
    return "unknown";
}

Fixture SurroundHeadset()
{
    Fixture f;
    f.name = "surround_headset_uac2";
    constexpr UCHAR kClock = 41;
    const std::vector<ULONG> rates = {44100, 48000, 88200, 96000, 176400, 192000};
    // Playback: IT 1 (streaming, 7.1) -> FU 2 -> OT 3 (speaker / headphones).
    // Capture:  IT 4 (microphone array, 2 ch) -> FU 5 -> OT 6 (streaming).
    constexpr ULONG kMuteVolume = 0x0F, kVolume = 0x0C;
    Bytes ac = AudioControl20({
        ClockSource20(kClock),
        InputTerminal20(1, uac::TT_USB_STREAMING, kClock, 8, 0x63F),
        FeatureUnit20(2, 1, {kMuteVolume, kVolume, kVolume, kVolume, kVolume, kVolume, kVolume, kVolume, kVolume}),
        OutputTerminal20(3, uac::TT_SPEAKER, 2, kClock),
        InputTerminal20(4, uac::TT_MICROPHONE_ARRAY, kClock, 2, 0x3),
        FeatureUnit20(5, 4, {kMuteVolume, kVolume, kVolume}),
        OutputTerminal20(6, uac::TT_USB_STREAMING, 5, kClock),
    });
    constexpr UCHAR A = USB_DEVICE_CLASS_AUDIO, AS = uac::SUBCLASS_AUDIOSTREAMING, V2 = uac::PROTOCOL_VERSION_2;
    Bytes body = Cat({
        Association(0, 3, A, 0, V2),
        Interface(0, 0, 1, A, uac::SUBCLASS_AUDIOCONTROL, V2), ac,
        Endpoint(0x83, USB_ENDPOINT_TYPE_INTERRUPT, 6, 4),
        Interface(1, 0, 0, A, AS, V2),
    });
    const UCHAR playSizes[3][2] = {{2, 16}, {3, 24}, {4, 32}};
    for (UCHAR alt = 1; alt <= 3; ++alt) {
        UCHAR subslot = playSizes[alt - 1][0], bits = playSizes[alt - 1][1];
        body = Cat({body, Interface(1, alt, 2, A, AS, V2), AsGeneral20(1, 8, 0x63F), FormatType20(subslot, bits),
                    Endpoint(0x01, kAsyncIsoch, MaxPacket(192000, 8000, 8u * subslot), 1), EndpointGeneral20(),
                    Endpoint(0x81, kFeedbackIsoch, 4, 4)});
    }
    body = Cat({body, Interface(2, 0, 0, A, AS, V2)});
    const UCHAR recSizes[2][2] = {{2, 16}, {3, 24}};
    for (UCHAR alt = 1; alt <= 2; ++alt) {
        UCHAR subslot = recSizes[alt - 1][0], bits = recSizes[alt - 1][1];
        body = Cat({body, Interface(2, alt, 1, A, AS, V2), AsGeneral20(6, 2, 0x3), FormatType20(subslot, bits),
                    Endpoint(0x82, kAsyncIsoch, MaxPacket(192000, 8000, 2u * subslot), 1), EndpointGeneral20()});
    }
    f.descriptors.device = DeviceDescriptor(0x0200, 0xEF, 0x02, 0x01, 0x2001);
    f.descriptors.configuration = Configuration(3, body, 100);
    f.descriptors.strings = {u"KELVANEX Audio", u"KX Surround Headset 7.1", u"KX0002"};
    HeadsetSettings& s = f.settings;
    s.highSpeed = true;
    s.ranges = {
        {2, uac::FU_VOLUME, -16384, 0, 128, -3072},
        {5, uac::FU_VOLUME, -3072, 6144, 256, 0},
    };
    s.rates = {{kClock, rates}};
    s.outputTypes = {{3, {uac::TT_SPEAKER, uac::TT_HEADPHONES}}};
    s.jacks = {
        {3, uac::TT_SPEAKER, 0x3, JackWord(4, 1, 0, 0)},      // front L/R, green
        {3, uac::TT_SPEAKER, 0xC, JackWord(6, 1, 0, 0)},      // centre/LFE, orange
        {3, uac::TT_SPEAKER, 0x30, JackWord(1, 1, 0, 0)},     // back, black
        {3, uac::TT_SPEAKER, 0xC0, JackWord(2, 1, 0, 0)},     // side, grey
        {3, uac::TT_HEADPHONES, 0x3, JackWord(4, 1, 1, 0)},   // front-panel headphones
        {4, 0, 0x3, JackWord(9, 1, 1, 0)},                    // microphone array plug
    };
    // Parameter block of feature unit 2: 16-byte header, its length, then one
    // 32-bit control word per channel (master: selectors 0x90 and 0x82).
    ByteWriter mem;
    for (int i = 0; i < 16; ++i)
        mem.U8(0);
    mem.U16(18 + 4 * 9).U32(3u << 30 | 3u << 2);
    for (int i = 0; i < 8; ++i)
        mem.U32(0);
    s.memory = {{2, mem.Bytes()}};
    s.ranges.push_back({2, 0x82, -2048, 2048, 256, 0});
    return f;
}

Fixture ToneControlDevice()
{
    Fixture f;
    f.name = "tone_control_uac1";
    // IT 1 (streaming) and IT 2 (line in) -> MU 3 -> SU 4 (MU 3 or IT 2)
    // -> FU 5 (mute, volume, bass, treble) -> OT 6 (speaker).
    ByteWriter mixer;
    mixer.U8(3).U8(2).U8(1).U8(2).U8(2).U16(0x0003).U8(0).U8(0xFF).U8(0);
    ByteWriter selector;
    selector.U8(4).U8(2).U8(3).U8(2).U8(0);
    constexpr ULONG kMasterTone = 0x01 | 0x02 | 0x04 | 0x10;  // mute, volume, bass, treble
    Bytes ac = AudioControl10({1}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 2, 0x0003),
        InputTerminal10(2, uac::TT_LINE_CONNECTOR, 2, 0x0003),
        Cs(uac::CS_INTERFACE, uac::AC_MIXER_UNIT, mixer.Bytes()),
        Cs(uac::CS_INTERFACE, uac::AC_SELECTOR_UNIT, selector.Bytes()),
        FeatureUnit10(5, 4, 2, {kMasterTone, 0, 0}),
        OutputTerminal10(6, uac::TT_SPEAKER, 5),
    });
    Bytes body = Cat({
        Interface(0, 0, 0, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOCONTROL, 0), ac,
        Interface(1, 0, 0, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        Interface(1, 1, 1, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        AsGeneral10(1), FormatType10(2, 2, 16, {48000}),
        AudioEndpoint10(0x01, kAdaptiveIsoch, MaxPacket(48000, 1000, 4), 1, 0, 0), EndpointGeneral10(0x00),
    });
    f.descriptors.device = DeviceDescriptor(0x0110, 0, 0, 0, 0x3001);
    f.descriptors.configuration = Configuration(2, body, 50);
    f.descriptors.strings = {u"KELVANEX Audio", u"KX Tone Control Speaker", u"KX0003"};
    HeadsetSettings& s = f.settings;
    s.ppm = 0;
    s.clampOutOfRange = false;
    s.ranges = {
        {5, uac::FU_VOLUME, -15360, 1536, 256, -1536},
        {5, uac::FU_BASS, -48, 48, 4, 0},
        {5, uac::FU_TREBLE, -40, 40, 2, 0},
    };
    s.rates = {{0x01, {48000}}};
    s.jacks = {{6, 0, 0x3, JackWord(4, 1, 0, 0, false)}};  // speaker socket without detection
    return f;
}

Fixture SpdifOutputDevice()
{
    Fixture f;
    f.name = "spdif_output_uac1";
    // IT 1 (streaming) -> FU 2 (mute, volume) -> OT 3 (S/PDIF). Alternate 1
    // carries 16-bit stereo PCM, alternate 2 IEC 61937 AC-3 bursts in the
    // same 16-bit stereo frames, both at 48 kHz on one adaptive endpoint.
    Bytes ac = AudioControl10({1}, {
        InputTerminal10(1, uac::TT_USB_STREAMING, 2, 0x0003),
        FeatureUnit10(2, 1, 1, {0x01, 0x02, 0x02}),
        OutputTerminal10(3, uac::TT_SPDIF, 2),
    });
    const USHORT maxPacket = MaxPacket(48000, 1000, 4);
    Bytes body = Cat({
        Interface(0, 0, 0, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOCONTROL, 0), ac,
        Interface(1, 0, 0, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        Interface(1, 1, 1, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        AsGeneral10(1), FormatType10(2, 2, 16, {48000}),
        AudioEndpoint10(0x01, kAdaptiveIsoch, maxPacket, 1, 0, 0), EndpointGeneral10(0x01),
        Interface(1, 2, 1, USB_DEVICE_CLASS_AUDIO, uac::SUBCLASS_AUDIOSTREAMING, 0),
        AsGeneral10(1, kFormatIec61937Ac3), FormatType10(2, 2, 16, {48000}, kFormatTypeIII),
        AudioEndpoint10(0x01, kAdaptiveIsoch, maxPacket, 1, 0, 0), EndpointGeneral10(0x01),
    });
    f.descriptors.device = DeviceDescriptor(0x0110, 0, 0, 0, 0x4001);
    f.descriptors.configuration = Configuration(2, body, 50);
    f.descriptors.strings = {u"KELVANEX Audio", u"KX Digital Output", u"KX0004"};
    HeadsetSettings& s = f.settings;
    s.ppm = 0;
    s.ranges = {{2, uac::FU_VOLUME, -12032, 0, 256, 0}};
    s.rates = {{0x01, {48000}}};
    s.jacks = {{3, 0, 0x3, JackWord(0, 5, 0, 0, false)}};  // optical socket without detection
    return f;
}

std::vector<Fixture> AllFixtures()
{
    std::vector<Fixture> all = {StereoHeadset(), SurroundHeadset(), ToneControlDevice()};
    for (BrokenDescriptor b : kAllBrokenDescriptors)
        all.push_back(BrokenHeadset(b));
    all.push_back(SpdifOutputDevice());
    for (Fixture& f : DeviceClassFixtures())
        all.push_back(std::move(f));
    return all;
}

bool WriteFixtureFiles(const std::string& directory)
{
    for (const Fixture& f : AllFixtures()) {
        std::string stem = directory + "/" + f.name;
        if (!SaveBlobFile(stem + ".bin", f.descriptors) || !SaveSettingsFile(stem + ".model", f.settings))
            return false;
    }
    return true;
}

}  // namespace headset
