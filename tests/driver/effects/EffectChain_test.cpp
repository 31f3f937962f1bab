// The effect chain end to end: sines from the main mixer's output side into
// the device ring, against a reference computed here in double precision.
#include "EffectChain.h"
#include "ToneMeasure.h"
#include "support/ChainTestDoubles.h"

#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using kx::test::CConstantSideStream;
using kx::test::CRingStream;
using kx::test::CSineMixer;
using kx::test::QuietParameters;

namespace {

// Left and right swapped, so routing is visible on every layout.
constexpr ULONG kSwappedMap[kChainChannels] = {1, 0, 4, 5, 6, 7, 2, 3};
// With this map the GetChannelValues test finds engine peaks 4 and 5 in device slots 2 and 3, and
// peaks 2 and 3 in slots 4 and 5.
constexpr ULONG kDefaultMap[kChainChannels] = {0, 1, 4, 5, 6, 7, 2, 3};
// One half of a symmetric 36-tap filter, outermost tap first. ConvertReference applies each value
// to two inputs; the 18 values sum to about 0.5, so a constant input comes out at its own level.
constexpr double kHalfBand[18] = {
    -6.45986029e-06, 4.39219912e-05, -0.000144555204, 0.000363999192, -0.000784948352, 0.00152267446,
    -0.00273014139,  0.00460334076,  -0.00738883438,  0.0113980426,   -0.0170379393,   0.0248792991,
    -0.0358130336,   0.0514326319,   -0.0750921518,   0.115522794,    -0.204926863,    0.634159148};

// The mix rate must divide the output rate evenly: 176400 is 4 x 44100, 96000 is 2 x 48000. 8000
// falls to the 48000 side, where the ratio is 6 to 1 downwards.
ULONG MixRateFor(ULONG outputRate)
{
    return outputRate == 44100 || outputRate == 88200 || outputRate == 176400 ? 44100 : 48000;
}

// One configured chain with the mixer and parameters it works on. The mixer is a member, so it
// outlives the Release in the destructor body.
struct ChainFixture {
    CSineMixer mixer;
    CEngineParameters* params;
    CEffectChain* chain;

    ChainFixture(ULONG config, ULONG format, ULONG outputRate, ULONG engineChannels, const ULONG* map)
        : params(QuietParameters(format)), chain(new CEffectChain())
    {
        // The fixture's own reference, given back in the destructor.
        chain->AddRef();
        mixer.m_Rate = MixRateFor(outputRate);
        // A constructor can't return the HRESULT, so it is kept, and a test has to assert it
        // before it uses the chain.
        result = chain->ConfigureWith(params, nullptr, map, &mixer, config, MixRateFor(outputRate), outputRate,
                                      engineChannels);
    }
    ~ChainFixture()
    {
        // The chain was configured with params, so its reference goes first and the record is
        // deleted after it.
        chain->Release();
        delete params;
    }
    HRESULT result;
};

// Reference of one engine channel after rate conversion: the input x (the
// floats the mixer delivered) through the converter of `outputRate`.
std::vector<double> ConvertReference(const std::vector<double>& x, ULONG mixRate, ULONG outputRate)
{
    // Inputs outside the signal read as 0, which gives the filters a cleared history at the start
    // of the stream. The index is signed because the first outputs reach back before sample 0, as
    // in j - 35 + k.
    auto at = [&](LONG64 i) { return i >= 0 && i < static_cast<LONG64>(x.size()) ? x[i] : 0.0; };
    std::vector<double> y;
    const LONG64 n = static_cast<LONG64>(x.size());
    if (outputRate == 2 * mixRate) {
        // Doubling: the even output is the 36-tap filter, the odd one a plain delay of 17 inputs.
        // Pair k = 0 joins x[j - 35] with x[j], and k = 17 joins x[j - 18] with x[j - 17], so the
        // filter is centred on j - 17.5, half an input before the odd output.
        for (LONG64 j = 0; j < n; ++j) {
            double even = 0;
            for (int k = 0; k < 18; ++k)
                even += kHalfBand[k] * (at(j - 35 + k) + at(j - k));
            y.push_back(even);
            y.push_back(at(j - 17));
        }
    } else if (outputRate == 4 * mixRate) {
        for (LONG64 j = 0; j < n; ++j) {
            // window[j + t] is x[j + t - 31]
            double p[4] = {at(j - 16), 0, 0, 0};
            // Phase 0 is the input itself, 16 samples late. The other three phases are 32-tap sums
            // over x[j - 31] to x[j].
            for (int phase = 1; phase <= 3; ++phase)
                for (int t = 0; t < 32; ++t) {
                    // The oldest tap of a phase sits in a table of its own, the other 31 in the
                    // rows. The row columns run against the phases: phase 1 reads column 2, phase
                    // 3 reads column 0.
                    const double g = t == 0 ? g_Interpolator4xFirstTap[phase - 1] : g_Interpolator4xRows[t - 1][3 - phase];
                    p[phase] += g * at(j + t - 31);
                }
            for (double v : p)
                y.push_back(v);
        }
    } else if (outputRate == 8000) {
        // An output is made when its group of six inputs is complete, so the newest input of
        // output m is 6m + 5. With 1280 inputs the last m is 212 (6 x 212 + 5 = 1277), which makes
        // 213 outputs. A rest of fewer than six inputs gives none.
        for (LONG64 m = 0; 6 * m + 5 < n; ++m) {
            double sum = 0;
            // The 72 taps reach far beyond one group of six, so the sum depends on inputs of
            // earlier groups and, near a block's start, of the block before. The chain has to
            // carry that history between its calls.
            for (int k = 0; k < 72; ++k)
                sum += g_Decimator6xTaps[k] * at(6 * m + 5 - k);
            y.push_back(sum);
        }
    } else {
        y = x;
    }
    return y;
}

// The device sample of format `format` that a value y becomes, as an integer
// (formats 0 to 4) or float bits decoded to double (format 5).
double Quantise(ULONG format, double y)
{
    // Values are in 16-bit units whatever the format. 16-bit output rounds to nearest while the
    // 24-bit formats cut towards zero: 100.7 becomes 101 in format 0, but 256 x 100.7 = 25779.2
    // becomes 25779 in formats 1 and 3. Both saturate at their end values instead of wrapping.
    switch (format) {
    case 0:
        return y >= 32767 ? 32767 : y <= -32768 ? -32768 : std::round(y);
    case 1:
    case 3: {
        const double v = 256 * y;
        return v >= 8388607 ? 8388607 : v <= -8388608 ? -8388608 : std::trunc(v);
    }
    // The same 24-bit value, moved up by eight bits to the top of a 32-bit word.
    case 2: {
        const double v = 256 * y;
        return 256.0 * (v >= 8388607 ? 8388607 : v <= -8388608 ? -8388608 : std::trunc(v));
    }
    case 4:
        return 0;
    // Full scale is 1.0, so 16384 becomes 0.5, and anything beyond the 16-bit range is clipped to
    // plus or minus 1.
    default:
        return y >= 32768 ? 1.0 : y <= -32768 ? -1.0 : y / 32768.0;
    }
}

// Reads one device sample back in the units Quantise returns, so the two can be subtracted
// directly.
double Decode(ULONG format, const UCHAR* d)
{
    switch (format) {
    case 0:
        return static_cast<SHORT>(d[0] | (d[1] << 8));
    case 1:
        // Three packed bytes, low byte first. Shifting up by eight puts the sample's sign bit at
        // the top of the word, and the shift back spreads it: FF FF FF becomes 0xFFFFFF00 and then
        // -1.
        return static_cast<LONG>(static_cast<ULONG>(d[0] | (d[1] << 8) | (d[2] << 16)) << 8) >> 8;
    case 5: {
        float f;
        // Copied rather than read through a cast, since the byte buffer need not be aligned for a
        // float and may not be read as one.
        memcpy(&f, d, 4);
        return f;
    }
    // Formats 2, 3 and 4 are four-byte integers. Format 3 holds its 24-bit value sign-extended in
    // the low bits, so it needs no shift here.
    default: {
        LONG v;
        memcpy(&v, d, 4);
        return v;
    }
    }
}

// The largest error allowed, in the units of Decode. One step in 16 bits covers a value close to a
// half that rounds the other way in float. The 24 steps of the 24-bit formats are 24 / 256, about
// 0.09 of a 16-bit step; format 2 has the same bound scaled by 256, and the silent format has to
// match exactly.
double Tolerance(ULONG format)
{
    // Float filtering against the double reference.
    switch (format) {
    case 0:
        return 1.0;
    case 1:
    case 3:
        return 24.0;
    case 2:
        return 24.0 * 256;
    case 4:
        return 0.0;
    default:
        return 2e-6;
    }
}

// What a speaker configuration should produce on the device side.
struct LayoutExpect {
    ULONG config;
    ULONG deviceChannels;
    LONG lfeDevice;  // device channel that carries the LFE, -1: folded into the front pair
};

// Two stereo layouts that fold the LFE, and four wider ones that give it device channel 3.
constexpr LayoutExpect kLayouts[] = {{1, 2, -1}, {4, 2, -1}, {6, 6, 3}, {7, 8, 3}, {19, 6, 3}, {20, 6, 3}};
constexpr ULONG kFormats[] = {0, 1, 2, 3, 4, 5};
// Between them the rates reach each branch of ConvertReference: 8000 decimates by six, 44100 and
// 48000 pass through, 96000 doubles, and 176400 and 192000 go up by four from the two mix rates.
constexpr ULONG kRates[] = {8000, 44100, 48000, 96000, 176400, 192000};
constexpr ULONG kBlocks = 10;

TEST(EffectChain, SinesLandInTheRingAsTheExpectedBytes)
{
    for (const LayoutExpect& layout : kLayouts)
        for (ULONG format : kFormats)
            for (ULONG rate : kRates) {
                // A failed ASSERT ends the whole test, so the trace is what tells which of the 216
                // combinations it was.
                SCOPED_TRACE(testing::Message() << "config " << layout.config << " format " << format << " rate "
                                                << rate);
                ChainFixture f(layout.config, format, rate, 8, kSwappedMap);
                ASSERT_EQ(f.result, S_OK);
                // The three tones differ in level and frequency, so a swapped or leaking channel
                // can't match the reference. Even folded, 8000 + 0.707 x 4000 is about 10828, well
                // clear of saturation.
                f.mixer.m_Amplitude[ChFrontLeft] = 8000;
                f.mixer.m_Frequency[ChFrontLeft] = 1000;
                f.mixer.m_Amplitude[ChFrontRight] = 6000;
                f.mixer.m_Frequency[ChFrontRight] = 1500;
                f.mixer.m_Amplitude[ChLfe] = 4000;
                f.mixer.m_Frequency[ChLfe] = 60;
                const ULONG bytes = SampleBytes(format);
                const ULONG frameBytes = bytes * layout.deviceChannels;
                // Three blocks' worth plus a few bytes: wraps, and frames straddle the end.
                const ULONG blockBytes = (rate == 8000 ? 22 : 128 * (rate / MixRateFor(rate))) * frameBytes;
                // At 8000 a block of 128 inputs yields 21 or 22 frames, hence the 22 in the size.
                // No frame size here divides the extra 7 bytes, so after a wrap the frames lie at
                // a different offset from the lap before.
                CRingStream ring(3 * blockBytes + 7);
                f.chain->SetDeviceStream(&ring);
                for (ULONG b = 0; b < kBlocks; ++b)
                    ASSERT_EQ(f.chain->Process(), S_OK);
                // Ten blocks in a ring slightly longer than three pass its end three times; two is
                // the least this accepts.
                EXPECT_GE(ring.m_Wraps, 2u);

                // Reference: what each engine channel holds after the fold, converted.
                const ULONG inputs = kBlocks * kChainBlockFrames;
                std::vector<double> fl(inputs), fr(inputs), lfe(inputs);
                for (ULONG n = 0; n < inputs; ++n) {
                    fl[n] = f.mixer.Sample(ChFrontLeft, n);
                    fr[n] = f.mixer.Sample(ChFrontRight, n);
                    lfe[n] = f.mixer.Sample(ChLfe, n);
                    // The fold belongs before rate conversion, so it goes into the converter's
                    // input. Both front channels get the same LFE share, and layouts with an LFE
                    // output skip it.
                    if (layout.lfeDevice < 0) {
                        fl[n] += static_cast<float>(lfe[n]) * kMinus3dB;
                        fr[n] += static_cast<float>(lfe[n]) * kMinus3dB;
                    }
                }
                const ULONG mix = MixRateFor(rate);
                const std::vector<double> outLeft = ConvertReference(fl, mix, rate);
                const std::vector<double> outRight = ConvertReference(fr, mix, rate);
                const std::vector<double> outLfe = ConvertReference(lfe, mix, rate);
                const size_t frames = ring.m_Stream.size() / frameBytes;
                // The byte count must be whole frames, and the next check must hold too, before
                // the loop may index the stream and the reference with the same i.
                ASSERT_EQ(ring.m_Stream.size() % frameBytes, 0u);
                ASSERT_EQ(frames, outLeft.size());
                // The worst error of the combination is kept and checked once, so a broken format
                // gives one failure instead of thousands.
                double worst = 0;
                for (size_t i = 0; i < frames; ++i)
                    for (ULONG c = 0; c < layout.deviceChannels; ++c) {
                        // Channels without a source stay at 0, so centre, side and back outputs
                        // must be silent and a tone that strays into them counts as an error.
                        double y = 0;
                        if (c == 0)
                            y = outRight[i];  // swapped map
                        else if (c == 1)
                            y = outLeft[i];
                        else if (static_cast<LONG>(c) == layout.lfeDevice)
                            y = outLfe[i];
                        const double got = Decode(format, &ring.m_Stream[i * frameBytes + c * bytes]);
                        worst = std::max(worst, std::fabs(got - Quantise(format, y)));
                    }
                EXPECT_LE(worst, Tolerance(format));
            }
}

TEST(EffectChain, WriteEndingAtTheRingEndWrapsOnce)
{
    ChainFixture f(4, 0, 48000, 8, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    // Exactly one block: 128 frames x 2 channels x 2 bytes = 512 bytes. The position has to come
    // back to 0 instead of resting at 512, one past the end.
    CRingStream ring(128 * 4);
    f.chain->SetDeviceStream(&ring);
    ASSERT_EQ(f.chain->Process(), S_OK);
    EXPECT_EQ(ring.m_Position, 0u);
    EXPECT_EQ(ring.m_Wraps, 1u);
}

TEST(EffectChain, SixEngineChannelsFeedTheBackPairAtMinusThreeDecibels)
{
    // Eight device channels fed by six engine channels, so the back pair has no source of its own
    // and is derived from the side pair. Float output keeps rounding out of the comparison.
    ChainFixture f(7, 5, 48000, 6, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    f.mixer.m_Amplitude[ChSideLeft] = 10000;
    f.mixer.m_Frequency[ChSideLeft] = 500;
    CRingStream ring(1 << 16);
    f.chain->SetDeviceStream(&ring);
    ASSERT_EQ(f.chain->Process(), S_OK);
    // Device order FL FR C LFE BL BR SL SR: back left is device 4, side left device 6.
    double worst = 0;
    // A frame is 8 channels x 4 bytes = 32 bytes. The 500 Hz tone has a period of 96 frames, so
    // the 128 frames take in its peaks.
    for (ULONG i = 0; i < 128; ++i) {
        const double side = Decode(5, &ring.m_Stream[i * 32 + 6 * 4]);
        const double back = Decode(5, &ring.m_Stream[i * 32 + 4 * 4]);
        worst = std::max(worst, std::fabs(back - 0.707 * side));
    }
    // Tight enough to tell 0.707 from 1 / sqrt(2): at a peak of 10000 / 32768 those two differ by
    // about 3e-5.
    EXPECT_LT(worst, 1e-6);
}

TEST(EffectChain, OutputConnectionReadsTheOutputsFrameCount)
{
    // One block leaves as 128, 256 or 512 frames at these rates; the buffers below are sized for
    // the largest.
    for (ULONG rate : {48000u, 96000u, 192000u}) {
        ChainFixture f(4, 0, rate, 8, kDefaultMap);
        ASSERT_EQ(f.result, S_OK);
        f.mixer.m_Amplitude[ChFrontLeft] = 1000;
        f.mixer.m_Frequency[ChFrontLeft] = 440;
        CRingStream ring(1 << 16);
        f.chain->SetDeviceStream(&ring);
        ASSERT_EQ(f.chain->Process(), S_OK);
        std::vector<float> left(512), right(512);
        LONG valid = 0;
        const LONG frames = f.chain->ReadPair(AUDIO_PAIR{left.data(), right.data(), &valid}, 0, 0);
        EXPECT_EQ(frames, static_cast<LONG>(128 * rate / 48000)) << rate;
        EXPECT_EQ(valid, 1);
        // A bytewise comparison: the pair must be an exact copy of the chain's output, with no
        // scaling on the way.
        EXPECT_EQ(0, memcmp(left.data(), f.chain->Output()[0], frames * sizeof(float)));
    }
}

TEST(EffectChain, ChannelValuesFillExactlyTheDeviceChannels)
{
    ChainFixture f(6, 0, 48000, 8, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    // A different negative value per engine channel, -10 to -17, shows which peak landed in which
    // device slot.
    for (ULONG k = 0; k < kChainChannels; ++k)
        f.params->m_OutputPeaks[k] = static_cast<SHORT>(-10 - static_cast<LONG>(k));
    // Longer than needed and filled with a marker, so that a write past the six device channels
    // shows up.
    SHORT values[9];
    for (SHORT& v : values)
        v = 0x5555;
    // The count must equal the device's channel count: both a smaller and a larger one are
    // refused, even though the array could hold 8.
    EXPECT_EQ(f.chain->GetChannelValues(values, 2), E_INVALIDARG);
    EXPECT_EQ(f.chain->GetChannelValues(values, 8), E_INVALIDARG);
    ASSERT_EQ(f.chain->GetChannelValues(values, 6), S_OK);
    // Device order: front pair, centre/LFE, side pair.
    const SHORT expect[6] = {-10, -11, -14, -15, -12, -13};
    for (ULONG k = 0; k < 6; ++k)
        EXPECT_EQ(values[k], expect[k]) << k;
    EXPECT_EQ(values[6], 0x5555);
    EXPECT_EQ(values[7], 0x5555);
}

TEST(EffectChain, TapsBindOnceAndGiveBackWhatTheyRefuse)
{
    ChainFixture f(4, 0, 48000, 8, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    CConstantSideStream first, second;
    ASSERT_EQ(f.chain->AttachPreEffectTap(&first), S_OK);
    EXPECT_EQ(first.m_Refs, 0);  // its owner keeps it, not the chain
    EXPECT_NE(first.m_Sink, nullptr);
    // The place is taken, so the second stream is refused, and whatever the attempt took from it
    // must be undone: no reference kept and no sink left set.
    EXPECT_NE(f.chain->AttachPreEffectTap(&second), S_OK);
    EXPECT_EQ(second.m_Refs, 0);
    EXPECT_EQ(second.m_Sink, nullptr);

    CRingStream ring(1 << 12);
    f.chain->SetDeviceStream(&ring);
    ASSERT_EQ(f.chain->Process(), S_OK);
    // Silence from the mixer plus the side stream's 100 on the front pair.
    EXPECT_EQ(Decode(0, &ring.m_Stream[0]), 100);
    // Byte 2 is the right channel of frame 0 in 16-bit stereo; the tap reaches both channels.
    EXPECT_EQ(Decode(0, &ring.m_Stream[2]), 100);

    // The stream is a local that is destroyed before the fixture, so the chain has to let go of it
    // here.
    ASSERT_EQ(f.chain->DetachPreEffectTap(), S_OK);
    EXPECT_EQ(first.m_Refs, 0);
    EXPECT_EQ(first.m_Sink, nullptr);
}

TEST(EffectChain, PostEffectTapAddsIntoTheRingWithSaturation)
{
    // The tap mixes into samples already in device format, so 16-bit, packed 24-bit and float each
    // need their own adding and clipping.
    for (ULONG format : {0u, 1u, 5u}) {
        ChainFixture f(4, format, 96000, 8, kDefaultMap);
        ASSERT_EQ(f.result, S_OK);
        f.mixer.m_Amplitude[ChFrontLeft] = 30000;
        // A period is 512 mixer frames, so a block covers a quarter of it. The last output frame
        // is the input delayed to sample 110, about 29270, and with the tap's 20000 it passes
        // 32767 and must clip.
        f.mixer.m_Frequency[ChFrontLeft] = 93.75;  // near its peak by the end of the block
        CConstantSideStream tap;
        tap.m_Value = 20000;
        ASSERT_EQ(f.chain->AttachPostEffectTap(&tap), S_OK);
        CRingStream ring(1 << 14);
        f.chain->SetDeviceStream(&ring);
        ASSERT_EQ(f.chain->Process(), S_OK);
        // The tap joins after rate conversion, so it is asked for 256 frames, not the mixer's 128.
        EXPECT_EQ(tap.m_LastFrames, 256u) << "the output's frames at 96 kHz";
        const ULONG bytes = SampleBytes(format);
        const double full = format == 0 ? 32767 : format == 1 ? 8388607 : 1.0;
        // The tap's 20000 in each format's own units, matching Quantise: times 256 for 24 bits,
        // divided by 32768 for float.
        const double side = format == 0 ? 20000 : format == 1 ? 20000 * 256 : 20000 / 32768.0;
        // Frame 0: silence plus the tap; right channel: 0 + tap.
        EXPECT_NEAR(Decode(format, &ring.m_Stream[bytes]), side, format == 5 ? 1e-6 : 0) << format;
        EXPECT_EQ(Decode(format, &ring.m_Stream[255 * 2 * bytes]), full) << format;
        // The tap dies at the end of this pass before the fixture does, so it must be unbound
        // first.
        ASSERT_EQ(f.chain->DetachPostEffectTap(), S_OK);
    }
}

TEST(EffectChain, ReservedFormatWritesSilence)
{
    ChainFixture f(6, 4, 48000, 8, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    f.mixer.m_Amplitude[ChFrontLeft] = 8000;
    f.mixer.m_Frequency[ChFrontLeft] = 1000;
    // The ring starts full of 0xAA, so zeros in it must have been written. A frame is 6 channels x
    // 4 bytes = 24 bytes.
    CRingStream ring(128 * 24 * 2, 0xAA);
    f.chain->SetDeviceStream(&ring);
    ASSERT_EQ(f.chain->Process(), S_OK);
    // Silence still takes the full block: the write has to advance 128 frames just as with audible
    // formats.
    ASSERT_EQ(ring.m_Stream.size(), 128u * 24);
    for (UCHAR byte : ring.m_Stream)
        ASSERT_EQ(byte, 0);
}

TEST(EffectChain, UpstreamFailureEndsTheBlockUnwritten)
{
    ChainFixture f(4, 0, 48000, 8, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    f.mixer.m_Fail = static_cast<LONG>(E_FAIL);
    CRingStream ring(1024);
    f.chain->SetDeviceStream(&ring);
    // The mixer's own error comes back unchanged, and nothing is put in the ring in its place, not
    // even silence.
    EXPECT_EQ(f.chain->Process(), E_FAIL);
    EXPECT_TRUE(ring.m_Stream.empty());
}

TEST(EffectChain, ConfigureRefusesWhatItCannotServe)
{
    // Each row departs from the valid {4, 48000, 48000, 8} in what it asks for: an unknown
    // configuration (8 and 0), rates with no whole-number ratio between them (48000 to 44100,
    // 44100 to 8000), four engine channels, or a 96000 mix rate, which is refused although its
    // ratio to 192000 is 2.
    struct Case {
        ULONG config, mix, output, engine;
    } cases[] = {{2 + 6, 48000, 48000, 8}, {4, 48000, 44100, 8}, {4, 44100, 8000, 8}, {4, 48000, 48000, 4},
                 {4, 96000, 192000, 8},    {0, 48000, 48000, 8}};
    for (const Case& c : cases) {
        CSineMixer mixer;
        CEngineParameters* params = QuietParameters(0);
        auto* chain = new CEffectChain();
        chain->AddRef();
        EXPECT_EQ(chain->ConfigureWith(params, nullptr, kDefaultMap, &mixer, c.config, c.mix, c.output, c.engine),
                  E_INVALIDARG)
            << c.config << " " << c.mix << " " << c.output << " " << c.engine;
        // A chain that refused its configuration must still be releasable, in the same order as in
        // the fixture.
        chain->Release();
        delete params;
    }
}

TEST(EffectChain, AbsentModulesAnswerNotSupported)
{
    ChainFixture f(1, 0, 48000, 8, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    // Without a shifter made between periods, pitch shift cannot run.
    EXPECT_EQ(f.chain->EnablePitchShift(TRUE), E_OUTOFMEMORY);
    EXPECT_FALSE(f.chain->IsPitchShiftOn());
    // NaN fails every ordered comparison, so a check for "below the minimum or above the maximum"
    // would let it through; it needs a test that catches it as well as infinity.
    EXPECT_EQ(f.chain->SetSpeakerGain(0, NAN), E_INVALIDARG);
    EXPECT_EQ(f.chain->SetSpeakerGain(0, INFINITY), E_INVALIDARG);
    // Speakers are 0 to 7, so 8 is the first index out of range.
    EXPECT_EQ(f.chain->SetSpeakerGain(8, 1.0f), E_INVALIDARG);
}

}  // namespace

// The settings record as the engine makes it, untouched: karaoke switch on
// but neither of its effects, so two different channels leave the chain as
// they came, rounded to 16 bits and nothing else.
TEST(EffectChain, TheRecordsDefaultsPassStereoUnchanged)
{
    CSineMixer mixer;
    mixer.m_Rate = 48000;
    mixer.m_Amplitude[ChFrontLeft] = 12000;
    mixer.m_Frequency[ChFrontLeft] = 1000;
    mixer.m_Amplitude[ChFrontRight] = 7000;
    mixer.m_Frequency[ChFrontRight] = 1700;
    auto* params = new CEngineParameters(nullptr);
    auto* chain = new CEffectChain();
    chain->AddRef();
    ASSERT_EQ(chain->ConfigureWith(params, nullptr, kDefaultMap, &mixer, 4, 48000, 48000, 8), S_OK);
    CRingStream ring(1 << 16);
    chain->SetDeviceStream(&ring);
    for (ULONG b = 0; b < kBlocks; ++b)
        ASSERT_EQ(chain->Process(), S_OK);
    ULONG differing = 0;
    // Sample c of frame i lies at byte 4i + 2c. The match with plain rounding has to be exact, so
    // an effect or gain that moves a sample by a single step is counted.
    for (ULONG i = 0; i < kBlocks * kChainBlockFrames; ++i)
        for (ULONG c = 0; c < 2; ++c)
            if (Decode(0, &ring.m_Stream[i * 4 + c * 2]) != Quantise(0, mixer.Sample(c, i)))
                ++differing;
    EXPECT_EQ(differing, 0u);
    chain->Release();
    delete params;
}

// Vocal fading reads its switches and level from their slots of the
// karaoke block: L' = L (1 - 2g) + R g, R' = R - L g with g = level / 100.
TEST(EffectChain, VocalFadingFollowsItsSlotsOfTheKaraokeBlock)
{
    // The three switches or levels, and the mixing factors expected from them: 1 - 2g, g and -g.
    // At level 50, g is 0.5, which gives L' = 0.5 R and R' = R - 0.5 L.
    struct Case {
        LONG karaoke, fading, level;
        double leftOnLeft, rightOnLeft, leftOnRight;
    };
    const Case cases[] = {
        {1, 1, 50, 0.0, 0.5, -0.5},  // on
        {1, 1, 0, 1.0, 0.0, 0.0},    // on at level 0: the pairs unchanged
        {0, 1, 50, 1.0, 0.0, 0.0},   // karaoke switched off
        {1, 0, 50, 1.0, 0.0, 0.0},   // fading switched off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.karaoke << " " << c.fading << " " << c.level);
        CSineMixer mixer;
        mixer.m_Rate = 48000;
        mixer.m_Amplitude[ChFrontLeft] = 12000;
        mixer.m_Frequency[ChFrontLeft] = 1000;
        mixer.m_Amplitude[ChFrontRight] = 7000;
        mixer.m_Frequency[ChFrontRight] = 1700;
        auto* params = new CEngineParameters(nullptr);
        params->m_KaraokeValues[kKaraokeSwitchSlot] = c.karaoke;
        params->m_KaraokeValues[kVocalFadingSwitchSlot] = c.fading;
        params->m_KaraokeValues[kVocalFadingLevelSlot] = c.level;
        // The pitch level sits in a slot of its own and does not switch anything.
        params->m_KaraokeValues[kPitchShiftLevelSlot] = 7;
        auto* chain = new CEffectChain();
        chain->AddRef();
        ASSERT_EQ(chain->ConfigureWith(params, nullptr, kDefaultMap, &mixer, 4, 48000, 48000, 8), S_OK);
        CRingStream ring(1 << 16);
        chain->SetDeviceStream(&ring);
        ASSERT_EQ(chain->Process(), S_OK);
        double worst = 0;
        for (ULONG i = 0; i < kChainBlockFrames; ++i) {
            // The expected output is computed from the mixer's samples before any rounding. The
            // largest sum, 7000 + 6000, stays clear of saturation.
            const double l = mixer.Sample(ChFrontLeft, i), r = mixer.Sample(ChFrontRight, i);
            const double left = c.leftOnLeft * l + c.rightOnLeft * r;
            const double right = r + c.leftOnRight * l;
            worst = std::max(worst, std::fabs(Decode(0, &ring.m_Stream[i * 4]) - left));
            worst = std::max(worst, std::fabs(Decode(0, &ring.m_Stream[i * 4 + 2]) - right));
        }
        // Half a step is what rounding to 16 bits can add; the remainder is slack for float
        // arithmetic.
        EXPECT_LE(worst, 0.5 + 1e-3);
        chain->Release();
        delete params;
    }
}

// Karaoke key shift: with karaoke and pitch shift on, the chain's shifter
// (made at Configure, or by PreparePitchShifter between periods) moves both
// front tones by the level's ratio and follows level changes through the
// karaoke block; its blocks allocate nothing.
TEST(EffectChain, KeyShiftMovesTheFrontTonesByTheSemitoneRatio)
{
    // A shift in semitones, and whether it is set before ConfigureWith or switched on afterwards.
    struct Case {
        LONG level;
        bool atConfigure;
    };
    for (const Case c : {Case{12, true}, Case{-5, false}, Case{7, true}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        CSineMixer mixer;
        mixer.m_Rate = 48000;
        mixer.m_Amplitude[ChFrontLeft] = 8000;
        mixer.m_Frequency[ChFrontLeft] = 1000;
        mixer.m_Amplitude[ChFrontRight] = 8000;
        mixer.m_Frequency[ChFrontRight] = 1000;
        auto* params = new CEngineParameters(nullptr);
        params->m_KaraokeValues[kKaraokeSwitchSlot] = 1;
        params->m_KaraokeValues[kPitchShiftSwitchSlot] = c.atConfigure ? 1 : 0;
        params->m_KaraokeValues[kPitchShiftLevelSlot] = c.atConfigure ? c.level : 0;
        auto* chain = new CEffectChain();
        chain->AddRef();
        ASSERT_EQ(chain->ConfigureWith(params, nullptr, kDefaultMap, &mixer, 4, 48000, 48000, 8), S_OK);
        if (!c.atConfigure) {
            // The shifter has to exist before the switch goes on, because without one the chain
            // answers pitch shift with E_OUTOFMEMORY, as AbsentModulesAnswerNotSupported shows.
            ASSERT_EQ(chain->PreparePitchShifter(TRUE), S_OK);
            params->m_KaraokeValues[kPitchShiftSwitchSlot] = 1;
            params->m_KaraokeValues[kPitchShiftLevelSlot] = c.level;
            // The mask bit of the slot is set after the level is written, so that a reader that
            // sees the bit finds the new value.
            params->m_KaraokeMask |= 1u << kPitchShiftLevelSlot;
        }
        ASSERT_NE(chain->PitchShifter(), nullptr);
        const ULONG blocks = 400;
        CRingStream ring(blocks * kChainBlockFrames * 4);
        chain->SetDeviceStream(&ring);
        ASSERT_EQ(chain->Process(), S_OK);
        EXPECT_TRUE(chain->IsPitchShiftOn());
        // Counted after the first block, which picks up the switches and may do one-time work; the
        // other 399 blocks must then leave the pool's count alone.
        const ULONG64 allocations = NtPoolAllocationCount();
        for (ULONG b = 1; b < blocks; ++b)
            ASSERT_EQ(chain->Process(), S_OK);
        EXPECT_EQ(NtPoolAllocationCount(), allocations);
        // Twelve semitones double the frequency: level 12 gives 2000 Hz, -5 about 749 Hz and 7
        // about 1498 Hz.
        const double want = 1000.0 * std::exp2(c.level / 12.0);
        for (ULONG channel = 0; channel < 2; ++channel) {
            std::vector<double> y(blocks * kChainBlockFrames);
            for (size_t i = 0; i < y.size(); ++i)
                y[i] = Decode(0, &ring.m_Stream[i * 4 + channel * 2]);
            // Past the shifter's latency the shifted tone holds the level.
            EXPECT_NEAR(20 * std::log10(kx::test::ToneAmplitude(y, want, 48000, 20000, 4800) / 8000.0), 0.0, 1.0);
            // The original tone must be at least 30 dB down, so the shifted signal replaces the
            // input rather than being mixed with it.
            EXPECT_LT(20 * std::log10(kx::test::ToneAmplitude(y, 1000.0, 48000, 20000, 4800) / 8000.0), -30.0);
        }
        chain->Release();
        delete params;
    }
}

// With dither switched on, 16-bit output carries triangular dither and its
// fed-back error instead of plain rounding; against the exact samples the
// mixer delivered it stays above 85 dB SNR (measured 91.6 and 88.8 dB at
// -2.7 and -4.3 dBFS).
TEST(EffectChain, DitheredSixteenBitOutputKeepsItsSignalToNoise)
{
    CSineMixer mixer;
    mixer.m_Rate = 48000;
    mixer.m_Amplitude[ChFrontLeft] = 24000;
    mixer.m_Frequency[ChFrontLeft] = 1000;
    mixer.m_Amplitude[ChFrontRight] = 20000;
    mixer.m_Frequency[ChFrontRight] = 1700;
    auto* params = new CEngineParameters(nullptr);
    // Set before ConfigureWith, after which HasDither must report it.
    params->m_Dither = 1;
    auto* chain = new CEffectChain();
    chain->AddRef();
    ASSERT_EQ(chain->ConfigureWith(params, nullptr, kDefaultMap, &mixer, 4, 48000, 48000, 8), S_OK);
    ASSERT_TRUE(chain->HasDither());
    CRingStream ring(1 << 20);
    chain->SetDeviceStream(&ring);
    const ULONG blocks = 400;
    for (ULONG b = 0; b < blocks; ++b)
        ASSERT_EQ(chain->Process(), S_OK);
    for (ULONG c = 0; c < 2; ++c) {
        // Energies of the clean samples and of the error, summed over the whole run. The ratio
        // assumes output frame i is input frame i, which holds because no rate conversion delays
        // this path.
        double signal = 0, noise = 0;
        ULONG unrounded = 0;
        const ULONG frames = blocks * kChainBlockFrames;
        for (ULONG i = 0; i < frames; ++i) {
            const double x = mixer.Sample(c, i), y = Decode(0, &ring.m_Stream[i * 4 + c * 2]);
            signal += x * x;
            noise += (y - x) * (y - x);
            unrounded += y != Quantise(0, x) ? 1 : 0;
        }
        const double snrDb = 10 * std::log10(signal / noise);
        RecordProperty("snr_db_" + std::to_string(c), std::to_string(snrDb));
        EXPECT_GT(snrDb, 85.0) << c;
        // The SNR alone can't show that dither ran: plain rounding would pass it with about 95 dB.
        // So more than a tenth of the 51200 samples must also differ from plain rounding.
        EXPECT_GT(unrounded, frames / 10) << "dither did not run on channel " << c;
    }
    chain->Release();
    delete params;
}

// The equaliser runs after the layout stage on the engine's normalised
// gains, and the smart volume after rate conversion takes its mode from
// the record between two blocks and publishes the output peaks that
// GetChannelValues reports.
TEST(EffectChain, TheEqualiserAndTheSmartVolumeRunOnTheBlock)
{
    ChainFixture f(1, 0, 48000, 8, kDefaultMap);
    ASSERT_EQ(f.result, S_OK);
    ASSERT_NE(f.chain->Equaliser(), nullptr);
    ASSERT_NE(f.chain->SmartVolume(), nullptr);
    f.mixer.m_Amplitude[ChFrontLeft] = 4000;
    f.mixer.m_Frequency[ChFrontLeft] = 1045.7;
    f.params->m_EqEnable = 1;
    // 6 in 16.16 fixed point. The expected values below treat it as 6 dB, since 10 to the power
    // 0.3 is about 1.995.
    f.params->m_EqNormalised[0][5] = 6 * 65536;
    // Flagged once the gains are in place, for the next block to take up.
    f.params->m_EqChangedMask = 1;
    CRingStream ring(1 << 16);
    f.chain->SetDeviceStream(&ring);
    double in = 0, out = 0;
    for (ULONG b = 0; b < 100; ++b) {
        ASSERT_EQ(f.chain->Process(), S_OK);
        // The first 50 blocks are left for the filter to settle; the energies cover the 6400
        // frames after them.
        for (ULONG i = 0; i < 128 && b >= 50; ++i) {
            const double x = f.mixer.Sample(ChFrontLeft, static_cast<ULONG64>(b) * 128 + i);
            in += x * x;
            out += f.chain->Output()[0][i] * f.chain->Output()[0][i];
        }
    }
    // The expected gain is 1 + 0.995 x 0.56233, about 1.56 or 3.86 dB. Comparing energies instead
    // of samples keeps the filter's phase shift out of it.
    EXPECT_NEAR(10 * std::log10(out / in), 20 * std::log10(1 + (std::pow(10.0, 0.3) - 1) * 0.56233), 0.02);
    SHORT values[2] = {};
    ASSERT_EQ(f.chain->GetChannelValues(values, 2), S_OK);
    // 4000 x 1.56 is about 6239, so the peak is taken after the equaliser. The silent right
    // channel must report 0.
    EXPECT_NEAR(values[0], 4000 * (1 + (std::pow(10.0, 0.3) - 1) * 0.56233), 60) << "the output peak";
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(f.chain->SmartVolume()->Mode(), 0);
    // A change in the record reaches the smart volume when the next block is processed, so the
    // mode is read again after Process.
    f.params->m_SmartVolumeMode = 1;
    ASSERT_EQ(f.chain->Process(), S_OK);
    EXPECT_EQ(f.chain->SmartVolume()->Mode(), 1);
}
