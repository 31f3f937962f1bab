// The wave filter's 3D and environment properties heard on the wire: a
// client on the headphone filter places its DirectSound 3D buffer to the
// right, or gives the engine an environment, through the property layer of
// the booted driver, then plays; the headset's recording shows the result.
#include "MiniportWaveStreamRender.h"
#include "WaveProperty.h"

#include "ksclient/audio_client.h"
#include "support/BootedPc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr ULONG kRate = 44100;

struct Channels {
    double left = 0;
    double right = 0;
};

class WavePropertyPlayTest : public ::testing::Test, protected kx::test::BootedPc {
protected:
    void SetUp() override
    {
        Boot(headset::StereoHeadset(), "kx-wave-property-wire.wav");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_filter.Open(u"HPOut00Wave"), STATUS_SUCCESS);
    }
    void TearDown() override
    {
        m_pin.Close();
        m_filter.Close();
        Shutdown();
    }
    // A 16-bit stereo pin at 44.1 kHz (a 3D voice plays at most two channels).
    void OpenPin()
    {
        KSDATAFORMAT_WAVEFORMATEX format = kx::test::PlainStereoFormat(kRate);
        ASSERT_EQ(m_filter.CreatePin(0, &format.DataFormat, &m_pin), STATUS_SUCCESS);
    }
    // A property of the 3D node on the pin, with the DirectSound instance id.
    NTSTATUS Set3D(const GUID& set, ULONG id, const void* value, ULONG bytes)
    {
        const ULONG instance = 0;
        std::vector<BYTE> copy(static_cast<const BYTE*>(value), static_cast<const BYTE*>(value) + bytes);
        return m_pin.Property(set, id, KSPROPERTY_TYPE_SET, &instance, sizeof(instance), copy.data(), bytes, nullptr,
                              WaveNode3D);
    }
    // `toneMs` of a 1 kHz tone, then `silenceMs` of silence, on both channels.
    void Play(ULONG toneMs, ULONG silenceMs)
    {
        const ULONG tone = kRate * toneMs / 1000, frames = tone + kRate * silenceMs / 1000;
        std::vector<SHORT> samples(2 * frames, 0);
        for (ULONG i = 0; i < tone; ++i)
            samples[2 * i] = samples[2 * i + 1] =
                static_cast<SHORT>(std::lround(8000 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
        ASSERT_EQ(m_pin.Render(reinterpret_cast<const BYTE*>(samples.data()), samples.size() * 2), STATUS_SUCCESS);
        m_pin.Close();
        ASSERT_NO_FATAL_FAILURE(ReadWire(&m_wav));
        ASSERT_EQ(m_wav.format.Format.nChannels, 2);
    }
    // RMS of each channel over [from, from + length) frames of the wire.
    Channels Rms(size_t from, size_t length) const
    {
        const auto* s = reinterpret_cast<const SHORT*>(m_wav.samples.data());
        const size_t frames = m_wav.samples.size() / 4;
        Channels sum;
        size_t n = 0;
        for (size_t i = from; i < from + length && i < frames; ++i, ++n) {
            sum.left += double(s[2 * i]) * s[2 * i];
            sum.right += double(s[2 * i + 1]) * s[2 * i + 1];
        }
        if (n) {
            sum.left = std::sqrt(sum.left / n);
            sum.right = std::sqrt(sum.right / n);
        }
        return sum;
    }
    // The first frame of the wire that carries sound.
    size_t Onset() const
    {
        const auto* s = reinterpret_cast<const SHORT*>(m_wav.samples.data());
        const size_t frames = m_wav.samples.size() / 4;
        size_t i = 0;
        while (i < frames && std::abs(s[2 * i]) < 50 && std::abs(s[2 * i + 1]) < 50)
            ++i;
        return i;
    }

    kx::ksclient::KsFilter m_filter;
    kx::ksclient::KsPin m_pin;
    kx::ksclient::WavData m_wav;
};

TEST_F(WavePropertyPlayTest, ABufferPlacedToTheRightIsLouderOnTheRight)
{
    OpenPin();
    const DS3DVECTOR right = {2.0f, 0.0f, 0.0f};
    ASSERT_EQ(Set3D(KSPROPSETID_DirectSound3DBuffer, 1, &right, sizeof(right)), STATUS_SUCCESS);
    Play(500, 100);
    const size_t onset = Onset();
    const Channels level = Rms(onset + kRate / 20, kRate / 4);
    ASSERT_GT(level.right, 100.0) << "the tone did not reach the wire";
    const double balanceDb = 20 * std::log10(level.right / (level.left + 1e-9));
    EXPECT_GT(balanceDb, 3.0) << "left " << level.left << ", right " << level.right;
}

TEST_F(WavePropertyPlayTest, AGlobalEnvironmentLeavesAWetTailAfterTheSignal)
{
    OpenPin();
    // The environment sets belong to 3D voices: place the buffer first.
    const DS3DVECTOR ahead = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(Set3D(KSPROPSETID_DirectSound3DBuffer, 1, &ahead, sizeof(ahead)), STATUS_SUCCESS);
    // A large hall: loud late reverb, a 4 s decay.
    struct {
        I3DL2_LISTENER_RECORD environment;
        ULONG locked;
    } hall = {{0, -100, 0.0f, 4.0f, 0.8f, -1000, 0.02f, 0, 0.04f, 100.0f, 100.0f, 5000.0f}, 0};
    ASSERT_EQ(Set3D(DSPROPSETID_EngineInfo, kEngineInfoGlobalReverbId, &hall, sizeof(hall)), STATUS_SUCCESS);
    Play(300, 700);
    const size_t onset = Onset();
    const Channels tone = Rms(onset + kRate / 20, kRate / 5);
    // From 150 ms after the tone's end: the dry path is silent there.
    const Channels tail = Rms(onset + kRate * 450 / 1000, kRate / 5);
    ASSERT_GT(tone.left, 100.0) << "the tone did not reach the wire";
    std::printf("tail 150 ms after the tone: %.1f dB below it\n", 20 * std::log10(tone.left / (tail.left + 1e-9)));
    EXPECT_GT(tail.left, tone.left * 0.05) << "tone " << tone.left << ", tail " << tail.left;
}

TEST_F(WavePropertyPlayTest, AnEax2ListenerEnvironmentLeavesAWetTailAfterTheSignal)
{
    OpenPin();
    const DS3DVECTOR ahead = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(Set3D(KSPROPSETID_DirectSound3DBuffer, 1, &ahead, sizeof(ahead)), STATUS_SUCCESS);
    const ULONG kEnvironmentId = 11, kHangar = 10;
    ASSERT_EQ(Set3D(DSPROPSETID_EAX2_ListenerProperties, kEnvironmentId, &kHangar, sizeof(kHangar)), STATUS_SUCCESS);
    Play(300, 700);
    const size_t onset = Onset();
    const Channels tone = Rms(onset + kRate / 20, kRate / 5);
    const Channels tail = Rms(onset + kRate * 450 / 1000, kRate / 5);
    ASSERT_GT(tone.left, 100.0) << "the tone did not reach the wire";
    std::printf("tail 150 ms after the tone: %.1f dB below it\n", 20 * std::log10(tone.left / (tail.left + 1e-9)));
    EXPECT_GT(tail.left, tone.left * 0.05) << "tone " << tone.left << ", tail " << tail.left;
}

TEST_F(WavePropertyPlayTest, TheVolumeNodesLevelsAddOnTheWire)
{
    OpenPin();
    // Every channel 9 dB down on the first node, the right one 3 dB more on
    // the second.
    const LONG all = -1, right = 1;
    LONG level = -9 * 0x10000;
    ASSERT_EQ(m_pin.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, &all, sizeof(all),
                             &level, sizeof(level), nullptr, WaveNodeVolume),
              STATUS_SUCCESS);
    level = -3 * 0x10000;
    ASSERT_EQ(m_pin.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, &right,
                             sizeof(right), &level, sizeof(level), nullptr, WaveNodeSecondVolume),
              STATUS_SUCCESS);
    Play(500, 100);
    const size_t onset = Onset();
    const Channels measured = Rms(onset + kRate / 20, kRate / 4);
    const double unity = 8000 / std::sqrt(2.0);
    EXPECT_NEAR(20 * std::log10(measured.left / unity), -9.0, 0.5);
    EXPECT_NEAR(20 * std::log10(measured.right / unity), -12.0, 0.5);
}

TEST_F(WavePropertyPlayTest, WithoutAnEnvironmentTheWireFallsSilentAfterTheSignal)
{
    OpenPin();
    const DS3DVECTOR ahead = {0.0f, 0.0f, 1.0f};
    ASSERT_EQ(Set3D(KSPROPSETID_DirectSound3DBuffer, 1, &ahead, sizeof(ahead)), STATUS_SUCCESS);
    Play(300, 700);
    const size_t onset = Onset();
    const Channels tone = Rms(onset + kRate / 20, kRate / 5);
    const Channels tail = Rms(onset + kRate * 450 / 1000, kRate / 5);
    ASSERT_GT(tone.left, 100.0);
    EXPECT_LT(tail.left, tone.left * 0.001) << "tone " << tone.left << ", tail " << tail.left;
}

}  // namespace
