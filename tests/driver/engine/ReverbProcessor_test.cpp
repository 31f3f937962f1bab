#include "ReverbListener.h"
#include "ReverbProcessor.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr ULONG kRate = 48000;
constexpr ULONG kBlock = 139;

// Impulse response of the processor (sum of the four outputs' energy per
// sample) after the listener loaded `env` of the EAX 2.0 table.
struct Response {
    std::vector<double> energy;
    std::vector<float> out0;
    ULONG silentAfter = 0;  // first block index whose output is all zero
    LONG tailBlocks = 0;
};

Response ImpulseResponse(ULONG env, double seconds)
{
    Response r;
    CReverbProcessor processor;
    EXPECT_EQ(processor.Init(kRate, 1, kBlock), 0);
    CReverbListener listener;
    listener.AttachProcessor(&processor);
    listener.ResetEax2();
    listener.SetEnvironment(&env);
    listener.CommitDeferredSettings();
    listener.ApplyDeferred();
    EXPECT_EQ(listener.ProcessorDirty(), 0u);
    r.tailBlocks = processor.TailBlocks();
    std::vector<float> left(kBlock), right(kBlock), o0(kBlock), o1(kBlock), o2(kBlock), o3(kBlock);
    const ULONG blocks = static_cast<ULONG>(seconds * kRate / kBlock);
    r.silentAfter = blocks;
    for (ULONG b = 0; b < blocks; ++b) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        if (b == 0)
            left[0] = right[0] = 1.0f;
        const LONG running =
            CReverbProcessor::ProcessBlock(&processor, left.data(), right.data(), b == 0, o0.data(), o1.data(),
                                           o2.data(), o3.data(), 0);
        bool zero = true;
        for (ULONG i = 0; i < kBlock; ++i) {
            r.energy.push_back(double(o0[i]) * o0[i] + double(o1[i]) * o1[i] + double(o2[i]) * o2[i] +
                               double(o3[i]) * o3[i]);
            r.out0.push_back(o0[i]);
            zero = zero && o0[i] == 0 && o1[i] == 0 && o2[i] == 0 && o3[i] == 0;
        }
        if (!running && zero && r.silentAfter == blocks)
            r.silentAfter = b;
    }
    processor.Free();
    return r;
}

// RT60 by backward (Schroeder) integration, fitting -5..-35 dB of the late
// part: the integration starts at the loudest 10 ms window of the response,
// so that the early taps and the pre-delay gap before the first pass
// through the lines do not count as decay.
double MeasureRt60(const std::vector<double>& energy, double fitBottomDb)
{
    const size_t window = kRate / 100;
    size_t start = 0;
    double loudest = -1;
    for (size_t w = 0; w + window <= energy.size(); w += window) {
        double e = 0;
        for (size_t i = w; i < w + window; ++i)
            e += energy[i];
        if (e > loudest) {
            loudest = e;
            start = w;
        }
    }
    std::vector<double> edc(energy.size());
    double sum = 0;
    for (size_t i = energy.size(); i-- > start;) {
        sum += energy[i];
        edc[i] = sum;
    }
    const double total = edc[start];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    size_t n = 0;
    for (size_t i = start; i < edc.size(); ++i) {
        const double db = 10 * std::log10(edc[i] / total);
        if (db > -5 || db < -fitBottomDb)
            continue;
        const double t = double(i) / kRate;
        sx += t, sy += db, sxx += t * t, sxy += t * db;
        ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slope;
}

class ReverbProcessorTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }
};

struct PresetCase {
    ULONG env;
    const char* name;
    double fitBottomDb;  // 35: T30
    double tolerance;
};

class ReverbRt60 : public ReverbProcessorTest, public ::testing::WithParamInterface<PresetCase> {};

// The measured decay follows the preset's decay time, and the tail ends in
// exact silence once the countdown runs out.
TEST_P(ReverbRt60, MeasuredDecayMatchesTheSetDecayTime)
{
    const ULONG env = GetParam().env;
    const float decay = kEax2Environments[env].DecayTime;
    const float hf = kEax2Environments[env].DecayHFRatio;
    const double tail = 1.25 * decay * (hf > 1 ? hf : 1);
    const Response r = ImpulseResponse(env, tail + 0.5);
    const double rt60 = MeasureRt60(r.energy, GetParam().fitBottomDb);
    std::printf("[ RT60     ] env %2u %-12s set %6.2f s measured %6.3f s error %+5.1f %%\n", env, GetParam().name,
                decay, rt60, 100.0 * (rt60 - decay) / decay);
    EXPECT_NEAR(rt60, decay, GetParam().tolerance * decay);
    // Silence from the end of the countdown on.
    EXPECT_LE(r.silentAfter, static_cast<ULONG>(r.tailBlocks) + 2);
    const size_t silentFrom = size_t(r.silentAfter) * kBlock;
    ASSERT_LT(silentFrom, r.energy.size());
    for (size_t i = silentFrom; i < r.energy.size(); ++i)
        ASSERT_EQ(r.energy[i], 0.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Presets, ReverbRt60,
                         ::testing::Values(PresetCase{0, "Generic", 35, 0.10}, PresetCase{2, "Room", 35, 0.10},
                                           PresetCase{5, "LivingRoom", 35, 0.10},
                                           PresetCase{6, "StoneRoom", 35, 0.10}, PresetCase{8, "Cave", 35, 0.10},
                                           PresetCase{10, "Hangar", 35, 0.10}, PresetCase{23, "Drugged", 35, 0.10},
                                           PresetCase{24, "Dizzy", 35, 0.10},
                                           PresetCase{3, "Bathroom", 35, 0.10},
                                           PresetCase{4, "Auditorium", 35, 0.10},
                                           PresetCase{7, "ConcertHall", 35, 0.10},
                                           PresetCase{11, "Forest", 35, 0.10},
                                           PresetCase{15, "Quarry", 35, 0.10},
                                           PresetCase{19, "Plain", 35, 0.10},
                                           PresetCase{25, "Psychotic", 35, 0.10},
                                           // Short decays against long loops: the fit runs to
                                           // -55 dB to take in several passes.
                                           PresetCase{1, "PaddedCell", 55, 0.10},
                                           PresetCase{17, "Mountains", 55, 0.10}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Generic preset's wet-to-dry energy from its published values: the
// late part enters the four lines at g = 10^((room + reverb) / 2000) each
// and reaches the outputs (one line each) at once and again after every
// loop: a loop of line j (the size's path over the speed of sound,
// stretched by the line factor and the diffusion, plus a block) keeps
// r_j = 10^(-6 d_j / decay) of its energy, and the Householder matrix
// shares what returns evenly among the lines, so the passes fall by the
// mean of r_j. The early part is the eight reflection taps at
// 10^((room + reflections) / 2000), weighted by their delay. Input: one
// in-phase impulse on both channels (energy 2), so the ratio is also the
// steady wet-to-dry energy of a white send.
TEST_F(ReverbProcessorTest, GenericPresetWetToDryEnergyFollowsItsPublishedLevelsAndDecay)
{
    const double room = -1000, reverb = 200, reflections = -2602, decay = 1.49, size = 7.5, diffusion = 1.0;
    const double late = std::pow(10.0, (room + reverb) / 2000);
    const double path = size < 2.5 ? (size + 1) * 5 : size + 15;  // metres
    const double factors[4] = {0.477, 0.891, 0.153, 0.633};
    double meanLoop = 0;
    for (double f : factors) {
        const double delay = (path / 330.0 * (1 + f * diffusion) * kRate + kBlock) / kRate;
        meanLoop += 0.25 * std::pow(10.0, -6.0 * delay / decay);
    }
    // 4 x (2g)^2 at once, then a factor mean r per loop.
    const double lateRatio = 16 * late * late / (1 - meanLoop) / 2;
    const double early = std::pow(10.0, (room + reflections) / 2000);
    const double tapsLeft[4] = {37, 70, 131, 175}, tapsRight[4] = {41, 83, 109, 146};
    double earlyRatio = 0;
    for (int j = 0; j < 4; ++j)
        earlyRatio += (std::pow(early * (1 - (tapsLeft[j] - 37) * 0.5 / 138), 2) +
                       std::pow(early * (1 - (tapsRight[j] - 41) * 0.5 / 105), 2)) /
                      2;
    const double expected = 10 * std::log10(lateRatio + earlyRatio);

    const Response r = ImpulseResponse(0, 3.0);
    double wet = 0;
    for (double e : r.energy)
        wet += e;
    const double measured = 10 * std::log10(wet / 2.0);
    std::printf("[ LEVEL    ] Generic wet/dry: expected %+.2f dB (late %+.2f, early %+.2f), measured %+.2f dB\n",
                expected, 10 * std::log10(lateRatio), 10 * std::log10(earlyRatio), measured);
    EXPECT_NEAR(measured, expected, 0.5);
}

// Every loop of every preset loses at most 10 dB a pass (amplitude gain
// 10^(-10/20)): a short decay against a large room shortens the loops
// instead of leaving a few separate echoes; long decays keep their lengths.
TEST_F(ReverbProcessorTest, NoPassThroughALineLosesMoreThanTenDecibels)
{
    for (ULONG env = 0; env < kReverbEnvironmentCount; ++env) {
        CReverbProcessor p;
        ASSERT_EQ(p.Init(kRate, 1, kBlock), 0);
        REVERB_PARAMETER_BLOCK block = kEax2Environments[env];
        ULONG mask = kReverbDirtyAll;
        p.SetParameters(&block, &mask);
        for (ULONG j = 0; j < 4; ++j) {
            EXPECT_GE(p.Line(j)->Decay, std::pow(10.0f, -0.5f) * 0.9999f) << env << " line " << j;
            EXPECT_LT(p.Line(j)->Decay, 1.0f);
        }
        // A new decay time places the loops again.
        const ULONG before = p.LineRead(0);
        block.DecayTime = 0.1f;
        mask = kReverbDirtyDecayTime;
        p.SetParameters(&block, &mask);
        EXPECT_GE(p.Line(0)->Decay, std::pow(10.0f, -0.5f) * 0.9999f) << env;
        if (kEax2Environments[env].Size > 2.5f) {
            EXPECT_NE(p.LineRead(0), before) << env;
        }
        p.Free();
    }
}

TEST_F(ReverbProcessorTest, RingAndLinesAreAboutOneSecond)
{
    CReverbProcessor p;
    ASSERT_EQ(p.Init(44100, 1, 128), 0);
    EXPECT_EQ(p.RingLength(), 44032u);
    EXPECT_EQ(p.LineLength(), 44032u);
    p.Free();
}

TEST_F(ReverbProcessorTest, DelaysAtTheirLimitsKeepTapsInsideTheRingAndAligned)
{
    CReverbProcessor p;
    ASSERT_EQ(p.Init(kRate, 1, kBlock), 0);
    REVERB_PARAMETER_BLOCK block = kEax2Environments[0];
    block.ReflectionsDelay = 0.3f;
    block.ReverbDelay = 0.1f;
    ULONG mask = kReverbDirtyAll;
    p.SetParameters(&block, &mask);
    EXPECT_EQ(mask, 0u);
    for (ULONG i = 0; i < 4; ++i) {
        EXPECT_LT(p.InjectionTap(i).Current, p.RingLength());
        EXPECT_EQ(p.InjectionTap(i).Current % 16, 0u);
        // About 0.4 s plus the tap delay behind the write index.
        const ULONG behind = (p.WriteIndex() + p.RingLength() - p.InjectionTap(i).Current) % p.RingLength();
        EXPECT_GT(behind, ULONG(0.4 * kRate));
        EXPECT_LT(behind, ULONG(0.4 * kRate) + 1000);
        EXPECT_EQ(p.LineRead(i) % 8, 0u);
    }
    p.Free();
}

TEST_F(ReverbProcessorTest, TheJitterIsTheObjectsOwnAndTheSameOnEveryInit)
{
    // Processors initialised at different times, one of them again after
    // another has drawn its jitter in between, place their taps alike: the
    // generator belongs to the object and Init restarts it.
    std::vector<ULONG> taps[3];
    LONGLONG boot = 133000000000000000LL;
    CReverbProcessor reused;
    for (std::vector<ULONG>& out : taps) {
        NtSimSetBootSystemTime(boot);
        boot += 987654321;
        CReverbProcessor other;
        ASSERT_EQ(other.Init(kRate, 1, kBlock), 0);
        ASSERT_EQ(reused.Init(kRate, 1, kBlock), 0);
        REVERB_PARAMETER_BLOCK block = kEax2Environments[&out - taps];
        ULONG mask = kReverbDirtyAll;
        other.SetParameters(&block, &mask);
        block = kEax2Environments[0];
        mask = kReverbDirtyAll;
        reused.SetParameters(&block, &mask);
        for (ULONG i = 0; i < 4; ++i)
            out.push_back(reused.LineRead(i));
        other.Free();
        reused.Free();
    }
    EXPECT_EQ(taps[1], taps[0]);
    EXPECT_EQ(taps[2], taps[0]);
}

TEST_F(ReverbProcessorTest, AccumulateAddsAndSilentTailLeavesOutputsAlone)
{
    CReverbProcessor p;
    ASSERT_EQ(p.Init(kRate, 1, kBlock), 0);
    REVERB_PARAMETER_BLOCK block = kEax2Environments[0];
    ULONG mask = kReverbDirtyAll;
    p.SetParameters(&block, &mask);
    std::vector<float> in(kBlock, 0.0f), o(kBlock, 0.5f);
    // Nothing ever sent: the countdown is 0, accumulate leaves 0.5.
    EXPECT_EQ(CReverbProcessor::ProcessBlock(&p, in.data(), in.data(), 0, o.data(), o.data(), o.data(), o.data(), 1),
              0);
    for (float v : o)
        ASSERT_EQ(v, 0.5f);
    // Without accumulate the outputs are zeroed.
    EXPECT_EQ(CReverbProcessor::ProcessBlock(&p, in.data(), in.data(), 0, o.data(), o.data(), o.data(), o.data(), 0),
              0);
    for (float v : o)
        ASSERT_EQ(v, 0.0f);
    p.Free();
}

}  // namespace
