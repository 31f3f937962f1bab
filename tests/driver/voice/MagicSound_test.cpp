// The voice changer: its setters and their ranges, the gated enable and
// its failures, the one-block latency, and the voice presets and the echo
// on interleaved capture data.
#include "MagicSound.h"
#include "PitchShifter.h"
#include "ReverbListener.h"
#include "support/MicObjectFixture.h"

#include <cmath>
#include <vector>

namespace {

using kx::test::Channel;
using kx::test::Db;
using kx::test::ToneAmplitude;

class MagicSoundTest : public kx::test::MicObjectTest<CMagicSound, IMagicSound> {
protected:
    void TearDown() override
    {
        // Nothing else holds the voice changer.
        EXPECT_EQ(m_Sound->Release(), 0u);
        m_Object = nullptr;
        MicObjectTest::TearDown();
    }
    // Interleaved stereo of `left` and `right` through ProcessInt16 in calls
    // of `call` frames.
    std::vector<SHORT> Run(const std::vector<double>& left, const std::vector<double>& right, size_t call,
                           LONG mixDry = 1)
    {
        std::vector<SHORT> frames(2 * left.size());
        for (size_t i = 0; i < left.size(); ++i) {
            frames[2 * i] = static_cast<SHORT>(left[i]);
            frames[2 * i + 1] = static_cast<SHORT>(right[i]);
        }
        for (size_t done = 0; done < left.size(); done += call) {
            const ULONG n = static_cast<ULONG>(std::min(call, left.size() - done));
            EXPECT_EQ(m_Sound->ProcessInt16(frames.data() + 2 * done, n, mixDry), S_OK);
        }
        return frames;
    }
    CMagicSound*& m_Sound = m_Object;
};

TEST_F(MagicSoundTest, SettersCheckAndClampTheirValues)
{
    EXPECT_EQ(m_Sound->SetMode(2), E_INVALIDARG);
    EXPECT_EQ(m_Sound->SetPreset(5), E_INVALIDARG);
    EXPECT_EQ(m_Sound->SetPreset(ULONG(-1)), E_INVALIDARG);
    EXPECT_EQ(m_Sound->Mode(), -1);
    EXPECT_EQ(m_Sound->Preset(), -1);
    const struct {
        LONG set, stored;
    } pitches[] = {{20, 12}, {-13, -12}, {12, 12}, {-12, -12}, {5, 5}};
    for (const auto& p : pitches) {
        EXPECT_EQ(m_Sound->SetPitchLevel(p.set), S_OK);
        EXPECT_EQ(m_Sound->PitchLevel(), p.stored);
        EXPECT_EQ(m_Sound->Wanted().Pitch, p.stored);
    }
    // The echo gain rule: DecibelToGain x 16 (1024 x 16 at 0 dB), 0xFFFF past 4095.
    const struct {
        double db;
        double level, tolerance;
    } gains[] = {{0.0, 16384, 0}, {-6.0, 16384 * 0.501, 40}, {12.0, 16384 * 3.981, 200}, {13.0, 0xFFFF, 0},
                 {-100.5, 0, 0}};
    for (const auto& g : gains) {
        EXPECT_EQ(m_Sound->SetEchoGain(LONG(g.db * 65536)), S_OK);
        EXPECT_NEAR(double(m_Sound->EchoGain()), g.level, g.tolerance) << g.db << " dB";
    }
}

// Mode 1 before any preset was chosen takes preset 0 (no pitch, silent
// echo); a preset then gives its pitch whatever the mode.
TEST_F(MagicSoundTest, ModesGiveThePresetsOrTheStoredGain)
{
    ASSERT_EQ(m_Sound->SetEchoGain(-3 * 65536), S_OK);
    const ULONG stored = m_Sound->EchoGain();
    ASSERT_EQ(m_Sound->SetMode(kMagicSoundPresetMode), S_OK);
    EXPECT_EQ(m_Sound->Wanted().Pitch, 0);
    EXPECT_EQ(m_Sound->Wanted().EchoLevel, 0u);
    EXPECT_TRUE(m_Sound->Wanted().PitchOn && m_Sound->Wanted().EchoOn);
    const LONG pitches[kMagicSoundPresets] = {0, -6, 10, -3, 5};
    for (ULONG p = 0; p < kMagicSoundPresets; ++p) {
        ASSERT_EQ(m_Sound->SetPreset(p), S_OK);
        EXPECT_EQ(m_Sound->Wanted().Pitch, pitches[p]);
        EXPECT_EQ(m_Sound->Wanted().EchoLevel, 0u);
    }
    ASSERT_EQ(m_Sound->SetMode(kMagicSoundEchoMode), S_OK);
    EXPECT_EQ(m_Sound->Wanted().EchoLevel, stored);
    EXPECT_FALSE(m_Sound->Wanted().PitchOn);
    EXPECT_TRUE(m_Sound->Wanted().EchoOn);
}

TEST_F(MagicSoundTest, DisabledProcessingLeavesTheDataUntouched)
{
    std::vector<SHORT> frames(512), left(128), right(128);
    std::vector<LONG> wide(512);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i] = SHORT(i * 37);
        wide[i] = LONG(i * 0x10001);
    }
    for (size_t i = 0; i < 128; ++i)
        left[i] = right[i] = SHORT(i);
    const auto frames0 = frames, left0 = left;
    const auto wide0 = wide;
    ASSERT_EQ(m_Sound->SetMode(kMagicSoundEchoMode), S_OK);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(m_Sound->ProcessInt16(frames.data(), 256, 1), S_OK);
        EXPECT_EQ(m_Sound->ProcessInt32(wide.data(), 256, 1), S_OK);
        EXPECT_EQ(m_Sound->Process(left.data(), right.data(), 128), S_OK);
        EXPECT_EQ(frames, frames0);
        EXPECT_EQ(wide, wide0);
        EXPECT_EQ(left, left0);
        // Switched on and off again: still untouched.
        ASSERT_EQ(m_Sound->Enable(1), S_OK);
        ASSERT_EQ(m_Sound->Enable(0), S_OK);
    }
    EXPECT_EQ(m_Sound->Process(left.data(), right.data(), 64), E_INVALIDARG);
}

// With neither effect switched on the output is the input exactly one
// block (128 frames) later, for 100-frame calls and any other cut.
TEST_F(MagicSoundTest, OutputLagsByOneBlock)
{
    kx::test::Noise noise(3);
    std::vector<double> l(3000), r(3000);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = std::round(30000 * noise.Next());
        r[i] = std::round(30000 * noise.Next());
    }
    ASSERT_EQ(m_Sound->Enable(1), S_OK);
    for (const size_t call : {size_t(100), size_t(1), size_t(128), size_t(300)}) {
        ASSERT_EQ(m_Sound->Enable(0), S_OK);
        ASSERT_EQ(m_Sound->Enable(1), S_OK);
        const std::vector<SHORT> y = Run(l, r, call);
        for (size_t i = 0; i < l.size(); ++i) {
            ASSERT_EQ(double(y[2 * i]), i < 128 ? 0.0 : l[i - 128]) << "calls of " << call << ", frame " << i;
            ASSERT_EQ(double(y[2 * i + 1]), i < 128 ? 0.0 : r[i - 128]);
        }
    }
    // 32-bit frames carry their upper halves through.
    ASSERT_EQ(m_Sound->Enable(0), S_OK);
    ASSERT_EQ(m_Sound->Enable(1), S_OK);
    std::vector<LONG> wide(2 * 400);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = LONG(l[i] * 65536.0) + 0x1234;
    const auto wide0 = wide;
    for (size_t done = 0; done < 400; done += 100)
        ASSERT_EQ(m_Sound->ProcessInt32(wide.data() + 2 * done, 100, 1), S_OK);
    for (size_t i = 256; i < wide.size(); ++i)
        ASSERT_EQ(wide[i], wide0[i - 256] & LONG(0xFFFF0000)) << i;
}

// Every allocation of the build failing in turn: Enable reports the
// failure, stays off, leaks nothing and processing leaves the data alone.
TEST_F(MagicSoundTest, AFailedBuildIsReportedAndLeavesItOff)
{
    ULONG failures = 0;
    for (ULONG n = 1; n < 200; ++n) {
        NtVerifierFailNthAllocation(n);
        const HRESULT result = m_Sound->Enable(1);
        NtVerifierClearFaultInjection();
        if (SUCCEEDED(result)) {
            EXPECT_TRUE(m_Sound->IsEnabled());
            break;
        }
        ++failures;
        EXPECT_EQ(result, E_OUTOFMEMORY) << "allocation " << n;
        EXPECT_FALSE(m_Sound->IsEnabled());
        EXPECT_EQ(m_Sound->PitchShifter(), nullptr);
        EXPECT_EQ(m_Sound->Echo(), nullptr);
        std::vector<SHORT> frames(256, 1234);
        EXPECT_EQ(m_Sound->ProcessInt16(frames.data(), 128, 1), S_OK);
        EXPECT_EQ(frames, std::vector<SHORT>(256, 1234));
    }
    EXPECT_GT(failures, 5u);
    EXPECT_TRUE(m_Sound->IsEnabled());
}

// A voice preset on interleaved capture data: a 1 kHz tone comes out at
// the preset's pitch at 7/8 of its level (the echo is silent), nothing
// left at 1 kHz.
TEST_F(MagicSoundTest, VoicePresetsShiftTheCapturedTone)
{
    constexpr double kRate = 48000.0;
    const std::vector<double> x = kx::test::Sine(1000.0, kRate, 8000.0, 48000);
    const LONG pitches[kMagicSoundPresets] = {0, -6, 10, -3, 5};
    for (ULONG p = 1; p < kMagicSoundPresets; ++p) {
        ASSERT_EQ(m_Sound->Enable(0), S_OK);
        ASSERT_EQ(m_Sound->SetMode(kMagicSoundPresetMode), S_OK);
        ASSERT_EQ(m_Sound->SetPreset(p), S_OK);
        ASSERT_EQ(m_Sound->Enable(1), S_OK);
        const std::vector<SHORT> y = Run(x, x, 480);
        for (size_t channel = 0; channel < 2; ++channel) {
            const std::vector<double> out = Channel(y, channel);
            const double shifted = 1000.0 * std::exp2(pitches[p] / 12.0);
            EXPECT_NEAR(Db(ToneAmplitude(out, shifted, kRate, 12000, 4800) / 7000.0), 0.0, 1.0) << "preset " << p;
            EXPECT_LT(Db(ToneAmplitude(out, 1000.0, kRate, 12000, 4800) / 7000.0), -30.0) << "preset " << p;
        }
    }
}

// The echo mode on capture data at 44.1 kHz: the dry voice one block late
// at 7/8, its first echo the echo delay (7056 samples) after it. Echo
// parameters given before the echo exists reach it when it is built.
TEST_F(MagicSoundTest, EchoModeEchoesTheCapturedVoice)
{
    ASSERT_EQ(m_Sound->SetMode(kMagicSoundEchoMode), S_OK);
    ASSERT_EQ(m_Sound->SetEchoGain(0), S_OK);
    ASSERT_EQ(m_Sound->SetEchoParameters(&kKaraokeEchoRoom), S_OK);
    ASSERT_EQ(m_Sound->Enable(1), S_OK);
    std::vector<double> x(8000 + 7056, 0.0);
    x[1000] = 16000;
    const std::vector<double> y = Channel(Run(x, x, 441), 0);
    EXPECT_EQ(y[1128], 14000);
    EXPECT_FLOAT_EQ(m_Sound->Echo()->Listener()->I3DL2Parameters().flDecayTime, 2.0f);
    // The echo stands out of the reverb around it.
    size_t loudest = 3000;
    for (size_t i = 3000; i < y.size(); ++i)
        if (std::abs(y[i]) > std::abs(y[loudest]))
            loudest = i;
    EXPECT_EQ(loudest, 1128u + 7056u);
    EXPECT_NEAR(y[loudest], 16000 * 0.45 * 0.4 * 7 / 8, 200);
}

}  // namespace
