// The microphone's feature unit acts on the samples before they go on the
// wire, as a device applies it in its converter: mute, volume and input
// gain, rounded to the stream's width and clamped at full scale.
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "usb/usbaudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace headset {
namespace {

// mic_boost_headset_uac2: microphone FU 5 (mute, volume, input gain),
// capture interface 2 (alternate 1, mono 16-bit at 48 kHz, endpoint 0x82).
constexpr UCHAR kMicUnit = 5, kCaptureInterface = 2, kCaptureEndpoint = 0x82;
constexpr double kToneHz = 1000.0;
constexpr int kFrames = 4800;

// The tone the source plays: a half-scale sine, 32-bit left-justified.
double ToneValue(int n)
{
    return std::lround(std::sin(2.0 * M_PI * kToneHz * n / 48000.0) * 1073741823.0) / 65536.0;
}

void SetCur(Headset& h, UCHAR selector, LONG value)
{
    UCHAR data[2] = {UCHAR(value), UCHAR(value >> 8)};
    ULONG got = 0;
    const USHORT size = selector == uac::FU_MUTE ? 1 : 2;
    const kxusb::UsbSetupPacket setup = {0x21, uac::CUR, USHORT(selector << 8), USHORT(kMicUnit << 8), size};
    ASSERT_TRUE(h.ControlTransfer(setup, data, &got));
}

std::vector<LONG> Capture(Headset& h, int frames)
{
    std::vector<LONG> samples;
    UCHAR packet[512];
    while (int(samples.size()) < frames) {
        h.StartOfFrame(0, 0);
        const ULONG got = h.IsochronousIn(kCaptureEndpoint, packet, sizeof packet);
        for (ULONG i = 0; i + 1 < got; i += 2)
            samples.push_back(LONG(int16_t(packet[i] | packet[i + 1] << 8)));
    }
    samples.resize(frames);
    return samples;
}

TEST(HeadsetCaptureLevel, TheMicrophoneFeatureUnitActsBeforeTheWire)
{
    struct Case {
        const char* name;
        LONG volume, gain;  // 1/256 dB
        bool muted;
        double expectedDb;  // -infinity: exact silence
    };
    const Case cases[] = {
        {"0 dB", 0, 0, false, 0.0},
        {"-12 dB", -3072, 0, false, -12.0},
        {"muted", 0, 0, true, -INFINITY},
        {"+20 dB boost", 0, 5120, false, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f = MicBoostHeadset();
        Headset h(f.descriptors, f.settings);
        ASSERT_TRUE(h.SetConfiguration(h.Model().configurationValue));
        SetCur(h, uac::FU_VOLUME, c.volume);
        SetCur(h, uac::FU_INPUT_GAIN, c.gain);
        SetCur(h, uac::FU_MUTE, c.muted);
        ASSERT_TRUE(h.SetInterface(kCaptureInterface, 1));
        const std::vector<LONG> wire = Capture(h, kFrames);
        EXPECT_EQ(h.Source(kCaptureInterface).framesLost, 0u);

        const StreamLevel level = h.Level(kCaptureInterface, 1);
        EXPECT_TRUE(level.hasVolume && level.hasMute && level.hasInputGain);
        EXPECT_EQ(level.muted[0], c.muted);
        EXPECT_DOUBLE_EQ(level.gainDb[0] + level.inputGainDb[0], (c.volume + c.gain) / 256.0);

        if (std::isinf(c.expectedDb)) {
            for (int n = 0; n < kFrames; ++n)
                ASSERT_EQ(wire[n], 0) << "frame " << n;
            continue;
        }
        const double g = std::pow(10.0, c.expectedDb / 20.0);
        double in = 0, out = 0;
        int clipped = 0;
        for (int n = 0; n < kFrames; ++n) {
            const double x = ToneValue(n);
            in += x * x;
            out += double(wire[n]) * wire[n];
            if (c.expectedDb == 0.0) {
                ASSERT_EQ(wire[n], LONG(std::floor(x))) << "frame " << n;  // bit-exact
                continue;
            }
            const double ideal = x * g;
            if (ideal >= 32767.5 || ideal <= -32768.5) {
                ++clipped;
                ASSERT_EQ(wire[n], ideal > 0 ? 32767 : -32768) << "frame " << n;
            } else {
                ASSERT_LE(std::fabs(wire[n] - ideal), 0.5 + 1e-9) << "frame " << n;
            }
        }
        if (c.expectedDb == 0.0)
            continue;
        if (c.expectedDb > 6.0) {
            // Half scale raised 20 dB: the peaks clip at full scale.
            EXPECT_GT(clipped, kFrames / 2);
        } else {
            EXPECT_EQ(clipped, 0);
            EXPECT_NEAR(10.0 * std::log10(out / in), c.expectedDb, 0.01);
        }
    }
}

TEST(HeadsetCaptureLevel, AVolumeChangeTakesEffectWithoutRestartingTheStream)
{
    const Fixture f = MicBoostHeadset();
    Headset h(f.descriptors, f.settings);
    ASSERT_TRUE(h.SetConfiguration(h.Model().configurationValue));
    ASSERT_TRUE(h.SetInterface(kCaptureInterface, 1));
    const std::vector<LONG> before = Capture(h, 480);
    SetCur(h, uac::FU_MUTE, 1);
    const std::vector<LONG> muted = Capture(h, 480);
    SetCur(h, uac::FU_MUTE, 0);
    const std::vector<LONG> after = Capture(h, 480);
    for (int n = 0; n < 480; ++n) {
        ASSERT_EQ(before[n], LONG(std::floor(ToneValue(n))));
        ASSERT_EQ(muted[n], 0);
        // The source runs on: frame 960 onwards, not the tone's start again.
        ASSERT_EQ(after[n], LONG(std::floor(ToneValue(960 + n))));
    }
    EXPECT_EQ(h.Source(kCaptureInterface).framesLost, 0u);
}

}  // namespace
}  // namespace headset
