// The voice engine frame: identity with every switch off, the /3 and x3
// resamplers, chunking, mode choice, the settings each stage kind
// receives, per-engine state and failures. Stages are the recording test
// stage (support/RecordingStage.h) unless a test uses the driver's table.
#include "VoiceEngine.h"
#include "support/RecordingStage.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::CRecordingStage;
using kx::test::Factory;
using kx::test::Noise;
using kx::test::StageOutput;
using kx::test::VoicePoolTest;

// Rate of the tones and speech that go in. Stages are built for 16000 Hz, a third of it, so one
// hop of 256 samples there shows as 768 here.
constexpr double kRate = 48000.0;

class VoiceEngineTest : public VoicePoolTest {
protected:
    void SetUp() override
    {
        // The settings behind Factory() outlive a test, so they are put back to their defaults
        // here. Otherwise a failBuild, useFft or output set by one test would still shape the
        // stages of the next.
        VoicePoolTest::SetUp();
        Factory() = kx::test::StageFactorySettings{};
    }
    // Constructs the engine directly instead of through CreateVoiceEngine, so a test can pick the
    // creator table and reach the class's own accessors. The caller owns the result and ends it
    // with Release().
    CVoiceEngine* Make(const VOICE_STAGE_CREATORS* creators = &kx::test::kRecordingStages,
                       VOICE_ENGINE_CALLBACK callback = nullptr)
    {
        auto* engine = new (NonPagedPool, kVoiceEngineTag) CVoiceEngine(callback, creators);
        EXPECT_NE(engine, nullptr);
        return engine;
    }
    // The cast is unchecked: it holds only for engines made with kRecordingStages, not with the
    // driver's table. An engine without a stage gives null. Fetch the pointer again after a change
    // of mode, because the old stage goes with it.
    static const CRecordingStage* StageOf(const CVoiceEngine* engine)
    {
        return static_cast<const CRecordingStage*>(engine->Stage());
    }
};

using kx::test::Channel;
using kx::test::Pairs;

std::vector<double> NoiseSignal(uint32_t seed, double amplitude, size_t n)
{
    Noise noise(seed);
    std::vector<double> x(n);
    for (double& v : x)
        v = amplitude * noise.Next();
    return x;
}

// Feeds the whole signal through in calls whose sizes cycle through the list, the last one cut to
// what is left. With {1025, 7, 300} and 9000 frames, six rounds take 7992 and the next call gets
// 1008 instead of 1025. The list must not be empty or all zeros, or the loop cannot advance. The
// return type is VOID because ASSERT_EQ returns from the function it stands in; a failure
// therefore ends this helper but not the calling test.
VOID ProcessInChunks(CVoiceEngine* engine, std::vector<SHORT>& pairs, const std::vector<ULONG>& chunks)
{
    size_t at = 0;
    for (size_t c = 0; at < pairs.size() / 2; ++c) {
        // Positions count frames, while the vector counts SHORTs, two to a frame: hence the halved
        // size here and the doubled offset in the call.
        const ULONG n = ULONG(std::min<size_t>(chunks[c % chunks.size()], pairs.size() / 2 - at));
        ASSERT_EQ(engine->ProcessInPlace(pairs.data() + 2 * at, nullptr, n), STATUS_SUCCESS);
        at += n;
    }
}

TEST_F(VoiceEngineTest, AllSwitchesOffIsTheIdentityWithNoDelay)
{
    CVoiceEngine* engine = Make();
    const auto input = Pairs(NoiseSignal(1, 20000, 5000), NoiseSignal(2, 20000, 5000));
    // Zero frames must succeed as well, even though data() of an empty vector may be null. The
    // other counts include both neighbours of 1024.
    for (ULONG frames : {0u, 1u, 1023u, 1024u, 1025u, 5000u}) {
        std::vector<SHORT> pairs(input.begin(), input.begin() + 2 * frames);
        ASSERT_EQ(engine->ProcessInPlace(pairs.data(), nullptr, frames), STATUS_SUCCESS);
        EXPECT_TRUE(std::equal(pairs.begin(), pairs.end(), input.begin())) << frames;
    }
    // After a mode came and went the switches off still mean untouched.
    engine->EnableNoiseReduction(1);
    std::vector<SHORT> pairs = input;
    engine->ProcessInPlace(pairs.data(), nullptr, 5000);
    // Gives the next check its meaning: only if noise reduction really altered the samples does
    // getting the input back show that switching it off worked.
    EXPECT_NE(pairs, input);
    engine->EnableNoiseReduction(0);
    pairs = input;
    engine->ProcessInPlace(pairs.data(), nullptr, 5000);
    EXPECT_EQ(pairs, input);
    EXPECT_EQ(engine->Mode(), VoiceModeNone);
    EXPECT_EQ(engine->Stage(), nullptr);
    EXPECT_EQ(engine->Release(), STATUS_SUCCESS);
}

// With a switch on but no stage in the creator table, only the /3 and x3
// resamplers remain: a tone comes back at unity gain, 70 samples late (the
// two filters' 35 each; the two carried samples are taken up by the
// decimator's groups of three), with its images at 16 kHz +- f far down.
TEST_F(VoiceEngineTest, ResamplerPairPassesTheVoiceBandAtUnityGain)
{
    // Limits for one tone: how far its gain may stray from 0 dB, and the level its images must
    // stay under. Both are relative to the input amplitude of 10000, so -70 dB is an amplitude of
    // about 3.
    struct Case { double f; double rippleDb; double imageDb; };
    const Case cases[] = {{100, 0.01, -70}, {1000, 0.01, -75}, {3000, 0.01, -70}, {5000, 0.015, -63}, {6500, 0.015, -65}};
    for (const Case& c : cases) {
        IVoiceEngine* engine = Make(&kx::test::kNoStages);
        engine->EnableNoiseReduction(1);
        // One second of signal, measured over its second half, when the filters have long settled.
        // Half a second holds a whole number of cycles of each tone and each image, for example
        // 3250 cycles at 6500 Hz, so no partial cycle disturbs the amplitudes.
        const size_t n = 48000;
        const auto tone = kx::test::Sine(c.f, kRate, 10000.0, n);
        auto pairs = Pairs(tone, tone);
        ASSERT_EQ(engine->ProcessInPlace(pairs.data(), nullptr, ULONG(n)), STATUS_SUCCESS);
        for (size_t ch = 0; ch < 2; ++ch) {
            const auto out = Channel(pairs, ch);
            const double gain = kx::test::ToneAmplitude(out, c.f, kRate, 24000, 24000) / 10000.0;
            EXPECT_NEAR(kx::test::Db(gain), 0.0, c.rippleDb) << c.f << " Hz, channel " << ch;
            // Against the input 70 samples back: only ripple and rounding remain.
            EXPECT_GT(kx::test::SnrDb(out, tone, 70, 24000, 24000), 55.0) << c.f;
            // Going from 16 kHz to 48 kHz repeats the spectrum around 16 kHz. A 6500 Hz tone has
            // images at 9500 and 22500 Hz, and the lower one comes nearest to the voice band the
            // filter has to pass.
            for (double image : {16000.0 - c.f, 16000.0 + c.f}) {
                const double level = kx::test::ToneAmplitude(out, image, kRate, 24000, 24000) / 10000.0;
                EXPECT_LT(kx::test::Db(level), c.imageDb) << c.f << " Hz image at " << image;
            }
        }
        engine->Release();
    }
}

TEST_F(VoiceEngineTest, ResultsDoNotDependOnChunkSizeOrPhase)
{
    // Has the stage form its output from its inputs, so its result is part of the comparison too
    // and not just the resampled microphone.
    Factory().output = StageOutput::MeanOfInputs;
    const auto input = Pairs(NoiseSignal(3, 15000, 9000), NoiseSignal(4, 15000, 9000));
    std::vector<SHORT> reference;
    // The first entry, everything in one call, becomes the reference. The others make calls begin
    // at different places in the decimator's groups of three: with {3000, 1, 1} the long calls
    // start at frames 0, 3002 and 6004, which are 0, 2 and 1 modulo 3. {1} and {2, 1} never supply
    // more than two samples at once, so groups have to be completed across calls.
    const std::vector<std::vector<ULONG>> chunkings = {{9000}, {1}, {2, 1}, {1024}, {1025, 7, 300}, {3000, 1, 1}};
    for (const auto& chunks : chunkings) {
        // Each chunking gets a new engine. Filter history, carried samples and the stage's hop
        // buffer would otherwise differ at the start, and the outputs could not match bit for bit.
        CVoiceEngine* engine = Make();
        engine->EnableNoiseCancellation(1);
        auto pairs = input;
        ProcessInChunks(engine, pairs, chunks);
        // Without a stage the outputs could agree on the strength of the resamplers alone.
        ASSERT_NE(engine->Stage(), nullptr);
        if (reference.empty())
            reference = pairs;
        else
            EXPECT_EQ(pairs, reference) << "chunks starting " << chunks[0];
        engine->Release();
    }
}

// The stage's hop shows as exactly 768 samples at 48 kHz between the
// resampled microphone (first half of each frame) and the processed one.
TEST_F(VoiceEngineTest, StageAddsExactlyOneHopOfLag)
{
    for (LONG halfRate : {0, 1}) {
        CVoiceEngine* engine = Make();
        // The option reaches a stage through its constructor parameters (HalfRate), so it is set
        // before ApplyMode builds the stage.
        engine->SetBeamOption(halfRate);
        engine->EnableBeamForming(1);
        // Builds the stage before any audio arrives, so SetProcessOption below finds one to
        // forward to and can answer STATUS_SUCCESS.
        ASSERT_EQ(engine->ApplyMode(), STATUS_SUCCESS);
        ASSERT_NE(engine->Stage(), nullptr);
        EXPECT_EQ(engine->SetProcessOption(0), STATUS_SUCCESS);
        const auto speech = kx::test::VoiceLike(kRate, 3000, 30000);
        auto pairs = Pairs(speech, NoiseSignal(5, 3000, speech.size()));
        ProcessInChunks(engine, pairs, {480});
        const auto direct = Channel(pairs, 0), processed = Channel(pairs, 1);
        if (halfRate == 0) {
            // Both halves have passed the same resamplers, so they must agree exactly; against the
            // original input, ripple and the filters' 70 samples would come in. Starting at 2000
            // skips the first 838 samples of start-up and keeps i - 768 in range.
            for (size_t i = 2000; i < direct.size(); ++i)
                ASSERT_EQ(processed[i], direct[i - 768]) << i;
        } else {
            // The 8 kHz detour adds its low-pass's phase; the hop is still there.
            EXPECT_GT(kx::test::SnrDb(processed, direct, 768, 2000, 20000), -6.0);
        }
        engine->Release();
    }
}

// Echo cancellation counts only with a declared reference source (ec 2
// below: the switch on without one).
TEST_F(VoiceEngineTest, FourSwitchesChooseTheMode)
{
    struct Case { LONG ec, bf, nr, nc, arrayType; VOICE_ENGINE_MODE mode; VOICE_STAGE_KIND kind; };
    // The rows spell out a precedence. Noise cancellation wins over everything; next comes echo
    // cancellation with a reference, in its two-microphone form if beam forming is on as well;
    // then beam forming; then noise reduction. Array type 1 selects the broadside beam former, 0
    // and 2 the endfire one. VoiceStageKinds, the number of kinds, doubles as the value for no
    // stage.
    const Case cases[] = {
        {0, 0, 0, 0, 1, VoiceModeNone, VoiceStageKinds},
        {0, 0, 1, 0, 1, VoiceModeNoiseReduction, VoiceStageNoiseReducer},
        {0, 1, 0, 0, 1, VoiceModeBeamForming, VoiceStageBroadsideBeamFormer},
        {0, 1, 0, 0, 0, VoiceModeBeamForming, VoiceStageEndfireBeamFormer},
        {0, 1, 1, 0, 2, VoiceModeBeamForming, VoiceStageEndfireBeamFormer},
        {0, 0, 0, 1, 1, VoiceModeNoiseCancellation, VoiceStageNoiseCanceller},
        {0, 1, 1, 1, 1, VoiceModeNoiseCancellation, VoiceStageNoiseCanceller},
        {1, 0, 0, 0, 1, VoiceModeEchoCancellation, VoiceStageEchoCanceller},
        {1, 0, 1, 0, 1, VoiceModeEchoCancellation, VoiceStageEchoCanceller},
        {1, 1, 0, 0, 1, VoiceModeEchoCancellation2Mic, VoiceStageEchoCanceller2Mic},
        {1, 1, 0, 0, 0, VoiceModeEchoCancellation2Mic, VoiceStageEchoCanceller2Mic},
        {1, 0, 0, 1, 1, VoiceModeNoiseCancellation, VoiceStageNoiseCanceller},
        {2, 0, 0, 0, 1, VoiceModeNone, VoiceStageKinds},
        {2, 0, 1, 0, 1, VoiceModeNoiseReduction, VoiceStageNoiseReducer},
        {2, 1, 0, 0, 1, VoiceModeBeamForming, VoiceStageBroadsideBeamFormer},
    };
    for (const Case& c : cases) {
        // Each construction appends its parameters to this shared list. Emptying it makes back()
        // below belong to this case's engine and not to an earlier one.
        Factory().parameters.clear();
        CVoiceEngine* engine = Make();
        engine->SetArrayType(c.arrayType);
        engine->SetAecMode(2);
        engine->SetMicSpacing(33.0f);
        engine->SetBeamOption(1);
        engine->EnableEchoCancellation(c.ec != 0);
        engine->SetReferenceSource(c.ec == 1);
        engine->EnableBeamForming(c.bf);
        engine->EnableNoiseReduction(c.nr);
        engine->EnableNoiseCancellation(c.nc);
        EXPECT_EQ(engine->Mode(), VoiceModeNone) << "chosen only when processing";
        std::vector<SHORT> pairs(2 * 600, 100);
        engine->ProcessInPlace(pairs.data(), nullptr, 600);
        EXPECT_EQ(engine->Mode(), c.mode) << c.ec << c.bf << c.nr << c.nc << " type " << c.arrayType;
        EXPECT_EQ(engine->StageKind(), c.kind) << c.ec << c.bf << c.nr << c.nc;
        // With no stage nothing was constructed, so the list is empty and back() must not be
        // called.
        if (c.kind != VoiceStageKinds) {
            const VOICE_STAGE_PARAMETERS& p = Factory().parameters.back();
            EXPECT_EQ(p.Rate, 16000u);
            EXPECT_EQ(p.Scale, 32768.0f);
            // At 16000 Hz the window is 512 samples and the hop 256, half a window.
            EXPECT_EQ(p.WindowMs, 32.0f);
            EXPECT_EQ(p.HopMs, 16.0f);
            EXPECT_EQ(p.AecMode, 2) << "the stored mode reaches the constructor";
            EXPECT_EQ(p.SpacingMm, 33.0f);
            // Half rate where the stage takes the option; the two-microphone
            // canceller and the noise reducer always run at 16 kHz.
            const BOOLEAN fullRate = c.kind == VoiceStageEchoCanceller2Mic || c.kind == VoiceStageNoiseReducer;
            EXPECT_EQ(p.HalfRate, fullRate ? 0 : 1) << c.kind;
            if (c.kind == VoiceStageEchoCanceller2Mic) {
                // The array type arrives inverted: type 1 is passed as 0 and type 0 as 1.
                EXPECT_EQ(p.ArrayArgument, c.arrayType == 1 ? 0 : 1);
            }
            // Indexed by stage kind in enum order, the same order as the rows of the next test's
            // table: 8 ms for endfire, 6 ms for broadside. A change to the order of the enum must
            // be carried over here.
            const float filterMs[VoiceStageKinds] = {32, 32, 8, 6, 0, 0};
            EXPECT_EQ(p.FilterMs, filterMs[c.kind]) << c.kind;
        }
        engine->Release();
    }
}

// Each setter against each stage kind: success and the value forwarded
// where the kind takes it, STATUS_UNSUCCESSFUL and nothing forwarded
// elsewhere.
TEST_F(VoiceEngineTest, SettingsReachTheKindsThatTakeThem)
{
    // The order of the slots is shared by the columns of takes and by the statuses, got and sent
    // arrays below. A new setter needs an entry at the same position in all four.
    enum Slot { Filter, Criteria, Stage, Process, Gain, Echo, Echo2, Aec, SlotCount };
    // Rows by stage kind; columns by slot.
    const BOOLEAN takes[VoiceStageKinds + 1][SlotCount] = {
        /* EC2 */ {1, 1, 1, 1, 1, 1, 0, 1},
        /* EC  */ {0, 0, 0, 1, 1, 1, 1, 1},
        /* EF  */ {1, 1, 1, 1, 1, 0, 0, 0},
        /* BS  */ {1, 1, 1, 1, 1, 0, 0, 0},
        /* NR  */ {0, 0, 0, 1, 0, 0, 0, 0},
        /* NC  */ {0, 0, 0, 1, 0, 0, 0, 0},
        /* none*/ {0, 0, 0, 0, 0, 0, 0, 0},
    };
    struct Build { LONG ec, bf, nr, nc, arrayType; };
    // Row i holds switches that lead to kind i; the ASSERT on StageKind below confirms it. Row 2,
    // for instance, is beam forming with array type 0, which gives the endfire beam former. The
    // last row leaves everything off.
    const Build builds[VoiceStageKinds + 1] = {{1, 1, 0, 0, 1}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 1},
                                               {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 1}};
    for (ULONG kind = 0; kind <= VoiceStageKinds; ++kind) {
        CVoiceEngine* engine = Make();
        const Build& b = builds[kind];
        engine->SetArrayType(b.arrayType);
        engine->EnableEchoCancellation(b.ec);
        // Declared for every kind, since it matters only when the echo switch is on as well.
        engine->SetReferenceSource(1);
        engine->EnableBeamForming(b.bf);
        engine->EnableNoiseReduction(b.nr);
        engine->EnableNoiseCancellation(b.nc);
        // A call with no frames and no buffers still chooses the mode and builds the stage. The
        // tests use it to get a stage without pushing any sample through it.
        engine->ProcessInPlace(nullptr, nullptr, 0);
        ASSERT_EQ(engine->StageKind(), VOICE_STAGE_KIND(kind));
        // The setters run here, after the build, in the order written: a braced list is evaluated
        // from left to right.
        const NTSTATUS statuses[SlotCount] = {
            engine->SetFilterParameter(7), engine->SetArrayCriteria(2), engine->SetStageOption(0), engine->SetProcessOption(0),
            engine->SetGainOption(0),      engine->SetEchoOption(5),    engine->SetEchoOption2(6), engine->SetAecMode(3),
        };
        for (int s = 0; s < SlotCount; ++s)
            EXPECT_EQ(statuses[s], takes[kind][s] ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL) << "kind " << kind << " slot " << s;
        if (const CRecordingStage* stage = StageOf(engine)) {
            const kx::test::StageCalls& calls = stage->m_Calls;
            const LONG got[SlotCount] = {calls.filterParameter, calls.arrayCriteria, calls.calibration, stage->PreFilter(),
                                         calls.postFilter,      calls.echoOption,    calls.echoOption2,  calls.aecMode};
            // What each setter was given, in slot order. Gain is sent 0 because a build leaves the
            // post-filter at 1, so the forwarded value can be told from the one already there.
            const LONG sent[SlotCount] = {7, 2, 0, 0, 0, 5, 6, 3};
            for (int s = 0; s < SlotCount; ++s) {
                if (takes[kind][s]) {
                    EXPECT_EQ(got[s], sent[s]) << "kind " << kind << " slot " << s;
                }
            }
            // Counted after the build and all eight setters: the noise canceller has been reset
            // exactly once, the other kinds not at all.
            EXPECT_EQ(calls.resets, kind == VoiceStageNoiseCanceller ? 1 : 0);
        }
        const BOOLEAN echo = kind == VoiceStageEchoCanceller || kind == VoiceStageEchoCanceller2Mic;
        // The recording stage's figure comes through for the two echo cancellers only; other
        // kinds, and an engine without a stage, read as 0.
        EXPECT_EQ(engine->GetEchoMetric(), echo ? 12.5f : 0.0f) << kind;
        engine->Release();
    }
}

TEST_F(VoiceEngineTest, ABuildAppliesTheStoredOptions)
{
    CVoiceEngine* engine = Make();
    engine->SetArrayType(0);
    // Without a stage these answer STATUS_UNSUCCESSFUL; all but the
    // criteria are stored for the next build anyway.
    EXPECT_EQ(engine->SetStageOption(0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(engine->SetProcessOption(0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(engine->SetGainOption(0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(engine->SetArrayCriteria(2), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(engine->SetAecMode(1), STATUS_UNSUCCESSFUL);
    engine->EnableBeamForming(1);
    engine->ProcessInPlace(nullptr, nullptr, 0);
    const CRecordingStage* stage = StageOf(engine);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->m_Calls.calibration, 0);
    EXPECT_EQ(stage->PreFilter(), 0);
    EXPECT_EQ(stage->m_Calls.postFilter, 1) << "a build always switches the post-filter on";
    EXPECT_EQ(stage->m_Calls.arrayCriteria, 0) << "refused criteria were not kept";
    EXPECT_EQ(stage->m_Parameters.AecMode, 1);
    EXPECT_EQ(engine->AecMode(), 0) << "a build resets the echo-canceller mode";
    // Criteria accepted now are kept for the next build of the same array.
    EXPECT_EQ(engine->SetArrayCriteria(2), STATUS_SUCCESS);
    // The switches are looked at only while processing, so a zero-frame call has to follow each
    // change. Without the one in between, the engine would never see beam forming off, and the
    // stage would not be rebuilt.
    engine->EnableBeamForming(0);
    engine->ProcessInPlace(nullptr, nullptr, 0);
    engine->EnableBeamForming(1);
    engine->ProcessInPlace(nullptr, nullptr, 0);
    // Fetched anew, because the earlier pointer belongs to the stage that was torn down when beam
    // forming went off.
    EXPECT_EQ(StageOf(engine)->m_Calls.arrayCriteria, 2);
    engine->Release();
}

TEST_F(VoiceEngineTest, ConfiguredSpacingSurvivesRebuilds)
{
    struct Case { BOOLEAN set; float spacing; float want; };
    // A spacing never set and a negative one both end in the default at the build; 40 and 25 pass
    // through as they are.
    const Case cases[] = {{TRUE, 40.0f, 40.0f}, {TRUE, 25.0f, 25.0f}, {FALSE, 0.0f, kDefaultMicSpacingMm},
                          {TRUE, -3.0f, kDefaultMicSpacingMm}};
    for (const Case& c : cases) {
        Factory().parameters.clear();
        CVoiceEngine* engine = Make();
        engine->SetArrayType(0);
        if (c.set)
            engine->SetMicSpacing(c.spacing);
        // Each round builds once, on switching on, and drops the stage on switching off. Three
        // rounds therefore leave three entries in the list, and the second and third show that a
        // teardown does not lose the spacing.
        for (int round = 0; round < 3; ++round) {
            engine->EnableBeamForming(1);
            engine->ProcessInPlace(nullptr, nullptr, 0);
            engine->EnableBeamForming(0);
            engine->ProcessInPlace(nullptr, nullptr, 0);
        }
        ASSERT_EQ(Factory().parameters.size(), 3u) << "each change of mode rebuilt the stage";
        for (const VOICE_STAGE_PARAMETERS& p : Factory().parameters)
            EXPECT_EQ(p.SpacingMm, c.want) << c.spacing;
        if (c.set) {
            // The getter answers what was set, even where the build does not use it: -3 reads back
            // as -3 while the stage gets the default.
            EXPECT_EQ(engine->MicSpacing(), c.spacing);
        }
        engine->Release();
    }
}

TEST_F(VoiceEngineTest, StageThatFailsToBuildLeavesTheResamplingOnly)
{
    Factory().failBuild = TRUE;
    CVoiceEngine* engine = Make();
    engine->EnableBeamForming(1);
    const auto tone = kx::test::Sine(1000, kRate, 8000, 6000);
    auto pairs = Pairs(tone, tone);
    EXPECT_EQ(engine->ProcessInPlace(pairs.data(), nullptr, 6000), STATUS_SUCCESS);
    // The mode records what the switches ask for, not whether its stage could be built, so it has
    // to be read together with Stage().
    EXPECT_EQ(engine->Mode(), VoiceModeBeamForming);
    EXPECT_EQ(engine->Stage(), nullptr);
    EXPECT_EQ(engine->SetFilterParameter(1), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(engine->SetProcessOption(1), STATUS_UNSUCCESSFUL);
    // The delay is the resamplers' 70 samples alone. The 768 of a hop are missing because no stage
    // buffers the signal.
    EXPECT_GT(kx::test::SnrDb(Channel(pairs, 1), tone, 70, 3000, 3000), 60.0);
    engine->Release();
}

TEST_F(VoiceEngineTest, EnginesShareNoState)
{
    // Two engines whose stages transform every hop through their own
    // workspace: tearing one down leaves the other's transforms intact, and
    // each reports its level to its callback once and again on a change.
    static std::vector<LONG> levels;
    // The vector is static so that the lambda can use it without a capture, which it needs to
    // convert to a plain function pointer. It also keeps its contents if the test is run again in
    // the same process, so it is emptied first.
    levels.clear();
    Factory().useFft = TRUE;
    auto callback = [](LONG value) { levels.push_back(value); };
    CVoiceEngine* a = Make(&kx::test::kRecordingStages, callback);
    CVoiceEngine* b = Make(&kx::test::kRecordingStages, callback);
    for (CVoiceEngine* e : {a, b}) {
        e->EnableNoiseCancellation(1);
        e->ProcessInPlace(nullptr, nullptr, 0);
    }
    ASSERT_NE(a->Stage(), nullptr);
    EXPECT_NE(StageOf(a)->Workspace(), StageOf(b)->Workspace());
    const auto speech = kx::test::VoiceLike(kRate, 3000, 12000);
    auto pa = Pairs(speech, speech), pb = pa;
    a->ProcessInPlace(pa.data(), nullptr, 6000);
    b->ProcessInPlace(pb.data(), nullptr, 6000);
    EXPECT_EQ(levels, (std::vector<LONG>{98304, 98304})) << "1.5 dB in 16.16, once per engine";
    b->Release();
    // Offset 12000 counts SHORTs: it is frame 6000, where the first call stopped. This half runs
    // after b and its workspace are gone.
    a->ProcessInPlace(pa.data() + 12000, nullptr, 6000);
    EXPECT_EQ(levels.size(), 2u) << "an unchanged level is not sent again";
    // StageOf gives a const pointer, and the new level has to be planted in the live stage. -0.5
    // dB in 16.16 is -0.5 x 65536 = -32768.
    const_cast<CRecordingStage*>(StageOf(a))->m_LevelDb = -0.5f;
    // Ten frames are far short of a hop's 768, yet they are enough for the changed level to reach
    // the callback.
    a->ProcessInPlace(pa.data(), nullptr, 10);
    EXPECT_EQ(levels.back(), -32768);
    EXPECT_GT(StageOf(a)->m_Frames, 0u);
    a->Release();
}

TEST_F(VoiceEngineTest, EchoCancellersReadTheReferenceAndASilentOneWhenNoneIsGiven)
{
    CVoiceEngine* engine = Make();
    engine->EnableEchoCancellation(1);
    engine->SetReferenceSource(1);
    engine->ProcessInPlace(nullptr, nullptr, 0);
    ASSERT_EQ(engine->StageKind(), VoiceStageEchoCanceller);
    EXPECT_EQ(engine->SetProcessOption(0), STATUS_SUCCESS);
    // The stage copies its first input, the reference: the processed half
    // carries the reference's first channel, not the microphones.
    const auto tone = kx::test::Sine(700, kRate, 9000, 12000);
    // The reference's second channel and both microphones carry noise, so any of them leaking into
    // the processed half would spoil the match with the tone.
    auto reference = Pairs(tone, NoiseSignal(9, 9000, tone.size()));
    auto pairs = Pairs(NoiseSignal(7, 9000, tone.size()), NoiseSignal(8, 9000, tone.size()));
    engine->ProcessInPlace(pairs.data(), reference.data(), ULONG(tone.size()));
    EXPECT_GT(kx::test::SnrDb(Channel(pairs, 1), tone, 70 + 768, 3000, 8000), 55.0);
    // The microphones now hold the first call's output, which does not matter as the stage copies
    // only the reference. Measuring from sample 3000 leaves out the tail of the earlier tone,
    // which is still in the filters and the hop buffer.
    engine->ProcessInPlace(pairs.data(), nullptr, ULONG(tone.size()));
    EXPECT_LT(kx::test::Rms(Channel(pairs, 1), 3000, 8000), 1.0);
    engine->Release();
}

TEST_F(VoiceEngineTest, InternalRateProcessCountsWhatItUsed)
{
    // Both sizes are in bytes, four to a frame, and work in both directions: on entry what is
    // available, on return what was used and what was filled.
    struct Case { ULONG inBytes, outBytes, wantIn, wantOut; };
    const Case cases[] = {
        {4 * 1024, 4 * 1000, 4 * 1024, 4 * 341},  // phase 2: (1024 - 2 + 2) / 3 outputs
        {4 * 3000, 4 * 100, 4 * 300, 4 * 100},    // output full: 3 x 100 inputs taken
        {4 * 3000, 4 * 2000, 4 * 3000, 4 * 1000},
        {4 * 10 + 3, 4 * 50, 4 * 10 + 3, 4 * 3},  // the odd bytes count as used
        {0, 4 * 50, 0, 0},
        {4 * 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CVoiceEngine* engine = Make();
        engine->EnableNoiseReduction(1);
        const auto tone = kx::test::Sine(500, kRate, 5000, 3000);
        const auto pairs = Pairs(tone, tone);
        // Filled with a marker, so that the first frame past the reported output can be shown to
        // be untouched. 2000 frames leave room for that frame even after the longest result, 1000.
        std::vector<SHORT> out(2 * 2000, 0x7777);
        ULONG in = c.inBytes, outBytes = c.outBytes;
        ASSERT_EQ(engine->Process(pairs.data(), nullptr, &in, out.data(), &outBytes), STATUS_SUCCESS);
        EXPECT_EQ(in, c.wantIn) << c.inBytes << "/" << c.outBytes;
        EXPECT_EQ(outBytes, c.wantOut) << c.inBytes << "/" << c.outBytes;
        for (ULONG i = 0; i < c.wantOut / 4; ++i)
            ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "the processed sample in both halves";
        EXPECT_EQ(out[2 * (c.wantOut / 4)], SHORT(0x7777)) << "nothing past what was filled";
        engine->Release();
    }
    // The 16 kHz output is the 500 Hz tone one hop (256) and the
    // decimator (11 samples at 16 kHz) late, at unity gain.
    CVoiceEngine* engine = Make();
    engine->EnableNoiseReduction(1);
    engine->ProcessInPlace(nullptr, nullptr, 0);
    engine->SetProcessOption(0);
    const auto tone = kx::test::Sine(500, kRate, 5000, 30000);
    const auto pairs = Pairs(tone, tone);
    std::vector<SHORT> out(2 * 10000);
    // 30000 input frames give exactly 10000 at a third of the rate, so neither side runs short.
    ULONG in = 4 * 30000, outBytes = 4 * 10000;
    engine->Process(pairs.data(), nullptr, &in, out.data(), &outBytes);
    const auto got = Channel(out, 0);
    EXPECT_NEAR(kx::test::Db(kx::test::ToneAmplitude(got, 500, 16000, 2000, 8000) / 5000.0), 0.0, 0.01);
    // Where the 11 comes from: output k is formed once input 3k + 2 has arrived, and the filter's
    // delay of 35 puts it at input 3k - 33, which is 11 samples back at 16 kHz.
    EXPECT_GT(kx::test::SnrDb(got, kx::test::Sine(500, 16000, 5000, 10000), 256 + 11, 2000, 8000), 60.0);
    engine->Release();
}

TEST_F(VoiceEngineTest, ApplyModeBuildsAtSetUpSoProcessingNeverAllocates)
{
    struct Case { const VOICE_STAGE_CREATORS* creators; BOOLEAN fail; LONG nr; NTSTATUS want; };
    // A failed construction and a kind absent from the table give different statuses. With the
    // switch off there is nothing to build, and that counts as success.
    const Case cases[] = {
        {&kx::test::kRecordingStages, FALSE, 1, STATUS_SUCCESS},
        {&kx::test::kRecordingStages, TRUE, 1, STATUS_INSUFFICIENT_RESOURCES},
        {&kx::test::kNoStages, FALSE, 1, STATUS_NOT_SUPPORTED},  // no stage of this kind in the table
        {&kVoiceStageCreators, FALSE, 1, STATUS_SUCCESS},       // the driver's noise reducer
        {&kVoiceStageCreators, FALSE, 0, STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        Factory().failBuild = c.fail;
        Factory().useFft = TRUE;
        CVoiceEngine* engine = Make(c.creators);
        engine->EnableNoiseReduction(c.nr);
        EXPECT_EQ(engine->ApplyMode(), c.want);
        EXPECT_EQ(engine->ApplyMode(), c.want) << "asked again, the same answer";
        const auto speech = kx::test::VoiceLike(kRate, 3000, 20000);
        auto pairs = Pairs(speech, speech);
        // Read after the engine, its stage and the signal exist, so only what processing itself
        // takes from the pool could move the count. This must hold for the cases whose build
        // failed, too.
        const ULONG64 before = NtPoolAllocationCount();
        ProcessInChunks(engine, pairs, {96, 1000, 7});
        EXPECT_EQ(NtPoolAllocationCount(), before) << "no allocation while processing";
        engine->Release();
    }
}

TEST_F(VoiceEngineTest, CreationFailsCleanlyWhenThePoolIsExhausted)
{
    // Starts as a non-null dummy, so the check below can tell that a failed creation really writes
    // null.
    IVoiceEngine* engine = reinterpret_cast<IVoiceEngine*>(1);
    EXPECT_EQ(CreateVoiceEngine(nullptr, nullptr), STATUS_INVALID_PARAMETER);
    NtVerifierFailAllocationsWithTag(kVoiceEngineTag, TRUE);
    EXPECT_EQ(CreateVoiceEngine(&engine, nullptr), STATUS_NOT_SUPPORTED);
    EXPECT_EQ(engine, nullptr);
    // Has to be lifted before the loop, because Make() allocates its engines under the same tag.
    NtVerifierFailAllocationsWithTag(kVoiceEngineTag, FALSE);
    // A stage whose allocations fail part-way is dropped without a leak.
    Factory().useFft = TRUE;
    // Fails the first allocation of the build, then the second, and so on, to pass through each
    // partly built state. If a build needs fewer than n allocations, nothing fails and the stage
    // is complete.
    for (ULONG n = 1; n <= 12; ++n) {
        CVoiceEngine* e = Make();
        e->EnableNoiseReduction(1);
        // Armed only after Make(), so the count starts with the stage's allocations and the engine
        // itself is not hit.
        NtVerifierFailNthAllocation(n);
        e->ProcessInPlace(nullptr, nullptr, 0);
        // Cleared before real samples are processed, so a count not yet used up cannot strike
        // later. The engine must then work whether or not it got its stage.
        NtVerifierClearFaultInjection();
        std::vector<SHORT> pairs(2 * 1000, 300);
        EXPECT_EQ(e->ProcessInPlace(pairs.data(), nullptr, 1000), STATUS_SUCCESS) << n;
        e->Release();
    }
}

TEST_F(VoiceEngineTest, RefusesMissingBuffers)
{
    CVoiceEngine* engine = Make();
    engine->EnableNoiseReduction(1);
    // 400 bytes are 100 frames, exactly the 200 SHORTs of the buffer.
    ULONG in = 400, out = 400;
    SHORT buffer[200] = {};
    // Null is refused here because there are frames to process; with a count of zero the same call
    // is valid and is how other tests trigger a build. A null reference is allowed in either case.
    EXPECT_EQ(engine->ProcessInPlace(nullptr, nullptr, 10), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(engine->Process(nullptr, nullptr, &in, buffer, &out), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(engine->Process(buffer, nullptr, &in, nullptr, &out), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(engine->Process(buffer, nullptr, nullptr, buffer, &out), STATUS_INVALID_PARAMETER);
    engine->Release();
}

}  // namespace
